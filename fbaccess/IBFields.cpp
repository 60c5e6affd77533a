/*
 * Sets up the string, memo and BCD fields and their value rules. The BCD field sends both coerced
 * values and SetAsFloat through RoundToCurrency, so the two paths round alike.
 */
#include "fbaccess/IBFields.h"

#include <QString>

#include <cmath>

TIBStringField::TIBStringField(QObject* owner) : TStringField(owner) {}

TIBMemoField::TIBMemoField(QObject* owner) : TMemoField(owner) {}

TIBBCDField::TIBBCDField(QObject* owner) : TBCDField(owner) {
    SetSize(8);
}

QVariant TIBBCDField::CoerceValue(const QVariant& value) const {
    return RoundToCurrency(TBCDField::CoerceValue(value).toDouble());
}

void TIBBCDField::SetAsFloat(double value) {
    TBCDField::SetAsFloat(RoundToCurrency(value));
}

double RoundToCurrency(double value) {
    // On 15 significant digits first, so that 1.23455 (stored as 1.2345499...) rounds up.
    const double scaled = QString::number(value * 10000.0, 'g', 15).toDouble();
    // 1.23455 arrives as 12345.5 and gives 1.2346; -1.23455 gives -1.2346.
    return std::round(scaled) / 10000.0;
}

// A null field fails both casts and yields false.
bool EmptyStrIsNullField(const TField* field) {
    if (const auto* s = qobject_cast<const TIBStringField*>(field))
        return s->EmptyStrIsNull();
    if (const auto* m = qobject_cast<const TIBMemoField*>(field))
        return m->EmptyStrIsNull();
    return false;
}
