// The filtered data source beside what it stands on, on one embedded database: an open
// framework dataset over a table of 100 000 rows with a select of 20 lines. Adding 1 and 5
// filters one after another and removing them again, through the data source (AddFiltro),
// through SetParsedSQLPart given the same user sections directly, and through a bare TIBQuery
// that is closed, given the final statement and opened at each step. Contenders run in
// interleaved rounds after a warm-up; each ratio is the median of the per-round ratios with
// its spread.

#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/filterwhere.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/vexsqlparser/parsedsql.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

const int kRounds = bench::Rounds(15);
constexpr int kRepeats = 10; // sequences per contender and round

QString SelectText() {
    QStringList lines{QStringLiteral("select ID,")};
    for (const char* column :
         {"NOMBRE", "CIUDAD", "PAIS", "GRUPO", "IMPORTE", "S01", "S02", "S03", "S04", "S05", "N01",
          "N02", "N03", "N04", "N05", "D01", "D02", "D03"})
        lines << QStringLiteral("  %1,").arg(QString::fromLatin1(column));
    lines << QStringLiteral("  D04 from DSRC_BENCH");
    return lines.join(QStringLiteral("\n")); // 20 lines
}

// The filters, added in this order: field and condition.
const std::vector<std::pair<QString, QString>>& Filters() {
    static const std::vector<std::pair<QString, QString>> filters = {
        {QStringLiteral("CIUDAD"), QStringLiteral("=CALI")},
        {QStringLiteral("PAIS"), QStringLiteral("CO,PE")},
        {QStringLiteral("GRUPO"), QStringLiteral("<>5")},
        {QStringLiteral("NOMBRE"), QStringLiteral("?ente")},
        {QStringLiteral("N01"), QStringLiteral("10..900")}};
    return filters;
}

std::unique_ptr<TVexIBDataSet> OpenDataSet(TIBDatabase& db, TIBTransaction& tr) {
    auto ds = std::make_unique<TVexIBDataSet>();
    ds->SetDatabase(&db);
    ds->SetTransaction(&tr);
    ds->SelectSQL()->SetText(SelectText());
    ds->Open();
    return ds;
}

// The user sections a data source writes while n filters are added and removed in order.
QStringList Sections(TDataSet* ds, int n) {
    QStringList sections;
    QStringList parts;
    for (int i = 0; i < n; ++i) {
        const auto& [field, condition] = Filters()[static_cast<size_t>(i)];
        parts << u'(' + BuildFilterWhere(ds, field, field, condition, false) + u')';
        sections << parts.join(QStringLiteral(" AND "));
    }
    for (int i = 0; i < n; ++i) {
        parts.removeFirst();
        sections << parts.join(QStringLiteral(" AND "));
    }
    return sections;
}

struct Steps {
    int n;
    QStringList sections;   // for SetParsedSQLPart
    QStringList statements; // whole texts, for the bare query
};

Steps Prepare(TVexIBDataSet* ds, int n) {
    Steps steps{n, Sections(ds, n), {}};
    TIBSQL* select = ds->QSelect();
    for (const QString& section : steps.sections) {
        ds->SetParsedSQLPart(0, QStringLiteral("USR"), false, section);
        steps.statements << select->GetParsedSQL()->ModSql();
    }
    ds->SetParsedSQLPart(0, QStringLiteral("USR"), false, QString());
    return steps;
}

void ThroughDataSource(TVexDataSource& src, int n) {
    for (int i = 0; i < n; ++i)
        src.AddFiltro(Filters()[static_cast<size_t>(i)].first,
                      Filters()[static_cast<size_t>(i)].second);
    for (int i = 0; i < n; ++i)
        src.AddFiltro(Filters()[static_cast<size_t>(i)].first, QString());
}

void Directly(TVexIBDataSet& ds, const Steps& steps) {
    for (const QString& section : steps.sections)
        ds.SetParsedSQLPart(0, QStringLiteral("USR"), false, section);
}

void Bare(TIBQuery& q, const Steps& steps) {
    for (const QString& text : steps.statements) {
        q.Close();
        q.SQL()->SetText(text);
        q.Open();
    }
}

void Report(int n, const std::vector<std::vector<double>>& t) {
    std::printf("%d filter(s) added and removed (%d steps), %d times\n", n, 2 * n, kRepeats);
    std::printf("  %-42s %8.2f ms\n", "data source (AddFiltro)", bench::SpreadOf(t[0]).median);
    std::printf("  %-42s %8.2f ms\n", "SetParsedSQLPart directly", bench::SpreadOf(t[1]).median);
    std::printf("  %-42s %8.2f ms\n", "bare TIBQuery: close, text, open",
                bench::SpreadOf(t[2]).median);
    bench::Report("  data source / direct", bench::RatioOf(t[0], t[1]), bench::AtMost(1.1));
    bench::Report("  data source / bare query", bench::RatioOf(t[0], t[2]));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::KeepFreedMemory();
    const TestDatabase database(
        {QStringLiteral("framework.sql"), QStringLiteral("vexdatasource_bench.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, database.Path());

    auto viaSource = OpenDataSet(db, tr);
    auto direct = OpenDataSet(db, tr);
    TVexDataSource src;
    src.SetDataSet(viaSource.get());
    TIBQuery bare;
    bare.SetDatabase(&db);
    bare.SetTransaction(&tr);

    std::printf("DSRC_BENCH: 100 000 rows, a select of 20 lines, open framework datasets\n");
    for (const int n : {1, 5}) {
        const Steps steps = Prepare(direct.get(), n);
        auto repeat = [](const std::function<void()>& f) {
            return [f] {
                for (int i = 0; i < kRepeats; ++i)
                    f();
            };
        };
        const auto times =
            bench::RunRounds({{"data source", repeat([&] { ThroughDataSource(src, n); })},
                              {"direct", repeat([&] { Directly(*direct, steps); })},
                              {"bare", repeat([&] { Bare(bare, steps); })}},
                             kRounds);
        Report(n, times);
    }
    const bool same = viaSource->QSelect()->GetParsedSQL()->ModSql() ==
                      direct->QSelect()->GetParsedSQL()->ModSql();
    std::printf("%-44s %s\n", "check", same ? "ok" : "MISMATCH");
    return 0;
}
