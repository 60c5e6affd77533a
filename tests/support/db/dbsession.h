#pragma once

#include "fbaccess/IBDatabase.h"
#include "tests/support/firebird_fixture.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// An open connection to a test database, with the transactions a test asks for (not
// started, rolled back if still active when the session goes) and quick statements.
class DbSession {
public:
    explicit DbSession(const TestDatabase& db);
    ~DbSession();
    DbSession(const DbSession&) = delete;
    DbSession& operator=(const DbSession&) = delete;

    TIBDatabase* Database() const { return db_.get(); }
    TIBTransaction* NewTransaction();

    // Runs a statement without parameters on the transaction, which must be active.
    void Exec(TIBTransaction* tr, const QString& sql);
    // The first column of the first row on the transaction (Null for NULL, Unassigned when
    // there is no row).
    QVariant Scalar(TIBTransaction* tr, const QString& sql);
    // The same on a transaction of its own, started for it: what others see committed.
    QVariant ScalarElsewhere(const QString& sql);

private:
    std::unique_ptr<TIBDatabase> db_;
    std::vector<std::unique_ptr<TIBTransaction>> transactions_;
};
