#pragma once

#include <QString>
#include <QtGlobal>

// Scaled integers as the server stores NUMERIC and DECIMAL (value × 10^scale, scale <= 0)
// and the currency values the access layer hands out: fixed point with four decimals,
// carried as a whole number of ten-thousandths ("units") and given to callers as a double.
// Results that do not fit raise EIBClientError ibeInvalidDataConversion, never wrap.

// value × 10^scale as the nearest double.
double AdjustScale(qint64 value, int scale);
// value × 10^scale, truncated toward zero.
qint64 AdjustScaleToInt64(qint64 value, int scale);
// value × 10^scale in currency units, rounded half away from zero past the fourth decimal.
qint64 AdjustScaleToCurrency(qint64 value, int scale);
// As AdjustScaleToCurrency; false instead of raising when the value does not fit.
bool TryAdjustScaleToCurrency(qint64 value, int scale, qint64* units);

// Currency units of a double (rounded half away from zero) and back.
qint64 CurrencyUnits(double value);
inline double CurrencyValue(qint64 units) {
    return double(units) / 10000.0;
}
// The exact decimal text of value × 10^scale: decimal separator of the format settings, no
// thousands separator, no trailing zeros ("123,45", "-0,5", "7").
QString ScaledToStr(qint64 value, int scale);
// The text of a currency value, as ScaledToStr.
QString CurrencyToStr(qint64 units);

// The value if it fits 32 bits.
qint32 CheckedInt32(qint64 value);
// A double truncated toward zero, if it fits 64 bits.
qint64 TruncToInt64(double value);
