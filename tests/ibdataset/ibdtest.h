#pragma once

#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

// A dataset over one SELECT, opened as the general-purpose dataset opens (parameters from
// the master first), with the cache in view for the tests.
class TestDataSet : public TIBCustomDataSet {
public:
    explicit TestDataSet(QObject* owner = nullptr) : TIBCustomDataSet(owner) {}
    ~TestDataSet() override { Close(); }

    void SetSQL(const QString& text) { QSelect()->SQL()->SetText(text); }
    using TIBCustomDataSet::Cache;
    using TIBCustomDataSet::InternalBatchOutput;

    // Writes the value into a fresh record buffer (the storage step under the field
    // protocol, which needs an edit) and reads it back: the stored form's round trip.
    QVariant RoundTrip(TField* field, const QVariant& value) {
        TRecordBuffer buffer = AllocRecordBuffer();
        struct Free {
            TestDataSet* ds;
            TRecordBuffer& b;
            ~Free() { ds->FreeRecordBuffer(b); }
        } free{this, buffer};
        InternalSetFieldData(field, static_cast<std::byte*>(buffer), value);
        return InternalGetFieldData(field, static_cast<const std::byte*>(buffer));
    }

protected:
    void InternalOpen() override {
        InternalSetParamsFromCursor();
        TIBCustomDataSet::InternalOpen();
    }
};

// A fresh database with the dataset's tables, a connection and a transaction.
class IbdTest : public ::testing::Test {
protected:
    IbdTest();
    ~IbdTest() override;

    // A dataset over the text, on the test's connection and transaction (not yet open).
    std::unique_ptr<TestDataSet> Query(const QString& sql);
    std::unique_ptr<TestDataSet> Open(const QString& sql);

    TestDatabase testDb{{QStringLiteral("ibdataset_test.sql")}};
    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;
};
