// Filters a memory table of 100 000 records (integer, string(40), float, date) through
// Filtros with four lines (insensitive contains on the text, a lower and an upper numeric
// bound, a date bound), beside the same selection made by a hand-written OnFilterRecord on
// the same table and by a plain loop over the values in a vector. The contenders run in
// rounds, in rotating order after a warm-up round; each figure is the median of the
// per-round ratios with its spread.

#include "base/datetime.h"
#include "base/stringlist.h"
#include "bench/common/rounds.h"
#include "data/filterflags.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TFields.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRecords = 100000;
const int kRounds = bench::Rounds(7);

struct Row {
    int id;
    QString name;
    double amount;
    TDateTime day;
};

const char* const kWords[] = {"Mariana", "Pedro", "Juliana", "Andrés", "Lucía"};

std::vector<Row> MakeRows() {
    std::vector<Row> rows;
    const TDateTime start = EncodeDate(2024, 1, 1);
    for (int i = 0; i < kRecords; ++i)
        rows.push_back({i, QStringLiteral("%1 %2").arg(QString::fromUtf8(kWords[i % 5])).arg(i),
                        (i % 1000) * 1.5, start + i % 365});
    return rows;
}

void Fill(TVexMemoryTable& table, const std::vector<Row>& rows) {
    table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 40);
    table.FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    table.Open();
    table.DisableControls();
    for (const Row& r : rows)
        table.AppendRecord({r.id, r.name, r.amount, VarFromDateTime(r.day)});
    table.EnableControls();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::vector<Row> rows = MakeRows();
    TVexMemoryTable table;
    Fill(table, rows);
    TStringList lines;
    lines.AddObject(QStringLiteral("NOMBRE=?ana"), FilterFlagObject(true));
    lines.AddObject(QStringLiteral("IMPORTE=>=100"), FilterFlagObject(false));
    lines.AddObject(QStringLiteral("IMPORTE=<=1200"), FilterFlagObject(false));
    lines.AddObject(QStringLiteral("FECHA=>=01/03/2024"), FilterFlagObject(false));
    const TDateTime bound = EncodeDate(2024, 3, 1);
    const QString needle = QStringLiteral("ANA");

    int viaFiltros = 0, viaHandler = 0, viaLoop = 0;
    const std::vector<bench::Contender> contenders = {
        {"Filtros",
         [&] {
             table.SetFiltered(false);
             table.SetFiltros(&lines);
             table.SetFiltered(true);
             viaFiltros = table.RecordCount();
         }},
        {"OnFilterRecord",
         [&] {
             table.SetFiltered(false);
             TField* name = table.FieldByName(QStringLiteral("NOMBRE"));
             TField* amount = table.FieldByName(QStringLiteral("IMPORTE"));
             TField* day = table.FieldByName(QStringLiteral("FECHA"));
             table.SetOnFilterRecord([=](TDataSet*, bool& accept) {
                 const double a = amount->AsFloat();
                 accept = name->AsString().toUpper().contains(needle) && a >= 100 && a <= 1200 &&
                          day->AsDateTime() >= bound;
             });
             // Not through the table's SetFiltered, which installs Filtros.
             table.TRxMemoryData::SetFiltered(true);
             viaHandler = table.RecordCount();
             table.TRxMemoryData::SetFiltered(false);
             table.SetOnFilterRecord({});
         }},
        {"vector loop",
         [&] {
             int n = 0;
             for (const Row& r : rows)
                 n += r.name.toUpper().contains(needle) && r.amount >= 100 && r.amount <= 1200 &&
                      r.day >= bound;
             viaLoop = n;
         }},
    };
    const auto times = bench::RunRounds(contenders, kRounds);
    std::printf("records %d, selected: Filtros %d, handler %d, loop %d\n", kRecords, viaFiltros,
                viaHandler, viaLoop);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        std::printf("%-16s %8.1f ns per record\n", contenders[c].name.c_str(),
                    bench::SpreadOf(times[c]).median * 1e6 / kRecords);
    bench::Report("Filtros / hand-written OnFilterRecord", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.5));
    bench::Report("Filtros / vector loop", bench::RatioOf(times[0], times[2]));
    return 0;
}
