/*
 * Runs a TIBQuery against the fixture's database and checks its parameters, its use of the
 * transaction, its link to a master, its filter and its error texts. The tests share one query,
 * bound to the fixture's database and transaction. Setting the SQL text fills the parameter list,
 * so values are assigned after the text and before Open or ExecSQL. A query that finds no active
 * transaction starts one and also ends it, ExecSQL before it returns and Open at the matching
 * Close.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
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
    // As a member of the derived class the query is destroyed before the base fixture lets go of
    // the transaction and the database.
    TIBQuery q;
};

TEST_F(Query, OpensWithParametersByName) {
    // Names match without regard to case, so :ID and :id are one parameter, yet the text sent has
    // a ? for each use. The value 2 selects the IDs 2 and 3.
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
    // A changed text closes and unprepares the query but A keeps its 2. Without the condition on
    // SALDO the count rises from 2 to 3.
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
    // An equal text is no change, so the cursor stays open; a different one would close it, as in
    // the test above.
    q.SetSQL(same);
    EXPECT_TRUE(q.Active());
}

TEST_F(Query, ExecuteBlockTakesItsHeadersParameters) {
    q.SQL()->SetText("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS\n"
                     "DECLARE V INTEGER;\nBEGIN V = :X * 2; Y = :V; SUSPEND; END");
    // Only the :X of the header is a parameter. The :X and :V in the body are variables of the
    // block, so 21 goes in once and the body doubles it to 42.
    ASSERT_EQ(q.ParamCount(), 1);
    EXPECT_EQ(q.Params()->Items(0)->Name(), "X");
    q.ParamByName("X")->SetAsInteger(21);
    q.Open();
    EXPECT_EQ(q.FieldByName("Y")->AsInteger(), 42);
}

TEST_F(Query, ExecSQLRunsACommandAndCountsItsRows) {
    q.SQL()->SetText("update IBE_CLIENTES set SALDO = SALDO + 1 where ID <= :N");
    // -1 stands for a command that has not run yet, which keeps it apart from one that touched 0
    // rows.
    EXPECT_EQ(q.RowsAffected(), -1);
    q.ParamByName("N")->SetAsInteger(3);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 3);
    // The call started the transaction, so it committed it.
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(testDb.Scalar("select SALDO from IBE_CLIENTES where ID = 2").trimmed(), "1.00");
}

// Each call that starts the transaction ends it, which drops the statement's handle: the
// next call prepares again and sends the parameters' current values.
TEST_F(Query, RunsAgainAfterTheTransactionItStartedEnded) {
    q.SQL()->SetText("update IBE_CLIENTES set SALDO = SALDO + 1 where ID <= :N");
    // The first pass changes rows 1 to 3 and the second only row 1, which therefore gains 2 in
    // all.
    for (int n : {3, 1}) {
        q.ParamByName("N")->SetAsInteger(n);
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), n);
        EXPECT_FALSE(tr->InTransaction());
    }
    EXPECT_EQ(testDb.Scalar("select SALDO from IBE_CLIENTES where ID = 1").trimmed(), "12.50");

    q.SQL()->SetText("select NOMBRE from IBE_CLIENTES where ID = :ID");
    for (auto [id, name] : {std::pair{2, "Bruno"}, {3, "Carla"}}) {
        q.ParamByName("ID")->SetAsInteger(id);
        q.Open();
        EXPECT_EQ(q.FieldByName("NOMBRE")->AsString(), name);
        q.Close();
        EXPECT_FALSE(tr->InTransaction());
    }
}

// Parameters named like the master's fields take their values, again at every move.
TEST_F(Query, FollowsItsMaster) {
    TIBQuery docs;
    docs.SetDatabase(db.get());
    docs.SetTransaction(tr.get());
    docs.SQL()->SetText("select SERIE, NUMERO from IBE_DOCS order by NUMERO");
    TDataSource source;
    source.SetDataSet(&docs);
    q.SQL()->SetText("select ARTICULO from IBE_LINEAS where SERIE = :SERIE and NUMERO = :NUMERO "
                     "order by LINEA");
    q.SetDataSource(&source);
    docs.Open();
    q.Open();
    // Goes back to the first detail row on each call, so it can be repeated after the master has
    // moved.
    const auto articles = [&] {
        QStringList a;
        for (q.First(); !q.Eof(); q.Next())
            a << q.FieldByName("ARTICULO")->AsString();
        return a;
    };
    EXPECT_EQ(articles(), (QStringList{"Mesa", "Silla"}));
    docs.Next();
    EXPECT_EQ(articles(), QStringList{"Lámpara"});
    // A value taken from the master leaves the parameter unbound.
    EXPECT_FALSE(q.ParamByName("NUMERO")->Bound());
}

TEST_F(Query, SwitchingTheFilterReopens) {
    q.SQL()->SetText("select ID from IBE_CLIENTES order by ID");
    q.SetOnFilterRecord(
        [](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() > 2; });
    q.Open();
    q.SetFiltered(true);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 3);
    // RecNo counts the rows the filter rejects too: IDs 1 and 2 are hidden, and the first accepted
    // row is still number 3.
    EXPECT_EQ(q.RecNo(), 3);
    q.SetFiltered(false);
    EXPECT_EQ(q.FieldByName("ID")->AsInteger(), 1);
}

TEST_F(Query, ErrorsOfTheQuery) {
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.ExecSQL(); }), "Empty SQL Statement");
    q.SQL()->SetText("select ID from IBE_CLIENTES");
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.ExecSQL(); }), "use Open for a Select Statement");
    // The refused select must not leave a started transaction behind.
    EXPECT_FALSE(tr->InTransaction());
    q.Open();
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.Prepare(); }), "Dataset open");
    q.Close();
    q.SQL()->SetText("select ID from IBE_CLIENTES where CODIGO = :C");
    // This type has no counterpart among the statement's parameters, so Open raises instead of
    // sending the value as some other type.
    q.ParamByName("C")->SetDataType(ftFixedChar);
    q.ParamByName("C")->SetValue(QStringLiteral("A1"));
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { q.Open(); }), "Unsupported feature");
}

} // namespace
