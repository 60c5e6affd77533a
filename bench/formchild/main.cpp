// The delayed refresh's key lists: marking and refreshing through a window's refresh list
// (TDSetsRefresco::Marcar / Refrescar) against the bare path (AddRefreshKeyList and
// RefreshChangedRecords on the same dataset), with 100, 1 000 and 10 000 key lists on a
// 10 000-row dataset whose records are all fetched. Every key list names one row. The key
// lists must not make the work grow faster than their number: ten times the lists, about
// ten times the time. Contenders run in interleaved rounds after a warm-up (processor time);
// each ratio is the median of the per-round ratios with its spread.

#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "fbaccess/IBDataSet.h"
#include "shell/unitformchild/dsetsrefresco.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

const int kRounds = bench::Rounds(5);
const int kRows = 10000;
const int kCounts[] = {100, 1000, 10000};

// Key lists of count rows spread over the table.
QStringList KeyLists(int count) {
    QStringList keys;
    for (int k = 0; k < count; ++k)
        keys.append(QStringLiteral("ID=%1").arg(1 + k * (kRows / count)));
    return keys;
}

void Bare(TIBDataSet& ds, const QStringList& keys) {
    for (const QString& key : keys)
        ds.AddRefreshKeyList(key);
    ds.RefreshChangedRecords();
}

void ThroughList(TDSetsRefresco& list, const QStringList& keys) {
    for (const QString& key : keys)
        list.Marcar(QStringLiteral("VEXDS_BENCH;") + key);
    list.Refrescar();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::KeepFreedMemory();
    const TestDatabase database(
        {QStringLiteral("framework.sql"), QStringLiteral("vexibdataset_bench.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, database.Path());
    TIBDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.SelectSQL()->SetText(QStringLiteral("select ID, S01 from VEXDS_BENCH order by ID"));
    TStringList refresh;
    refresh.SetText(QStringLiteral("select ID, S01 from VEXDS_BENCH where ID = :ID"));
    ds.SetRefreshSQL(refresh);
    ds.Open();
    ds.Last();
    ds.First();
    TDSetsRefresco list;
    list.Add(QStringLiteral("VEXDS_BENCH"), &ds);

    std::vector<bench::Contender> contenders;
    for (const int count : kCounts) {
        const QStringList keys = KeyLists(count);
        contenders.push_back(
            {"list " + std::to_string(count), [&list, keys] { ThroughList(list, keys); }});
        contenders.push_back({"bare " + std::to_string(count), [&ds, keys] { Bare(ds, keys); }});
    }
    const auto times = bench::RunRounds(contenders, kRounds, 1, bench::CpuMs);

    std::printf("VEXDS_BENCH: 10 000 rows fetched, key lists of one row each\n");
    for (std::size_t i = 0; i < contenders.size(); i += 2) {
        const std::string count = contenders[i].name.substr(5);
        std::printf("%-44s list %8.2f ms, bare %8.2f ms\n", (count + " key lists").c_str(),
                    bench::SpreadOf(times[i]).median, bench::SpreadOf(times[i + 1]).median);
        bench::Report("list / bare, " + count + " key lists",
                      bench::RatioOf(times[i], times[i + 1]), bench::AtMost(1.1));
    }
    for (std::size_t i = 2; i < contenders.size(); i += 2)
        bench::Report("list " + contenders[i].name.substr(5) + " / " +
                          contenders[i - 2].name.substr(5) + " key lists",
                      bench::RatioOf(times[i], times[i - 2]), bench::AtMost(12));
    return 0;
}
