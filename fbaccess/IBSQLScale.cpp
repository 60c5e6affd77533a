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

// value × 10^exponent (exponent >= 0), raising when it does not fit.
qint64 MultiplyPow10(qint64 value, int exponent) {
    if (value == 0 || exponent == 0)
        return value;
    if (exponent > kMaxPow10)
        Overflow();
    qint64 result = 0;
    if (__builtin_mul_overflow(value, Pow10(exponent), &result))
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

qint64 AdjustScaleToCurrency(qint64 value, int scale) {
    const int shift = scale + kCurrencyDecimals;
    return shift >= 0 ? MultiplyPow10(value, shift) : DivideRounded(value, -shift);
}

qint64 CurrencyUnits(double value) {
    const double units = std::round(value * 10000.0);
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (!std::isfinite(units) || units >= kLimit || units < -kLimit)
        Overflow();
    return qint64(units);
}

QString CurrencyToStr(qint64 units) {
    const bool negative = units < 0;
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    const quint64 scale = quint64(Pow10(kCurrencyDecimals));
    QString text = negative ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / scale);
    QString decimals =
        QStringLiteral("%1").arg(magnitude % scale, kCurrencyDecimals, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (!decimals.isEmpty())
        text += FormatSettings().DecimalSeparator + decimals;
    return text;
}

qint32 CheckedInt32(qint64 value) {
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        Overflow();
    return qint32(value);
}

qint64 TruncToInt64(double value) {
    constexpr double kLimit = 9223372036854775808.0;
    const double truncated = std::trunc(value);
    if (!std::isfinite(truncated) || truncated >= kLimit || truncated < -kLimit)
        Overflow();
    return qint64(truncated);
}
