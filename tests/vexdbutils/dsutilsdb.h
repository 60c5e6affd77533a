#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/support/db/dbsessiontest.h"
#include "tests/support/firebird_fixture.h"

#include <memory>

#include <gtest/gtest.h>

// One database with the framework's tables and the dataset utilities' test tables for the
// whole test program (tests roll their changes back); each test has its own connection and
// a transaction, not started, that is rolled back at its end.
class DsUtilsDbTest : public DbSessionTest {
protected:
    DsUtilsDbTest()
        : DbSessionTest(QStringLiteral("dsutils"),
                        {QStringLiteral("framework.sql"), QStringLiteral("dsutils_test.sql")}) {}
};
