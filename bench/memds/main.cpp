// Fills a memory dataset with 100 000 rows through the full edit cycle, scans it by cursor
// and by row access, sorts it, and prints the times and the heap memory each row takes.

#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QCoreApplication>
#include <QDateTime>

#include <malloc.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kRows = 100000;

size_t HeapInUse() {
    return mallinfo2().uordblks;
}

class Stopwatch {
public:
    double Ms() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

void Report(const char* what, double ms) {
    std::printf("%-28s %9.1f ms  %7.3f us/row\n", what, ms, ms * 1000.0 / kRows);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    {
        TRxMemoryData table;
        table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("NAME"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
        table.FieldDefs().Add(QStringLiteral("WHEN"), ftDateTime);
        table.Open();
        const QDateTime day(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
        const size_t heapOpen = HeapInUse();

        Stopwatch fill;
        table.DisableControls();
        for (int i = 0; i < kRows; ++i)
            table.AppendRecord({i, QStringLiteral("Cliente %1").arg(i), i * 1.25, day.addSecs(i)});
        table.EnableControls();
        Report("fill (AppendRecord)", fill.Ms());
        const size_t heapFilled = HeapInUse();

        TField* id = table.FieldByName(QStringLiteral("ID"));
        TField* name = table.FieldByName(QStringLiteral("NAME"));
        TField* amount = table.FieldByName(QStringLiteral("AMOUNT"));
        TField* when = table.FieldByName(QStringLiteral("WHEN"));
        qint64 check = 0;
        Stopwatch scan;
        table.DisableControls();
        for (table.First(); !table.Eof(); table.Next())
            check += id->AsInteger() + name->AsString().size() +
                     static_cast<qint64>(amount->AsFloat()) +
                     when->Value().toDateTime().time().second();
        table.EnableControls();
        Report("scan (First/Next, 4 fields)", scan.Ms());

        Stopwatch rows;
        for (int row = 0; row < table.FetchedRowCount(); ++row) {
            TRowScope scope(&table, row);
            check -= id->AsInteger() + name->AsString().size() +
                     static_cast<qint64>(amount->AsFloat()) +
                     when->Value().toDateTime().time().second();
        }
        Report("scan (row access, 4 fields)", rows.Ms());

        Stopwatch sort;
        table.SortOnFields(QStringLiteral("NAME;ID"), QList<bool>{false, true});
        Report("sort (NAME desc, ID)", sort.Ms());
        table.First();
        check += name->AsString() == QStringLiteral("Cliente 99999") ? 0 : 1;

        std::printf("%-28s %9.1f bytes/row (heap, 4 fields)\n", "memory",
                    static_cast<double>(heapFilled - heapOpen) / kRows);
        std::printf("%-28s %9s\n", "check", check == 0 ? "ok" : "MISMATCH");
    }
    return 0;
}
