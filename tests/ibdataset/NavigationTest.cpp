// Opening, moving, fetching on demand, record numbers, bookmarks, the record filter and
// the transaction rules, on an embedded database.

#include "base/variants.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBQuery.h"
#include "tests/ibdataset/ibdtest.h"

#include <stdexcept>
#include <vector>

namespace {

using Navigation = IbdTest;

TEST_F(Navigation, EmptyResult) {
    auto ds = Open(QStringLiteral("select ID, NAME from IBD_ROWS where ID < 0"));
    EXPECT_TRUE(ds->Active());
    EXPECT_TRUE(ds->Eof());
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_EQ(ds->RecordCount(), 0);
    // Record numbers start at 1, so 0 means there is no current record.
    EXPECT_EQ(ds->RecNo(), 0);
    ds->First();
    EXPECT_TRUE(ds->Eof());
    ds->Last();
    EXPECT_TRUE(ds->Bof());
    // The fields come from the prepared select, not from rows, and exist even when there are none.
    EXPECT_EQ(ds->FieldCount(), 2);
}

TEST_F(Navigation, RowsAcrossCacheChunksAreFetchedAsTheCursorMoves) {
    auto ds = Query(QStringLiteral("select ID, NAME from IBD_ROWS order by ID"));
    // With chunks of 1000 the 2500 rows need three of them, so the cache has to grow twice during
    // the loop.
    ds->SetBufferChunks(1000);
    ds->Open();
    EXPECT_EQ(ds->RecordCount(), 1); // only what showing the first record needed
    // While rows are still waiting to be fetched the record count is not final, so the dataset
    // doesn't call itself sequenced. Reaching the end changes that.
    EXPECT_FALSE(ds->IsSequenced());
    int expected = 0;
    for (; !ds->Eof(); ds->Next()) {
        ++expected;
        // Asserts instead of expecting, so one wrong row ends the test and doesn't repeat the
        // failure for thousands of others.
        ASSERT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), expected);
        ASSERT_EQ(ds->RecNo(), expected);
    }
    EXPECT_EQ(expected, 2500);
    EXPECT_EQ(ds->RecordCount(), 2500);
    EXPECT_TRUE(ds->IsSequenced());
    // Earlier chunks kept their records while the cache grew.
    for (int recNo : {1, 1000, 1001, 2000, 2001}) {
        // Checks the first record and both sides of each chunk boundary, 1000/1001 and 2000/2001.
        ds->SetRecNo(recNo);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("NAME"))->AsString(),
                  QStringLiteral("N%1").arg(recNo));
    }
    ds->Last();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2500);
    ds->Prior();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2499);
}

TEST_F(Navigation, RecNoBeyondTheCacheFetchesEveryRowFirst) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS order by ID"));
    int scrolls = 0;
    ds->AfterScroll = [&](TDataSet*) { ++scrolls; };
    // Record 2200 is not in the cache yet. Reaching it loads the whole result, which is why the
    // dataset is sequenced afterwards, and still counts as one scroll.
    ds->SetRecNo(2200);
    EXPECT_TRUE(ds->IsSequenced());
    EXPECT_EQ(ds->RecNo(), 2200);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2200);
    EXPECT_EQ(scrolls, 1);
    // Numbers outside the result are brought to its nearest end instead of raising an error: 0 and
    // -5 give 1, 100000 gives 2500.
    ds->SetRecNo(0);
    EXPECT_EQ(ds->RecNo(), 1);
    ds->SetRecNo(-5);
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(scrolls, 2); // already on record 1: no scroll
    ds->SetRecNo(100000);
    EXPECT_EQ(ds->RecNo(), 2500);
}

TEST_F(Navigation, BookmarksAreRecordNumbers) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS order by ID"));
    ds->SetRecNo(10);
    const TBookmark ten = ds->GetBookmark();
    ds->SetRecNo(20);
    const TBookmark twenty = ds->GetBookmark();
    EXPECT_EQ(ten.size(), 4);
    EXPECT_TRUE(ds->BookmarkValid(ten));
    EXPECT_EQ(ds->CompareBookmarks(ten, twenty), -1);
    EXPECT_EQ(ds->CompareBookmarks(twenty, ten), 1);
    EXPECT_EQ(ds->CompareBookmarks(ten, ten), 0);
    // An empty bookmark sorts after a set one, and two empty ones are equal.
    EXPECT_EQ(ds->CompareBookmarks(ten, TBookmark()), -1);
    EXPECT_EQ(ds->CompareBookmarks(TBookmark(), ten), 1);
    EXPECT_EQ(ds->CompareBookmarks(TBookmark(), TBookmark()), 0);
    ds->GotoBookmark(ten);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 10);
    // A bookmark is the four bytes of a 32-bit record number, so one can be made by hand. With
    // 2500 rows, number 5000 has the right size but points at no record.
    const qint32 beyond = 5000;
    EXPECT_FALSE(ds->BookmarkValid(TBookmark(reinterpret_cast<const char*>(&beyond), 4)));
}

// A filter that keeps even IDs, switchable to keep everything.
struct EvenFilter {
    bool active = true;
    // The handler captures this object by pointer, so it sees later changes of the active flag at
    // once, but the object must stay in place for as long as the dataset runs the filter.
    void Install(TDataSet* ds) {
        ds->SetOnFilterRecord([this](TDataSet* d, bool& accept) {
            accept = !active || d->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
        });
        ds->SetFiltered(true);
    }
};

TEST_F(Navigation, FilteredMovesSkipRejectedRecords) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 10 order by ID"));
    EvenFilter even;
    even.Install(ds.get());
    QList<int> ids;
    for (ds->First(); !ds->Eof(); ds->Next())
        ids.append(ds->FieldByName(QStringLiteral("ID"))->AsInteger());
    EXPECT_EQ(ids, (QList<int>{2, 4, 6, 8, 10}));
    // After the loop the cursor rests on the last visible record, 10, so one step back gives 8 and
    // not 9.
    ds->Prior();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 8);
    // Rows for grids count only what the filter shows.
    EXPECT_EQ(ds->FetchedRowCount(), 5);
    // Rows count from 0 among the visible records: 2, 4, 6, 8 makes 8 row 3.
    EXPECT_EQ(ds->CurrentRow(), 3);
}

TEST_F(Navigation, FilterThatRejectsTheCurrentRecordResyncsBackwards) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 10 order by ID"));
    EvenFilter even;
    // The filter starts by accepting everything, so that an odd record can become the current one.
    even.active = false;
    even.Install(ds.get());
    ds->SetRecNo(7);
    // Changing the flag tells the dataset nothing; Resync makes it judge the current record again.
    // Record 7 is now rejected, and the cursor goes back to 6 instead of on to 8.
    even.active = true;
    ds->Resync();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 6);
}

TEST_F(Navigation, AThrowingFilterHandlerAcceptsUnlessItRefusedFirst) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 6 order by ID"));
    // By ID: 1 is accepted at the end; 2 and 4 raise with accept untouched and count as accepted;
    // 3 and 6 refuse before raising and stay out; 5 is refused without an error. As 6 is also
    // even, the test for 3 must come first. Both a standard exception and the program's own type
    // are raised.
    ds->SetOnFilterRecord([](TDataSet* d, bool& accept) {
        const int id = d->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (id % 3 == 0) {
            accept = false; // refused, then raised: stays refused
            throw std::runtime_error("refused and failed");
        }
        if (id % 2 == 0)
            throw Exception(QStringLiteral("failed")); // accepts
        accept = id == 1;
    });
    ds->SetFiltered(true);
    QList<int> ids;
    for (ds->First(); !ds->Eof(); ds->Next())
        ids.append(ds->FieldByName(QStringLiteral("ID"))->AsInteger());
    EXPECT_EQ(ids, (QList<int>{1, 2, 4}));
}

TEST_F(Navigation, ClosingAGridFilteredDataSetSwitchesTheFilterOff) {
    for (bool grid : {true, false}) {
        auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
        ds->SetFiltered(true);
        ds->SetGridFiltered(grid);
        ds->Close();
        // Only a filter marked as the grid's is dropped on closing; an ordinary one stays on for
        // the next opening.
        EXPECT_EQ(ds->Filtered(), !grid) << "GridFiltered " << grid;
    }
}

// The classes that reopen when their filter is switched must not do so while closing.
TEST_F(Navigation, ClosingAGridFilteredDataSetDoesNotReopenIt) {
    TIBDataSet dataSet;
    dataSet.SelectSQL()->SetText(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    TIBQuery query;
    query.SQL()->SetText(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    auto plain = Query(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    // The list type is written out because the three pointers have different classes, from which
    // no common element type can be deduced.
    for (TIBCustomDataSet* ds :
         std::initializer_list<TIBCustomDataSet*>{&dataSet, &query, plain.get()}) {
        SCOPED_TRACE(ds->metaObject()->className());
        ds->SetDatabase(db.get());
        ds->SetTransaction(tr.get());
        int opens = 0;
        ds->BeforeOpen = [&](TDataSet*) { ++opens; };
        ds->Open();
        ds->SetFiltered(true);
        ds->SetGridFiltered(true);
        // Counting starts again here, since opening and switching the filter on may both have
        // raised the event. What remains is only what Close causes.
        opens = 0;
        ds->Close();
        EXPECT_FALSE(ds->Active());
        EXPECT_FALSE(ds->Filtered());
        EXPECT_EQ(opens, 0);
    }
}

TEST_F(Navigation, ChangingTheSelectTextClosesAndUnprepares) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    EXPECT_TRUE(ds->Prepared());
    ds->SetSQL(QStringLiteral("select NAME from IBD_ROWS where ID <= 3"));
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(ds->Prepared());
    ds->Open();
    // The fields are built again from the new select and not kept from the old one.
    EXPECT_EQ(ds->Fields()[0]->FieldName(), QStringLiteral("NAME"));
}

TEST_F(Navigation, ATransactionTheDataSetStartedEndsWhenTheLastDataSetCloses) {
    // This dataset finds no transaction running and starts one, which makes it the one to end it.
    // The second dataset joins a transaction already running and so has no claim on it.
    auto a = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    EXPECT_TRUE(tr->InTransaction());
    auto b = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    a->Close(); // b still reads on it
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_TRUE(b->Active());
    b->Close(); // b did not start it: it stays
    EXPECT_TRUE(tr->InTransaction());
    // Ends the transaction by hand, so that the next dataset has to start its own. Being both the
    // starter and the last reader, it then ends it on closing.
    tr->Commit();
    auto c = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    c->Close();
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(Navigation, EndingTheTransactionOrTheConnectionClosesTheDataSet) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    int before = 0;
    // Adds 1 only if the sender is this dataset, so the count checks who sent the event as well as
    // how often.
    ds->BeforeTransactionEnd = [&](QObject* sender) { before += sender == ds.get(); };
    tr->Commit();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(before, 1);
    // The connection survived the commit, so the dataset can open again, which sets up the second
    // half: disconnecting must close it and drop the prepared statement too.
    ds->Open();
    int disconnect = 0;
    ds->BeforeDatabaseDisconnect = [&](QObject*) { ++disconnect; };
    db->Close();
    EXPECT_FALSE(ds->Active());
    EXPECT_FALSE(ds->Prepared());
    EXPECT_EQ(disconnect, 1);
}

// A dataset outliving its connection or transaction closes, tells, and forgets it.
TEST_F(Navigation, AFreedTransactionOrConnectionIsLetGo) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    int transactionFree = 0, databaseFree = 0;
    ds->TransactionFree = [&](QObject*) { ++transactionFree; };
    ds->DatabaseFree = [&](QObject*) { ++databaseFree; };
    // Destroys the transaction while the dataset is open on it. The pointer must read as null
    // afterwards, or later calls would reach a dead object.
    tr.reset();
    EXPECT_FALSE(ds->Active());
    EXPECT_EQ(ds->Transaction(), nullptr);
    EXPECT_EQ(transactionFree, 1);
    db.reset();
    EXPECT_EQ(ds->Database(), nullptr);
    EXPECT_EQ(databaseFree, 1);
    // Both objects are gone by now, and the missing database is the one reported.
    EXPECT_EQ(ErrorOf([&] { ds->Open(); }), QStringLiteral("Database not assigned"));
}

TEST_F(Navigation, DefaultsOfANewDataSet) {
    TIBCustomDataSet ds(db.get()); // a connection as owner becomes the database
    EXPECT_EQ(ds.Database(), db.get());
    EXPECT_EQ(ds.BufferChunks(), 1000);
    // A chunk size of 0 could hold no records, so the setting doesn't take it and stays at 1000.
    ds.SetBufferChunks(0);
    EXPECT_EQ(ds.BufferChunks(), 1000);
    EXPECT_TRUE(ds.ParamCheck());
    EXPECT_FALSE(ds.UniDirectional());
    EXPECT_FALSE(ds.ForcedRefresh());
    EXPECT_EQ(ds.Level(), -1);
    EXPECT_EQ(ds.Zone(), -1);
    EXPECT_EQ(ds.PrevRecordIndex(), -1);
    EXPECT_EQ(ds.UpdateRecordTypes(), 0b111u);
    EXPECT_EQ(ds.DicInterno(), nullptr);
    EXPECT_FALSE(ds.QSelect()->GoToFirstRecordOnExecute);
    // A transaction as owner is taken up in the same way as a connection.
    TIBCustomDataSet onTransaction(tr.get());
    EXPECT_EQ(onTransaction.Transaction(), tr.get());
}

TEST_F(Navigation, SettingsThatNeedAClosedDataSet) {
    auto ds = Open(QStringLiteral("select ID from IBD_ROWS where ID <= 3"));
    EXPECT_EQ(ErrorOf([&] { ds->SetUniDirectional(true); }), QStringLiteral("Dataset open"));
    TIBTransaction other;
    EXPECT_EQ(ErrorOf([&] { ds->SetTransaction(&other); }), QStringLiteral("Dataset open"));
    // The empty text is accepted when it is set; the error comes only on opening.
    auto empty = Query(QString());
    EXPECT_EQ(ErrorOf([&] { empty->Open(); }), QStringLiteral("Empty query"));
    // Running a select as a plain statement would leave its rows unread, so it is refused with a
    // pointer to Open.
    EXPECT_EQ(ErrorOf([&] { ds->InternalExecQuery(); }),
              QStringLiteral("use Open for a Select Statement"));
}

TEST_F(Navigation, UniDirectionalReadsForward) {
    auto ds = Query(QStringLiteral("select ID from IBD_ROWS order by ID"));
    // Has to come before Open, as an open dataset refuses the change.
    ds->SetUniDirectional(true);
    ds->Open();
    int n = 0;
    // The assertion evaluates its arguments once, so the increment inside it both gives the
    // expected ID and counts the rows.
    for (; !ds->Eof(); ds->Next())
        ASSERT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), ++n);
    EXPECT_EQ(n, 2500);
}

} // namespace

namespace {

// Keeps the IDs of the rows it is given.
class IdsOut : public TIBBatchOutput {
public:
    void Ready() override {}
    // Runs for each row with the row's columns in Area. The test expects all three rows while the
    // answer is true.
    bool WriteColumns() override {
        ids.push_back(Area()->ByName(QStringLiteral("ID"))->GetAsLong());
        return true;
    }
    std::vector<int> ids;
};

TEST_F(Navigation, BatchOutputReadsThroughItsOwnStatementAndLeavesTheCursor) {
    auto ds = Open(QStringLiteral("select ID, NAME from IBD_ROWS where ID <= 3 order by ID"));
    // Moves off the first record, so that a batch which rewound or used up the dataset's own
    // cursor would show in the checks below: still on 2 afterwards, and 3 comes next.
    ds->Next();
    IdsOut out;
    ds->InternalBatchOutput(out);
    EXPECT_EQ(out.ids, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(ds->Active());
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    ds->Next();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
}

} // namespace
