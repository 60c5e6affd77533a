// Rows for grids over a dataset that fetches from a forward-only source as it goes (as a
// SQL cursor does): painting, Locate and Lookup fetch only as far as they need.

#include "Probe.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <algorithm>
#include <vector>

namespace {

// A read-only dataset over a source of `total` rows (ID = 1..total) that produces one row
// per fetch and keeps what it fetched. `produced` counts the rows taken from the source.
class StreamTable : public TDataSet {
public:
    explicit StreamTable(int total) : total_(total) {}
    // Closing has to happen here: once the base destructor runs, virtual calls no longer reach
    // this class, and its InternalClose and FreeRecordBuffer would be skipped.
    ~StreamTable() override { Close(); }

    int produced = 0;

protected:
    // Holds no field values, just the zero-based position of the row in ids_; -1 stands for no
    // record.
    struct Buffer {
        int index = -1;
        TBookmarkFlag flag = bfCurrent;
    };
    static Buffer* Buf(TRecordBuffer b) { return static_cast<Buffer*>(b); }

    TRecordBuffer AllocRecordBuffer() override { return new Buffer; }
    // The cast back to Buffer gives delete the type that was allocated, and the caller's handle is
    // cleared.
    void FreeRecordBuffer(TRecordBuffer& b) override {
        delete Buf(b);
        b = nullptr;
    }
    void InternalInitRecord(TRecordBuffer b) override { Buf(b)->index = -1; }
    // cur_ runs from -1, before the first row, to Fetched(), after the last. Any mode other than
    // next and prior reads the row where cur_ already is.
    TGetResult GetRecord(TRecordBuffer b, TGetMode mode, bool) override {
        if (mode == gmNext) {
            // Takes a row from the source just when the next one is not held yet. At the end
            // nothing more arrives: with 3 rows and cur_ at 2, the clamp below gives 3, which is
            // reported as grEOF.
            if (cur_ + 1 >= Fetched())
                FetchUpTo(cur_ + 1);
            cur_ = std::min(cur_ + 1, Fetched());
        } else if (mode == gmPrior) {
            // From the position after the last row, one step back lands on the last row; it never
            // goes below -1.
            cur_ = std::max(std::min(cur_, Fetched()) - 1, -1);
        }
        if (cur_ < 0)
            return grBOF;
        if (cur_ >= Fetched())
            return grEOF;
        Buf(b)->index = cur_;
        Buf(b)->flag = bfCurrent;
        return grOK;
    }
    // Fetches nothing itself. The definitions come first because default fields are created from
    // them, and binding needs the fields to exist.
    void InternalOpen() override {
        InitFieldDefs();
        if (DefaultFields())
            CreateFields();
        BindFields(true);
        open_ = true;
    }
    void InternalClose() override {
        open_ = false;
        // Dropping the rows also restarts the source, since the next identity is worked out from
        // how many are held.
        ids_.clear();
        cur_ = -1;
    }
    bool IsCursorOpen() const override { return open_; }
    void InternalFirst() override { cur_ = -1; }
    void InternalLast() override {
        // The end can be reached only by reading everything. The cursor is then left after the
        // last row, so that a prior read returns it.
        FetchUpTo(total_);
        cur_ = Fetched();
    }
    void InternalInitFieldDefs() override {
        FieldDefs().Clear();
        FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    }
    void InternalDelete() override { DatabaseError(SDataSetReadOnly()); }
    void InternalAddRecord(TRecordBuffer, bool) override { DatabaseError(SDataSetReadOnly()); }
    // A bookmark is the row position as four little-endian bytes. Positions stay valid while the
    // dataset is open, since rows are only added at the end.
    void InternalGotoBookmark(const TBookmark& bookmark) override {
        cur_ = qFromLittleEndian<qint32>(bookmark.constData());
    }
    void InternalSetToRecord(TRecordBuffer b) override { cur_ = Buf(b)->index; }
    TBookmark GetBookmarkData(TRecordBuffer b) override {
        TBookmark bookmark(sizeof(qint32), Qt::Uninitialized);
        qToLittleEndian<qint32>(Buf(b)->index, bookmark.data());
        return bookmark;
    }
    void SetBookmarkData(TRecordBuffer b, const TBookmark& bookmark) override {
        Buf(b)->index = qFromLittleEndian<qint32>(bookmark.constData());
    }
    TBookmarkFlag GetBookmarkFlag(TRecordBuffer b) override { return Buf(b)->flag; }
    void SetBookmarkFlag(TRecordBuffer b, TBookmarkFlag flag) override { Buf(b)->flag = flag; }
    // The field is ignored because ID is the single column; a buffer without a record reads as
    // null.
    QVariant GetFieldData(TField*, TRecordBuffer b) override {
        return Buf(b)->index < 0 ? Null() : QVariant(ids_[static_cast<size_t>(Buf(b)->index)]);
    }
    void SetFieldData(TField*, TRecordBuffer, const QVariant&) override {
        DatabaseError(SDataSetReadOnly());
    }
    bool GetCanModify() const override { return false; }
    int RecNo() override { return HasActiveRecord() ? Buf(ActiveBuffer())->index + 1 : 0; }
    // Counts the rows fetched so far, not the size of the source, so it grows as the cursor or a
    // grid moves on.
    int RecordCount() override { return Fetched(); }
    int GetFetchedRowCount() override { return Fetched(); }
    bool GetAllRowsFetched() override { return Fetched() == total_; }
    int DoFetchRows(int upToRow) override {
        FetchUpTo(upToRow);
        return Fetched();
    }
    // Refuses a row that is not held instead of fetching it, and leaves cur_ alone, so painting
    // neither reads ahead nor moves the cursor.
    bool GetRow(int row, TRecordBuffer b) override {
        if (row < 0 || row >= Fetched())
            return false;
        Buf(b)->index = row;
        Buf(b)->flag = bfCurrent;
        return true;
    }
    int GetCurrentRow() override { return Buf(ActiveBuffer())->index; }

private:
    int Fetched() const { return static_cast<int>(ids_.size()); }
    void FetchUpTo(int row) {
        // The row is zero-based, so asking for 49 stops with 50 rows held. A row already held
        // costs nothing, and a request past the end stops at total_.
        while (Fetched() <= row && Fetched() < total_) {
            ids_.push_back(Fetched() + 1);
            ++produced;
        }
    }

    int total_;
    std::vector<int> ids_;
    int cur_ = -1;
    bool open_ = false;
};

struct StreamGrid {
    explicit StreamGrid(int total) : table(total) {
        source.SetDataSet(&table);
        link.SetDataSource(&source);
        table.Open();
    }
    // Reads one row in place, as a grid does when painting; -1 means the row cannot be shown, and
    // no real ID has that value.
    int IdAt(int row) {
        TRowScope scope(link, row);
        return scope.Valid() ? table.FieldByName(QStringLiteral("ID"))->AsInteger() : -1;
    }
    int Id() { return table.FieldByName(QStringLiteral("ID"))->AsInteger(); }

    // Declared first and so destroyed last, after the link and the source that refer to it.
    StreamTable table;
    TDataSource source;
    TDataLink link;
};

TEST(RowFetch, PaintingAWindowFetchesOnlyUpToItsLastRow) {
    Log events; // outlives the table, whose closing it hears
    StreamGrid g(100000);
    EXPECT_EQ(g.table.produced, 1); // opening reads the first record
    EXPECT_EQ(g.link.RowCount(), 1);
    EXPECT_FALSE(g.link.AllRowsFetched());
    LogEvents(&g.table, &events);

    // The grid shows rows 20..49: it asks for them, then reads each in place.
    EXPECT_EQ(g.link.FetchRows(49), 50);
    for (int row = 20; row < 50; ++row)
        ASSERT_EQ(g.IdAt(row), row + 1);
    EXPECT_EQ(g.table.produced, 50);
    EXPECT_EQ(g.IdAt(50), -1); // not fetched yet: no row, and no fetch behind the grid's back
    EXPECT_EQ(g.table.produced, 50);
    EXPECT_EQ(g.link.CurrentRow(), 0);
    EXPECT_EQ(g.Id(), 1);
    EXPECT_TRUE(events.empty());

    // Moving on needs the next row only.
    g.table.MoveBy(60);
    EXPECT_EQ(g.Id(), 61);
    // Row 0 plus 60 is row 60, whose ID is 61; eleven rows are added to the 50 already held.
    EXPECT_EQ(g.table.produced, 61);
    EXPECT_EQ(g.link.CurrentRow(), 60);
}

TEST(RowFetch, LocateAndLookupFetchOnlyAsFarAsTheMatch) {
    Log events;
    StreamGrid g(100000);
    LogEvents(&g.table, &events);
    // Reads forward to the match, 700 rows, without moving the current record or firing scroll
    // events.
    EXPECT_EQ(g.table.Lookup(QStringLiteral("ID"), 700, QStringLiteral("ID")).toInt(), 700);
    EXPECT_EQ(g.table.produced, 700);
    EXPECT_EQ(g.Id(), 1);
    EXPECT_TRUE(events.empty());

    // Continues from the 700 rows already held, so the total becomes 1500 and not 2200. However
    // many rows are passed over, the move gives a single pair of scroll events.
    EXPECT_TRUE(g.table.Locate(QStringLiteral("ID"), 1500));
    EXPECT_EQ(g.Id(), 1500);
    EXPECT_EQ(g.table.produced, 1500);
    EXPECT_EQ(events, (Log{"BeforeScroll", "AfterScroll"}));

    // A miss has to read everything; the cursor stays.
    events.clear();
    // Identities start at 1, so 0 cannot match and the search runs through the whole source.
    EXPECT_FALSE(g.table.Locate(QStringLiteral("ID"), 0));
    EXPECT_EQ(g.table.produced, 100000);
    EXPECT_TRUE(g.link.AllRowsFetched());
    EXPECT_EQ(g.Id(), 1500);
    EXPECT_TRUE(events.empty());
}

} // namespace
