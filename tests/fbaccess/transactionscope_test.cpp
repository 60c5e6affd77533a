/*
 * Checks that a TransactionScope ends a transaction only if the scope itself started it. A table
 * combines the state on entry with a commit, a rollback or an exception, then looks at the
 * transaction and at the rows visible from outside. The table is emptied after each case.
 */
#include "base/exception.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/transactionscope.h"
#include "tests/fbaccess/fbtest.h"

namespace {

class Scope : public FbTest {
protected:
    Scope() {
        db = MakeDatabase(testDb.Path());
        db->Open();
        tr = std::make_unique<TIBTransaction>();
        tr->SetDefaultDatabase(db.get());
    }
    void Insert(int id) {
        ExecSQL(*db, *tr, QStringLiteral("INSERT INTO FBA_ROWS (ID) VALUES (%1)").arg(id));
    }

    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;
};

TEST_F(Scope, EndsOnlyWhatItStarted) {
    enum Ending { Commit, Rollback, Unwind };
    struct Case {
        const char* label;
        bool activeOnEntry;
        Ending ending;
        bool activeAfter;
        int rowsElsewhere;
    };
    // With the transaction active on entry, even scope.Commit() leaves it open, so the inserted
    // row is not yet visible elsewhere: 0, against 1 when the scope started it.
    const Case cases[] = {
        {"started, committed", false, Commit, false, 1},
        {"started, rolled back", false, Rollback, false, 0},
        {"started, left by an error", false, Unwind, false, 0},
        {"active on entry, committed", true, Commit, true, 0},
        {"active on entry, left by an error", true, Unwind, true, 0},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.activeOnEntry)
            tr->StartTransaction();
        try {
            TransactionScope scope(tr.get());
            EXPECT_TRUE(tr->InTransaction());
            EXPECT_EQ(scope.Started(), !c.activeOnEntry);
            Insert(++id);
            // Thrown while scope is alive, so its destructor runs before the checks below look at
            // the transaction.
            if (c.ending == Unwind)
                throw Exception(QStringLiteral("work failed"));
            c.ending == Commit ? scope.Commit() : scope.Rollback();
            EXPECT_FALSE(scope.Started());
        } catch (const Exception&) {
        }
        EXPECT_EQ(tr->InTransaction(), c.activeAfter);
        EXPECT_EQ(CountRowsElsewhere(testDb), c.rowsElsewhere);
        // A transaction the scope left open still holds its row; it must end before a new one can
        // start and empty the table.
        if (tr->InTransaction())
            tr->Rollback();
        tr->StartTransaction();
        ExecSQL(*db, *tr, QStringLiteral("DELETE FROM FBA_ROWS"));
        tr->Commit();
    }
}

} // namespace
