/*
 * Exercises the memory table's filter lines, its line counter and its ownership of the dictionary.
 * A filter is a list of "FIELD=condition" lines, each carrying its case-insensitive flag as the
 * attached object. SetFiltros hands the list over, SetFiltered switches it on, and RecordCount
 * then counts just the accepted records. The counter tests place the cursor, call Insert and read
 * the number prepared for the new record.
 */
#include "base/datetime.h"
#include "base/exception.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "data/filterflags.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TFields.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <initializer_list>
#include <memory>

namespace {

// NOMBRE string(40), IMPORTE float, FECHA date, LINEA integer.
std::unique_ptr<TVexMemoryTable> NewTable() {
    // The definitions must be complete before Open, which creates the fields from them.
    auto t = std::make_unique<TVexMemoryTable>();
    t->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 40);
    t->FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
    t->FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    t->FieldDefs().Add(QStringLiteral("LINEA"), ftInteger);
    t->Open();
    return t;
}

// Dates are passed as midnight UTC, so the local time zone cannot shift the day.
QVariant Day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// Lines "FIELD=condition", all with one insensitive flag.
void SetLines(TVexMemoryTable& t, std::initializer_list<const char*> lines, bool insensitive) {
    // This list is gone when the function returns, while callers switch the filter on later, so
    // the table has to work from its own copy.
    TStringList list;
    for (const char* line : lines)
        list.AddObject(QString::fromUtf8(line), FilterFlagObject(insensitive));
    t.SetFiltros(&list);
}

// Whether a table holding one record with these values shows it under the lines.
bool Accepts(std::initializer_list<const char*> lines, bool insensitive, const QVariant& nombre,
             const QVariant& importe = Null(), const QVariant& fecha = Null()) {
    // A new table for each call keeps the cases apart. The record goes in before the filter is on,
    // so the count of 1 or 0 is the filter's answer alone.
    auto t = NewTable();
    t->AppendRecord({nombre, importe, fecha, 10000});
    SetLines(*t, lines, insensitive);
    t->SetFiltered(true);
    return t->RecordCount() == 1;
}

struct FilterCase {
    const char* line;
    bool insensitive;
    QVariant nombre;
    QVariant importe;
    QVariant fecha;
    bool accepted;
};

TEST(MemoryTableFilter, LinesAcceptOrRejectARecord) {
    const QVariant none = Null();
    // The first "=" ends the field name, so "IMPORTE=>=100" is the condition ">=100". With no
    // operator, numbers must be equal while text need only begin with the operand: "ana" accepts
    // "anabel". "?" asks for text contained anywhere and "¿" for its absence. Two quotes stand for
    // empty, which covers null and blanks alone, and they work with equality and "<>" but accept
    // nothing with ">". Numbers take a decimal comma, and "Á" sorts after "B" because its code
    // point is higher.
    const FilterCase cases[] = {
        {"IMPORTE=>=100", false, none, 100.0, none, true},
        {"IMPORTE=>=100", false, none, 150.0, none, true},
        {"IMPORTE=>=100", false, none, 99.0, none, false},
        {"IMPORTE=<=100", false, none, 100.0, none, true},
        {"IMPORTE=<=100", false, none, 99.0, none, true},
        {"IMPORTE=<=100", false, none, 100.5, none, false},
        {"IMPORTE=100,5", false, none, 100.5, none, true},
        {"IMPORTE=<>100", false, none, 100.0, none, false},
        {"IMPORTE=?100", false, none, 5.0, none, false}, // changes nothing: rejected
        {"NOMBRE=?ana", true, QStringLiteral("MARIANA"), none, none, true},
        {"NOMBRE=¿ana", true, QStringLiteral("MARIANA"), none, none, false},
        {"NOMBRE=?ana", false, QStringLiteral("MARIANA"), none, none, false},
        {"NOMBRE=ana", true, QStringLiteral("ANABEL"), none, none, true},
        {"NOMBRE=ana", false, QStringLiteral("ANABEL"), none, none, false},
        {"NOMBRE=ana", false, QStringLiteral("anabel"), none, none, true},
        {"NOMBRE=ñu", true, QStringLiteral("ÑUS"), none, none, true}, // Unicode upper case
        {"NOMBRE=>B", false, QStringLiteral("C"), none, none, true},
        {"NOMBRE=>B", false, QStringLiteral("a"), none, none, true}, // code point order
        {"NOMBRE=<B", false, QStringLiteral("Á"), none, none, false},
        {"NOMBRE=''", false, none, none, none, true},
        {"NOMBRE=''", false, QStringLiteral("   "), none, none, true},
        {"NOMBRE=''", false, QStringLiteral("x"), none, none, false},
        {"NOMBRE==''", false, none, none, none, true},
        {"NOMBRE=<>''", false, none, none, none, false},
        {"NOMBRE=<>''", false, QStringLiteral("x"), none, none, true},
        {"NOMBRE=>''", false, QStringLiteral("x"), none, none, false},
        {"FECHA=>=01/03/2024", false, none, none, Day(2024, 3, 1), true},
        {"FECHA=>=01/03/2024", false, none, none, Day(2024, 2, 29), false},
        {"FECHA=<1/3/24", false, none, none, Day(2024, 2, 29), true},
        {"FALTA=x", false, QStringLiteral("x"), none, none, false},
    };
    for (const FilterCase& c : cases)
        EXPECT_EQ(Accepts({c.line}, c.insensitive, c.nombre, c.importe, c.fecha), c.accepted)
            << c.line << " insensitive " << c.insensitive << " on "
            << VarToStr(c.nombre).toStdString() << VarToStr(c.importe).toStdString();
}

TEST(MemoryTableFilter, LinesAreWalkedInOrder) {
    const QVariant ana = QStringLiteral("ANA");
    // Both must accept.
    EXPECT_TRUE(Accepts({"NOMBRE=A", "IMPORTE=>5"}, false, ana, 6.0));
    EXPECT_FALSE(Accepts({"NOMBRE=A", "IMPORTE=>5"}, false, ana, 4.0));
    // The amount passes, but a later line cannot win back a record that an earlier one rejected.
    EXPECT_FALSE(Accepts({"NOMBRE=B", "IMPORTE=>5"}, false, ana, 6.0));
    // A first line that changes nothing rejects; a later one leaves the result.
    EXPECT_FALSE(Accepts({"FALTA=1", "NOMBRE=A"}, false, ana));
    EXPECT_TRUE(Accepts({"NOMBRE=A", "FALTA=1"}, false, ana));
    // No lines: nothing is accepted.
    EXPECT_FALSE(Accepts({}, false, ana));
}

TEST(MemoryTableFilter, TheInsensitiveFlagIsPerLine) {
    auto t = NewTable();
    t->AppendRecord({QStringLiteral("MARIANA"), 1.0, Null(), 1});
    TStringList list;
    list.AddObject(QStringLiteral("NOMBRE=?ana"), FilterFlagObject(false));
    list.AddObject(QStringLiteral("IMPORTE=1"), FilterFlagObject(true));
    TStringList copy;
    // Assign has to carry the attached flags along with the texts, or both lines would lose their
    // setting.
    copy.Assign(list);
    EXPECT_FALSE(FilterFlagOf(copy, 0));
    EXPECT_TRUE(FilterFlagOf(copy, 1));
    t->SetFiltros(&copy);
    t->SetFiltered(true);
    EXPECT_EQ(t->RecordCount(), 0);
    // With the flag off, "ana" is not found in "MARIANA"; switching on this one line is enough to
    // accept the record. The list is handed over again because the table filters by its own copy.
    copy.SetObjects(0, FilterFlagObject(true));
    t->SetFiltros(&copy);
    EXPECT_EQ(t->RecordCount(), 1);
}

TEST(MemoryTableFilter, AnUnreadableOperandRaisesTheConversionError) {
    auto t = NewTable();
    SetLines(*t, {"IMPORTE=abc"}, false);
    t->SetFiltered(true); // empty: nothing is evaluated
    t->SetFiltered(false);
    t->AppendRecord({QStringLiteral("x"), 1.0, Null(), 1});
    EXPECT_THROW(t->SetFiltered(true), EConvertError);
    // Handing over an unreadable line raises nothing. The error comes when the filter is switched
    // on and a record has to be compared.
    SetLines(*t, {"FECHA=>=32/13/2024"}, false);
    EXPECT_THROW(t->SetFiltered(true), EConvertError);
}

TEST(MemoryTableFilter, ANewFilterTakesEffectOnAFilteredTable) {
    auto t = NewTable();
    for (int i = 1; i <= 5; ++i)
        t->AppendRecord({QStringLiteral("n%1").arg(i), i * 10.0, Null(), i});
    // The amounts are 10 to 50, so this keeps 20, 30, 40 and 50.
    SetLines(*t, {"IMPORTE=>=20"}, false);
    t->SetFiltered(true);
    EXPECT_EQ(t->RecordCount(), 4);
    // The filter is already on, and handing over new lines is enough to apply them: 40 and 50
    // remain.
    SetLines(*t, {"IMPORTE=>=40"}, false);
    EXPECT_EQ(t->RecordCount(), 2);
    // Lines changed in place take effect at the next application.
    t->Filtros()->Clear();
    t->Filtros()->AddObject(QStringLiteral("IMPORTE=<20"), FilterFlagObject(false));
    // Needed because editing the list in place does not filter again by itself. Only the amount 10
    // passes now.
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 1);
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 5);
    // Filtering by lines leaves no handler behind in the event.
    EXPECT_FALSE(t->OnFilterRecord());
}

// Closing destroys the fields while lines and filter stay on. A field pointer kept from the first
// opening would be dead by the time the new record is compared.
TEST(MemoryTableFilter, FieldsAreResolvedAgainAfterReopening) {
    auto t = NewTable();
    t->AppendRecord({QStringLiteral("a"), 5.0, Null(), 1});
    SetLines(*t, {"IMPORTE=>1"}, false);
    t->SetFiltered(true);
    EXPECT_EQ(t->RecordCount(), 1);
    t->Close();
    t->Open(); // new field objects, no records
    t->AppendRecord({QStringLiteral("b"), 7.0, Null(), 1});
    t->Refresh();
    EXPECT_EQ(t->RecordCount(), 1);
}

// Rows with these line numbers, the cursor on the one at index `at`.
std::unique_ptr<TVexMemoryTable> Lines(const QList<int>& numbers, int at) {
    auto t = NewTable();
    for (int n : numbers)
        t->AppendRecord({QStringLiteral("x"), 1.0, Null(), n});
    // Named after the rows are in, so appending them prepares no numbers.
    t->SetCampoInc(QStringLiteral("LINEA"));
    // Record numbers start at 1, while the index starts at 0.
    t->SetRecNo(at + 1);
    return t;
}

TEST(MemoryTableCounter, PreparesTheNextLineNumber) {
    // Manual insertion takes the middle between the current row and the one before: (20000 +
    // 30000) / 2 = 25000. Otherwise the number is 10000 above the last row, hence 40000, and an
    // empty table starts at 10000. Neighbours one apart leave a half, so 10000.5 becomes 10000 and
    // 10001.5 becomes 10002, which can repeat a number already in use.
    struct Case {
        QList<int> numbers;
        int at;
        bool manual;
        const char* expected;
    } const cases[] = {
        {{20000, 30000}, 1, true, "25000"}, {{20000, 30000}, 1, false, "40000"},
        {{0, 30000}, 0, true, "10000"},     {{10000, 10001}, 1, true, "10000"}, // half to even
        {{10001, 10002}, 1, true, "10002"}, {{}, 0, false, "10000"},
    };
    for (const Case& c : cases) {
        auto t = Lines(c.numbers, c.at);
        t->SetInsercionManual(c.manual);
        t->Insert();
        EXPECT_EQ(t->CampoIncValor(), QLatin1String(c.expected)) << c.expected;
        EXPECT_EQ(t->FieldByName(QStringLiteral("LINEA"))->AsString(), QLatin1String(c.expected));
        // Inserting does not use up the manual setting; it stays until changed.
        EXPECT_EQ(t->InsercionManual(), c.manual);
        t->Cancel();
    }
}

TEST(MemoryTableCounter, NoFieldOfThatNamePreparesNothing) {
    auto t = Lines({20000}, 0);
    t->SetCampoInc(QStringLiteral("FALTA"));
    // An unknown counter name does not raise on insert, and the LINEA column is not filled in its
    // place.
    t->Insert();
    EXPECT_EQ(t->CampoIncValor(), QString());
    EXPECT_TRUE(t->FieldByName(QStringLiteral("LINEA"))->IsNull());
    t->Cancel();
}

TEST(MemoryTable, DefaultsAndDictionaryOwnership) {
    TVexMemoryTable t;
    EXPECT_EQ(t.Level(), -1);
    EXPECT_TRUE(t.Filtros()->Count() == 0);
    EXPECT_FALSE(t.DicLeido());
    auto* dic = new TDicInterno();
    // This pointer turns null when the object is deleted, so the deletion can be checked without
    // touching freed memory.
    QPointer<TDicInterno> watch(dic);
    t.SetDicInterno(dic);
    // Deleting the old one without comparing first would leave the table holding a dead object.
    t.SetDicInterno(dic); // the same one stays
    EXPECT_EQ(t.DicInterno(), dic);
    // The table owns its dictionary, so replacing it deletes the former one. Callers must not
    // delete it themselves.
    t.SetDicInterno(new TDicInterno());
    EXPECT_TRUE(watch.isNull());
}

} // namespace
