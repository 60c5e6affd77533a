/*
 * Writes text and values into the field classes and checks what each one stores, shows or refuses.
 * The first group adds its fields to a closed memory table, then calls Begin to open it and start
 * a record, and writes through SetText or the typed setters. Short dates also depend on the
 * FECHA_TRABAJO variable and the clock, which are shared by the whole program and so are reset
 * after every test of that group. The remaining tests need no such record: they check the class
 * chosen for a field type, the transaction a memory table passes on, and when a description
 * statement counts as current.
 */
#include "base/clock.h"
#include "base/exception.h"
#include "base/vexutils/programvars.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/fieldtext.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <utility>

namespace {

// Names and sizes the field before attaching it to the dataset. A size of 0 means the size setter
// is not called, so the class keeps its own default.
template <class F> F* AddField(TDataSet* ds, const QString& name, int size = 0) {
    auto* field = new F(ds);
    field->SetFieldName(name);
    if (size)
        field->SetSize(size);
    field->SetDataSet(ds);
    return field;
}

// A memory table with one record being inserted, ready for the field under test.
class FieldRules : public ::testing::Test {
protected:
    // Call it after the fields are added, since the table opens with the fields it has by then.
    // Append leaves the record in insert state, so the tests can write at once, and the record is
    // never posted.
    void Begin() {
        table.Open();
        table.Append();
    }
    // Variables and clock outlive the fixture: a working date or a fixed clock left behind would
    // change how dates complete in later tests.
    void TearDown() override {
        ClearVariables();
        SetClock({});
    }

    // This is the platform's own table, so the rules under test come from the field classes that
    // AddField creates and not from the table.
    TRxMemoryData table;
};

TEST_F(FieldRules, StringTextRules) {
    auto* code = AddField<TVexIBStringField>(&table, QStringLiteral("CODE"), 10);
    auto* yesNo = AddField<TVexIBStringField>(&table, QStringLiteral("YESNO"), 2);
    auto* both = AddField<TVexIBStringField>(&table, QStringLiteral("BOTH"), 2);
    code->SetCodigo(true);
    yesNo->SetSiNo(true);
    both->SetCodigo(true);
    both->SetSiNo(true); // the last rule decides
    Begin();
    // The trailing blank goes, the leading one stays and the letters are upper-cased.
    code->SetText(QStringLiteral(" ab "));
    EXPECT_EQ(code->AsString(), QStringLiteral(" AB"));
    // The rule also holds for writes by value, not just for typed text, and it upper-cases letters
    // outside ASCII.
    code->SetValue(QString::fromUtf8("ñu"));
    EXPECT_EQ(code->AsString(), QString::fromUtf8("ÑU"));
    yesNo->SetText(QString::fromUtf8("sí"));
    EXPECT_EQ(yesNo->AsString(), QStringLiteral("S"));
    yesNo->SetAsString(QStringLiteral("no"));
    EXPECT_EQ(yesNo->AsString(), QStringLiteral("N"));
    // The code rule alone would store "SI", which fits the size of 2, so a single "S" can come
    // only from the yes/no rule that was set last.
    both->SetText(QStringLiteral("si"));
    EXPECT_EQ(both->AsString(), QStringLiteral("S"));
}

// A string field with the same rule turns " ab " into " AB"; the memo changes the case alone, so
// both outer blanks survive.
TEST_F(FieldRules, MemoCodesAreNotTrimmed) {
    auto* notes = AddField<TVexIBMemoField>(&table, QStringLiteral("NOTES"));
    notes->SetCodigo(true);
    Begin();
    notes->SetText(QStringLiteral(" ab "));
    EXPECT_EQ(notes->AsString(), QStringLiteral(" AB "));
    notes->SetValue(QStringLiteral("x"));
    EXPECT_EQ(notes->AsString(), QStringLiteral("X"));
}

TEST_F(FieldRules, TaxIdsAreNormalisedCorrectedOrRefused) {
    auto* plain = AddField<TVexIBStringField>(&table, QStringLiteral("NIF"), 15);
    auto* correcting = AddField<TVexIBStringField>(&table, QStringLiteral("NIF2"), 15);
    plain->SetEsCif(true);
    correcting->SetEsCif(true);
    correcting->SetCorregirCif(true);
    Begin();
    // The check letter follows from the number: 12345678 modulo 23 is 14, which stands for Z. The
    // typed lower-case letter is right and only changes case.
    plain->SetText(QStringLiteral("12345678z"));
    EXPECT_EQ(plain->AsString(), QStringLiteral("12345678Z"));
    try {
        plain->SetText(QStringLiteral("12345678A"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El CIF/NIF introducido no es correcto."));
    }
    // The refused write left the earlier value in place.
    EXPECT_EQ(plain->AsString(), QStringLiteral("12345678Z"));
    // With correction on, the same wrong letter is replaced by the computed one instead of
    // raising.
    correcting->SetText(QStringLiteral("12345678A"));
    EXPECT_EQ(correcting->AsString(), QStringLiteral("12345678Z"));
    // Correction mends a wrong letter, but ten digits cannot be turned into a tax id, so this
    // still raises and the stored value stays.
    EXPECT_THROW(correcting->SetText(QStringLiteral("1234567890")), Exception);
    EXPECT_EQ(correcting->AsString(), QStringLiteral("12345678Z"));
    plain->SetText(QString()); // an empty text is no tax id
    EXPECT_TRUE(plain->IsNull());
}

TEST_F(FieldRules, EmptyTextIsNullOnlyWithEmptyStrIsNull) {
    auto* nulling = AddField<TVexIBStringField>(&table, QStringLiteral("A"));
    auto* keeping = AddField<TVexIBStringField>(&table, QStringLiteral("B"));
    auto* memo = AddField<TVexIBMemoField>(&table, QStringLiteral("C"));
    // Only this field has the setting turned off. The other two show that it is on by default, for
    // strings and memos alike.
    keeping->SetEmptyStrIsNull(false);
    Begin();
    for (TField* f : {static_cast<TField*>(nulling), static_cast<TField*>(keeping),
                      static_cast<TField*>(memo)}) {
        // A value goes in first, so that a null found afterwards comes from writing the empty text
        // and not from the field having been null in the new record.
        f->SetText(QStringLiteral("x"));
        f->SetText(QString());
    }
    EXPECT_TRUE(nulling->IsNull());
    EXPECT_FALSE(keeping->IsNull());
    EXPECT_EQ(keeping->AsString(), QString());
    EXPECT_TRUE(memo->IsNull());
}

// Both texts meant for the screen are masked, here four asterisks for four characters, while
// AsString still returns the real value. Code that needs the password must therefore not read it
// through Text.
TEST_F(FieldRules, PasswordOutsideAFirebirdDatasetIsMasked) {
    auto* key = AddField<TVexIBStringField>(&table, QStringLiteral("KEY"));
    key->SetEsContrasena(true);
    Begin();
    key->SetText(QStringLiteral("abcd"));
    EXPECT_EQ(key->Text(), QStringLiteral("****"));
    EXPECT_EQ(key->DisplayText(), QStringLiteral("****"));
    EXPECT_EQ(key->AsString(), QStringLiteral("abcd"));
}

TEST_F(FieldRules, IntegerTakesHoursAndMinutes) {
    auto* minutes = AddField<TVexIntegerField>(&table, QStringLiteral("MIN"));
    Begin();
    // All three marks separate hours from minutes: 2 * 60 + 30 = 150.
    for (const char* text : {"2:30", "2H30", "2h30"}) {
        minutes->SetText(QString::fromLatin1(text));
        EXPECT_EQ(minutes->AsInteger(), 150) << text;
    }
    // Minutes left out after the mark count as zero, so this is 2 * 60 = 120.
    minutes->SetText(QStringLiteral("2:"));
    EXPECT_EQ(minutes->AsInteger(), 120);
    minutes->SetText(QStringLiteral("2H"));
    EXPECT_EQ(minutes->AsInteger(), 120);
    // Without a mark the number is taken as it is, with no conversion from hours.
    minutes->SetText(QStringLiteral("45"));
    EXPECT_EQ(minutes->AsInteger(), 45);
    // A text with a mark but no readable numbers raises, and the 45 written before is kept.
    EXPECT_THROW(minutes->SetText(QStringLiteral("a:b")), EConvertError);
    EXPECT_EQ(minutes->AsInteger(), 45);
    // The characters accepted while typing must include the hour marks, or a text such as "2h30"
    // could never be entered in the field.
    for (QChar c : QStringLiteral(":Hh5-"))
        EXPECT_TRUE(minutes->IsValidChar(c)) << int(c.unicode());
    EXPECT_FALSE(minutes->IsValidChar(QLatin1Char('x')));
}

TEST_F(FieldRules, SmallIntegerIsAFrameworkIntegerOfSixteenBits) {
    auto* weight = AddField<TVexSmallIntField>(&table, QStringLiteral("W"));
    EXPECT_EQ(weight->DataType(), ftSmallint);
    EXPECT_EQ(weight->DataSize(), 2);
    // The type and size are those of a small integer, but the class does not descend from
    // TSmallintField, so code that looks for small integers with this cast will not find it.
    EXPECT_EQ(qobject_cast<TSmallintField*>(weight), nullptr);
    Begin();
    weight->SetText(QStringLiteral("1h"));
    EXPECT_EQ(weight->AsInteger(), 60);
    // -32768 is the lowest value that fits in 16 bits. 32768 is one above the highest, 32767, and
    // is refused instead of wrapping round to a negative number.
    weight->SetAsInteger(-32768);
    EXPECT_THROW(weight->SetAsInteger(32768), Exception);
    EXPECT_EQ(weight->AsInteger(), -32768);
}

TEST_F(FieldRules, ShortDatesCompleteAgainstTheWorkingDate) {
    auto* date = AddField<TVexDateField>(&table, QStringLiteral("D"));
    auto* moment = AddField<TVexDateTimeField>(&table, QStringLiteral("DT"));
    // Clock and working date are far apart on purpose: a result in 2024 came from the working
    // date, one in 2026 from the clock.
    SetClock([] { return QDateTime(QDate(2026, 7, 9), QTime(8, 15), Qt::UTC); });
    SetVariable(QStringLiteral("FECHA_TRABAJO"), QStringLiteral("15/03/2024"));
    Begin();
    // Day 05 and month 03 are typed; the year 2024 comes from the working date.
    date->SetText(QStringLiteral("0503"));
    EXPECT_EQ(date->Text(), QStringLiteral("05/03/2024"));
    date->SetText(QStringLiteral("1503,10:30")); // a date keeps only the date
    EXPECT_EQ(date->Text(), QStringLiteral("15/03/2024"));
    moment->SetText(QStringLiteral("1503,10:30"));
    EXPECT_EQ(moment->Text(), QStringLiteral("15/03/2024 10:30:00"));
    // This letter takes the clock's date and time and ignores the working date.
    moment->SetText(QStringLiteral("n"));
    EXPECT_EQ(moment->Text(), QStringLiteral("09/07/2026 08:15:00"));
    date->SetText(QStringLiteral("x"));
    EXPECT_TRUE(date->IsNull());
    // It completes to 32/03/2024, which is no date, so the conversion raises.
    EXPECT_THROW(date->SetText(QStringLiteral("3203")), EConvertError);
    // With the working date empty or unreadable, today's date from the clock takes its place and
    // no error is raised.
    for (const char* working : {"", "no es fecha"}) {
        SetVariable(QStringLiteral("FECHA_TRABAJO"), QString::fromLatin1(working));
        date->SetText(QStringLiteral("t"));
        EXPECT_EQ(date->Text(), QStringLiteral("09/07/2026")) << working;
    }
}

// Writes by Text in a row, as a grid's typing does, with the working date changed between
// them: every write reads the date it completes against as it is now.
TEST_F(FieldRules, TextWritesInARowFollowTheWorkingDate) {
    auto* code = AddField<TVexIBStringField>(&table, QStringLiteral("CODE"), 10);
    auto* date = AddField<TVexDateField>(&table, QStringLiteral("D"));
    code->SetCodigo(true);
    Begin();
    // Each row gives the working date, the typed text and the text read back. Missing parts come
    // from the working date: "5" lacks month and year, "503" is day 5 of month 03 and lacks the
    // year. Letters that are no shortcut are dropped, so "1x" acts as "1" and "xx" gives the
    // working date itself. "m" is the end of the month and "a" the end of the year. "53" fails as
    // a day, seven digits have no reading, and "3002" fails even in the leap year 2028.
    const struct {
        const char* working;
        const char* typed;
        const char* stored; // nullptr: the write raises
    } cases[] = {
        {"15/03/2024", "0503", "05/03/2024"},
        {"15/03/2024", "5", "05/03/2024"},
        {"15/03/2024", "1x", "01/03/2024"},
        {"15/03/2024", "xx", "15/03/2024"},
        {"15/03/2024", "503", "05/03/2024"},
        {"15/03/2024", "50324", "05/03/2024"},
        {"15/03/2024", "050399", "05/03/1999"},
        {"15/03/2024", "05032030", "05/03/2030"},
        {"15/03/2024", "t", "15/03/2024"},
        {"15/03/2024", "M", "31/03/2024"},
        {"15/03/2024", "a", "31/12/2024"},
        {"15/03/2024", "7/8/2021", "07/08/2021"},
        {"15/03/2024", "x", ""},
        {"15/03/2024", "", ""},
        {"15/03/2024", "3203", nullptr},
        {"15/03/2024", "53", nullptr},
        {"15/03/2024", "1234567", nullptr},
        {"01/12/2025", "t", "01/12/2025"},
        {"01/12/2025", "0503", "05/03/2025"},
        {"01/12/2025", "3", "03/12/2025"},
        {"29/02/2028", "m", "29/02/2028"},
        {"29/02/2028", "3002", nullptr},
    };
    for (const auto& c : cases) {
        SetVariable(QStringLiteral("FECHA_TRABAJO"), QString::fromLatin1(c.working));
        if (*c.typed) { // a code of blanks only is kept as typed
            // The blank and the tab are added so that each write has something to trim. Writing to
            // the code field between the dates also mixes two kinds of rule in one run of writes.
            code->SetText(QString::fromLatin1(c.typed) + QStringLiteral(" \t"));
            EXPECT_EQ(code->AsString(), QString::fromLatin1(c.typed).toUpper()) << c.typed;
        }
        // No row expects this date, so finding it after a refused write proves that the write
        // changed nothing.
        date->SetAsDateTime(EncodeDate(2000, 1, 1));
        if (!c.stored) {
            EXPECT_THROW(date->SetText(QString::fromLatin1(c.typed)), EConvertError) << c.typed;
            EXPECT_EQ(date->Text(), QStringLiteral("01/01/2000")) << c.typed;
            continue;
        }
        date->SetText(QString::fromLatin1(c.typed));
        EXPECT_EQ(date->Text(), QString::fromLatin1(c.stored)) << c.working << " " << c.typed;
    }
    // A computed working date may change with no variable set.
    QString provided = QStringLiteral("10/10/2020");
    // The loop above leaves FECHA_TRABAJO set to 29/02/2028, so the dates expected below also show
    // that the provider is asked ahead of the stored variable. It returns true for that one name,
    // which marks the value as supplied.
    SetVariableProvider([&provided](const QString& name, QString& value) {
        value = provided;
        return name == QLatin1String("FECHA_TRABAJO");
    });
    // The provider holds a reference to the local string and is registered globally. The guard is
    // declared after the string, so it runs first on leaving the test and no later lookup reaches
    // a dead variable.
    const auto removeProvider = qScopeGuard([] { SetVariableProvider({}); });
    for (const char* working : {"10/10/2020", "11/11/2021"}) {
        // Only the string changes here and no setter is called, so a field that remembered the
        // working date until the next SetVariable would fail on the second pass.
        provided = QString::fromLatin1(working);
        date->SetText(QStringLiteral("t"));
        EXPECT_EQ(date->Text(), provided);
    }
}

// The usual short dates, a few digits, are stored without writing the completed date out:
// every text must still end as its completed text written into the platform's field does,
// with the same value or the same error.
TEST_F(FieldRules, ShortDatesEndAsTheirCompletedTextDoes) {
    auto* date = AddField<TVexDateField>(&table, QStringLiteral("D"));
    auto* moment = AddField<TVexDateTimeField>(&table, QStringLiteral("DT"));
    // Each field under test is paired with the platform field of the same kind, which receives the
    // completed text and so supplies the expected value or error.
    const std::pair<TField*, TField*> pairs[] = {
        {date, AddField<TDateField>(&table, QStringLiteral("P"))},
        {moment, AddField<TDateTimeField>(&table, QStringLiteral("PT"))},
    };
    SetClock([] { return QDateTime(QDate(2026, 7, 9), QTime(8, 15), Qt::UTC); });
    Begin();
    // Besides ordinary dates, the texts cover day or month zero, month 13, 29 February in common
    // and leap years, very early and very late years, and digits mixed with blanks or letters.
    // Those are the inputs where a shortcut by arithmetic could part from the long way through
    // text.
    const char* const texts[] = {
        "0503",     "503",      "50324",    "050399",   "050380",    "05032030", "15032024",
        "2902",     "3002",     "3203",     "0013",     "1300",      "0000",     "000",
        "00000000", "29022023", "29022024", "31129999", "05030999",  "05031000", "01010001",
        "12a3",     "1 03",     " 503",     "503 ",     "0503,8:00", "1234567",  "5",
        "t",        "m",        "x",        "",
    };
    for (const char* working : {"15/03/2024", "29/02/2028", "31/12/1999", "no es fecha"}) {
        SetVariable(QStringLiteral("FECHA_TRABAJO"), QString::fromLatin1(working));
        // The fields fall back to today when the variable is no date, as for the last working date
        // in the list. The expected side has to make the same choice, or the two would complete
        // against different days.
        TDateTime workingDate = 0;
        if (!TryStrToDate(QString::fromLatin1(working), &workingDate))
            workingDate = Date();
        for (const char* typed : texts) {
            const QString text = QString::fromLatin1(typed);
            const QString completed = CompleteDateTimeText(text, workingDate, Now());
            for (const auto& pair : pairs) {
                TField* field = pair.first;
                TField* plain = pair.second;
                // Both start empty, so after a failed write they still hold equal values and
                // nothing left from the previous text can hide a difference.
                field->Clear();
                plain->Clear();
                EXPECT_EQ(ErrorOf([&] { field->SetText(text); }),
                          ErrorOf([&] { plain->SetText(completed); }))
                    << working << " " << typed;
                EXPECT_EQ(field->AsDateTime(), plain->AsDateTime()) << working << " " << typed;
            }
        }
    }
}

// The value is a real date throughout. A format made of zeros and slashes formats to itself, which
// yields each zero date as display text without storing one.
TEST_F(FieldRules, ZeroDatesReadAsEmpty) {
    auto* date = AddField<TVexDateField>(&table, QStringLiteral("D"));
    Begin();
    date->SetAsDateTime(EncodeDate(2024, 3, 15));
    for (const char* zero :
         {"00/00/00", "0/00/00", "0/0/00", "00/00/0000", "0/00/0000", "0/0/0000"}) {
        date->SetDisplayFormat(QString::fromLatin1(zero));
        EXPECT_EQ(date->DisplayText(), QString()) << zero;
    }
    date->SetDisplayFormat(QStringLiteral("dd/mm/yy"));
    EXPECT_EQ(date->DisplayText(), QStringLiteral("15/03/24"));
}

// The comparison is by class object, so a descendant of the expected class would fail too. Close
// relatives can differ: ftString gets a class with text rules while ftFixedChar stays with
// TStringField, and ftDateTime and ftTimeStamp part in the same way. A null pointer means that the
// type has no field class.
TEST(FieldClasses, ChosenByFieldType) {
    const struct {
        TFieldType type;
        const QMetaObject* cls;
    } cases[] = {
        {ftString, &TVexIBStringField::staticMetaObject},
        {ftFixedChar, &TStringField::staticMetaObject},
        {ftWideString, &TStringField::staticMetaObject},
        {ftSmallint, &TVexSmallIntField::staticMetaObject},
        {ftInteger, &TVexIntegerField::staticMetaObject},
        {ftWord, &TWordField::staticMetaObject},
        {ftFloat, &TVexFloatField::staticMetaObject},
        {ftCurrency, &TCurrencyField::staticMetaObject},
        {ftBCD, &TIBBCDField::staticMetaObject},
        {ftFMTBcd, &TBCDField::staticMetaObject},
        {ftDate, &TVexDateField::staticMetaObject},
        {ftTime, &TTimeField::staticMetaObject},
        {ftDateTime, &TVexDateTimeField::staticMetaObject},
        {ftTimeStamp, &TDateTimeField::staticMetaObject},
        {ftMemo, &TVexIBMemoField::staticMetaObject},
        {ftOraClob, &TVexIBMemoField::staticMetaObject},
        {ftFmtMemo, &TBlobField::staticMetaObject},
        {ftWideMemo, &TMemoField::staticMetaObject},
        {ftBlob, &TBlobField::staticMetaObject},
        {ftLargeint, &TLargeintField::staticMetaObject},
        {ftBoolean, &TBooleanField::staticMetaObject},
        {ftFixedWideChar, nullptr},
        {ftCursor, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VexFieldClass(c.type), c.cls) << FieldTypeName(c.type).toStdString();
}

TEST(FieldClasses, TheMemoryTableMakesThemAndLendsItsTransaction) {
    EmbeddedFirebird::Instance();
    // Declared before the table, so it is destroyed after it and the table's pointer stays valid
    // throughout.
    TIBTransaction tr;
    TVexMemoryTable table;
    table.SetIBTransaction(&tr);
    table.FieldDefs().Add(QStringLiteral("A"), ftString, 5);
    table.FieldDefs().Add(QStringLiteral("B"), ftFMTBcd);
    // No field was added by hand, so opening creates them from the definitions.
    table.Open();
    auto* a = qobject_cast<TVexIBStringField*>(table.FieldByName(QStringLiteral("A")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->FieldTransaction(), &tr);
    // VexFieldClass gives TBCDField for this type, as the previous test shows, yet the memory
    // table makes a TIBBCDField. The two choices must not be assumed to agree.
    EXPECT_NE(qobject_cast<TIBBCDField*>(table.FieldByName(QStringLiteral("B"))), nullptr);
}

// Follows one flag through a chain of changes, so each step depends on the state the one before
// left. The flag can be false only while a description column is named.
TEST(DescriptionStatement, ChangeRules) {
    TVexIBStringField field;
    EXPECT_TRUE(field.DescSqlActual());
    field.SetDescSqlActual(false); // no description column yet
    EXPECT_TRUE(field.DescSqlActual());
    field.SetOjearTabla(QStringLiteral("PAISES"));
    EXPECT_TRUE(field.DescSqlActual());
    // With table and column both named there is something to describe, and no statement for it
    // yet.
    field.SetOjearDescCampo(QStringLiteral("NOMBRE"));
    EXPECT_FALSE(field.DescSqlActual());
    // Writing the statement directly marks it as current.
    field.OjearDescSql()->SetText(QStringLiteral("select 1 from RDB$DATABASE"));
    EXPECT_TRUE(field.DescSqlActual());
    // The description depends on the browse query as well, so changing that makes it stale again.
    field.OjearSQL()->SetText(QStringLiteral("select CODIGO from PAISES"));
    EXPECT_FALSE(field.DescSqlActual());
    field.SetDescSqlActual(true);
    field.SetOjearTabla(QStringLiteral("PAISES")); // the same value changes nothing
    EXPECT_TRUE(field.DescSqlActual());
    field.SetOjearTabla(QStringLiteral("OTRA"));
    EXPECT_FALSE(field.DescSqlActual());
    // Without a column there is nothing to describe, and the flag reads true again although the
    // table had just changed.
    field.SetOjearDescCampo(QString());
    EXPECT_TRUE(field.DescSqlActual());
    // Outside a dataset there is no transaction, so nothing is built.
    EXPECT_EQ(field.OjearDescSql()->Count(), 0);
}

} // namespace
