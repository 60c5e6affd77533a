// Fills a memory dataset with 100 000 rows through the full edit cycle, scans it by cursor
// and by row access and sorts it, against the same work on a plain std::vector of structs.
// Both run in rounds, in rotating order after a warm-up round; each figure is the median of
// the per-round ratios (dataset / vector) with its spread. Also prints the heap each row
// takes in both.

#include "base/stringlist.h"
#include "bench/common/rounds.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QCoreApplication>
#include <QDateTime>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Ids run from 0 to kRows - 1. The checks after both sorts name row 99999 outright, so they must
// change together with this number.
constexpr int kRows = 100000;
const int kRounds = bench::Rounds(5);

// The values index StepTimes, kStepNames and the vectors in main, so a new step goes before
// StepCount and needs its name at the same position.
enum Step { Fill, Scan, Rows, Sort, StepCount };
const char* const kStepNames[] = {"fill", "scan (cursor, 4 fields)", "row access (4 fields)",
                                  "sort (NAME desc, ID)"};
using StepTimes = std::array<double, StepCount>;

// Bytes malloc has handed out and not got back. A single reading means little; the callers
// subtract one taken before the fill from one taken after it.
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// In UTC, so adding seconds meets no daylight saving change. Row 75 falls at 00:01:15.
const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);

// The number is not padded, so names sort as text: Cliente 9 comes after Cliente 10. The longest,
// Cliente 99999, has 13 characters and fits the NAME field of 20.
QString NameOf(int i) {
    return QStringLiteral("Cliente %1").arg(i);
}

// The dataset's run; the memory it holds after filling goes to *bytes.
StepTimes DataSetRun(qint64* check, size_t* bytes) {
    StepTimes t{};
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
    table.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("WHEN"), ftDateTime);
    table.Open();
    // Read after Open, so that the cost of the empty table is not charged to the rows.
    const size_t heapOpen = HeapInUse();
    t[Fill] = bench::TimeMs([&] {
        table.DisableControls();
        for (int i = 0; i < kRows; ++i)
            table.AppendRecord({i, NameOf(i), i * 1.25, kDay.addSecs(i)});
        table.EnableControls();
    });
    *bytes = HeapInUse() - heapOpen;
    // The fields are found once, outside the timed steps, so the lookup by name is not measured.
    TField* id = table.FieldByName(QStringLiteral("ID"));
    TField* name = table.FieldByName(QStringLiteral("NAME"));
    TField* amount = table.FieldByName(QStringLiteral("AMOUNT"));
    TField* when = table.FieldByName(QStringLiteral("WHEN"));
    t[Scan] = bench::TimeMs([&] {
        table.DisableControls();
        // Each row adds id, name length, whole part of the amount and seconds. Row 75 gives 75 +
        // 10 + 93 + 15 = 193, which the row access step below takes away again, so both steps must
        // use the same expression.
        for (table.First(); !table.Eof(); table.Next())
            *check += id->AsInteger() + name->AsString().size() +
                      static_cast<qint64>(amount->AsFloat()) +
                      when->Value().toDateTime().time().second();
        table.EnableControls();
    });
    t[Rows] = bench::TimeMs([&] {
        for (int row = 0; row < table.FetchedRowCount(); ++row) {
            // The same field pointers read the given row while the scope lives. One scope is made
            // per row, so its cost is part of the measured time.
            TRowScope scope(&table, row);
            *check -= id->AsInteger() + name->AsString().size() +
                      static_cast<qint64>(amount->AsFloat()) +
                      when->Value().toDateTime().time().second();
        }
    });
    t[Sort] = bench::TimeMs([&] {
        // One flag per field, true for ascending: NAME descending, then ID ascending.
        table.SortOnFields(QStringLiteral("NAME;ID"), QList<bool>{false, true});
    });
    // In descending order Cliente 99999 must come first; another name there adds 1 to the check.
    table.First();
    *check += name->AsString() == NameOf(99999) ? 0 : 1;
    return t;
}

struct Row {
    int id;
    QString name;
    double amount;
    QDateTime when;
};

// The same work on a vector of structs: the sort compares the names in the same order.
StepTimes VectorRun(qint64* check, size_t* bytes) {
    StepTimes t{};
    std::vector<Row> rows;
    // The vector is still empty here and grows without a reserve, so the difference includes its
    // spare capacity.
    const size_t heapOpen = HeapInUse();
    t[Fill] = bench::TimeMs([&] {
        for (int i = 0; i < kRows; ++i)
            rows.push_back({i, NameOf(i), i * 1.25, kDay.addSecs(i)});
    });
    *bytes = HeapInUse() - heapOpen;
    t[Scan] = bench::TimeMs([&] {
        for (const Row& r : rows)
            *check += r.id + r.name.size() + static_cast<qint64>(r.amount) + r.when.time().second();
    });
    t[Rows] = bench::TimeMs([&] {
        for (size_t i = 0; i < rows.size(); ++i)
            *check -= rows[i].id + rows[i].name.size() + static_cast<qint64>(rows[i].amount) +
                      rows[i].when.time().second();
    });
    t[Sort] = bench::TimeMs([&] {
        // One key per row, built beforehand so that comparisons do not prepare the same name
        // again. Keys stay in the rows' original order, which is why the sort moves indices and
        // not the rows.
        std::vector<SpanishTextKey> keys;
        keys.reserve(rows.size());
        for (const Row& r : rows)
            keys.emplace_back(r.name, false);
        std::vector<int> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = keys[static_cast<size_t>(a)].Compare(keys[static_cast<size_t>(b)]);
            // A positive result puts the greater name first, which gives the descending order;
            // equal names fall back to the smaller id.
            return c != 0 ? c > 0
                          : rows[static_cast<size_t>(a)].id < rows[static_cast<size_t>(b)].id;
        });
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        // Each index occurs once in order, so no row is moved from twice.
        for (int i : order)
            sorted.push_back(std::move(rows[static_cast<size_t>(i)]));
        rows = std::move(sorted);
    });
    *check += rows.front().name == NameOf(99999) ? 0 : 1;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::array<std::vector<double>, StepCount> dataset, vector;
    qint64 check = 0;
    size_t dataSetBytes = 0, vectorBytes = 0;
    // Round -1 is the warm-up. Since -1 % 2 is -1 in C++, it starts with the vector; round 0
    // starts with the dataset, and they alternate from there.
    for (int round = -1; round < kRounds; ++round) {
        StepTimes d{}, v{};
        if (round % 2 == 0) {
            d = DataSetRun(&check, &dataSetBytes);
            v = VectorRun(&check, &vectorBytes);
        } else {
            v = VectorRun(&check, &vectorBytes);
            d = DataSetRun(&check, &dataSetBytes);
        }
        // Only the times are dropped: what the warm-up added to check still counts.
        if (round < 0)
            continue; // warm-up
        for (int s = 0; s < StepCount; ++s) {
            // Both lists grow together, so equal positions belong to the same round, as the
            // per-round ratios need.
            dataset[s].push_back(d[s]);
            vector[s].push_back(v[s]);
        }
    }
    std::printf("%d rows (ID integer, NAME string(20), AMOUNT float, WHEN date-time); "
                "dataset / vector of structs, median of per-round ratios (min..max, rounds):\n",
                kRows);
    for (int s = 0; s < StepCount; ++s) {
        std::printf("%-24s dataset %8.1f ms, vector %8.1f ms\n", kStepNames[s],
                    bench::SpreadOf(dataset[s]).median, bench::SpreadOf(vector[s]).median);
        bench::Report(std::string("  ") + kStepNames[s] + " dataset / vector",
                      bench::RatioOf(dataset[s], vector[s]));
    }
    // The byte counts are those of the last round, since each run overwrites them.
    std::printf("%-24s dataset %8.1f, vector %8.1f bytes/row (heap)\n", "memory",
                static_cast<double>(dataSetBytes) / kRows,
                static_cast<double>(vectorBytes) / kRows);
    // Zero when scan and row access cancelled out in both containers and each sort put the
    // expected name first, over all rounds.
    std::printf("%-24s %s\n", "check", check == 0 ? "ok" : "MISMATCH");
    return 0;
}
