/*
 * Exercises the life of a transaction against a real test database: starting, hard and retaining
 * ends, parameters, destruction, closing the connection, the idle timer and several connections.
 * Rows inserted through the transaction are counted again by CountRowsElsewhere, which is given no
 * transaction from here and so tells committed rows from pending ones. Where the kind of end
 * matters, WatchedEnds puts counting wrappers into the client's function table. The wrappers share
 * global counters, so only one watch may be in use at a time.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "tests/fbaccess/fbtest.h"

namespace {

class Transaction : public FbTest {
protected:
    // Opens the database but leaves the transaction idle; the tests start it themselves, after
    // setting any parameters or default action.
    Transaction() {
        db = MakeDatabase(testDb.Path());
        db->Open();
        tr = std::make_unique<TIBTransaction>();
        tr->SetDefaultDatabase(db.get());
    }
    void Insert(int id) {
        ExecSQL(*db, *tr, QStringLiteral("INSERT INTO FBA_ROWS (ID) VALUES (%1)").arg(id));
    }
    // Counts inside tr, so its own uncommitted rows are included, unlike in CountRowsElsewhere.
    qint64 RowsHere() { return SelectInt(*db, *tr, "SELECT COUNT(*) FROM FBA_ROWS"); }

    std::unique_ptr<TIBDatabase> db;
    // Declared after db so that it is destroyed first, while the database it belongs to still
    // exists.
    std::unique_ptr<TIBTransaction> tr;
};

TEST_F(Transaction, CommitAndRollbackEndIt) {
    tr->StartTransaction();
    EXPECT_TRUE(tr->InTransaction());
    Insert(1);
    tr->Commit();
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);

    tr->SetActive(true);
    Insert(2);
    tr->SetActive(false); // rolls back
    EXPECT_FALSE(tr->InTransaction());
    // Still 1: row 2 was inserted, but deactivating discarded it.
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);
}

TEST_F(Transaction, RetainingFormsKeepItActive) {
    tr->StartTransaction();
    // Copied as a value, to prove later that the retaining commit went on with the same server
    // transaction and did not start a new one.
    const isc_tr_handle handle = *tr->Handle();
    Insert(1);
    tr->CommitRetaining();
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_EQ(*tr->Handle(), handle);
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);
    Insert(2);
    tr->RollbackRetaining();
    EXPECT_TRUE(tr->InTransaction());
    // Row 1 survives because the retaining commit had already stored it; the retaining rollback
    // undid only row 2.
    EXPECT_EQ(RowsHere(), 1);
    tr->Commit();
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);
}

TEST_F(Transaction, ParamsShapeTheTransaction) {
    tr->Params()->AddStrings(QStringList{"read", "read_committed", "rec_version", "nowait"});
    tr->StartTransaction();
    try {
        Insert(1);
        FAIL() << "a read-only transaction wrote";
    } catch (const EIBInterBaseError& e) {
        EXPECT_EQ(e.IBErrorCode(), 335544361); // isc_read_only_trans
    }
    // Parameters take effect when a transaction starts, so the read-only one has to end before the
    // list is cleared and another begun.
    tr->Rollback();
    tr->Params()->Clear();
    tr->StartTransaction(); // empty parameters: the server's defaults
    Insert(1);
    tr->Commit();
}

// Counts the hard ends that reach the client; can make every commit fail as a server would.
int commits = 0;
// Globals, because the client table holds plain C function pointers, which cannot carry state of
// their own.
int rollbacks = 0;
bool refuseCommits = false;
// The entries that were in the table before the wrappers; Table() fills them in, and the wrappers
// call through them.
decltype(TIBClientAPI::isc_commit_transaction) realCommit;
decltype(TIBClientAPI::isc_rollback_transaction) realRollback;

ISC_STATUS WatchedCommit(ISC_STATUS* sv, isc_tr_handle* handle) {
    ++commits;
    // A refusal never reaches the client and leaves the handle as it was, so the transaction stays
    // open on the server and can still be rolled back. The vector holds one marker-and-code pair
    // and its end mark, and the non-zero result tells the caller that the call failed.
    if (!refuseCommits)
        return realCommit(sv, handle);
    sv[0] = isc_arg_gds;
    sv[1] = 335544345; // isc_lock_conflict
    sv[2] = isc_arg_end;
    return sv[1];
}

ISC_STATUS WatchedRollback(ISC_STATUS* sv, isc_tr_handle* handle) {
    ++rollbacks;
    return realRollback(sv, handle);
}

// Hands a changed copy of the client table to a TIBClientOverride that lives as long as this
// object. Two must not overlap: if the table already held the wrappers, they would be saved as the
// real entries and call themselves without end.
class WatchedEnds {
public:
    explicit WatchedEnds(bool refuse) : client_(Table(refuse)) {}

private:
    static TIBClientAPI Table(bool refuse) {
        TIBClientAPI api = IBClient();
        realCommit = api.isc_commit_transaction;
        realRollback = api.isc_rollback_transaction;
        api.isc_commit_transaction = &WatchedCommit;
        api.isc_rollback_transaction = &WatchedRollback;
        // Restarting here makes the figures cover only the ends made under this watch.
        commits = rollbacks = 0;
        refuseCommits = refuse;
        return api;
    }
    TIBClientOverride client_;
};

TEST_F(Transaction, RefusedCommitStaysActiveAndAForcedOneEndsAnyway) {
    tr->StartTransaction();
    Insert(1);
    {
        WatchedEnds failing(true);
        try {
            tr->Commit();
            FAIL() << "no error";
        } catch (const EIBInterBaseError& e) {
            EXPECT_EQ(e.IBErrorCode(), 335544345);
            EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_commit_transaction"));
        }
        EXPECT_TRUE(tr->InTransaction());
        tr->EndTransaction(TACommit, true);
        EXPECT_FALSE(tr->InTransaction());
        // The plain commit and the forced one were both tried and refused, which makes two.
        EXPECT_EQ(commits, 2);
        EXPECT_EQ(rollbacks, 1); // the forced end rolled back instead
    }
    EXPECT_EQ(CountRowsElsewhere(testDb), 0);
}

TEST_F(Transaction, DefaultActionOnDestroyIsSeenFromAnotherAttachment) {
    tr->StartTransaction();
    Insert(1);
    tr.reset(); // TACommit by default
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);

    auto rolled = std::make_unique<TIBTransaction>();
    rolled->SetDefaultDatabase(db.get());
    rolled->SetDefaultAction(TARollback);
    rolled->StartTransaction();
    // Insert() works through tr, so rows for another transaction are written with ExecSQL
    // directly.
    ExecSQL(*db, *rolled, "INSERT INTO FBA_ROWS (ID) VALUES (2)");
    rolled.reset();
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);
}

// Each action is tried with one row of its own. The retaining actions must reach the client as the
// matching hard call, so the rows kept run 1, 1, 2, 2.
TEST_F(Transaction, DestroyingEndsItForGoodWhateverTheDefaultAction) {
    // A retaining default would leave the server's transaction open with nobody to end it.
    struct Case {
        TTransactionAction action;
        int commits;
        int rollbacks;
        bool rowKept;
    };
    const Case cases[] = {{TACommit, 1, 0, true},
                          {TARollback, 0, 1, false},
                          {TACommitRetaining, 1, 0, true},
                          {TARollbackRetaining, 0, 1, false}};
    int id = 0;
    int kept = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        auto doomed = std::make_unique<TIBTransaction>();
        doomed->SetDefaultDatabase(db.get());
        doomed->SetDefaultAction(c.action);
        doomed->StartTransaction();
        ExecSQL(*db, *doomed, QStringLiteral("INSERT INTO FBA_ROWS (ID) VALUES (%1)").arg(++id));
        {
            // Installed only around the destruction, so that nothing done before it is counted.
            WatchedEnds counted(false);
            doomed.reset();
            EXPECT_EQ(commits, c.commits);
            EXPECT_EQ(rollbacks, c.rollbacks);
        }
        kept += c.rowKept;
        EXPECT_EQ(CountRowsElsewhere(testDb), kept);
    }
}

TEST_F(Transaction, ClosingTheDatabaseEndsItsTransactions) {
    TIBTransaction rolled;
    rolled.SetDefaultDatabase(db.get());
    rolled.SetDefaultAction(TARollback);
    TIBTransaction retaining;
    retaining.SetDefaultDatabase(db.get());
    // A retaining default must still end the transaction when its connection closes.
    retaining.SetDefaultAction(TACommitRetaining);
    tr->StartTransaction();
    rolled.StartTransaction();
    retaining.StartTransaction();
    Insert(1);
    ExecSQL(*db, rolled, "INSERT INTO FBA_ROWS (ID) VALUES (2)");
    ExecSQL(*db, retaining, "INSERT INTO FBA_ROWS (ID) VALUES (3)");
    db->Close();
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_FALSE(rolled.InTransaction());
    EXPECT_FALSE(retaining.InTransaction());
    // Row 1 is kept by the default commit and row 3 by the commit in place of the retaining one;
    // row 2 is rolled back.
    EXPECT_EQ(CountRowsElsewhere(testDb), 2);
    EXPECT_EQ(testDb.Scalar("SELECT COUNT(*) FROM FBA_ROWS WHERE ID IN (1, 3)").trimmed(), "2");
}

TEST_F(Transaction, IdleTimerEndsAQuietTransaction) {
    int fired = 0;
    tr->OnIdleTimer = [&](QObject* sender) {
        EXPECT_EQ(sender, tr.get());
        ++fired;
    };
    tr->SetDefaultAction(TACommit);
    tr->StartTransaction();
    Insert(1);
    tr->SetIdleTimer(20);
    // Waits on the state instead of a fixed time; the end comes from the timer, which applies the
    // default action and leaves the connection open.
    EXPECT_TRUE(WaitFor([&] { return !tr->InTransaction(); }));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(CountRowsElsewhere(testDb), 1);
    EXPECT_TRUE(db->Connected());
}

// Records what a bound object is told, and can re-enter the transaction.
struct Watcher {
    // The handlers capture this, so a Watcher must stay where it was built. They are set before
    // the transaction starts.
    explicit Watcher(TIBTransaction* tr) : base(nullptr) {
        base.SetTransaction(tr);
        base.OnBeforeTransactionEnd = [this, tr](QObject*) {
            told << "before";
            if (reenter)
                tr->Commit(); // returns at once while the end runs
        };
        base.OnAfterTransactionEnd = [this](QObject*) { told << "after"; };
    }
    TIBBase base;
    QStringList told;
    bool reenter = false;
};

TEST_F(Transaction, BoundObjectsAreToldOfHardEndsOnly) {
    Watcher watcher(tr.get());
    watcher.reenter = true;
    tr->StartTransaction();
    tr->CommitRetaining();
    tr->RollbackRetaining();
    EXPECT_TRUE(watcher.told.isEmpty());
    tr->Commit();
    // Exactly one pair: the Commit made from inside the "before" handler neither ends the
    // transaction twice nor notifies again.
    EXPECT_EQ(watcher.told, QStringList({"before", "after"}));
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(Transaction, SpansSeveralConnections) {
    auto other = MakeDatabase(testDb.Path());
    other->Open();
    tr->AddDatabase(other.get());
    EXPECT_EQ(tr->GetDatabaseCount(), 2);
    tr->StartTransaction();
    Insert(1);
    ExecSQL(*other, *tr, "INSERT INTO FBA_ROWS (ID) VALUES (2)");
    // One commit ends the work of both connections, so the two rows appear together.
    tr->Commit();
    EXPECT_EQ(CountRowsElsewhere(testDb), 2);
}

} // namespace
