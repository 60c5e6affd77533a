#pragma once

#include "platform/dataset/TDataLink.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The link of a control that shows and edits one field. The control marks the link
// Modified when the user changes its text; before the record is posted or the cursor moves,
// the dataset asks the links to update the record and a modified link raises OnUpdateData,
// where the control writes its text into the field.
class TFieldDataLink : public TDataLink {
public:
    TFieldDataLink() = default;

    QObject* Control() const { return control_; }
    void SetControl(QObject* control) { control_ = control; }
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field named FieldName while the link is active (null otherwise or when absent).
    TField* Field() const { return field_; }

    // The link is not read-only and its field can be modified.
    bool CanModify() const;
    // Puts the dataset into edit state when the field can be modified.
    bool Edit();
    // The control's input differs from the field.
    void Modified() { modified_ = true; }
    bool IsModified() const { return modified_; }
    // Shows the field again, dropping the control's input.
    void Reset() { RecordChanged(nullptr); }

    // Raised with Control() as sender.
    TNotifyEvent OnDataChange;
    TNotifyEvent OnEditingChange;
    TNotifyEvent OnUpdateData;
    TNotifyEvent OnActiveChange;
    // Asked to focus the control when the dataset wants this field focused; true when the
    // control took the focus.
    std::function<bool()> OnFocusRequest;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void FocusControl(TField** field) override;
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;
    bool EditingAllowed() const override;

private:
    bool UpdateField();
    void Raise(const TNotifyEvent& event) {
        if (event)
            event(control_);
    }

    QPointer<QObject> control_;
    QString fieldName_;
    QPointer<TField> field_;
    bool modified_ = false;
};
