// TIBCustomDataSet: record buffers, moving, the record filter, bookmarks, record numbers,
// rows for grids and field values.

#include "base/codepages.h"
#include "base/datetime.h"
#include "base/trace.h"
#include "base/variants.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBBlobIO.h"
#include "fbaccess/IBCustomDataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

namespace {
// Answers the dataset's requests for records, rows and field values from the record cache.
// GetRecord moves the cursor, while GetRow and its helpers read for grids without moving it.
// Bookmarks and record numbers both rest on the zero-based number in the record header; row
// numbers differ from it once records are hidden, and cache_.Rows() keeps that count. Field access
// goes from the field to a column through ColumnOf, then to a layout slot whose stored form picks
// the conversion. Blob values not yet posted are kept in blobs_ and win over those in the record.
IBGetMode ToCacheMode(TGetMode mode) {
    switch (mode) {
    case gmNext:
        return IBGetMode::Next;
    case gmPrior:
        return IBGetMode::Prior;
    default:
        return IBGetMode::Current;
    }
}

TGetResult FromCacheResult(IBGetResult r) {
    switch (r) {
    case IBGetResult::OK:
        return grOK;
    case IBGetResult::BOF:
        return grBOF;
    case IBGetResult::EOF_:
        return grEOF;
    default:
        return grError;
    }
}

int RecordNumberOf(TRecordBuffer buffer) {
    return RecordHeader(static_cast<const std::byte*>(buffer))->recordNumber;
}

// Julian day of the time-stamp calendar's day 0 (0000-12-31, proleptic Gregorian).
constexpr qint64 TimeStampDayZeroJulian = 1721425;
// Time-only values are given this date, which is 0 as a TDateTime and so leaves just the time.
const QDate kTimeOnlyDate(1899, 12, 30);
// Julian day of TDateTime 0 (1899-12-30).
constexpr qint64 DateTimeZeroJulian = 2415019;

// A day of the time-stamp calendar and milliseconds of that day as a TDateTime, the way the
// value read through a QDateTime comes out (the time counts away from day 0); Unavailable
// where that reading would meet an invalid date or time.
TFieldNumber DateTimeNumber(qint64 timeStampDay, qint64 msecs) {
    if (msecs < 0 || msecs >= static_cast<qint64>(MSecsPerDay) ||
        !QDate::fromJulianDay(timeStampDay + TimeStampDayZeroJulian).isValid())
        return {};
    // Moves from one day 0 to the other: time-stamp day 693596 is 693596 + 1721425 - 2415019 = 2,
    // which is 1900-01-01. With 21600000 ms the result is 2.25.
    const qint64 day = timeStampDay + TimeStampDayZeroJulian - DateTimeZeroJulian;
    const double time = static_cast<double>(msecs) / MSecsPerDay;
    // In a TDateTime before day 0 the fraction still counts the time forward but carries the minus
    // sign: day -1 at 06:00 is -1.25, not -0.75.
    return {TFieldNumber::DateTime, 0,
            day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time};
}
} // namespace

// --- buffers ---

TRecordBuffer TIBCustomDataSet::AllocRecordBuffer() {
    // The size comes from the current layout, so a buffer must not be kept across a change of
    // layout. The caller owns it and gives it back through FreeRecordBuffer.
    const IBRecordLayout& layout = cache_.Layout();
    auto* buffer = new std::byte[static_cast<std::size_t>(layout.RecordSize())];
    layout.InitRecord(buffer);
    return buffer;
}

void TIBCustomDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
    // The pointer must have its std::byte type again to match the new[] in AllocRecordBuffer.
    delete[] Bytes(buffer);
    buffer = nullptr;
}

void TIBCustomDataSet::InternalInitRecord(TRecordBuffer buffer) {
    cache_.Layout().InitRecord(Bytes(buffer));
}

// --- moving ---

bool TIBCustomDataSet::Filtering() const {
    // Filtered without a handler hides nothing.
    return Filtered() && userFilter_;
}

TGetResult TIBCustomDataSet::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    Q_UNUSED(doCheck);
    if (!cache_.IsOpen())
        return grEOF;
    const IBGetMode cacheMode = ToCacheMode(mode);
    // The filter tests the same buffer that the cache is given to fill, so after a refusal its
    // contents are not a result.
    const TGetResult r = FromCacheResult(
        Filtering() ? cache_.GetRecord(cacheMode, Bytes(buffer),
                                       [this, buffer] { return FilterRecord(buffer); })
                    : cache_.GetRecord(cacheMode, Bytes(buffer)));
    // Only a record that was really read gets its calculated fields.
    if (r == grOK)
        GetCalcFields(buffer);
    return r;
}

void TIBCustomDataSet::SetOnFilterRecord(const TFilterRecordEvent& handler) {
    userFilter_ = handler;
    // The row counts were made with the old handler and no longer hold.
    cache_.Rows().Reset();
    if (!handler) {
        // The base class must lose its wrapper too, since that wrapper calls the handler just
        // emptied.
        TDataSet::SetOnFilterRecord({});
        return;
    }
    // A handler that raises accepts the record, unless it refused it before raising.
    TDataSet::SetOnFilterRecord([this](TDataSet* dataSet, bool& accept) {
        try {
            userFilter_(dataSet, accept);
        } catch (const std::exception& e) {
            Trace(tlError, QStringLiteral("TIBCustomDataSet.OnFilterRecord(") + objectName() +
                               QStringLiteral("): ") + QString::fromUtf8(e.what()));
        }
    });
}

void TIBCustomDataSet::SetFiltered(bool value) {
    // Setting the same value again keeps the row counts and the cursor.
    if (value == Filtered())
        return;
    TDataSet::SetFiltered(value);
    cache_.Rows().Reset();
    // The current record may now be hidden, so browsing starts again at the first one. In other
    // states the cursor is left alone.
    if (Active() && State() == dsBrowse)
        First();
}

void TIBCustomDataSet::SetFilteredReopening(bool value) {
    // Must be read before the call below changes it.
    const bool changed = value != Filtered();
    // The qualified name calls this class's version even if a derived class overrides it.
    TIBCustomDataSet::SetFiltered(value);
    if (changed && Active()) {
        Close();
        Open();
    }
}

// --- bookmarks and record numbers ---

void TIBCustomDataSet::InternalGotoBookmark(const TBookmark& bookmark) {
    // A bookmark of the wrong size gives -1 instead of reading bytes it does not have.
    qint32 n = -1;
    if (bookmark.size() == sizeof n)
        std::memcpy(&n, bookmark.constData(), sizeof n);
    cache_.SetCurrentIndex(n);
}

void TIBCustomDataSet::InternalSetToRecord(TRecordBuffer buffer) {
    cache_.SetCurrentIndex(RecordNumberOf(buffer));
}

TBookmark TIBCustomDataSet::GetBookmarkData(TRecordBuffer buffer) {
    const qint32 n = RecordNumberOf(buffer);
    return TBookmark(reinterpret_cast<const char*>(&n), sizeof n);
}

void TIBCustomDataSet::SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) {
    // A bookmark of any other size leaves the record number as it was.
    if (bookmark.size() == sizeof(qint32))
        std::memcpy(&RecordHeader(Bytes(buffer))->recordNumber, bookmark.constData(),
                    sizeof(qint32));
}

TBookmarkFlag TIBCustomDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
    // The cast relies on both enumerations giving their flags the same values; SetBookmarkFlag
    // relies on it the other way.
    return static_cast<TBookmarkFlag>(RecordHeader(Bytes(buffer))->bookmarkFlag);
}

void TIBCustomDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    RecordHeader(Bytes(buffer))->bookmarkFlag = static_cast<IBBookmarkFlag>(flag);
}

bool TIBCustomDataSet::BookmarkValid(const TBookmark& bookmark) {
    if (bookmark.size() != sizeof(qint32) || !cache_.IsOpen())
        return false;
    qint32 n;
    std::memcpy(&n, bookmark.constData(), sizeof n);
    // Only records already fetched count as valid, and nothing is fetched to find out. Whether the
    // record is hidden is not tested.
    return n >= 0 && n < cache_.FetchedCount();
}

int TIBCustomDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // An empty bookmark sorts after any other, and two empty ones are equal.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : 1) : -1;
    qint32 x = 0, y = 0;
    // Copies no more than the bookmark holds; missing bytes stay zero.
    std::memcpy(&x, a.constData(), std::min<qsizetype>(a.size(), sizeof x));
    std::memcpy(&y, b.constData(), std::min<qsizetype>(b.size(), sizeof y));
    return x < y ? -1 : (x > y ? 1 : 0);
}

bool TIBCustomDataSet::IsSequenced() const {
    // Record numbers cover the whole result only after the last record has been fetched.
    return cache_.IsOpen() && cache_.Exhausted();
}

int TIBCustomDataSet::RecordCount() {
    return cache_.IsOpen() ? cache_.VisibleCount() : 0;
}

int TIBCustomDataSet::RecNo() {
    const TRecordBuffer buffer = Active() ? GetActiveRecBuf() : nullptr;
    // Counts from 1, so 0 means no record; a header number of -1 also comes out as 0.
    return buffer ? RecordNumberOf(buffer) + 1 : 0;
}

void TIBCustomDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    value = std::max(value, 1);
    // A number past the fetched records is cut to the count after going to the last one: 500 in a
    // result of 120 records goes to 120.
    if (value > cache_.FetchedCount()) {
        cache_.Last();
        value = std::min(value, cache_.FetchedCount());
    }
    // Going to the current record raises no scroll events.
    if (value == RecNo())
        return;
    DoBeforeScroll();
    // The cache index counts from 0. Resync has to follow it, so that the buffers show the new
    // record before the after-scroll event runs.
    cache_.SetCurrentIndex(value - 1);
    Resync();
    DoAfterScroll();
}

TUpdateStatus TIBCustomDataSet::UpdateStatus() {
    if (!Active() || !HasActiveRecord())
        return usUnmodified;
    // Relies on the cache's status values being equal to those of TUpdateStatus.
    return static_cast<TUpdateStatus>(RecordHeader(Bytes(GetActiveRecBuf()))->updateStatus);
}

QString TIBCustomDataSet::DBKeyHexOf(const std::byte* record) {
    // The 8 key bytes become 16 upper-case digits, the form that FindKeys compares with.
    const QByteArray key(reinterpret_cast<const char*>(RecordHeader(record)->dbKey), 8);
    const QString hex = QString::fromLatin1(key.toHex().toUpper());
    return hex == QStringLiteral("0000000000000000") ? QString() : hex;
}

void TIBCustomDataSet::GetDBKeyHex(QVariant& value) {
    const TRecordBuffer buffer = Active() && HasActiveRecord() ? GetActiveRecBuf() : nullptr;
    value = buffer ? DBKeyHexOf(Rec(buffer)) : QString();
}

QString TIBCustomDataSet::DBKeyHex() {
    QVariant v;
    GetDBKeyHex(v);
    return v.toString();
}

// --- rows for grids: the cache, read without moving the cursor ---

// Rows are the cached records one to one unless some are hidden (filter, cached statuses).
bool TIBCustomDataSet::DirectRows() const {
    // While this holds, a row number is the record index, and the callers skip the counting.
    return cache_.AllVisible() && !Filtering();
}

bool TIBCustomDataSet::RowShows(int index, TRecordBuffer scratch) {
    // The cheap test comes first; the record is copied to the scratch buffer only when a filter
    // handler has to see it.
    if (!cache_.IsVisible(index))
        return false;
    if (!Filtering())
        return true;
    cache_.ReadRecord(index, Bytes(scratch));
    return FilterRecord(scratch);
}

// The cached record of a row, fetching as far as needed; -1 when there is none.
int TIBCustomDataSet::RecordIndexOfRow(int row) {
    if (row < 0 || !cache_.IsOpen())
        return -1;
    if (DirectRows())
        return cache_.FetchUpTo(row) ? row : -1;
    // ScanRows has just worked out this row, so it need not be counted again for each field read.
    if (scanning_ && row == scanRow_)
        return scanIndex_;
    const ScratchRecord scratch(this);
    const auto shows = [&](int index) { return RowShows(index, scratch.Buffer()); };
    IBRowIndex& rows = cache_.Rows();
    // Each turn looks among the fetched records and then fetches more. It ends with the row found,
    // or with a last look once the select has no more to give.
    for (;;) {
        const int index = rows.RecordOfRow(row, cache_.FetchedCount(), shows);
        if (index >= 0)
            return index;
        // At least one record per missing row; fewer when some are hidden.
        const int missing = row - rows.KnownRows() + 1;
        // With row 10 wanted, 8 rows known and 20 records fetched, 3 rows are missing and records
        // up to index 22 are asked for. If the filter refuses some of them, the next turn asks
        // again.
        if (!cache_.FetchUpTo(cache_.FetchedCount() + missing - 1))
            return rows.RecordOfRow(row, cache_.FetchedCount(), shows);
    }
}

int TIBCustomDataSet::RowsBefore(int end) {
    const ScratchRecord scratch(this);
    // The end is cut to the fetched records, so counting never fetches.
    return cache_.Rows().RowsBefore(std::min(end, cache_.FetchedCount()),
                                    [&](int index) { return RowShows(index, scratch.Buffer()); });
}

int TIBCustomDataSet::GetFetchedRowCount() {
    if (!cache_.IsOpen())
        return 0;
    // Covers only what is in the cache; DoFetchRows is the one that fetches.
    return DirectRows() ? cache_.FetchedCount() : RowsBefore(cache_.FetchedCount());
}

int TIBCustomDataSet::DoFetchRows(int upToRow) {
    if (!cache_.IsOpen())
        return 0;
    // When records can be hidden, a row number does not tell how many records are needed, so the
    // whole result is fetched.
    if (DirectRows())
        cache_.FetchUpTo(upToRow);
    else
        cache_.FetchAll();
    return GetFetchedRowCount();
}

bool TIBCustomDataSet::GetRow(int row, TRecordBuffer buffer) {
    const int index = RecordIndexOfRow(row);
    if (index < 0)
        return false;
    cache_.ReadRecord(index, Bytes(buffer));
    // The row is a real record whatever flag its cached header carries.
    RecordHeader(Bytes(buffer))->bookmarkFlag = IBBookmarkFlag::Current;
    GetCalcFields(buffer);
    return true;
}

int TIBCustomDataSet::GetCurrentRow() {
    const int current = RecordNumberOf(ActiveBuffer());
    // A negative number means the active buffer holds no cached record, and it is passed on as it
    // is.
    if (current < 0 || DirectRows())
        return current;
    // The number of rows shown before the record is its own zero-based row. During a scan the row
    // saved by ScanRows is used, which avoids a recount.
    return scanning_ ? scanCurrentRow_ : RowsBefore(current);
}

// --- field values ---

int TIBCustomDataSet::ColumnOf(const TField* field) const {
    const int k = field->FieldNo();
    // Field numbers count from 1; a field without a column of its own, such as a calculated one,
    // gets 0. Callers treat 0 as no value.
    if (k < 1 || k > static_cast<int>(mappedPositions_.size()))
        return 0;
    const int column = mappedPositions_[static_cast<std::size_t>(k - 1)];
    // The list never shrinks and may hold entries from a wider select, so the column is checked
    // against the current layout too.
    return column >= 1 && column <= cache_.Layout().ColumnCount() ? column : 0;
}

QVariant TIBCustomDataSet::GetFieldData(TField* field, TRecordBuffer buffer) {
    return InternalGetFieldData(field, Rec(buffer));
}

// The values InternalGetFieldData gives as numbers and time stamps, without the QVariant.
TFieldNumber TIBCustomDataSet::GetFieldNumber(TField* field, TRecordBuffer buffer) {
    const std::byte* record = Rec(buffer);
    const int column = ColumnOf(field);
    // A field without a column reads as null, just as in InternalGetFieldData.
    if (!column || ColumnIsNull(record, column))
        return {TFieldNumber::Null};
    const IBColumnSlot& slot = cache_.Layout().Column(column);
    switch (slot.form) {
    case IBStoredForm::Int32:
        return {TFieldNumber::Integer, StoredInt32(record, slot)};
    case IBStoredForm::Int64:
        return {TFieldNumber::Integer, StoredInt64(record, slot)};
    case IBStoredForm::Currency:
        // Stored as a whole number of ten-thousandths: 123456 is 12.3456.
        return {TFieldNumber::Float, 0, static_cast<double>(StoredInt64(record, slot)) / 10000.0};
    case IBStoredForm::Double:
        return {TFieldNumber::Float, 0, StoredDouble(record, slot)};
    case IBStoredForm::TimeStampMSecs: {
        const auto ms = static_cast<qint64>(StoredDouble(record, slot));
        // Integer division rounds toward zero, so a negative count could leave a negative time of
        // day.
        if (ms < 0)
            return {};
        const qint64 days = ms / static_cast<qint64>(MSecsPerDay);
        return DateTimeNumber(days, ms - days * static_cast<qint64>(MSecsPerDay));
    }
    case IBStoredForm::DateDays:
        return DateTimeNumber(StoredInt32(record, slot), 0);
    case IBStoredForm::TimeMSecs:
        // The difference is the time-stamp day of 1899-12-30, which DateTimeNumber turns into 0.
        // Only the fraction remains: 64800000 ms gives 0.75.
        return DateTimeNumber(DateTimeZeroJulian - TimeStampDayZeroJulian,
                              StoredInt32(record, slot));
    // Text and raw columns have no number here.
    default:
        return {};
    }
}

// The text InternalGetFieldData gives for a text column, without the QVariant.
TFieldTextRead TIBCustomDataSet::GetFieldText(TField* field, TRecordBuffer buffer, QString& text) {
    const std::byte* record = Rec(buffer);
    const int column = ColumnOf(field);
    if (!column)
        return TFieldTextRead::Null;
    const IBColumnSlot& slot = cache_.Layout().Column(column);
    // Unavailable says that the value is not stored as text, which is different from a null text.
    if (slot.form != IBStoredForm::Text)
        return TFieldTextRead::Unavailable;
    // For a text column the state is also the length in bytes, and IBNullColumn marks null.
    const IBColumnState state = ColumnState(record, column);
    if (state == IBNullColumn)
        return TFieldTextRead::Null;
    if (field->Size() > 0 && state > field->Size())
        IBError(ibeFieldSizeError, {field->FieldName()});
    text = DecodeText(reinterpret_cast<const char*>(record + slot.dataOffset), state);
    return TFieldTextRead::Value;
}

QString TIBCustomDataSet::DecodeText(const char* bytes, int length) const {
    // fromRawData does not copy, so the bytes must stay valid until the decoding is done, which it
    // is before the return.
    return ::DecodeText(QByteArray::fromRawData(bytes, length), base_->GetCodePage());
}

// A blob column reads the record's stream when it has one (its value not yet posted), else
// the blob on the server.
QVariant TIBCustomDataSet::ReadBlob(int column, const std::byte* record, bool text) {
    QByteArray bytes;
    if (TStream* stream = blobs_.Find(RecordHeader(record)->recordNumber, column)) {
        // Writing leaves the position at the end, so it is set back before reading.
        stream->SetPosition(0);
        bytes = stream->ReadRemaining();
    } else {
        ISC_QUAD id;
        // The record holds only the blob's id; the contents are read from the server in the
        // dataset's transaction.
        std::memcpy(&id, record + cache_.Layout().Column(column).dataOffset, sizeof id);
        bytes = ReadWholeBlob(Database(), Transaction(), id);
    }
    // Callers asking for bytes get them unchanged; only memo text goes through the code page.
    if (!text)
        return bytes;
    return ::DecodeText(bytes, base_->GetCodePage());
}

QVariant TIBCustomDataSet::InternalGetFieldData(TField* field, const std::byte* record) {
    const int column = ColumnOf(field);
    if (!column)
        return Null();
    // A null column's state (-1) is below any size; blob columns are not text.
    if (field->Size() > 0 && ColumnState(record, column) > field->Size() &&
        cache_.Layout().Column(column).form == IBStoredForm::Text)
        IBError(ibeFieldSizeError, {field->FieldName()});
    return ColumnValue(column, record, field->DataType() == ftMemo);
}

QVariant TIBCustomDataSet::ColumnValue(int column, const std::byte* record, bool memo) {
    const IBColumnSlot* slot = &cache_.Layout().Column(column);
    // A blob written through the record's stream and not yet posted reads the stream:
    // empty is null, as posting will make it.
    if (slot->sqlType == SQL_BLOB && blobs_.Find(RecordHeader(record)->recordNumber, column)) {
        const QVariant value = ReadBlob(column, record, memo);
        return value.toByteArray().isEmpty() && VarToStr(value).isEmpty() ? Null() : value;
    }
    // Tested after the stream, so an unposted blob value is seen even if the column still says
    // null.
    if (ColumnIsNull(record, column))
        return Null();
    const std::byte* data = record + slot->dataOffset;
    switch (slot->form) {
    case IBStoredForm::Text:
        return DecodeText(reinterpret_cast<const char*>(data), ColumnState(record, column));
    case IBStoredForm::Int32:
        return StoredInt32(record, *slot);
    case IBStoredForm::Int64:
        // std::int64_t may be long, for which QVariant has no exact constructor, so the type is
        // named.
        return qlonglong(StoredInt64(record, *slot));
    case IBStoredForm::Currency:
        return static_cast<double>(StoredInt64(record, *slot)) / 10000.0;
    case IBStoredForm::Double:
        return StoredDouble(record, *slot);
    case IBStoredForm::TimeStampMSecs: {
        // Milliseconds since the time-stamp calendar's day 0. For example, 59926716000000 splits
        // into day 693596 and 21600000 ms, which is 1900-01-01 06:00. UTC keeps the clock time as
        // stored, with no daylight-saving gaps.
        const auto ms = static_cast<qint64>(StoredDouble(record, *slot));
        const qint64 days = ms / static_cast<qint64>(MSecsPerDay);
        return QDateTime(QDate::fromJulianDay(days + TimeStampDayZeroJulian),
                         QTime::fromMSecsSinceStartOfDay(
                             static_cast<int>(ms - days * static_cast<qint64>(MSecsPerDay))),
                         Qt::UTC);
    }
    case IBStoredForm::DateDays:
        // A date is given as midnight of its day, so date columns also come out as a QDateTime.
        return QDateTime(QDate::fromJulianDay(StoredInt32(record, *slot) + TimeStampDayZeroJulian),
                         QTime(0, 0), Qt::UTC);
    case IBStoredForm::TimeMSecs:
        return QDateTime(kTimeOnlyDate, QTime::fromMSecsSinceStartOfDay(StoredInt32(record, *slot)),
                         Qt::UTC);
    case IBStoredForm::Raw:
        // The stored form says no more than bytes, so the SQL type decides below.
        break;
    }
    if (slot->sqlType == SQL_BOOLEAN)
        return std::to_integer<int>(*data) != 0;
    if (slot->sqlType == SQL_BLOB)
        return ReadBlob(column, record, memo);
    // Copies the whole slot, so the value stays valid when the record buffer is reused.
    return QByteArray(reinterpret_cast<const char*>(data), slot->dataSize);
}

namespace {
// Copying bytes works at any alignment. The width written is that of T, so the calls name the
// stored type instead of letting the value decide.
template <class T> void Put(std::byte* data, T v) {
    std::memcpy(data, &v, sizeof v);
}
} // namespace

void TIBCustomDataSet::InternalSetFieldData(TField* field, std::byte* record,
                                            const QVariant& value) {
    const int column = ColumnOf(field);
    // A field without a column is left to others; nothing is written here and no error is raised.
    if (!column)
        return;
    // A reference into the record, so each assignment below changes the buffer at once.
    IBColumnState& state = ColumnState(record, column);
    // An empty text becomes null only for fields where EmptyStrIsNullField says so; elsewhere it
    // is stored with length 0.
    if (VarIsClear(value) ||
        (EmptyStrIsNullField(field) && VarIsStr(value) && value.toString().isEmpty())) {
        // The old bytes stay in the slot; the state alone makes the column null.
        state = IBNullColumn;
        // A blob's stream is emptied too: posting makes an empty stream null.
        if (TStream* stream = blobs_.Find(RecordHeader(record)->recordNumber, column))
            stream->SetSize(0);
        return;
    }
    // Any state other than null will do for fixed-size values; text replaces it with its length
    // below.
    state = 0;
    const IBColumnSlot* slot = &cache_.Layout().Column(column);
    std::byte* data = record + slot->dataOffset;
    switch (slot->form) {
    case IBStoredForm::Text: {
        const QByteArray bytes = base_->ConvertFromSys(VarToStr(value));
        // The limit applies to the bytes after conversion, not to characters, and is checked
        // before the copy could run past the slot.
        if (bytes.size() > slot->dataSize)
            IBError(ibeFieldSizeError, {field->FieldName()});
        std::memcpy(data, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        state = static_cast<IBColumnState>(bytes.size());
        return;
    }
    case IBStoredForm::Int32:
        return Put<std::int32_t>(data, VarToInt(value));
    case IBStoredForm::Int64:
        return Put<std::int64_t>(data, VarToInt64(value));
    case IBStoredForm::Currency:
        // Rounds to the nearest ten-thousandth instead of cutting: 12.34567 becomes 123457, read
        // back as 12.3457.
        return Put<std::int64_t>(data, std::llround(VarToDouble(value) * 10000.0));
    case IBStoredForm::Double:
        return Put<double>(data, VarToDouble(value));
    case IBStoredForm::TimeStampMSecs: {
        const QDateTime dt = value.toDateTime();
        // The reverse of the reading in ColumnValue: whole days since day 0 times the milliseconds
        // in a day, plus the time of day.
        const double days = static_cast<double>(dt.date().toJulianDay() - TimeStampDayZeroJulian);
        return Put<double>(data, days * MSecsPerDay + dt.time().msecsSinceStartOfDay());
    }
    case IBStoredForm::DateDays:
        // The time of day is dropped, and for TimeMSecs the date is.
        return Put<std::int32_t>(data,
                                 static_cast<std::int32_t>(value.toDateTime().date().toJulianDay() -
                                                           TimeStampDayZeroJulian));
    case IBStoredForm::TimeMSecs:
        return Put<std::int32_t>(data, value.toDateTime().time().msecsSinceStartOfDay());
    case IBStoredForm::Raw:
        break;
    }
    if (slot->sqlType == SQL_BOOLEAN) {
        *data = std::byte{static_cast<unsigned char>(value.toBool() ? 1 : 0)};
    } else if (slot->sqlType == SQL_BLOB) {
        // Memo text is converted to the database's code page, matching the decoding in ReadBlob;
        // other blobs keep their bytes.
        const QByteArray bytes = field->DataType() == ftMemo
                                     ? base_->ConvertFromSys(VarToStr(value))
                                     : value.toByteArray();
        WriteBlob(column, record, bytes);
    } else {
        const QByteArray bytes = value.toByteArray();
        // Clearing the slot first keeps the end of a longer old value from showing after a shorter
        // new one. A value longer than the slot is cut to fit.
        std::memset(data, 0, static_cast<std::size_t>(slot->dataSize));
        std::memcpy(data, bytes.constData(),
                    static_cast<std::size_t>(std::min<qsizetype>(bytes.size(), slot->dataSize)));
    }
}

// The value goes to the record's stream; posting the record writes it as a new blob.
void TIBCustomDataSet::WriteBlob(int column, std::byte* record, const QByteArray& bytes) {
    TStream* stream = RecordBlobStream(column, record);
    // Emptied before writing, or a shorter value would leave the tail of the old one behind it.
    stream->SetSize(0);
    stream->SetPosition(0);
    stream->WriteBytes(bytes);
}
