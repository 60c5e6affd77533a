/*
 * Gives the tests of a suite one database built from a script, and each test its own connection
 * with a running transaction. Query binds a statement to that pair, and Scalar runs one and
 * returns its first column as text.
 */
#include "tests/statements/stmttest.h"

TestDatabase* StatementTest::testDb_ = nullptr;

void StatementTest::SetUpTestSuite() {
    EmbeddedFirebird::Instance();
    testDb_ = new TestDatabase({QStringLiteral("statements_test.sql")});
}

void StatementTest::TearDownTestSuite() {
    delete testDb_;
    testDb_ = nullptr;
}

StatementTest::StatementTest() {
    db = Connection();
    db->Open();
    tr = std::make_unique<TIBTransaction>();
    tr->SetDefaultAction(TARollback);
    tr->SetDefaultDatabase(db.get());
    tr->StartTransaction();
}

StatementTest::~StatementTest() {
    // Tests may end the transaction or close the database themselves, so both states are checked.
    // The transaction goes first because it refers to the database.
    if (tr && tr->InTransaction())
        tr->Rollback();
    tr.reset();
    if (db && db->Connected())
        db->Close();
}

std::unique_ptr<TIBDatabase> StatementTest::Connection(const QString& charset) {
    auto connection = std::make_unique<TIBDatabase>();
    connection->LoginPrompt = false;
    connection->SetDatabaseName(Db().Path());
    connection->Params()->AddStrings(TestDatabase::ConnectParams(charset));
    return connection;
}

std::unique_ptr<TIBSQL> StatementTest::Query(const QString& sql) {
    auto query = std::make_unique<TIBSQL>();
    query->SetDatabase(db.get());
    query->SetTransaction(tr.get());
    query->SQL()->SetText(sql);
    return query;
}

QString StatementTest::Scalar(const QString& sql) {
    auto query = Query(sql);
    query->ExecQuery();
    // The text is taken before Close, while the row is still current.
    const QString value = query->GetFields(0)->GetAsString();
    query->Close();
    return value;
}
