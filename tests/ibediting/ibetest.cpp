/*
 * Builds the connected database and transaction that each test of the fixture works with, and runs
 * statements through a second such pair so that a test can meet changes committed elsewhere.
 */
#include "tests/ibediting/ibetest.h"

#include "fbaccess/IBClient.h"
#include "fbaccess/IBSQL.h"

IBETest::IBETest() {
    CheckIBLoaded();
    Attachment a = Attach();
    db = std::move(a.db);
    tr = std::move(a.tr);
}

IBETest::~IBETest() {
    // The transaction goes first: a connection may not close under an active one.
    tr.reset();
    db.reset();
}

IBETest::Attachment IBETest::Attach() const {
    Attachment a;
    a.db = std::make_unique<TIBDatabase>();
    a.db->LoginPrompt = false;
    a.db->SetDatabaseName(testDb.Path());
    a.db->Params()->AddStrings(TestDatabase::ConnectParams());
    a.tr = std::make_unique<TIBTransaction>();
    a.tr->SetDefaultDatabase(a.db.get());
    a.db->SetDefaultTransaction(a.tr.get());
    a.db->SetConnected(true);
    return a;
}

void IBETest::ExecElsewhere(const QString& sql) const {
    Attachment other = Attach();
    // Declared after the attachment, so it is destroyed before the database and transaction it
    // points to.
    TIBSQL statement;
    statement.SetDatabase(other.db.get());
    statement.SetTransaction(other.tr.get());
    statement.SQL()->SetText(sql);
    other.tr->StartTransaction();
    statement.ExecQuery();
    other.tr->Commit();
}
