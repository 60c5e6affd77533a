#include "fbaccess/IB.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TParams.h"
#include "tests/ibediting/ibetest.h"
#include "tests/support/errors.h"

namespace {

class Query : public IBETest {
protected:
    Query() {
        q.SetDatabase(db.get());
        q.SetTransaction(tr.get());
    }
    TIBQuery q;
};

TEST_F(Query, OpensWithParametersByName) {
    q.SQL()->SetText("select NOMBRE from IBE_CLIENTES where ID = :ID or ID = :id + 1 order by ID");
    ASSERT_EQ(q.ParamCount(), 1);
    q.ParamByName("ID")->SetAsInteger(2);
    q.Open();
    EXPECT_EQ(q.FieldByName("NOMBRE")->AsString(), "Bruno");
    q.Next();
    EXPECT_EQ(q.FieldByName("NOMBRE")->AsString(), "Carla");
    EXPECT_EQ(q.Text(),
              "select NOMBRE from IBE_CLIENTES where ID = ? or ID = ? + 1 order by ID\r\n");
}

TEST_F(Query, ANewTextKeepsTheValuesOfParametersItStillHas) {
    q.SQL()->SetText("select count(*) from IBE_CLIENTES where ID >= :A and SALDO >= :B");
    q.ParamByName("A")->SetAsInteger(2);
    q.ParamByName("B")->SetAsInteger(1);
    q.Open();
    EXPECT_EQ(q.Fields()[0]->AsInteger(), 2);
    q.SQL()->SetText("select count(*) from IBE_CLIENTES where ID >= :A");
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(q.Prepared());
    ASSERT_EQ(q.ParamCount(), 1);
    EXPECT_EQ(q.ParamByName("A")->AsInteger(), 2);
    q.Open();
    EXPECT_EQ(q.Fields()[0]->AsInteger(), 3);
}

TEST_F(Query, TheSameTextLeavesItOpen) {
    q.SQL()->SetText("select ID from IBE_CLIENTES");
    q.Open();
    TStringList same;
    same.SetText("select ID from IBE_CLIENTES");
    q.SetSQL(same);
    EXPECT_TRUE(q.Active());
}

TEST_F(Query, ExecuteBlockTakesItsHeadersParameters) {
    q.SQL()->SetText("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS\n"
                     "DECLARE V INTEGER;\nBEGIN V = :X * 2; Y = :V; SUSPEND; END");
    ASSERT_EQ(q.ParamCount(), 1);
    EXPECT_EQ(q.Params()->Items(0)->Name(), "X");
    q.ParamByName("X")->SetAsInteger(21);
    q.Open();
    EXPECT_EQ(q.FieldByName("Y")->AsInteger(), 42);
}

TEST_F(Query, ExecSQLRunsACommandAndCountsItsRows) {
    q.SQL()->SetText("update IBE_CLIENTES set SALDO = SALDO + 1 where ID <= :N");
    EXPECT_EQ(q.RowsAffected(), -1);
    q.ParamByName("N")->SetAsInteger(3);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 3);
    // The call started the transaction, so it committed it.
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(testDb.Scalar("select SALDO from IBE_CLIENTES where ID = 2").trimmed(), "1.00");
}

TEST_F(Query, ErrorsOfTheQuery) {
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.ExecSQL(); }), "Empty SQL Statement");
    q.SQL()->SetText("select ID from IBE_CLIENTES");
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.ExecSQL(); }), "use Open for a Select Statement");
    EXPECT_FALSE(tr->InTransaction());
    q.Open();
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.Prepare(); }), "Dataset open");
    q.Close();
    q.SQL()->SetText("select ID from IBE_CLIENTES where CODIGO = :C");
    q.ParamByName("C")->SetDataType(ftFixedChar);
    q.ParamByName("C")->SetValue(QStringLiteral("A1"));
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.Open(); }), "Unsupported feature");
}

} // namespace
