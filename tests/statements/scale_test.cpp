/*
 * Checks the arithmetic on numbers kept as a 64-bit integer with a decimal scale, and on currency
 * kept as ten-thousandths, with no database involved. The first two tests convert scaled integers
 * to doubles, integers, currency and text. The last two cover results that do not fit, which must
 * raise the conversion error, and the rounding of doubles.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBSQLScale.h"
#include "tests/base/printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The number meant is value times ten to the power of scale: 12345 with -2 is 123.45, and 3 with 2
// is 300.
struct ScaledCase {
    qint64 value;
    int scale;
    double asDouble;
    qint64 asInt64;  // truncated toward zero
    qint64 currency; // ten-thousandths, rounded half away from zero
    const char* currencyText;
};

const ScaledCase kScaledCases[] = {
    {12345, -2, 123.45, 123, 1234500, "123,45"},
    {-12345, -2, -123.45, -123, -1234500, "-123,45"},
    {-5, -1, -0.5, 0, -5000, "-0,5"},
    {7, 0, 7, 7, 70000, "7"},
    {1234, -4, 0.1234, 0, 1234, "0,1234"},
    {123456789, -6, 123.456789, 123, 1234568, "123,4568"},
    {-123456749, -6, -123.456749, -123, -1234567, "-123,4567"},
    {kMax, -4, 922337203685477.5807, 922337203685477, kMax, "922337203685477,5807"},
    {kMin, -18, -9.223372036854775808, -9, -92234, "-9,2234"},
    {42, -20, 42e-20, 0, 0, "0"},
    {3, 2, 300, 300, 3000000, "300"},
};

TEST(ScaledNumbers, ConvertWithTheScale) {
    for (const ScaledCase& c : kScaledCases) {
        SCOPED_TRACE(testing::Message() << c.value << " scale " << c.scale);
        EXPECT_DOUBLE_EQ(AdjustScale(c.value, c.scale), c.asDouble);
        EXPECT_EQ(AdjustScaleToInt64(c.value, c.scale), c.asInt64);
        EXPECT_EQ(AdjustScaleToCurrency(c.value, c.scale), c.currency);
        EXPECT_EQ(CurrencyToStr(c.currency), QString::fromUtf8(c.currencyText));
    }
}

// The text keeps up to 19 digits, more than a double can hold, and drops trailing zeros after the
// comma: 1200 with -2 gives 12.
TEST(ScaledNumbers, TextIsExactForEveryScale) {
    const struct {
        qint64 value;
        int scale;
        const char* text;
    } cases[] = {
        {123456789012345678, -1, "12345678901234567,8"},
        {kMin, -2, "-92233720368547758,08"},
        {kMax, -18, "9,223372036854775807"},
        {-5, -3, "-0,005"},
        {1200, -2, "12"},
        {0, -4, "0"},
        {-7, 2, "-700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " scale " << c.scale);
        EXPECT_EQ(ScaledToStr(c.value, c.scale), QString::fromUtf8(c.text));
    }
    qint64 units = 0;
    // In ten-thousandths this needs about 1.2e20, beyond the 9.2e18 of 64 bits; the Try form
    // answers false instead of throwing.
    EXPECT_FALSE(TryAdjustScaleToCurrency(123456789012345678, -1, &units));
    EXPECT_TRUE(TryAdjustScaleToCurrency(-12345, -2, &units));
    EXPECT_EQ(units, -1234500);
}

TEST(ScaledNumbers, OverflowRaisesInsteadOfWrapping) {
    const auto raisesConversion = [](auto&& call) {
        try {
            call();
            return false;
        } catch (const EIBClientError& e) {
            return e.SQLCode() == ibeInvalidDataConversion &&
                   e.Message() == QStringLiteral("Invalid data conversion");
        }
    };
    // A fifth of the maximum times ten is twice the maximum.
    EXPECT_TRUE(raisesConversion([] { AdjustScaleToInt64(kMax / 5, 1); }));
    EXPECT_TRUE(raisesConversion([] { AdjustScaleToCurrency(kMax / 1000, 0); }));
    EXPECT_TRUE(raisesConversion([] { CheckedInt32(qint64(1) << 31); }));
    EXPECT_TRUE(raisesConversion([] { CheckedInt32(-(qint64(1) << 31) - 1); }));
    EXPECT_TRUE(raisesConversion([] { TruncToInt64(1e19); }));
    // NaN compares false with both limits, so a plain range comparison would not notice it.
    EXPECT_TRUE(raisesConversion([] { TruncToInt64(std::numeric_limits<double>::quiet_NaN()); }));
    EXPECT_TRUE(raisesConversion([] { CurrencyUnits(1e15); }));
    EXPECT_EQ(CheckedInt32(-(qint64(1) << 31)), std::numeric_limits<qint32>::min());
    EXPECT_EQ(TruncToInt64(-2.75), -2);
}

TEST(ScaledNumbers, CurrencyOfADoubleRoundsHalfAwayFromZero) {
    // 312.5 ten-thousandths go to 313, where rounding half to even would give 312.
    EXPECT_EQ(CurrencyUnits(0.03125), 313); // exact in binary: a true half
    EXPECT_EQ(CurrencyUnits(-0.03125), -313);
    EXPECT_EQ(CurrencyUnits(0.00004), 0);
    EXPECT_DOUBLE_EQ(CurrencyValue(12346), 1.2346);
}

} // namespace
