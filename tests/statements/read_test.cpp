/*
 * Checks what the getters of a fetched column give for a table with columns of many types, for
 * values and for nulls, and how text and blobs come through connections of two character sets. One
 * table of expected results drives the first two tests: the first walks the columns of row 1, the
 * second the same columns in row 2, where they are null. ExpectOutcome sorts a getter's return or
 * exception into one of three outcomes, so a refused conversion is an expected result just like a
 * number. The other tests look at raw descriptors, a UTF8 connection and blobs copied to streams.
 */
#include "tests/statements/stmttest.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/streams.h"
#include "base/variants.h"
#include "fbaccess/IB.h"

#include <QDateTime>

#include <functional>

namespace {

// What a getter gives: a value, a text-parsing error or the layer's conversion error.
struct Outcome {
    // ParseError stands for EConvertError and Invalid for EIBClientError. The value counts only
    // for Value; the two error kinds carry a 0 that is not compared.
    enum Kind { Value, ParseError, Invalid } kind;
    double value;
};
constexpr Outcome V(double value) {
    return {Outcome::Value, value};
}
constexpr Outcome PARSE{Outcome::ParseError, 0};
constexpr Outcome BAD{Outcome::Invalid, 0};

// The five numeric and date getters share Outcome because their results are all compared as
// doubles. Text and variant are compared directly, the variant by type as well.
struct ReadCase {
    const char* column;
    QString asString;
    Outcome asLong, asInt64, asDouble, asCurrency, asDateTime;
    QVariant asVariant;
};

// The length is explicit because the bytes may begin with a zero, where a plain C string would
// end. Latin-1 maps each byte to the code point of the same number, so FF becomes U+00FF.
QString Latin1(const char* bytes, int n) {
    return QString::fromLatin1(bytes, n);
}

// UTC has no daylight-saving gaps, so the expected moments exist whatever the machine's time zone
// is.
QVariant At(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms), Qt::UTC);
}

// Lies before 30 December 1899, the zero day of TDateTime, so the day number is negative and the
// date rows cover values below zero.
const TDateTime kDate1850 = EncodeDate(1850, 6, 15);

// Row 1 of ST_TYPES through a WIN1252 connection.
const ReadCase kReadCases[] = {
    {"C10", "ab", PARSE, PARSE, PARSE, PARSE, PARSE, QString("ab")},
    {"V20", "ab  ", PARSE, PARSE, PARSE, PARSE, PARSE, QString("ab  ")},
    {"VN", "42", V(42), V(42), V(42), V(42), PARSE, QString("42")},
    {"SM", "-7", V(-7), V(-7), V(-7), V(-7), BAD, QVariant(int(-7))},
    {"I32", "2147483647", V(2147483647), V(2147483647), V(2147483647), V(2147483647), BAD,
     QVariant(int(2147483647))},
    {"BI", "9000000000", BAD, V(9e9), V(9e9), V(9e9), BAD, QVariant(qlonglong(9000000000))},
    {"N41", "-12,3", V(-12), V(-12), V(-12.3), V(-12.3), BAD, QVariant(-12.3)},
    {"N42", "12,34", V(12), V(12), V(12.34), V(12.34), BAD, QVariant(12.34)},
    {"N43", "1,234", V(1), V(1), V(1.234), V(1.234), BAD, QVariant(1.234)},
    {"N44", "0,1234", V(0), V(0), V(0.1234), V(0.1234), BAD, QVariant(0.1234)},
    {"N91", "-1234567,8", V(-1234567), V(-1234567), V(-1234567.8), V(-1234567.8), BAD,
     QVariant(-1234567.8)},
    {"N92", "1234567,89", V(1234567), V(1234567), V(1234567.89), V(1234567.89), BAD,
     QVariant(1234567.89)},
    {"N93", "-123456,789", V(-123456), V(-123456), V(-123456.789), V(-123456.789), BAD,
     QVariant(-123456.789)},
    {"N94", "-12345,6789", V(-12345), V(-12345), V(-12345.6789), V(-12345.6789), BAD,
     QVariant(-12345.6789)},
    {"N96", "123,456789", V(123), V(123), V(123.456789), V(123.4568), BAD, QVariant(123.456789)},
    // Beyond the currency's range: exact as text, a double as a variant.
    {"N181", "12345678901234567,8", BAD, V(12345678901234567), V(12345678901234567.8), BAD, BAD,
     QVariant(12345678901234567.8)},
    {"N152", "123,45", V(123), V(123), V(123.45), V(123.45), BAD, QVariant(123.45)},
    {"N183", "-123456789012345,678", BAD, V(-123456789012345), V(-123456789012345.678),
     V(-123456789012345.678), BAD, QVariant(-123456789012345.678)},
    {"N184", "98765432109,8765", BAD, V(98765432109), V(98765432109.8765), V(98765432109.8765), BAD,
     QVariant(98765432109.8765)},
    {"N186", "-987654321,123456", V(-987654321), V(-987654321), V(-987654321.123456),
     V(-987654321.1235), BAD, QVariant(-987654321.123456)},
    {"FL", "1,5", V(1), V(1), V(1.5), V(1.5), BAD, QVariant(1.5)},
    {"DB", "-2,75", V(-2), V(-2), V(-2.75), V(-2.75), BAD, QVariant(-2.75)},
    {"D", "15/06/1850", BAD, BAD, BAD, BAD, V(kDate1850), At(1850, 6, 15)},
    {"T", "13:45:30", BAD, BAD, BAD, BAD, V(EncodeTime(13, 45, 30, 123)),
     At(1899, 12, 30, 13, 45, 30, 123)},
    {"TS", "15/06/1850 10:30:00", BAD, BAD, BAD, BAD,
     V(ComposeDateTime(kDate1850, EncodeTime(10, 30, 0, 0))), At(1850, 6, 15, 10, 30)},
    {"TB", "Cañón €", BAD, BAD, BAD, BAD, BAD, QString("(Blob)")},
    {"BB", Latin1("\x00\xFF\x80\x81", 4), BAD, BAD, BAD, BAD, BAD, QString("(Blob)")},
    {"OC", Latin1("\x00\xFF  ", 4), PARSE, PARSE, PARSE, PARSE, PARSE, Latin1("\x00\xFF  ", 4)},
    {"VO", "AB  ", PARSE, PARSE, PARSE, PARSE, PARSE, QString("AB  ")},
    {"BO", "True", V(1), V(1), BAD, BAD, BAD, QVariant(true)},
};

// Runs one getter and compares how it ended with the table. For BI, 9000000000 does not fit in 32
// bits, so GetAsLong has to end in EIBClientError with ibeInvalidDataConversion, while GetAsInt64
// has to return 9e9. Other exception types pass through and fail the test.
void ExpectOutcome(const char* getter, const Outcome& expected,
                   const std::function<double()>& read) {
    SCOPED_TRACE(getter);
    try {
        const double value = read();
        // A failed assertion leaves only this function, so the caller goes on with the next
        // getter. It also keeps the value from being compared with the 0 of an error kind.
        ASSERT_EQ(expected.kind, Outcome::Value) << "read " << value;
        EXPECT_DOUBLE_EQ(value, expected.value);
    } catch (const EIBClientError& e) {
        EXPECT_EQ(expected.kind, Outcome::Invalid) << e.what();
        EXPECT_EQ(e.SQLCode(), ibeInvalidDataConversion) << e.what();
    } catch (const EConvertError& e) {
        EXPECT_EQ(expected.kind, Outcome::ParseError) << e.what();
    }
}

class ReadValues : public StatementTest {};

// The getters all read the same fetched row, so one that throws must leave the row readable for
// the next.
TEST_F(ReadValues, EveryColumnTypeThroughEveryGetter) {
    auto q = Query(QStringLiteral("select * from ST_TYPES where ID = 1"));
    q->ExecQuery();
    ASSERT_FALSE(q->GetEOF());
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.column);
        const TIBSQLVAR* var = q->FieldByName(QString::fromLatin1(c.column));
        EXPECT_FALSE(var->GetIsNull());
        EXPECT_EQ(var->GetAsString(), c.asString);
        ExpectOutcome("AsLong", c.asLong, [&] { return double(var->GetAsLong()); });
        // Above 2^53 the cast to double rounds, so for N181 this compares 12345678901234567 only
        // to double precision. The exact digits are covered by the text comparison.
        ExpectOutcome("AsInt64", c.asInt64, [&] { return double(var->GetAsInt64()); });
        ExpectOutcome("AsDouble", c.asDouble, [&] { return var->GetAsDouble(); });
        ExpectOutcome("AsCurrency", c.asCurrency, [&] { return var->GetAsCurrency(); });
        ExpectOutcome("AsDateTime", c.asDateTime, [&] { return var->GetAsDateTime(); });
        const QVariant v = var->GetAsVariant();
        // The type is checked apart from the value because QVariant equality converts between
        // numeric types: an int 42 would equal a double 42.
        EXPECT_EQ(v.metaType(), c.asVariant.metaType()) << v.typeName();
        EXPECT_EQ(v, c.asVariant);
    }
}

// A null gives the getter's empty value instead of a conversion error, even where a value would be
// refused: GetAsLong on D expects BAD in row 1 but 0 here.
TEST_F(ReadValues, NullsReadAsEmptyValues) {
    auto q = Query(QStringLiteral("select * from ST_TYPES where ID = 2"));
    q->ExecQuery();
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.column);
        const TIBSQLVAR* var = q->FieldByName(QString::fromLatin1(c.column));
        EXPECT_TRUE(var->GetIsNull());
        EXPECT_TRUE(var->GetIsNullable());
        // A null QString equals an empty one, so this accepts either.
        EXPECT_EQ(var->GetAsString(), QString());
        EXPECT_EQ(var->GetAsLong(), 0);
        EXPECT_EQ(var->GetAsDouble(), 0);
        EXPECT_EQ(var->GetAsPointer(), nullptr);
        EXPECT_TRUE(VarIsNull(var->GetAsVariant()));
    }
}

TEST_F(ReadValues, TypesScalesAndBlobIdentifiers) {
    auto q = Query(QStringLiteral("select N41, N96, N186, TB, OC, ID from ST_TYPES where ID = 1"));
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetSQLType(), SQL_SHORT);
    EXPECT_EQ(q->GetFields(1)->GetSQLType(), SQL_LONG);
    EXPECT_EQ(q->GetFields(2)->GetSQLType(), SQL_INT64);
    // The scale is a power of ten: with -6, a stored 123456 means 0.123456.
    EXPECT_EQ(q->GetFields(2)->GetXSQLVAR()->sqlscale, -6);
    const ISC_QUAD blob = q->GetFields(3)->GetAsQuad();
    // One half of a blob identifier may be zero, so a single nonzero half is enough.
    EXPECT_TRUE(blob.gds_quad_high != 0 || blob.gds_quad_low != 0);
    EXPECT_EQ(ErrorOf<EIBError>([&] { q->GetFields(4)->GetAsQuad(); }),
              QStringLiteral("Invalid data conversion"));
    EXPECT_FALSE(q->GetFields(5)->GetIsNullable());
}

// Moves the fixture to a second connection. The transaction ends before its database closes, and
// gets the new database before it starts again; Query then binds to the new pair.
TEST_F(ReadValues, TextThroughAUtf8Connection) {
    tr->Rollback();
    db->Close();
    db = Connection(QStringLiteral("UTF8"));
    db->Open();
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
    auto q = Query(QStringLiteral("select C10, V20, TB, OC from ST_TYPES where ID = 1"));
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetXSQLVAR()->sqllen, 40); // four bytes a character
    EXPECT_EQ(q->GetFields(0)->GetAsString(), QStringLiteral("ab"));
    EXPECT_EQ(q->GetFields(1)->GetAsString(), QStringLiteral("ab  "));
    EXPECT_EQ(q->GetFields(2)->GetAsString(), QStringLiteral("Cañón €"));
    // Binary characters are not translated: byte FF still reads as U+00FF, although alone it is
    // not valid UTF-8.
    EXPECT_EQ(q->GetFields(3)->GetAsString(), Latin1("\x00\xFF  ", 4));

    auto insert = Query(QStringLiteral("insert into ST_VALUES (ID, TXT, TB) values (1, :T, :T)"));
    // The name T stands twice in the statement, and setting it once fills both the text column and
    // the blob.
    insert->ParamByName(QStringLiteral("T"))->SetAsString(QStringLiteral("€ñ ó"));
    insert->ExecQuery();
    // Joining with || gives null if either side is null, so this one comparison proves that both
    // columns were written.
    EXPECT_EQ(Scalar(QStringLiteral("select TXT || '|' || TB from ST_VALUES where ID = 1")),
              QStringLiteral("€ñ ó|€ñ ó"));
}

TEST_F(ReadValues, BlobsIntoStreams) {
    auto q = Query(QStringLiteral("select TB, BB from ST_TYPES where ID = 1"));
    q->ExecQuery();
    TMemoryStream text, binary;
    q->GetFields(0)->SaveToStream(text);
    q->GetFields(1)->SaveToStream(binary);
    EXPECT_EQ(text.Bytes(), QByteArray("Ca\xF1\xF3n \x80")); // as stored, WIN1252
    // Without the length, the array would end at the leading zero byte and be empty.
    EXPECT_EQ(binary.Bytes(), QByteArray("\x00\xFF\x80\x81", 4));
}

} // namespace
