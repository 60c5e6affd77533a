// The record cache alone: layout and stored forms, chunked growth, fetching on demand,
// moving, visibility and the acceptor loop. Rows come from a fake source that fills
// client result areas the way the client library does.

#include "fbaccess/IBRecordCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// One client result column with its own data and indicator buffers.
struct FakeVar {
    FakeVar(short type, short scale, short length, bool nullable)
        : data(static_cast<std::size_t>(length) + (type == SQL_VARYING ? 2 : 0)) {
        std::memset(&var, 0, sizeof var);
        var.sqltype = static_cast<short>(type | (nullable ? 1 : 0));
        var.sqlscale = scale;
        var.sqllen = length;
    }
    void Bind() {
        var.sqldata = data.data();
        var.sqlind = &indicator;
    }
    template <class T> void Set(T v) {
        std::memcpy(data.data(), &v, sizeof v);
        indicator = 0;
    }
    void SetText(const std::string& s) {
        if ((var.sqltype & ~1) == SQL_VARYING) {
            const auto n = static_cast<std::uint16_t>(s.size());
            std::memcpy(data.data(), &n, 2);
            std::memcpy(data.data() + 2, s.data(), s.size());
        } else {
            std::memset(data.data(), ' ', data.size());
            std::memcpy(data.data(), s.data(), s.size());
        }
        indicator = 0;
    }
    void SetNull() { indicator = -1; }

    XSQLVAR var;
    std::vector<char> data;
    ISC_SHORT indicator = 0;
};

// A result area of columns; the variables are copied out in a row, as XSQLDA holds them.
struct FakeRow {
    std::vector<FakeVar> cols;
    std::vector<XSQLVAR> vars;

    FakeVar& Add(short type, short scale, short length, bool nullable = true) {
        cols.emplace_back(type, scale, length, nullable);
        return cols.back();
    }
    const XSQLVAR* Vars() {
        vars.clear();
        for (FakeVar& c : cols) {
            c.Bind();
            vars.push_back(c.var);
        }
        return vars.data();
    }
    std::vector<IBColumnDesc> Descs(int dbKeyColumn = -1) const {
        std::vector<IBColumnDesc> d;
        for (std::size_t i = 0; i < cols.size(); ++i)
            d.push_back({cols[i].var.sqltype, cols[i].var.sqlscale, cols[i].var.sqllen,
                         static_cast<int>(i) == dbKeyColumn});
        return d;
    }
};

// A source of rows "ID" = 1..count (INTEGER) and "NAME" = "N<id>" (VARCHAR(10)).
struct CountingSource {
    explicit CountingSource(int count) : count(count) {
        row.Add(SQL_LONG, 0, 4, false);
        row.Add(SQL_VARYING, 0, 10);
        layout = IBRecordLayout(row.Descs());
    }
    IBRecordCache::RowSource Source() {
        return [this](std::byte* record, int n) {
            ++calls;
            if (served == count)
                return false;
            ++served;
            row.cols[0].Set<ISC_LONG>(served);
            row.cols[1].SetText("N" + std::to_string(served));
            layout.StoreRow(record, n, row.Vars());
            return true;
        };
    }

    int count;
    int served = 0;
    int calls = 0;
    FakeRow row;
    IBRecordLayout layout;
};

int IdOf(const IBRecordLayout& layout, const std::byte* record) {
    return StoredInt32(record, layout.Column(1));
}

struct Cursor {
    explicit Cursor(int rows, int chunks = 1000, bool uni = false) : source(rows) {
        cache.Open(source.layout, chunks, uni, source.Source());
        buffer.resize(static_cast<std::size_t>(source.layout.RecordSize()));
    }
    IBGetResult Get(IBGetMode mode, const IBRecordCache::Acceptor& accept = {}) {
        return cache.GetRecord(mode, buffer.data(), accept);
    }
    int Id() const { return IdOf(cache.Layout(), buffer.data()); }

    CountingSource source;
    IBRecordCache cache;
    std::vector<std::byte> buffer;
};

// A row of every kind of column, one of them null.
FakeRow EveryType() {
    FakeRow row;
    row.Add(SQL_VARYING, 0, 20).SetText("hola");
    row.Add(SQL_TEXT, 0, 5).SetText("ab");
    row.Add(SQL_DOUBLE, 0, 8).Set<double>(2.5);
    row.Add(SQL_FLOAT, 0, 4).Set<float>(0.25f);
    row.Add(SQL_SHORT, 0, 2).Set<ISC_SHORT>(-7);
    row.Add(SQL_LONG, -2, 4).Set<ISC_LONG>(12345); // 123.45
    row.Add(SQL_INT64, 0, 8).Set<ISC_INT64>(1LL << 40);
    row.Add(SQL_INT64, -6, 8).Set<ISC_INT64>(-1500000);             // -1.5
    row.Add(SQL_TIMESTAMP, 0, 8).Set<ISC_TIMESTAMP>({0, 36000000}); // 1858-11-17 01:00
    row.Add(SQL_TYPE_DATE, 0, 4).Set<ISC_DATE>(15018);              // 1899-12-30
    row.Add(SQL_TYPE_TIME, 0, 4).Set<ISC_TIME>(123456789);          // 3:25:45.678(9)
    row.Add(SQL_BLOB, 0, 8).Set<ISC_QUAD>({0x11, 0x22});
    row.Add(SQL_LONG, 0, 4).SetNull();
    row.Add(SQL_BOOLEAN, 0, 1).Set<char>(1);
    return row;
}

TEST(RecordLayout, StoresEveryTypeInItsOwnForm) {
    FakeRow row = EveryType();
    const IBRecordLayout layout(row.Descs());
    std::vector<std::byte> rec(static_cast<std::size_t>(layout.RecordSize()));
    layout.StoreRow(rec.data(), 7, row.Vars());
    const std::byte* r = rec.data();

    EXPECT_EQ(RecordHeader(r)->recordNumber, 7);
    EXPECT_EQ(layout.ColumnCount(), 14);
    EXPECT_EQ(layout.RecordSize() % 8, 0);
    EXPECT_EQ(RecordHeader(r)->savedOffset, IBNoSavedOffset);

    const IBColumnSlot* s = &layout.Column(1);
    EXPECT_EQ(s->dataSize, 20);
    EXPECT_EQ(ColumnState(r, 1), 4);
    EXPECT_EQ(std::memcmp(r + s->dataOffset, "hola", 4), 0);
    EXPECT_EQ(ColumnState(r, 2), 5);
    EXPECT_EQ(std::memcmp(r + layout.Column(2).dataOffset, "ab   ", 5), 0);
    EXPECT_EQ(StoredDouble(r, layout.Column(3)), 2.5);
    EXPECT_EQ(StoredDouble(r, layout.Column(4)), 0.25);
    EXPECT_EQ(layout.Column(5).dataSize, 4);
    EXPECT_EQ(StoredInt32(r, layout.Column(5)), -7);
    EXPECT_EQ(StoredInt64(r, layout.Column(6)), 1234500); // currency: ten-thousandths
    EXPECT_EQ(StoredInt64(r, layout.Column(7)), 1LL << 40);
    EXPECT_DOUBLE_EQ(StoredDouble(r, layout.Column(8)), -1.5);
    EXPECT_EQ(StoredDouble(r, layout.Column(9)), FirebirdToTimeStampDays * MSecsPerDay + 3600000);
    EXPECT_EQ(StoredInt32(r, layout.Column(10)), 693594); // the run-time library's DateDelta
    EXPECT_EQ(StoredInt32(r, layout.Column(11)), 12345678);
    EXPECT_EQ(layout.Column(12).dataSize, 8);
    EXPECT_EQ(std::memcmp(r + layout.Column(12).dataOffset, row.cols[11].data.data(), 8), 0);
    EXPECT_TRUE(ColumnIsNull(r, 13));
    EXPECT_FALSE(ColumnIsNull(r, 12));
    EXPECT_EQ(layout.Column(14).dataSize, 1);
    EXPECT_EQ(static_cast<char>(r[layout.Column(14).dataOffset]), 1);
}

// The client's result area over a fake row: Fetch writes each value and indicator where
// the area's variables point, as isc_dsql_fetch does.
struct FakeArea {
    explicit FakeArea(FakeRow& row) : bytes(XSQLDA_LENGTH(static_cast<int>(row.cols.size()))) {
        XSQLDA* da = Get();
        da->version = SQLDA_VERSION1;
        da->sqln = da->sqld = static_cast<short>(row.cols.size());
        const XSQLVAR* vars = row.Vars();
        for (std::size_t i = 0; i < row.cols.size(); ++i)
            da->sqlvar[i] = vars[i];
    }
    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(bytes.data()); }
    void Fetch(const FakeRow& row) {
        for (std::size_t i = 0; i < row.cols.size(); ++i) {
            XSQLVAR& v = Get()->sqlvar[i];
            const FakeVar& c = row.cols[i];
            if (v.sqltype & 1)
                *v.sqlind = c.indicator;
            if (c.indicator != -1)
                std::memcpy(v.sqldata, c.data.data(), c.data.size());
        }
    }
    std::vector<char> bytes;
};

// Fetched straight into the record (the client writing what it can into the slots, the rest
// converted after), a row is stored as StoreRow stores it from the client's own buffers,
// with the DB key and a null in either form; the area's buffers are its own again after.
TEST(RecordLayout, TheClientWritingIntoTheRecordStoresWhatStoreRowStores) {
    for (const int nulled : {-1, 0, 1, 2, 5, 11}) {
        SCOPED_TRACE(nulled);
        FakeRow row = EveryType();
        row.Add(SQL_TEXT, 0, 8).SetText("\x01\x02\x03\x04\x05\x06\x07\x08");
        if (nulled >= 0)
            row.cols[static_cast<std::size_t>(nulled)].SetNull();
        const IBRecordLayout layout(row.Descs(static_cast<int>(row.cols.size()) - 1));
        const auto size = static_cast<std::size_t>(layout.RecordSize());
        std::vector<std::byte> stored(size), direct(size, std::byte{0x5A});
        layout.StoreRow(stored.data(), 3, row.Vars());

        FakeArea area(row);
        std::vector<XSQLVAR> before(area.Get()->sqlvar, area.Get()->sqlvar + row.cols.size());
        const auto fill = layout.FetchRow(direct.data(), 3, area.Get(), true, [&] {
            area.Fetch(row);
            return true;
        });
        EXPECT_EQ(fill, IBRecordLayout::Fill::Stored);
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(area.Get()->sqlvar[i].sqldata, before[i].sqldata);
            EXPECT_EQ(area.Get()->sqlvar[i].sqlind, before[i].sqlind);
        }
        const std::size_t head = sizeof(IBRecordHeader) + sizeof(IBColumnState) * row.cols.size();
        EXPECT_EQ(std::memcmp(stored.data(), direct.data(), head), 0);
        for (int j = 1; j <= layout.ColumnCount(); ++j) {
            const IBColumnSlot& slot = layout.Column(j);
            const bool fourBytes = slot.form == IBStoredForm::Int32 ||
                                   slot.form == IBStoredForm::DateDays ||
                                   slot.form == IBStoredForm::TimeMSecs;
            const auto used = static_cast<std::size_t>(slot.form == IBStoredForm::Text
                                                           ? ColumnState(stored.data(), j)
                                                       : fourBytes ? 4
                                                                   : slot.dataSize);
            if (!ColumnIsNull(stored.data(), j)) {
                EXPECT_EQ(std::memcmp(stored.data() + slot.dataOffset,
                                      direct.data() + slot.dataOffset, used),
                          0)
                    << "column " << j;
            }
        }
    }
}

// A statement whose columns are no longer those the layout was made from (prepared again):
// the client must not write into the record by the old slots. A text longer than its slot,
// an integer grown to 64 bits as the last column, a column now nullable and null: each is
// stored within its slot, converted as a refreshed row is, and nothing past the record is
// written; the area's buffers are its own again.
TEST(RecordLayout, AnAreaThatNoLongerDescribesTheLayoutIsNeverWrittenIntoTheRecord) {
    struct Case {
        const char* name;
        short firstType, firstLength, lastType, lastLength;
        bool lastNullable;
        void (*fill)(FakeRow& row);
        void (*check)(const IBRecordLayout& layout, const std::byte* record);
    };
    const Case cases[] = {
        {"text longer than its slot", SQL_TEXT, 12, SQL_LONG, 4, false,
         [](FakeRow& row) {
             row.cols[0].SetText("ABCDEFGHIJKL");
             row.cols[1].Set<ISC_LONG>(77);
         },
         [](const IBRecordLayout& layout, const std::byte* record) {
             ASSERT_EQ(ColumnState(record, 1), 4);
             EXPECT_EQ(std::memcmp(record + layout.Column(1).dataOffset, "ABCD", 4), 0);
             EXPECT_EQ(StoredInt32(record, layout.Column(2)), 77);
         }},
        {"integer grown to 64 bits", SQL_TEXT, 4, SQL_INT64, 8, false,
         [](FakeRow& row) {
             row.cols[0].SetText("abcd");
             row.cols[1].Set<ISC_INT64>(-5);
         },
         [](const IBRecordLayout& layout, const std::byte* record) {
             EXPECT_EQ(std::memcmp(record + layout.Column(1).dataOffset, "abcd", 4), 0);
             EXPECT_EQ(StoredInt32(record, layout.Column(2)), -5);
         }},
        {"now nullable and null", SQL_TEXT, 4, SQL_LONG, 4, true,
         [](FakeRow& row) {
             row.cols[0].SetText("abcd");
             row.cols[1].Set<ISC_LONG>(12345);
             row.cols[1].SetNull();
         },
         [](const IBRecordLayout&, const std::byte* record) {
             EXPECT_TRUE(ColumnIsNull(record, 2));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRow made; // what the layout was made from: CHAR(4), INTEGER NOT NULL
        made.Add(SQL_TEXT, 0, 4);
        made.Add(SQL_LONG, 0, 4, false);
        const IBRecordLayout layout(made.Descs());
        FakeRow now;
        now.Add(c.firstType, 0, c.firstLength);
        now.Add(c.lastType, 0, c.lastLength, c.lastNullable);
        c.fill(now);
        FakeArea area(now);
        const std::vector<XSQLVAR> before(area.Get()->sqlvar, area.Get()->sqlvar + 2);
        const auto size = static_cast<std::size_t>(layout.RecordSize());
        constexpr std::size_t guard = 16;
        std::vector<std::byte> record(size + guard, std::byte{0x5A});
        const auto fill = layout.FetchRow(record.data(), 0, area.Get(), true, [&] {
            area.Fetch(now);
            return true;
        });
        ASSERT_EQ(fill, IBRecordLayout::Fill::Stored);
        for (std::size_t i = size; i < size + guard; ++i)
            ASSERT_EQ(record[i], std::byte{0x5A}) << "written past the record at " << i - size;
        c.check(layout, record.data());
        for (std::size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(area.Get()->sqlvar[i].sqldata, before[i].sqldata);
            EXPECT_EQ(area.Get()->sqlvar[i].sqlind, before[i].sqlind);
        }
    }
}

TEST(RecordLayout, EmptyVarcharIsStoredEmptyNotNull) {
    FakeRow row;
    row.Add(SQL_VARYING, 0, 10).SetText("");
    const IBRecordLayout layout(row.Descs());
    std::vector<std::byte> rec(static_cast<std::size_t>(layout.RecordSize()));
    layout.StoreRow(rec.data(), 0, row.Vars());
    EXPECT_FALSE(ColumnIsNull(rec.data(), 1));
    EXPECT_EQ(ColumnState(rec.data(), 1), 0);
}

TEST(RecordLayout, DBKeyColumnFillsTheHeaderAndLeavesItsSlotEmpty) {
    FakeRow row;
    row.Add(SQL_LONG, 0, 4).Set<ISC_LONG>(5);
    row.Add(SQL_TEXT, 0, 8).SetText("\x01\x02\x03\x04\x05\x06\x07\x08");
    const IBRecordLayout layout(row.Descs(1));
    EXPECT_EQ(layout.DBKeyColumn(), 1);
    std::vector<std::byte> rec(static_cast<std::size_t>(layout.RecordSize()));
    layout.StoreRow(rec.data(), 0, row.Vars());
    const std::uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(RecordHeader(rec.data())->dbKey, key, 8), 0);
    EXPECT_EQ(layout.Column(2).dataSize, 0);
    // The model record: every column null, no number yet.
    EXPECT_TRUE(ColumnIsNull(layout.ModelRecord(), 1));
    EXPECT_EQ(RecordHeader(layout.ModelRecord())->recordNumber, -1);
}

TEST(RecordCache, EmptyResult) {
    Cursor c(0);
    EXPECT_EQ(c.Get(IBGetMode::Next), IBGetResult::EOF_);
    EXPECT_EQ(RecordHeader(c.buffer.data())->bookmarkFlag, IBBookmarkFlag::EOF_);
    EXPECT_EQ(c.cache.VisibleCount(), 0);
    EXPECT_TRUE(c.cache.Exhausted());
    c.cache.First();
    EXPECT_EQ(c.Get(IBGetMode::Prior), IBGetResult::BOF);
    c.cache.Last();
    EXPECT_EQ(c.Get(IBGetMode::Prior), IBGetResult::BOF);
}

TEST(RecordCache, FetchesOnlyWhatMovingNeedsAndGrowsByWholeChunks) {
    Cursor c(2500, 1000);
    EXPECT_EQ(c.source.calls, 0);
    ASSERT_EQ(c.Get(IBGetMode::Next), IBGetResult::OK);
    EXPECT_EQ(c.source.calls, 1);
    EXPECT_EQ(c.cache.FetchedCount(), 1);

    int seen = 1;
    while (c.Get(IBGetMode::Next) == IBGetResult::OK)
        EXPECT_EQ(c.Id(), ++seen);
    EXPECT_EQ(seen, 2500);
    EXPECT_EQ(c.cache.FetchedCount(), 2500);
    EXPECT_TRUE(c.cache.Exhausted());
    // Records of the first chunk kept their contents while the cache grew.
    for (int n : {0, 999, 1000, 1999, 2000, 2499}) {
        EXPECT_EQ(IdOf(c.cache.Layout(), c.cache.Record(n)), n + 1);
        EXPECT_EQ(RecordHeader(c.cache.Record(n))->recordNumber, n);
    }
    // Past the end the cursor stays on the end; going back reads the cache only.
    const int calls = c.source.calls;
    ASSERT_EQ(c.Get(IBGetMode::Prior), IBGetResult::OK);
    EXPECT_EQ(c.source.calls, calls);
}

TEST(RecordCache, CurrentBeyondTheCacheFetchesUpToIt) {
    Cursor c(50);
    c.cache.SetCurrentIndex(30);
    ASSERT_EQ(c.Get(IBGetMode::Current), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 31);
    EXPECT_EQ(c.cache.FetchedCount(), 31);
    c.cache.SetCurrentIndex(80); // past the last row: the last one
    ASSERT_EQ(c.Get(IBGetMode::Current), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 50);
}

TEST(RecordCache, MovesBothWaysAndStopsAtTheEnds) {
    Cursor c(3);
    c.cache.Last();
    EXPECT_EQ(c.cache.CurrentIndex(), 3);
    ASSERT_EQ(c.Get(IBGetMode::Prior), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 3);
    ASSERT_EQ(c.Get(IBGetMode::Prior), IBGetResult::OK);
    ASSERT_EQ(c.Get(IBGetMode::Prior), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 1);
    EXPECT_EQ(c.Get(IBGetMode::Prior), IBGetResult::BOF);
    EXPECT_EQ(c.cache.CurrentIndex(), -1);
    EXPECT_EQ(c.Get(IBGetMode::Current), IBGetResult::BOF);
    ASSERT_EQ(c.Get(IBGetMode::Next), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 1);
    ASSERT_EQ(c.Get(IBGetMode::Current), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 1);
}

TEST(RecordCache, ARefusedCurrentRecordMovesBackToTheNearestAccepted) {
    Cursor c(10);
    c.cache.FetchAll();
    const auto even = [&] { return c.Id() % 2 == 0; };
    c.cache.SetCurrentIndex(6); // id 7
    ASSERT_EQ(c.Get(IBGetMode::Current, even), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 6);
    ASSERT_EQ(c.Get(IBGetMode::Next, even), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 8);
    c.cache.First();
    ASSERT_EQ(c.Get(IBGetMode::Next, even), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 2);
    EXPECT_EQ(c.Get(IBGetMode::Prior, even), IBGetResult::BOF);
    c.cache.SetCurrentIndex(0); // id 1 refused, nothing before it
    EXPECT_EQ(c.Get(IBGetMode::Current, even), IBGetResult::BOF);
}

TEST(RecordCache, SkipsRecordsThatAreNotVisible) {
    Cursor c(5);
    c.cache.FetchAll();
    RecordHeader(c.cache.MutableRecord(1))->updateStatus = IBUpdateStatus::Deleted;
    RecordHeader(c.cache.MutableRecord(3))->cachedStatus = IBCachedStatus::Deleted;
    c.cache.SetDeletedCount(2);
    EXPECT_EQ(c.cache.VisibleCount(), 3);
    std::vector<int> ids;
    c.cache.First();
    while (c.Get(IBGetMode::Next) == IBGetResult::OK)
        ids.push_back(c.Id());
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 5}));
    ids.clear();
    c.cache.Last();
    while (c.Get(IBGetMode::Prior) == IBGetResult::OK)
        ids.push_back(c.Id());
    EXPECT_EQ(ids, (std::vector<int>{5, 3, 1}));
    // Deleted cached records show when asked for; the old-value state shows them all.
    c.cache.SetUpdateRecordTypes(1u << static_cast<unsigned>(IBCachedStatus::Deleted));
    c.cache.First();
    ASSERT_EQ(c.Get(IBGetMode::Next), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 4);
    c.cache.SetShowAll(true);
    c.cache.First();
    ASSERT_EQ(c.Get(IBGetMode::Next), IBGetResult::OK);
    EXPECT_EQ(c.Id(), 1);
}

TEST(RecordCache, UniDirectionalKeepsTwoRecords) {
    Cursor c(5, 1000, true);
    std::vector<int> ids;
    while (c.Get(IBGetMode::Next) == IBGetResult::OK)
        ids.push_back(c.Id());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(IdOf(c.cache.Layout(), c.cache.Record(4)), 5);
    EXPECT_EQ(IdOf(c.cache.Layout(), c.cache.Record(3)), 4);
}

TEST(RecordCache, ASourceThatFailsLeavesTheCountAsItWas) {
    Cursor c(5);
    bool fail = false;
    auto inner = c.source.Source();
    c.cache.Open(c.source.layout, 10, false, [&](std::byte* r, int n) {
        if (fail)
            throw std::runtime_error("fetch failed");
        return inner(r, n);
    });
    ASSERT_EQ(c.Get(IBGetMode::Next), IBGetResult::OK);
    fail = true;
    EXPECT_THROW(c.Get(IBGetMode::Next), std::runtime_error);
    EXPECT_EQ(c.cache.FetchedCount(), 1);
    EXPECT_EQ(c.cache.CurrentIndex(), 0);
}

// Rows fetched ahead wait in the store past the last row counted: a record placed there
// meanwhile (an insert with cached updates) takes its place and the rows waiting come after
// it, in order, across chunks.
TEST(RecordCache, ARecordPlacedWhileRowsWaitAheadComesBeforeThem) {
    Cursor c(3000, 1000);
    c.cache.Open(c.source.layout, 1000, false, c.source.Source(), IBRecordCache::AheadRows);
    for (int i = 0; i < 900; ++i)
        ASSERT_EQ(c.Get(IBGetMode::Next), IBGetResult::OK);
    ASSERT_GT(c.source.served, 900); // a batch waits
    const int end = c.cache.FetchedCount();
    std::byte* placed = c.cache.MutableRecord(end);
    c.source.layout.InitRecord(placed);
    RecordHeader(placed)->recordNumber = end;
    const ISC_LONG marker = -1;
    std::memcpy(placed + c.source.layout.Column(1).dataOffset, &marker, sizeof marker);
    ColumnState(placed, 1) = 0;
    c.cache.AddRecord();
    c.cache.FetchAll();
    ASSERT_EQ(c.cache.FetchedCount(), 3001);
    for (int n = 0; n < 3001; ++n) {
        const int expected = n < end ? n + 1 : n == end ? -1 : n;
        ASSERT_EQ(IdOf(c.cache.Layout(), c.cache.Record(n)), expected) << "record " << n;
        EXPECT_EQ(RecordHeader(c.cache.Record(n))->recordNumber, n);
    }
}

// Every byte of record n, so that a record written over or left unwritten shows.
std::byte PatternByte(int n, int i) {
    return static_cast<std::byte>((n * 131 + i * 7 + 1) & 0xFF);
}

// The store's pages come in growing steps per chunk; wherever a result ends, every record
// written reads back as it was, while the store grows and after.
TEST(RecordStore, EveryRecordReadsBackWhereverTheResultEnds) {
    struct Case {
        const char* name;
        int recordSize;
        int chunkRecords;
        int rows;
        bool backwards; // the last record written first (chunks skipped, then filled)
    };
    // 1000-byte records: 32 in the heap head, then the first step of the chunk holds 65.5.
    const Case cases[] = {
        {"inside the head", 1000, 1000, 20, false},
        {"just after the first step", 1000, 1000, 32 + 66, false},
        {"within the second step", 1000, 1000, 32 + 100, false},
        {"ending on a step exactly", 1024, 1000, 32 + 64, false},
        {"one whole chunk and one row", 1000, 1000, 32 + 1001, false},
        {"several chunks", 1000, 1000, 32 + 3500, false},
        {"chunks larger than a huge page", 4096, 1000, 8 + 2600, false},
        {"written from the last record back", 1000, 1000, 32 + 2500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IBRecordStore store(c.recordSize, c.chunkRecords, false);
        const auto fill = [&](int n) {
            std::byte* r = store.Slot(n);
            for (int i = 0; i < c.recordSize; ++i)
                r[i] = PatternByte(n, i);
        };
        if (c.backwards) {
            for (int n = c.rows - 1; n >= 0; --n)
                fill(n);
        } else {
            for (int n = 0; n < c.rows; ++n)
                fill(n);
        }
        EXPECT_GE(store.Capacity(), c.rows);
        int damaged = 0;
        for (int n = 0; n < c.rows; ++n) {
            const std::byte* r = store.Record(n);
            ASSERT_NE(r, nullptr) << "record " << n;
            for (int i = 0; i < c.recordSize; ++i)
                if (r[i] != PatternByte(n, i)) {
                    ++damaged;
                    break;
                }
        }
        EXPECT_EQ(damaged, 0);
    }
}

// A few wide records past the head: the slots not yet written read as zeroes (mapped pages),
// however far into the chunk.
TEST(RecordStore, SlotsPastTheRowsWrittenAreZeroed) {
    IBRecordStore store(1000, 1000, false);
    for (int n = 0; n < 40; ++n)
        store.Slot(n)[0] = std::byte{1};
    for (int n : {40, 97, 98, 500, 999})
        for (int i : {0, 500, 999})
            EXPECT_EQ(store.Slot(n)[i], std::byte{0}) << "record " << n << " byte " << i;
}

} // namespace
