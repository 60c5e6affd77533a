/*
 * Keeps the rows of a dataset in memory, with filtering, sorting, bookmarks and loading from
 * another dataset. byId_ owns the records by identity, table_ holds their full order and view_ the
 * ones on show, and cur_ is an index into view_, from -1 (before the first) to its size (after the
 * last). A buffer reads through to its record until the first write copies the row; InternalPost
 * then carries the copy back or makes a new record. Filtering and sorting build a list of records
 * first and install it with ShowView. Since table_ and view_ hold bare pointers, a record must
 * leave both before byId_ frees it.
 */
#include "platform/dataset/TRxMemoryData.h"

#include "base/spanishsortkeys.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TFields.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>

// One allocation per record: the header, then its values.
struct TRxMemoryData::Record {
    quint64 id;
    // The constructor passes this member and inView to the two sequences, so a record carries its
    // own place in each.
    Sequence::Leaf* inTable;
    Sequence::Leaf* inView; // null when filtered out
    // Number of values built behind the header; the deleter relies on it.
    int count;
    // The values start right behind the header, in the same allocation.
    QVariant* values() { return reinterpret_cast<QVariant*>(this + 1); }
};

// The assertion makes the header's size a multiple of QVariant's alignment, without which the
// values behind it could be misaligned. They are constructed in place as empty variants, so
// RecordDeleter has to destroy them by hand.
TRxMemoryData::RecordPtr TRxMemoryData::NewRecord(quint64 id, int count) {
    static_assert(sizeof(Record) % alignof(QVariant) == 0);
    void* memory = ::operator new(sizeof(Record) + static_cast<size_t>(count) * sizeof(QVariant));
    auto* record = new (memory) Record{id, nullptr, nullptr, count};
    for (int i = 0; i < count; ++i)
        new (record->values() + i) QVariant();
    return RecordPtr(record);
}

void TRxMemoryData::RecordDeleter::operator()(Record* record) const {
    // The raw block knows nothing of its contents: the values go first, while count can still be
    // read, then the header, then the memory.
    for (int i = 0; i < record->count; ++i)
        record->values()[i].~QVariant();
    record->~Record();
    ::operator delete(record);
}

// A buffer reads its record's values until a write copies them into its own.
struct TRxMemoryData::Buffer {
    TBookmarkFlag flag = bfCurrent;
    Record* record = nullptr;
    // 0 means no record: Find rejects identities up to idBase_, and 0 is always among them.
    quint64 id = 0;
    // Empty until something is written; from then on it holds a whole row and hides the record's
    // values.
    std::vector<QVariant> values;
};

TRxMemoryData::TRxMemoryData(QObject* owner)
    : TDataSet(owner), table_(&Record::inTable), view_(&Record::inView) {}

TRxMemoryData::~TRxMemoryData() {
    // Closes while this class's overrides are still in force, since a base destructor could no
    // longer reach InternalClose here. An exception must not leave a destructor, so it ends here.
    try {
        Close();
    } catch (...) {
    }
}

// --- buffers ---

TRecordBuffer TRxMemoryData::AllocRecordBuffer() {
    return new Buffer;
}

void TRxMemoryData::FreeRecordBuffer(TRecordBuffer& buffer) {
    delete Buf(buffer);
    buffer = nullptr;
}

void TRxMemoryData::InternalInitRecord(TRecordBuffer buffer) {
    Buf(buffer)->values.assign(static_cast<size_t>(valueCount_), Null());
}

// Points the buffer at the record without copying. The values are emptied before the calculated
// fields are worked out, so these read the record; if one is written through SetFieldData, the row
// is copied into the buffer and the record stays unchanged.
void TRxMemoryData::Fill(TRecordBuffer buffer, Record* record) {
    Buffer* b = Buf(buffer);
    b->flag = bfCurrent;
    b->record = record;
    b->id = record->id;
    b->values.clear();
    GetCalcFields(buffer);
}

// Moves cur_ and fills the buffer from there. With three rows, gmNext goes from -1 through 0, 1
// and 2, then sets 3 and returns grEOF; gmPrior from 3 gives 2. In an empty view both directions
// end at once.
TGetResult TRxMemoryData::GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) {
    Q_UNUSED(doCheck);
    const int count = view_.size();
    switch (mode) {
    case gmCurrent:
        if (cur_ < 0)
            return grBOF;
        if (cur_ >= count)
            return grEOF;
        break;
    case gmNext:
        if (cur_ >= count - 1) {
            cur_ = count;
            return grEOF;
        }
        ++cur_;
        break;
    case gmPrior:
        if (cur_ <= 0) {
            cur_ = -1;
            return grBOF;
        }
        // cur_ may lie beyond the end if the view has shrunk; capping it first makes the step land
        // on the last row.
        cur_ = std::min(cur_, count) - 1;
        break;
    }
    Fill(buffer, view_[cur_]);
    return grOK;
}

// --- opening ---

void TRxMemoryData::InternalInitFieldDefs() {
    // Existing definitions win; they are derived from the fields only when there are none. Fields
    // of other kinds get no column.
    if (FieldDefs().Count() == 0) {
        for (TField* field : Fields()) {
            if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc)
                continue;
            DefFromField(field)->SetInternalCalcField(field->FieldKind() == fkInternalCalc);
        }
    }
    // Numbers start at 1, and number minus 1 is the index into a record's values, so the order of
    // the definitions is the layout of the records.
    for (int i = 0; i < FieldDefs().Count(); ++i)
        FieldDefs()[i]->SetFieldNo(i + 1);
}

// A column for a data field: its name, type, size, Required and precision.
TFieldDef* TRxMemoryData::DefFromField(const TField* field) {
    TFieldDef* def =
        FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    if (auto* decimal = qobject_cast<const TDecimalField*>(field))
        def->SetPrecision(decimal->Precision());
    return def;
}

void TRxMemoryData::InternalOpen() {
    InitFieldDefs();
    if (DefaultFields())
        CreateFields();
    BindFields(true);
    // Sets how many values NewRecord allocates, so it must be known before the first record is
    // made.
    valueCount_ = FieldDefs().Count();
    cur_ = -1;
    // Two private buffers: one shows the old values in GetActiveRecBuf, the other carries rows
    // through the filter and LoadFromDataSet.
    oldBuffer_ = AcquireBuffer();
    scratch_ = AcquireBuffer();
    open_ = true;
}

void TRxMemoryData::InternalClose() {
    open_ = false;
    view_.clear();
    ForgetRecords();
    ReleaseBuffer(oldBuffer_);
    ReleaseBuffer(scratch_);
}

// --- records and positions ---

// Identities are never reused, so a bookmark of a deleted or emptied record stays invalid.
TRxMemoryData::Record* TRxMemoryData::Find(quint64 id) const {
    // With idBase_ 10 and three slots, identities 11 to 13 are in range: 12 gives slot 1, while 10
    // and 14 give null. The slot of a deleted record is empty and gives null as well.
    if (id <= idBase_ || id - idBase_ > byId_.size())
        return nullptr;
    return byId_[id - idBase_ - 1].get();
}

// The sequences are emptied before byId_ destroys the records they point to. Moving idBase_ up to
// nextId_ puts all earlier identities out of range, so old bookmarks find nothing.
void TRxMemoryData::ForgetRecords() {
    view_.clear();
    table_.clear();
    byId_.clear();
    idBase_ = nextId_;
    cur_ = -1;
}

// The record the cursor is on, or null before the first or after the last.
TRxMemoryData::Record* TRxMemoryData::CursorRecord() const {
    if (cur_ < 0 || cur_ >= view_.size())
        return nullptr;
    return view_[cur_];
}

TRxMemoryData::Record* TRxMemoryData::FindBookmark(const TBookmark& bookmark) const {
    // A bookmark of another length, such as an empty one, is refused before eight bytes are read
    // from it.
    if (bookmark.size() != sizeof(quint64))
        return nullptr;
    return Find(qFromLittleEndian<quint64>(bookmark.constData()));
}

// The view position of the active buffer's record (-1: none or filtered out).
int TRxMemoryData::ActivePosition() {
    // Goes by identity and not by the buffer's pointer, so a record deleted meanwhile gives -1.
    return PositionOf(Find(Buf(ActiveBuffer())->id));
}

int TRxMemoryData::PositionOf(const Record* record) {
    return record && record->inView ? view_.IndexOf(record) : -1;
}

// A new record from the buffer's values, placed before another (at the end without one).
// With checkFilter it joins the view only when the filter accepts it.
TRxMemoryData::Record* TRxMemoryData::AddNew(Buffer* from, Record* before, bool checkFilter) {
    RecordPtr rec = NewRecord(++nextId_, valueCount_);
    // Values are copied, not moved, so the caller's buffer stays usable. A buffer nobody wrote to
    // has no values and gives a row of Nulls.
    for (int i = 0; i < valueCount_; ++i)
        rec->values()[i] = i < static_cast<int>(from->values.size()) ? from->values[i] : Null();
    Record* r = rec.get();
    const bool visible = !checkFilter || !Filtered() || FilterRecord(from);
    byId_.push_back(std::move(rec));
    if (before) {
        // The other record may be in the table but filtered out. The new one then goes right
        // before it in the table and to the end of the view.
        const int at = PositionOf(before);
        table_.Insert(table_.IndexOf(before), r);
        if (visible)
            view_.Insert(at < 0 ? view_.size() : at, r);
    } else {
        table_.push_back(r);
        if (visible)
            view_.push_back(r);
    }
    return r;
}

void TRxMemoryData::InternalInsert() {
    Buffer* b = Buf(ActiveBuffer());
    b->record = nullptr;
    b->id = 0;
    // Remembers the neighbour by identity, as it could be deleted before the post; Find then
    // returns null and AddNew appends. A buffer not flagged bfInserted leaves 0, which also means
    // the end.
    const Record* atCursor = b->flag == bfInserted ? CursorRecord() : nullptr;
    insertBeforeId_ = atCursor ? atCursor->id : 0;
}

// Writes the buffer back: into the same record when editing, into a new one otherwise. The filter
// is not asked here, so a posted row stays on show even if it would be rejected, until the view is
// next rebuilt.
void TRxMemoryData::InternalPost() {
    TDataSet::InternalPost();
    Buffer* b = Buf(ActiveBuffer());
    Record* r = nullptr;
    if (State() == dsEdit) {
        r = Find(b->id);
        if (!r)
            DatabaseError(SRecordNotFound());
        // Does nothing when the edit wrote no field, since the buffer is then still empty.
        for (size_t i = 0; i < b->values.size(); ++i)
            r->values()[i] = std::move(b->values[i]);
    } else {
        r = AddNew(b, insertBeforeId_ ? Find(insertBeforeId_) : nullptr, false);
        b->record = r;
        b->id = r->id;
    }
    // The edited values have been moved out; emptying the buffer makes it read from the record
    // again.
    b->values.clear();
    cur_ = PositionOf(r);
}

// Here the filter decides whether the row shows. cur_ is not adjusted: after a visible insert
// before position 2, position 2 is the new row.
void TRxMemoryData::InternalAddRecord(TRecordBuffer buffer, bool append) {
    AddNew(Buf(buffer), append ? nullptr : CursorRecord(), true);
}

// The position is read while the record is still in the view, and the record leaves both sequences
// before its memory is freed. Its slot in byId_ stays, empty, because removing it would shift the
// index of later identities.
void TRxMemoryData::InternalDelete() {
    Buffer* b = Buf(ActiveBuffer());
    Record* r = Find(b->id);
    if (!r)
        DatabaseError(SRecordNotFound());
    const int pos = PositionOf(r);
    if (r->inView)
        view_.Erase(r);
    table_.Erase(r);
    b->record = nullptr;
    b->id = 0;
    b->values.clear();
    byId_[r->id - idBase_ - 1].reset();
    // The next row slides into the gap: deleting position 2 of 5 leaves 2 on the former row 3.
    // Deleting the last one leaves cur_ equal to the size, after the end.
    cur_ = std::max(pos, 0);
}

void TRxMemoryData::InternalRefresh() {
    Record* current = Find(Buf(ActiveBuffer())->id);
    RebuildView();
    const int pos = PositionOf(current);
    // If the current record no longer shows, the old index is kept but capped: 7 in a view cut to
    // 5 rows becomes 5, after the last.
    cur_ = pos >= 0 ? pos : std::min(cur_, view_.size());
}

// The records the filter accepts (all of them when not filtering), in table order.
std::vector<TRxMemoryData::Record*> TRxMemoryData::FilteredRecords(bool filtering) {
    std::vector<Record*> view = TableRecords();
    if (!filtering)
        return view;
    // Fill works out the calculated fields before the filter runs, so a handler can test them.
    // Just scratch_ and a local list change here, not view_ or cur_.
    std::erase_if(view, [this](Record* record) {
        Fill(scratch_, record);
        return !FilterRecord(scratch_);
    });
    return view;
}

std::vector<TRxMemoryData::Record*> TRxMemoryData::TableRecords() const {
    return table_.Items();
}

void TRxMemoryData::RebuildView() {
    // Without a handler there is nothing to ask, so all rows show even when Filtered is set.
    ShowView(FilteredRecords(Filtered() && OnFilterRecord()));
}

void TRxMemoryData::ShowView(const std::vector<Record*>& view) {
    // A record left out of the new view would otherwise keep its old link and pass for visible in
    // PositionOf.
    table_.ForEach([](Record* record) { record->inView = nullptr; });
    view_.Assign(view);
}

void TRxMemoryData::PlaceInTable(const std::vector<Record*>& records) {
    table_.Assign(records);
}

// --- bookmarks ---

TBookmark TRxMemoryData::GetBookmarkData(TRecordBuffer buffer) {
    // The bookmark is the identity in eight bytes, in fixed byte order. A buffer without a record
    // yields identity 0, which FindBookmark turns into null.
    TBookmark bookmark(sizeof(quint64), Qt::Uninitialized);
    qToLittleEndian<quint64>(Buf(buffer)->id, bookmark.data());
    return bookmark;
}

void TRxMemoryData::SetBookmarkData(TRecordBuffer buffer, const TBookmark& bookmark) {
    Record* r = FindBookmark(bookmark);
    Buf(buffer)->id = r ? r->id : 0;
    Buf(buffer)->record = r;
}

TBookmarkFlag TRxMemoryData::GetBookmarkFlag(TRecordBuffer buffer) {
    return Buf(buffer)->flag;
}

void TRxMemoryData::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) {
    Buf(buffer)->flag = flag;
}

// A record that exists but is filtered out raises just like a deleted one.
void TRxMemoryData::InternalGotoBookmark(const TBookmark& bookmark) {
    const int pos = PositionOf(FindBookmark(bookmark));
    if (pos < 0)
        DatabaseError(SRecordNotFound());
    cur_ = pos;
}

// Unlike InternalGotoBookmark, leaves the cursor where it is when the record is not in the view.
void TRxMemoryData::InternalSetToRecord(TRecordBuffer buffer) {
    const int pos = PositionOf(Find(Buf(buffer)->id));
    if (pos >= 0)
        cur_ = pos;
}

bool TRxMemoryData::BookmarkValid(const TBookmark& bookmark) {
    return Active() && PositionOf(FindBookmark(bookmark)) >= 0;
}

// Orders by position in the current view, so the answer can change after a sort. When either row
// is not in the view, the base class decides.
int TRxMemoryData::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    const int pa = PositionOf(FindBookmark(a));
    const int pb = PositionOf(FindBookmark(b));
    if (pa < 0 || pb < 0)
        return TDataSet::CompareBookmarks(a, b);
    return pa == pb ? 0 : (pa < pb ? -1 : 1);
}

// --- field data ---

QVariant TRxMemoryData::GetFieldData(TField* field, TRecordBuffer buffer) {
    const int i = field->FieldNo() - 1;
    const Buffer* b = Buf(buffer);
    // A field without a column here has no slot in the record: it reads as Null, and SetFieldData
    // ignores writes to it.
    if (i < 0 || i >= valueCount_)
        return Null();
    if (!b->values.empty())
        return b->values[static_cast<size_t>(i)];
    return b->record ? b->record->values()[i] : Null();
}

void TRxMemoryData::SetFieldData(TField* field, TRecordBuffer buffer, const QVariant& value) {
    const int i = field->FieldNo() - 1;
    if (i < 0 || i >= valueCount_)
        return;
    Buffer* b = Buf(buffer);
    // The first write copies the whole row, because a buffer with values is no longer read through
    // to its record; fields not written must still show what the record holds. Without a record
    // they start as Null.
    if (b->values.empty()) {
        b->values.resize(static_cast<size_t>(valueCount_), Null());
        if (b->record)
            std::copy(b->record->values(), b->record->values() + valueCount_, b->values.begin());
    }
    b->values[static_cast<size_t>(i)] = value;
}

// Old values are the stored record's.
TRecordBuffer TRxMemoryData::GetActiveRecBuf() {
    if (State() != dsOldValue)
        return TDataSet::GetActiveRecBuf();
    // The stored record keeps its values until InternalPost, so an emptied buffer pointed at it
    // shows the row as it was before the edit. A row being inserted has identity 0, thus no
    // record, and its old values are Null.
    Buffer* old = Buf(oldBuffer_);
    old->record = Find(Buf(ActiveBuffer())->id);
    old->id = old->record ? old->record->id : 0;
    old->values.clear();
    return oldBuffer_;
}

// --- counts, numbers, rows ---

int TRxMemoryData::RecordCount() {
    return Active() ? view_.size() : 0;
}

int TRxMemoryData::RecNo() {
    if (!Active() || !HasActiveRecord())
        return 0;
    // Counts from 1; a row not yet posted or filtered out has position -1 and so gives 0.
    return ActivePosition() + 1;
}

void TRxMemoryData::SetRecNo(int value) {
    CheckBrowseMode();
    // Must come before the clamp, whose upper bound would otherwise be 0, below its lower bound of
    // 1.
    if (view_.empty())
        return;
    value = std::clamp(value, 1, view_.size());
    if (value == RecNo())
        return;
    DoBeforeScroll();
    // The scroll event may have run code that changed the state, so it is tested again before the
    // cursor moves.
    if (State() != dsBrowse)
        return;
    cur_ = value - 1;
    Resync();
    DoAfterScroll();
}

// All rows are already in memory, so the requested row makes no difference.
int TRxMemoryData::DoFetchRows(int upToRow) {
    Q_UNUSED(upToRow);
    return view_.size();
}

// Reads a row by view position without moving cur_.
bool TRxMemoryData::GetRow(int row, TRecordBuffer buffer) {
    if (row < 0 || row >= view_.size())
        return false;
    Fill(buffer, view_[row]);
    return true;
}

int TRxMemoryData::GetCurrentRow() {
    return ActivePosition();
}

// --- filter, sort, bulk operations ---

// A filter change takes effect only once the new view is built: a handler that raises
// leaves the table as it was.
void TRxMemoryData::SetFiltered(bool value) {
    if (value == Filtered())
        return;
    if (!Active()) {
        TDataSet::SetFiltered(value);
        return;
    }
    CheckBrowseMode();
    // The wanted state is passed as an argument, so Filtered() can keep its old value while the
    // handler runs.
    std::vector<Record*> view = FilteredRecords(value && OnFilterRecord());
    TDataSet::SetFiltered(value);
    ShowView(view);
    First();
}

void TRxMemoryData::SetOnFilterRecord(const TFilterRecordEvent& handler) {
    if (!Active() || !Filtered()) {
        TDataSet::SetOnFilterRecord(handler);
        return;
    }
    CheckBrowseMode();
    // Here the new handler must be installed before the view is built, since FilterRecord takes no
    // handler; the previous one is kept so it can be put back.
    const TFilterRecordEvent previous = OnFilterRecord();
    TDataSet::SetOnFilterRecord(handler);
    std::vector<Record*> view;
    try {
        view = FilteredRecords(static_cast<bool>(handler));
    } catch (...) {
        TDataSet::SetOnFilterRecord(previous);
        throw;
    }
    ShowView(view);
    First();
}

void TRxMemoryData::EmptyTable() {
    if (Active())
        CheckBrowseMode();
    if (ActiveBuffer()) {
        // The active buffer points at a record that ForgetRecords is about to free, so it is
        // detached first.
        Buf(ActiveBuffer())->record = nullptr;
        Buf(ActiveBuffer())->id = 0;
    }
    ForgetRecords();
    if (Active())
        Resync();
}

namespace {
// Nulls first; numbers by value; texts as asked; date-times in time order.
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const bool an = VarIsClear(a), bn = VarIsClear(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    if (VarIsStr(a) && VarIsStr(b)) // in the order of the program's lists: "Ñ" after "N"
        return CompareSpanishText(a.toString(), b.toString(), !caseInsensitive);
    // Whole numbers are compared before the general numeric case, because doubles cannot tell
    // 9007199254740992 from 9007199254740993.
    if (VarIsOrdinal(a) && VarIsOrdinal(b)) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (VarIsNumeric(a) && VarIsNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (VarIsDateTime(a) && VarIsDateTime(b)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray() ? 0
                                                  : (a.toByteArray() < b.toByteArray() ? -1 : 1);
    // Values of unlike kinds have no common order, so their texts are compared, by character code
    // and not by Spanish collation.
    return VarToStr(a).compare(VarToStr(b));
}

struct SortColumn {
    int index; // among the record's values
    bool ascending;
};

// The sort values of a set of records, worked out once for the whole sort: numbers and
// date-times as numbers, texts as collation keys kept side by side. Values of other kinds,
// or of two different kinds, compare as CompareValues does. Records are sorted as small
// entries holding the first column's value as a head (a number, or the first sixteen bytes of
// a text's key), so that most comparisons read nothing but the entries.
class RecordSorter {
public:
    struct Entry {
        SpanishKeyHead head; // a number's in high
        quint32 slot;        // the record's place in the sorter
        bool null;           // its first column is null
    };

    RecordSorter(std::vector<SortColumn> columns, bool caseInsensitive)
        : columns_(std::move(columns)), caseInsensitive_(caseInsensitive), keys_(!caseInsensitive) {
    }

    // Adds a record's values (kept by address until the sort ends); returns its slot.
    quint32 Add(const QVariant* values) {
        // Slots count up from 0 in the order of the calls, so the caller can use them as indexes
        // into its own list of records.
        const auto slot = static_cast<quint32>(rows_.size());
        rows_.push_back(values);
        for (const SortColumn& column : columns_)
            values_.push_back(ValueOf(values[column.index]));
        NoteFirstKind(values_[slot * columns_.size()]);
        return slot;
    }

    // The records at these places, in order (stable).
    template <class Record>
    std::vector<Record*> Sort(const std::vector<quint32>& places,
                              const std::vector<Record*>& bySlot) const {
        std::vector<Entry> entries;
        entries.reserve(places.size());
        for (quint32 slot : places)
            entries.push_back(EntryOf(slot));
        // Equal rows keep the order in which their places were passed in. Since just entries move
        // and the sorter does not change, one set of values serves several sorts.
        std::stable_sort(entries.begin(), entries.end(),
                         [this](const Entry& a, const Entry& b) { return Less(a, b); });
        std::vector<Record*> sorted;
        sorted.reserve(entries.size());
        for (const Entry& entry : entries)
            sorted.push_back(bySlot[entry.slot]);
        return sorted;
    }

private:
    struct Value {
        enum Kind : quint8 { Null, Integer, Float, DateTime, Text, Other };
        // Other is the default, so whatever ValueOf does not recognise is left to CompareValues.
        Kind kind = Other;
        union {
            qint64 integer = 0; // Integer and DateTime; the key's number for Text
            double number;
        };
    };

    Value ValueOf(const QVariant& v) {
        Value value;
        // The order of the tests matters: whole numbers are caught before the numeric case, which
        // would turn them into doubles. An invalid date-time has no usable number and stays Other.
        if (VarIsClear(v)) {
            value.kind = Value::Null;
        } else if (VarIsStr(v)) {
            value.kind = Value::Text;
            value.integer = keys_.Add(v.toString());
        } else if (VarIsOrdinal(v)) {
            value.kind = Value::Integer;
            value.integer = v.toLongLong();
        } else if (VarIsNumeric(v)) {
            value.kind = Value::Float;
            value.number = v.toDouble();
        } else if (VarIsDateTime(v) && v.toDateTime().isValid()) {
            value.kind = Value::DateTime;
            value.integer = v.toDateTime().toMSecsSinceEpoch();
        }
        return value;
    }

    // Heads stand for the first column when its values are all of one kind that has them.
    void NoteFirstKind(const Value& value) {
        // Nulls have a flag of their own in the entry and do not count as a kind. An Integer
        // followed by a Float switches heads off for the whole sort, because the two are encoded
        // differently; so does a NaN, which has no place in the order.
        if (value.kind == Value::Null)
            return;
        const bool headed =
            value.kind != Value::Other && !(value.kind == Value::Float && std::isnan(value.number));
        if (!headed || (firstKind_ != Value::Null && firstKind_ != value.kind))
            headed_ = false;
        firstKind_ = value.kind;
    }

    Entry EntryOf(quint32 slot) const {
        const Value& value = values_[slot * columns_.size()];
        Entry entry{{}, slot, value.kind == Value::Null};
        if (!headed_ || entry.null)
            return entry;
        constexpr quint64 sign = quint64{1} << 63;
        switch (value.kind) {
        case Value::Text:
            entry.head = keys_.Head(static_cast<int>(value.integer));
            break;
        case Value::Float: {
            // Both zeros are equal as numbers but differ in their bits, and the heads are compared
            // as bits.
            const double number = value.number == 0 ? 0.0 : value.number; // -0 as 0
            const auto bits = std::bit_cast<quint64>(number);
            // Makes unsigned order match numeric order: positives get the top bit set, negatives
            // are inverted. 1.0 goes from 3FF0... to BFF0..., -1.0 from BFF0... to 400F... and
            // -2.0 from C000... to 3FFF..., so -2 < -1 < 1.
            entry.head.high = bits & sign ? ~bits : bits | sign;
            break;
        }
        default:
            // Flipping the sign bit does the same for whole numbers and date-times: -1 becomes
            // 7FFF... and 0 becomes 8000...
            entry.head.high = static_cast<quint64>(value.integer) ^ sign;
        }
        return entry;
    }

    bool Less(const Entry& a, const Entry& b) const {
        std::size_t from = 0;
        if (headed_) {
            const bool ascending = columns_[0].ascending;
            // Nulls come first when ascending and last when descending.
            if (a.null != b.null)
                return ascending ? a.null : b.null;
            if (a.head != b.head)
                return ascending ? a.head < b.head : a.head > b.head;
            // A text's head is just the start of its key, so equal heads still need the full
            // comparison of the first column. For numbers and nulls that column is settled and the
            // next one decides.
            if (a.null || firstKind_ != Value::Text) // equal heads are equal numbers
                from = 1;
        }
        for (std::size_t k = from; k < columns_.size(); ++k) {
            const int c = CompareAt(k, a.slot, b.slot);
            if (c != 0)
                return columns_[k].ascending ? c < 0 : c > 0;
        }
        return false;
    }

    int CompareAt(std::size_t k, quint32 a, quint32 b) const {
        const Value& x = values_[a * columns_.size() + k];
        const Value& y = values_[b * columns_.size() + k];
        if (x.kind == Value::Null || y.kind == Value::Null)
            return x.kind == y.kind ? 0 : (x.kind == Value::Null ? -1 : 1);
        // Goes back to the original variants, which is why their addresses must stay good until
        // the sort ends.
        if (x.kind != y.kind || x.kind == Value::Other)
            return CompareValues(rows_[a][columns_[k].index], rows_[b][columns_[k].index],
                                 caseInsensitive_);
        switch (x.kind) {
        case Value::Text:
            return keys_.Compare(static_cast<int>(x.integer), static_cast<int>(y.integer));
        case Value::Float:
            return x.number == y.number ? 0 : (x.number < y.number ? -1 : 1);
        default:
            return x.integer == y.integer ? 0 : (x.integer < y.integer ? -1 : 1);
        }
    }

    std::vector<SortColumn> columns_;
    bool caseInsensitive_;
    SpanishSortKeys keys_;
    std::vector<const QVariant*> rows_;
    // Laid out flat: with three columns, slot 2 occupies places 6 to 8.
    std::vector<Value> values_; // per slot, a value per column
    Value::Kind firstKind_ = Value::Null;
    bool headed_ = true;
};
} // namespace

void TRxMemoryData::SortOnFields(const QString& fieldNames, bool caseInsensitive, bool descending) {
    SortOnFields(fieldNames, QList<bool>{!descending}, caseInsensitive);
}

void TRxMemoryData::SortOnFields(const QString& fieldNames, const QList<bool>& ascending,
                                 bool caseInsensitive) {
    if (Active())
        CheckBrowseMode();
    std::vector<SortColumn> columns;
    for (TField* field : GetFieldList(fieldNames)) {
        // A field without a column has nothing stored to sort by; it raises here, before any order
        // has changed.
        if (field->FieldNo() <= 0)
            DatabaseError(SNotSupported());
        const size_t k = columns.size();
        // Columns beyond the end of the list repeat its last direction: true, false over three
        // columns gives true, false, false. An empty list means all ascending.
        const bool asc = ascending.isEmpty() ? true
                         : k < static_cast<size_t>(ascending.size())
                             ? ascending[static_cast<qsizetype>(k)]
                             : ascending.last();
        columns.push_back({field->FieldNo() - 1, asc});
    }
    RecordSorter sorter(std::move(columns), caseInsensitive);
    // Taken before the reordering. Its order is also the order of the slots, which is why both
    // sorts below receive it to turn slots back into records.
    const std::vector<Record*> table = TableRecords();
    std::vector<quint32> tableSlots;
    tableSlots.reserve(table.size());
    for (Record* record : table)
        tableSlots.push_back(sorter.Add(record->values()));
    const std::vector<Record*> sortedTable = sorter.Sort(tableSlots, table);
    PlaceInTable(sortedTable);
    if (view_.size() == table_.size()) {
        ShowView(sortedTable); // every record shows, in table order
    } else {
        // A filtered view keeps its members without asking the filter again. They are sorted
        // apart, starting from their present order, with the values already worked out; this table
        // leads from a record's identity to its slot.
        std::vector<quint32> slotOf(byId_.size()); // by identity
        for (std::size_t i = 0; i < table.size(); ++i)
            slotOf[table[i]->id - idBase_ - 1] = tableSlots[i];
        std::vector<quint32> viewSlots;
        viewSlots.reserve(static_cast<size_t>(view_.size()));
        view_.ForEach(
            [&](const Record* record) { viewSlots.push_back(slotOf[record->id - idBase_ - 1]); });
        ShowView(sorter.Sort(viewSlots, table));
    }
    if (!Active())
        return;
    // The active row is followed by identity to its new position before Resync reads from there.
    cur_ = HasActiveRecord() ? ActivePosition() : -1;
    Resync();
}

// Only definitions are taken, no rows. As the list is then no longer empty, InternalInitFieldDefs
// does not derive it from fields at the next opening.
void TRxMemoryData::CopyStructure(TDataSet* source) {
    CheckInactive();
    DestroyFields();
    FieldDefs().Clear();
    for (TField* field : source->Fields()) {
        if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc)
            continue;
        DefFromField(field);
    }
}

int TRxMemoryData::LoadFromDataSet(TDataSet* source) {
    if (source == this)
        DatabaseError(SNotSupported());
    CheckActive();
    CheckBrowseMode();
    // Fields are matched by name once, before the loop. Columns without a partner in the source
    // stay Null unless calculated.
    std::vector<std::pair<TField*, int>> pairs; // source field, value index here
    for (TField* field : Fields())
        if (field->FieldNo() > 0)
            if (TField* from = source->FindField(field->FieldName()))
                pairs.emplace_back(from, field->FieldNo() - 1);
    Buffer* b = Buf(scratch_);
    int added = 0;
    for (int row = 0;; ++row) {
        // Asks for more rows only when the fetched ones are used up: at row 50 of 50 fetched, a
        // FetchRows result of 100 goes on, while 50 means nothing new came and the loop ends.
        if (row >= source->FetchedRowCount() &&
            (source->AllRowsFetched() || source->FetchRows(row) <= row))
            break;
        // Starts each row from Nulls and without a record, so nothing carries over from the row
        // before.
        InternalInitRecord(scratch_);
        b->record = nullptr;
        {
            // The scope lasts just for the copying, so the source is released from this row before
            // calculated fields and the filter run.
            TRowScope scope(source, row);
            if (!scope.Valid())
                break;
            for (const auto& [from, index] : pairs)
                b->values[static_cast<size_t>(index)] = from->Value();
        }
        // Must come after the values are in and before the row is added, so that the filter and
        // the stored record see the calculated results.
        GetCalcFields(scratch_);
        InternalAddRecord(scratch_, true);
        ++added;
    }
    Resync();
    return added;
}
