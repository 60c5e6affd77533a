/*
 * Converts and compares QVariant values by the rules of Pascal variants instead of Qt's own
 * conversions. The predicates sort a value into a family (text, ordinal, float, date-time), and
 * the readers try those families in turn and raise EVariantError when none fits. VarSameValue and
 * VarCompareValue choose a common family for both operands and then go through the readers.
 * Equality turns a failed conversion into "unequal", while ordering lets the exception reach the
 * caller. No state is kept between calls.
 */
#include "base/variants.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/format.h"

#include <cmath>
#include <limits>

namespace {

bool IsUnsigned64(int id) {
    return id == QMetaType::ULongLong || id == QMetaType::ULong;
}

// An unsigned 64-bit value that no signed one can equal.
bool AboveInt64(const QVariant& v) {
    return IsUnsigned64(v.typeId()) &&
           v.toULongLong() > static_cast<quint64>(std::numeric_limits<qint64>::max());
}

// Rounds as the run time's variant conversion does (to even); false outside 64 bits.
bool RoundToInt64(double d, qint64* out) {
    // nearbyint follows the current rounding mode, by default ties to even: 2.5 gives 2 and 3.5
    // gives 4.
    const double r = std::nearbyint(d);
    // The test is negated so that NaN, which fails both comparisons, is rejected too. The upper
    // bound is exclusive because 2^63 - 1 has no double of its own; the nearest one is 2^63, which
    // the cast below could not hold.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18)) // [-2^63, 2^63)
        return false;
    *out = static_cast<qint64>(r);
    return true;
}

// Text read as an integer: the integer forms of StrToInt64, or a number rounded.
bool TextToInt64(const QString& text, qint64* out) {
    double d = 0;
    // The integer parse goes first because a double is exact only up to 2^53: 9007199254740993
    // read through a double would come back as 9007199254740992.
    return TryStrToInt64(text, out) || (TryStrToFloat(text, &d) && RoundToInt64(d, out));
}

} // namespace

bool VarIsStr(const QVariant& v) {
    const int id = v.typeId();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

bool VarIsInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool VarIsOrdinal(const QVariant& v) {
    return VarIsInteger(v) || v.typeId() == QMetaType::Bool;
}

bool VarIsFloat(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

bool VarIsNumeric(const QVariant& v) {
    return VarIsOrdinal(v) || VarIsFloat(v);
}

bool VarIsDateTime(const QVariant& v) {
    const int id = v.typeId();
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

QString VarTypeName(const QVariant& v) {
    if (VarIsEmpty(v))
        return QStringLiteral("Empty");
    if (VarIsNull(v))
        return QStringLiteral("Null");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    case QMetaType::Short:
        return QStringLiteral("SmallInt");
    case QMetaType::Int:
        return QStringLiteral("Integer");
    case QMetaType::LongLong:
    case QMetaType::Long:
        return QStringLiteral("Int64");
    case QMetaType::SChar:
    case QMetaType::Char:
        return QStringLiteral("ShortInt");
    case QMetaType::UChar:
        return QStringLiteral("Byte");
    case QMetaType::UShort:
        return QStringLiteral("Word");
    case QMetaType::UInt:
        return QStringLiteral("LongWord");
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QStringLiteral("UInt64");
    case QMetaType::Float:
        return QStringLiteral("Single");
    case QMetaType::Double:
        return QStringLiteral("Double");
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return QStringLiteral("Date");
    case QMetaType::QString:
    case QMetaType::QChar:
        return QStringLiteral("String");
    case QMetaType::QByteArray:
        return QStringLiteral("AnsiString");
    case QMetaType::QVariantList:
        return QStringLiteral("Array");
    default:
        // A type without a Pascal name in this list is reported under Qt's own type name.
        return QString::fromLatin1(v.typeName());
    }
}

// Both names go into one arg() call, so a "%" sequence inside the first is not taken for the
// second placeholder.
void RaiseVarConvertError(const QVariant& v, const char* target) {
    throw EVariantError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                            .arg(VarTypeName(v), QLatin1String(target)));
}

QString VarToStr(const QVariant& v) {
    if (VarIsClear(v))
        return QString();
    // VarToDateTime calls back into this function only for text, so the two cannot recurse
    // endlessly.
    if (VarIsDateTime(v))
        return DateTimeToStr(VarToDateTime(v));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (VarIsFloat(v))
        return FloatToStr(v.toDouble());
    // One byte becomes one character here; QVariant::toString would decode the bytes as UTF-8 and
    // change those above 127.
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    return v.toString();
}

qint64 VarToInt64(const QVariant& v) {
    if (VarIsEmpty(v))
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0; // the run-time library's True is -1
    qint64 i = 0;
    // An unsigned value above the signed range matches none of the tests that follow and ends in
    // the conversion error instead of wrapping to a negative number. Null and date-times end there
    // too.
    if (VarIsInteger(v) && !AboveInt64(v))
        return v.toLongLong();
    if (VarIsFloat(v) && RoundToInt64(v.toDouble(), &i))
        return i;
    if (VarIsStr(v) && TextToInt64(VarToStr(v), &i))
        return i;
    RaiseVarConvertError(v, "Int64");
}

int VarToInt(const QVariant& v) {
    qint64 i = 0;
    try {
        i = VarToInt64(v);
    } catch (const EVariantError&) {
        RaiseVarConvertError(v, "Integer"); // the error names the type asked for
    }
    // The range is checked after rounding: 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 rounds to 2147483648 and raises.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        RaiseVarConvertError(v, "Integer");
    return static_cast<int>(i);
}

double VarToDouble(const QVariant& v) {
    if (VarIsEmpty(v))
        return 0;
    if (VarIsNull(v))
        RaiseVarConvertError(v, "Double");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    if (VarIsNumeric(v))
        return v.toDouble();
    if (VarIsDateTime(v))
        return VarToDateTime(v);
    double d = 0;
    if (VarIsStr(v) && TryStrToFloat(VarToStr(v), &d))
        return d;
    RaiseVarConvertError(v, "Double");
}

bool VarToBool(const QVariant& v) {
    if (VarIsEmpty(v))
        return false;
    if (VarIsNull(v))
        RaiseVarConvertError(v, "Boolean");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Compared without rounding, so 0.5 is True although VarToInt64 would read it as 0.
    if (VarIsNumeric(v))
        return v.toDouble() != 0;
    // The words are tried before the number: " true " gives True, "0" gives False, and text that
    // is neither raises.
    if (VarIsStr(v)) {
        const QString t = VarToStr(v).trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        double d = 0;
        if (TryStrToFloat(t, &d))
            return d != 0;
    }
    RaiseVarConvertError(v, "Boolean");
}

double VarToDateTime(const QVariant& v) {
    if (VarIsEmpty(v))
        return 0;
    if (VarIsNull(v))
        RaiseVarConvertError(v, "Date");
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return DateTimeFromQDateTime(v.toDateTime());
    case QMetaType::QDate:
        return DateTimeFromQDate(v.toDate());
    case QMetaType::QTime:
        return TimeFromQTime(v.toTime());
    default:
        break;
    }
    // A number is already a TDateTime, a count of days with the time as its fraction: 1.5 is noon
    // of day 1.
    if (VarIsNumeric(v))
        return v.toDouble();
    if (VarIsStr(v)) {
        double dt = 0;
        if (TryStrToDateTime(VarToStr(v), &dt))
            return dt;
    }
    RaiseVarConvertError(v, "Date");
}

bool VarSameValue(const QVariant& a, const QVariant& b) {
    // Unassigned must be settled before the readers are used, since they read it as 0 and it would
    // then equal the number 0.
    if (VarIsEmpty(a) || VarIsEmpty(b))
        return VarIsEmpty(a) && VarIsEmpty(b);
    if (VarIsNull(a) || VarIsNull(b))
        return VarIsNull(a) && VarIsNull(b);
    // An array equals nothing here, not even a copy of itself.
    if (VarIsArray(a) || VarIsArray(b))
        return false;
    if (VarIsDateTime(a) || VarIsDateTime(b)) {
        try {
            return VarToDateTime(a) == VarToDateTime(b);
        } catch (const EVariantError&) {
            return false;
        }
    }
    if (VarIsStr(a) && VarIsStr(b))
        return VarToStr(a) == VarToStr(b);
    // Two ordinals are compared as integers because distinct large values can share one double.
    // True reads as -1, so it equals the integer -1 and not 1.
    if (VarIsOrdinal(a) && VarIsOrdinal(b)) {
        // Values above the signed range are handled first because VarToInt64 raises on them. When
        // only one side is that large, the two cannot be equal.
        if (AboveInt64(a) || AboveInt64(b))
            return AboveInt64(a) && AboveInt64(b) && a.toULongLong() == b.toULongLong();
        return VarToInt64(a) == VarToInt64(b);
    }
    // Mixed pairs such as number and text meet as doubles: 1 equals "1", and 1 against "abc" is
    // unequal because the failed conversion is caught.
    try {
        return VarToDouble(a) == VarToDouble(b);
    } catch (const EVariantError&) {
        return false;
    }
}

namespace {

template <typename T> int ThreeWay(T a, T b) {
    // Comparing instead of subtracting avoids overflow for operands far apart.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The readers would take Unassigned for 0 and give it a place among the numbers, so it is refused
// before any of them runs.
void CheckOrdered(const QVariant& v) {
    if (VarIsClear(v) || VarIsArray(v))
        RaiseVarConvertError(v, "Double");
}

// VarToDouble reads True as -1, which would sort it below False; here it counts as 1.
double OrderNumber(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return VarToDouble(v);
}

// The integer twin of OrderNumber. The caller must first deal with values above the signed range,
// on which VarToInt64 raises.
qint64 OrderInteger(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return VarToInt64(v);
}

} // namespace

int VarCompareValue(const QVariant& a, const QVariant& b) {
    CheckOrdered(a);
    CheckOrdered(b);
    if (VarIsDateTime(a) || VarIsDateTime(b))
        return ThreeWay(VarToDateTime(a), VarToDateTime(b));
    // QString::compare promises only a sign, so its result is reduced to -1, 0 or 1.
    if (VarIsStr(a) && VarIsStr(b))
        return ThreeWay(VarToStr(a).compare(VarToStr(b), Qt::CaseSensitive), 0);
    if (VarIsOrdinal(a) && VarIsOrdinal(b)) {
        // With one side above the signed range, that side is the greater: unsigned 2^63 against 5
        // gives 1, and 5 against it gives -1.
        if (AboveInt64(a) || AboveInt64(b))
            return AboveInt64(a) && AboveInt64(b) ? ThreeWay(a.toULongLong(), b.toULongLong())
                                                  : (AboveInt64(a) ? 1 : -1);
        return ThreeWay(OrderInteger(a), OrderInteger(b));
    }
    return ThreeWay(OrderNumber(a), OrderNumber(b));
}
