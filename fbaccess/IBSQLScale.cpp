#include "fbaccess/IBSQLScale.h"

#include "base/datetime.h"
#include "fbaccess/IB.h"

#include <cmath>
#include <limits>

namespace {

constexpr int kMaxPow10 = 18; // the largest power of ten in 64 bits
constexpr int kCurrencyDecimals = 4;

qint64 Pow10(int exponent) {
    qint64 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

[[noreturn]] void Overflow() {
    IBError(ibeInvalidDataConversion);
}

// value × 10^exponent (exponent >= 0); false when it does not fit.
bool TryMultiplyPow10(qint64 value, int exponent, qint64* result) {
    if (value == 0 || exponent == 0) {
        *result = value;
        return true;
    }
    return exponent <= kMaxPow10 && !__builtin_mul_overflow(value, Pow10(exponent), result);
}

qint64 MultiplyPow10(qint64 value, int exponent) {
    qint64 result = 0;
    if (!TryMultiplyPow10(value, exponent, &result))
        Overflow();
    return result;
}

// value ÷ 10^exponent (exponent > 0), rounded half away from zero.
qint64 DivideRounded(qint64 value, int exponent) {
    if (exponent > kMaxPow10)
        return 0; // |value| < 10^19 / 2
    const qint64 p = Pow10(exponent);
    qint64 quotient = value / p;
    const qint64 remainder = value % p;
    if (remainder != 0 && (remainder > 0 ? remainder : -remainder) >= p - (p / 2))
        quotient += value < 0 ? -1 : 1;
    return quotient;
}

// A double without decimals as a 64-bit integer, if it fits.
qint64 WholeToInt64(double whole) {
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(whole) || whole >= kLimit || whole < -kLimit)
        Overflow();
    return qint64(whole);
}

} // namespace

double AdjustScale(qint64 value, int scale) {
    // One operation on exact operands: the division by an exact power of ten gives the
    // nearest double to the decimal value.
    if (scale >= 0)
        return double(value) * std::pow(10.0, scale);
    return double(value) / std::pow(10.0, -scale);
}

qint64 AdjustScaleToInt64(qint64 value, int scale) {
    if (scale >= 0)
        return MultiplyPow10(value, scale);
    if (-scale > kMaxPow10)
        return 0;
    return value / Pow10(-scale);
}

bool TryAdjustScaleToCurrency(qint64 value, int scale, qint64* units) {
    const int shift = scale + kCurrencyDecimals;
    if (shift >= 0)
        return TryMultiplyPow10(value, shift, units);
    *units = DivideRounded(value, -shift);
    return true;
}

qint64 AdjustScaleToCurrency(qint64 value, int scale) {
    qint64 units = 0;
    if (!TryAdjustScaleToCurrency(value, scale, &units))
        Overflow();
    return units;
}

qint64 CurrencyUnits(double value) {
    return WholeToInt64(std::round(value * 10000.0));
}

QString ScaledToStr(qint64 value, int scale) {
    if (scale >= 0)
        return QString::number(MultiplyPow10(value, scale));
    const bool negative = value < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    const int decimals = -scale;
    const QString digits = QStringLiteral("%1").arg(magnitude, decimals + 1, 10, QLatin1Char('0'));
    QString fraction = digits.right(decimals);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    QString text = negative ? QStringLiteral("-") : QString();
    text += digits.left(digits.size() - decimals);
    if (!fraction.isEmpty())
        text += FormatSettings().DecimalSeparator + fraction;
    return text;
}

QString CurrencyToStr(qint64 units) {
    return ScaledToStr(units, -kCurrencyDecimals);
}

qint32 CheckedInt32(qint64 value) {
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        Overflow();
    return qint32(value);
}

qint64 TruncToInt64(double value) {
    return WholeToInt64(std::trunc(value));
}
