#pragma once

#include "base/datetime.h"
#include "platform/dataset/DBTypes.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A named statement parameter. Setting a value marks it Bound; the typed setters also set
// the data type (AsInteger: ftInteger, AsString: ftString ...). Null is a value; an
// unassigned parameter reads as Null.
class TParam {
public:
    explicit TParam(const QString& name = QString(), TFieldType type = ftUnknown,
                    TParamType paramType = ptUnknown);

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType type) { dataType_ = type; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType type) { paramType_ = type; }
    int Size() const { return size_; }
    void SetSize(int size) { size_ = size; }
    int Precision() const { return precision_; }
    void SetPrecision(int precision) { precision_ = precision; }
    int NumericScale() const { return numericScale_; }
    void SetNumericScale(int scale) { numericScale_ = scale; }
    bool Bound() const { return bound_; }
    void SetBound(bool bound) { bound_ = bound; }

    // Null when unassigned. Setting a value of unknown type takes its type from the variant.
    QVariant Value() const;
    void SetValue(const QVariant& value);
    bool IsNull() const;
    void Clear(); // Null, keeps the data type

    QString AsString() const;
    void SetAsString(const QString& v) { SetTyped(ftString, v); }
    int AsInteger() const; // raises outside 32 bits
    void SetAsInteger(int v) { SetTyped(ftInteger, v); }
    int AsSmallInt() const { return AsInteger(); }
    void SetAsSmallInt(int v) { SetTyped(ftSmallint, v); }
    int AsWord() const { return AsInteger(); }
    void SetAsWord(int v) { SetTyped(ftWord, v); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v) { SetTyped(ftLargeint, qlonglong(v)); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetTyped(ftFloat, v); }
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double v) { SetTyped(ftCurrency, v); }
    double AsBCD() const { return AsFloat(); }
    void SetAsBCD(double v) { SetTyped(ftBCD, v); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { SetTyped(ftBoolean, v); }
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime v);
    TDateTime AsDate() const { return AsDateTime(); }
    void SetAsDate(TDateTime v);
    TDateTime AsTime() const { return AsDateTime(); }
    void SetAsTime(TDateTime v);
    QString AsMemo() const { return AsString(); }
    void SetAsMemo(const QString& v) { SetTyped(ftMemo, v); }
    QByteArray AsBlob() const;
    void SetAsBlob(const QByteArray& v) { SetTyped(ftBlob, v); }

    // Name, type, size and value of the field (Bound).
    void AssignField(const TField* field);
    // Type and size of the field with the given value; the name stays (Bound).
    void AssignFieldValue(const TField* field, const QVariant& value);
    // Copies everything.
    void Assign(const TParam& source) { *this = source; }

private:
    void SetTyped(TFieldType type, const QVariant& value);

    QString name_;
    TFieldType dataType_;
    TParamType paramType_;
    QVariant value_;
    int size_ = 0;
    int precision_ = 0;
    int numericScale_ = 0;
    bool bound_ = false;
};

// The parameters of a statement, found by name without regard to case.
class TParams : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TParams(QObject* owner = nullptr) : QObject(owner) {}

    int Count() const { return static_cast<int>(items_.size()); }
    TParam* Items(int index) const; // raises EListError out of range
    TParam* operator[](int index) const { return Items(index); }

    TParam* CreateParam(TFieldType type, const QString& name, TParamType paramType);
    TParam* AddParam(const TParam& param);
    void RemoveParam(TParam* param);
    void Clear();
    TParam* FindParam(const QString& name) const;
    TParam* ParamByName(const QString& name) const; // raises EDatabaseError when absent
    // Copies the values (type, bound flag) of the source's parameters into the same-named
    // ones here.
    void AssignValues(const TParams& source);
    // Copies the whole list.
    void Assign(const TParams& source);

    // Replaces every :NAME (or :"NAME") outside quotes and comments with "?", and, with
    // doCreate, rebuilds the list with one input parameter per distinct name, in order of
    // first appearance. "::" stands for one ":". Returns the text.
    QString ParseSQL(const QString& sql, bool doCreate);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};
