// The framework dataset beside a bare TIBDataSet of the same select, on one embedded
// database: a table of 60 columns and 10 000 rows with a dictionary row for every column.
// Opening and closing (the first open reads the dictionary; later opens apply it), and
// walking every row with Next (the framework dataset commits with retain after each scroll
// unless DelayCommit). "vexibdataset later [bare]" runs only later opens, for profiling.
// Contenders run in interleaved rounds after a warm-up; each ratio is the median of the
// per-round ratios with its spread.

#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/dicloader.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBDatabase.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

const int kRounds = bench::Rounds(9);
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
    if (argc > 1 && qstrcmp(argv[1], "later") == 0) {
        // Later opens alone, for profiling; "later bare" the bare dataset's, to compare.
        std::unique_ptr<TIBDataSet> ds;
        if (argc > 2 && qstrcmp(argv[2], "bare") == 0)
            ds = NewDataSet<TIBDataSet>(db, tr);
        else
            ds = NewDataSet<TVexIBDataSet>(db, tr);
        for (int i = 0; i < 3000; ++i) {
            ds->Open();
            ds->Close();
        }
        return 0;
    }

    const auto first = bench::RunRounds({{"framework",
                                          [&] {
                                              auto ds = NewDataSet<TVexIBDataSet>(db, tr);
                                              ds->Open();
                                              ds->Close();
                                          }},
                                         {"bare",
                                          [&] {
                                              auto ds = NewDataSet<TIBDataSet>(db, tr);
                                              ds->Open();
                                              ds->Close();
                                          }}},
                                        kRounds);

    auto loaderDs = NewDataSet<TIBDataSet>(db, tr);
    loaderDs->Open();
    const auto loader =
        bench::RunRounds({{"loader", [&] { LeeDicInterno(loaderDs.get(), false); }}}, kRounds);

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
    PrintTimes("first open + close (dictionary read)", first[0], first[1]);
    std::printf("%-44s %8.2f ms\n", "  the loader's own work (LeeDicInterno)",
                bench::SpreadOf(loader[0]).median);
    std::printf("%-44s %8.2f ms\n", "  first open's extra time",
                bench::SpreadOf(first[0]).median - bench::SpreadOf(first[1]).median);
    bench::Report("first open ratio framework / bare", bench::RatioOf(first[0], first[1]),
                  bench::AtMost(1.25));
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
