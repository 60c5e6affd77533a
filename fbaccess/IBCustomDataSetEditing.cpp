// TIBCustomDataSet, the write side: permissions, field writes, post, delete, cancel, the
// statements' parameters from a record, re-reading a row, blob streams of records.

#include "base/datetime.h"
#include "base/variants.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDSBlobStream.h"

#include <cstring>

// --- permissions ---

bool TIBCustomDataSet::UpdateObjectHas(TUpdateKind kind) const {
    return updateObject_ && HasText(updateObject_->GetSQL(kind));
}

bool TIBCustomDataSet::CanInsert() const {
    return HasText(qInsert_) || UpdateObjectHas(ukInsert);
}

bool TIBCustomDataSet::CanEdit() const {
    if (HasText(qModify_) || UpdateObjectHas(ukModify))
        return true;
    return cachedUpdates_ && HasActiveRecord() &&
           RecordHeader(Bytes(ActiveBuffer()))->cachedStatus == IBCachedStatus::Inserted;
}

bool TIBCustomDataSet::CanDelete() const {
    return HasText(qDelete_) || UpdateObjectHas(ukDelete);
}

bool TIBCustomDataSet::CanRefresh() const {
    return HasText(qRefresh_) || (updateObject_ && HasText(updateObject_->RefreshSQL()));
}

bool TIBCustomDataSet::GetCanModify() const {
    return HasText(qInsert_) || HasText(qModify_) || HasText(qDelete_) || updateObject_;
}

// The states in which fields take values; editing and inserting also need their statement.
void TIBCustomDataSet::CheckEditState() const {
    switch (State()) {
    case dsEdit:
        if (!CanEdit())
            IBError(ibeCannotUpdate);
        return;
    case dsInsert:
        if (!CanInsert())
            IBError(ibeCannotInsert);
        return;
    case dsSetKey:
    case dsCalcFields:
    case dsFilter:
    case dsNewValue:
    case dsInternalCalc:
        return;
    default:
        IBError(ibeNotEditing);
    }
}

// --- the steps around the engine's operations ---

void TIBCustomDataSet::DoBeforeEdit() {
    if (!(CanEdit() || qModify_->SQL()->Count() > 0 || (cachedUpdates_ && OnUpdateRecord)))
        IBError(ibeCannotUpdate);
    std::byte* record = Bytes(ActiveBuffer());
    const IBCachedStatus status = RecordHeader(record)->cachedStatus;
    if (cachedUpdates_ &&
        (status == IBCachedStatus::Unmodified || status == IBCachedStatus::Inserted))
        SaveOldCopy(record);
    oldBuffer_.assign(record, record + cache_.Layout().RecordSize());
    TDataSet::DoBeforeEdit();
}

void TIBCustomDataSet::DoBeforeInsert() {
    if (!CanInsert())
        IBError(ibeCannotInsert);
    prevRecordIndex_ = RecNo() - 1;
    TDataSet::DoBeforeInsert();
}

void TIBCustomDataSet::DoBeforeDelete() {
    if (!CanDelete())
        IBError(ibeCannotDelete);
    std::byte* record = Bytes(ActiveBuffer());
    if (cachedUpdates_ && RecordHeader(record)->cachedStatus == IBCachedStatus::Unmodified)
        SaveOldCopy(record);
    TDataSet::DoBeforeDelete();
}

void TIBCustomDataSet::DoAfterInsert() {
    if (generator_->ApplyOnEvent() == gaeOnNewRecord)
        generator_->Apply();
    TDataSet::DoAfterInsert();
}

void TIBCustomDataSet::DoBeforePost() {
    TDataSet::DoBeforePost();
    if (State() == dsInsert && generator_->ApplyOnEvent() == gaeOnPostRecord)
        generator_->Apply();
}

void TIBCustomDataSet::InternalInsert() {
    IBRecordHeader* header = RecordHeader(Bytes(ActiveBuffer()));
    header->updateStatus = IBUpdateStatus::Inserted;
    header->recordNumber = -1;
}

// --- field writes ---

void TIBCustomDataSet::SetFieldData(TField* field, TRecordBuffer buffer, const QVariant& value) {
    CheckEditState();
    std::byte* record = Bytes(buffer);
    if (State() == dsInsert && !Modified() && buffer == ActiveBuffer())
        PlaceInsertAtEnd(record);
    const int column = ColumnOf(field);
    if (!column)
        return;
    InternalSetFieldData(field, record, value);
    // A null (or an empty text the field takes for null) only marks the value.
    if (!ColumnIsNull(record, column))
        NoteRecordChange(record);
}

// An insert goes after every cached record, wherever the cursor is.
void TIBCustomDataSet::PlaceInsertAtEnd(std::byte* record) {
    const int placed = RecordHeader(record)->recordNumber;
    const int end = cache_.FetchedCount();
    if (placed >= 0)
        blobs_.Renumber(placed, end); // rows fetched since it was placed
    RecordHeader(record)->recordNumber = end;
    cache_.SetCurrentIndex(end);
}

// The select's open cursor would meet the row this transaction inserts and cache it a
// second time: every row it has left is cached before the insert reaches the server.
void TIBCustomDataSet::FetchRestBeforeInsert() {
    if (!cachedUpdates_ && !uniDirectional_)
        cache_.FetchAll();
}

void TIBCustomDataSet::NoteRecordChange(std::byte* record) {
    IBRecordHeader* header = RecordHeader(record);
    if (header->updateStatus == IBUpdateStatus::Unmodified) {
        const bool inserting = State() == dsInsert;
        if (cachedUpdates_) {
            updatesPending_ = true;
            header->cachedStatus = inserting ? IBCachedStatus::Inserted : IBCachedStatus::Modified;
        }
        header->updateStatus = inserting ? IBUpdateStatus::Inserted : IBUpdateStatus::Modified;
    }
    WriteRecordToCache(record);
    SetModified(true);
}

void TIBCustomDataSet::WriteRecordToCache(const std::byte* record) {
    const int n = RecordHeader(record)->recordNumber;
    if (n >= 0)
        std::memcpy(cache_.MutableRecord(n), record,
                    static_cast<std::size_t>(cache_.Layout().RecordSize()));
}

// --- post, add, delete, cancel ---

void TIBCustomDataSet::InternalPost() {
    CheckEditState();
    std::byte* record = Bytes(ActiveBuffer());
    IBRecordHeader* header = RecordHeader(record);
    const bool inserting = State() == dsInsert;
    if (inserting) {
        header->updateStatus = IBUpdateStatus::Inserted;
        header->cachedStatus = IBCachedStatus::Inserted;
        FetchRestBeforeInsert();
        PlaceInsertAtEnd(record);
    } else if (header->cachedStatus == IBCachedStatus::Unmodified) {
        header->updateStatus = IBUpdateStatus::Modified;
        header->cachedStatus = IBCachedStatus::Modified;
    } else if (header->cachedStatus == IBCachedStatus::Uninserted) {
        header->cachedStatus = IBCachedStatus::Inserted;
        cache_.SetDeletedCount(cache_.DeletedCount() - 1);
    }
    PostOrCache(inserting ? qInsert_ : qModify_, ActiveBuffer());
    if (inserting)
        cache_.AddRecord();
}

void TIBCustomDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
    Q_UNUSED(append);
    CheckEditState();
    std::byte* record = Bytes(buffer);
    FetchRestBeforeInsert();
    PlaceInsertAtEnd(record);
    IBRecordHeader* header = RecordHeader(record);
    header->updateStatus = IBUpdateStatus::Inserted;
    header->cachedStatus = IBCachedStatus::Inserted;
    PostOrCache(qInsert_, buffer);
    cache_.AddRecord();
    cache_.SetCurrentIndex(header->recordNumber);
}

// Cached updates keep the change in the cache; otherwise the statement sends it.
void TIBCustomDataSet::PostOrCache(TIBSQL* statement, TRecordBuffer buffer) {
    if (cachedUpdates_) {
        WriteRecordToCache(Bytes(buffer));
        updatesPending_ = true;
    } else {
        InternalPostRecord(statement, buffer);
    }
}

void TIBCustomDataSet::InternalPostRecord(TIBSQL* statement, TRecordBuffer buffer) {
    std::byte* record = Bytes(buffer);
    FinalizeBlobStreams(record);
    if (updateObject_) {
        const TUpdateKind kind = statement == qDelete_   ? ukDelete
                                 : statement == qInsert_ ? ukInsert
                                                         : ukModify;
        updateObject_->Apply(kind, buffer);
    } else {
        if (statement == qInsert_)
            ChooseInsertSQL(buffer);
        SetInternalSQLParams(statement, buffer);
        statement->ExecQuery();
    }
    IBRecordHeader* header = RecordHeader(record);
    header->updateStatus = IBUpdateStatus::Unmodified;
    header->cachedStatus = IBCachedStatus::Unmodified;
    SetModified(false);
    WriteRecordToCache(record);
    // The row now holds what was posted: a later statement's OLD_ values are these, not
    // the ones from before the edit (a delete after an edit of the key must find the row).
    oldBuffer_.clear();
    if ((forcedRefresh_ || needsRefresh_) && CanRefresh())
        RefreshRecord(record);
}

void TIBCustomDataSet::InternalDelete() {
    if (!CanDelete())
        IBError(ibeCannotDelete);
    std::byte* record = Bytes(ActiveBuffer());
    IBRecordHeader* header = RecordHeader(record);
    if (cachedUpdates_) {
        if (header->cachedStatus == IBCachedStatus::Inserted) {
            header->cachedStatus = IBCachedStatus::Uninserted;
        } else {
            header->updateStatus = IBUpdateStatus::Deleted;
            header->cachedStatus = IBCachedStatus::Deleted;
        }
        WriteRecordToCache(record);
    } else {
        InternalDeleteRecord(qDelete_, ActiveBuffer());
    }
    cache_.SetDeletedCount(cache_.DeletedCount() + 1);
    updatesPending_ = true;
}

void TIBCustomDataSet::InternalDeleteRecord(TIBSQL* statement, TRecordBuffer buffer) {
    if (UpdateObjectHas(ukDelete)) {
        updateObject_->Apply(ukDelete, buffer);
    } else {
        if (statement == qInsert_)
            ChooseInsertSQL(buffer);
        SetInternalSQLParams(statement, buffer);
        statement->ExecQuery();
    }
    std::byte* record = Bytes(buffer);
    RecordHeader(record)->updateStatus = IBUpdateStatus::Deleted;
    RecordHeader(record)->cachedStatus = IBCachedStatus::Unmodified;
    WriteRecordToCache(record);
}

void TIBCustomDataSet::InternalCancel() {
    if (!HasActiveRecord())
        return;
    std::byte* record = Bytes(ActiveBuffer());
    if (State() == dsEdit && !oldBuffer_.empty()) {
        blobs_.Forget(RecordHeader(record)->recordNumber);
        std::memcpy(record, oldBuffer_.data(), oldBuffer_.size());
        WriteRecordToCache(record);
    } else if (State() == dsInsert) {
        blobs_.Forget(RecordHeader(record)->recordNumber);
        const int current = cache_.CurrentIndex();
        cache_.Layout().InitRecord(record);
        RecordHeader(record)->updateStatus = IBUpdateStatus::Deleted;
        RecordHeader(record)->bookmarkFlag = IBBookmarkFlag::EOF_;
        cache_.SetCurrentIndex(current);
    }
}

// --- the old values ---

TRecordBuffer TIBCustomDataSet::GetActiveRecBuf() {
    if (State() != dsOldValue)
        return TDataSet::GetActiveRecBuf();
    TRecordBuffer active = ActiveBuffer();
    if (!active || oldBuffer_.empty())
        return active;
    const bool same =
        RecordHeader(oldBuffer_.data())->recordNumber == RecordHeader(Bytes(active))->recordNumber;
    return same ? oldBuffer_.data() : active;
}

// The record as it was before its changes: the saved copy under cached updates, else the
// copy taken when its edit began, else the record itself.
const std::byte* TIBCustomDataSet::OldValuesOf(const std::byte* record) const {
    const IBRecordHeader* header = RecordHeader(record);
    if (cachedUpdates_ && header->savedOffset != IBNoSavedOffset)
        return savedCopies_[header->savedOffset].data();
    if (!oldBuffer_.empty() &&
        RecordHeader(oldBuffer_.data())->recordNumber == header->recordNumber)
        return oldBuffer_.data();
    return record;
}

// --- statement parameters from a record ---

// A quoted parameter name keeps its case ("id"), so the column whose alias is exactly that
// comes first; the upper-cased names of the select are the others' match.
int TIBCustomDataSet::SelectColumnOf(const QString& name) const {
    const TIBSQLDA* columns = qSelect_->Current();
    if (!columns)
        return 0;
    const XSQLDA* da = columns->AsXSQLDA();
    for (int i = 0; da && i < da->sqld; ++i) {
        const XSQLVAR& v = da->sqlvar[i];
        if (base_->ConvertToSys(QByteArray(v.aliasname, v.aliasname_length)) == name)
            return i + 1;
    }
    return int(columns->Names().indexOf(name)) + 1;
}

void TIBCustomDataSet::SetInternalSQLParams(TIBSQL* statement, TRecordBuffer buffer) {
    if (!buffer)
        IBError(ibeBufferNotSet);
    InternalPrepare();
    if (!statement->Prepared())
        statement->Prepare();
    const std::byte* record = Bytes(buffer);
    const std::byte* oldRecord = nullptr;
    TIBSQLDA* params = statement->Params();
    for (int i = 0; i < params->Count(); ++i) {
        TIBSQLVAR* param = params->Vars(i);
        const QString& fullName = param->Name();
        if (fullName == QLatin1String("IB_INTERNAL_DBKEY")) {
            param->SetAsVariant(
                QByteArray(reinterpret_cast<const char*>(RecordHeader(record)->dbKey), 8));
            continue;
        }
        const std::byte* source = record;
        QString name = fullName;
        if (name.startsWith(QLatin1String("OLD_"))) {
            name = name.mid(4);
            if (!oldRecord)
                oldRecord = OldValuesOf(record);
            source = oldRecord;
        } else if (name.startsWith(QLatin1String("NEW_"))) {
            name = name.mid(4);
        }
        // A parameter left as it was would write its last or default value over the row.
        const int column = SelectColumnOf(name);
        if (column <= 0)
            IBError(ibeFieldNotFound, {fullName});
        SetParamFromColumn(*param, source, column);
    }
}

void TIBCustomDataSet::SetParamFromColumn(TIBSQLVAR& param, const std::byte* record, int column) {
    if (ColumnIsNull(record, column)) {
        param.Clear();
        return;
    }
    const IBColumnSlot& slot = cache_.Layout().Column(column);
    const std::byte* data = record + slot.dataOffset;
    switch (slot.form) {
    case IBStoredForm::Text:
        return param.SetAsString(
            DecodeText(reinterpret_cast<const char*>(data), ColumnState(record, column)));
    case IBStoredForm::Int32:
        return param.SetAsLong(StoredInt32(record, slot));
    case IBStoredForm::Int64:
        return param.SetAsInt64(StoredInt64(record, slot));
    case IBStoredForm::Currency:
        return param.SetAsCurrency(double(StoredInt64(record, slot)) / 10000.0);
    case IBStoredForm::Double:
        return param.SetAsDouble(StoredDouble(record, slot));
    case IBStoredForm::TimeStampMSecs:
    case IBStoredForm::DateDays:
    case IBStoredForm::TimeMSecs:
        break;
    case IBStoredForm::Raw:
        if (slot.sqlType == SQL_BOOLEAN)
            return param.SetAsBoolean(std::to_integer<int>(*data) != 0);
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        return param.SetAsQuad(id);
    }
    const TDateTime value = DateTimeFromQDateTime(ColumnValue(column, record, false).toDateTime());
    if (slot.sqlType == SQL_TYPE_DATE)
        param.SetAsDate(value);
    else if (slot.sqlType == SQL_TYPE_TIME)
        param.SetAsTime(value);
    else
        param.SetAsDateTime(value);
}

// --- re-reading rows ---

void TIBCustomDataSet::InternalRefresh() {
    cache_.Rows().Reset(); // a filter reading outside state decides anew
    InternalRefreshRow();
}

void TIBCustomDataSet::InternalRefreshRow() {
    if (!CanRefresh())
        IBError(ibeCannotRefresh);
    if (HasActiveRecord())
        RefreshRecord(Bytes(ActiveBuffer()));
}

// Re-reads one record through the refresh statement (or the update object's own refresh
// text) into the buffer and the cache; the row's columns are matched by name.
void TIBCustomDataSet::RefreshRecord(std::byte* record) {
    ChooseRefreshSQL(record);
    std::unique_ptr<TIBSQL> own;
    TIBSQL* statement = qRefresh_;
    if (updateObject_ && HasText(updateObject_->RefreshSQL())) {
        own = std::make_unique<TIBSQL>();
        own->SetDatabase(Database());
        own->SetTransaction(Transaction());
        own->GoToFirstRecordOnExecute = false;
        own->SQL()->Assign(*updateObject_->RefreshSQL());
        statement = own.get();
    }
    SetInternalSQLParams(statement, record);
    statement->ExecQuery();
    TIBSQLDA* row =
        statement->SQLType() == sstExecProcedure ? statement->Current() : statement->Next();
    if (row) {
        const int n = RecordHeader(record)->recordNumber;
        const std::uint32_t saved = RecordHeader(record)->savedOffset;
        blobs_.Forget(n);
        StoreRowByName(record, *row);
        if (cachedUpdates_)
            RecordHeader(record)->savedOffset = saved;
        WriteRecordToCache(record);
    }
    statement->Close();
}

// The refresh statement's row into the record: each column goes to the select column of
// the same name (others keep their values), the DB key column to the header.
void TIBCustomDataSet::StoreRowByName(std::byte* record, const TIBSQLDA& row) {
    IBRecordHeader* header = RecordHeader(record);
    header->bookmarkFlag = IBBookmarkFlag::Current;
    header->updateStatus = IBUpdateStatus::Unmodified;
    header->cachedStatus = IBCachedStatus::Unmodified;
    header->savedOffset = IBNoSavedOffset;
    const XSQLDA* area = row.AsXSQLDA();
    for (int i = 0; area && i < area->sqld; ++i) {
        const XSQLVAR& var = area->sqlvar[i];
        const int column = SelectColumnOf(row.Vars(i)->Name());
        if (column == 0)
            continue;
        if (column - 1 == cache_.Layout().DBKeyColumn())
            IBRecordLayout::StoreDBKey(record, var);
        else if (!cache_.Layout().StoreValue(record, column, var))
            IBError(ibeInvalidDataConversion);
    }
}

// --- blob streams ---

TStream* TIBCustomDataSet::RecordBlobStream(int column, std::byte* record) {
    if (State() == dsInsert && !Modified() && record == Bytes(ActiveBuffer()))
        PlaceInsertAtEnd(record);
    const int n = RecordHeader(record)->recordNumber;
    if (TStream* stream = blobs_.Find(n, column))
        return stream;
    ISC_QUAD id{0, 0};
    if (!ColumnIsNull(record, column))
        std::memcpy(&id, record + cache_.Layout().Column(column).dataOffset, sizeof id);
    TStream* stream = blobs_.Add(n, column, Database(), Transaction(), id);
    // The blob is read now: the transaction may be gone when the stream is used.
    if (cachedUpdates_)
        RunInTransaction([stream] { stream->SetPosition(0); });
    return stream;
}

std::unique_ptr<TStream> TIBCustomDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    const int column = ColumnOf(field);
    TRecordBuffer buffer = Active() && HasActiveRecord() ? GetActiveRecBuf() : nullptr;
    TStream* stream = buffer && column ? RecordBlobStream(column, Bytes(buffer))
                                       : blobs_.AddLoose(Database(), Transaction());
    if (buffer && column)
        WriteRecordToCache(Bytes(buffer));
    return std::make_unique<TIBDSBlobStream>(field, stream, mode);
}

// Before a record's statement runs: each blob column with a stream takes the identifier
// of the blob the stream writes, and is null when the stream is empty.
void TIBCustomDataSet::FinalizeBlobStreams(std::byte* record) {
    blobs_.Finalize(
        RecordHeader(record)->recordNumber, [&](int column, const ISC_QUAD& id, bool empty) {
            std::memcpy(record + cache_.Layout().Column(column).dataOffset, &id, sizeof id);
            ColumnState(record, column) = empty ? IBNullColumn : 0;
        });
}
