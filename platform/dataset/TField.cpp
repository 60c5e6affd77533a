/*
 * Implements the common part of a dataset column and the ordered, name-indexed list of columns. A
 * field stores settings but no value: reads and writes end in GetData and SetData, which turn to
 * the dataset, except that GetData answers with the pending value while OnValidate runs.
 * Attaching, renaming and destroying a field keep the list in step, and the list tells the dataset
 * when its members or their order change. Subclasses supply the conversions; the base accessors
 * for numbers, booleans, dates and bytes raise.
 */
#include "platform/dataset/TField.h"

#include "base/objectlist.h"
#include "base/variants.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataSet.h"

#include <QScopedValueRollback>

#include <algorithm>

TField::TField(QObject* owner) : QObject(owner) {
    RegisterDataSetEventTypes();
}

TField::~TField() {
    // The list holds plain pointers, so an attached field must leave it before it dies.
    if (dataSet_)
        dataSet_->Fields().Remove(this);
}

void TField::SetDataSet(TDataSet* dataSet) {
    if (dataSet == dataSet_)
        return;
    // Both the old and the new dataset must be closed. This check and the next come before any
    // change, so a raise leaves the field where it was.
    if ((dataSet && dataSet->Active()) || (dataSet_ && dataSet_->Active()))
        DatabaseError(SDataSetOpen());
    // Unnamed fields skip the duplicate test, so several may be attached at once.
    if (dataSet && !fieldName_.isEmpty() && dataSet->Fields().FindField(fieldName_))
        DatabaseError(SDuplicateFieldName(fieldName_));
    if (dataSet_)
        dataSet_->Fields().Remove(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->Fields().Add(this);
}

void TField::SetFieldName(const QString& name) {
    if (name == fieldName_)
        return;
    if (dataSet_) {
        TField* other = dataSet_->Fields().FindField(name);
        // FindField ignores case, so changing only the case of a name finds this same field, which
        // is allowed.
        if (other && other != this)
            DatabaseError(SDuplicateFieldName(name));
        // Must run before fieldName_ changes, since Rename takes the old index entry out under
        // FieldName().
        dataSet_->Fields().Rename(this, name);
    }
    fieldName_ = name;
}

void TField::SetDisplayLabel(const QString& label) {
    SetLayoutProperty(displayLabel_, label);
}

int TField::DisplayWidth() const {
    return displayWidth_ > 0 ? displayWidth_ : DefaultDisplayWidth();
}

void TField::SetDisplayWidth(int width) {
    SetLayoutProperty(displayWidth_, width);
}

void TField::SetVisible(bool visible) {
    SetLayoutProperty(visible_, visible);
}

void TField::SetReadOnly(bool readOnly) {
    SetLayoutProperty(readOnly_, readOnly);
}

int TField::Index() const {
    return dataSet_ ? dataSet_->Fields().IndexOf(this) : -1;
}

void TField::SetIndex(int index) {
    if (dataSet_)
        dataSet_->Fields().SetFieldIndex(this, index);
}

void TField::SetAlignment(TAlignment alignment) {
    SetDisplayProperty(alignment_, alignment);
}

void TField::SetEditMask(const QString& mask) {
    SetDisplayProperty(editMask_, mask);
}

void TField::SetFieldKind(TFieldKind kind) {
    if (dataSet_ && dataSet_->Active())
        DatabaseError(SDataSetOpen());
    fieldKind_ = kind;
}

TDataSet* TField::LookupDataSet() const {
    // The QPointer turns null when the look-up dataset is deleted, so this then returns null.
    return static_cast<TDataSet*>(lookupDataSet_.data());
}

void TField::SetLookupDataSet(TDataSet* dataSet) {
    lookupDataSet_ = dataSet;
}

bool TField::IsValidChar(QChar c) const {
    Q_UNUSED(c);
    return true;
}

bool TField::CanModify() const {
    if (readOnly_ || !dataSet_)
        return false;
    if (fieldKind_ != fkData && fieldKind_ != fkInternalCalc)
        return false;
    return dataSet_->CanModify();
}

int TField::AsInteger() const {
    // The value is read as 64 bits and then checked: 2147483647 passes, while 2147483648 raises
    // instead of wrapping to a negative number.
    return RangeCheckedInt(GetAsLargeInt(), fieldName_);
}

bool TField::IsNull() const {
    return VarIsClear(GetData());
}

QString TField::Text() const {
    if (!OnGetText)
        return GetText(false);
    QString text;
    // The handler starts from an empty text and replaces GetText entirely; reading Text inside it
    // would call it again.
    OnGetText(const_cast<TField*>(this), text, false);
    return text;
}

void TField::SetText(const QString& text) {
    if (OnSetText)
        OnSetText(this, text);
    else
        SetTextValue(text);
}

QString TField::DisplayText() const {
    if (!OnGetText)
        return GetText(true);
    QString text;
    OnGetText(const_cast<TField*>(this), text, true);
    return text;
}

QVariant TField::OldValue() const {
    if (!dataSet_)
        return Null();
    return dataSet_->GetFieldValueInState(const_cast<TField*>(this), dsOldValue);
}

QVariant TField::NewValue() const {
    if (!dataSet_)
        return Null();
    return dataSet_->GetFieldValueInState(const_cast<TField*>(this), dsNewValue);
}

void TField::FocusControl() {
    if (!dataSet_ || !dataSet_->Active())
        return;
    // The event carries the address of this local pointer. A link whose control takes the focus
    // sets it to null, which makes later links pass it by. The address is good only during the
    // call, so it must not be kept.
    TField* field = this;
    dataSet_->DataEvent(deFocusControl, reinterpret_cast<qintptr>(&field));
}

void TField::Validate(const QVariant& value) {
    if (!OnValidate)
        return;
    // The pointer to the caller's value is lent for the handler's run only; the guard puts the
    // previous one back even when the handler raises.
    const QScopedValueRollback<const QVariant*> scope(validating_, &value);
    OnValidate(this);
}

void TField::Change() {
    if (OnChange)
        OnChange(this);
}

QVariant TField::GetAsVariant() const {
    return GetData();
}

void TField::SetAsVariant(const QVariant& value) {
    // Null and Unassigned skip CoerceValue, so the subclass versions are spared that case here.
    if (VarIsClear(value))
        SetData(Null());
    else
        SetData(CoerceValue(value));
}

QString TField::GetAsString() const {
    return VarToStr(GetData());
}

void TField::SetAsString(const QString& text) {
    Q_UNUSED(text);
    AccessError(QStringLiteral("String"));
}

qint64 TField::GetAsLargeInt() const {
    // AccessError does not return, so no result is needed here; a subclass overrides the accessors
    // its type supports.
    AccessError(QStringLiteral("LargeInt"));
}

void TField::SetAsLargeInt(qint64 value) {
    Q_UNUSED(value);
    AccessError(QStringLiteral("LargeInt"));
}

double TField::GetAsFloat() const {
    AccessError(QStringLiteral("Float"));
}

void TField::SetAsFloat(double value) {
    Q_UNUSED(value);
    AccessError(QStringLiteral("Float"));
}

bool TField::GetAsBoolean() const {
    AccessError(QStringLiteral("Boolean"));
}

void TField::SetAsBoolean(bool value) {
    Q_UNUSED(value);
    AccessError(QStringLiteral("Boolean"));
}

TDateTime TField::GetAsDateTime() const {
    AccessError(QStringLiteral("DateTime"));
}

void TField::SetAsDateTime(TDateTime value) {
    Q_UNUSED(value);
    AccessError(QStringLiteral("DateTime"));
}

QByteArray TField::GetAsBytes() const {
    AccessError(QStringLiteral("Bytes"));
}

void TField::SetAsBytes(const QByteArray& value) {
    Q_UNUSED(value);
    AccessError(QStringLiteral("Bytes"));
}

QVariant TField::GetData() const {
    // Tested before the dataset, because OnValidate runs before the new value is stored. An
    // unassigned value is reported as Null.
    if (validating_)
        return VarIsClear(*validating_) ? Null() : *validating_;
    if (!dataSet_)
        DatabaseError(SFieldNoDataSet(fieldName_));
    return dataSet_->GetFieldValue(const_cast<TField*>(this));
}

TFieldNumber TField::GetNumber() const {
    // A direct read would give the stored value and miss the one being validated. The empty result
    // has kind Unavailable, which sends callers such as TDateTimeField::GetAsDateTime on to
    // GetData.
    if (validating_ || !dataSet_)
        return {}; // GetData has the answer
    return dataSet_->GetFieldNumberValue(const_cast<TField*>(this));
}

TFieldTextRead TField::GetDataText(QString& text) const {
    if (validating_ || !dataSet_)
        return TFieldTextRead::Unavailable; // GetData has the answer
    return dataSet_->GetFieldTextValue(const_cast<TField*>(this), text);
}

void TField::SetData(const QVariant& value) {
    if (!dataSet_)
        DatabaseError(SFieldNoDataSet(fieldName_));
    dataSet_->SetFieldValue(this, value);
}

void TField::AccessError(const QString& typeName) const {
    DatabaseError(SFieldAccessError(DisplayName(), typeName));
}

void TField::LayoutPropertyChanged() {
    if (dataSet_ && dataSet_->Active())
        dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::DisplayPropertyChanged() {
    if (dataSet_ && dataSet_->Active())
        dataSet_->DataEvent(deDataSetChange, 0);
}

TField* TFields::Fields(int index) const {
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return list_[index];
}

TField* TFields::FindField(const QString& name) const {
    TField* found = nullptr;
    names_.ForEach(name, [&](TField* f) {
        // Each candidate is compared in full, so the answer does not depend on how finely names_
        // tells names apart.
        if (f->FieldName().compare(name, Qt::CaseInsensitive) != 0)
            return;
        if (!found || IndexOf(f) < IndexOf(found)) // the first in the list of several alike
            found = f;
    });
    return found;
}

TField* TFields::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    if (!f)
        DatabaseError(SFieldNotFound(name));
    return f;
}

// Numbers need not be unique: unbound fields share 0 and calculated ones -1, and the first in list
// order is returned.
TField* TFields::FieldByNumber(int fieldNo) const {
    for (TField* f : list_)
        if (f->FieldNo() == fieldNo)
            return f;
    return nullptr;
}

int TFields::IndexOf(const TField* field) const {
    for (int i = 0; i < Count(); ++i)
        if (list_[i] == field)
            return i;
    return -1;
}

void TFields::SetFieldIndex(TField* field, int index) {
    const int from = IndexOf(field);
    if (from < 0)
        return;
    // The field is in the list, so Count() is at least 1 and the bounds are in order.
    index = std::clamp(index, 0, Count() - 1);
    if (index == from)
        return;
    // The index is the final position, counted after the removal: in A B C D, moving A to 2 leaves
    // B C D and then gives B C A D.
    list_.erase(list_.begin() + from);
    list_.insert(list_.begin() + index, field);
    if (dataSet_)
        dataSet_->FieldListChanged();
}

void TFields::Add(TField* field) {
    list_.push_back(field);
    // Filed under the name the field has now; a later change must go through Rename, or Remove
    // would look under the wrong name.
    names_.Add(field->FieldName(), field);
    if (dataSet_)
        dataSet_->FieldListChanged();
}

void TFields::Remove(TField* field) {
    const int i = IndexOf(field);
    if (i < 0)
        return;
    list_.erase(list_.begin() + i);
    names_.Remove(field->FieldName(), field);
    if (dataSet_)
        dataSet_->FieldListChanged();
}

// The order of the list is untouched, so the dataset gets no FieldListChanged.
void TFields::Rename(TField* field, const QString& name) {
    names_.Remove(field->FieldName(), field);
    names_.Add(name, field);
}
