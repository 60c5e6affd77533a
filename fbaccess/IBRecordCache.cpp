/*
 * Keeps the rows of a select as fixed-size records in memory and moves a cursor over them. The
 * layout turns the column descriptions into offsets and conversion steps once, so that filling a
 * row takes few decisions. The store finds the memory for a record number: a small head block
 * first, then chunks cut from mapped regions. The cursor pulls rows from its source in growing
 * batches, counts each one when it is asked for, and passes over rows that their status or the
 * caller's filter hides. Open supplies the layout, store and source, so it must come before
 * reading.
 */
#include "fbaccess/IBRecordCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {
// Copies through memcpy because the address may be unaligned: a slot starts right after the one
// before it, so a text of odd length shifts the numbers behind it.
template <class T> T ReadAs(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void WriteAs(std::byte* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Gives 1 for zero or a negative n. Powers up to 18 fit the 64-bit result.
constexpr std::int64_t Pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// A whole-number column of any width, as a 64-bit integer.
std::int64_t IntegerOf(const XSQLVAR& var, short sqlType) {
    switch (sqlType) {
    case SQL_SHORT:
        return ReadAs<ISC_SHORT>(var.sqldata);
    case SQL_LONG:
        return ReadAs<ISC_LONG>(var.sqldata);
    default:
        return ReadAs<ISC_INT64>(var.sqldata);
    }
}
// A float column, or a whole-number column scaled below four decimals, as a double.
double FloatOf(const XSQLVAR& var, short sqlType) {
    switch (sqlType) {
    case SQL_FLOAT:
        return ReadAs<float>(var.sqldata);
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ReadAs<double>(var.sqldata);
    default:
        return static_cast<double>(IntegerOf(var, sqlType)) /
               static_cast<double>(Pow10(-var.sqlscale));
    }
}
} // namespace

// --- layout ---

IBStoredForm IBRecordLayout::FormOf(short sqlType, short scale) {
    // The lowest bit of an SQL type only says that the column may be null, so it is masked off
    // before types are compared.
    switch (sqlType & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return IBStoredForm::Text;
    case SQL_DOUBLE:
    case SQL_FLOAT:
    case SQL_D_FLOAT:
        return IBStoredForm::Double;
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        if (scale == 0)
            return (sqlType & ~1) == SQL_INT64 ? IBStoredForm::Int64 : IBStoredForm::Int32;
        // Up to four decimals are kept exactly, as a count of ten-thousandths; finer scales go to
        // a double. A scale of -2 gives Currency, one of -6 gives Double.
        return scale >= -4 ? IBStoredForm::Currency : IBStoredForm::Double;
    case SQL_TIMESTAMP:
        return IBStoredForm::TimeStampMSecs;
    case SQL_TYPE_TIME:
        return IBStoredForm::TimeMSecs;
    case SQL_TYPE_DATE:
        return IBStoredForm::DateDays;
    default:
        return IBStoredForm::Raw;
    }
}

// Bytes reserved for a column in the record. Text and raw columns take their declared length. The
// default covers dates and times too: they reserve 8 bytes although only 4 are written.
int IBRecordLayout::DataSizeOf(short sqlType, short scale, short length) {
    switch (FormOf(sqlType, scale)) {
    case IBStoredForm::Text:
    case IBStoredForm::Raw:
        return length;
    case IBStoredForm::Int32:
        return 4;
    default:
        return 8;
    }
}

namespace {
// Whether the client's form of a column is its stored form, so that the client may write the
// value into the slot itself: the same bytes, nothing to convert.
bool ClientFormIsStored(const IBColumnDesc& c) {
    switch (c.sqlType & ~1) {
    case SQL_LONG:
    case SQL_INT64:
        // A 64-bit integer of scale -4 already counts ten-thousandths, which is the Currency form,
        // so it needs no factor. A 32-bit integer of that scale must still be widened and goes
        // through a step.
        return c.scale == 0 || ((c.sqlType & ~1) == SQL_INT64 && c.scale == -4);
    case SQL_DOUBLE:
    case SQL_TEXT: // the characters; the state is set after
    case SQL_BLOB:
    case SQL_BOOLEAN:
        return true;
    default:
        return false;
    }
}
} // namespace

IBRecordLayout::IBRecordLayout(const std::vector<IBColumnDesc>& columns) : columns_(columns) {
    const int count = static_cast<int>(columns.size());
    // A record is the header, one state per column, then the values; offsets are counted from the
    // record's start.
    int size = static_cast<int>(sizeof(IBRecordHeader) + sizeof(IBColumnState) * count);
    slots_.assign(count, IBColumnSlot{});
    for (int i = 0; i < count; ++i) {
        const IBColumnDesc& c = columns[i];
        IBColumnSlot& slot = slots_[i];
        slot.form = FormOf(c.sqlType, c.scale);
        // The DB key is excluded from both flags because it has no slot: its bytes go to the
        // header, and the client must not be pointed at a value area that does not exist.
        slot.nullable = !c.isDBKey && (c.sqlType & 1) != 0;
        slot.inPlace = !c.isDBKey && ClientFormIsStored(c);
        // Brings a scaled integer to ten-thousandths: 12.34 at scale -2 arrives as 1234, the
        // factor is 100, and 123400 is stored.
        slot.factor = c.scale < 0 && c.scale >= -4 ? Pow10(4 + c.scale) : 1;
        // Columns without a step are complete once the client has written them, so FinishRow
        // visits only the others.
        if (IBStoreStep::Fn fn = StepOf(c, slot.inPlace))
            steps_.push_back({fn, i});
        if (c.isDBKey) {
            dbKeyColumn_ = i; // no data: the value goes to the header
            continue;
        }
        slot.sqlType = static_cast<std::int16_t>(c.sqlType & ~1);
        slot.scale = c.scale;
        slot.dataSize = static_cast<std::int16_t>(DataSizeOf(c.sqlType, c.scale, c.length));
        slot.dataOffset = size;
        size += slot.dataSize;
    }
    // Rounded up to a multiple of 8 so that records laid end to end keep the same alignment: 61
    // bytes become 64.
    recordSize_ = (size + 7) / 8 * 8;
    model_.assign(recordSize_, std::byte{0});
    IBRecordHeader* h = RecordHeader(model_.data());
    h->bookmarkFlag = IBBookmarkFlag::Current;
    h->recordNumber = -1;
    h->cachedStatus = IBCachedStatus::Unmodified;
    h->updateStatus = IBUpdateStatus::Unmodified;
    h->savedOffset = IBNoSavedOffset;
    // Taken before the loop below marks the states null, so the two models differ: rowModel_ holds
    // the header and states of 0 for a row about to be filled, while model_ describes an empty
    // record whose columns are all null.
    rowModel_.assign(model_.begin(),
                     model_.begin() + static_cast<std::ptrdiff_t>(sizeof(IBRecordHeader)) +
                         static_cast<std::ptrdiff_t>(sizeof(IBColumnState)) * count);
    for (int j = 1; j <= count; ++j)
        ColumnState(model_.data(), j) = IBNullColumn;
}

void IBRecordLayout::InitRecord(std::byte* record) const {
    std::memcpy(record, model_.data(), model_.size());
}

namespace {
double TimeStampMSecsOf(const char* data) {
    const auto ts = ReadAs<ISC_TIMESTAMP>(data);
    // Firebird counts the time of day in ten-thousandths of a second; dividing by 10 gives whole
    // milliseconds and drops the rest, so 12345 becomes 1234. The day constant moves the date to
    // the day count used by the stored form.
    return (static_cast<double>(ts.timestamp_date) + FirebirdToTimeStampDays) * MSecsPerDay +
           ts.timestamp_time / 10;
}
} // namespace

namespace {
// The conversions of the select's own row, one per kind of column (IBRecordLayout::StepOf),
// run for values that are not null (the DB key's state is never the client's).
void StoreVarying(std::byte* record, IBColumnState& state, const XSQLVAR& var,
                  const IBColumnSlot& slot) {
    // A varying text starts with a two-byte length, and its characters follow. For text the state
    // is the byte length; it is limited to the slot so that the copy cannot run into the next
    // column.
    state = static_cast<IBColumnState>(
        std::min<int>(ReadAs<std::uint16_t>(var.sqldata), slot.dataSize));
    std::memcpy(record + slot.dataOffset, var.sqldata + 2, static_cast<std::size_t>(state));
}
void StoreFixed(std::byte* record, IBColumnState& state, const XSQLVAR& var,
                const IBColumnSlot& slot) {
    state = static_cast<IBColumnState>(std::min<int>(var.sqllen, slot.dataSize));
    std::memcpy(record + slot.dataOffset, var.sqldata, static_cast<std::size_t>(state));
}
// A fixed text the client wrote into the slot: its state alone.
void StoreFixedLength(std::byte*, IBColumnState& state, const XSQLVAR& var,
                      const IBColumnSlot& slot) {
    state = static_cast<IBColumnState>(std::min<int>(var.sqllen, slot.dataSize));
}
template <class T>
void StoreSame(std::byte* record, IBColumnState&, const XSQLVAR& var, const IBColumnSlot& slot) {
    std::memcpy(record + slot.dataOffset, var.sqldata, sizeof(T));
}
template <class T>
void StoreCurrency(std::byte* record, IBColumnState&, const XSQLVAR& var,
                   const IBColumnSlot& slot) {
    // Widened to 64 bits before multiplying, so that a large 32-bit value times the factor does
    // not overflow.
    WriteAs<std::int64_t>(record + slot.dataOffset,
                          static_cast<std::int64_t>(ReadAs<T>(var.sqldata)) * slot.factor);
}
void StoreTimeStamp(std::byte* record, IBColumnState&, const XSQLVAR& var,
                    const IBColumnSlot& slot) {
    WriteAs<double>(record + slot.dataOffset, TimeStampMSecsOf(var.sqldata));
}
void StoreDate(std::byte* record, IBColumnState&, const XSQLVAR& var, const IBColumnSlot& slot) {
    // Only 4 of the slot's 8 bytes are written; StoredInt32 reads them back.
    WriteAs<std::int32_t>(record + slot.dataOffset,
                          ReadAs<ISC_DATE>(var.sqldata) + FirebirdToTimeStampDays);
}
void StoreTime(std::byte* record, IBColumnState&, const XSQLVAR& var, const IBColumnSlot& slot) {
    WriteAs<std::int32_t>(record + slot.dataOffset,
                          static_cast<std::int32_t>(ReadAs<ISC_TIME>(var.sqldata) / 10));
}
void StoreDBKeyStep(std::byte* record, IBColumnState& state, const XSQLVAR& var,
                    const IBColumnSlot&) {
    IBRecordLayout::StoreDBKey(record, var);
    // Marks the column null because it has no value area; the key is found in the record header.
    state = IBNullColumn;
}
} // namespace

// Null for a column the client writes whole into its slot (its value and, when nullable,
// its state); the checked conversion for the kinds with no routine of their own.
IBStoreStep::Fn IBRecordLayout::StepOf(const IBColumnDesc& c, bool inPlace) {
    if (c.isDBKey)
        return StoreDBKeyStep;
    const short type = static_cast<short>(c.sqlType & ~1);
    // Of the columns the client writes in place, only fixed text still needs a step: its state
    // must become the text's length, where the client left at most a null mark.
    if (inPlace)
        return type == SQL_TEXT ? StoreFixedLength : nullptr;
    switch (type) {
    case SQL_VARYING:
        return StoreVarying;
    case SQL_TEXT:
        return StoreFixed;
    case SQL_DOUBLE:
        return StoreSame<double>;
    case SQL_LONG:
        if (c.scale == 0)
            return StoreSame<ISC_LONG>;
        return c.scale >= -4 ? StoreCurrency<ISC_LONG> : Checked;
    case SQL_INT64:
        if (c.scale == 0)
            return StoreSame<ISC_INT64>;
        return c.scale >= -4 ? StoreCurrency<ISC_INT64> : Checked;
    case SQL_TIMESTAMP:
        return StoreTimeStamp;
    case SQL_TYPE_DATE:
        return StoreDate;
    case SQL_TYPE_TIME:
        return StoreTime;
    default:
        return Checked;
    }
}

void IBRecordLayout::Checked(std::byte* record, IBColumnState& state, const XSQLVAR& var,
                             const IBColumnSlot& slot) {
    StoreInSlot(record, slot, state, var);
}

void IBRecordLayout::StoreRow(std::byte* record, int recordNumber, const XSQLVAR* vars) const {
    // Does by copying what FetchRow's direct path lets the client do, so that both end in the same
    // FinishRow. The areas in vars must match the layout column for column; FetchRow checks that
    // first.
    BeginRow(record, recordNumber);
    // What the client writes into the record itself when the row is fetched straight there.
    auto* states = reinterpret_cast<IBColumnState*>(record + sizeof(IBRecordHeader));
    const int count = ColumnCount();
    for (int i = 0; i < count; ++i) {
        const XSQLVAR& var = vars[i];
        const IBColumnSlot& slot = slots_[static_cast<std::size_t>(i)];
        // The client reports null as -1. Anything else becomes 0 here, and a text step later
        // replaces that 0 by the length.
        if (slot.nullable && var.sqlind)
            states[i] = *var.sqlind == -1 ? IBNullColumn : 0;
        if (slot.inPlace && states[i] != IBNullColumn)
            std::memcpy(record + slot.dataOffset, var.sqldata,
                        static_cast<std::size_t>(std::min<int>(var.sqllen, slot.dataSize)));
    }
    FinishRow(record, vars);
}

void IBRecordLayout::FinishRow(std::byte* record, const XSQLVAR* vars) const {
    auto* states = reinterpret_cast<IBColumnState*>(record + sizeof(IBRecordHeader));
    for (const IBStoreStep& step : steps_) {
        IBColumnState& state = states[step.index];
        // Null columns are passed over: their buffers may hold leftovers, and running a step on a
        // text would overwrite the null state with a length.
        if (state != IBNullColumn)
            step.fn(record, state, vars[step.index], slots_[static_cast<std::size_t>(step.index)]);
    }
}

// True when the area still has the types, scales and lengths the layout was built from. The
// prepared steps trust these without looking again, so a mismatch must send the row through
// StoreEachColumn.
bool IBRecordLayout::Describes(const XSQLDA* area) const {
    if (!area || area->sqld != ColumnCount())
        return false;
    for (int i = 0; i < area->sqld; ++i) {
        const XSQLVAR& var = area->sqlvar[i];
        const IBColumnDesc& c = columns_[static_cast<std::size_t>(i)];
        if (var.sqltype != c.sqlType || var.sqlscale != c.scale || var.sqllen != c.length)
            return false;
    }
    return true;
}

// The area's value buffers of the columns the client writes in their stored form, and the
// nullable columns' indicators, pointed into a record while this lives; leaving gives the
// area its own buffers back.
class IBRecordLayout::DirectRow {
public:
    DirectRow(const IBRecordLayout& layout, XSQLDA* area, std::byte* record)
        : area_(area), count_(area->sqld) {
        // Areas of up to 32 columns are saved in this object itself, which spares a heap
        // allocation per fetched row.
        Saved* saved = kept_;
        if (count_ > Kept) {
            more_.reset(new Saved[static_cast<std::size_t>(count_)]);
            saved = more_.get();
        }
        auto* states = reinterpret_cast<IBColumnState*>(record + sizeof(IBRecordHeader));
        for (int i = 0; i < count_; ++i) {
            XSQLVAR& var = area->sqlvar[i];
            const IBColumnSlot& slot = layout.slots_[static_cast<std::size_t>(i)];
            // Both pointers are saved for every column, changed or not, so that the destructor can
            // restore them without asking the layout.
            saved[i] = {var.sqldata, var.sqlind};
            if (slot.inPlace)
                var.sqldata = reinterpret_cast<char*>(record + slot.dataOffset);
            // The client writes its indicator straight into the column's state, which works
            // because FinishRow's null test accepts the client's -1 as IBNullColumn.
            if (slot.nullable && var.sqlind)
                var.sqlind = &states[i];
        }
    }
    ~DirectRow() {
        const Saved* saved = more_ ? more_.get() : kept_;
        for (int i = 0; i < count_; ++i) {
            area_->sqlvar[i].sqldata = saved[i].data;
            area_->sqlvar[i].sqlind = saved[i].ind;
        }
    }
    DirectRow(const DirectRow&) = delete;
    DirectRow& operator=(const DirectRow&) = delete;

private:
    static constexpr int Kept = 32; // columns whose buffers are saved here; more on the heap
    struct Saved {
        char* data;
        ISC_SHORT* ind;
    };
    XSQLDA* area_;
    int count_;
    Saved kept_[Kept];
    std::unique_ptr<Saved[]> more_;
};

IBRecordLayout::Fill IBRecordLayout::FetchRow(std::byte* record, int recordNumber, XSQLDA* area,
                                              bool direct,
                                              const std::function<bool()>& fetch) const {
    // The slow path: the row is fetched into the area's own buffers and each value is checked and
    // converted by itself. Only this path can answer Unconvertible.
    if (!Describes(area)) {
        if (!fetch())
            return Fill::End;
        return StoreEachColumn(record, recordNumber, area) ? Fill::Stored : Fill::Unconvertible;
    }
    if (!direct) {
        if (!fetch())
            return Fill::End;
        StoreRow(record, recordNumber, area->sqlvar);
        return Fill::Stored;
    }
    BeginRow(record, recordNumber);
    {
        // The scope ends before the steps run, and also when fetch reports the end or throws, so
        // the area gets its own buffers back in each case. After a direct fetch those buffers do
        // not hold the values that went into the record.
        const DirectRow into(*this, area, record);
        if (!fetch())
            return Fill::End;
    }
    FinishRow(record, area->sqlvar);
    return Fill::Stored;
}

// Starts from the all-null model, so columns the area lacks stay null, and columns beyond the
// layout are ignored. On false the columns before the failing one are already stored; the record
// must not be used as a row.
bool IBRecordLayout::StoreEachColumn(std::byte* record, int recordNumber,
                                     const XSQLDA* area) const {
    InitRecord(record);
    RecordHeader(record)->recordNumber = recordNumber;
    const int count = area ? std::min<int>(area->sqld, ColumnCount()) : 0;
    for (int i = 0; i < count; ++i) {
        const XSQLVAR& var = area->sqlvar[i];
        if (i == dbKeyColumn_)
            StoreDBKey(record, var);
        else if (!StoreValue(record, i + 1, var))
            return false;
    }
    return true;
}

void IBRecordLayout::StoreDBKey(std::byte* record, const XSQLVAR& var) {
    // The header's key field takes 8 bytes; a longer key is not copied at all.
    if (var.sqllen <= 8)
        std::memcpy(RecordHeader(record)->dbKey, var.sqldata, static_cast<std::size_t>(var.sqllen));
}

namespace {
bool IsNumber(IBStoredForm form) {
    return form == IBStoredForm::Double || form == IBStoredForm::Int32 ||
           form == IBStoredForm::Int64 || form == IBStoredForm::Currency;
}

bool IsCalendar(IBStoredForm form) {
    return form == IBStoredForm::TimeStampMSecs || form == IBStoredForm::DateDays;
}

// A date or timestamp column as milliseconds from the start of day 0.
double MomentOf(const XSQLVAR& var, IBStoredForm form) {
    // A date stands for its first millisecond, so a date can fill a timestamp column.
    if (form == IBStoredForm::DateDays)
        return (ReadAs<ISC_DATE>(var.sqldata) + FirebirdToTimeStampDays) * MSecsPerDay;
    return TimeStampMSecsOf(var.sqldata);
}

// A value of another form written in the column's form, never past its slot.
bool StoreConverted(std::byte* data, IBStoredForm to, const XSQLVAR& var, IBStoredForm from) {
    const short sqlType = static_cast<short>(var.sqltype & ~1);
    if (IsNumber(from) && IsNumber(to)) {
        const double value = FloatOf(var, sqlType);
        switch (to) {
        case IBStoredForm::Double:
            WriteAs<double>(data, value);
            break;
        case IBStoredForm::Int32:
            // Rounded to the nearest whole number, not cut: 2.6 becomes 3.
            WriteAs<std::int32_t>(data, static_cast<std::int32_t>(std::llround(value)));
            break;
        case IBStoredForm::Int64:
            WriteAs<std::int64_t>(data, std::llround(value));
            break;
        default: // currency: ten-thousandths
            // 1.25 becomes 12500.
            WriteAs<std::int64_t>(data, std::llround(value * 10000.0));
            break;
        }
        return true;
    }
    if (IsCalendar(from) && IsCalendar(to)) {
        const double msecs = MomentOf(var, from);
        // floor keeps moments before day 0 on their own day: half a day before it gives -1, where
        // a plain cast would give 0.
        if (to == IBStoredForm::DateDays)
            WriteAs<std::int32_t>(data, static_cast<std::int32_t>(std::floor(msecs / MSecsPerDay)));
        else
            WriteAs<double>(data, msecs);
        return true;
    }
    // Other pairs, such as text to number or a time of day to a timestamp, have no conversion.
    // Nothing was written, and the caller leaves the column's state as it was.
    return false;
}
} // namespace

bool IBRecordLayout::StoreValue(std::byte* record, int column, const XSQLVAR& var) const {
    return StoreInSlot(record, Column(column), ColumnState(record, column), var);
}

// Stores one value after looking at the type the area has now, not the one the layout was built
// from. Null is settled first, then equal forms are copied or scaled, and differing forms go to
// StoreConverted. False means that no conversion exists.
bool IBRecordLayout::StoreInSlot(std::byte* record, const IBColumnSlot& slot, IBColumnState& state,
                                 const XSQLVAR& var) {
    const short sqlType = static_cast<short>(var.sqltype & ~1);
    if ((var.sqltype & 1) != 0 && var.sqlind && *var.sqlind == -1) {
        state = IBNullColumn;
        return true;
    }
    std::byte* data = record + slot.dataOffset;
    const IBStoredForm form = FormOf(sqlType, var.sqlscale);
    if (form != slot.form) {
        if (!StoreConverted(data, slot.form, var, form))
            return false;
        state = 0;
        return true;
    }
    // Marks the value as present; the text case below replaces the 0 by the byte length, so an
    // empty text is 0 and not null.
    state = 0;
    switch (form) {
    case IBStoredForm::Text: {
        const bool varying = sqlType == SQL_VARYING;
        const char* chars = var.sqldata + (varying ? 2 : 0);
        const int length = varying ? ReadAs<std::uint16_t>(var.sqldata) : var.sqllen;
        state = static_cast<IBColumnState>(std::clamp<int>(length, 0, slot.dataSize));
        std::memcpy(data, chars, static_cast<std::size_t>(state));
        break;
    }
    case IBStoredForm::Double:
        WriteAs<double>(data, FloatOf(var, sqlType));
        break;
    case IBStoredForm::Int32:
        WriteAs<std::int32_t>(data, static_cast<std::int32_t>(IntegerOf(var, sqlType)));
        break;
    case IBStoredForm::Int64:
        WriteAs<std::int64_t>(data, IntegerOf(var, sqlType));
        break;
    case IBStoredForm::Currency:
        // Uses the scale of the arriving value instead of slot.factor, since that scale may differ
        // from the column's while the form is still Currency.
        WriteAs<std::int64_t>(data, IntegerOf(var, sqlType) * Pow10(4 + var.sqlscale));
        break;
    case IBStoredForm::TimeStampMSecs:
        WriteAs<double>(data, MomentOf(var, form));
        break;
    case IBStoredForm::TimeMSecs:
        WriteAs<std::int32_t>(data, static_cast<std::int32_t>(ReadAs<ISC_TIME>(var.sqldata) / 10));
        break;
    case IBStoredForm::DateDays:
        WriteAs<std::int32_t>(data, ReadAs<ISC_DATE>(var.sqldata) + FirebirdToTimeStampDays);
        break;
    case IBStoredForm::Raw:
        std::memcpy(data, var.sqldata,
                    static_cast<std::size_t>(std::min<int>(var.sqllen, slot.dataSize)));
        break;
    }
    return true;
}

// The three readers do not look at the column's state: the caller must rule out null first and
// pick the reader that fits the slot's form.
std::int32_t StoredInt32(const std::byte* record, const IBColumnSlot& slot) {
    return ReadAs<std::int32_t>(record + slot.dataOffset);
}

std::int64_t StoredInt64(const std::byte* record, const IBColumnSlot& slot) {
    return ReadAs<std::int64_t>(record + slot.dataOffset);
}

double StoredDouble(const std::byte* record, const IBColumnSlot& slot) {
    return ReadAs<double>(record + slot.dataOffset);
}

// --- store ---

IBRecordStore::Region::Region(std::size_t bytes, bool hugePages)
    : mapped_(std::max<std::size_t>(bytes, 1) + (hugePages ? HugePageBytes : 0)),
      bytes_(std::max<std::size_t>(bytes, 1)), hugePages_(hugePages) {
    // For huge pages one extra huge page is mapped, so that the start can be rounded up to a
    // boundary and bytes_ still fit behind it. base_ keeps the unrounded address, which munmap
    // needs together with the whole mapped length.
    base_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base_ == MAP_FAILED) {
        base_ = nullptr;
        throw std::bad_alloc();
    }
    auto start = reinterpret_cast<std::uintptr_t>(base_);
    if (hugePages) {
        // Aligned so that the kernel can back it with huge pages; a refusal only costs speed.
        start = (start + HugePageBytes - 1) / HugePageBytes * HugePageBytes;
        madvise(reinterpret_cast<void*>(start), bytes_, MADV_HUGEPAGE);
    }
    data_ = reinterpret_cast<std::byte*>(start);
}

IBRecordStore::Region::~Region() {
    if (base_)
        munmap(base_, mapped_);
}

// A one-way store has chunks of two records and therefore a head of two: its records alternate
// between these slots and no chunk is ever added. Otherwise the head holds what fits in HeadBytes,
// at least two records but no more than a chunk.
IBRecordStore::IBRecordStore(int recordSize, int chunkRecords, bool uniDirectional)
    : recordSize_(recordSize), chunkRecords_(uniDirectional ? 2 : std::max(chunkRecords, 1)),
      uniDirectional_(uniDirectional),
      headRecords_(std::min(chunkRecords_, std::max(HeadBytes / std::max(recordSize, 1), 2))) {}

std::size_t IBRecordStore::ChunkBytes() const {
    return std::max<std::size_t>(
        static_cast<std::size_t>(chunkRecords_) * static_cast<std::size_t>(recordSize_), 1);
}

std::byte* IBRecordStore::AddChunk() {
    const std::size_t chunkBytes = ChunkBytes();
    const std::size_t regionChunks = regions_.empty() ? 0 : regions_.back().Bytes() / chunkBytes;
    if (regionUsed_ == regionChunks) {
        // One chunk first (a small result takes no more); then twice the last region, at
        // least a huge page, within RegionBytes (a chunk larger than that has its own).
        const std::size_t limit = std::max<std::size_t>(RegionBytes / chunkBytes, 1);
        const std::size_t hugeChunks = (HugePageBytes + chunkBytes - 1) / chunkBytes;
        // With four chunks to a huge page and a limit of ten, the regions hold 1, 4, 8, 10 and
        // again 10 chunks.
        const std::size_t chunks =
            regions_.empty() ? 1 : std::min(std::max(regionChunks * 2, hugeChunks), limit);
        regions_.emplace_back(chunks * chunkBytes, chunks * chunkBytes >= HugePageBytes);
        regionUsed_ = 0;
    }
    std::byte* chunk = regions_.back().Data() + regionUsed_ * chunkBytes;
    ++regionUsed_;
    chunks_.push_back(chunk);
    // Nothing of the new chunk has pages yet. The mark follows the last chunk only; ReadySlot
    // treats the earlier ones as ready.
    populatedEnd_ = chunk;
    return chunk;
}

void IBRecordStore::Populate(const std::byte* end) {
    std::byte* chunk = chunks_.back();
    const auto done = static_cast<std::size_t>(populatedEnd_ - chunk);
    const std::size_t first = regions_.back().HugePages() ? HugePageBytes : FirstStepBytes;
    // Each step doubles what is ready, from the first step's size, always reaches the end of the
    // record asked for, and stops at the chunk's end. A long scan thus makes few kernel calls, and
    // a short one touches little memory.
    const std::size_t want =
        std::min(std::max({done * 2, first, static_cast<std::size_t>(end - chunk)}), ChunkBytes());
    // Whole pages (a kernel without MADV_POPULATE_WRITE faults them in as they are written).
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // madvise wants an address on a page boundary, so the start is rounded down; pages that are
    // already there are unharmed. The result is not checked because the call only prepares memory
    // that writing would bring in anyway.
    const auto start = reinterpret_cast<std::uintptr_t>(populatedEnd_) / page * page;
    const auto stop = reinterpret_cast<std::uintptr_t>(chunk + want);
    madvise(reinterpret_cast<void*>(start), stop - start, MADV_POPULATE_WRITE);
    populatedEnd_ = chunk + want;
}

// The record's memory if it can be written at once, otherwise null. It allocates nothing, so
// FetchAhead can try it for rows that nobody has asked for yet.
std::byte* IBRecordStore::ReadySlot(int n) {
    auto* record = const_cast<std::byte*>(Record(n));
    // Only the last chunk lacks pages, past populatedEnd_.
    const bool inLastChunk =
        !uniDirectional_ && !chunks_.empty() &&
        n >= headRecords_ + static_cast<int>(chunks_.size() - 1) * chunkRecords_;
    if (record && inLastChunk && record + recordSize_ > populatedEnd_)
        return nullptr;
    return record;
}

// The writable memory of record n, made when it is not there yet; n must not be negative. Chunks
// are added in order until n's exists, and they stay where they are, so addresses of earlier
// records remain valid.
std::byte* IBRecordStore::Slot(int n) {
    if (std::byte* record = ReadySlot(n))
        return record;
    if (uniDirectional_)
        n %= 2;
    // Reached only while the head block does not exist, since ReadySlot answers for its records
    // afterwards; the reset therefore discards no rows.
    if (n < headRecords_) {
        // Not zeroed: a record is read only after it was written (its header, states and the
        // values that are not null), and zeroing a block per open costs more than its rows.
        head_.reset(new std::byte[static_cast<std::size_t>(headRecords_) *
                                  static_cast<std::size_t>(recordSize_)]);
        return head_.get() + static_cast<std::ptrdiff_t>(n) * recordSize_;
    }
    // Chunks count from the end of the head. With 10 head records and chunks of 100, record 215 is
    // 205 past the head: chunk 2, place 5.
    n -= headRecords_;
    const std::size_t chunk = static_cast<std::size_t>(n / chunkRecords_);
    while (chunks_.size() <= chunk)
        AddChunk();
    std::byte* record =
        chunks_[chunk] + static_cast<std::ptrdiff_t>(n % chunkRecords_) * recordSize_;
    // Only the last chunk can lack pages; one skipped over faults them in as it is written.
    if (record + recordSize_ > populatedEnd_ && chunk + 1 == chunks_.size())
        Populate(record + recordSize_);
    return record;
}

// Null for a negative number or for memory not made yet. An address does not prove that the record
// was written: the cursor's recordCount_ decides that. In a one-way store n and n + 2 share a
// slot.
const std::byte* IBRecordStore::Record(int n) const {
    if (uniDirectional_)
        n %= 2;
    if (n < 0)
        return nullptr;
    if (n < headRecords_)
        return head_ ? head_.get() + static_cast<std::ptrdiff_t>(n) * recordSize_ : nullptr;
    n -= headRecords_;
    const std::size_t chunk = static_cast<std::size_t>(n / chunkRecords_);
    if (chunk >= chunks_.size())
        return nullptr;
    return chunks_[chunk] + static_cast<std::ptrdiff_t>(n % chunkRecords_) * recordSize_;
}

// --- cursor ---

void IBRecordCache::Open(IBRecordLayout layout, int bufferChunks, bool uniDirectional,
                         RowSource source, int aheadRows) {
    layout_ = std::move(layout);
    store_ = IBRecordStore(layout_.RecordSize(), bufferChunks, uniDirectional);
    source_ = std::move(source);
    const int size = std::max(layout_.RecordSize(), 1);
    // Rows read ahead are limited by the caller's wish and by AheadBytes, but are at least one. A
    // one-way store gets exactly one, because its two slots would be overwritten by further rows
    // while the current one is in use.
    aheadRows_ = uniDirectional ? 1 : std::clamp(AheadBytes / size, 1, std::max(aheadRows, 1));
    // Not zeroed: each row is written there before it is copied out.
    ahead_.reset(
        new std::byte[static_cast<std::size_t>(aheadRows_) * static_cast<std::size_t>(size)]);
    Restart();
    open_ = true;
}

// Puts the cursor before the first row and forgets all counts, pending rows and a pending error.
// The store keeps its memory, so a second run writes over the old records.
void IBRecordCache::Restart() {
    rows_.Reset();
    current_ = -1;
    recordCount_ = 0;
    deletedCount_ = 0;
    exhausted_ = false;
    aheadBatch_ = 1;
    aheadNext_ = 0;
    aheadCount_ = 0;
    aheadPlaced_ = 0;
    sourceEnded_ = false;
    aheadError_ = nullptr;
}

void IBRecordCache::Close() {
    store_ = IBRecordStore();
    source_ = nullptr;
    Restart();
    ahead_.reset();
    // Set after Restart, which clears it: FetchOne then returns false at once and does not call
    // the source that was just removed.
    exhausted_ = true;
    open_ = false;
}

// The record must have been fetched. Its cached status picks one bit of updateRecordTypes_. A row
// marked Deleted whose cached status is back to Unmodified stays hidden even when unmodified rows
// are shown.
bool IBRecordCache::IsVisible(int index) const {
    if (showAll_)
        return true;
    const IBRecordHeader* h = RecordHeader(store_.Record(index));
    const unsigned bit = 1u << static_cast<unsigned>(h->cachedStatus);
    return (updateRecordTypes_ & bit) != 0 && !(h->cachedStatus == IBCachedStatus::Unmodified &&
                                                h->updateStatus == IBUpdateStatus::Deleted);
}

// Lets InternalGetRecord skip the check of each row's header when no row can be hidden: either
// everything is shown, or nothing is deleted and the three lowest status bits are all set.
bool IBRecordCache::AllVisible() const {
    return showAll_ || (deletedCount_ == 0 && (updateRecordTypes_ & 0b111) == 0b111);
}

// Fills the next batch; FetchOne calls it when no fetched row is left. Rows go straight into their
// store slots while these are ready, and into ahead_ from the first one that is not. aheadPlaced_
// marks that border. False means that the source had no row.
bool IBRecordCache::FetchAhead() {
    aheadNext_ = 0;
    const auto size = static_cast<std::size_t>(layout_.RecordSize());
    // One row first, twice as many each time after: a caller that reads only the first
    // rows of a large result does not wait for a whole batch.
    const int batch = aheadBatch_;
    aheadBatch_ = std::min(aheadBatch_ * 2, aheadRows_);
    aheadPlaced_ = 0;
    while (aheadCount_ < batch && !sourceEnded_) {
        const int n = recordCount_ + aheadCount_;
        // Once one row has gone to ahead_, the later ones must follow, or the placed rows would no
        // longer be an unbroken run from the batch's start.
        std::byte* record = aheadPlaced_ == aheadCount_ ? store_.ReadySlot(n) : nullptr;
        if (record)
            ++aheadPlaced_;
        else
            record = ahead_.get() + static_cast<std::size_t>(aheadCount_) * size;
        try {
            if (!source_(record, recordCount_ + aheadCount_)) {
                sourceEnded_ = true;
                break;
            }
        } catch (...) {
            // The failed row may already have been counted as placed; this takes it back.
            aheadPlaced_ = std::min(aheadPlaced_, aheadCount_);
            if (aheadCount_ == 0)
                throw; // the row asked for: its error now, nothing counted
            // The rows before the failure are good and are handed out first; FetchOne raises the
            // error when the caller reaches the failing row.
            aheadError_ = std::current_exception();
            break;
        }
        ++aheadCount_;
    }
    // The same correction for a source that ended after a slot was taken for its next row.
    aheadPlaced_ = std::min(aheadPlaced_, aheadCount_);
    return aheadCount_ > 0;
}

// Moves rows that were placed in the store but not yet counted over to ahead_, which frees the
// slots from recordCount_ on. Each row keeps its place k in the batch, so FetchOne finds it there.
void IBRecordCache::StageAheadRows() {
    const auto size = static_cast<std::size_t>(layout_.RecordSize());
    for (int k = aheadNext_; k < aheadPlaced_; ++k)
        std::memcpy(ahead_.get() + static_cast<std::size_t>(k) * size,
                    store_.Record(recordCount_ + k - aheadNext_), size);
    aheadPlaced_ = aheadNext_;
}

// Makes one more row part of the cache and counts it; false at the end. A row already in its slot
// only needs counting, any other is copied from ahead_.
bool IBRecordCache::FetchOne() {
    if (exhausted_)
        return false;
    if (aheadCount_ == 0) {
        if (aheadError_) {
            // Taken out before it is raised, so it is reported once; a later call asks the source
            // again.
            std::exception_ptr error = std::exchange(aheadError_, nullptr);
            std::rethrow_exception(error);
        }
        if (sourceEnded_ || !FetchAhead()) {
            exhausted_ = true;
            return false;
        }
    }
    if (aheadNext_ >= aheadPlaced_) {
        const auto size = static_cast<std::size_t>(layout_.RecordSize());
        std::byte* record = store_.Slot(recordCount_);
        std::memcpy(record, ahead_.get() + static_cast<std::size_t>(aheadNext_) * size, size);
        // The row was numbered when it was fetched, and recordCount_ may have changed since, so
        // the number is set again for the slot it really gets.
        RecordHeader(record)->recordNumber = recordCount_;
    }
    ++aheadNext_;
    --aheadCount_;
    ++recordCount_;
    return true;
}

// Fetches until record n exists or the source ends; true when n is there. With 3 records counted,
// n = 5 needs three more rows.
bool IBRecordCache::FetchUpTo(int n) {
    while (recordCount_ <= n && FetchOne()) {
    }
    return n < recordCount_;
}

void IBRecordCache::FetchAll() {
    while (FetchOne()) {
    }
}

void IBRecordCache::Last() {
    FetchAll();
    // One past the last row, so that the next step back lands on the last one.
    current_ = recordCount_;
}

void IBRecordCache::ReadRecord(int n, std::byte* out) const {
    std::memcpy(out, store_.Record(n), static_cast<std::size_t>(store_.RecordSize()));
}

void IBRecordCache::ResetBuffer(std::byte* out, IBBookmarkFlag flag) const {
    layout_.InitRecord(out);
    RecordHeader(out)->bookmarkFlag = flag;
}

// Reads the row under the cursor without moving it, except past the end: there it fetches up to
// the cursor's place and settles on the last row that exists. An empty result leaves the cursor at
// -1 and answers EOF_.
IBGetResult IBRecordCache::GetCurrent(std::byte* out) {
    if (current_ == -1)
        return IBGetResult::BOF;
    if (current_ >= recordCount_) {
        FetchUpTo(current_);
        current_ = recordCount_ - 1;
        if (current_ < 0)
            return IBGetResult::EOF_;
    }
    ReadRecord(current_, out);
    return IBGetResult::OK;
}

// Steps forward and fetches when the cursor is on the last counted row. With 3 rows and the source
// ended, the cursor goes from 2 to 3, and further calls answer EOF_ without moving it.
IBGetResult IBRecordCache::GetNext(std::byte* out) {
    if (current_ >= recordCount_)
        return IBGetResult::EOF_;
    if (current_ == recordCount_ - 1) {
        if (exhausted_)
            return IBGetResult::EOF_;
        const bool fetched = FetchOne(); // a failing source leaves the cursor where it was
        ++current_;
        if (!fetched)
            return IBGetResult::EOF_; // the index now equals the record count
    } else {
        ++current_;
    }
    ReadRecord(current_, out);
    return IBGetResult::OK;
}

IBGetResult IBRecordCache::GetPrior(std::byte* out) {
    if (current_ == 0 || current_ == -1) {
        current_ = -1;
        return IBGetResult::BOF;
    }
    // recordCount_ itself is allowed: it is the place after the last row, and one step back from
    // there is that row.
    if (current_ < 1 || current_ > recordCount_)
        return IBGetResult::Error;
    --current_;
    ReadRecord(current_, out);
    return IBGetResult::OK;
}

// Moves on from a hidden row until a visible one is found, backwards for Prior and forwards
// otherwise, even for Current. Forward steps fetch as needed; at the end the cursor is left at the
// record count, and at the start at -1.
IBGetResult IBRecordCache::SkipInvisible(IBGetMode mode, std::byte* out) {
    if (mode == IBGetMode::Prior) {
        while (!IsVisible(current_)) {
            if (--current_ < 0) {
                current_ = -1;
                return IBGetResult::BOF;
            }
        }
    } else {
        while (!IsVisible(current_)) {
            ++current_;
            if (!FetchUpTo(current_))
                return IBGetResult::EOF_;
        }
    }
    ReadRecord(current_, out);
    return IBGetResult::OK;
}

// One step by mode, then the search for a visible row. The buffer is filled in each case: with the
// row, or with an all-null record whose bookmark flag tells which end was met. That reset also
// removes a hidden row's bytes copied before the search failed.
IBGetResult IBRecordCache::InternalGetRecord(IBGetMode mode, std::byte* out) {
    IBGetResult r = IBGetResult::Error;
    switch (mode) {
    case IBGetMode::Current:
        r = GetCurrent(out);
        break;
    case IBGetMode::Next:
        r = GetNext(out);
        break;
    case IBGetMode::Prior:
        r = GetPrior(out);
        break;
    }
    if (r == IBGetResult::OK && !AllVisible())
        r = SkipInvisible(mode, out);
    if (r == IBGetResult::OK)
        RecordHeader(out)->bookmarkFlag = IBBookmarkFlag::Current;
    else
        ResetBuffer(out, r == IBGetResult::BOF ? IBBookmarkFlag::BOF : IBBookmarkFlag::EOF_);
    return r;
}

// Adds the caller's filter: accept is asked after out has been filled, so it can judge the row
// from that buffer. The loop ends at an accepted row, at either end or on an error.
IBGetResult IBRecordCache::GetRecord(IBGetMode mode, std::byte* out, const Acceptor& accept) {
    if (!accept)
        return InternalGetRecord(mode, out);
    for (;;) {
        const IBGetResult r = InternalGetRecord(mode, out);
        if (r != IBGetResult::OK || accept())
            return r;
        // Reading Current again would return the same rejected row forever, so the search turns
        // backwards: if row 4 is refused, row 3 is tried next, and BOF is the answer when none is
        // left.
        if (mode == IBGetMode::Current)
            mode = IBGetMode::Prior;
    }
}
