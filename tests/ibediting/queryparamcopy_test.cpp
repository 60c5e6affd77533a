/*
 * Checks how CopyParamsToStatement carries the values of a TParams list into the parameters of a
 * TIBSQL. A test fills the list, then Run sets the statement's text, copies the values and returns
 * the fetched row as texts. The casts in the selects let the server confirm both value and type.
 * The expected texts use a decimal comma and day/month/year dates.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBQueryParams.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TParams.h"
#include "tests/ibediting/ibetest.h"
#include "tests/support/errors.h"

namespace {

class QueryParamCopy : public IBETest {
protected:
    QueryParamCopy() {
        statement.SetDatabase(db.get());
        statement.SetTransaction(tr.get());
        // Execution must not fetch by itself, because Run takes the row with Next. These selects
        // return a single row, so a fetch during execution would leave Next nothing to read.
        statement.GoToFirstRecordOnExecute = false;
        tr->StartTransaction();
    }
    // The row the statement selects with the parameters copied in.
    QStringList Run(const QString& sql, const TParams& params) {
        statement.SQL()->SetText(sql);
        // The text has to be set first, since it determines which parameters the statement has to
        // receive values.
        CopyParamsToStatement(params, *statement.Params());
        statement.ExecQuery();
        QStringList values;
        if (TIBSQLDA* row = statement.Next())
            for (int i = 0; i < row->Count(); ++i)
                values << (row->Vars(i)->IsNull() ? QStringLiteral("<null>")
                                                  : row->Vars(i)->AsString());
        statement.Close();
        return values;
    }
    TIBSQL statement;
};

TEST_F(QueryParamCopy, GoesByNameToEveryUseOfIt) {
    TParams params;
    // Order and case differ from the statement below, and sobra does not occur in it at all:
    // values go by name, and an extra one is ignored. The single a fills both uses of :A, giving 7
    // and 8.
    params.ParseSQL("select :b, :a, :\"Mixto\", :sobra from x", true);
    params.ParamByName("a")->SetAsInteger(7);
    params.ParamByName("b")->SetAsString("Ana");
    params.ParamByName("Mixto")->SetAsFloat(2.5);
    params.ParamByName("sobra")->SetAsInteger(1);
    EXPECT_EQ(Run("select cast(:A as integer), cast(:A as integer) + 1, cast(:B as varchar(10)), "
                  "cast(:\"Mixto\" as double precision) from RDB$DATABASE",
                  params),
              (QStringList{"7", "8", "Ana", "2,5"}));
}

TEST_F(QueryParamCopy, TypesReachTheStatement) {
    TParams params;
    params.ParseSQL(":I :L :C :D :T :N :BOOL :BIN", true);
    params.ParamByName("I")->SetAsSmallInt(-3);
    // This is 2 to the power of 40, which would not survive a pass through a 32-bit integer.
    params.ParamByName("L")->SetAsLargeInt(1099511627776LL);
    params.ParamByName("C")->SetAsCurrency(12.3456);
    params.ParamByName("D")->SetAsDate(45306.0); // 2024-01-15
    // The fraction is the time of day, so .5 comes back as 12:00:00.
    params.ParamByName("T")->SetAsDateTime(45306.5);
    params.ParamByName("N")->Clear();
    params.ParamByName("BOOL")->SetAsBoolean(true);
    // The length is given because the first byte is zero and would otherwise end the text. An
    // octet_length of 2 shows that both bytes arrived.
    params.ParamByName("BIN")->SetAsBlob(QByteArray("\x00\xff", 2));
    EXPECT_EQ(Run("select cast(:I as smallint), cast(:L as bigint), cast(:C as numeric(18,4)), "
                  "cast(:D as date), cast(:T as timestamp), cast(:N as integer), "
                  "cast(:BOOL as boolean), octet_length(cast(:BIN as blob)) from RDB$DATABASE",
                  params),
              (QStringList{"-3", "1099511627776", "12,3456", "15/01/2024", "15/01/2024 12:00:00",
                           "<null>", "True", "2"}));
}

TEST_F(QueryParamCopy, ATypeWithoutMappingIsUnsupported) {
    TParams params;
    params.CreateParam(ftFixedChar, "A", ptInput)->SetValue(QStringLiteral("x"));
    params.ParamByName("A")->SetDataType(ftFixedChar);
    statement.SQL()->SetText("select cast(:A as char(1)) from RDB$DATABASE");
    // The copy itself raises, before anything is executed.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { CopyParamsToStatement(params, *statement.Params()); }),
              "Unsupported feature");
}

} // namespace
