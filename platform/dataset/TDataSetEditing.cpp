// Editing: edit, insert, append, post, cancel, delete, refresh and the data links' part in
// them. Each step re-checks the state after an event handler, which may have moved,
// posted, or closed and reopened the dataset (see TDataSet.h).

#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataSet.h"

void TDataSet::Edit() {
    if (state_ == dsEdit || state_ == dsInsert)
        return;
    CheckActive();
    if (!hasRecord_) {
        Insert();
        return;
    }
    CheckBrowseMode();
    CheckCanModify();
    const quint64 gen = generation_;
    DoBeforeEdit();
    if (!StillIn(dsBrowse, gen) || !hasRecord_)
        return;
    UpdateCursorPos();
    CheckOperation([this] { InternalEdit(); }, OnEditError);
    SetState(dsEdit);
    DataEvent(deRecordChange, 0);
    if (Active())
        DoAfterEdit();
}

void TDataSet::Insert() {
    if (BeginInsertAppend())
        StartInsert(false);
}

void TDataSet::Append() {
    if (BeginInsertAppend())
        StartInsert(true);
}

// The checks and events before a new record exists; false when a handler left the dataset
// in another state.
bool TDataSet::BeginInsertAppend() {
    CheckBrowseMode();
    CheckCanModify();
    DoBeforeInsert();
    if (state_ != dsBrowse)
        return false;
    DoBeforeScroll();
    return state_ == dsBrowse;
}

// The new record takes the active buffer; the record the cursor was on waits in the spare
// buffer until the insert is posted or cancelled.
void TDataSet::StartInsert(bool append) {
    UpdateCursorPos();
    insertRow_ = append ? FetchedRowCount() : (hasRecord_ ? std::max(GetCurrentRow(), 0) : 0);
    std::swap(activeBuffer_, spareBuffer_);
    spareHasRecord_ = hasRecord_;
    ClearCalcFields(activeBuffer_);
    InternalInitRecord(activeBuffer_);
    SetBookmarkFlag(activeBuffer_, append ? bfEOF : bfInserted);
    hasRecord_ = true;
    cursorOnActive_ = true; // the cursor stays where the record goes
    bof_ = eof_ = false;
    try {
        InternalInsert();
    } catch (...) {
        RestoreSpareRecord();
        throw;
    }
    SetState(dsInsert);
    const quint64 gen = generation_;
    try {
        DoOnNewRecord();
    } catch (...) {
        if (StillIn(dsInsert, gen))
            Cancel();
        throw;
    }
    if (StillIn(dsInsert, gen))
        modified_ = false;
    if (!Active())
        return;
    DataEvent(deDataSetChange, 0);
    DoAfterInsert();
    if (Active())
        DoAfterScroll();
}

// Gives the active buffer back to the record an insert left in the spare buffer.
void TDataSet::RestoreSpareRecord() {
    std::swap(activeBuffer_, spareBuffer_);
    hasRecord_ = spareHasRecord_;
    spareHasRecord_ = false;
}

void TDataSet::Post() {
    UpdateRecord();
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    const TDataSetState editState = state_;
    const quint64 gen = generation_;
    DoBeforePost();
    if (!StillIn(editState, gen))
        return;
    UpdateCursorPos();
    CheckOperation([this] { InternalPost(); }, OnPostError);
    if (!StillIn(editState, gen))
        return;
    SetState(dsBrowse);
    spareHasRecord_ = false;
    cursorOnActive_ = true; // InternalPost left the cursor on the posted record
    Resync();
    if (Active())
        DoAfterPost();
}

void TDataSet::Cancel() {
    if (state_ != dsEdit && state_ != dsInsert)
        return;
    DataEvent(deCheckBrowseMode, 0);
    const TDataSetState editState = state_;
    const quint64 gen = generation_;
    DoBeforeCancel();
    if (!StillIn(editState, gen))
        return;
    UpdateCursorPos();
    InternalCancel();
    SetState(dsBrowse);
    if (editState == dsInsert) {
        RestoreSpareRecord();
        cursorOnActive_ = false;
    }
    if (hasRecord_) {
        UpdateCursorPos();
        Resync();
    } else {
        bof_ = eof_ = true;
        DataEvent(deDataSetChange, 0);
    }
    if (Active())
        DoAfterCancel();
}

void TDataSet::Delete() {
    CheckActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (!hasRecord_)
        DatabaseError(SDataSetEmpty());
    CheckCanModify();
    DataEvent(deCheckBrowseMode, 0);
    const TDataSetState startState = state_;
    const quint64 gen = generation_;
    DoBeforeDelete();
    if (!StillIn(startState, gen) || !hasRecord_)
        return;
    DoBeforeScroll();
    if (!StillIn(startState, gen) || !hasRecord_)
        return;
    UpdateCursorPos();
    CheckOperation([this] { InternalDelete(); }, OnDeleteError);
    SetState(dsBrowse);
    cursorOnActive_ = true; // InternalDelete left the cursor on the next record
    Resync();
    if (Active())
        DoAfterDelete();
    if (Active())
        DoAfterScroll();
}

void TDataSet::Refresh() {
    CheckBrowseMode();
    const quint64 gen = generation_;
    DoBeforeRefresh();
    if (!StillIn(dsBrowse, gen))
        return;
    UpdateCursorPos();
    InternalRefresh();
    Resync();
    if (Active())
        DoAfterRefresh();
}

void TDataSet::InsertRecord(const QVariantList& values) {
    AddRecord(values, false);
}

void TDataSet::AppendRecord(const QVariantList& values) {
    AddRecord(values, true);
}

// All or nothing: a value the fields refuse, or a failed post, drops the new record, so
// that no half-filled record is posted by the next move.
void TDataSet::AddRecord(const QVariantList& values, bool append) {
    append ? Append() : Insert();
    if (state_ != dsInsert)
        return; // a handler posted or gave up the new record
    const quint64 gen = generation_;
    try {
        SetFields(values);
        Post();
    } catch (...) {
        if (StillIn(dsInsert, gen))
            Cancel();
        throw;
    }
}

void TDataSet::CheckBrowseMode() {
    CheckActive();
    DataEvent(deCheckBrowseMode, 0);
    switch (state_) {
    case dsEdit:
    case dsInsert:
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
        break;
    case dsSetKey:
        Post();
        break;
    default:
        break;
    }
}

void TDataSet::CheckEditing() const {
    if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey)
        DatabaseError(SNotEditing());
}

void TDataSet::UpdateRecord() {
    CheckEditing();
    DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
    CheckEditing();
    DataEvent(deCheckBrowseMode, 0);
    InternalInitRecord(activeBuffer_);
    GetCalcFields(activeBuffer_);
    DataEvent(deRecordChange, 0);
}

void TDataSet::SetFields(const QVariantList& values) {
    const int n = std::min(static_cast<int>(values.size()), fields_.Count());
    for (int i = 0; i < n; ++i)
        if (!VarIsEmpty(values[i]))
            fields_[i]->SetValue(values[i]);
}
