#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/support/firebird_fixture.h"
#include "tests/vexdbutils/dbsession.h"

#include <memory>

#include <gtest/gtest.h>

// One database with the framework's tables and the dataset utilities' test tables for the
// whole test program (tests roll their changes back); each test has its own connection and
// a transaction, not started, that is rolled back at its end.
class DsUtilsDbTest : public ::testing::Test {
protected:
    static const TestDatabase& Database() {
        static const TestDatabase database(
            {QStringLiteral("framework.sql"), QStringLiteral("dsutils_test.sql")});
        return database;
    }
    void SetUp() override {
        session = std::make_unique<DbSession>(Database());
        tr = session->NewTransaction();
    }
    void TearDown() override { session.reset(); }

    TIBDatabase* Db() const { return session->Database(); }

    std::unique_ptr<DbSession> session;
    TIBTransaction* tr = nullptr;
};
