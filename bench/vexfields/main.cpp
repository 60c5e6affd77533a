// Reads the display text of every cell of a 100 000-record memory table whose persistent
// fields are of the framework's classes (code string, integer, float with a display format,
// date, date-time), beside the same table built of the platform's classes; then writes a code
// and a short date by Text into every record, beside writing the same values in full. The
// contenders run in rounds, in rotating order after a warm-up; each ratio is the median of the
// per-round ratios (framework / platform) with its spread.

#include "base/vexutils/programvars.h"
#include "bench/common/rounds.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TRxMemoryData.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kColumns = 5;
const int kRounds = bench::Rounds(5);

const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);

struct Table {
    TRxMemoryData data;
    std::vector<TField*> fields;
    TField* code = nullptr;
    TField* day = nullptr;
};

template <class F> F* AddField(Table& t, const char* name, int size = 0) {
    auto* field = new F(&t.data);
    field->SetFieldName(QString::fromLatin1(name));
    if (size)
        field->SetSize(size);
    field->SetDataSet(&t.data);
    t.fields.push_back(field);
    return field;
}

template <class S, class I, class F, class D, class DT> std::unique_ptr<Table> MakeTable() {
    auto t = std::make_unique<Table>();
    t->code = AddField<S>(*t, "CODE", 10);
    AddField<I>(*t, "QTY");
    AddField<F>(*t, "AMOUNT")->SetDisplayFormat(QStringLiteral("#,##0.00"));
    t->day = AddField<D>(*t, "DAY");
    AddField<DT>(*t, "MOMENT");
    t->data.Open();
    t->data.DisableControls();
    for (int i = 0; i < kRows; ++i)
        t->data.AppendRecord({QStringLiteral("C%1").arg(i), i, i * 1.25, kDay.addDays(i % 400),
                              kDay.addSecs(i * 37)});
    t->data.EnableControls();
    return t;
}

qint64 ReadAll(Table& t) {
    qint64 chars = 0;
    for (int row = 0; row < t.data.FetchedRowCount(); ++row) {
        TRowScope scope(&t.data, row);
        for (TField* f : t.fields)
            chars += f->DisplayText().size();
    }
    return chars;
}

void WriteAll(Table& t, const QString& code, const QString& day) {
    t.data.DisableControls();
    for (t.data.First(); !t.data.Eof(); t.data.Next()) {
        t.data.Edit();
        t.code->SetText(code);
        t.day->SetText(day);
        t.data.Post();
    }
    t.data.EnableControls();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetVariable(QStringLiteral("FECHA_TRABAJO"), QStringLiteral("15/03/2024"));
    auto framework = MakeTable<TVexIBStringField, TVexIntegerField, TVexFloatField, TVexDateField,
                               TVexDateTimeField>();
    static_cast<TVexIBStringField*>(framework->code)->SetCodigo(true);
    auto platform =
        MakeTable<TStringField, TIntegerField, TFloatField, TDateField, TDateTimeField>();

    qint64 frameworkChars = 0, platformChars = 0;
    const auto read =
        bench::RunRounds({{"framework", [&] { frameworkChars = ReadAll(*framework); }},
                          {"platform", [&] { platformChars = ReadAll(*platform); }}},
                         kRounds);
    const auto write = bench::RunRounds(
        {{"framework",
          [&] { WriteAll(*framework, QStringLiteral("ab "), QStringLiteral("0503")); }},
         {"platform",
          [&] { WriteAll(*platform, QStringLiteral("AB"), QStringLiteral("05/03/2024")); }}},
        kRounds);

    const double cells = double(kRows) * kColumns;
    std::printf("%d records x %d fields (code, integer, float with format, date, date-time)\n",
                kRows, kColumns);
    std::printf("%-44s framework %7.1f ns, platform %7.1f ns\n", "DisplayText per cell",
                bench::SpreadOf(read[0]).median * 1e6 / cells,
                bench::SpreadOf(read[1]).median * 1e6 / cells);
    bench::Report("read ratio framework / platform", bench::RatioOf(read[0], read[1]),
                  bench::AtMost(1.15));
    std::printf("%-44s framework %7.1f ns, platform %7.1f ns\n", "code + date by Text per record",
                bench::SpreadOf(write[0]).median * 1e6 / kRows,
                bench::SpreadOf(write[1]).median * 1e6 / kRows);
    bench::Report("write ratio framework / platform", bench::RatioOf(write[0], write[1]),
                  bench::AtMost(2));
    std::printf("%-44s %s\n", "check", frameworkChars == platformChars ? "ok" : "MISMATCH");
    return 0;
}
