/*
 * Checks the conversion of numbers to text and back, mostly through tables whose rows pair an
 * input with the exact expected result. Written numbers use a comma for decimals and a point for
 * thousands, while parsing accepts either sign as the decimal separator. The formatting side
 * covers masks, the general form and printf-like directives. The parsing side covers functions
 * that return false on bad text and functions that raise EConvertError with a fixed message. One
 * test joins both sides by reading back what was written.
 */
#include "base/exception.h"
#include "base/format.h"
#include "base/variants.h"
#include "tests/support/errors.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The euro sign takes several bytes in UTF-8, so a Latin-1 conversion would break these literals
// into wrong characters.
QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Semicolons part a mask into sections for positive, negative and zero values. A negative value
// using the first section gets a minus, but one with its own section shows just what that section
// writes, as in "(1.234,00)". A # leaves out digits that aren't needed, so "#.##" turns 0.5 into
// ",5" and 0 into nothing. E+ always writes the exponent's sign, E- only a negative one.
TEST(FormatFloat, TheRunTimeTableOfMasks) {
    struct Case {
        const char* mask;
        const char* expected[4]; // 1234, -1234, 0.5, 0
    };
    const Case cases[] = {
        {"0", {"1234", "-1234", "1", "0"}},
        {"0.00", {"1234,00", "-1234,00", "0,50", "0,00"}},
        {"#.##", {"1234", "-1234", ",5", ""}},
        {"#,##0.00", {"1.234,00", "-1.234,00", "0,50", "0,00"}},
        {"#,##0.00;(#,##0.00)", {"1.234,00", "(1.234,00)", "0,50", "0,00"}},
        {"#,##0.00;;Zero", {"1.234,00", "-1.234,00", "0,50", "Zero"}},
        {"0.000E+00", {"1,234E+03", "-1,234E+03", "5,000E-01", "0,000E+00"}},
        {"#.###E-0", {"1,234E3", "-1,234E3", "5E-1", "0E0"}},
        {"#0.00#", {"1234,00", "-1234,00", "0,50", "0,00"}},
    };
    // Column i of a row belongs to values[i], so this array, the expected columns and the loop
    // bound of 4 must change together.
    const double values[] = {1234, -1234, 0.5, 0};
    for (const Case& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(FormatFloat(Utf8(c.mask), values[i]), Utf8(c.expected[i]))
                << c.mask << " with " << values[i];
}

// Digits fill the placeholders from the right and surplus ones go before the first: "00-00" turns
// 123456 into "1234-56". Rounding comes before grouping, so 999.5 under "#,##0" becomes "1.000".
// In exponent masks the integer placeholders set the scale: "00.0E-00" writes 123456 as 12,3E04.
// Quoted text is copied as it is, even a semicolon or a #, and an empty mask gives the general
// form.
TEST(FormatFloat, PlacesDigitsLiteralsAndSeparators) {
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"#0.00#", 1.5, "1,50"},
        {"#0.00#", 1.2345, "1,235"},
        {"#0.###", 2, "2"},
        {"#0.000#", 0.1, "0,100"},
        {"#,##0.00", 1234567.891, "1.234.567,89"},
        {"#,##0.00", 123, "123,00"},
        {"#,##0", 999.5, "1.000"},
        {"#,##0", -1234567, "-1.234.567"},
        {"0000", 12, "0012"},
        {"00", 12345, "12345"},
        {"0#", 5, "05"},
        {"#", 0.4, ""},
        {"00-00", 1234, "12-34"},
        {"00-00", 123456, "1234-56"},
        {"\"a;0\" 0", 5, "a;0 5"},
        {"'#'0", 7, "#7"},
        {"\"€ \"#,##0.00", -5, "€ -5,00"},
        {"0.00 \"kg\"", 2.5, "2,50 kg"},
        {"0.0.0", 1.25, "1,25"}, // a second point is ignored
        {"0.00E+00", 0.000123456, "1,23E-04"},
        {"0E+0", 5e10, "5E+10"},
        {"00.0E-00", 123456, "12,3E04"},
        {"", 1.5, "1,5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(Utf8(c.mask), c.value), Utf8(c.expected))
            << c.mask << " with " << c.value;
}

// Rounding follows the decimal number a person would read, not the exact binary value. The double
// nearest to 1.005 lies slightly below it, yet gives 1,01 and not 1,00. A carry can add a digit
// and even a separator, as when 999999.995 becomes 1.000.000,00.
TEST(FormatFloat, RoundsHalfAwayFromZeroAsTheValueReads) {
    struct Case {
        const char* mask;
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {"0", 0.5, "1"},          {"0", 1.5, "2"},
        {"0", 2.5, "3"},          {"0", -0.5, "-1"},
        {"0", -2.5, "-3"},        {"0", 0.49999, "0"},
        {"0.00", 1.005, "1,01"}, // 1.00499999999999989... in binary
        {"0.00", 2.675, "2,68"},  {"0.00", -2.675, "-2,68"},
        {"0.00", 0.125, "0,13"},  {"0.0", 0.05, "0,1"},
        {"0.00", 9.995, "10,00"}, {"#,##0.00", 999999.995, "1.000.000,00"},
        {"0.00", 1.0049, "1,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(Utf8(c.mask), c.value), Utf8(c.expected))
            << c.mask << " with " << c.value;
}

// The section is chosen after rounding. At two decimals -0.004 becomes zero and takes the third
// section, while -0.005 rounds away from zero to -0.01 and takes the second. Choosing by the raw
// sign would print a negative zero or empty brackets around it.
TEST(FormatFloat, ValuesThatRoundToZeroTakeTheZeroSectionWithoutSign) {
    EXPECT_EQ(FormatFloat("0.00;-0.00;\"cero\"", 0.001), "cero");
    EXPECT_EQ(FormatFloat("0.00;-0.00;\"cero\"", -0.004), "cero");
    EXPECT_EQ(FormatFloat("0.00;-0.00;\"cero\"", -0.005), "-0,01");
    EXPECT_EQ(FormatFloat("0.00", -0.001), "0,00");
    EXPECT_EQ(FormatFloat("0.00;(0.00)", -0.001), "0,00");
    EXPECT_EQ(FormatFloat("0.00;(0.00)", -0.01), "(0,01)");
    EXPECT_EQ(FormatFloat("0;;", -3), "-3"); // empty sections fall back to the first
    EXPECT_EQ(FormatFloat("0", -0.0), "0");
}

TEST(FormatFloat, ValuesBeyondTheMaskAreWrittenInGeneralForm) {
    EXPECT_EQ(FormatFloat("#,##0.00", 1e20), "1E20");
    EXPECT_EQ(FormatFloat("0.00", std::nan("")), "NAN");
    EXPECT_EQ(FormatFloat("0.00", -HUGE_VAL), "-INF");
}

// Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0,3. They also lose detail, as the
// sixteen-digit 1234567890123456 is rounded. The exponent form starts at 1E15 and below 0,0001.
TEST(FloatToStr, FifteenSignificantDigitsInGeneralForm) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1.5, "1,5"},
        {-1.5, "-1,5"},
        {100, "100"},
        {0.1 + 0.2, "0,3"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {999999999999999, "999999999999999"},
        {1e15, "1E15"},
        {1234567890123456, "1,23456789012346E15"},
        {0.0001, "0,0001"},
        {0.00001, "1E-5"},
        {1.5e-10, "1,5E-10"},
        {-1e100, "-1E100"},
        {std::nan(""), "NAN"},
        {HUGE_VAL, "INF"},
        {-HUGE_VAL, "-INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.value), Utf8(c.expected)) << c.value;
}

// At fifteen digits the largest double would round up to 1,79769313486232E308, which is beyond the
// range and couldn't be read back. Such values are therefore written with more digits, while
// 1.79769313486231e308 needs no more than fifteen.
TEST(FloatToStr, ValuesNextToTheLargestDoubleReadBack) {
    const double largest = std::numeric_limits<double>::max();
    for (double value : {largest, -largest, std::nextafter(largest, 0.0), 1.79769313486231e308}) {
        double back = 0;
        ASSERT_TRUE(TryStrToFloat(FloatToStr(value), &back)) << FloatToStr(value).toStdString();
        EXPECT_EQ(back, value) << FloatToStr(value).toStdString();
    }
    EXPECT_EQ(FloatToStr(-largest), "-1,7976931348623157E308");
    EXPECT_EQ(FloatToStr(1.79769313486231e308), "1,79769313486231E308");
}

// Width pads but never cuts, whereas a precision cuts text and pads integers with zeros after the
// sign, so -12 under "%.5d" is -00012. For %e it counts all significant digits. An index moves the
// position for later directives: "%1:s %s" takes b, then c. Each asterisk uses up an argument
// before the value itself, so 8, 1 and 2.25 fill "%-*.*f". The argument's type sets the size of a
// negative hexadecimal number: eight digits for an int, sixteen for a qint64.
TEST(Format, FillsDirectives) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* expected;
    };
    const Case cases[] = {
        {"%s %d %.5d", {"a", 12, 1252}, "a 12 01252"},
        {"%.5d", {65001}, "65001"},
        {"%.5d", {-12}, "-00012"},
        {"WIN%d", {1252}, "WIN1252"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%2d", {12345}, "12345"},
        {"%d", {qint64(-9223372036854775807LL - 1)}, "-9223372036854775808"},
        {"%d", {std::numeric_limits<quint64>::max()}, "18446744073709551615"},
        {"%u %u", {-1, qint64(-1)}, "4294967295 18446744073709551615"},
        {"%x %.4x %.8x", {255, 255, 0xABCDEF}, "FF 00FF 00ABCDEF"},
        {"%x|%x", {-1, qint64(-1)}, "FFFFFFFF|FFFFFFFFFFFFFFFF"},
        {"%-10s|%10s|", {"abc", "abc"}, "abc       |       abc|"},
        {"%.2s|%5.2s|", {"abcdef", "abcdef"}, "ab|   ab|"},
        {"%s%s%s", {QByteArray("\xf1"), QChar(u'ü'), QString()}, "ñü"},
        {"%5.2f|%f|%.0f", {3.14159, 2.5, 2.5}, " 3,14|2,50|3"},
        {"%.2f|%.2f", {1.005, -0.001}, "1,01|0,00"},
        {"%.3f", {5}, "5,000"},
        {"%n|%.0n", {1234567.891, 1234.5}, "1.234.567,89|1.235"},
        {"%m|%m", {-1234.5, 3}, "-1.234,50 €|3,00 €"},
        {"%e", {1234.5}, "1,23450000000000E+003"},
        {"%.3e", {-0.00012345}, "-1,23E-004"},
        {"%.1e", {0.0}, "0E+000"},
        {"%g|%g|%.3g", {1.5, 1e20, 1234.5}, "1,5|1E20|1,23E3"},
        {"100%% %s", {"ok"}, "100% ok"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"},
        {"%0:s-%0:s", {"x"}, "x-x"},
        {"%0:-5s|", {"ab"}, "ab   |"},
        {"%*d|%-*.*f|%.*d", {5, 42, 8, 1, 2.25, 4, 7}, "   42|2,3     |0007"},
        {"no directives", {}, "no directives"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(Utf8(c.format), c.args), Utf8(c.expected)) << c.format;
}

// Arguments aren't converted to suit a directive: 1.5 isn't rounded for %d and 5 isn't turned into
// text for %s. The one widening shown above is an integer given to %f.
TEST(Format, RaisesOnDirectivesTheArgumentsDoNotFit) {
    struct Case {
        const char* format;
        QVariantList args;
        const char* message;
    };
    const char* invalid = "Format '%1' invalid or incompatible with argument";
    const char* missing = "No argument for format '%1'";
    const Case cases[] = {
        {"%d", {1.5}, invalid},
        {"%x", {1.0}, invalid},
        {"%d", {true}, invalid},
        {"%d", {"12"}, invalid},
        {"%s", {5}, invalid},
        {"%s", {Null()}, invalid},
        {"%s", {Unassigned()}, invalid},
        {"%f", {"1,5"}, invalid},
        {"%p", {5}, invalid},
        {"%q", {5}, invalid},
        {"abc %", {}, invalid},
        {"%5", {1}, invalid},
        {"%*d", {"x", 1}, invalid},
        {"%d %d", {1}, missing},
        {"%1:d", {1}, missing},
        {"%s", {}, missing},
    };
    for (const Case& c : cases) {
        try {
            Format(Utf8(c.format), c.args);
            // Doesn't leave the test, so the remaining rows still run.
            ADD_FAILURE() << c.format << ": no error";
        } catch (const EConvertError& e) {
            // The message quotes the whole format, not just the failing directive. A single arg
            // call fills it, so the %1 inside a format such as "%1:d" isn't replaced in turn.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message).arg(Utf8(c.format)));
        }
    }
}

TEST(IntegerText, IntToStrAndIntToHex) {
    EXPECT_EQ(IntToStr(-5), "-5");
    // The lowest value has no positive counterpart in 64 bits, so it can't be written by simply
    // negating it first.
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: 0x1234 keeps its four digits although two were asked for.
    EXPECT_EQ(IntToHex(0x1234, 2), "1234");
    EXPECT_EQ(IntToHex(std::numeric_limits<quint64>::max(), 1), "FFFFFFFFFFFFFFFF");
}

// Hexadecimal text is read as a magnitude, never as a bit pattern: $FFFFFFFF is 4294967295, which
// fails in 32 bits and fits in 64, and $8000000000000000 is refused instead of becoming negative.
// Spaces are allowed around the number but not after its sign.
TEST(IntegerText, ParsesIntegersWithin32And64Bits) {
    struct Case {
        const char* text;
        bool ok32;
        bool ok64;
        qint64 value;
    };
    const Case cases[] = {
        {"12", true, true, 12},
        {" -12 ", true, true, -12},
        {"+7", true, true, 7},
        {"007", true, true, 7},
        {"$1F", true, true, 31},
        {"0x1f", true, true, 31},
        {"-$10", true, true, -16},
        {"2147483647", true, true, 2147483647},
        {"-2147483648", true, true, -2147483648LL},
        {"2147483648", false, true, 2147483648LL},
        {"$FFFFFFFF", false, true, 4294967295LL},
        {"9223372036854775807", false, true, std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", false, true, std::numeric_limits<qint64>::min()},
        {"9223372036854775808", false, false, 0},
        {"$8000000000000000", false, false, 0},
        {"99999999999999999999", false, false, 0},
        {"", false, false, 0},
        {"-", false, false, 0},
        {"$", false, false, 0},
        {"0x", false, false, 0},
        {"1.5", false, false, 0},
        {"1 2", false, false, 0},
        {"12a", false, false, 0},
        {"- 1", false, false, 0},
        {"abc", false, false, 0},
    };
    for (const Case& c : cases) {
        // No valid row has the value -99, so finding it afterwards proves that a failed parse left
        // the output untouched.
        int i = -99;
        qint64 l = -99;
        EXPECT_EQ(TryStrToInt(Utf8(c.text), &i), c.ok32) << c.text;
        EXPECT_EQ(TryStrToInt64(Utf8(c.text), &l), c.ok64) << c.text;
        EXPECT_EQ(i, c.ok32 ? c.value : -99) << c.text;
        EXPECT_EQ(l, c.ok64 ? c.value : -99) << c.text;
        EXPECT_EQ(StrToIntDef(Utf8(c.text), -99), c.ok32 ? c.value : -99) << c.text;
    }
}

// Only one separator may appear, and it is always the decimal one. "1.234,5" is therefore refused
// rather than read as a grouped number, so text written with thousands separators doesn't read
// back. A number too large for a double, such as 1e400, fails instead of becoming infinite.
TEST(FloatText, ParsesEitherDecimalSeparator) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1,5", true, 1.5},  {"1.5", true, 1.5},  {" -2,25 ", true, -2.25},
        {"+3", true, 3},     {"1e3", true, 1000}, {"1,5E-2", true, 0.015},
        {",5", true, 0.5},   {"5,", true, 5},     {"0", true, 0},
        {"", false, 0},      {",", false, 0},     {"1.234,5", false, 0},
        {"1,2,3", false, 0}, {"abc", false, 0},   {"1e", false, 0},
        {"1e+", false, 0},   {"e5", false, 0},    {"nan", false, 0},
        {"inf", false, 0},   {"1e400", false, 0}, {"1 000", false, 0},
        {"0x10", false, 0},  {"- 1", false, 0},   {"1,5 kg", false, 0},
    };
    for (const Case& c : cases) {
        double d = -99;
        EXPECT_EQ(TryStrToFloat(Utf8(c.text), &d), c.ok) << c.text;
        EXPECT_EQ(d, c.ok ? c.value : -99) << c.text;
    }
}

TEST(NumberText, RaisesTheRunTimeTexts) {
    // Takes the parser as a plain function name, which compiles only while that name isn't
    // overloaded.
    const auto message = [](auto parse, const QString& text) {
        return ErrorOf<EConvertError>([&] { parse(text); });
    };
    EXPECT_EQ(message(StrToInt, "abc"), "'abc' is not a valid integer value");
    // Well formed but above 2147483647, and reported with the same text as something that isn't a
    // number.
    EXPECT_EQ(message(StrToInt, "3000000000"), "'3000000000' is not a valid integer value");
    EXPECT_EQ(message(StrToInt64, ""), "'' is not a valid integer value");
    EXPECT_EQ(message(StrToFloat, "1.234,5"), "'1.234,5' is not a valid floating point value");
    EXPECT_EQ(StrToInt(" 42"), 42);
    EXPECT_EQ(StrToInt64("-$10"), -16);
    EXPECT_EQ(StrToFloat("2,5"), 2.5);
}

} // namespace
