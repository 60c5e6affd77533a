// Field definitions from the select's columns and the catalogue, the field classes chosen
// for them, and the values of every type read through them.

#include "base/datetime.h"
#include "base/variants.h"
#include "tests/ibdataset/ibdtest.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

using Fields = IbdTest;

// Builds the expected time stamps in UTC, where no daylight saving change can shift or skip an
// hour. Leaving out the time gives midnight.
QDateTime At(int y, int m, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi, s, ms), Qt::UTC);
}

// One expected column: its definition and the exact class of the field made for it. Size and
// precision are 0 for the types that carry neither.
struct DefCase {
    const char* name;
    TFieldType type;
    int size;
    int precision;
    const char* fieldClass;
};

TEST_F(Fields, DefinitionsAndClassesOfEveryType) {
    auto ds = Open(QStringLiteral("select * from IBD_TYPES where ID = 1"));
    // The order is that of the table's columns, since cases and definitions are matched by index.
    // Numerics with up to four decimals become BCD, with the decimals as size and the digits as
    // precision: C_NUM92 gives 2 and 9. With six decimals, which a four-decimal currency can't
    // hold, C_NUM96 and C_NUM186 become floats.
    const DefCase cases[] = {
        {"ID", ftInteger, 0, 0, "TIntegerField"},
        {"C_SMALL", ftSmallint, 0, 0, "TSmallintField"},
        {"C_INT", ftInteger, 0, 0, "TIntegerField"},
        {"C_BIG", ftLargeint, 0, 0, "TLargeintField"},
        {"C_NUM41", ftBCD, 1, 4, "TIBBCDField"},
        {"C_NUM92", ftBCD, 2, 9, "TIBBCDField"},
        {"C_NUM96", ftFloat, 0, 0, "TFloatField"},
        {"C_NUM184", ftBCD, 4, 18, "TIBBCDField"},
        {"C_NUM186", ftFloat, 0, 0, "TFloatField"},
        {"C_DOUBLE", ftFloat, 0, 0, "TFloatField"},
        {"C_FLOAT", ftFloat, 0, 0, "TFloatField"},
        {"C_DATE", ftDate, 0, 0, "TDateField"},
        {"C_TIME", ftTime, 0, 0, "TTimeField"},
        {"C_STAMP", ftDateTime, 0, 0, "TDateTimeField"},
        {"C_CHAR", ftString, 5, 0, "TIBStringField"},
        {"C_VARCHAR", ftString, 20, 0, "TIBStringField"},
        {"C_MEMO", ftMemo, 8, 0, "TIBMemoField"},
        {"C_BLOB", ftBlob, 8, 0, "TBlobField"},
        {"C_BOOL", ftBoolean, 0, 0, "TBooleanField"},
    };
    // An assertion that ends the test, because the loop below uses the same index for both lists
    // and would run past the shorter one.
    ASSERT_EQ(ds->FieldDefs().Count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const DefCase& c = cases[i];
        SCOPED_TRACE(c.name);
        TFieldDef* def = ds->FieldDefs()[i];
        EXPECT_EQ(def->Name(), QLatin1String(c.name));
        EXPECT_EQ(def->DataType(), c.type);
        EXPECT_EQ(def->Size(), c.size);
        EXPECT_EQ(def->Precision(), c.precision);
        // Field numbers count from 1, the list's index from 0.
        EXPECT_EQ(def->FieldNo(), i + 1);
        EXPECT_EQ(def->Required(), i == 0); // only the key is NOT NULL
        // The code page is expected on the numeric and date columns too, not just on the texts.
        EXPECT_EQ(def->CodePage(), 1252);
        // The meta object names the object's real class, so a TIBStringField can't pass for a
        // plain TStringField, nor the other way round.
        EXPECT_STREQ(ds->Fields()[i]->metaObject()->className(), c.fieldClass);
    }
}

TEST_F(Fields, ValuesOfEveryTypeThroughTheFieldClasses) {
    auto ds = Open(QStringLiteral("select * from IBD_TYPES where ID = 1"));
    const auto f = [&](const char* name) { return ds->FieldByName(QLatin1String(name)); };
    EXPECT_EQ(f("C_SMALL")->Value(), QVariant(-7));
    EXPECT_EQ(f("C_INT")->AsInteger(), 123456);
    // This is 2 to the power of 40, so a read that goes through 32 bits would lose it.
    EXPECT_EQ(f("C_BIG")->AsLargeInt(), 1099511627776LL);
    EXPECT_EQ(f("C_NUM41")->AsFloat(), -12.5);
    EXPECT_EQ(f("C_NUM92")->AsCurrency(), 1234567.89);
    EXPECT_EQ(f("C_NUM92")->AsString(), QStringLiteral("1234567,89"));
    // The six-decimal values have no exact binary form, so these two comparisons allow a few units
    // in the last place. Values such as -12.5, 2.5 and 0.25 are exact in binary and are compared
    // exactly.
    EXPECT_DOUBLE_EQ(f("C_NUM96")->AsFloat(), 1.234567);
    EXPECT_EQ(f("C_NUM184")->AsCurrency(), -98765.4321);
    EXPECT_DOUBLE_EQ(f("C_NUM186")->AsFloat(), 123456789012.123456);
    EXPECT_EQ(f("C_DOUBLE")->AsFloat(), 2.5);
    EXPECT_EQ(f("C_FLOAT")->AsFloat(), 0.25);
    EXPECT_EQ(f("C_DATE")->Value(), QVariant(At(1999, 12, 31)));
    // A time without a date is carried on 1899-12-30, day zero of the TDateTime count, so its
    // numeric value is just the fraction of the day.
    EXPECT_EQ(f("C_TIME")->Value(), QVariant(At(1899, 12, 30, 13, 45, 30, 123)));
    EXPECT_EQ(f("C_STAMP")->Value(), QVariant(At(2026, 3, 5, 9, 41, 7, 15)));
    EXPECT_EQ(f("C_STAMP")->AsDateTime(), DateTimeFromQDateTime(At(2026, 3, 5, 9, 41, 7, 15)));
    // A CHAR column comes back padded to its declared length: two letters and three spaces make
    // five.
    EXPECT_EQ(f("C_CHAR")->AsString(), QStringLiteral("ab   "));
    EXPECT_EQ(f("C_VARCHAR")->AsString(), QStringLiteral("Cañas y Tapas"));
    EXPECT_EQ(f("C_MEMO")->AsString(), QStringLiteral("línea 1\r\nlínea 2"));
    // The length is given because the first byte is zero; without it the byte array would end
    // before it began.
    EXPECT_EQ(f("C_BLOB")->AsBytes(), QByteArray("\x00\xff\x10", 3));
    EXPECT_EQ(f("C_BOOL")->AsBoolean(), true);
}

TEST_F(Fields, NullsEmptyTextsAndCalendarEdges) {
    // The order matters, as the test reads row 2 first and reaches row 3 with a single Next.
    auto ds = Open(QStringLiteral("select * from IBD_TYPES where ID > 1 order by ID"));
    // Row 2: an empty VARCHAR is empty, not null; the rest is null.
    EXPECT_FALSE(ds->FieldByName(QStringLiteral("C_VARCHAR"))->IsNull());
    // Qt treats a null and an empty QString as equal, so this comparison alone would also pass for
    // a null column. The IsNull check before it makes the difference.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("C_VARCHAR"))->AsString(), QString());
    for (const char* name : {"C_SMALL", "C_NUM92", "C_DATE", "C_STAMP", "C_MEMO", "C_BOOL"})
        EXPECT_TRUE(ds->FieldByName(QLatin1String(name))->IsNull()) << name;
    // A null amount shows as no text at all, not as a zero.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("C_NUM92"))->AsString(), QString());
    ds->Next();
    // Row 3: the first days of both calendars.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("C_STAMP"))->Value(), QVariant(At(1858, 11, 17)));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("C_DATE"))->Value(), QVariant(At(1, 1, 1)));
}

// RoundTrip writes a value into a record through the field and reads it back. The test runs this
// over the limits of the types, then over null, empty text and text that must be refused.
TEST_F(Fields, ValuesWrittenToARecordReadBackTheSame) {
    auto ds = Open(QStringLiteral("select * from IBD_TYPES where ID = 1"));
    const auto f = [&](const char* name) { return ds->FieldByName(QLatin1String(name)); };
    // The value is both what is written and what must come back. Several sit on a limit:
    // -5000000000 does not fit in 32 bits, 0.0001 is the smallest step of a column with four
    // decimals, and 23:59:59.999 is the last millisecond of a day.
    struct Case {
        const char* field;
        QVariant value;
    } cases[] = {
        {"C_SMALL", 12},
        {"C_BIG", qlonglong(-5000000000LL)},
        {"C_NUM92", -1234.56},
        {"C_NUM184", 0.0001},
        {"C_NUM186", 1.000001},
        {"C_DOUBLE", 1e-300},
        {"C_DATE", At(1, 1, 1)},
        {"C_DATE", At(9999, 12, 31)},
        {"C_TIME", At(1899, 12, 30, 23, 59, 59, 999)},
        {"C_STAMP", At(1858, 11, 17, 0, 0, 0, 1)},
        {"C_STAMP", At(2026, 2, 28, 12, 30)},
        {"C_VARCHAR", QStringLiteral("Ñandú €")},
        {"C_CHAR", QStringLiteral("abcde")},
        {"C_BOOL", false},
        {"C_MEMO", QStringLiteral("texto largo\r\ncon ñ")},
        {"C_BLOB", QByteArray("\x00\x01\x02", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ds->RoundTrip(f(c.field), c.value), c.value);
        // Null is written right after a real value, so anything left over from that value would
        // show up here.
        EXPECT_TRUE(VarIsNull(ds->RoundTrip(f(c.field), Null())));
    }
    // An empty text is null for the access layer's text fields unless they say otherwise.
    EXPECT_TRUE(VarIsNull(ds->RoundTrip(f("C_VARCHAR"), QString())));
    // The cast relies on the column having a TIBStringField, as the definitions test expects. From
    // here on an empty text comes back from this field as text instead of Null.
    qobject_cast<TIBStringField*>(f("C_VARCHAR"))->SetEmptyStrIsNull(false);
    EXPECT_EQ(ds->RoundTrip(f("C_VARCHAR"), QString()), QVariant(QString()));
    // Text that does not fit the column, or the connection's code page, is refused.
    EXPECT_EQ(ErrorOf([&] { ds->RoundTrip(f("C_CHAR"), QStringLiteral("abcdef")); }),
              QStringLiteral("Field C_CHAR is too small to receive the data"));
    // Only the fact that an error is raised is checked, not its wording: "<no error>" is what
    // ErrorOf returns when nothing was thrown. Code page 1252 has the euro sign used above but no
    // Chinese characters.
    EXPECT_NE(ErrorOf([&] { ds->RoundTrip(f("C_VARCHAR"), QStringLiteral("漢字")); }),
              QStringLiteral("<no error>"));
}

TEST_F(Fields, DBKeyColumnGetsNoFieldAndFillsTheRecordKey) {
    auto ds = Open(QStringLiteral(
        "select ID, rdb$db_key as IB_INTERNAL_DBKEY, NAME from IBD_NAMES order by ID"));
    // Three columns are selected but only two definitions appear. The key column also takes no
    // number: NAME is third in the select and still gets field number 2.
    ASSERT_EQ(ds->FieldDefs().Count(), 2);
    EXPECT_EQ(ds->FieldDefs()[0]->Name(), QStringLiteral("ID"));
    EXPECT_EQ(ds->FieldDefs()[1]->Name(), QStringLiteral("NAME"));
    EXPECT_EQ(ds->FieldDefs()[1]->FieldNo(), 2);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Pedro"));
    const QString key = ds->DBKeyHex();
    // Sixteen hexadecimal digits stand for a key of eight bytes.
    EXPECT_EQ(key.size(), 16);
    EXPECT_EQ(key, key.toUpper());
    ds->Next();
    // The key belongs to the current record, so it changes as the cursor moves.
    EXPECT_NE(ds->DBKeyHex(), key);

    // Without the key column in the select there is nothing to fill the key from, and it reads as
    // empty text instead of failing.
    auto plain = Open(QStringLiteral("select ID from IBD_NAMES"));
    EXPECT_EQ(plain->DBKeyHex(), QString());
}

TEST_F(Fields, ComputedDefaultAndPlainColumns) {
    auto ds = Open(QStringLiteral("select ID, DOM_DEFAULT, DOM_DEFAULT_NN, COL_DEFAULT, "
                                  "COL_DEFAULT_NN, PLAIN_NN, TWICE from IBD_DEFAULTS"));
    const auto def = [&](const char* name) { return ds->FieldDefs().Find(QLatin1String(name)); };
    // A default does not lift the requirement: DOM_DEFAULT_NN and COL_DEFAULT_NN stay required
    // just like PLAIN_NN, which has none.
    EXPECT_FALSE(def("DOM_DEFAULT")->Required());
    EXPECT_TRUE(def("DOM_DEFAULT_NN")->Required());
    EXPECT_FALSE(def("COL_DEFAULT")->Required());
    EXPECT_TRUE(def("COL_DEFAULT_NN")->Required());
    EXPECT_TRUE(def("PLAIN_NN")->Required());
    // The comparison covers the whole set of attributes, so the computed column must be read-only
    // and nothing else, in particular not required.
    EXPECT_EQ(def("TWICE")->Attributes(), TFieldAttributes(faReadonly));
    EXPECT_TRUE(def("TWICE")->InternalCalcField());
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("TWICE"))->ReadOnly());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("TWICE"))->AsInteger(), 2);
    // This select mixes columns that ask for a refresh with columns that don't, and one is enough.
    // The next test takes them apart.
    EXPECT_TRUE(ds->NeedsRefresh());
}

TEST_F(Fields, NeedsRefreshComesFromComputedAndPlainColumnsOnly) {
    // Each select holds one kind of column, so a wrong answer points at the rule that failed.
    // COL_DEFAULT_NN and PLAIN_NN show that a default on the column is what makes the difference.
    struct Case {
        const char* select;
        bool needsRefresh;
    } cases[] = {
        {"select DOM_DEFAULT, COL_DEFAULT from IBD_PLAIN_DEFAULTS", false},
        {"select DOM_DEFAULT from IBD_DEFAULTS", false},
        {"select COL_DEFAULT_NN from IBD_DEFAULTS", false}, // the column's own default
        {"select TWICE from IBD_DEFAULTS", true},
        {"select PLAIN_NN from IBD_DEFAULTS", true},
        {"select 1 + DOM_DEFAULT as X from IBD_DEFAULTS", false}, // an expression: no relation
    };
    for (const Case& c : cases) {
        auto ds = Open(QLatin1String(c.select));
        EXPECT_EQ(ds->NeedsRefresh(), c.needsRefresh) << c.select;
    }
}

} // namespace

// Numbers, time stamps and texts reach the field classes without a QVariant; what they read
// must be what the QVariant protocol gives, at the calendars' edges and for nulls too.
TEST_F(Fields, TypedReadsGiveWhatTheVariantGives) {
    // Names the typed getter whose result is set against the one that goes through Value.
    enum Getter { LargeInt, Float, DateTime, Text };
    struct Case {
        const char* expression;
        Getter getter;
    };
    // The casts fix the column type the server reports, so no table is needed. The integers sit at
    // the ends of their ranges, the dates on both sides of 1899-12-30, and each getter also has a
    // null.
    const Case cases[] = {
        {"cast(-2147483648 as integer)", LargeInt},
        {"cast(-32768 as smallint)", LargeInt},
        {"cast(9223372036854775807 as bigint)", LargeInt},
        {"cast(null as integer)", LargeInt},
        {"cast(-98765.4321 as numeric(18,4))", Float},
        {"cast(1234567.89 as numeric(9,2))", Float},
        {"cast(-12.5 as numeric(4,1))", Float},
        {"cast(123456789012.123456 as numeric(18,6))", Float},
        {"cast(1e-300 as double precision)", Float},
        {"cast(0.1 as float)", Float},
        {"cast(null as numeric(15,2))", Float},
        {"cast('0001-01-01 00:00:00.0001' as timestamp)", DateTime},
        {"cast('1858-11-17 00:00:00' as timestamp)", DateTime},
        {"cast('1899-12-29 23:59:59.999' as timestamp)", DateTime},
        {"cast('1899-12-30 12:00:00' as timestamp)", DateTime},
        {"cast('2026-03-05 09:41:07.015' as timestamp)", DateTime},
        {"cast('9999-12-31 23:59:59.999' as timestamp)", DateTime},
        {"cast('0001-01-01' as date)", DateTime},
        {"cast('1899-12-29' as date)", DateTime},
        {"cast('9999-12-31' as date)", DateTime},
        {"cast('00:00:00' as time)", DateTime},
        {"cast('23:59:59.999' as time)", DateTime},
        {"cast(null as timestamp)", DateTime},
        {"cast('a\xF1o \xE9' as varchar(10))", Text}, // Latin-1 letters
        {"cast('' as varchar(5))", Text},
        {"cast('ab' as char(5))", Text},
        {"cast(null as varchar(5))", Text},
    };
    // All expressions go into one select in the order of the cases, so field i belongs to case i.
    // The system table rdb$database has a single row, which makes this a single record.
    QStringList columns;
    for (const Case& c : cases)
        columns << QLatin1String(c.expression);
    auto ds = Open(QStringLiteral("select %1 from rdb$database").arg(columns.join(u", ")));
    // Stops here if a column is missing, since the loop indexes the fields by case number.
    ASSERT_EQ(ds->Fields().Count(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.expression);
        TField* field = ds->Fields()[i];
        // The variant is the reference for the typed read below. As a null variant has no number
        // or text of its own, each branch spells out what null must read as: 0, 0.0 or empty text.
        const QVariant v = field->Value();
        switch (c.getter) {
        case LargeInt:
            EXPECT_EQ(field->AsLargeInt(), VarIsNull(v) ? 0 : v.toLongLong());
            break;
        case Float:
            // The comparison of the doubles is exact, so a typed read that scales or rounds
            // differently from the variant fails even in its last bit.
            EXPECT_EQ(field->AsFloat(), VarIsNull(v) ? 0.0 : v.toDouble());
            break;
        case DateTime:
            // The variant holds a QDateTime and the field a day count, so the reference is
            // converted first. Dates before 1899-12-30 are part of the test because the count
            // passes through zero there.
            EXPECT_EQ(field->AsDateTime(),
                      VarIsNull(v) ? 0.0 : DateTimeFromQDateTime(v.toDateTime()));
            break;
        case Text:
            EXPECT_EQ(field->AsString(), VarIsNull(v) ? QString() : v.toString());
            break;
        }
    }
}
