#include "platform/dataset/TRxMemoryData.h"

#include "base/stringlist.h"
#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TFields.h"

#include <QtEndian>

#include <algorithm>
#include <optional>

// One allocation per record: the header, then its values.
struct TRxMemoryData::Record {
    quint64 id;
    Sequence::Node* inTable;
    Sequence::Node* inView; // null when filtered out
    int count;
    QVariant* values() { return reinterpret_cast<QVariant*>(this + 1); }
};

TRxMemoryData::RecordPtr TRxMemoryData::NewRecord(quint64 id, int count) {
    static_assert(sizeof(Record) % alignof(QVariant) == 0);
    void* memory = ::operator new(sizeof(Record) + static_cast<size_t>(count) * sizeof(QVariant));
    auto* record = new (memory) Record{id, nullptr, nullptr, count};
    for (int i = 0; i < count; ++i)
        new (record->values() + i) QVariant();
    return RecordPtr(record);
}

void TRxMemoryData::RecordDeleter::operator()(Record* record) const {
    for (int i = 0; i < record->count; ++i)
        record->values()[i].~QVariant();
    record->~Record();
    ::operator delete(record);
}

// A buffer reads its record's values until a write copies them into its own.
struct TRxMemoryData::Buffer {
    TBookmarkFlag flag = bfCurrent;
    Record* record = nullptr;
    quint64 id = 0;
    std::vector<QVariant> values;
};

TRxMemoryData::TRxMemoryData(QObject* owner) : TDataSet(owner) {}

TRxMemoryData::~TRxMemoryData() {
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

void TRxMemoryData::Fill(TRecordBuffer buffer, Record* record) {
    Buffer* b = Buf(buffer);
    b->flag = bfCurrent;
    b->record = record;
    b->id = record->id;
    b->values.clear();
    GetCalcFields(buffer);
}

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
        cur_ = std::min(cur_, count) - 1;
        break;
    }
    Fill(buffer, view_[cur_]);
    return grOK;
}

// --- opening ---

void TRxMemoryData::InternalInitFieldDefs() {
    if (FieldDefs().Count() == 0) {
        for (TField* field : Fields()) {
            if (field->FieldKind() != fkData && field->FieldKind() != fkInternalCalc)
                continue;
            DefFromField(field)->SetInternalCalcField(field->FieldKind() == fkInternalCalc);
        }
    }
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
    valueCount_ = FieldDefs().Count();
    cur_ = -1;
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
    if (id <= idBase_ || id - idBase_ > byId_.size())
        return nullptr;
    return byId_[id - idBase_ - 1].get();
}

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
    if (bookmark.size() != sizeof(quint64))
        return nullptr;
    return Find(qFromLittleEndian<quint64>(bookmark.constData()));
}

// The view position of the active buffer's record (-1: none or filtered out).
int TRxMemoryData::ActivePosition() {
    return PositionOf(Find(Buf(ActiveBuffer())->id));
}

int TRxMemoryData::PositionOf(const Record* record) {
    return record && record->inView ? Sequence::IndexOf(record->inView) : -1;
}

// A new record from the buffer's values, placed before another (at the end without one).
// With checkFilter it joins the view only when the filter accepts it.
TRxMemoryData::Record* TRxMemoryData::AddNew(Buffer* from, Record* before, bool checkFilter) {
    RecordPtr rec = NewRecord(++nextId_, valueCount_);
    for (int i = 0; i < valueCount_; ++i)
        rec->values()[i] = i < static_cast<int>(from->values.size()) ? from->values[i] : Null();
    Record* r = rec.get();
    const bool visible = !checkFilter || !Filtered() || FilterRecord(from);
    byId_.push_back(std::move(rec));
    if (before) {
        const int at = PositionOf(before);
        r->inTable = table_.Insert(Sequence::IndexOf(before->inTable), r);
        if (visible)
            r->inView = view_.Insert(at < 0 ? view_.size() : at, r);
    } else {
        r->inTable = table_.push_back(r);
        if (visible)
            r->inView = view_.push_back(r);
    }
    return r;
}

void TRxMemoryData::InternalInsert() {
    Buffer* b = Buf(ActiveBuffer());
    b->record = nullptr;
    b->id = 0;
    const Record* atCursor = b->flag == bfInserted ? CursorRecord() : nullptr;
    insertBeforeId_ = atCursor ? atCursor->id : 0;
}

void TRxMemoryData::InternalPost() {
    TDataSet::InternalPost();
    Buffer* b = Buf(ActiveBuffer());
    Record* r = nullptr;
    if (State() == dsEdit) {
        r = Find(b->id);
        if (!r)
            DatabaseError(SRecordNotFound());
        for (size_t i = 0; i < b->values.size(); ++i)
            r->values()[i] = std::move(b->values[i]);
    } else {
        r = AddNew(b, insertBeforeId_ ? Find(insertBeforeId_) : nullptr, false);
        b->record = r;
        b->id = r->id;
    }
    b->values.clear();
    cur_ = PositionOf(r);
}

void TRxMemoryData::InternalAddRecord(TRecordBuffer buffer, bool append) {
    AddNew(Buf(buffer), append ? nullptr : CursorRecord(), true);
}

void TRxMemoryData::InternalDelete() {
    Buffer* b = Buf(ActiveBuffer());
    Record* r = Find(b->id);
    if (!r)
        DatabaseError(SRecordNotFound());
    const int pos = PositionOf(r);
    if (r->inView)
        view_.Erase(r->inView);
    table_.Erase(r->inTable);
    b->record = nullptr;
    b->id = 0;
    b->values.clear();
    byId_[r->id - idBase_ - 1].reset();
    cur_ = std::max(pos, 0);
}

void TRxMemoryData::InternalRefresh() {
    Record* current = Find(Buf(ActiveBuffer())->id);
    RebuildView();
    const int pos = PositionOf(current);
    cur_ = pos >= 0 ? pos : std::min(cur_, view_.size());
}

// The records the filter accepts (all of them when not filtering), in table order.
std::vector<TRxMemoryData::Record*> TRxMemoryData::FilteredRecords(bool filtering) {
    std::vector<Record*> view = TableRecords();
    if (!filtering)
        return view;
    std::erase_if(view, [this](Record* record) {
        Fill(scratch_, record);
        return !FilterRecord(scratch_);
    });
    return view;
}

std::vector<TRxMemoryData::Record*> TRxMemoryData::TableRecords() const {
    std::vector<Record*> records;
    records.reserve(static_cast<size_t>(table_.size()));
    for (auto* node = table_.First(); node; node = Sequence::Next(node))
        records.push_back(node->value);
    return records;
}

void TRxMemoryData::RebuildView() {
    ShowView(FilteredRecords(Filtered() && OnFilterRecord()));
}

void TRxMemoryData::ShowView(std::vector<Record*> view) {
    for (auto* node = table_.First(); node; node = Sequence::Next(node))
        node->value->inView = nullptr;
    for (Sequence::Node* node : view_.Assign(std::move(view)))
        node->value->inView = node;
}

void TRxMemoryData::PlaceInTable(std::vector<Record*> records) {
    for (Sequence::Node* node : table_.Assign(std::move(records)))
        node->value->inTable = node;
}

// --- bookmarks ---

TBookmark TRxMemoryData::GetBookmarkData(TRecordBuffer buffer) {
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

void TRxMemoryData::InternalGotoBookmark(const TBookmark& bookmark) {
    const int pos = PositionOf(FindBookmark(bookmark));
    if (pos < 0)
        DatabaseError(SRecordNotFound());
    cur_ = pos;
}

void TRxMemoryData::InternalSetToRecord(TRecordBuffer buffer) {
    const int pos = PositionOf(Find(Buf(buffer)->id));
    if (pos >= 0)
        cur_ = pos;
}

bool TRxMemoryData::BookmarkValid(const TBookmark& bookmark) {
    return Active() && PositionOf(FindBookmark(bookmark)) >= 0;
}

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
    return ActivePosition() + 1;
}

void TRxMemoryData::SetRecNo(int value) {
    CheckBrowseMode();
    if (view_.empty())
        return;
    value = std::clamp(value, 1, view_.size());
    if (value == RecNo())
        return;
    DoBeforeScroll();
    if (State() != dsBrowse)
        return;
    cur_ = value - 1;
    Resync();
    DoAfterScroll();
}

int TRxMemoryData::DoFetchRows(int upToRow) {
    Q_UNUSED(upToRow);
    return view_.size();
}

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
    std::vector<Record*> view = FilteredRecords(value && OnFilterRecord());
    TDataSet::SetFiltered(value);
    ShowView(std::move(view));
    First();
}

void TRxMemoryData::SetOnFilterRecord(const TFilterRecordEvent& handler) {
    if (!Active() || !Filtered()) {
        TDataSet::SetOnFilterRecord(handler);
        return;
    }
    CheckBrowseMode();
    const TFilterRecordEvent previous = OnFilterRecord();
    TDataSet::SetOnFilterRecord(handler);
    std::vector<Record*> view;
    try {
        view = FilteredRecords(static_cast<bool>(handler));
    } catch (...) {
        TDataSet::SetOnFilterRecord(previous);
        throw;
    }
    ShowView(std::move(view));
    First();
}

void TRxMemoryData::EmptyTable() {
    if (Active())
        CheckBrowseMode();
    if (ActiveBuffer()) {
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
    return VarToStr(a).compare(VarToStr(b));
}

// One record's value in one sort column, worked out once for the whole sort: numbers and
// date-times as numbers, texts with their collation key. Values of other kinds, or of two
// different kinds, compare as CompareValues does.
struct SortValue {
    enum Kind : quint8 { Null, Integer, Float, DateTime, Text, Other };
    const QVariant* value;
    Kind kind = Other;
    qint64 integer = 0;
    double number = 0;
    std::optional<SpanishTextKey> text;

    SortValue(const QVariant& v, bool caseInsensitive) : value(&v) {
        if (VarIsClear(v)) {
            kind = Null;
        } else if (VarIsStr(v)) {
            kind = Text;
            text.emplace(v.toString(), !caseInsensitive);
        } else if (VarIsOrdinal(v)) {
            kind = Integer;
            integer = v.toLongLong();
        } else if (VarIsNumeric(v)) {
            kind = Float;
            number = v.toDouble();
        } else if (VarIsDateTime(v) && v.toDateTime().isValid()) {
            kind = DateTime;
            integer = v.toDateTime().toMSecsSinceEpoch();
        }
    }

    int Compare(const SortValue& o, bool caseInsensitive) const {
        if (kind == Null || o.kind == Null)
            return kind == o.kind ? 0 : (kind == Null ? -1 : 1);
        if (kind != o.kind || kind == Other)
            return CompareValues(*value, *o.value, caseInsensitive);
        switch (kind) {
        case Text:
            return text->Compare(*o.text);
        case Float:
            return number == o.number ? 0 : (number < o.number ? -1 : 1);
        default:
            return integer == o.integer ? 0 : (integer < o.integer ? -1 : 1);
        }
    }
};
} // namespace

void TRxMemoryData::SortOnFields(const QString& fieldNames, bool caseInsensitive, bool descending) {
    SortOnFields(fieldNames, QList<bool>{!descending}, caseInsensitive);
}

void TRxMemoryData::SortOnFields(const QString& fieldNames, const QList<bool>& ascending,
                                 bool caseInsensitive) {
    if (Active())
        CheckBrowseMode();
    struct Key {
        int index;
        bool ascending;
    };
    std::vector<Key> keys;
    for (TField* field : GetFieldList(fieldNames)) {
        if (field->FieldNo() <= 0)
            DatabaseError(SNotSupported());
        const size_t k = keys.size();
        const bool asc = ascending.isEmpty() ? true
                         : k < static_cast<size_t>(ascending.size())
                             ? ascending[static_cast<qsizetype>(k)]
                             : ascending.last();
        keys.push_back({field->FieldNo() - 1, asc});
    }
    // Every record's sort values, at its identity's place.
    const QVariant deleted = Null(); // the place of a deleted record, never compared
    std::vector<SortValue> values;
    values.reserve(byId_.size() * keys.size());
    for (const RecordPtr& record : byId_)
        for (const Key& key : keys)
            values.emplace_back(record ? record->values()[key.index] : deleted, caseInsensitive);
    const auto valuesOf = [&](const Record* r) {
        return values.data() + (r->id - idBase_ - 1) * keys.size();
    };
    auto less = [&](Record* a, Record* b) {
        const SortValue* x = valuesOf(a);
        const SortValue* y = valuesOf(b);
        for (size_t k = 0; k < keys.size(); ++k) {
            const int c = x[k].Compare(y[k], caseInsensitive);
            if (c != 0)
                return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    };
    std::vector<Record*> table = TableRecords();
    std::stable_sort(table.begin(), table.end(), less);
    PlaceInTable(std::move(table));
    std::vector<Record*> view;
    view.reserve(static_cast<size_t>(view_.size()));
    for (auto* node = view_.First(); node; node = Sequence::Next(node))
        view.push_back(node->value);
    std::stable_sort(view.begin(), view.end(), less);
    ShowView(std::move(view));
    if (!Active())
        return;
    cur_ = HasActiveRecord() ? ActivePosition() : -1;
    Resync();
}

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
    std::vector<std::pair<TField*, int>> pairs; // source field, value index here
    for (TField* field : Fields())
        if (field->FieldNo() > 0)
            if (TField* from = source->FindField(field->FieldName()))
                pairs.emplace_back(from, field->FieldNo() - 1);
    Buffer* b = Buf(scratch_);
    int added = 0;
    for (int row = 0;; ++row) {
        if (row >= source->FetchedRowCount() &&
            (source->AllRowsFetched() || source->FetchRows(row) <= row))
            break;
        InternalInitRecord(scratch_);
        b->record = nullptr;
        {
            TRowScope scope(source, row);
            if (!scope.Valid())
                break;
            for (const auto& [from, index] : pairs)
                b->values[static_cast<size_t>(index)] = from->Value();
        }
        GetCalcFields(scratch_);
        InternalAddRecord(scratch_, true);
        ++added;
    }
    Resync();
    return added;
}
