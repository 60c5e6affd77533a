#include "platform/dataset/TFieldDataLink.h"

#include "platform/dataset/TDataSet.h"

void TFieldDataLink::SetFieldName(const QString& name) {
    if (name == fieldName_)
        return;
    fieldName_ = name;
    UpdateField();
}

bool TFieldDataLink::CanModify() const {
    return !ReadOnly() && field_ && field_->CanModify();
}

bool TFieldDataLink::Edit() {
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

bool TFieldDataLink::EditingAllowed() const {
    return CanModify();
}

void TFieldDataLink::ActiveChanged() {
    UpdateField();
    Raise(OnActiveChange);
}

void TFieldDataLink::EditingChanged() {
    Raise(OnEditingChange);
}

void TFieldDataLink::FocusControl(TField** field) {
    if (field && *field && *field == field_ && OnFocusRequest && OnFocusRequest())
        *field = nullptr;
}

// The fields may have been rebuilt, or ours made read-only or writable in the middle of an
// edit (a key released for a new record): find it again, weigh editing again and show the
// record.
void TFieldDataLink::LayoutChanged() {
    if (UpdateField())
        return;
    UpdateState();
    RecordChanged(nullptr);
}

void TFieldDataLink::RecordChanged(TField* field) {
    if (field && field != field_)
        return;
    Raise(OnDataChange);
    modified_ = false;
}

void TFieldDataLink::UpdateData() {
    if (!modified_)
        return;
    if (field_)
        Raise(OnUpdateData);
    modified_ = false;
}

// Resolves FieldName; a change of field is shown at once and may change editing. True
// when the field changed.
bool TFieldDataLink::UpdateField() {
    TDataSet* ds = Active() ? DataSet() : nullptr;
    TField* field = (ds && !fieldName_.isEmpty()) ? ds->FindField(fieldName_) : nullptr;
    if (field == field_)
        return false;
    field_ = field;
    UpdateState();
    RecordChanged(nullptr);
    return true;
}
