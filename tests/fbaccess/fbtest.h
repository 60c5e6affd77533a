#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/support/firebird_fixture.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Raw client calls through the entry-point table, so that these tests need no statement
// class. SQL texts go through the connection's code page.
void ExecSQL(TIBDatabase& db, TIBTransaction& tr, const QString& sql);
// Executes a statement with one blob parameter.
void ExecWithBlob(TIBDatabase& db, TIBTransaction& tr, const QString& sql, const ISC_QUAD& id);
// The first column of the first row, as the client hands it over: text bytes, an integer
// in decimal, a blob id as its 8 bytes. No row raises.
QByteArray SelectBytes(TIBDatabase& db, TIBTransaction& tr, const QString& sql);
qint64 SelectInt(TIBDatabase& db, TIBTransaction& tr, const QString& sql);
ISC_QUAD SelectBlobID(TIBDatabase& db, TIBTransaction& tr, const QString& sql);

// A connection to the path as SYSDBA with no login prompt, with the extra lines.
std::unique_ptr<TIBDatabase> MakeDatabase(const QString& path, const QStringList& extra = {},
                                          QObject* owner = nullptr);

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000);

// A fresh test database with the access layer's tables, and the client loaded after the
// fixture has set up the run.
class FbTest : public ::testing::Test {
protected:
    FbTest();
    TestDatabase testDb{{QStringLiteral("fbaccess_test.sql")}};
};

// Rows of FBA_ROWS as another attachment sees them (isql-fb).
int CountRowsElsewhere(const TestDatabase& db);
