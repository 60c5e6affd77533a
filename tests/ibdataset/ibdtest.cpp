/*
 * Opens a WIN1252 connection to the fixture's own database and binds a transaction to it; Query
 * hands out closed datasets on that pair, and Open returns one that is already open.
 */
#include "tests/ibdataset/ibdtest.h"

#include "fbaccess/IBClient.h"

IbdTest::IbdTest() {
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    db = std::make_unique<TIBDatabase>();
    db->LoginPrompt = false;
    db->SetDatabaseName(testDb.Path());
    db->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    tr = std::make_unique<TIBTransaction>();
    tr->SetDefaultDatabase(db.get());
    db->Open();
}

IbdTest::~IbdTest() {
    // Goes before the connection it has as its default.
    tr.reset();
    db.reset();
}

std::unique_ptr<TestDataSet> IbdTest::Query(const QString& sql) {
    auto ds = std::make_unique<TestDataSet>();
    ds->SetDatabase(db.get());
    ds->SetTransaction(tr.get());
    ds->SetSQL(sql);
    return ds;
}

std::unique_ptr<TestDataSet> IbdTest::Open(const QString& sql) {
    auto ds = Query(sql);
    ds->Open();
    return ds;
}
