#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <ibase.h>

#include "fbaccess/IBRowIndex.h"

// The record cache of the Firebird dataset, kept free of Qt and of any connection so that
// it can be tested alone: the layout of one cached record, the per-type storage of column
// values, the chunked store of fetched records and the cursor that walks it, fetching rows
// on demand. The dataset (IBCustomDataSet) plugs the select statement in as the row source
// and converts stored values to field values.

// Firebird 3 types that older ibase.h headers lack.
#ifndef SQL_BOOLEAN
#define SQL_BOOLEAN 32764
#endif

enum class IBBookmarkFlag : std::uint8_t { Current = 0, BOF = 1, EOF_ = 2, Inserted = 3 };
enum class IBCachedStatus : std::uint8_t {
    Unmodified = 0,
    Modified = 1,
    Inserted = 2,
    Deleted = 3,
    Uninserted = 4
};
// The platform's update status, in its order.
enum class IBUpdateStatus : std::uint8_t {
    Unmodified = 0,
    Modified = 1,
    Inserted = 2,
    Deleted = 3
};

constexpr std::uint32_t IBNoSavedOffset = 0xFFFFFFFFu;

// The head of one cached record; one state per column follows it, then the column data.
struct IBRecordHeader {
    std::int32_t recordNumber; // -1: a new record not yet placed
    std::uint32_t savedOffset;
    std::uint8_t dbKey[8];
    IBBookmarkFlag bookmarkFlag;
    IBCachedStatus cachedStatus;
    IBUpdateStatus updateStatus;
};

// A column's state in one record: null, or the bytes its value uses (text columns; 0 for
// the others).
using IBColumnState = std::int16_t;
constexpr IBColumnState IBNullColumn = -1;

// How a stored value reads; one per stored form of the type table.
enum class IBStoredForm {
    Text,
    Double,
    Int32,
    Currency,
    Int64,
    TimeStampMSecs,
    TimeMSecs,
    DateDays,
    Raw
};

// Access to a record's parts.
inline IBRecordHeader* RecordHeader(std::byte* record) {
    return reinterpret_cast<IBRecordHeader*>(record);
}
inline const IBRecordHeader* RecordHeader(const std::byte* record) {
    return reinterpret_cast<const IBRecordHeader*>(record);
}
// The state of column j (1-based) in a record.
inline IBColumnState& ColumnState(std::byte* record, int column) {
    return reinterpret_cast<IBColumnState*>(record + sizeof(IBRecordHeader))[column - 1];
}
inline IBColumnState ColumnState(const std::byte* record, int column) {
    return reinterpret_cast<const IBColumnState*>(record + sizeof(IBRecordHeader))[column - 1];
}
inline bool ColumnIsNull(const std::byte* record, int column) {
    return ColumnState(record, column) == IBNullColumn;
}

struct IBColumnSlot;

// How one column of the select's own row reaches its stored form, chosen once per column
// when the layout is made: the client's value and state already in the record need none (an
// integer, a double, a blob id, a BOOLEAN: the client writes them into the slot); the others
// are converted from the client's buffer by the column's own routine, no switch per value.
struct IBStoreStep {
    using Fn = void (*)(std::byte* record, IBColumnState& state, const XSQLVAR& var,
                        const IBColumnSlot& slot);
    Fn fn;
    int index; // 0-based column
};

// One column of the layout: its type and where its value lies in every record.
struct IBColumnSlot {
    std::int16_t sqlType; // nullable bit cleared
    std::int16_t scale;
    bool nullable;
    bool inPlace; // the client writes the value straight into the slot
    std::int16_t dataSize;
    std::int32_t dataOffset; // from the start of the record
    IBStoredForm form;       // FormOf(sqlType, scale), worked out once for the reads
    std::int64_t factor;     // currencies: ten-thousandths per unit of the column's scale
};

// What the cache needs to know of a select column to lay out its storage.
struct IBColumnDesc {
    short sqlType = 0; // may carry the nullable bit
    short scale = 0;
    short length = 0;
    bool isDBKey = false; // the column aliased "IB_INTERNAL_DBKEY"
};

// The layout of one cached record, built from the select's columns. A record is the
// header, one IBColumnState per column, then each column's value at its DataOffset (the
// column descriptions live once, in the layout):
//   VARYING, TEXT     the characters (the state gives the bytes used; no length prefix)
//   float types       a double
//   SHORT/LONG, INT64 scale 0: a 32-bit (SHORT/LONG) or 64-bit (INT64) integer;
//                     scale -1..-4: a currency (64-bit ten-thousandths); below: a double
//   TIMESTAMP         a double: milliseconds since 0001-01-01 less one day (time stamp)
//   TYPE_TIME         a 32-bit integer: milliseconds of the day
//   TYPE_DATE         a 32-bit integer: day number of the time-stamp calendar
//   others            the raw bytes (a blob's 8-byte identifier; BOOLEAN's byte)
// Records are a multiple of 8 bytes, so every header in a chunk is aligned.
class IBRecordLayout {
public:
    IBRecordLayout() : IBRecordLayout(std::vector<IBColumnDesc>{}) {}
    explicit IBRecordLayout(const std::vector<IBColumnDesc>& columns);

    int ColumnCount() const { return static_cast<int>(slots_.size()); }
    // Column j (1-based, as the field definitions map them).
    const IBColumnSlot& Column(int j) const { return slots_[static_cast<std::size_t>(j - 1)]; }
    // Bytes of one record.
    int RecordSize() const { return recordSize_; }
    int DBKeyColumn() const { return dbKeyColumn_; } // -1 when the select has none
    // The empty record: every column null, bookmark flag current, record number -1.
    const std::byte* ModelRecord() const { return model_.data(); }
    void InitRecord(std::byte* record) const;

    // Fills a record from the client's result area (the select's XSQLVARs, one per
    // column, in order, with buffers of their own): header as freshly fetched, values
    // converted to stored form by the routines chosen for the layout's columns.
    void StoreRow(std::byte* record, int recordNumber, const XSQLVAR* vars) const;
    // Whether the area has exactly the columns the layout was made from (count, types,
    // scales, lengths, nullability): only then may the client write into a record or a row
    // be stored by the layout's own routines.
    bool Describes(const XSQLDA* area) const;
    // One row of the area into a record; fetch() asks the client for it, false at the end.
    // With direct, while the area describes the layout, the client writes the values it
    // gives in their stored form and the null indicators into the record itself: the area's
    // buffers point there during fetch() only, and are its own again however it ends. An
    // area that no longer describes the layout gets the row into its own buffers, and each
    // column is converted as a refreshed row's is (a column that cannot be: Unconvertible).
    enum class Fill { Stored, End, Unconvertible };
    Fill FetchRow(std::byte* record, int recordNumber, XSQLDA* area, bool direct,
                  const std::function<bool()>& fetch) const;
    // One column's value (and state) from a result variable. A variable typed otherwise than
    // the column (a refresh statement's cast) is converted to the column's form where both
    // are numbers or both dates; false when it cannot be (text for a number): the record is
    // then left as it was.
    bool StoreValue(std::byte* record, int column, const XSQLVAR& var) const;
    // The DB key column's value into the record's header.
    static void StoreDBKey(std::byte* record, const XSQLVAR& var);

    static int DataSizeOf(short sqlType, short scale, short length);
    static IBStoredForm FormOf(short sqlType, short scale);

private:
    class DirectRow;
    // Before the client fills the record: the header as freshly fetched and every state
    // not null (a nullable column's state is the client's indicator).
    void BeginRow(std::byte* record, int recordNumber) const {
        std::memcpy(record, rowModel_.data(), rowModel_.size());
        RecordHeader(record)->recordNumber = recordNumber;
    }
    // After it: the columns the client could not write in their stored form.
    void FinishRow(std::byte* record, const XSQLVAR* vars) const;
    // Each column through StoreValue; false when one cannot be converted.
    bool StoreEachColumn(std::byte* record, int recordNumber, const XSQLDA* area) const;
    static IBStoreStep::Fn StepOf(const IBColumnDesc& column, bool inPlace);
    // The general conversion of StoreValue, for the kinds with no routine of their own.
    static void Checked(std::byte* record, IBColumnState& state, const XSQLVAR& var,
                        const IBColumnSlot& slot);
    static bool StoreInSlot(std::byte* record, const IBColumnSlot& slot, IBColumnState& state,
                            const XSQLVAR& var);

    std::vector<IBColumnDesc> columns_; // as the area described them
    std::vector<IBColumnSlot> slots_;
    std::vector<IBStoreStep> steps_;
    std::vector<std::byte> model_;
    std::vector<std::byte> rowModel_; // header and states of a fetched row before its values
    int recordSize_ = 0;
    int dbKeyColumn_ = -1;
};

// Typed reads of stored values (memcpy: values are not aligned).
std::int32_t StoredInt32(const std::byte* record, const IBColumnSlot& slot);
std::int64_t StoredInt64(const std::byte* record, const IBColumnSlot& slot);
double StoredDouble(const std::byte* record, const IBColumnSlot& slot);

// Time-stamp calendar conversions: Firebird day numbers count from 1858-11-17, the
// time-stamp calendar's from 0001-01-01 (day 1); times are in 1/10000 s.
constexpr int FirebirdToTimeStampDays = 678576;
constexpr double MSecsPerDay = 86400000.0;

// The fetched records, stored in chunks of a fixed number of records so that growing
// never moves a record. A unidirectional store keeps two records (n modulo 2).
class IBRecordStore {
public:
    IBRecordStore() = default;
    IBRecordStore(int recordSize, int chunkRecords, bool uniDirectional);

    // Record n, the store growing by whole chunks to hold it.
    std::byte* Slot(int n);
    // Record n when the store holds it with its pages already given, else null.
    std::byte* ReadySlot(int n);
    const std::byte* Record(int n) const;
    int Capacity() const {
        return (head_ ? headRecords_ : 0) + static_cast<int>(chunks_.size()) * chunkRecords_;
    }
    int RecordSize() const { return recordSize_; }

private:
    int recordSize_ = 0;
    int chunkRecords_ = 1;
    bool uniDirectional_ = false;
    // The first records live in a small block of the heap, so a small result (a catalogue
    // read, a look-up) never maps memory of its own: mapping, first writes and unmapping
    // (a TLB shootdown across the client's threads) cost more than reading it. Larger heap
    // blocks were tried: the allocator gives memory that size back to the system at close,
    // so the next result paid the first writes again.
    static constexpr int HeadBytes = 32 * 1024;
    int headRecords_ = 1;
    std::unique_ptr<std::byte[]> head_;
    // After it, chunks are carved from mappings that grow by doubling (up to RegionBytes),
    // aligned and advised for huge pages once a mapping holds one: on this kind of host the
    // first write to every small page costs more than storing the row, and unmapping one
    // mapping per chunk (a TLB shootdown each) cost more than the rest of closing. A chunk is
    // given its pages as it fills, in steps that double from one page of its mapping's kind
    // (FirstStepBytes of small pages, or one huge page) up to the whole chunk: a result that
    // ends early in a chunk of wide records is not given megabytes it never uses, and a long
    // fetch makes a few madvise calls per chunk (populating a range beats faulting its pages
    // in one by one).
    class Region {
    public:
        Region(std::size_t bytes, bool hugePages);
        Region(Region&& o) noexcept
            : base_(o.base_), mapped_(o.mapped_), data_(o.data_), bytes_(o.bytes_),
              hugePages_(o.hugePages_) {
            o.base_ = nullptr;
        }
        Region& operator=(Region&&) = delete;
        ~Region();
        std::byte* Data() const { return data_; }
        std::size_t Bytes() const { return bytes_; }
        bool HugePages() const { return hugePages_; }

    private:
        void* base_;
        std::size_t mapped_;
        std::byte* data_;
        std::size_t bytes_;
        bool hugePages_;
    };
    static constexpr std::size_t RegionBytes = std::size_t{16} << 20;
    static constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
    static constexpr std::size_t FirstStepBytes = 64 * 1024;

    std::size_t ChunkBytes() const;
    std::byte* AddChunk();
    // Gives the last chunk its pages up to at least end.
    void Populate(const std::byte* end);

    std::vector<Region> regions_;
    std::size_t regionUsed_ = 0; // chunks taken from the last region
    std::vector<std::byte*> chunks_;
    std::byte* populatedEnd_ = nullptr; // of the last chunk
};

enum class IBGetMode { Current, Next, Prior };
enum class IBGetResult { OK, BOF, EOF_, Error };

// The cursor over the cached records: the current index, the rows fetched so far and the
// visibility of each record. Rows come from the source on demand: it fills the record it
// is given and returns false once the select cursor is exhausted.
//
// Fetching ahead (Open's aheadRows above 1, never unidirectional): the source is asked for
// a batch of rows at a time (one, then twice as many each time up to aheadRows, fewer for
// wide records), and a row enters the cache (record count, record number) only when it is
// asked for, so everything seen from outside stays on demand. The rows of a batch are
// written where they will stay, the store's records past the last one counted, while the
// store has those records ready; the rest of the batch goes to a staging area and is copied
// in as it enters (the store grows only for rows that came). A record placed past the count
// (an insert) first moves the rows waiting in the store out to the staging area. A source
// that raises during the batch past its first row keeps its error until that row is asked
// for.
class IBRecordCache {
public:
    using RowSource = std::function<bool(std::byte* record, int recordNumber)>;
    // Decides whether the record just read (already in the output buffer) is shown.
    using Acceptor = std::function<bool()>;

    IBRecordCache() = default;
    void Open(IBRecordLayout layout, int bufferChunks, bool uniDirectional, RowSource source,
              int aheadRows = 1);
    // The rows a dataset fetches ahead.
    static constexpr int AheadRows = 256;
    void Close();
    bool IsOpen() const { return open_; }

    const IBRecordLayout& Layout() const { return layout_; }
    int CurrentIndex() const { return current_; }
    void SetCurrentIndex(int index) { current_ = index; }
    int FetchedCount() const { return recordCount_; }
    int DeletedCount() const { return deletedCount_; }
    void SetDeletedCount(int count) { deletedCount_ = count; }
    int VisibleCount() const { return recordCount_ - deletedCount_; }
    bool Exhausted() const { return exhausted_; }

    // Visibility: a record shows when its cached status is among the types (bit per
    // IBCachedStatus) and it is not an unchanged record marked deleted; in the old-value
    // state every record shows.
    void SetUpdateRecordTypes(unsigned types) {
        updateRecordTypes_ = types;
        rows_.Reset();
    }
    unsigned UpdateRecordTypes() const { return updateRecordTypes_; }
    void SetShowAll(bool showAll) {
        if (showAll != showAll_)
            rows_.Reset();
        showAll_ = showAll;
    }
    bool IsVisible(int index) const;
    bool AllVisible() const;

    // The record at / after / before the cursor, copied into out and the cursor moved
    // there; invisible records are skipped, and with an acceptor so are the records it
    // refuses (a refused current record makes the search go backwards).
    IBGetResult GetRecord(IBGetMode mode, std::byte* out, const Acceptor& accept);
    IBGetResult GetRecord(IBGetMode mode, std::byte* out) { return InternalGetRecord(mode, out); }
    void First() { current_ = -1; }
    // Counts the record an insert placed at FetchedCount().
    void AddRecord() { ++recordCount_; }
    // Empties the cache for the select run again: nothing fetched, nothing deleted, the
    // cursor before the first record; the layout and the row source stay.
    void Restart();
    void Last(); // every remaining row fetched; the cursor after the last
    // Fetches until record n is cached or the source ends; true when it is.
    bool FetchUpTo(int n);
    void FetchAll();

    // Bytes of the record chunks held now.
    std::size_t BytesHeld() const {
        return static_cast<std::size_t>(store_.Capacity()) *
               static_cast<std::size_t>(store_.RecordSize());
    }

    const std::byte* Record(int n) const { return store_.Record(n); }
    // A record to write: its row mark is worked out again.
    std::byte* MutableRecord(int n) {
        if (n >= recordCount_ && aheadPlaced_ > aheadNext_)
            StageAheadRows();
        rows_.Touch(n);
        return store_.Slot(n);
    }
    // Which records show as rows; the owner resets it when what decides that changes.
    IBRowIndex& Rows() { return rows_; }
    void ReadRecord(int n, std::byte* out) const;

private:
    IBGetResult InternalGetRecord(IBGetMode mode, std::byte* out);
    IBGetResult GetCurrent(std::byte* out);
    IBGetResult GetNext(std::byte* out);
    IBGetResult GetPrior(std::byte* out);
    IBGetResult SkipInvisible(IBGetMode mode, std::byte* out);
    bool FetchOne();
    // Fills the staging area from the source; false when the source gave no row.
    bool FetchAhead();
    // The rows fetched ahead into the store, moved to the staging area.
    void StageAheadRows();
    void ResetBuffer(std::byte* out, IBBookmarkFlag flag) const;

    static constexpr int AheadBytes = 64 * 1024; // at most, unless one record is larger

    IBRecordLayout layout_;
    IBRecordStore store_;
    RowSource source_;
    bool open_ = false;
    bool exhausted_ = true;
    bool showAll_ = false;
    int current_ = -1;
    int recordCount_ = 0;
    int deletedCount_ = 0;
    unsigned updateRecordTypes_ = 0b111; // unmodified, modified, inserted
    IBRowIndex rows_;
    // Rows fetched ahead and not yet in the cache: aheadCount_ of them from aheadNext_, the
    // batch's rows before aheadPlaced_ in the store (row k of the batch at record
    // recordCount_ - aheadNext_ + k), the others at their place in the staging area.
    std::unique_ptr<std::byte[]> ahead_;
    int aheadRows_ = 1;
    int aheadBatch_ = 1; // rows the next batch asks for
    int aheadNext_ = 0;
    int aheadCount_ = 0;
    int aheadPlaced_ = 0;
    bool sourceEnded_ = false;
    std::exception_ptr aheadError_;
};
