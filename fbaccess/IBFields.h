#pragma once

#include "platform/dataset/TFields.h"

// The access layer's own field classes; the Firebird dataset picks them for string, memo
// and BCD columns (the platform's classes serve the other types).

// A string column. With EmptyStrIsNull (on at creation) the dataset stores an empty text
// as null.
class TIBStringField : public TStringField {
    Q_OBJECT
    Q_PROPERTY(bool EmptyStrIsNull READ EmptyStrIsNull WRITE SetEmptyStrIsNull)

public:
    Q_INVOKABLE explicit TIBStringField(QObject* owner = nullptr);

    bool EmptyStrIsNull() const { return emptyStrIsNull_; }
    void SetEmptyStrIsNull(bool on) { emptyStrIsNull_ = on; }

private:
    bool emptyStrIsNull_ = true;
};

// A text blob column, with the same EmptyStrIsNull rule.
class TIBMemoField : public TMemoField {
    Q_OBJECT
    Q_PROPERTY(bool EmptyStrIsNull READ EmptyStrIsNull WRITE SetEmptyStrIsNull)

public:
    Q_INVOKABLE explicit TIBMemoField(QObject* owner = nullptr);

    bool EmptyStrIsNull() const { return emptyStrIsNull_; }
    void SetEmptyStrIsNull(bool on) { emptyStrIsNull_ = on; }

private:
    bool emptyStrIsNull_ = true;
};

// A scaled number held as a currency: a value is kept to four decimals (rounded half away
// from zero). Size is 8 at creation; a field definition gives it the column's scale.
class TIBBCDField : public TBCDField {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TIBBCDField(QObject* owner = nullptr);
    int DataSize() const override { return 8; }
    void SetAsFloat(double value) override;

protected:
    QVariant CoerceValue(const QVariant& value) const override;
};

// The empty-text rule of the two text classes: true for a field of either class whose
// EmptyStrIsNull is set.
bool EmptyStrIsNullField(const TField* field);

// A value rounded to four decimals, half away from zero, as a currency holds it.
double RoundToCurrency(double value);
