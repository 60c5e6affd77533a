#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Values that cross the framework as Pascal-style variants.
//  - Unassigned is an invalid QVariant;
//  - Null is a QVariant holding std::nullptr_t;
//  - a date-time is a QDateTime of naive wall-clock time (see datetime.h);
//  - arrays are QVariantList (lower bound 0).
// Never test QVariant::isNull() on other types: an empty QString is a value, not Null.

inline QVariant Unassigned() {
    return QVariant();
}
inline QVariant Null() {
    return QVariant::fromValue(nullptr);
}

inline bool VarIsEmpty(const QVariant& v) {
    return !v.isValid();
}
inline bool VarIsNull(const QVariant& v) {
    return v.typeId() == QMetaType::Nullptr;
}
inline bool VarIsClear(const QVariant& v) {
    return VarIsEmpty(v) || VarIsNull(v);
}
inline bool VarIsArray(const QVariant& v) {
    return v.typeId() == QMetaType::QVariantList;
}
bool VarIsStr(const QVariant& v);
bool VarIsInteger(const QVariant& v); // the integer types, not Booleans
bool VarIsOrdinal(const QVariant& v); // integers and Booleans
bool VarIsFloat(const QVariant& v);   // float and double
bool VarIsNumeric(const QVariant& v); // ordinal or float
bool VarIsDateTime(const QVariant& v);

// Printable name of the variant's type, as conversion errors name it ("Integer", "String",
// "Null", "Empty", ...).
QString VarTypeName(const QVariant& v);
// Raises EVariantError "Could not convert variant of type (<its type>) into type (<target>)".
[[noreturn]] void RaiseVarConvertError(const QVariant& v, const char* target);

// Typed readers with the run-time library's rules. Unassigned reads as 0/""/False; Null
// raises EVariantError, as does text that is not a number or a date; VarToStr reads Null
// as "".
QString VarToStr(const QVariant& v);
qint64 VarToInt64(const QVariant& v);
int VarToInt(const QVariant& v); // raises EVariantError outside 32 bits
double VarToDouble(const QVariant& v);
bool VarToBool(const QVariant& v);
double VarToDateTime(const QVariant& v); // as TDateTime

// The variant equality operator: Unassigned equals Unassigned and Null equals Null; either
// against anything else is unequal; numbers compare by value whatever their storage; texts
// compare exactly; a number against a text compares the text read as a number (unequal when
// it is not one); date-times compare as TDateTime.
bool VarSameValue(const QVariant& a, const QVariant& b);

// The variant ordering: negative, zero or positive as a is below, equal to or above b.
// Numbers compare by value whatever their storage, Booleans as 0 and 1; texts by code
// units, case counting; a number against a text reads the text as a number; date-times
// compare as TDateTime. Raises EVariantError for a text that is no number (or no date),
// and for Unassigned, Null and arrays, which have no place in the order.
int VarCompareValue(const QVariant& a, const QVariant& b);
