// Navigation, bookmarks, row access for grids and searching.

#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataLink.h"
#include "platform/dataset/TDataSet.h"

#include <cstdlib>

// Reads the record the class's cursor reaches with the mode into the active buffer.
void TDataSet::ReadActive(TGetMode mode) {
    hasRecord_ = GetRecord(activeBuffer_, mode, true) == grOK;
    cursorOnActive_ = hasRecord_;
    // Reading forward from the start sets bof_, reading backward from the end sets eof_. A failed
    // read sets both, which is how an empty dataset looks.
    bof_ = mode == gmNext || !hasRecord_;
    eof_ = mode == gmPrior || !hasRecord_;
}

void TDataSet::First() {
    CheckBrowseMode();
    DoBeforeScroll();
    // CheckBrowseMode ended any edit, but the BeforeScroll handler can start a new one or close
    // the dataset, so the state is tested again before the cursor moves.
    if (state_ != dsBrowse)
        return;
    // InternalFirst has to leave the cursor before the first record, because the gmNext read that
    // follows steps onto it. Last relies on the mirror image with gmPrior.
    InternalFirst();
    ReadActive(gmNext);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckBrowseMode();
    DoBeforeScroll();
    if (state_ != dsBrowse)
        return;
    InternalLast();
    ReadActive(gmPrior);
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
}

// Returns the signed number of records really moved. With two records left, MoveBy(5) moves 2,
// fails on the third read, sets eof_ and returns 2. Landing exactly on the last record leaves eof_
// false; only a failed read sets it.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    if (distance == 0 || !hasRecord_ || (distance > 0 && eof_) || (distance < 0 && bof_))
        return 0;
    DoBeforeScroll();
    if (state_ != dsBrowse || !hasRecord_)
        return 0;
    UpdateCursorPos();
    const TGetMode mode = distance > 0 ? gmNext : gmPrior;
    int moved = 0;
    for (int steps = std::abs(distance); steps > 0; --steps) {
        cursorOnActive_ = false; // the class's cursor moves even when the read then fails
        // Reading into the spare buffer keeps the active record intact when the read fails; the
        // buffers are swapped only after success.
        if (GetRecord(spareBuffer_, mode, true) != grOK) {
            (mode == gmNext ? eof_ : bof_) = true;
            break;
        }
        std::swap(activeBuffer_, spareBuffer_);
        bof_ = eof_ = false;
        cursorOnActive_ = true;
        ++moved;
    }
    const int signedMoved = distance > 0 ? moved : -moved;
    // Links hear of a scroll only when the record changed, while DoAfterScroll also runs for a
    // move that hit the end at once.
    if (moved != 0)
        DataEvent(deDataSetScroll, signedMoved);
    DoAfterScroll();
    return signedMoved;
}

bool TDataSet::IsEmpty() const {
    return !Active() || !hasRecord_;
}

int TDataSet::RecNo() {
    return -1;
}

// Classes with record numbers override this; the default walks from the first record.
void TDataSet::SetRecNo(int value) {
    CheckBrowseMode();
    First();
    // Record numbers start at 1: 5 moves four records on from the first, and 0 or a negative value
    // stays on the first.
    MoveBy(std::max(value, 1) - 1);
}

int TDataSet::RecordCount() {
    return -1;
}

// Rereads the active record from where the cursor stands, so callers place the cursor first. If
// that record is gone, the next one is taken, then the prior one, as after deleting the last row.
// If all three reads fail, the dataset is shown as empty.
void TDataSet::Resync() {
    CheckActive();
    TGetResult r = GetRecord(activeBuffer_, gmCurrent, false);
    if (r != grOK)
        r = GetRecord(activeBuffer_, gmNext, false);
    if (r != grOK)
        r = GetRecord(activeBuffer_, gmPrior, false);
    hasRecord_ = r == grOK;
    cursorOnActive_ = hasRecord_;
    bof_ = eof_ = !hasRecord_;
    DataEvent(deDataSetChange, 0);
}

// --- bookmarks ---

TBookmark TDataSet::GetBookmark() {
    // A record still being inserted has no bookmark, so the result is empty, and GotoBookmark
    // ignores an empty bookmark.
    if (!Active() || !hasRecord_ || state_ == dsInsert ||
        GetBookmarkFlag(activeBuffer_) != bfCurrent)
        return TBookmark();
    return GetBookmarkData(activeBuffer_);
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    if (bookmark.isEmpty())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    if (state_ != dsBrowse)
        return;
    InternalGotoBookmark(bookmark);
    Resync();
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
    Q_UNUSED(bookmark);
    return false;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // An empty bookmark sorts after a filled one, and two empty ones are equal.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : 1) : -1;
    return a == b ? 0 : (a < b ? -1 : 1);
}

// --- rows for grids ---

int TDataSet::FetchedRowCount() {
    return Active() ? GetFetchedRowCount() : 0;
}

bool TDataSet::AllRowsFetched() {
    return !Active() || GetAllRowsFetched();
}

int TDataSet::FetchRows(int upToRow) {
    return Active() ? DoFetchRows(upToRow) : 0;
}

int TDataSet::CurrentRow() {
    if (!Active() || !hasRecord_)
        return -1;
    // A new record has no row of its own yet, so the position StartInsert noted is given; for an
    // append that is the fetched row count.
    return state_ == dsInsert ? insertRow_ : GetCurrentRow();
}

TBookmark TDataSet::RowBookmark(int row) {
    if (!Active() || !BeginRowRead(row))
        return TBookmark();
    // A null entry on the stack stands for the active buffer.
    TRecordBuffer buffer = rowStack_.back() ? rowStack_.back() : activeBuffer_;
    TBookmark bookmark = GetBookmarkData(buffer);
    EndRowRead();
    return bookmark;
}

int TDataSet::GetFetchedRowCount() {
    return std::max(RecordCount(), 0);
}

int TDataSet::DoFetchRows(int upToRow) {
    Q_UNUSED(upToRow);
    return GetFetchedRowCount();
}

// Walks from the first record on every call, so row 3 costs four reads and a full scan grows with
// the square of the row count. The walk takes the cursor off the active record, hence the cleared
// flag.
bool TDataSet::GetRow(int row, TRecordBuffer buffer) {
    if (row < 0)
        return false;
    cursorOnActive_ = false;
    InternalFirst();
    for (int i = 0; i <= row; ++i)
        if (GetRecord(buffer, gmNext, false) != grOK)
            return false;
    return true;
}

int TDataSet::GetCurrentRow() {
    const int recNo = RecNo();
    // Turns the 1-based record number into a 0-based row: 3 becomes 2. Zero or the default -1
    // means the row is unknown.
    return recNo > 0 ? recNo - 1 : -1;
}

bool TDataSet::BeginRowRead(int row) {
    CheckActive();
    if ((state_ == dsBrowse || state_ == dsEdit) && hasRecord_ && row == GetCurrentRow()) {
        rowStack_.push_back(nullptr); // the active buffer, edits included
        return true;
    }
    const size_t depth = rowStack_.size();
    if (rowBuffers_.size() <= depth)
        rowBuffers_.push_back(AcquireBuffer());
    TRecordBuffer buffer = rowBuffers_[depth];
    // Nothing has been pushed when the read fails, so EndRowRead must be called only after a true
    // result. TRowScope keeps that pairing through valid_.
    if (!GetRow(row, buffer))
        return false;
    rowStack_.push_back(buffer);
    return true;
}

void TDataSet::EndRowRead() {
    if (!rowStack_.empty())
        rowStack_.pop_back();
}

TRowScope::TRowScope(TDataSet* dataSet, int row)
    : dataSet_(dataSet), valid_(dataSet->BeginRowRead(row)) {}

// The initializer of valid_ reads dataSet_, so dataSet_ must stay declared before it in the class.
// An inactive link gives an invalid scope.
TRowScope::TRowScope(const TDataLink& link, int row)
    : dataSet_(link.Active() ? link.DataSet() : nullptr),
      valid_(dataSet_ && dataSet_->BeginRowRead(row)) {}

TRowScope::~TRowScope() {
    if (valid_)
        dataSet_->EndRowRead();
}

// --- searching ---

namespace {
// Decides which fields obey loCaseInsensitive and loPartialKey; other types are compared by value
// and ignore both.
bool IsTextField(const TField* field) {
    switch (field->DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftMemo:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}
} // namespace

// Pads missing keys with Null, so RecordMatches can index one key per field. For three fields, the
// single value 5 becomes 5, Null, Null, and the last two fields must then be null to match.
QVariantList TDataSet::ExpandKeys(size_t count, const QVariant& keyValues) {
    QVariantList keys = VarIsArray(keyValues) ? keyValues.toList() : QVariantList{keyValues};
    while (static_cast<size_t>(keys.size()) < count)
        keys.append(Null());
    return keys;
}

// One result field gives its bare value, several give a list in field order.
QVariant TDataSet::LookupResult(const std::vector<TField*>& results) {
    if (results.size() == 1)
        return results.front()->Value();
    QVariantList values;
    for (TField* f : results)
        values.append(f->Value());
    return values;
}

bool TDataSet::RecordMatches(const std::vector<TField*>& fields, const QVariantList& keys,
                             TLocateOptions options) const {
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField* field = fields[i];
        const QVariant& key = keys[static_cast<int>(i)];
        const bool fieldNull = field->IsNull();
        // Null matches only null: when just one side is null the record is rejected without
        // comparing values.
        if (VarIsClear(key) || fieldNull) {
            if (VarIsClear(key) != fieldNull)
                return false;
            continue;
        }
        if (IsTextField(field)) {
            const Qt::CaseSensitivity cs =
                options.testFlag(loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QString text = field->AsString();
            const QString wanted = VarToStr(key);
            const bool ok = options.testFlag(loPartialKey) ? text.startsWith(wanted, cs)
                                                           : text.compare(wanted, cs) == 0;
            if (!ok)
                return false;
            continue;
        }
        try {
            if (!VarSameValue(field->Value(), key))
                return false;
        } catch (const EVariantError&) {
            // A key that can't be compared with the field's type counts as a mismatch, so the scan
            // goes on to the next row.
            return false;
        }
    }
    return true;
}

// The first row, in order, for which the test holds while the fields read it; -1 when
// none. Fetches rows as it goes.
int TDataSet::ScanRows(const std::function<bool()>& match) {
    for (int row = 0;; ++row) {
        // Row 10 needs at least 11 fetched rows. The scan ends when everything is fetched or when
        // fetching brings no row at this index.
        if (row >= FetchedRowCount() && (AllRowsFetched() || FetchRows(row) <= row))
            return -1;
        TRowScope scope(this, row);
        if (!scope.Valid())
            return -1;
        if (match())
            return row;
    }
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    CheckBrowseMode();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const QVariantList keys = ExpandKeys(fields.size(), keyValues);
    const int row = ScanRows([&] { return RecordMatches(fields, keys, options); });
    if (row < 0)
        return false;
    // The bookmark is copied out and the row scope closed before moving, so scroll handlers no
    // longer read the fields from the scanned row. When no row matches, the active record is left
    // as it was.
    TBookmark bookmark;
    {
        TRowScope scope(this, row);
        bookmark = GetBookmarkData(FieldBuffer());
    }
    GotoBookmark(bookmark);
    return true;
}

// Unlike Locate, this leaves the active record and a pending edit alone. Text must match in full
// and in case, and the result is Null when no row matches or no result field is given.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues,
                          const QString& resultFields) {
    CheckActive();
    const std::vector<TField*> fields = GetFieldList(keyFields);
    const std::vector<TField*> results = GetFieldList(resultFields);
    const QVariantList keys = ExpandKeys(fields.size(), keyValues);
    QVariant found = Null();
    ScanRows([&] {
        if (!RecordMatches(fields, keys, {}))
            return false;
        // The values are taken inside the test because the fields read the matching row only while
        // the scope in ScanRows is open.
        if (!results.empty())
            found = LookupResult(results);
        return true;
    });
    return found;
}
