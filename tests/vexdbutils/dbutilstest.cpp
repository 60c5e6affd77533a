/*
 * Builds test connections that are ready to connect, and changes an environment variable for the
 * life of an object.
 */
#include "tests/vexdbutils/dbutilstest.h"

std::unique_ptr<TIBDatabase> DbUtilsTest::NewDatabase(const QString& path) const {
    auto db = std::make_unique<TIBDatabase>();
    db->SetDatabaseName(path.isEmpty() ? testDb.Path() : path);
    // Keeps the connection from asking for a login.
    db->LoginPrompt = false;
    db->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    // Owned by the connection, so it is freed with it.
    auto* tr = new TIBTransaction(db.get());
    tr->SetDefaultDatabase(db.get());
    db->SetDefaultTransaction(tr);
    return db;
}

EnvironmentScope::EnvironmentScope(const char* name, const QByteArray& value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, value);
}

EnvironmentScope::~EnvironmentScope() {
    // A variable that was not set is removed, not left empty.
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}
