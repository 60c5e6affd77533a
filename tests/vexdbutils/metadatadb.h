#pragma once

#include "tests/support/db/dbsessiontest.h"

#include <memory>

#include <gtest/gtest.h>

// The schema of the metadata tests, which only read it: one database for the test program
// and one connection for each suite, opened before its first test and closed after its last.
class MetadataDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = std::make_unique<DbSession>(
            SharedTestDatabase(QStringLiteral("metadata"), {QStringLiteral("framework.sql"),
                                                            QStringLiteral("metadata_test.sql")}));
    }
    static void TearDownTestSuite() { session_.reset(); }

    inline static std::unique_ptr<DbSession> session_;
};
