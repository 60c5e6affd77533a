// Opens a SELECT of mixed types and reads it to the end four ways, on the same embedded
// database in one run: a plain isc_dsql_fetch loop, TIBCustomDataSet and TIBQuery (through
// their fields) and Qt's own Firebird driver (QIBASE), at 10 000, 100 000 and 1 000 000 rows.
// The readers run in rounds, interleaved in rotating order after a warm-up; each figure is
// the median of the per-round ratios against the raw loop, with its spread. Also prints the
// dataset's cache bytes per row beside the raw row's bytes, and the query's time by phase
// (open, filling the cache, reading the fields, close).
//
//   ibdataset [reader [rows]]   one reader alone ("raw", "dataset", "query", "qt" or
//                               "phases"), at every size or the one given, for profiling

#include "base/codepages.h"
#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

const int kRounds = bench::Rounds(7);

// What the query may cost beside the raw loop: more on a small select, where the fixed cost
// of an open weighs more.
bench::Aim QueryAim(int rows) {
    if (rows == 10000)
        return bench::AtMost(1.3);
    if (rows == 100000)
        return bench::AtMost(1.15);
    return {};
}

// The select of n rows: the table holds 100 000; more repeat it through a cross join.
QByteArray SelectOf(int rows) {
    if (rows <= 100000)
        return "select ID, NAME, AMOUNT, CREATED, RATIO from IBD_BENCH where ID <= " +
               QByteArray::number(rows);
    return "select B.ID, B.NAME, B.AMOUNT, B.CREATED, B.RATIO from IBD_BENCH B cross join "
           "(select first " +
           QByteArray::number(rows / 100000) + " RDB$RELATION_ID from RDB$RELATIONS) R";
}

// What every reader adds up, so that no read can be skipped and the three can be compared.
struct Totals {
    qint64 rows = 0;
    qint64 ids = 0;
    qint64 chars = 0;
    double amounts = 0;

    bool operator==(const Totals& o) const {
        return rows == o.rows && ids == o.ids && chars == o.chars &&
               std::abs(amounts - o.amounts) < 0.5;
    }
};

void Check(const char* call, ISC_STATUS status) {
    if (status)
        IBDataBaseError(1252, call);
}

// The raw client: prepare, describe, execute, fetch until 100, reading each column.
Totals RawLoop(TIBDatabase& db, TIBTransaction& tr, const QByteArray& select) {
    const TIBClientAPI& api = IBClient();
    isc_stmt_handle stmt = 0;
    Check("isc_dsql_alloc_statement2",
          api.isc_dsql_alloc_statement2(StatusVector(), db.Handle(), &stmt));
    std::vector<char> area(XSQLDA_LENGTH(5), 0);
    auto* da = reinterpret_cast<XSQLDA*>(area.data());
    da->version = SQLDA_VERSION1;
    da->sqln = 5;
    Check("isc_dsql_prepare",
          api.isc_dsql_prepare(StatusVector(), tr.Handle(), &stmt, 0, select.constData(), 3, da));
    std::vector<std::vector<char>> data(5);
    std::vector<ISC_SHORT> nulls(5);
    for (int i = 0; i < 5; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        data[i].resize(static_cast<size_t>(v.sqllen) + 2);
        v.sqldata = data[i].data();
        v.sqlind = &nulls[i];
    }
    Check("isc_dsql_execute", api.isc_dsql_execute(StatusVector(), tr.Handle(), &stmt, 3, nullptr));
    Totals t;
    while (api.isc_dsql_fetch(StatusVector(), &stmt, 3, da) == 0) {
        ++t.rows;
        ISC_LONG id;
        std::memcpy(&id, da->sqlvar[0].sqldata, sizeof id);
        t.ids += id;
        ISC_USHORT length;
        std::memcpy(&length, da->sqlvar[1].sqldata, sizeof length);
        t.chars +=
            DecodeText(QByteArray::fromRawData(da->sqlvar[1].sqldata + 2, length), 1252).size();
        ISC_INT64 amount;
        std::memcpy(&amount, da->sqlvar[2].sqldata, sizeof amount);
        t.amounts += static_cast<double>(amount) / 100.0;
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, da->sqlvar[3].sqldata, sizeof ts);
        double ratio;
        std::memcpy(&ratio, da->sqlvar[4].sqldata, sizeof ratio);
        t.amounts += ts.timestamp_date * 0.0 + ratio * 0.0;
    }
    api.isc_dsql_free_statement(StatusVector(), &stmt, DSQL_drop);
    return t;
}

// The five columns read through a dataset's fields into the totals.
class FieldReader {
public:
    explicit FieldReader(TDataSet& ds)
        : id_(ds.FieldByName(QStringLiteral("ID"))), name_(ds.FieldByName(QStringLiteral("NAME"))),
          amount_(ds.FieldByName(QStringLiteral("AMOUNT"))),
          created_(ds.FieldByName(QStringLiteral("CREATED"))),
          ratio_(ds.FieldByName(QStringLiteral("RATIO"))) {}

    void Add(Totals& t) const {
        ++t.rows;
        t.ids += id_->AsInteger();
        t.chars += name_->AsString().size();
        t.amounts += amount_->AsCurrency() + created_->AsDateTime() * 0.0 + ratio_->AsFloat() * 0.0;
    }

private:
    TField* id_;
    TField* name_;
    TField* amount_;
    TField* created_;
    TField* ratio_;
};

// From the cursor to the end.
Totals ReadToEnd(TDataSet& ds, const FieldReader& fields) {
    Totals t;
    for (; !ds.Eof(); ds.Next())
        fields.Add(t);
    return t;
}

class BenchDataSet : public TIBCustomDataSet {
public:
    BenchDataSet() = default;
    ~BenchDataSet() override { Close(); }
    using TIBCustomDataSet::Cache;
};

// The general dataset over the select, opened and read to the end through its fields.
Totals DataSetLoop(TIBDatabase& db, TIBTransaction& tr, const QByteArray& select) {
    BenchDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.QSelect()->SQL()->SetText(QString::fromLatin1(select));
    ds.Open();
    const Totals t = ReadToEnd(ds, FieldReader(ds));
    ds.Close();
    return t;
}

// The dataset's memory once every row is read: cache chunks and heap, per row; and the
// bytes of one row in the client's result area.
void PrintMemory(TIBDatabase& db, TIBTransaction& tr, const QByteArray& select, int rows) {
    BenchDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.QSelect()->SQL()->SetText(QString::fromLatin1(select));
    const size_t heapBefore = mallinfo2().uordblks;
    ds.Open();
    ReadToEnd(ds, FieldReader(ds));
    const size_t store = ds.Cache().BytesHeld();
    const size_t heap = mallinfo2().uordblks - heapBefore;
    int rawBytes = 0;
    const XSQLDA* area = ds.QSelect()->Current()->AsXSQLDA();
    for (int i = 0; area && i < area->sqld; ++i)
        rawBytes += area->sqlvar[i].sqllen + 2; // value and null indicator
    // The store's first block (32 KB) is heap memory too, so it shows in both figures.
    std::printf("  dataset cache: store %zu + other heap %zu bytes per row (one record %d "
                "bytes); raw row %d bytes\n",
                store / static_cast<size_t>(rows), heap / static_cast<size_t>(rows),
                ds.Cache().Layout().RecordSize(), rawBytes);
}

// The query dataset over the same select, opened and read to the end through its fields.
Totals QueryLoop(TIBDatabase& db, TIBTransaction& tr, const QByteArray& select) {
    TIBQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SQL()->SetText(QString::fromLatin1(select));
    q.Open();
    const Totals t = ReadToEnd(q, FieldReader(q));
    q.Close();
    return t;
}

// The query's time by phase, one run: open, fetching every row into the cache, First and
// reading every field, close. The same work as QueryLoop in another order (the rows are all
// fetched before they are read), so that the cost of filling the cache shows apart.
struct Phases {
    std::vector<double> open, fill, read, close;
};

Totals QueryByPhase(TIBDatabase& db, TIBTransaction& tr, const QByteArray& select, Phases& p) {
    TIBQuery q;
    q.SetDatabase(&db);
    q.SetTransaction(&tr);
    q.SQL()->SetText(QString::fromLatin1(select));
    Totals t;
    p.open.push_back(bench::TimeMs([&] { q.Open(); }));
    p.fill.push_back(bench::TimeMs([&] { q.FetchRows(std::numeric_limits<int>::max()); }));
    p.read.push_back(bench::TimeMs([&] {
        q.First();
        t = ReadToEnd(q, FieldReader(q));
    }));
    p.close.push_back(bench::TimeMs([&] { q.Close(); }));
    return t;
}

// The medians of the phases (the warm-up round's left out), the fill also against the raw
// loop round by round.
void PrintPhases(Phases p, const std::vector<double>& raw) {
    for (std::vector<double>* v : {&p.open, &p.fill, &p.read, &p.close})
        v->erase(v->begin(), v->end() - static_cast<std::ptrdiff_t>(raw.size()));
    const bench::Spread fill = bench::RatioOf(p.fill, raw);
    std::printf("  TIBQuery by phase (median ms): open %.2f, fill %.1f (%.3f of the raw loop, "
                "%.3f..%.3f), read %.1f, close %.2f\n",
                bench::SpreadOf(p.open).median, bench::SpreadOf(p.fill).median, fill.median,
                fill.min, fill.max, bench::SpreadOf(p.read).median,
                bench::SpreadOf(p.close).median);
}

// Qt's driver, forward only (no row cache of its own).
Totals QtLoop(const QByteArray& select) {
    Totals t;
    {
        QSqlDatabase qdb = QSqlDatabase::database(QStringLiteral("bench"));
        QSqlQuery q(qdb);
        q.setForwardOnly(true);
        if (!q.exec(QString::fromLatin1(select)))
            std::printf("QIBASE: %s\n", qPrintable(q.lastError().text()));
        while (q.next()) {
            ++t.rows;
            t.ids += q.value(0).toInt();
            t.chars += q.value(1).toString().size();
            t.amounts += q.value(2).toDouble() + q.value(3).toDateTime().isValid() * 0.0 +
                         q.value(4).toDouble() * 0.0;
        }
    }
    return t;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    TestDatabase testDb({QStringLiteral("ibdataset_bench.sql")});

    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, testDb.Path());
    bench::OpenQtDriverConnection(testDb.Path());

    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::printf("open and read to the end (ID integer, NAME varchar(40), AMOUNT "
                "numeric(15,2), CREATED timestamp, RATIO double); median of per-round ratios "
                "against the raw loop (min..max, rounds):\n");
    // A short run leaves out the million rows, which have no aim.
    std::vector<int> sizes = {10000, 100000};
    if (!bench::Quick())
        sizes.push_back(1000000);
    if (argc > 2)
        sizes = {QByteArray(argv[2]).toInt()};
    for (const int rows : sizes) {
        const QByteArray select = SelectOf(rows);
        Totals tRaw, tDataSet, tQuery, tQt, tPhases;
        Phases phases;
        std::vector<bench::Contender> readers = {
            {"raw", [&] { tRaw = RawLoop(db, tr, select); }},
            {"dataset", [&] { tDataSet = DataSetLoop(db, tr, select); }},
            {"query", [&] { tQuery = QueryLoop(db, tr, select); }},
            {"qt", [&] { tQt = QtLoop(select); }},
            {"phases", [&] { tPhases = QueryByPhase(db, tr, select, phases); }},
        };
        if (!only.isEmpty()) {
            std::erase_if(readers, [&](const bench::Contender& c) {
                return QString::fromStdString(c.name) != only;
            });
            if (readers.empty()) {
                std::fprintf(stderr, "no reader named %s\n", qPrintable(only));
                return 1;
            }
            const bench::Spread ms = bench::SpreadOf(bench::RunRounds(readers, kRounds)[0]);
            std::printf("%d rows, %s alone: %.1f ms (%.1f..%.1f)\n", rows, qPrintable(only),
                        ms.median, ms.min, ms.max);
            continue;
        }
        const int rounds = rows >= 1000000 ? 3 : kRounds;
        const auto times = bench::RunRounds(readers, rounds);
        std::printf("%d rows: raw loop %.1f ms (median)\n", rows, bench::SpreadOf(times[0]).median);
        bench::Report("  TIBCustomDataSet / raw", bench::RatioOf(times[1], times[0]));
        bench::Report("  TIBQuery / raw, " + std::to_string(rows) + " rows",
                      bench::RatioOf(times[2], times[0]), QueryAim(rows));
        bench::Report("  Qt QIBASE driver / raw", bench::RatioOf(times[3], times[0]));
        bench::Report("  TIBQuery / Qt QIBASE driver", bench::RatioOf(times[2], times[3]));
        PrintPhases(phases, times[0]);
        if (!(tRaw == tDataSet) || !(tRaw == tQt) || !(tRaw == tQuery) || !(tRaw == tPhases))
            std::printf("WARNING: the readers disagree (rows %lld / %lld / %lld / %lld / %lld)\n",
                        static_cast<long long>(tRaw.rows), static_cast<long long>(tDataSet.rows),
                        static_cast<long long>(tQuery.rows), static_cast<long long>(tQt.rows),
                        static_cast<long long>(tPhases.rows));
        PrintMemory(db, tr, select, rows);
    }
    QSqlDatabase::database(QStringLiteral("bench")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    return 0;
}
