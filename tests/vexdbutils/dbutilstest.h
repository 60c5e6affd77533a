#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/base/printers.h"
#include "tests/support/firebird_fixture.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <gtest/gtest.h>

// A fresh database with the framework's tables on the embedded engine.
class DbUtilsTest : public ::testing::Test {
protected:
    explicit DbUtilsTest(const QStringList& scripts = {QStringLiteral("framework.sql")})
        : testDb(scripts) {}

    // A connection as SYSDBA in WIN1252, not yet connected, with a default transaction.
    std::unique_ptr<TIBDatabase> NewDatabase(const QString& path = {}) const;

    TestDatabase testDb;
};

// Sets an environment variable for the life of the object and puts the old value back.
class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const QByteArray& value);
    ~EnvironmentScope();
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};
