/*
 * Pins down how the QVariant helpers convert and compare values, mostly with tables whose rows
 * hold an input and the expected result. A failing row is told apart by the value printed with it.
 * Conversions that must fail go through ReadError, which turns the raised EVariantError into its
 * message, to be matched with the text CannotConvert builds from the two type names. The two
 * comparison tests run their pairs in both orders, so the place of an operand must not matter.
 */
#include "base/datetime.h"
#include "base/exception.h"
#include "base/variants.h"
#include "tests/support/errors.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr quint64 UInt64Max = std::numeric_limits<quint64>::max();

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The message of the EVariantError a reader raises, or "<no error>".
template <typename Reader> QString ReadError(Reader read, const QVariant& v) {
    // The lambda drops the result, since only the error matters. Reader is deduced from the
    // function's name, so a reader passed here must not be overloaded.
    return ErrorOf<EVariantError>([&] { read(v); });
}

// Takes the type names as the message shows them, such as LongWord for an unsigned int, not the
// C++ ones.
QString CannotConvert(const char* from, const char* to) {
    return QStringLiteral("Could not convert variant of type (%1) into type (%2)")
        .arg(QLatin1String(from), QLatin1String(to));
}

TEST(Variants, NullAndUnassignedAreDifferentStates) {
    EXPECT_TRUE(VarIsEmpty(Unassigned()));
    EXPECT_FALSE(VarIsNull(Unassigned()));
    EXPECT_TRUE(VarIsNull(Null()));
    EXPECT_FALSE(VarIsEmpty(Null()));
    EXPECT_TRUE(VarIsClear(Null()));
    EXPECT_TRUE(VarIsClear(Unassigned()));
    // an empty text and a zero are values
    EXPECT_FALSE(VarIsClear(QString()));
    EXPECT_FALSE(VarIsClear(0));
    EXPECT_EQ(VarTypeName(Unassigned()), "Empty");
    EXPECT_EQ(VarTypeName(Null()), "Null");
}

TEST(Variants, VarToStr) {
    struct Case {
        QVariant value;
        const char* expected;
    };
    // Numbers are written with a decimal comma, and 1.0 / 3 ends after fifteen threes. A byte
    // array is read as single-byte text, so 0xF1 gives ñ.
    const Case cases[] = {
        {Unassigned(), ""},
        {Null(), ""},
        {QString("abc"), "abc"},
        {QString(), ""},
        {12, "12"},
        {Int64Max, "9223372036854775807"},
        {UInt64Max, "18446744073709551615"},
        {1.5, "1,5"},
        {1.0 / 3, "0,333333333333333"},
        {true, "True"},
        {false, "False"},
        {QByteArray("\xf1"), "ñ"},
        {QChar(u'ü'), "ü"},
        {QDateTime(QDate(2024, 3, 5), QTime(10, 20), Qt::UTC), "05/03/2024 10:20:00"},
        {QDate(2024, 3, 5), "05/03/2024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToStr(c.value), Utf8(c.expected)) << c.value.typeName();
}

TEST(Variants, VarToInt64AndVarToInt) {
    struct Case {
        QVariant value;
        qint64 expected;
    };
    // True reads as -1, not 1. Texts are trimmed, may be hexadecimal after a $, and take a comma
    // or a point as the decimal mark; "1,5" is then rounded like the number 1.5, to the even 2.
    // The largest qint64 must not pass through a double on its way from text, because it would
    // come out as 9223372036854775808.
    const Case cases[] = {
        {Unassigned(), 0},
        {5, 5},
        {qint64(-Int64Max - 1), -Int64Max - 1},
        {quint64(Int64Max), Int64Max},
        {true, -1},
        {false, 0},
        {2.5, 2}, // the run time's rounding: to even
        {3.5, 4},
        {-2.5, -2},
        {2.6, 3},
        {QString(" 42 "), 42},
        {QString("$1F"), 31},
        {QString("1,5"), 2},
        {QString("2.7"), 3},
        {QString("9223372036854775807"), Int64Max},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToInt64(c.value), c.expected) << VarToStr(c.value).toStdString();

    EXPECT_EQ(ReadError(VarToInt64, Null()), CannotConvert("Null", "Int64"));
    EXPECT_EQ(ReadError(VarToInt64, QString("abc")), CannotConvert("String", "Int64"));
    EXPECT_EQ(ReadError(VarToInt64, QString("nan")), CannotConvert("String", "Int64"));
    EXPECT_EQ(ReadError(VarToInt64, QString("9223372036854775808")),
              CannotConvert("String", "Int64"));
    // Both doubles lie outside the qint64 range of about 9.22e18 either way, and a NaN has no
    // integer value. Casting such a double is undefined in C++, so the range has to be checked
    // before the conversion.
    EXPECT_EQ(ReadError(VarToInt64, 1e19), CannotConvert("Double", "Int64"));
    EXPECT_EQ(ReadError(VarToInt64, -9.3e18), CannotConvert("Double", "Int64"));
    EXPECT_EQ(ReadError(VarToInt64, std::nan("")), CannotConvert("Double", "Int64"));
    // an unsigned value above the signed range is not wrapped into a negative one
    EXPECT_EQ(ReadError(VarToInt64, UInt64Max), CannotConvert("UInt64", "Int64"));
    EXPECT_EQ(ReadError(VarToInt64, quint64(Int64Max) + 1), CannotConvert("UInt64", "Int64"));

    // The lowest int is written as a subtraction because 2147483648 does not fit an int literal.
    // 2147483647.4 is above the range but rounds back into it, so the range applies to the rounded
    // value.
    EXPECT_EQ(VarToInt(qint64(-2147483648LL)), -2147483647 - 1);
    EXPECT_EQ(VarToInt(2147483647.4), 2147483647);
}

TEST(Variants, VarToIntRaisesOutside32Bits) {
    EXPECT_EQ(ReadError(VarToInt, qint64(2147483648LL)), CannotConvert("Int64", "Integer"));
    EXPECT_EQ(ReadError(VarToInt, qint64(-2147483649LL)), CannotConvert("Int64", "Integer"));
    EXPECT_EQ(ReadError(VarToInt, 4294967295u), CannotConvert("LongWord", "Integer"));
    // Halfway between 2147483647 and 2147483648 the even one wins, and that is one too many for an
    // int.
    EXPECT_EQ(ReadError(VarToInt, 2147483647.5), CannotConvert("Double", "Integer"));
    // The text is a valid number, only too large; the error still names the type of the original
    // variant and the final target, Integer.
    EXPECT_EQ(ReadError(VarToInt, QString("3000000000")), CannotConvert("String", "Integer"));
    EXPECT_EQ(ReadError(VarToInt, Null()), CannotConvert("Null", "Integer"));
    EXPECT_EQ(ReadError(VarToInt, QString("abc")), CannotConvert("String", "Integer"));
    EXPECT_EQ(ReadError(VarToInt, UInt64Max), CannotConvert("UInt64", "Integer"));
}

TEST(Variants, VarToDouble) {
    struct Case {
        QVariant value;
        double expected;
    };
    // Dates become days counted from 30 December 1899. Before that day the time is still added to
    // the magnitude: 29 December at 06:00 is day -1 and a quarter, which gives -1.25 and not
    // -0.75.
    const Case cases[] = {
        {Unassigned(), 0},
        {1.5, 1.5},
        {7, 7},
        {UInt64Max, 18446744073709551615.0},
        {true, -1},
        {QString("1,5"), 1.5},
        {QString(" 1.5 "), 1.5},
        {QString("-2e3"), -2000},
        {QDate(2024, 3, 5), 45356},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC), -1.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToDouble(c.value), c.expected) << VarToStr(c.value).toStdString();
    EXPECT_EQ(ReadError(VarToDouble, Null()), CannotConvert("Null", "Double"));
    // Comma and point may each be the decimal mark but not appear together, so 1.234,5 is not read
    // as a grouped number. The words nan and inf, which strtod would accept, are refused.
    for (const char* text : {"abc", "1.234,5", "nan", "inf", ""})
        EXPECT_EQ(ReadError(VarToDouble, QString(text)), CannotConvert("String", "Double")) << text;
}

TEST(Variants, VarToBool) {
    struct Case {
        QVariant value;
        bool expected;
    };
    // A text may be the word true or false in either case, or a number, where zero is false; "si"
    // below is neither and raises.
    const Case cases[] = {
        {Unassigned(), false},
        {true, true},
        {0, false},
        {-1, true},
        {0.5, true},
        {QString("true"), true},
        {QString("FALSE"), false},
        {QString(" True "), true},
        {QString("0"), false},
        {QString("2"), true},
        {QString("0,0"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarToBool(c.value), c.expected) << VarToStr(c.value).toStdString();
    EXPECT_EQ(ReadError(VarToBool, Null()), CannotConvert("Null", "Boolean"));
    EXPECT_EQ(ReadError(VarToBool, QString("si")), CannotConvert("String", "Boolean"));
}

TEST(Variants, VarSameValue) {
    const QVariant date = QDateTime(QDate(2024, 3, 5), QTime(), Qt::UTC);
    struct Case {
        QVariant a, b;
        bool equal;
    };
    // A text that cannot be converted makes the pair unequal instead of raising. UInt64Max and -1
    // share one bit pattern, so the sign has to be looked at. A list is not even the same as a
    // list with equal contents.
    const Case cases[] = {
        {Unassigned(), Unassigned(), true},
        {Null(), Null(), true},
        {Null(), Unassigned(), false},
        {Null(), 0, false},
        {Unassigned(), 0, false},
        {Unassigned(), QString(), false},
        {Null(), QString(), false},
        {1, 1.0, true},
        {1, qint64(1), true},
        {qint64(9007199254740993LL), qint64(9007199254740992LL), false}, // beyond a double
        {UInt64Max, -1, false},
        {UInt64Max, UInt64Max, true},
        {true, -1, true},
        {1, QString("1"), true},
        {1.5, QString("1,5"), true},
        {QString("1,5"), 1.5, true},
        {1, QString("abc"), false},
        {QString("a"), QString("a"), true},
        {QString("a"), QString("A"), false},
        {QString("a"), QByteArray("a"), true},
        {date, 45356.0, true},
        {date, QDate(2024, 3, 5), true},
        {date, QString("05/03/2024"), true},
        {date, QString("x"), false},
        {date, Null(), false},
        {QVariantList{1}, QVariantList{1}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarSameValue(c.a, c.b), c.equal)
            << VarTypeName(c.a).toStdString() << " " << VarToStr(c.a).toStdString() << " / "
            << VarTypeName(c.b).toStdString() << " " << VarToStr(c.b).toStdString();
        EXPECT_EQ(VarSameValue(c.b, c.a), c.equal) << "reversed";
    }
}

TEST(Variants, VarCompareValue) {
    const QVariant date = QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
    struct Case {
        QVariant a, b;
        int order;
    };
    // Two booleans put false before true, although true converts to -1; against a number true
    // counts as 1 here, so it exceeds 0.5. As texts "10" would come before "9", as a number it
    // comes after.
    const Case cases[] = {
        {1, 2.5, -1},
        {qint64(3), 3.0, 0},
        {qint64(9007199254740993LL), qint64(9007199254740992LL), 1}, // beyond a double
        {UInt64Max, qint64(1), 1},
        {false, true, -1},
        {true, 1, 0},
        {true, 0.5, 1},
        {QString("B"), QString("a"), -1}, // code units, case counting
        {QString("ab"), QString("a"), 1},
        {QString("a"), QByteArray("a"), 0},
        {QString("10"), 9, 1}, // a text against a number is read as a number
        {QString("1,5"), 1.5, 0},
        {date, 45356.0, 1},
        {date, QDate(2024, 3, 6), -1},
        {date, QString("05/03/2024 12:00:00"), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VarCompareValue(c.a, c.b), c.order)
            << VarTypeName(c.a).toStdString() << " " << VarToStr(c.a).toStdString() << " / "
            << VarTypeName(c.b).toStdString() << " " << VarToStr(c.b).toStdString();
        EXPECT_EQ(VarCompareValue(c.b, c.a), -c.order) << "reversed";
    }
    // These pairs have no order and raise, where VarSameValue answers false for the date and "x".
    // Code that sorts mixed values has to expect the EVariantError.
    const QVariant unordered[][2] = {
        {QString("abc"), 1},       {date, QString("x")}, {Null(), 1},
        {Unassigned(), QString()}, {QVariantList{1}, 1},
    };
    for (const auto& pair : unordered) {
        EXPECT_THROW(VarCompareValue(pair[0], pair[1]), EVariantError)
            << VarTypeName(pair[0]).toStdString();
        EXPECT_THROW(VarCompareValue(pair[1], pair[0]), EVariantError) << "reversed";
    }
}

} // namespace
