#pragma once

#include "fbaccess/IB.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <QString>
#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

// One database for a whole suite (made from db/statements_test.sql on first use); every
// test gets its own connection and a transaction that is rolled back at the end, so the
// tests see the script's rows and never each other's.
class StatementTest : public ::testing::Test {
protected:
    StatementTest();
    ~StatementTest() override;

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    static const TestDatabase& Db() { return *testDb_; }

    // A connection to the suite's database with the given character set, not yet open.
    std::unique_ptr<TIBDatabase> Connection(const QString& charset = QStringLiteral("WIN1252"));
    // A statement on the test's connection and transaction with the text.
    std::unique_ptr<TIBSQL> Query(const QString& sql);
    // Executes a statement and gives the first column of its first row as a string.
    QString Scalar(const QString& sql);

    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;

private:
    static TestDatabase* testDb_;
};
