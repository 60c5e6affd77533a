#pragma once

#include "tests/support/db/dbsession.h"
#include "tests/support/firebird_fixture.h"

#include <QStringList>

#include <memory>

#include <gtest/gtest.h>

// The test program's database of that name: made from the scripts, in order, at the first
// call and kept to the end of the program.
const TestDatabase& SharedTestDatabase(const QString& name, const QStringList& scripts);

// A test on a database the program shares by name (SharedTestDatabase): the tests of one
// fixture see the rows its earlier tests left, and a fixture of another name never does.
// Each test has its own connection and a transaction, not started, that is rolled back when
// still active at the end; the statement monitor is switched off after every test.
class DbSessionTest : public ::testing::Test {
protected:
    DbSessionTest(const QString& database, const QStringList& scripts);

    void SetUp() override;
    void TearDown() override;

    TIBDatabase* Db() const { return session->Database(); }

    std::unique_ptr<DbSession> session;
    TIBTransaction* tr = nullptr;

private:
    QString database_;
    QStringList scripts_;
};
