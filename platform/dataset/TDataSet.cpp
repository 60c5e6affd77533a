// The engine's life cycle, states, notifications, buffers and field storage. Navigation
// and searching are in TDataSetNavigation.cpp, editing in TDataSetEditing.cpp.

#include "platform/dataset/TDataSet.h"

#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TBlobFieldStream.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <set>

// Runs the dataset's open and close cycle, routes its events to the attached data sources, and
// moves field values between fields and record buffers. Opening lets the dataset class open its
// cursor, takes two buffers, reads the first record and only then enters dsBrowse; closing undoes
// this in reverse. A read or write first picks a buffer from the state and the row stack, so
// temporary state changes decide which record the fields see. Data values live in the class's
// buffers, while calculated and look-up values live here in slots keyed by buffer address.
struct TDataSet::CalcSlot {
    TRecordBuffer buffer;
    // Indexed by a field's calcIndex_ and sized from calcFieldCount_ when the slot is made, so
    // fields must be bound before anything is calculated.
    std::vector<QVariant> values;
};

TDataSet::TDataSet(QObject* owner) : QObject(owner), fields_(this), fieldDefs_(this) {
    RegisterDataSetEventTypes();
}

TDataSet::~TDataSet() {
    // The subclass has closed (or leaked its buffers by not doing so); from here on only the
    // engine's own bookkeeping is undone.
    state_ = dsInactive;
    // Iterates over a copy because detaching a source may change dataSources_.
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_))
        source->SetDataSet(nullptr);
    // Must happen here: the QObject base would delete these child fields only after fields_ itself
    // is gone.
    DestroyFields();
    // The remaining fields belong to someone else and may outlive the dataset, so they lose their
    // pointer to it.
    for (TField* field : fields_.list_)
        field->dataSet_ = nullptr;
    fields_.list_.clear();
    fields_.names_.Clear();
}

// --- opening and closing ---

void TDataSet::SetActive(bool value) {
    if (value == Active())
        return;
    if (value)
        OpenDataSet();
    else
        CloseDataSet();
}

void TDataSet::OpenDataSet() {
    DoBeforeOpen();
    if (Active())
        return; // the handler opened it
    ++generation_;
    OpenCursor();
    SetState(dsBrowse);
    // Lets the code notice a reopen inside AfterOpen. If this open made the count 5, a close and
    // open in the handler make it 7; the state is dsBrowse again, but StillIn fails and
    // AfterScroll is not fired a second time for the outer open.
    const quint64 gen = generation_;
    DoAfterOpen();
    if (StillIn(dsBrowse, gen) && hasRecord_)
        DoAfterScroll();
}

void TDataSet::OpenCursor() {
    // Must be noted before InternalOpen, which may create fields; CloseCursor uses it to decide
    // whether the dataset's own fields are deleted again.
    defaultFields_ = fields_.Count() == 0;
    try {
        InternalOpen();
        activeBuffer_ = AcquireBuffer();
        spareBuffer_ = AcquireBuffer();
        // Puts the cursor before the first record, so that reading with gmNext starts at the first
        // one.
        InternalFirst();
        ReadActive(gmNext);
    } catch (...) {
        // The state is still dsInactive here, since OpenDataSet sets dsBrowse only after this
        // method returns. A failed open therefore cleans up without close events.
        CloseCursor();
        throw;
    }
}

void TDataSet::CloseDataSet() {
    DoBeforeClose();
    if (!Active())
        return;
    ++generation_;
    // Comes before the cursor and buffers go away, so links hear of the closing first and a field
    // read from then on raises in CheckActive.
    SetState(dsInactive);
    try {
        // Closed here rather than left to CloseCursor, because CloseCursor swallows exceptions and
        // the caller should see a failing close.
        if (IsCursorOpen())
            InternalClose();
    } catch (...) {
        CloseCursor();
        throw;
    }
    CloseCursor();
    if (!Active())
        DoAfterClose();
}

// Undoes what opening did; the class's cursor is closed quietly when it is still open.
void TDataSet::CloseCursor() noexcept {
    try {
        if (IsCursorOpen())
            InternalClose();
    } catch (...) {
    }
    FreeBuffers();
    // Unbinding skips the definition look-up, the part of BindFields that raises, which matters
    // inside a noexcept method.
    BindFields(false);
    if (defaultFields_)
        DestroyFields();
}

void TDataSet::FreeBuffers() noexcept {
    // An exception from the dataset class must not leave this noexcept method; the resets below
    // run in either case.
    try {
        ReleaseBuffer(activeBuffer_);
        ReleaseBuffer(spareBuffer_);
        for (TRecordBuffer& b : rowBuffers_)
            ReleaseBuffer(b);
    } catch (...) {
    }
    rowBuffers_.clear();
    rowStack_.clear();
    calcSlots_.clear();
    hasRecord_ = false;
    spareHasRecord_ = false;
    cursorOnActive_ = false;
    bof_ = eof_ = true;
    insertRow_ = -1;
}

// --- states and notifications ---

void TDataSet::SetState(TDataSetState value) {
    if (state_ == value)
        return;
    state_ = value;
    // Each real state change starts unmodified, so an edit or insert counts only what is written
    // after it began. SetTempState and RestoreState leave the flag alone.
    modified_ = false;
    DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
    const TDataSetState old = state_;
    state_ = value;
    return old;
}

void TDataSet::RestoreState(TDataSetState value) {
    state_ = value;
}

bool TDataSet::StillIn(TDataSetState state, quint64 generation) const {
    return state_ == state && generation_ == generation;
}

void TDataSet::DataEvent(TDataEvent event, qintptr info) {
    // Handled ahead of the disabled check, so modified_ and the calculated fields stay right even
    // while controls are disabled. Changing a calculated or look-up field does not mark the record
    // modified.
    if (event == deFieldChange) {
        auto* field = reinterpret_cast<TField*>(info);
        if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc))
            modified_ = true;
        if (autoCalcFields_ && calcFieldCount_ > 0 && activeBuffer_)
            CalculateFields(activeBuffer_);
    }
    if (event == dePropertyChange)
        return; // for the dataset class; controls do not see it
    if (event == deFieldListChange)
        event = deLayoutChange;
    // These two ask links to hand over pending input, which must reach the fields even while
    // display updates are held back.
    const bool request = event == deUpdateRecord || event == deCheckBrowseMode;
    if (ControlsDisabled() && !request) {
        // Only a layout change has to be remembered; other dropped events are made up for by the
        // state and dataset notifications in EnableControls.
        if (event == deLayoutChange)
            fieldsChangedWhileDisabled_ = true;
        return;
    }
    if (dataSources_.empty())
        return; // the common case while moving: nothing to tell
    // A handler may destroy data sources that are still waiting for this notification.
    const std::vector<TDataSource*> sources(dataSources_);
    for (TDataSource* source : sources)
        if (std::find(dataSources_.begin(), dataSources_.end(), source) != dataSources_.end())
            source->DataEvent(event, info);
}

void TDataSet::DisableControls() {
    // Calls nest, and only the outermost one records the state that EnableControls later compares
    // with.
    if (disableCount_++ == 0) {
        disableState_ = state_;
        fieldsChangedWhileDisabled_ = false;
    }
}

void TDataSet::EnableControls() {
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    if (disableState_ != state_)
        DataEvent(deUpdateState, 0);
    // If the dataset was closed at either end of the disabled period, the state event above is all
    // that is sent.
    if (disableState_ == dsInactive || state_ == dsInactive)
        return;
    if (fieldsChangedWhileDisabled_) {
        fieldsChangedWhileDisabled_ = false;
        DataEvent(deLayoutChange, 0);
    }
    DataEvent(deDataSetChange, 0);
}

void TDataSet::FieldListChanged() {
    if (ControlsDisabled())
        fieldsChangedWhileDisabled_ = true;
    else if (Active())
        DataEvent(deLayoutChange, 0);
}

bool TDataSet::IsLinkedTo(const TDataSource* dataSource) const {
    // Guards against master chains that loop without reaching this dataset: with sources s1 to s2
    // and back to s1, the second insert of s1 fails and the answer is false.
    std::set<const TDataSource*> seen;
    for (const TDataSource* s = dataSource; s && seen.insert(s).second;) {
        const TDataSet* d = s->DataSet();
        if (!d)
            return false;
        if (d == this)
            return true;
        s = d->GetDataSource();
    }
    return false;
}

// --- checks ---

void TDataSet::CheckActive() const {
    if (!Active())
        DatabaseError(SDataSetClosed());
}

void TDataSet::CheckInactive() const {
    if (Active())
        DatabaseError(SDataSetOpen());
}

void TDataSet::CheckCanModify() const {
    if (!CanModify())
        DatabaseError(SDataSetReadOnly());
}

void TDataSet::CheckOperation(const std::function<void()>& operation,
                              const TDataSetErrorEvent& onError) {
    // Each pass is one attempt. Returning from the handler with an action other than daFail or
    // daAbort goes round again, so a handler that keeps asking for a retry keeps the loop running.
    for (;;) {
        try {
            operation();
            // An abort passes straight through without consulting the error handler.
            return;
        } catch (const EAbort&) {
            throw;
        } catch (const Exception& e) {
            if (!onError)
                throw;
            // The preset means that a handler which leaves the action untouched gets the original
            // exception raised again.
            TDataAction action = daFail;
            onError(this, e, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::CheckRequiredFields() {
    for (TField* field : fields_) {
        // Read-only fields are exempt even when required and Null. The first offending field gets
        // the focus before the error is raised.
        if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData &&
            field->IsNull()) {
            field->FocusControl();
            DatabaseError(SFieldRequired(field->DisplayName()));
        }
    }
}

void TDataSet::InternalPost() {
    CheckRequiredFields();
}

// --- buffers ---

TRecordBuffer TDataSet::AcquireBuffer() {
    return AllocRecordBuffer();
}

void TDataSet::ReleaseBuffer(TRecordBuffer& buffer) {
    if (!buffer)
        return;
    // Copied by value because FreeRecordBuffer takes the pointer by reference. The slot has to go
    // too: a later buffer allocated at the same address would otherwise show this one's calculated
    // values.
    const TRecordBuffer b = buffer;
    calcSlots_.erase(std::remove_if(calcSlots_.begin(), calcSlots_.end(),
                                    [b](const CalcSlot& s) { return s.buffer == b; }),
                     calcSlots_.end());
    FreeRecordBuffer(buffer);
    buffer = nullptr;
}

void TDataSet::UpdateCursorPos() {
    // Repositions only when needed, so repeated calls cost nothing until CursorPosChanged clears
    // the flag.
    if (!cursorOnActive_ && hasRecord_) {
        InternalSetToRecord(activeBuffer_);
        cursorOnActive_ = true;
    }
}

TRecordBuffer TDataSet::GetActiveRecBuf() {
    switch (state_) {
    case dsBrowse:
        // Null on an empty dataset makes field reads give Null. The edit and insert states fall to
        // the default and use the active buffer without asking hasRecord_.
        return hasRecord_ ? activeBuffer_ : nullptr;
    case dsCalcFields:
    case dsInternalCalc:
        return calcBuffer_;
    case dsFilter:
        return filterBuffer_;
    case dsInactive:
        return nullptr;
    default:
        return activeBuffer_;
    }
}

// Where field reads and writes go: the buffer being calculated or filtered, else the row
// a TRowScope reads, else the class's choice for the state.
TRecordBuffer TDataSet::FieldBuffer() {
    // Tested before the row stack because a row may be calculated or filtered while another is
    // being read in a scope; the fields must then see the buffer being worked on.
    if (state_ == dsCalcFields || state_ == dsInternalCalc)
        return calcBuffer_;
    if (state_ == dsFilter)
        return filterBuffer_;
    if (!rowStack_.empty() && rowStack_.back())
        return rowStack_.back();
    return GetActiveRecBuf();
}

// --- field values ---

QVariant TDataSet::GetFieldValue(TField* field) {
    CheckActive();
    const TRecordBuffer buffer = FieldBuffer();
    if (!buffer)
        return Null();
    if (field->IsCalcOrLookup()) {
        // A buffer without a slot has had nothing calculated yet, so the value reads as Null.
        for (const CalcSlot& slot : calcSlots_)
            if (slot.buffer == buffer && field->calcIndex_ >= 0)
                return slot.values[field->calcIndex_];
        return Null();
    }
    QVariant v = GetFieldData(field, buffer);
    if (VarIsEmpty(v))
        return Null();
    return v; // moved out, not copied
}

TFieldNumber TDataSet::GetFieldNumberValue(TField* field) {
    CheckActive();
    const TRecordBuffer buffer = FieldBuffer();
    if (!buffer)
        return {TFieldNumber::Null};
    // The empty result means unavailable, so calculated and look-up fields have to be read through
    // GetFieldValue, which knows the slots.
    if (field->IsCalcOrLookup())
        return {};
    return GetFieldNumber(field, buffer);
}

TFieldTextRead TDataSet::GetFieldTextValue(TField* field, QString& text) {
    CheckActive();
    const TRecordBuffer buffer = FieldBuffer();
    if (!buffer)
        return TFieldTextRead::Null;
    if (field->IsCalcOrLookup())
        return TFieldTextRead::Unavailable;
    return GetFieldText(field, buffer, text);
}

void TDataSet::SetFieldValue(TField* field, const QVariant& value) {
    const QVariant v = VarIsEmpty(value) ? Null() : value;
    const bool calculating = state_ == dsCalcFields || state_ == dsInternalCalc;
    if (field->IsCalcOrLookup()) {
        // These fields accept values only during a calculation, typically from OnCalcFields, and
        // the value goes to the slot without validation or notification.
        if (!calculating || !calcBuffer_ || field->calcIndex_ < 0)
            DatabaseError(SNotEditing());
        CalcValue(calcBuffer_, field) = v;
        return;
    }
    const bool writable = state_ == dsEdit || state_ == dsInsert || state_ == dsSetKey ||
                          state_ == dsNewValue ||
                          (calculating && field->FieldKind() == fkInternalCalc);
    // With a row on top of the stack, FieldBuffer would give that row's buffer instead of the
    // record being edited, so the write is refused.
    if (!writable || (!calculating && !rowStack_.empty() && rowStack_.back()))
        DatabaseError(SNotEditing());
    const TRecordBuffer buffer = FieldBuffer();
    if (!buffer)
        DatabaseError(SNotEditing());
    if (!calculating)
        field->Validate(v);
    SetFieldData(field, buffer, v);
    // Calculations and dsNewValue store silently; a change event here would start another
    // calculation from within the running one.
    if (calculating || state_ == dsNewValue)
        return;
    // Sent before the field's own Change, so that code run by Change finds the record marked
    // modified and, with AutoCalcFields on, its calculated fields up to date.
    DataEvent(deFieldChange, reinterpret_cast<qintptr>(field));
    field->Change();
}

QVariant TDataSet::GetFieldValueInState(TField* field, TDataSetState state) {
    // Has to precede the state swap: on a closed dataset the temporary state would make Active()
    // true and the check inside GetFieldValue would pass.
    CheckActive();
    const QScopedValueRollback<TDataSetState> scope(state_, state);
    return GetFieldValue(field);
}

// Finds or creates the buffer's slot. The field needs a calcIndex_ of at least 0, and the
// reference holds only until calcSlots_ changes, because adding a slot can move the vector's
// elements.
QVariant& TDataSet::CalcValue(TRecordBuffer buffer, TField* field) {
    for (CalcSlot& slot : calcSlots_)
        if (slot.buffer == buffer)
            return slot.values[field->calcIndex_];
    calcSlots_.push_back({buffer, std::vector<QVariant>(calcFieldCount_, Null())});
    return calcSlots_.back().values[field->calcIndex_];
}

void TDataSet::ClearCalcFields(TRecordBuffer buffer) {
    for (CalcSlot& slot : calcSlots_)
        if (slot.buffer == buffer)
            std::fill(slot.values.begin(), slot.values.end(), Null());
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
    if (calcFieldCount_ > 0)
        CalculateFields(buffer);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
    if (calcFieldCount_ == 0)
        return;
    const QScopedValueRollback<TDataSetState> state(state_, dsCalcFields);
    const QScopedValueRollback<TRecordBuffer> calc(calcBuffer_, buffer);
    // Drops what the buffer's previous record left behind; a look-up field skipped below, for
    // instance because its dataset is closed, thus stays Null.
    ClearCalcFields(buffer);
    for (TField* field : fields_) {
        if (!field->Lookup() || !field->LookupDataSet() || !field->LookupDataSet()->Active())
            continue;
        QVariantList keys;
        // Read in dsCalcFields, so the keys come from the buffer being calculated. A key that is
        // itself a look-up field has its value only if it comes earlier in fields_.
        for (TField* key : GetFieldList(field->KeyFields()))
            keys.append(key->Value());
        // One key field passes its bare value, while "A;B" passes a list of two.
        const QVariant keyValues = keys.size() == 1 ? keys.first() : QVariant(keys);
        CalcValue(buffer, field) = field->LookupDataSet()->Lookup(
            field->LookupKeyFields(), keyValues, field->LookupResultField());
    }
    // Runs after the look-ups so that handlers can use their results.
    DoOnCalcFields();
}

bool TDataSet::FilterRecord(TRecordBuffer buffer) {
    if (!onFilterRecord_)
        return true;
    // Both rollbacks also restore the state and buffer when the handler raises. A record is
    // accepted unless the handler says otherwise.
    const QScopedValueRollback<TDataSetState> state(state_, dsFilter);
    const QScopedValueRollback<TRecordBuffer> filter(filterBuffer_, buffer);
    bool accept = true;
    onFilterRecord_(this, accept);
    return accept;
}

// --- fields and definitions ---

void TDataSet::InitFieldDefs() {
    InternalInitFieldDefs();
    // Reached only when the class supplied its definitions without raising.
    fieldDefs_.SetUpdated(true);
}

void TDataSet::CreateFields() {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
        TFieldDef* def = fieldDefs_[i];
        // Fields that already exist keep their place, so calling this again adds no duplicates.
        if (def->DataType() == ftUnknown || fields_.FindField(def->Name()))
            continue;
        def->CreateField(this);
    }
}

// Frees the fields the dataset created for itself (those it owns as a parent).
void TDataSet::DestroyFields() {
    // Collected first so that deleting fields cannot disturb the iteration over fields_.
    std::vector<TField*> own;
    for (TField* field : fields_)
        if (field->parent() == this)
            own.push_back(field);
    for (TField* field : own)
        delete field;
}

// Numbers the calculated and look-up fields from 0 in list order. With data field A, calculated B
// and look-up C, the calcIndex_ values are -1, 0 and 1, B and C get fieldNo_ -1, and
// calcFieldCount_ ends at 2. A data field without a definition raises.
void TDataSet::BindFields(bool binding) {
    calcFieldCount_ = 0;
    for (TField* field : fields_) {
        field->calcIndex_ = -1;
        field->fieldNo_ = 0;
        if (!binding)
            continue;
        if (field->IsCalcOrLookup()) {
            field->fieldNo_ = -1;
            field->calcIndex_ = calcFieldCount_++;
            continue;
        }
        const int def = fieldDefs_.IndexOf(field->FieldName());
        if (def < 0)
            DatabaseError(SFieldNotFound(field->FieldName()));
        field->fieldNo_ = fieldDefs_[def]->FieldNo();
    }
}

std::vector<TField*> TDataSet::GetFieldList(const QString& names) const {
    std::vector<TField*> list;
    // Blanks and empty parts are ignored: "A; B;" gives the fields A and B, in that order.
    for (const QString& name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        if (!n.isEmpty())
            list.push_back(FieldByName(n));
    }
    return list;
}

// A dataset class overrides this to use its own field classes for some types.
const QMetaObject* TDataSet::GetFieldClass(TFieldType type) const {
    return DefaultFieldClass(type);
}

const QMetaObject* DefaultFieldClass(TFieldType type) {
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftGuid:
        return &TStringField::staticMetaObject;
    case ftSmallint:
        return &TSmallintField::staticMetaObject;
    case ftInteger:
        return &TIntegerField::staticMetaObject;
    case ftWord:
        return &TWordField::staticMetaObject;
    case ftAutoInc:
        return &TAutoIncField::staticMetaObject;
    case ftLargeint:
        return &TLargeintField::staticMetaObject;
    case ftBoolean:
        return &TBooleanField::staticMetaObject;
    case ftFloat:
        return &TFloatField::staticMetaObject;
    case ftCurrency:
        return &TCurrencyField::staticMetaObject;
    case ftBCD:
    case ftFMTBcd:
        return &TBCDField::staticMetaObject;
    case ftDate:
        return &TDateField::staticMetaObject;
    case ftTime:
        return &TTimeField::staticMetaObject;
    case ftDateTime:
    case ftTimeStamp:
        return &TDateTimeField::staticMetaObject;
    case ftBytes:
        return &TBytesField::staticMetaObject;
    case ftVarBytes:
        return &TVarBytesField::staticMetaObject;
    case ftMemo:
    case ftFmtMemo:
    case ftWideMemo:
    case ftOraClob:
        return &TMemoField::staticMetaObject;
    case ftGraphic:
        return &TGraphicField::staticMetaObject;
    case ftBlob:
    case ftTypedBinary:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftOraBlob:
        return &TBlobField::staticMetaObject;
    // Types not listed have no field class, so callers must be ready for null.
    default:
        return nullptr;
    }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
    return std::make_unique<TBlobFieldStream>(field, mode);
}
