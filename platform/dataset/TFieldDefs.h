#pragma once

#include "platform/dataset/DBTypes.h"
#include "platform/dataset/TNameIndex.h"

#include <QString>

#include <memory>
#include <vector>

class QObject;

enum TFieldAttribute {
    faHiddenCol = 1,
    faReadonly = 2,
    faRequired = 4,
    faLink = 8,
    faUnNamed = 16,
    faFixed = 32
};
Q_DECLARE_FLAGS(TFieldAttributes, TFieldAttribute)
Q_DECLARE_OPERATORS_FOR_FLAGS(TFieldAttributes)

class TFieldDefs;

// The description of one column a dataset can deliver: what a field is created from.
class TFieldDef {
public:
    TFieldDef(TFieldDefs* owner, const QString& name, TFieldType type, int size, bool required,
              int fieldNo);

    const QString& Name() const { return name_; }
    void SetName(const QString& name);
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    int Precision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }
    bool Required() const { return attributes_.testFlag(faRequired); }
    void SetRequired(bool required) { attributes_.setFlag(faRequired, required); }
    TFieldAttributes Attributes() const { return attributes_; }
    void SetAttributes(TFieldAttributes attributes) { attributes_ = attributes; }
    bool InternalCalcField() const { return internalCalc_; }
    void SetInternalCalcField(bool on) { internalCalc_ = on; }
    // The 1-based number by which the dataset finds the column's data.
    int FieldNo() const { return fieldNo_; }
    void SetFieldNo(int fieldNo) { fieldNo_ = fieldNo; }
    // The code page of the column's text (0: the program's own).
    quint16 CodePage() const { return codePage_; }
    void SetCodePage(quint16 codePage) { codePage_ = codePage; }
    int Index() const;
    TFieldDefs* Collection() const { return owner_; }

    // Creates the field for this definition, of the class the dataset chooses for the type,
    // with the given owner (the dataset when null), attached to the dataset.
    TField* CreateField(QObject* owner);

    void Assign(const TFieldDef& source);

private:
    TFieldDefs* owner_;
    QString name_;
    TFieldType dataType_;
    int size_;
    int precision_ = 0;
    TFieldAttributes attributes_;
    bool internalCalc_ = false;
    int fieldNo_;
    quint16 codePage_ = 0;
};

// The field definitions of a dataset, in column order.
class TFieldDefs {
public:
    explicit TFieldDefs(TDataSet* dataSet) : dataSet_(dataSet) {}
    TFieldDefs(const TFieldDefs&) = delete;
    TFieldDefs& operator=(const TFieldDefs&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TFieldDef* Items(int index) const; // raises EListError out of range
    TFieldDef* operator[](int index) const { return Items(index); }

    // A new definition numbered after the last one.
    TFieldDef* AddFieldDef();
    TFieldDef* Add(const QString& name, TFieldType type, int size = 0, bool required = false);
    void Delete(int index);
    void Clear();
    void Assign(const TFieldDefs& source);

    int IndexOf(const QString& name) const;     // without regard to case; -1 when absent
    TFieldDef* Find(const QString& name) const; // raises EDatabaseError when absent

    // Up to date with the dataset's columns; Update asks the dataset when they are not.
    bool Updated() const { return updated_; }
    void SetUpdated(bool updated) { updated_ = updated; }
    void Update();

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate() { --updateCount_; }
    int UpdateCount() const { return updateCount_; }

private:
    friend class TFieldDef;
    void NamesChanged() { indexed_ = false; }

    TDataSet* dataSet_;
    std::vector<std::unique_ptr<TFieldDef>> items_;
    // Each definition's index by name, made again at the first look-up after a change.
    mutable TNameIndex<int> names_;
    mutable bool indexed_ = false;
    bool updated_ = false;
    int updateCount_ = 0;
};
