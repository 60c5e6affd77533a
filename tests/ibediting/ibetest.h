#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/support/firebird_fixture.h"

#include <QString>

#include <memory>

#include <gtest/gtest.h>

// A fresh database with the editing tables (db/ibediting_test.sql), connected as SYSDBA
// with a default transaction that is not started yet.
class IBETest : public ::testing::Test {
protected:
    IBETest();
    ~IBETest() override;

    // A second attachment of the same database with its own transaction, as another
    // workstation would have it.
    struct Attachment {
        std::unique_ptr<TIBDatabase> db;
        std::unique_ptr<TIBTransaction> tr;
    };
    Attachment Attach() const;
    // Runs a statement in its own transaction on a second attachment and commits.
    void ExecElsewhere(const QString& sql) const;

    TestDatabase testDb{{QStringLiteral("ibediting_test.sql")}};
    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;
};
