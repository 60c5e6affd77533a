#pragma once

#include "base/datetime.h"
#include "base/variants.h"
#include "platform/dataset/DBTypes.h"
#include "platform/dataset/TNameIndex.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <vector>

class TFieldDef;

// One column of a dataset as the program sees it. A field holds no data: its value lives
// in the dataset's record buffers and crosses the field protocol as a QVariant (Null when
// the column is null). The field classes (TFields.h) give each type its native value,
// conversions, text and validation.
//
// Writing a value goes through the dataset: state check, OnValidate, the dataset's storage,
// the field-change notice (record modified, calculated fields, data links), then OnChange.
// ReadOnly is a flag for the controls (CanModify); code may still write the field.
// A numeric or date-time field value read without a QVariant (TDataSet::GetFieldNumber):
// the numeric and date-time field classes take it when the dataset offers one of the kind
// they read, and go through the QVariant protocol otherwise.
struct TFieldNumber {
    enum Kind { Unavailable, Null, Integer, Float, DateTime };
    Kind kind = Unavailable;
    qint64 integer = 0; // Integer
    double real = 0;    // Float; DateTime as a TDateTime
};

// Whether a text value was read without a QVariant (TDataSet::GetFieldText).
enum class TFieldTextRead { Unavailable, Null, Value };

class TField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE SetDisplayWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(int Index READ Index WRITE SetIndex)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QString EditMask READ EditMask WRITE SetEditMask)
    Q_PROPERTY(TFieldKind FieldKind READ FieldKind WRITE SetFieldKind)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(QString Origin READ Origin WRITE SetOrigin)
    Q_PROPERTY(int ProviderFlags READ ProviderFlags WRITE SetProviderFlags)
    Q_PROPERTY(QString CustomConstraint READ CustomConstraint WRITE SetCustomConstraint)
    Q_PROPERTY(
        QString ConstraintErrorMessage READ ConstraintErrorMessage WRITE SetConstraintErrorMessage)
    Q_PROPERTY(TDataSet* LookupDataSet READ LookupDataSet WRITE SetLookupDataSet)
    Q_PROPERTY(QString KeyFields READ KeyFields WRITE SetKeyFields)
    Q_PROPERTY(QString LookupKeyFields READ LookupKeyFields WRITE SetLookupKeyFields)
    Q_PROPERTY(QString LookupResultField READ LookupResultField WRITE SetLookupResultField)
    Q_PROPERTY(TFieldNotifyEvent OnChange READ GetOnChange WRITE SetOnChange)
    Q_PROPERTY(TFieldNotifyEvent OnValidate READ GetOnValidate WRITE SetOnValidate)
    Q_PROPERTY(TFieldGetTextEvent OnGetText READ GetOnGetText WRITE SetOnGetText)
    Q_PROPERTY(TFieldSetTextEvent OnSetText READ GetOnSetText WRITE SetOnSetText)

public:
    Q_INVOKABLE explicit TField(QObject* owner = nullptr);
    ~TField() override;

    // The dataset the field belongs to; attaching requires an inactive dataset.
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString& label);
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void SetDisplayWidth(int width);
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Free for the field's users (a look-up handler reads -1 when asked to filter).
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }
    // Position in the dataset's field list; moving it keeps FieldNo.
    int Index() const;
    void SetIndex(int index);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    const QString& EditMask() const { return editMask_; }
    void SetEditMask(const QString& mask);
    TFieldKind FieldKind() const { return fieldKind_; }
    void SetFieldKind(TFieldKind kind);
    int Size() const { return size_; }
    virtual void SetSize(int size) { size_ = size; }
    const QString& Origin() const { return origin_; }
    void SetOrigin(const QString& origin) { origin_ = origin; }
    int ProviderFlags() const { return providerFlags_; }
    void SetProviderFlags(int flags) { providerFlags_ = flags; }
    const QString& CustomConstraint() const { return customConstraint_; }
    void SetCustomConstraint(const QString& c) { customConstraint_ = c; }
    const QString& ConstraintErrorMessage() const { return constraintErrorMessage_; }
    void SetConstraintErrorMessage(const QString& m) { constraintErrorMessage_ = m; }

    // Look-up fields: the value is LookupResultField of the LookupDataSet record whose
    // LookupKeyFields equal this dataset's KeyFields.
    TDataSet* LookupDataSet() const;
    void SetLookupDataSet(TDataSet* dataSet);
    const QString& KeyFields() const { return keyFields_; }
    void SetKeyFields(const QString& f) { keyFields_ = f; }
    const QString& LookupKeyFields() const { return lookupKeyFields_; }
    void SetLookupKeyFields(const QString& f) { lookupKeyFields_ = f; }
    const QString& LookupResultField() const { return lookupResultField_; }
    void SetLookupResultField(const QString& f) { lookupResultField_ = f; }

    TFieldType DataType() const { return dataType_; }
    // The 1-based column number the dataset reads (0 unbound, -1 calculated and look-up).
    int FieldNo() const { return fieldNo_; }
    virtual int DataSize() const { return 0; }
    bool Calculated() const { return fieldKind_ == fkCalculated; }
    bool Lookup() const { return fieldKind_ == fkLookup; }
    // Kept by the engine outside the dataset's own record data.
    bool IsCalcOrLookup() const { return fieldKind_ == fkCalculated || fieldKind_ == fkLookup; }
    virtual bool IsBlob() const { return false; }
    // Whether a control may let the user type the character.
    virtual bool IsValidChar(QChar c) const;
    // Not read-only, a data or internal-calculated field of a dataset that can be modified.
    bool CanModify() const;

    // Values. Null reads as "", 0, false, 0.0 and an empty byte array in the typed readers;
    // the setters convert to the field's native type (raising when they cannot).
    QVariant Value() const { return GetAsVariant(); }
    void SetValue(const QVariant& value) { SetAsVariant(value); }
    QVariant AsVariant() const { return GetAsVariant(); }
    virtual void SetAsVariant(const QVariant& value); // Null and Unassigned clear
    QString AsString() const { return GetAsString(); }
    virtual void SetAsString(const QString& text);
    int AsInteger() const; // raises EConvertError outside 32 bits
    void SetAsInteger(int value) { SetAsLargeInt(value); }
    qint64 AsLargeInt() const { return GetAsLargeInt(); }
    virtual void SetAsLargeInt(qint64 value);
    double AsFloat() const { return GetAsFloat(); }
    virtual void SetAsFloat(double value);
    double AsCurrency() const { return GetAsCurrency(); }
    virtual void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const { return GetAsBoolean(); }
    virtual void SetAsBoolean(bool value);
    TDateTime AsDateTime() const { return GetAsDateTime(); }
    virtual void SetAsDateTime(TDateTime value);
    QByteArray AsBytes() const { return GetAsBytes(); }
    virtual void SetAsBytes(const QByteArray& value);
    bool IsNull() const;
    void Clear() { SetData(Null()); }

    // Text for editing, text for display (OnGetText decides both when assigned), and
    // typed text (OnSetText decides when assigned).
    QString Text() const;
    void SetText(const QString& text);
    QString DisplayText() const;

    // The value before the edit in progress, and the value being written (see TDataSet).
    QVariant OldValue() const;
    QVariant NewValue() const;

    // Asks the data-aware control showing this field to take the focus.
    void FocusControl();
    // Runs OnValidate with the value about to be written (the field reads it meanwhile).
    void Validate(const QVariant& value);
    // Runs OnChange.
    void Change();

    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    VEX_EVENT_ACCESSORS(TFieldNotifyEvent, OnChange)
    VEX_EVENT_ACCESSORS(TFieldNotifyEvent, OnValidate)
    VEX_EVENT_ACCESSORS(TFieldGetTextEvent, OnGetText)
    VEX_EVENT_ACCESSORS(TFieldSetTextEvent, OnSetText)

protected:
    // The native value, or Null.
    virtual QVariant GetAsVariant() const;
    // Converts a non-null value to the native type; raises when it cannot.
    virtual QVariant CoerceValue(const QVariant& value) const { return value; }
    virtual QString GetAsString() const;
    virtual qint64 GetAsLargeInt() const;
    virtual double GetAsFloat() const;
    virtual double GetAsCurrency() const { return GetAsFloat(); }
    virtual bool GetAsBoolean() const;
    virtual TDateTime GetAsDateTime() const;
    virtual QByteArray GetAsBytes() const;
    virtual QString GetText(bool displayText) const {
        Q_UNUSED(displayText);
        return GetAsString();
    }
    virtual void SetTextValue(const QString& text) { SetAsString(text); }
    virtual int DefaultDisplayWidth() const { return 10; }
    // Settings a field class takes from its definition (precision, code page ...).
    virtual void InitFromDef(const TFieldDef& def) { Q_UNUSED(def); }

    // The stored value (Null when null or without an active record).
    QVariant GetData() const;
    // The stored value without a QVariant, when the dataset offers it.
    TFieldNumber GetNumber() const;
    // The stored text without a QVariant, when the dataset offers it.
    TFieldTextRead GetDataText(QString& text) const;
    // Writes a native value (or Null) through the dataset.
    void SetData(const QVariant& value);
    void SetDataType(TFieldType type) { dataType_ = type; }
    [[noreturn]] void AccessError(const QString& typeName) const;
    void LayoutPropertyChanged();
    void DisplayPropertyChanged();
    // Sets a property the controls show and, when it changed, tells an active dataset's
    // controls: a layout change (columns, widths) or a display change (how values look).
    template <class T> void SetLayoutProperty(T& member, const T& value) {
        if (member == value)
            return;
        member = value;
        LayoutPropertyChanged();
    }
    template <class T> void SetDisplayProperty(T& member, const T& value) {
        if (member == value)
            return;
        member = value;
        DisplayPropertyChanged();
    }

private:
    friend class TDataSet;
    friend class TFields;
    friend class TFieldDef;

    TDataSet* dataSet_ = nullptr;
    QString fieldName_;
    QString displayLabel_;
    int displayWidth_ = 0;
    bool visible_ = true;
    int tag_ = 0;
    bool readOnly_ = false;
    bool required_ = false;
    TAlignment alignment_ = taLeftJustify;
    QString editMask_;
    TFieldKind fieldKind_ = fkData;
    TFieldType dataType_ = ftUnknown;
    int size_ = 0;
    QString origin_;
    int providerFlags_ = 0;
    QString customConstraint_;
    QString constraintErrorMessage_;
    QPointer<QObject> lookupDataSet_;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
    int fieldNo_ = 0;
    int calcIndex_ = -1;                   // slot among the engine-kept values
    const QVariant* validating_ = nullptr; // the value OnValidate is looking at
};

// The fields of a dataset in display order. The list does not own its fields; fields the
// dataset created for itself are freed by the dataset.
class TFields {
public:
    explicit TFields(TDataSet* dataSet) : dataSet_(dataSet) {}
    TFields(const TFields&) = delete;
    TFields& operator=(const TFields&) = delete;

    int Count() const { return static_cast<int>(list_.size()); }
    TField* Fields(int index) const; // raises EListError out of range
    TField* operator[](int index) const { return Fields(index); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

    TField* FindField(const QString& name) const;   // without regard to case; null when absent
    TField* FieldByName(const QString& name) const; // raises EDatabaseError when absent
    TField* FieldByNumber(int fieldNo) const;
    int IndexOf(const TField* field) const;

    // Moves a field to another position (clamped); its FieldNo stays.
    void SetFieldIndex(TField* field, int index);

private:
    friend class TField;
    friend class TDataSet;
    void Add(TField* field);
    void Remove(TField* field);
    void Rename(TField* field, const QString& name);

    TDataSet* dataSet_;
    std::vector<TField*> list_;
    TNameIndex<TField*> names_; // every field of the list by its name
};
