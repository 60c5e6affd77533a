// Exports 100 000 rows of 8 mixed columns from a memory dataset with ExportSylk and with a
// hand-written loop that writes the same bytes, rounds interleaved in rotating order after a
// warm-up, and prints the median of the per-round time ratios with their spread.

#include "base/format.h"
#include "base/streams.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100000;
const int kRounds = bench::Rounds(7);

// The rows must stay free of NULLs and of text that needs escaping, because HandWritten handles
// neither. Row i = 3, for example, holds 3, "Cliente 3", 3.75, 08:30:03 on 5 March, 8 March, 3000,
// "Nota 3" and false.
void Fill(TRxMemoryData& table) {
    table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    table.FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("WHEN"), ftDateTime);
    table.FieldDefs().Add(QStringLiteral("DAY"), ftDate);
    table.FieldDefs().Add(QStringLiteral("QTY"), ftLargeint);
    table.FieldDefs().Add(QStringLiteral("NOTE"), ftString, 30);
    table.FieldDefs().Add(QStringLiteral("FLAG"), ftBoolean);
    table.Open();
    const QDateTime moment(QDate(2024, 3, 5), QTime(8, 30), Qt::UTC);
    table.DisableControls();
    for (int i = 0; i < kRows; ++i)
        table.AppendRecord({i, QStringLiteral("Cliente %1").arg(i), i * 1.25, moment.addSecs(i),
                            moment.addDays(i % 400), qlonglong(i) * 1000,
                            QStringLiteral("Nota %1").arg(i % 97), i % 2 == 0});
    table.EnableControls();
}

// The loop a programmer would write for this one table: no NULLs, no text to escape.
QByteArray HandWritten(TRxMemoryData& table) {
    // The output must match ExportSylk byte for byte, since main compares the two. The P record
    // defines the date format that the date cells refer to as P0.
    QByteArray out = "ID;PWXL;N;E\r\nP;Pdd/mm/yyyy\r\n";
    const int count = table.FieldCount();
    for (int k = 0; k < count; ++k)
        out += (k == 0 ? QByteArray("C;Y1;") : QByteArray("C;")) + "X" + QByteArray::number(k + 1) +
               ";K\"" + table.Fields()[k]->DisplayLabel().toLatin1() + "\"\r\n";
    // Row 1 holds the column labels, so y is raised before each record and the first one lands on
    // row 2.
    int y = 1;
    for (table.First(); !table.Eof(); table.Next()) {
        ++y;
        for (int k = 0; k < count; ++k) {
            const TField* field = table.Fields()[k];
            // Only the first column names the row; later cells inherit it. The first record starts
            // with "Y2;X1", and its next cell is just "X2".
            const QByteArray at = (k == 0 ? "Y" + QByteArray::number(y) + ";" : QByteArray()) +
                                  "X" + QByteArray::number(k + 1);
            switch (field->DataType()) {
            case ftDate:
            case ftDateTime:
                // The F record carries the position and the format, so the C record after it gives
                // only the value.
                out += "F;P0;" + at + "\r\nC;K" +
                       FloatToStr(field->AsDateTime()).replace(u',', u'.').toLatin1() + "\r\n";
                break;
            case ftInteger:
            case ftFloat:
            case ftLargeint:
                // A decimal comma in the converted number becomes a point, so 3,75 is written as
                // 3.75.
                out += "C;" + at + ";K" + field->AsString().replace(u',', u'.').toLatin1() + "\r\n";
                break;
            // Strings and the boolean FLAG end up here and are written quoted, as their display
            // text.
            default:
                out += "C;" + at + ";K\"" + field->DisplayText().toLatin1() + "\"\r\n";
            }
        }
    }
    return out + "E\r\n";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TRxMemoryData table;
    Fill(table);
    {
        TMemoryStream stream;
        ExportSylk(&table, &stream, false, {});
        // The ratio means something only if both sides produce the same bytes, so a mismatch ends
        // the run with code 1 before any timing.
        if (stream.Bytes() != HandWritten(table)) {
            std::printf("the two exports differ\n");
            return 1;
        }
    }
    // Both contenders fill a fresh memory stream on each call, so that cost falls on both. The
    // results keep this order: times[0] is ExportSylk, times[1] the manual loop.
    const auto times = bench::RunRounds({{"ExportSylk",
                                          [&] {
                                              TMemoryStream stream;
                                              ExportSylk(&table, &stream, false, {});
                                          }},
                                         {"hand-written",
                                          [&] {
                                              TMemoryStream stream;
                                              stream.WriteBytes(HandWritten(table));
                                          }}},
                                        kRounds);
    std::printf("%d rows, 8 columns\n", kRows);
    std::printf("ExportSylk      %9.1f ms per round\n", bench::SpreadOf(times[0]).median);
    std::printf("hand-written    %9.1f ms per round\n", bench::SpreadOf(times[1]).median);
    // No limit is passed here, and the exit code stays 0 whatever the ratio.
    bench::Report("ExportSylk / hand-written", bench::RatioOf(times[0], times[1]));
    return 0;
}
