// Field classes: text in and out, validation, events, formats and blobs.

#include "Probe.h"

#include "base/streams.h"
#include "platform/dataset/TBlobFieldStream.h"
#include "platform/dataset/TIndexDefs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A table with one field F of the type, open on one record in edit state.
std::unique_ptr<TRxMemoryData> OneField(TFieldType type, int size = 0) {
    // The definition has to exist before Open, since the field is built from it, and Append then
    // gives the setters a record to write to. The caller owns the table, so a field pointer taken
    // from it must not outlive the returned pointer.
    auto t = std::make_unique<TRxMemoryData>();
    t->FieldDefs().Add(QStringLiteral("F"), type, size);
    t->Open();
    t->Append();
    return t;
}

// One row of the SetText test. The texts are UTF-8 literals, converted with fromUtf8 before use. A
// null error selects the success path; with an error set, asString is not looked at, so those rows
// leave it empty.
struct TextCase {
    const char* name;
    TFieldType type;
    int size;
    const char* input;
    const char* asString; // expected AsString
    const char* error;    // expected message; "*" any EConvertError; null none
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TextCase. It makes failure messages show the row's name instead of its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class FieldText : public ::testing::TestWithParam<TextCase> {};

// Runs once per row of kTexts on a fresh table. A row either stores its text and reads it back
// through AsString, or must throw and leave the field null, as it was after Append.
TEST_P(FieldText, SetTextReadsBack) {
    const TextCase& c = GetParam();
    auto t = OneField(c.type, c.size);
    TField* f = t->FieldByName(QStringLiteral("F"));
    const QString input = QString::fromUtf8(c.input);
    if (!c.error) {
        f->SetText(input);
        EXPECT_EQ(f->AsString(), QString::fromUtf8(c.asString));
        return;
    }
    try {
        f->SetText(input);
        // Reached only if SetText accepted the bad input. ADD_FAILURE records the failure without
        // leaving the test.
        ADD_FAILURE() << "no error for " << c.input;
    } catch (const Exception& e) {
        // With "*" the message is not compared, only that an error came; the row for 32/13/2024
        // uses this.
        if (QByteArray(c.error) != "*") {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.error));
        }
        EXPECT_TRUE(f->IsNull()); // nothing stored
    }
}

// The rows expect Spanish conventions: a decimal comma and the day before the month, so "5/3/2024"
// comes back padded as "05/03/2024". Out-of-range integers are refused rather than cut: 40000
// exceeds the smallint limit of 32767. Text that is too long is cut instead, "abcdef" to "abc" at
// size 3.
const TextCase kTexts[] = {
    {"Integer", ftInteger, 0, " 42 ", "42", nullptr},
    {"IntegerBlankIsNull", ftInteger, 0, "  ", "", nullptr},
    {"IntegerNotANumber", ftInteger, 0, "abc", "", "'abc' is not a valid integer value"},
    {"SmallintRange", ftSmallint, 0, "40000", "",
     "40000 is not a valid value for field 'F'. The allowed range is -32768 to 32767"},
    {"WordNegative", ftWord, 0, "-1", "",
     "-1 is not a valid value for field 'F'. The allowed range is 0 to 65535"},
    {"Largeint", ftLargeint, 0, "9000000000", "9000000000", nullptr},
    {"FloatComma", ftFloat, 0, "1,5", "1,5", nullptr},
    {"FloatNotANumber", ftFloat, 0, "uno", "", "'uno' is not a valid floating point value"},
    {"Currency", ftCurrency, 0, "1234,5", "1234,5", nullptr},
    {"BooleanTrue", ftBoolean, 0, "t", "True", nullptr},
    {"BooleanFalse", ftBoolean, 0, "FALSE", "False", nullptr},
    {"BooleanOther", ftBoolean, 0, "x", "", "'x' is not a valid boolean value for field 'F'"},
    {"Date", ftDate, 0, "5/3/2024", "05/03/2024", nullptr},
    {"DateKeepsTheDateOfADateTime", ftDate, 0, "05/03/2024 10:30", "05/03/2024", nullptr},
    {"DateTime", ftDateTime, 0, "05/03/2024 10:30", "05/03/2024 10:30:00", nullptr},
    {"Time", ftTime, 0, "10:30", "10:30:00", nullptr},
    {"DateInvalid", ftDate, 0, "32/13/2024", "", "*"},
    {"StringCutToSize", ftString, 3, "abcdef", "abc", nullptr},
    {"StringEmptyIsAValue", ftString, 3, "", "", nullptr},
    {"Memo", ftMemo, 0, "línea 1\r\nlínea 2", "línea 1\r\nlínea 2", nullptr},
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fields, FieldText, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Fields, NativeValuesAndNulls) {
    auto t = OneField(ftDate);
    TField* f = t->FieldByName(QStringLiteral("F"));
    // A null date still answers the typed accessors: AsString gives an empty text and AsDateTime
    // gives 0.0. Only Value and IsNull tell null apart from a stored value.
    EXPECT_TRUE(VarIsNull(f->Value()));
    EXPECT_EQ(f->AsString(), QString());
    EXPECT_EQ(f->AsDateTime(), 0.0);
    // A date field keeps the day and drops the time: 18:00 on 5 March is read back as midnight of
    // the same day, still in UTC.
    f->SetValue(QDateTime(QDate(2024, 3, 5), QTime(18, 0), Qt::UTC));
    EXPECT_EQ(f->Value().toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC));
    // Text given to SetValue is converted with the day first, so "06/03/2024" is 6 March and not 3
    // June.
    f->SetValue(QStringLiteral("06/03/2024"));
    EXPECT_EQ(f->Value().toDateTime().date(), QDate(2024, 3, 6));
    f->Clear();
    EXPECT_TRUE(f->IsNull());
    f->SetValue(Unassigned());
    EXPECT_TRUE(f->IsNull());
}

TEST(Fields, EmptyStringIsNotNull) {
    auto t = OneField(ftString, 10);
    TField* f = t->FieldByName(QStringLiteral("F"));
    // Even a default-constructed QString, which Qt itself calls null, is stored as an empty text.
    // The field becomes null through Clear or a null variant, and Post must keep the difference.
    f->SetAsString(QString());
    EXPECT_FALSE(f->IsNull());
    t->Post();
    EXPECT_FALSE(f->IsNull());
}

TEST(Fields, IntegerAccessorsCheckRanges) {
    auto t = OneField(ftLargeint);
    TField* f = t->FieldByName(QStringLiteral("F"));
    // 5000000000 is above the 32-bit maximum of 2147483647, so AsLargeInt returns it while
    // AsInteger throws instead of truncating.
    f->SetAsLargeInt(5000000000LL);
    EXPECT_EQ(f->AsLargeInt(), 5000000000LL);
    EXPECT_THROW(f->AsInteger(), EConvertError);
    f->SetAsFloat(2.5); // the nearest, halves to even
    EXPECT_EQ(f->AsLargeInt(), 2);
    EXPECT_THROW(f->SetAsBoolean(true), EDatabaseError);
    // Floats beyond 64 bits (or NaN) are refused, not wrapped round.
    for (const double big : {1e20, -1e20, std::nan("")})
        EXPECT_THROW(f->SetAsFloat(big), EDatabaseError) << big;
    // The refused writes left the earlier 2 in place, so a failed setter does not disturb the
    // stored value.
    EXPECT_EQ(f->AsLargeInt(), 2);
    auto small = OneField(ftSmallint);
    try {
        small->FieldByName(QStringLiteral("F"))->SetAsFloat(1e20);
        ADD_FAILURE() << "no range error";
    } catch (const EDatabaseError& e) {
        // The range check must see the original float: converting 1e20 to an integer first would
        // overflow and spoil the number quoted in the message.
        EXPECT_EQ(e.Message(), QStringLiteral("1E20 is not a valid value for field 'F'. The "
                                              "allowed range is -32768 to 32767"));
    }
    auto real = OneField(ftFloat);
    TField* r = real->FieldByName(QStringLiteral("F"));
    // A float field can hold -2.5e30, so the write succeeds. The error comes on reading it as a
    // 64-bit integer, whose lowest value is about -9.2e18.
    r->SetAsFloat(-2.5e30);
    EXPECT_THROW(r->AsLargeInt(), EConvertError);
    // -3.5 lies halfway between -4 and -3 and goes to the even one, so reading rounds by the same
    // rule as writing 2.5 above.
    r->SetAsFloat(-3.5);
    EXPECT_EQ(r->AsLargeInt(), -4);
}

TEST(Fields, DisplayFormatsAndEditText) {
    auto t = std::make_unique<TRxMemoryData>();
    t->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    t->FieldDefs().Add(QStringLiteral("PRICE"), ftCurrency);
    t->FieldDefs().Add(QStringLiteral("WHEN"), ftDateTime);
    t->FieldDefs().Add(QStringLiteral("QTY"), ftInteger);
    t->Open();
    // The values are given in the order of the definitions: AMOUNT, PRICE, WHEN, QTY.
    t->AppendRecord({1234.5, 1234.5, QDateTime(QDate(2024, 3, 5), QTime(9, 5), Qt::UTC), 7});
    auto* amount = qobject_cast<TFloatField*>(t->FieldByName(QStringLiteral("AMOUNT")));
    auto* when = qobject_cast<TDateTimeField*>(t->FieldByName(QStringLiteral("WHEN")));
    auto* qty = qobject_cast<TIntegerField*>(t->FieldByName(QStringLiteral("QTY")));
    // The casts give null if a definition produced another field class; ASSERT_TRUE then ends the
    // test before the pointers are used.
    ASSERT_TRUE(amount && when && qty);
    EXPECT_EQ(amount->DisplayText(), QStringLiteral("1234,5"));
    // In the pattern the comma stands for grouping and the point for the decimals; the output uses
    // the Spanish signs, so 1234.5 becomes "1.234,50". Text, the form for editing, ignores the
    // display format and stays "1234,5".
    amount->SetDisplayFormat(QStringLiteral("#,##0.00"));
    EXPECT_EQ(amount->DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(amount->Text(), QStringLiteral("1234,5"));
    // PRICE has no display format set, yet a currency field shows grouping and two decimals by
    // itself. Its edit text keeps the two decimals but drops the grouping point.
    EXPECT_EQ(t->FieldByName(QStringLiteral("PRICE"))->DisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("PRICE"))->Text(), QStringLiteral("1234,50"));
    // Minutes are written "nn" because "mm" is the month. The format changes only DisplayText;
    // Text keeps the day-first form with seconds.
    when->SetDisplayFormat(QStringLiteral("yyyy/mm/dd hh:nn"));
    EXPECT_EQ(when->DisplayText(), QStringLiteral("2024/03/05 09:05"));
    EXPECT_EQ(when->Text(), QStringLiteral("05/03/2024 09:05:00"));
    qty->SetDisplayFormat(QStringLiteral("000"));
    EXPECT_EQ(qty->DisplayText(), QStringLiteral("007"));
    EXPECT_EQ(amount->Alignment(), taRightJustify);
}

TEST(Fields, TextEventsReplaceTheConversions) {
    auto t = OneField(ftString, 10);
    TField* f = t->FieldByName(QStringLiteral("F"));
    // The handler stores through SetAsString because SetText is the call that runs the handler.
    f->OnSetText = [](TField* field, const QString& text) { field->SetAsString(text.toUpper()); };
    // One handler serves both Text and DisplayText, told apart by the display flag, and returns
    // its result through the text reference. It reads AsString, which the events leave alone:
    // "abc" is stored as "ABC", edited as "ABC" and displayed as "<ABC>".
    f->OnGetText = [](TField* field, QString& text, bool display) {
        text = (display ? QStringLiteral("<%1>") : QStringLiteral("%1")).arg(field->AsString());
    };
    f->SetText(QStringLiteral("abc"));
    EXPECT_EQ(f->AsString(), QStringLiteral("ABC"));
    EXPECT_EQ(f->Text(), QStringLiteral("ABC"));
    EXPECT_EQ(f->DisplayText(), QStringLiteral("<ABC>"));
}

TEST(Fields, ValidateSeesTheNewValueAndCanRefuseIt) {
    auto t = OneField(ftInteger);
    TField* f = t->FieldByName(QStringLiteral("F"));
    // Written before the handlers are attached, so this 1 shows up neither in seen nor in changes.
    f->SetAsInteger(1);
    QList<int> seen;
    int changes = 0;
    f->OnValidate = [&](TField* field) {
        // During OnValidate the field already reads as the proposed value. Appending before the
        // check lets the refused -3 be recorded as well.
        seen.append(field->AsInteger());
        if (field->AsInteger() < 0)
            throw EDatabaseError(QStringLiteral("negative"));
    };
    f->OnChange = [&](TField*) { ++changes; };
    f->SetAsInteger(5);
    // Throwing from OnValidate cancels the write: the field goes back to 5 and OnChange does not
    // run, so changes stays at 1 from the accepted 5.
    EXPECT_THROW(f->SetAsInteger(-3), EDatabaseError);
    EXPECT_EQ(f->AsInteger(), 5);
    EXPECT_EQ(seen, (QList<int>{5, -3}));
    EXPECT_EQ(changes, 1);
}

TEST(Fields, WritingAFieldMarksTheRecordModified) {
    ProbeTable t(1);
    t.Open();
    t.Edit();
    // Edit alone does not count as a change. The first field write sets Modified and Post clears
    // it again.
    EXPECT_FALSE(t.Modified());
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("x"));
    EXPECT_TRUE(t.Modified());
    t.Post();
    EXPECT_FALSE(t.Modified());
}

TEST(Fields, ValidCharacters) {
    struct Case {
        TFieldType type;
        char c;
        bool valid;
    };
    // The valid characters depend on the type: a float takes the decimal comma but not the point,
    // and also "E" for exponents, while an integer takes a sign but no comma. A date accepts even
    // a letter such as "T".
    for (const Case& c :
         {Case{ftInteger, '7', true}, Case{ftInteger, '-', true}, Case{ftInteger, ',', false},
          Case{ftInteger, 'a', false}, Case{ftFloat, ',', true}, Case{ftFloat, '.', false},
          Case{ftFloat, 'E', true}, Case{ftCurrency, 'x', false}, Case{ftString, '.', true},
          Case{ftDate, 'T', true}}) {
        // The type is fixed by the definition, so each row needs its own table; only the string
        // row needs a size.
        auto t = OneField(c.type, c.type == ftString ? 5 : 0);
        EXPECT_EQ(t->FieldByName(QStringLiteral("F"))->IsValidChar(QLatin1Char(c.c)), c.valid)
            << FieldTypeName(c.type).toStdString() << " " << c.c;
    }
}

TEST(Fields, IndexMovesKeepFieldNumbersAndValues) {
    ProbeTable t(1);
    Log log;
    // The link reaches the table through the data source and writes the name of each notification
    // into log.
    RecordingLink link(&log);
    TDataSource source;
    source.SetDataSet(&t);
    link.SetDataSource(&source);
    t.Open();
    TField* amount = t.FieldByName(QStringLiteral("AMOUNT"));
    // Drops what attaching and opening have logged, so that the later comparison sees only the
    // layout changes.
    log.clear();
    amount->SetIndex(0);
    EXPECT_EQ(t.Fields()[0], amount);
    // The index is the position in the field list and can change; FieldNo is the one-based place
    // in the record, still 3 after AMOUNT moves to index 0. Values are found through the latter,
    // so 10.0 is still read.
    EXPECT_EQ(amount->FieldNo(), 3);
    EXPECT_EQ(amount->AsFloat(), 10.0);
    EXPECT_EQ(t.Fields()[1]->FieldName(), QStringLiteral("ID"));
    amount->SetVisible(false);
    amount->SetDisplayLabel(QStringLiteral("Importe"));
    // One notification each for the new index, the visibility and the label.
    EXPECT_EQ(log, (Log{"LayoutChanged", "LayoutChanged", "LayoutChanged"}));
    EXPECT_EQ(amount->DisplayName(), QStringLiteral("Importe"));
}

TEST(Fields, DefinitionsAndFieldListErrors) {
    TRxMemoryData t;
    t.FieldDefs().Add(QStringLiteral("A"), ftInteger);
    t.FieldDefs().Add(QStringLiteral("C"), ftCursor);
    EXPECT_THROW(t.Open(), EDatabaseError); // no field class for a cursor
    // A failed Open must leave nothing half done: "A" has a field class, yet no field of it
    // remains.
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.FieldCount(), 0);
    // Removes the cursor definition at index 1, after which the same table opens.
    t.FieldDefs().Delete(1);
    t.Open();
    auto* dup = new TIntegerField(&t);
    dup->SetFieldName(QStringLiteral("a"));
    EXPECT_THROW(dup->SetDataSet(&t), EDatabaseError); // open, and a duplicate name
    t.Close();
    try {
        // Find throws when the name is missing, whereas IndexOf returns -1.
        t.FieldDefs().Find(QStringLiteral("B"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SFieldNotFound(QStringLiteral("B")));
    }
}

// Fields and definitions are found by name without regard to case after every change of
// their lists: a rename, a move, a removal, a deletion; of several alike, the first.
TEST(Fields, NamesAreFoundAfterEveryChangeOfTheLists) {
    ProbeTable t(1);
    t.Open();
    TField* amount = t.FieldByName(QStringLiteral("amount"));
    EXPECT_EQ(t.FindField(QStringLiteral("Amount")), amount);
    // The table is closed first because fields cannot be attached to an open dataset.
    t.Close();
    auto* own = new TFloatField(&t);
    own->SetFieldName(QStringLiteral("TOTAL"));
    own->SetDataSet(&t);
    // The rename happens after attaching, so the lookup by name must drop "TOTAL" and learn
    // "SUMA".
    own->SetFieldName(QStringLiteral("SUMA"));
    EXPECT_EQ(t.FindField(QStringLiteral("total")), nullptr);
    EXPECT_EQ(t.FindField(QStringLiteral("suma")), own);
    auto* first = new TIntegerField(&t);
    auto* second = new TIntegerField(&t);
    // Both fields still have an empty name, so the search is decided by list order. Second is
    // attached earlier and is found; once SetIndex(0) puts first ahead of it, first is found.
    second->SetDataSet(&t);
    first->SetDataSet(&t);
    EXPECT_EQ(t.FindField(QString()), second);
    first->SetIndex(0);
    EXPECT_EQ(t.FindField(QString()), first);
    // Deleting a field takes it out of the dataset's list, so the search must not return the dead
    // pointer but fall to second.
    delete first;
    EXPECT_EQ(t.FindField(QString()), second);
    delete own;
    EXPECT_EQ(t.FindField(QStringLiteral("SUMA")), nullptr);

    TFieldDefs& defs = t.FieldDefs();
    EXPECT_EQ(defs.IndexOf(QStringLiteral("name")), 1);
    defs.Items(1)->SetName(QStringLiteral("NOMBRE"));
    EXPECT_EQ(defs.IndexOf(QStringLiteral("name")), -1);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("Nombre")), 1);
    // Removing the definition at 0 moves NOMBRE from 1 to 0, so remembered positions have to be
    // renewed.
    defs.Delete(0);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("NOMBRE")), 0);
    // A duplicate name is accepted here and goes to the end; the search still gives the earlier
    // one at 0.
    defs.Add(QStringLiteral("nombre"), ftString, 5);
    EXPECT_EQ(defs.IndexOf(QStringLiteral("NOMBRE")), 0);
    defs.Clear();
    EXPECT_EQ(defs.IndexOf(QStringLiteral("NOMBRE")), -1);
}

// Index definitions are read from the dataset once, then found by name or by their fields.
TEST(Fields, IndexDefinitionsByNameAndByFields) {
    // Supplies three fixed index definitions and counts how often they are asked for. Two of them
    // share the field list and differ only in case sensitivity.
    class IndexedTable : public TRxMemoryData {
    public:
        TIndexDefs defs{this};
        int reads = 0;
        void UpdateIndexDefs() override {
            ++reads;
            defs.Clear();
            defs.Add(QStringLiteral("PK"), QStringLiteral("ID"), ixPrimary | ixUnique);
            defs.Add(QStringLiteral("BY_NAME_CS"), QStringLiteral("NAME;ID"), {});
            defs.Add(QStringLiteral("BY_NAME"), QStringLiteral("NAME;ID"), ixCaseInsensitive);
            // Marks the list as current. The second Update relies on this to skip the reading,
            // which keeps reads at 1.
            defs.SetUpdated(true);
        }
    };
    IndexedTable t;
    t.defs.Update();
    t.defs.Update();
    EXPECT_EQ(t.reads, 1);
    EXPECT_EQ(t.defs.Find(QStringLiteral("pk"))->Options(), ixPrimary | ixUnique);
    // The flag chooses between the indexes on NAME;ID: false gives the case-sensitive one, true
    // the other. The field names themselves match in any case.
    EXPECT_EQ(t.defs.GetIndexForFields(QStringLiteral("name;id"), false)->Name(),
              QStringLiteral("BY_NAME_CS"));
    EXPECT_EQ(t.defs.GetIndexForFields(QStringLiteral("NAME;ID"), true)->Name(),
              QStringLiteral("BY_NAME"));
    // The whole field list has to match; NAME being the beginning of NAME;ID is not enough. This
    // method answers null, while the two calls below throw.
    EXPECT_EQ(t.defs.GetIndexForFields(QStringLiteral("NAME"), false), nullptr);
    for (const auto& find : std::vector<std::function<void()>>{
             [&] { t.defs.Find(QStringLiteral("X")); },
             [&] { t.defs.FindIndexForFields(QStringLiteral("X")); }}) {
        try {
            find();
            ADD_FAILURE() << "found X";
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.Message(), SIndexNotFound(QStringLiteral("X")));
        }
    }
    TIndexDefs copy;
    copy.Assign(t.defs);
    // Assign copies the definitions themselves, so changing the copy leaves "ID" in the original.
    copy[0]->SetFields(QStringLiteral("OTHER"));
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(t.defs[0]->Fields(), QStringLiteral("ID"));
}

TEST(Fields, LookupFieldsReadTheOtherDataset) {
    ProbeTable names(3);
    names.Open();
    TRxMemoryData lines;
    lines.FieldDefs().Add(QStringLiteral("LINE"), ftInteger);
    lines.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    // The fields are created by hand from the definitions so that the lookup field, which has no
    // definition, can join them before Open.
    for (int i = 0; i < lines.FieldDefs().Count(); ++i)
        lines.FieldDefs()[i]->CreateField(&lines);
    auto* name = new TStringField(&lines);
    name->SetFieldName(QStringLiteral("NAME"));
    name->SetFieldKind(fkLookup);
    name->SetLookupDataSet(&names);
    // KeyFields names the field in lines and LookupKeyFields its counterpart in names. The record
    // there with the same ID supplies NAME, so ID 2 gives "n2".
    name->SetKeyFields(QStringLiteral("ID"));
    name->SetLookupKeyFields(QStringLiteral("ID"));
    name->SetLookupResultField(QStringLiteral("NAME"));
    name->SetDataSet(&lines);
    lines.Open();
    lines.AppendRecord({1, 2});
    EXPECT_EQ(name->AsString(), QStringLiteral("n2"));
    lines.Edit();
    lines.FieldByName(QStringLiteral("ID"))->SetAsInteger(3);
    EXPECT_EQ(name->AsString(), QStringLiteral("n3")); // recalculated on change
    EXPECT_FALSE(name->CanModify());
    // The lookups read other records of names without moving its cursor, which is still on the
    // first.
    EXPECT_EQ(names.RecNo(), 1);
}

TEST(BlobFields, StreamsAndFiles) {
    auto t = OneField(ftBlob);
    auto* blob = qobject_cast<TBlobField*>(t->FieldByName(QStringLiteral("F")));
    ASSERT_TRUE(blob);
    // The length is given because the first byte is zero and would otherwise end the array at
    // once.
    const QByteArray bytes("\x00\x01\xff\xfe", 4);
    TMemoryStream in(bytes);
    // Moved off the start on purpose: loading from the current position would bring only the last
    // two bytes.
    in.SetPosition(2);
    blob->LoadFromStream(in); // the whole stream, from its start
    EXPECT_EQ(blob->AsBytes(), bytes);
    EXPECT_EQ(blob->BlobSize(), 4);
    EXPECT_TRUE(blob->Modified());
    EXPECT_EQ(blob->AsString().size(), 4); // one character per byte
    TMemoryStream out;
    blob->SaveToStream(out);
    EXPECT_EQ(out.Bytes(), bytes);
    // The display text is a fixed mark for the type, not the content.
    EXPECT_EQ(blob->DisplayText(), QStringLiteral("(BLOB)"));
}

TEST(BlobFields, BlobStreamWritesThroughTheDataset) {
    ProbeTable t;
    t.FieldDefs().Add(QStringLiteral("NOTES"), ftMemo);
    t.Open();
    t.AppendRecord({1, QStringLiteral("a"), 1.0, QStringLiteral("old text")});
    TField* notes = t.FieldByName(QStringLiteral("NOTES"));
    {
        // The block ends the reader's life before the next stream is opened. A stream opened with
        // bmRead refuses writes.
        auto reader = t.CreateBlobStream(notes, bmRead);
        EXPECT_EQ(reader->ReadRemaining(), QByteArray("old text"));
        EXPECT_THROW(reader->WriteBytes("x"), EDatabaseError);
    }
    EXPECT_THROW(t.CreateBlobStream(notes, bmWrite), EDatabaseError); // not editing
    t.Edit();
    {
        // The writer lives only in this block, so it is gone before Post.
        auto writer = t.CreateBlobStream(notes, bmWrite);
        EXPECT_EQ(notes->AsString(), QString()); // writing starts from an empty blob
        writer->WriteBytes("nueva línea");
    }
    t.Post();
    EXPECT_EQ(notes->AsString(), QStringLiteral("nueva línea"));
}

TEST(BlobFields, MemoBytesFollowItsCodePage) {
    auto t = OneField(ftMemo);
    auto* memo = qobject_cast<TMemoField*>(t->FieldByName(QStringLiteral("F")));
    ASSERT_TRUE(memo);
    // The code page governs the conversion both ways. In 1252 the byte F1 is "ñ", so the three
    // bytes read as "año" and come back unchanged.
    memo->SetCodePage(1252);
    memo->SetAsBytes(QByteArray("a\xf1o"));
    EXPECT_EQ(memo->AsString(), QStringLiteral("año"));
    EXPECT_EQ(memo->AsBytes(), QByteArray("a\xf1o"));
}

} // namespace
