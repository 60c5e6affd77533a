// Prints, each beside its reference in the same run, with the median of the per-round ratios
// and their spread:
// - CrearMemTabFromDataset copying 100 000 rows of 8 columns from an open query against a
//   plain loop appending the same rows to a TRxMemoryData (aim: within 1.3);
// - ParseSelect of an 80-column SELECT over four tables against the server's own prepare and
//   describe of the same text (aim: within 2);
// - ExpandTemplate of a 20-line template over 10 000 records against a hand-written
//   concatenation of the same values (aim: within 5).
//
// Contenders run in one process, rounds interleaved after a warm-up round. An argument
// (memtable, parseselect, templates) runs that part alone.

#include "base/datetime.h"
#include "base/format.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

const int kRounds = bench::Rounds(7);

// The transaction is tied to the database before it starts, and it stays open for the rest of the
// run: the memory-table and ParseSelect parts both work inside it.
void Open(TIBDatabase& db, TIBTransaction& tr, const QString& path) {
    db.LoginPrompt = false;
    db.SetDatabaseName(path);
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Open();
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
}

// The plain way: the same definitions and one append per row, field by field.
int PlainCopy(TIBQuery& source, TRxMemoryData& target) {
    target.Close();
    // The same target comes back in every round, so the definitions of the previous round go
    // first; otherwise each field would be defined a second time.
    target.FieldDefs().Clear();
    for (TField* f : source.Fields()) {
        // BCD columns are stored as floats and timestamps as date-times. Only strings pass their
        // size: a 40-character string column is added with size 40, a BCD one as ftFloat with size
        // 0.
        const TFieldType type = f->DataType() == ftBCD ? ftFloat : f->DataType();
        target.FieldDefs().Add(f->FieldName(), type == ftTimeStamp ? ftDateTime : type,
                               type == ftString ? f->Size() : 0);
    }
    target.Open();
    // Fields are matched by name once, after Open, and the row loop then uses the pointers. With 8
    // columns and 100 000 rows this avoids 800 000 lookups by name inside the timed loop.
    std::vector<std::pair<TField*, TField*>> pairs;
    for (TField* f : source.Fields())
        pairs.emplace_back(f, target.FieldByName(f->FieldName()));
    // The previous pass left the source at its end, so every copy begins by going back to the
    // first row.
    for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        for (const auto& [from, to] : pairs)
            to->SetValue(from->IsNull() ? Null() : from->Value());
        target.Post();
    }
    return target.RecordCount();
}

void BenchMemoryTable(TIBTransaction& tr) {
    TIBQuery source;
    source.SetTransaction(&tr);
    source.SQL()->SetText(QStringLiteral("select * from DSB_FILAS order by ID"));
    source.Open();
    source.Last(); // every row fetched before timing
    // Both targets outlive the rounds, so each round refills the same two objects instead of
    // building new ones.
    TVexMemoryTable table;
    TRxMemoryData plain;
    int copied = 0;
    int plainCopied = 0;
    const auto times =
        bench::RunRounds({{"CrearMemTabFromDataset",
                           [&] {
                               CrearMemTabFromDataset(&table, &source, false, true, nullptr);
                               copied = table.RecordCount();
                           }},
                          {"plain loop", [&] { plainCopied = PlainCopy(source, plain); }}},
                         kRounds);
    // The counts are those of the last round. They are printed side by side because the ratio
    // means something only if both loops copied the same number of rows.
    std::printf("memory table, %d rows of 8 columns (plain loop: %d)\n", copied, plainCopied);
    std::printf("  CrearMemTabFromDataset %9.1f ms\n", bench::SpreadOf(times[0]).median);
    std::printf("  plain loop             %9.1f ms\n", bench::SpreadOf(times[1]).median);
    bench::Report("  CrearMemTabFromDataset / plain", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.3));
}

// Each of the four tables gives 20 columns, its ID and 19 numbered ones, 80 in all. For table A
// these are "a.ID as A_ID" and then a.A01 to a.A19. The alias keeps the four ID columns apart in
// the result.
QString EightyColumns() {
    QStringList columns;
    for (const QChar t : QStringLiteral("ABCD")) {
        const QString alias = t.toLower();
        columns << alias + QStringLiteral(".ID as ") + t + QStringLiteral("_ID");
        for (int i = 1; i < 20; ++i)
            columns << alias + QLatin1Char('.') + t +
                           QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" from DSB_A a join DSB_B b on b.ID = a.ID join DSB_C c on c.ID = a.ID "
                          "join DSB_D d on d.ID = a.ID");
}

void BenchParseSelect(TIBTransaction& tr) {
    const QString sql = EightyColumns();
    TVexIBDataSet ds;
    ds.SetTransaction(&tr);
    ds.SelectSQL()->SetText(sql);
    TVexorFieldDescList fields;
    TVexorTableDescList tables;
    TVexorFieldDescList params;
    int described = 0;
    // One call is short, so a round makes 20 of them. The reference does the same, and the printed
    // times are for the 20 calls together, not for one.
    const auto parse = [&] {
        for (int i = 0; i < 20; ++i)
            ParseSelect(&ds, &fields, &tables, &params);
    };
    const auto prepare = [&] {
        for (int i = 0; i < 20; ++i) {
            // The statement is created inside the loop so that every pass prepares from nothing,
            // with no prepared state left from the pass before.
            TIBSQL statement;
            statement.SetTransaction(&tr);
            statement.SQL()->SetText(sql);
            statement.Prepare();
            described = statement.GetFieldCount();
        }
    };
    const auto times = bench::RunRounds({{"ParseSelect", parse}, {"prepare", prepare}}, kRounds);
    std::printf("ParseSelect of %d columns over %d tables (server describes %d), 20 calls\n",
                fields.Count(), tables.Count(), described);
    std::printf("  ParseSelect            %9.2f ms\n", bench::SpreadOf(times[0]).median);
    std::printf("  server prepare         %9.2f ms\n", bench::SpreadOf(times[1]).median);
    bench::Report("  ParseSelect / prepare", bench::RatioOf(times[0], times[1]), bench::AtMost(2));
}

// Only %1 is filled in by TemplateText, with the line number; the marks after it are left for
// ExpandTemplate. ByHand repeats the same widths and formats in code, so a change here needs the
// same change there, or the first-record check reports DIFFERENT.
const QString kLine =
    QStringLiteral("%1 {NOMBRE|L30} #IMPORTE|D12 {FECHA||dd/mm/yyyy} #CANTIDAD|I5 {CODIGO|R8}\r\n");

QString TemplateText() {
    QString text;
    for (int i = 0; i < 20; ++i)
        text += kLine.arg(i, 2, 10, QLatin1Char('0'));
    return text;
}

// The same lines written by hand: each line formats its values, as the template does.
QString ByHand(TDataSet& data) {
    // The fields are looked up once per call, that is once per record, and then serve all 20
    // lines.
    TField* name = data.FieldByName(QStringLiteral("NOMBRE"));
    TField* amount = data.FieldByName(QStringLiteral("IMPORTE"));
    TField* date = data.FieldByName(QStringLiteral("FECHA"));
    TField* quantity = data.FieldByName(QStringLiteral("CANTIDAD"));
    TField* code = data.FieldByName(QStringLiteral("CODIGO"));
    QString text;
    // Name and code are cut to their widths, while the two numbers are only padded and a longer
    // one would widen the line. With this data every line has 74 characters, line break included,
    // so a record gives 1480 and the 10 000 records 14 800 000.
    for (int i = 0; i < 20; ++i)
        text +=
            QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + QLatin1Char(' ') +
            name->AsString().leftJustified(30, QLatin1Char(' '), true) + QLatin1Char(' ') +
            FormatFloat(QStringLiteral("########0.00#"), amount->AsFloat()).rightJustified(12) +
            QLatin1Char(' ') + FormatDateTime(QStringLiteral("dd/mm/yyyy"), date->AsDateTime()) +
            QLatin1Char(' ') +
            FormatFloat(QStringLiteral("#####0"), quantity->AsFloat()).rightJustified(5) +
            QLatin1Char(' ') + code->AsString().left(8).rightJustified(8) + QStringLiteral("\r\n");
    return text;
}

void BenchTemplates() {
    TRxMemoryData data;
    data.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 40);
    data.FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
    data.FieldDefs().Add(QStringLiteral("FECHA"), ftDateTime);
    data.FieldDefs().Add(QStringLiteral("CANTIDAD"), ftInteger);
    data.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 10);
    data.Open();
    // The date advances one minute per record, a day being 1 and having 1440 minutes; the divisor
    // is a floating-point number because an integer division would lose the time of day. Record 10
    // 000 gets 12500 as amount, a moment on 7 January 2026, quantity 9 and code C0.
    for (int i = 1; i <= 10000; ++i)
        data.AppendRecord({QStringLiteral("Cliente número %1").arg(i), i * 1.25,
                           VarFromDateTime(EncodeDate(2026, 1, 1) + i / 1440.0), i % 97,
                           QStringLiteral("C%1").arg(i % 1000)});
    const QString templ = TemplateText();
    TStringList variables;
    qsizetype expanded = 0;
    qsizetype written = 0;
    bool same = true;
    const auto expand = [&] {
        // Reset on each pass, so the printed total is that of one pass and not the sum of all
        // rounds.
        expanded = 0;
        QString out;
        for (data.First(); !data.Eof(); data.Next()) {
            ExpandTemplate(templ, &data, &variables, out);
            expanded += out.size();
        }
    };
    const auto byHand = [&] {
        written = 0;
        for (data.First(); !data.Eof(); data.Next())
            written += ByHand(data).size();
    };
    // Appending leaves the dataset on its last record. Both texts are then made from the same
    // current record, outside the timed rounds; the remaining records are compared only through
    // the two character totals.
    data.First();
    QString first;
    ExpandTemplate(templ, &data, &variables, first);
    same = first == ByHand(data);
    const auto times = bench::RunRounds({{"ExpandTemplate", expand}, {"by hand", byHand}}, kRounds);
    std::printf("ExpandTemplate, 20 lines over 10 000 records (%lld characters; by hand %lld; "
                "first record %s)\n",
                static_cast<long long>(expanded), static_cast<long long>(written),
                same ? "identical" : "DIFFERENT");
    std::printf("  ExpandTemplate         %9.1f ms\n", bench::SpreadOf(times[0]).median);
    std::printf("  by hand                %9.1f ms\n", bench::SpreadOf(times[1]).median);
    bench::Report("  ExpandTemplate / by hand", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(5));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    // One part alone when named: memtable, parseselect or templates.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Without an argument every part runs. A name that matches no part runs nothing, and the
    // program still returns 0.
    const auto runs = [&](const char* part) {
        return only.isEmpty() || only == QLatin1String(part);
    };
    if (runs("templates"))
        BenchTemplates();
    // The templates work on a dataset in memory, so a run of that part alone ends here without
    // creating a test database.
    if (!runs("memtable") && !runs("parseselect"))
        return 0;
    TestDatabase testDb({QStringLiteral("dsutils_bench.sql")});
    // Declared after testDb and before the transaction: destruction goes in reverse, so the
    // transaction goes first, then the connection, and the test database last.
    TIBDatabase db;
    TIBTransaction tr;
    Open(db, tr, testDb.Path());
    if (runs("memtable"))
        BenchMemoryTable(tr);
    if (runs("parseselect"))
        BenchParseSelect(tr);
    return 0;
}
