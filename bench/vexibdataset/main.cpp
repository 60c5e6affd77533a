// The framework dataset beside a bare TIBDataSet of the same select, on one embedded
// database: a table of 60 columns and 10 000 rows with a dictionary row for every column.
// Opening and closing: the first open of a dataset (twenty per round) takes the dictionary the
// connection has loaded (printed beside it, the first open that reads it from the server); later
// opens apply it. Walking every row with Next (the framework dataset commits with retain after each
// scroll unless DelayCommit). "vexibdataset later|first [bare]" runs only later or first opens, for
// profiling, and prints their processor time per open. Contenders run in interleaved rounds after a
// warm-up; each ratio is the median of the per-round ratios with its spread.

#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

const int kRounds = bench::Rounds(9);
// A first open takes half a millisecond, within the reach of one preemption on a busy
// machine: each round times this many of them (the figures are per open).
constexpr int kFirstOpens = 20;
// A later open takes a tenth of a millisecond: more rounds keep its median steady on a busy
// machine.
const int kLaterRounds = bench::Rounds(61);
const char* const kSelect = "select * from VEXDS_BENCH order by ID";

// A bare dataset that makes the framework's field classes, to tell their share of the time.
class FrameworkFields : public TIBDataSet {
public:
    ~FrameworkFields() override { Close(); }
    const QMetaObject* GetFieldClass(TFieldType type) const override { return VexFieldClass(type); }
};

template <class D> std::unique_ptr<D> NewDataSet(TIBDatabase& db, TIBTransaction& tr) {
    auto ds = std::make_unique<D>();
    ds->SetDatabase(&db);
    ds->SetTransaction(&tr);
    ds->SelectSQL()->SetText(QString::fromLatin1(kSelect));
    ds->InsertSQL()->SetText(
        QStringLiteral("insert into VEXDS_BENCH (ID, S01) values (:ID, :S01)"));
    return ds;
}

// A round's first opens, each of a dataset made for it.
template <class D> void FirstOpens(TIBDatabase& db, TIBTransaction& tr) {
    for (int i = 0; i < kFirstOpens; ++i) {
        auto ds = NewDataSet<D>(db, tr);
        ds->Open();
        ds->Close();
    }
}

// The program's login: the connection's row names the application.
void RegisterConnection(TIBDatabase& db, TIBTransaction& tr) {
    TIBSQL sql;
    sql.SetDatabase(&db);
    sql.SetTransaction(&tr);
    sql.SQL()->SetText(QStringLiteral("insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) "
                                      "values (CURRENT_CONNECTION, 'BENCH')"));
    sql.ExecQuery();
    tr.CommitRetaining();
}

qint64 Walk(TDataSet& ds) {
    qint64 sum = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        sum += ds.Fields()[0]->AsInteger();
    return sum;
}

void PrintTimes(const char* what, const std::vector<double>& a, const std::vector<double>& b) {
    std::printf("%-44s framework %8.2f ms, bare %8.2f ms\n", what, bench::SpreadOf(a).median,
                bench::SpreadOf(b).median);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const TestDatabase database(
        {QStringLiteral("framework.sql"), QStringLiteral("vexibdataset_bench.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, database.Path());
    RegisterConnection(db, tr);
    if (argc > 1 && (qstrcmp(argv[1], "later") == 0 || qstrcmp(argv[1], "first") == 0)) {
        // Later or first opens alone, for profiling; with "bare" the bare dataset's, to
        // compare.
        const bool bare = argc > 2 && qstrcmp(argv[2], "bare") == 0;
        const auto make = [&]() -> std::unique_ptr<TIBDataSet> {
            if (bare)
                return NewDataSet<TIBDataSet>(db, tr);
            return NewDataSet<TVexIBDataSet>(db, tr);
        };
        std::unique_ptr<TIBDataSet> ds = make();
        ds->Open(); // the dictionary read, when any, is not counted
        ds->Close();
        constexpr int kOpens = 3000;
        const double ms = bench::CpuMs([&] {
            for (int i = 0; i < kOpens; ++i) {
                if (qstrcmp(argv[1], "first") == 0)
                    ds = make();
                ds->Open();
                ds->Close();
            }
        });
        std::printf("%.1f us per open and close (processor time)\n", ms * 1000.0 / kOpens);
        return 0;
    }

    // A dataset of a name not loaded yet reads its dictionary from the server.
    int named = 0;
    auto first = bench::RunRounds({{"framework", [&] { FirstOpens<TVexIBDataSet>(db, tr); }},
                                   {"bare", [&] { FirstOpens<TIBDataSet>(db, tr); }},
                                   {"read",
                                    [&] {
                                        auto ds = NewDataSet<TVexIBDataSet>(db, tr);
                                        ds->setObjectName(QStringLiteral("DS%1").arg(++named));
                                        ds->Open();
                                        ds->Close();
                                    }}},
                                  kRounds);
    for (std::vector<double>* times : {&first[0], &first[1]})
        for (double& ms : *times)
            ms /= kFirstOpens;

    auto loaderDs = NewDataSet<TIBDataSet>(db, tr);
    loaderDs->Open();
    const auto loader =
        bench::RunRounds({{"loader",
                           [&] {
                               loaderDs->setObjectName(QStringLiteral("DS%1").arg(++named));
                               LeeDicInterno(loaderDs.get(), false);
                           }}},
                         kRounds);

    auto vex = NewDataSet<TVexIBDataSet>(db, tr);
    auto bare = NewDataSet<TIBDataSet>(db, tr);
    auto fields = NewDataSet<FrameworkFields>(db, tr);
    vex->Open();
    vex->Close();
    const auto later = bench::RunRounds({{"framework",
                                          [&] {
                                              vex->Open();
                                              vex->Close();
                                          }},
                                         {"bare",
                                          [&] {
                                              bare->Open();
                                              bare->Close();
                                          }},
                                         {"fields",
                                          [&] {
                                              fields->Open();
                                              fields->Close();
                                          }}},
                                        kLaterRounds);

    auto delayed = NewDataSet<TVexIBDataSet>(db, tr);
    delayed->SetDelayCommit(true);
    vex->Open();
    bare->Open();
    delayed->Open();
    qint64 sums[3] = {};
    const auto walk = bench::RunRounds({{"framework", [&] { sums[0] = Walk(*vex); }},
                                        {"bare", [&] { sums[1] = Walk(*bare); }},
                                        {"delayed", [&] { sums[2] = Walk(*delayed); }}},
                                       kRounds);

    std::printf("VEXDS_BENCH: 60 columns, 10 000 rows, a dictionary row per column\n");
    PrintTimes("first open + close (dictionary loaded)", first[0], first[1]);
    std::printf("%-44s %8.2f ms\n", "  first open reading the dictionary",
                bench::SpreadOf(first[2]).median);
    std::printf("%-44s %8.2f ms\n", "  the loader's own work (LeeDicInterno)",
                bench::SpreadOf(loader[0]).median);
    bench::Report("first open ratio framework / bare", bench::RatioOf(first[0], first[1]),
                  bench::AtMost(1.25));
    bench::Report("  reading the dictionary / bare", bench::RatioOf(first[2], first[1]));
    PrintTimes("later open + close", later[0], later[1]);
    bench::Report("later open ratio", bench::RatioOf(later[0], later[1]), bench::AtMost(1.25));
    bench::Report("  bare with the framework's field classes", bench::RatioOf(later[2], later[1]));
    PrintTimes("walk all rows with Next", walk[0], walk[1]);
    std::printf("%-44s %8.2f ms\n", "  framework with DelayCommit",
                bench::SpreadOf(walk[2]).median);
    bench::Report("walk ratio framework / bare", bench::RatioOf(walk[0], walk[1]));
    bench::Report("walk ratio DelayCommit / bare", bench::RatioOf(walk[2], walk[1]));
    std::printf("%-44s %s\n", "check",
                sums[0] == sums[1] && sums[1] == sums[2] ? "ok" : "MISMATCH");
    return 0;
}
