/*
 * Checks the value conversions: rounding, hex text, folding to ASCII, comparing variants and
 * turning text into a variant of a template's type. Most tests walk a table and print the input of
 * the row that fails. The StringToVariant tests run under a fixed clock, set before each test and
 * taken away after it, so that dates that lean on today come out the same on any day.
 */
#include "base/clock.h"
#include "base/variants.h"
#include "base/vexutilsbase.h"

#include "utils_support.h"

#include <gtest/gtest.h>

namespace {

TEST(RoundDecimalsTest, HalvesGoToTheEvenNeighbour) {
    // 1.125 and 1.375 are exact in binary and so are true halves: the first lies between 1.12 and
    // 1.13 and goes to the even 1.12, the second goes to 1.38. Negative values mirror the positive
    // ones.
    const struct {
        int decimals;
        double value;
        double expected;
    } cases[] = {
        {2, 1.125, 1.12},     {2, 1.375, 1.38}, {2, -1.125, -1.12},      {2, -1.375, -1.38},
        {0, 2.5, 2.0},        {0, 3.5, 4.0},    {0, -3.5, -4.0},         {0, -2.5, -2.0},
        {4, 1.23456, 1.2346}, {2, 10.0, 10.0},  {2, 1234.5678, 1234.57},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.decimals, c.value), c.expected)
            << c.decimals << " " << c.value;
}

TEST(BytesToHexTextTest, LinesOfHalfTheWidthInBytes) {
    // Forty bytes make 80 digits, exactly one line at width 80. A full line gets its line break
    // even when nothing follows; a part line gets none.
    const QByteArray forty(40, '\x5A');
    const QString line = QStringLiteral("5A").repeated(40);
    EXPECT_EQ(BytesToHexText(QByteArray("\x00\x1F\xAB", 3), 80), QStringLiteral("001FAB"));
    EXPECT_EQ(BytesToHexText(forty, 80), line + "\r\n");
    EXPECT_EQ(BytesToHexText(forty + 'a', 80), line + "\r\n61");
    EXPECT_EQ(BytesToHexText("abc", 4), QStringLiteral("6162\r\n63"));
    // Half of width 1 is no whole byte, and the text then comes out in one piece.
    EXPECT_EQ(BytesToHexText("abc", 1), QStringLiteral("616263"));
    EXPECT_EQ(BytesToHexText(QByteArray(), 80), QString());
}

TEST(StringToASCIITest, FoldsSpanishLettersAndReplacesTheRest) {
    // With folding off, ñ and ó are replaced like other letters outside ASCII. Ç is replaced even
    // with folding on, and an empty replacement drops it. Control characters are touched only when
    // the last flag is set, and a zero character ends the text: five characters go in and "ab"
    // comes out. The utf8 flag decides whether an emoji counts as one character or as two units.
    const struct {
        QString text;
        const char* replacement;
        bool fold;
        bool utf8;
        bool controls;
        QString expected;
    } cases[] = {
        {QString::fromUtf8("Añó Üú€"), "?", true, true, false, "Ano Uu?"},
        {QString::fromUtf8("Añó"), "?", false, true, false, "A??"},
        {QString::fromUtf8("Ça"), "", true, true, false, "a"},
        {"a\tb\x7F", "_", true, true, true, "a_b_"},
        {"a\tb", "_", true, true, false, "a\tb"},
        {QString::fromUtf8("a😀b"), "?", true, true, false, "a?b"}, // one character
        {QString::fromUtf8("a😀b"), "?", true, false, false, "a??b"},
        {QString::fromUtf16(u"ab\0cd", 5), "?", true, true, false, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            StringToASCII(c.text, QString::fromUtf8(c.replacement), c.fold, c.utf8, c.controls),
            c.expected)
            << c.text.toStdString();
}

TEST(StringToASCIITest, InvalidSequenceEndsTheTextWithAWarning) {
    // The capture has to exist before the call, or the warning would be missed.
    TraceCapture trace;
    // A high surrogate must be followed by a low one; here a "c" follows. The warning counts
    // positions from 1, so the surrogate after "ab" is at 3.
    const QString text = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd");
    EXPECT_EQ(StringToASCII(text, QStringLiteral("?"), true, true, false), QStringLiteral("ab"));
    const QStringList messages = trace.Messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("StringToASCII non UTF-8 found at 3 ab")))
        << messages[0].toStdString();
}

TEST(VariantsEqualTest, EmptyNullArraysAndValues) {
    const QVariantList one{1, 2};
    // Numbers compare by value across types, inside arrays too, so 1 equals 1.0, while text
    // compares by case. Null and Unassigned differ from each other, and neither passes for 0 or an
    // empty string here.
    const struct {
        QVariant a;
        QVariant b;
        bool equal;
    } cases[] = {
        {Null(), Null(), true},
        {Unassigned(), Unassigned(), true},
        {Null(), 0, false},
        {Unassigned(), Null(), false},
        {Unassigned(), QString(), false},
        {one, QVariantList{1, 2}, true},
        {one, QVariantList{1.0, 2}, true},
        {one, QVariantList{1, 3}, false},
        {one, QVariantList{1}, false},
        {one, 1, false},
        {QVariantList{one, Null()}, QVariantList{one, Null()}, true},
        {1, 1.0, true},
        {QStringLiteral("a"), QStringLiteral("A"), false},
    };
    for (const auto& c : cases) {
        // Each pair is compared both ways round, because the answer must not depend on which side
        // holds the array or the empty value.
        EXPECT_EQ(VariantsEqual(c.a, c.b), c.equal) << c.a.toString().toStdString();
        EXPECT_EQ(VariantsEqual(c.b, c.a), c.equal) << c.b.toString().toStdString();
    }
}

class StringToVariantTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(9, 15), Qt::UTC); });
    }
    // The clock belongs to the whole program, so leaving it set would carry the fixed time into
    // later tests.
    void TearDown() override { SetClock({}); }
};

TEST_F(StringToVariantTest, ConvertsToTheTemplateType) {
    const QVariant date = VarFromDateTime(EncodeDate(2024, 3, 5));
    // The result type is wider than some templates: short and uchar give an int, float gives a
    // double and a byte array gives a string. With no type to follow, a time is tried first, then
    // an integer, then a number, and what is left stays text: "12" becomes noon (0.5), but the
    // seven digits of "1234567" are no time and give an int.
    const struct {
        QVariant templ;
        const char* text;
        QVariant expected;
    } cases[] = {
        {QVariant(int(7)), "12", QVariant(int(12))},
        {QVariant(short(7)), "-12", QVariant(int(-12))},
        {QVariant(uchar(7)), "200", QVariant(int(200))},
        {QVariant(qlonglong(7)), "9000000000", QVariant(qlonglong(9000000000))},
        {QVariant(1.0), "1.5", QVariant(1.5)},
        {QVariant(1.0), "1,5", QVariant(1.5)},
        {QVariant(1.0f), "-2", QVariant(-2.0)},
        {date, "5/3/24", date},
        {QVariant(QDate(2000, 1, 1)), "20240305", date},
        {QVariant(QString()), "12", QVariant(QStringLiteral("12"))},
        {QVariant(QByteArray()), "x", QVariant(QStringLiteral("x"))},
        {Unassigned(), "12", VarFromDateTime(0.5)}, // read as a time first
        {Unassigned(), "1234567", QVariant(int(1234567))},
        {Unassigned(), "-5", QVariant(int(-5))},
        {Unassigned(), "1,5", QVariant(1.5)},
        {Null(), "abc", QVariant(QStringLiteral("abc"))},
    };
    for (const auto& c : cases) {
        const QVariant v = StringToVariant(QString::fromUtf8(c.text), c.templ, false);
        // The type is compared on its own because QVariant equality converts between numeric
        // types: an int 12 would equal a double 12.0.
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << c.text << " " << c.templ.typeName();
        EXPECT_EQ(v, c.expected) << c.text << " " << c.templ.typeName();
    }
}

TEST_F(StringToVariantTest, BooleansReadTheFirstCharacter) {
    // Only the first character counts, in either case, so "Si" reads as true. The template holds
    // the opposite value in both loops, so handing it back unchanged would fail.
    for (const char* yes : {"s", "T", "y", "1", "Si"})
        EXPECT_EQ(StringToVariant(QString::fromUtf8(yes), QVariant(false), false), QVariant(true))
            << yes;
    for (const char* no : {"N", "", "x", "0"})
        EXPECT_EQ(StringToVariant(QString::fromUtf8(no), QVariant(true), false), QVariant(false))
            << no;
}

TEST_F(StringToVariantTest, FailuresRaiseUnlessSilent) {
    // 9000000000 is past an int's range and is refused here, though a qlonglong template accepts
    // it. A failed date has two texts: "0" gets the conversion error, "abc" the one from
    // StringToDateTime.
    const struct {
        QVariant templ;
        const char* text;
        const char* error;
    } cases[] = {
        {QVariant(int(1)), "1.5", "Error al convertir \"1.5\" en un número entero."},
        {QVariant(int(1)), "9000000000", "Error al convertir \"9000000000\" en un número entero."},
        {QVariant(qlonglong(1)), "x", "Error al convertir \"x\" en un número entero."},
        {QVariant(1.0), "abc", "Error al convertir \"abc\" en un número."},
        {VarFromDateTime(1), "0", "Error al convertir \"0\" en una fecha/hora."},
        {VarFromDateTime(1), "abc",
         "StringToDateTime: el formato hhnnss y la fecha abc no coinciden."},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(ErrorOf([&] { StringToVariant(text, c.templ, false); }),
                  QString::fromUtf8(c.error));
        // With the silent flag the same text gives an unassigned value and no exception, so a
        // caller detects the failure with VarIsEmpty.
        EXPECT_TRUE(VarIsEmpty(StringToVariant(text, c.templ, true))) << c.text;
    }
}

} // namespace
