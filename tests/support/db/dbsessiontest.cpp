/*
 * Keeps one database per name for the whole program and gives each test a new session on it,
 * undoing the monitor settings before that session closes.
 */
#include "tests/support/db/dbsessiontest.h"

#include "fbaccess/IBSQLMonitor.h"

#include <map>

const TestDatabase& SharedTestDatabase(const QString& name, const QStringList& scripts) {
    // The run folder first, so that it outlives the databases made in it.
    EmbeddedFirebird::Instance();
    static std::map<QString, std::unique_ptr<TestDatabase>> databases;
    // A new name gets an empty entry. If building throws, the entry stays empty and the next call
    // tries again; once built, later scripts are ignored.
    auto& database = databases[name];
    if (!database)
        database = std::make_unique<TestDatabase>(scripts);
    return *database;
}

DbSessionTest::DbSessionTest(const QString& database, const QStringList& scripts)
    : database_(database), scripts_(scripts) {}

void DbSessionTest::SetUp() {
    session = std::make_unique<DbSession>(SharedTestDatabase(database_, scripts_));
    tr = session->NewTransaction();
}

void DbSessionTest::TearDown() {
    GetMonitorHook()->SetEnabled(false);
    GetMonitorHook()->SetWriter({});
    session.reset();
}
