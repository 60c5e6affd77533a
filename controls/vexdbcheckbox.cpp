/*
 * Shows one dataset field as a check box and writes a click back to it. The link's OnDataChange
 * runs DataChange, which sets the box from GetEstadoCampo; a change of the box runs StateChanged,
 * which asks the link for edit mode, has the record updated through UpdateData and then calls
 * PostSiProcede. Both directions pass through Qt's stateChanged signal, so StateChanged compares
 * the box with the field to tell a user's change from a reload.
 */
#include "controls/vexdbcheckbox.h"

#include "base/asciicase.h"
#include "controls/vexdbedit/dbcontrolrules.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TApplication.h"

#include <QButtonGroup>

namespace {

// The first entry of a list, trimmed: what a tick or an untick writes.
QString FirstEntry(const QString& list) {
    // For "Yes;Y" this is "Yes", though a stored "Y" also matches the list when read.
    return list.section(QLatin1Char(';'), 0, 0).trimmed();
}

} // namespace

bool ValorEnLista(const QString& value, const QString& list) {
    // The comparison itself is case-sensitive; GetEstadoCampo upper-cases both sides first.
    const QString wanted = value.trimmed();
    if (wanted.isEmpty())
        return false;
    for (const QString& entry : list.split(QLatin1Char(';')))
        if (entry.trimmed() == wanted)
            return true;
    return false;
}

TVexDBCheckBox::TVexDBCheckBox(QWidget* parent) : QCheckBox(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // A group of its own: unchecking then never searches the parent's children, which fails
    // while the parent frees them (a dataset freed with its window unchecks the box).
    auto* ownGroup = new QButtonGroup(this);
    ownGroup->setExclusive(false);
    ownGroup->addButton(this);
    link_.SetControl(this);
    AttachDataChange();
    link_.OnUpdateData = [this](QObject*) { UpdateData(); };
    connect(this, &QCheckBox::stateChanged, this,
            [this] { Guard(this, [this] { StateChanged(); }); });
}

TVexDBCheckBox::~TVexDBCheckBox() {
    // The handlers go before the source is released, so a notification from that release cannot
    // reach a box being destroyed.
    link_.OnDataChange = nullptr;
    link_.OnUpdateData = nullptr;
    link_.SetDataSource(nullptr);
}

void TVexDBCheckBox::AttachDataChange() {
    link_.OnDataChange = [this](QObject*) { DataChange(); };
}

void TVexDBCheckBox::SetDataSource(TDataSource* source) {
    if (source != link_.DataSource())
        link_.SetDataSource(source);
}

void TVexDBCheckBox::SetDataField(const QString& name) {
    if (name == DataField())
        return;
    // A caption set by hand stays. The test has to run before SetFieldName, since DataField() must
    // still give the old name.
    const QString caption = text();
    if (caption.isEmpty() || caption == objectName() || caption == DataField() ||
        caption == displayLabel_)
        setText(name);
    link_.SetFieldName(name);
    ActualizarAspecto();
}

void TVexDBCheckBox::SetReadOnlyColor(TColor color) {
    if (color == readOnlyColor_)
        return;
    readOnlyColor_ = color;
    ActualizarAspecto();
}

void TVexDBCheckBox::SetValueChecked(const QString& value) {
    if (value == valueChecked_)
        return;
    valueChecked_ = value;
    DataChange();
}

void TVexDBCheckBox::SetValueUnchecked(const QString& value) {
    if (value == valueUnchecked_)
        return;
    valueUnchecked_ = value;
    DataChange();
}

Qt::CheckState TVexDBCheckBox::GetEstadoCampo() const {
    const TField* field = Field();
    if (!field)
        return Qt::Unchecked;
    // Null is grayed for a Boolean field too, so it is tested before the type.
    if (field->IsNull())
        return Qt::PartiallyChecked;
    if (field->DataType() == ftBoolean)
        return field->AsBoolean() ? Qt::Checked : Qt::Unchecked;
    // Text in both lists counts as checked, since that list is tried first; text in neither, such
    // as "Maybe" with the default lists, is grayed.
    const QString text = UpperCaseAscii(field->AsString());
    if (ValorEnLista(text, UpperCaseAscii(valueChecked_)))
        return Qt::Checked;
    if (ValorEnLista(text, UpperCaseAscii(valueUnchecked_)))
        return Qt::Unchecked;
    return Qt::PartiallyChecked;
}

void TVexDBCheckBox::ActualizarAspecto() {
    if (const TField* field = Field()) {
        if (text() == field->FieldName()) {
            const QString label = field->DisplayLabel();
            if (!label.isEmpty() && label != text())
                setText(label);
            // Remembered so that SetDataField recognises this caption as automatic and replaces
            // it.
            displayLabel_ = label;
        }
    }
    if (readOnlyColor_ == clDefault)
        return;
    const bool readOnly = link_.ReadOnly() || (Field() && Field()->ReadOnly());
    const TColor fontColor = ColorFromQColor(palette().color(foregroundRole()));
    QFont f = font();
    if (readOnly && fontColor != readOnlyColor_)
        f.setItalic(true);
    else if (!readOnly)
        f.setItalic(false);
    if (f != font())
        setFont(f);
}

void TVexDBCheckBox::PostSiProcede(bool unused) {
    Q_UNUSED(unused);
    PostFieldIfNeeded(link_, this, true);
}

void TVexDBCheckBox::DataChange() {
    // This emits stateChanged when the state differs, but StateChanged then finds box and field
    // equal and returns.
    setCheckState(GetEstadoCampo());
    ActualizarAspecto();
}

void TVexDBCheckBox::UpdateData() {
    TField* field = Field();
    if (!field)
        return;
    if (checkState() == Qt::PartiallyChecked)
        field->Clear();
    else if (field->DataType() == ftBoolean)
        field->SetAsBoolean(isChecked());
    else
        field->SetAsString(FirstEntry(isChecked() ? valueChecked_ : valueUnchecked_));
}

// A click cycles unchecked, (grayed with AllowGrayed,) checked; a grayed box shown for a
// null field goes on to checked.
void TVexDBCheckBox::nextCheckState() {
    switch (checkState()) {
    case Qt::Unchecked:
        setCheckState(allowGrayed_ ? Qt::PartiallyChecked : Qt::Checked);
        break;
    case Qt::Checked:
        setCheckState(Qt::Unchecked);
        break;
    case Qt::PartiallyChecked:
        setCheckState(Qt::Checked);
        break;
    }
}

void TVexDBCheckBox::StateChanged() {
    if (checkState() == GetEstadoCampo())
        return;
    // A data change reported during Edit would reload the field's old state over the user's click
    // before UpdateRecord reads it, so the handler is detached until the write is done.
    link_.OnDataChange = nullptr;
    try {
        if (link_.Edit()) {
            link_.Modified();
            link_.UpdateRecord();
            PostSiProcede(true);
        } else {
            // The edit was refused: the box returns to the field's state, and the nested
            // StateChanged this triggers ends at its first test.
            setCheckState(GetEstadoCampo());
        }
    } catch (...) {
        // Reattached before Cancel, so that a data change it reports resets the box. With no edit
        // open there is nothing to cancel, and the box is reloaded directly.
        AttachDataChange();
        TDataSet* dataSet = link_.DataSet();
        if (InEditState(dataSet))
            dataSet->Cancel();
        else
            DataChange();
        throw;
    }
    AttachDataChange();
    if (OnChange)
        OnChange(this);
}
