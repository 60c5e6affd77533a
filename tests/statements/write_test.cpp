/*
 * Sends values of many kinds through statement parameters into a real Firebird database and checks
 * what comes back, both in the parameters themselves and in the stored rows. The statements of a
 * test share its transaction, so what one writes the next one reads, and the rollback at the end
 * leaves the script's rows as they were. A parameter is found by name, given a value and sent by
 * ExecQuery; a query that is to run again is closed first. Refusals are expected at the call that
 * sets the value, or at Prepare for the statement's own text.
 */
#include "tests/statements/stmttest.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/streams.h"
#include "base/variants.h"
#include "fbaccess/IB.h"

#include <QDateTime>
#include <QPoint>

namespace {

class WriteValues : public StatementTest {
protected:
    // The row of ST_VALUES with the id, read back column by column.
    std::unique_ptr<TIBSQL> Row(int id) {
        auto q = Query(QStringLiteral("select * from ST_VALUES where ID = :ID"));
        q->ParamByName(QStringLiteral("ID"))->SetAsLong(id);
        q->ExecQuery();
        // EXPECT, because ASSERT returns without a value and does not compile in a function that
        // gives one. A missing row is therefore recorded, and the caller goes on with a statement
        // at its end.
        EXPECT_FALSE(q->GetEOF()) << "no row " << id;
        return q;
    }
};

TEST_F(WriteValues, EveryTypeRoundTripsThroughParameters) {
    const TDateTime date = EncodeDate(1850, 6, 15); // before 1899-12-30: negative
    const TDateTime time = EncodeTime(7, 8, 9, 45);
    // The date is day -18095. Before day zero a TDateTime counts the time of day away from zero,
    // so plainly adding 0.99999 would give -18094.00001, a second after midnight of the next day.
    const TDateTime stamp = ComposeDateTime(date, EncodeTime(23, 59, 58, 999));
    auto insert =
        Query(QStringLiteral("insert into ST_VALUES (ID, A, TXT, OC, CUR, D, T, TS, TB, BB, BO) "
                             "values (:ID, :A, :TXT, :OC, :CUR, :D, :T, :TS, :TB, :BB, :BO)"));
    insert->ParamByName(QStringLiteral("ID"))->SetAsLong(10);
    insert->ParamByName(QStringLiteral("A"))->SetAsShort(-3);
    // The euro sign is in WIN1252 but not in Latin-1, and the trailing blank has to come back too.
    insert->ParamByName(QStringLiteral("TXT"))->SetAsString(QStringLiteral("Cañón € "));
    // The length is given because the leading zero byte would end a C string. 0x81 has no
    // character in WIN1252, so these four bytes return whole only when they are not treated as
    // text of the connection.
    insert->ParamByName(QStringLiteral("OC"))->SetAsString(QString::fromLatin1("\x00\x81 \xFF", 4));
    insert->ParamByName(QStringLiteral("CUR"))->SetAsCurrency(-1234.56789);
    insert->ParamByName(QStringLiteral("D"))->SetAsDate(date);
    insert->ParamByName(QStringLiteral("T"))->SetAsTime(time);
    insert->ParamByName(QStringLiteral("TS"))->SetAsDateTime(stamp);
    insert->ParamByName(QStringLiteral("TB"))->SetAsString(QStringLiteral("línea 1\r\nlínea 2"));
    TMemoryStream binary(QByteArray("\x00\x01\x80\xFE", 4));
    insert->ParamByName(QStringLiteral("BB"))->LoadFromStream(binary);
    insert->ParamByName(QStringLiteral("BO"))->SetAsBoolean(true);
    insert->ExecQuery();

    auto q = Row(10);
    EXPECT_EQ(q->FieldByName(QStringLiteral("A"))->GetAsLong(), -3);
    EXPECT_EQ(q->FieldByName(QStringLiteral("TXT"))->GetAsString(), QStringLiteral("Cañón € "));
    EXPECT_EQ(q->FieldByName(QStringLiteral("OC"))->GetAsString(),
              QString::fromLatin1("\x00\x81 \xFF", 4));
    // Four decimals are kept and the fifth is rounded: -1234.56789 becomes -1234.5679, not
    // -1234.5678.
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("CUR"))->GetAsCurrency(), -1234.5679);
    EXPECT_EQ(q->FieldByName(QStringLiteral("CUR"))->GetAsString(), QStringLiteral("-1234,5679"));
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("D"))->GetAsDateTime(), date);
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("T"))->GetAsDateTime(), time);
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("TS"))->GetAsDateTime(), stamp);
    EXPECT_EQ(q->FieldByName(QStringLiteral("TS"))->GetAsString(),
              QStringLiteral("15/06/1850 23:59:58"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("TB"))->GetAsString(),
              QStringLiteral("línea 1\r\nlínea 2"));
    EXPECT_EQ(q->FieldByName(QStringLiteral("BB"))->GetAsString(),
              QString::fromLatin1("\x00\x01\x80\xFE", 4));
    EXPECT_TRUE(q->FieldByName(QStringLiteral("BO"))->GetAsBoolean());
    // The text form drops the 999 milliseconds, so the server compares them here: had they been
    // lost on the way, the condition would find no row.
    EXPECT_EQ(Scalar(QStringLiteral("select TS from ST_VALUES where ID = 10 and "
                                    "TS = timestamp '1850-06-15 23:59:58.999'")),
              QStringLiteral("15/06/1850 23:59:58"));
}

TEST_F(WriteValues, TextIntoTypedParameters) {
    struct Case {
        const char* column;
        const char* text;
        const char* readBack; // "<null>" for null
    };
    // All cases update the same row in this order. The empty texts come after A and D have
    // received -12 and 15/06/1850, so the nulls read back show that an empty text replaces a
    // value.
    const Case cases[] = {
        {"D", "15/06/1850", "15/06/1850"},
        {"T", "07:08:09", "07:08:09"},
        {"TS", "31/12/1899 23:00:01", "31/12/1899 23:00:01"},
        {"A", "-12", "-12"},
        {"CUR", "12.5", "12,5"}, // the server converts text in its own notation
        {"A", "", "<null>"},
        {"D", "", "<null>"},
    };
    auto insert = Query(QStringLiteral("insert into ST_VALUES (ID) values (30)"));
    insert->ExecQuery();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QString column = QString::fromLatin1(c.column);
        // A column name cannot be a parameter, so it goes into the text, and each case gets a new
        // statement whose parameter takes the type of that column.
        auto update =
            Query(QStringLiteral("update ST_VALUES set %1 = :V where ID = 30").arg(column));
        update->ParamByName(QStringLiteral("V"))->SetAsString(QString::fromLatin1(c.text));
        update->ExecQuery();
        auto read = Query(QStringLiteral("select %1 from ST_VALUES where ID = 30").arg(column));
        read->ExecQuery();
        const TIBSQLVAR* value = read->GetFields(0);
        EXPECT_EQ(value->GetIsNull() ? QStringLiteral("<null>") : value->GetAsString(),
                  QString::fromLatin1(c.readBack));
    }
}

TEST_F(WriteValues, NullabilityPointersAndBlobIdentifiers) {
    // Never executed, which matters as it has no WHERE: only the parameters are looked at. X takes
    // places 0 and 1, OC place 2.
    auto update = Query(QStringLiteral("update ST_VALUES set A = :X, B = :X, OC = :OC"));
    TIBSQLVAR* x = update->ParamByName(QStringLiteral("X"));
    x->SetIsNullable(false);
    EXPECT_FALSE(update->Params()->GetXSQLVAR(0)->GetIsNullable());
    EXPECT_FALSE(update->Params()->GetXSQLVAR(1)->GetIsNullable());
    x->Clear(); // a null makes both places nullable again
    EXPECT_TRUE(update->Params()->GetXSQLVAR(1)->GetIsNullable());
    EXPECT_TRUE(update->Params()->GetXSQLVAR(1)->GetIsNull());
    // A blob identifier does not fit a parameter for number columns, and the call itself refuses
    // it, before anything is sent.
    EXPECT_EQ(ErrorOf<EIBError>([&] {
                  x->SetAsQuad(ISC_QUAD{0, 1});
              }),
              QStringLiteral("Invalid data conversion"));

    TIBSQLVAR* oc = update->ParamByName(QStringLiteral("OC"));
    ASSERT_EQ(oc->GetXSQLVAR()->sqllen, 4);
    // No length is passed, so the parameter's sqllen decides how much is read: 4 bytes here. The
    // fifth byte of the source is a blank but reads back as zero, which shows that the copy
    // stopped there.
    oc->SetAsPointer("\x01\x02\x03\x04 and more");
    EXPECT_EQ(oc->GetSQLType(), SQL_TEXT);
    EXPECT_EQ(QByteArray(static_cast<const char*>(oc->GetAsPointer()), 5),
              QByteArray("\x01\x02\x03\x04\0", 5));
    oc->SetAsPointer(nullptr);
    EXPECT_TRUE(oc->GetIsNull());
    EXPECT_EQ(oc->GetAsPointer(), nullptr);
}

TEST_F(WriteValues, SameNamedParametersAreSetTogether) {
    auto insert = Query(QStringLiteral("insert into ST_VALUES (ID, A, B) values (:ID, :X, :X)"));
    TIBSQLVAR* x = insert->ParamByName(QStringLiteral("X"));
    // Places are counted, not names: ID is place 0 and X is places 1 and 2. Setting X marks both
    // of its places and leaves ID unmodified.
    ASSERT_EQ(insert->Params()->Count(), 3);
    x->SetAsLong(5);
    EXPECT_FALSE(insert->Params()->GetXSQLVAR(0)->Modified());
    EXPECT_TRUE(insert->Params()->GetXSQLVAR(1)->Modified());
    EXPECT_TRUE(insert->Params()->GetXSQLVAR(2)->Modified());
    insert->ParamByName(QStringLiteral("ID"))->SetAsLong(20);
    insert->ExecQuery();
    EXPECT_EQ(Scalar(QStringLiteral("select A || '/' || B from ST_VALUES where ID = 20")),
              QStringLiteral("5/5"));

    auto update = Query(QStringLiteral("update ST_VALUES set A = :X, B = :X where ID = 20"));
    update->ParamByName(QStringLiteral("X"))->Clear();
    EXPECT_TRUE(update->Params()->GetXSQLVAR(1)->GetIsNull());
    update->ExecQuery();
    // Joining with a null gives null in SQL, so the A || '/' || B used above could not tell one
    // null from two; this condition needs both.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ST_VALUES "
                                    "where ID = 20 and A is null and B is null")),
              QStringLiteral("1"));
}

TEST_F(WriteValues, IsNullParameterTakesAValueOrNull) {
    // The first place of G is "? IS NULL" (type NULL), the second an INTEGER.
    auto q = Query(QStringLiteral("select count(*) from ST_ROWS where (:G is null or GRP = :G)"));
    // Prepared by hand, since the type of a place is known only after the server has described the
    // statement.
    q->Prepare();
    EXPECT_EQ(q->Params()->GetXSQLVAR(0)->GetSQLType(), SQL_NULL);
    // With 2 the first condition is false, and GRP = 2 alone picks the one row.
    q->ParamByName(QStringLiteral("G"))->SetAsLong(2);
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetAsLong(), 1);
    q->Close();
    // With null, GRP = null is true for no row, but the first condition now holds for each of
    // them, so the count goes from 1 to the table's 4 rows.
    q->ParamByName(QStringLiteral("G"))->Clear();
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetAsLong(), 4);
}

TEST_F(WriteValues, BooleanParameters) {
    auto q = Query(QStringLiteral("select count(*) from ST_TYPES where BO = :B"));
    q->ParamByName(QStringLiteral("B"))->SetAsVariant(true);
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetAsLong(), 1);
    q->Close();
    // The only row that counts has BO true. Had the text been ignored, the earlier true would
    // still be in place and the count would stay 1.
    q->ParamByName(QStringLiteral("B"))->SetAsString(QStringLiteral("false"));
    q->ExecQuery();
    EXPECT_EQ(q->GetFields(0)->GetAsLong(), 0);
}

TEST_F(WriteValues, VariantsByKind) {
    struct Case {
        QVariant value;
        const char* expected; // A as text after the update; "<null>" for null
    };
    const Case cases[] = {
        {QVariant(int(7)), "7"},  {QVariant(qlonglong(-8)), "-8"},        {QVariant(9.0), "9"},
        {QVariant(true), "1"},    {QVariant(QStringLiteral("11")), "11"}, {Null(), "<null>"},
        {Unassigned(), "<null>"},
    };
    // Both statements are made once and run for every case, so a parameter has to take an integer,
    // a double, a boolean, a text and a null in turn without being prepared anew by the test.
    auto update = Query(QStringLiteral("update ST_ROWS set GRP = :A where ID = 1"));
    auto read = Query(QStringLiteral("select coalesce(cast(GRP as varchar(10)), '<null>') "
                                     "from ST_ROWS where ID = 1"));
    for (const Case& c : cases) {
        // typeName gives a null pointer for an invalid variant, so the trace gets a word instead.
        SCOPED_TRACE(c.value.typeName() ? c.value.typeName() : "invalid");
        update->ParamByName(QStringLiteral("A"))->SetAsVariant(c.value);
        update->ExecQuery();
        read->ExecQuery();
        EXPECT_EQ(read->GetFields(0)->GetAsString(), QString::fromLatin1(c.expected));
        read->Close();
    }
    TIBSQLVAR* a = update->ParamByName(QStringLiteral("A"));
    // A list and a value of a foreign type are refused with different messages, so the two cannot
    // be swapped unnoticed.
    EXPECT_EQ(ErrorOf<EIBError>([&] {
                  a->SetAsVariant(QVariantList{1, 2});
              }),
              QStringLiteral("Unsupported feature"));
    EXPECT_EQ(ErrorOf<EIBError>([&] { a->SetAsVariant(QVariant::fromValue(QPoint(1, 2))); }),
              QStringLiteral("Not permitted"));
}

TEST_F(WriteValues, EmptyTextMakesANumberParameterNull) {
    auto update = Query(QStringLiteral("update ST_ROWS set GRP = :G where ID = 2"));
    update->ParamByName(QStringLiteral("G"))->SetAsString(QString());
    // The parameter is null as soon as the text is set, before execution. This is a null QString,
    // while TextIntoTypedParameters passes an empty one; both end as null.
    EXPECT_TRUE(update->ParamByName(QStringLiteral("G"))->GetIsNull());
    update->ExecQuery();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from ST_ROWS where ID = 2 and GRP is null")),
              QStringLiteral("1"));
}

TEST_F(WriteValues, TextTheConnectionCannotHoldIsRefused) {
    auto update = Query(QStringLiteral("update ST_ROWS set NAME = :N where ID = 3"));
    TIBSQLVAR* n = update->ParamByName(QStringLiteral("N"));
    try {
        n->SetAsString(QStringLiteral("tres \u65E5"));
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        // The message has to quote the character that WIN1252 lacks, so that a user can find it in
        // the text.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\u65E5"))) << e.what();
    }
    auto text = Query(QStringLiteral("select 'tres \u65E5' from RDB$DATABASE"));
    // The same character inside the SQL text fails at Prepare, and the statement must not count as
    // prepared afterwards.
    EXPECT_THROW(text->Prepare(), EConvertError);
    EXPECT_FALSE(text->Prepared());
    // One more than 32767, the most a signed 16-bit sqllen can hold. The text is plain ASCII, so
    // its size is the only reason for a refusal.
    const QString tooLong(32768, QLatin1Char('x'));
    EXPECT_EQ(ErrorOf<EIBError>([&] { n->SetAsString(tooLong); }),
              QStringLiteral("Field N is too small to receive the data"));
}

TEST_F(WriteValues, RowsByTheirDBKey) {
    auto key = Query(QStringLiteral("select RDB$DB_KEY from ST_ROWS where ID = 4"));
    key->ExecQuery();
    TIBSQLVAR* column = key->GetFields(0);
    // Taken before the column is overwritten below, because the update needs the real key. Its
    // eight bytes come as eight characters.
    const QString dbKey = column->GetAsString();
    ASSERT_EQ(dbKey.size(), 8);
    // Written into a DB key column, a longer text is cut to the key's eight bytes.
    column->SetAsString(QStringLiteral("12345678extra"));
    EXPECT_EQ(column->GetXSQLVAR()->sqllen, 8);
    EXPECT_EQ(column->GetAsString(), QStringLiteral("12345678"));
    key->Close();

    auto update =
        Query(QStringLiteral("update ST_ROWS set NAME = 'cuatro*' where RDB$DB_KEY = :K"));
    // A DB key is sure to name the same row within one transaction, and both statements run on the
    // test's own. One affected row shows that the key's bytes survived the way into a string and
    // back.
    update->ParamByName(QStringLiteral("K"))->SetAsString(dbKey);
    update->ExecQuery();
    EXPECT_EQ(update->RowsAffected(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select NAME from ST_ROWS where ID = 4")),
              QStringLiteral("cuatro*"));
}

} // namespace
