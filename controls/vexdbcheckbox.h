#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDataLink.h"
#include "platform/forms/TColor.h"

#include <QCheckBox>
#include <QString>

// Whether the value is one of the ";"-separated entries of the list, blanks around an
// entry ignored. An empty value is in no list.
bool ValorEnLista(const QString& value, const QString& list);

// The data-aware check box: one field shown as checked, unchecked or grayed through the
// lists of texts that mean checked and unchecked (a Boolean field ignores them). A user's
// change is written and posted at once unless the post is to wait; a failure cancels the
// record and the box shows the stored state again. Its caption follows the field's display
// label, in italics while read-only when ReadOnlyColor is set.
class TVexDBCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(TField* Field READ Field)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(int ReadOnlyColor READ ReadOnlyColor WRITE SetReadOnlyColor)
    Q_PROPERTY(QString ValueChecked READ ValueChecked WRITE SetValueChecked)
    Q_PROPERTY(QString ValueUnchecked READ ValueUnchecked WRITE SetValueUnchecked)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(QString Caption READ text WRITE setText)

public:
    explicit TVexDBCheckBox(QWidget* parent = nullptr);
    ~TVexDBCheckBox() override;

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* source);
    QString DataField() const { return link_.FieldName(); }
    void SetDataField(const QString& name);
    TField* Field() const { return link_.Field(); }
    TFieldDataLink& DataLink() { return link_; }
    bool ReadOnly() const { return link_.ReadOnly(); }
    void SetReadOnly(bool readOnly) { link_.SetReadOnly(readOnly); }
    TColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(TColor color);
    const QString& ValueChecked() const { return valueChecked_; }
    void SetValueChecked(const QString& value);
    const QString& ValueUnchecked() const { return valueUnchecked_; }
    void SetValueUnchecked(const QString& value);
    bool AllowGrayed() const { return allowGrayed_; }
    void SetAllowGrayed(bool on) { allowGrayed_ = on; }

    // The state the field calls for.
    virtual Qt::CheckState GetEstadoCampo() const;
    // Caption from the field's display label; italics while read-only.
    virtual void ActualizarAspecto();
    // Posts the record unless the post is to wait; a duplicate key names the field.
    virtual void PostSiProcede(bool unused = true);

    // Raised after a change of the state that did not come from the field.
    TNotifyEvent OnChange;

protected:
    void nextCheckState() override;

private:
    void DataChange();
    void UpdateData();
    void StateChanged();
    void AttachDataChange();

    TFieldDataLink link_;
    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
    TColor readOnlyColor_ = clDefault;
    QString displayLabel_;
    bool allowGrayed_ = false;
};
