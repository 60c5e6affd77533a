/*
 * Checks the text functions for codes, yes/no answers, tax ids, hours and dates directly, with no
 * dataset or field involved. Most of the checks run tables of inputs through one function and
 * compare the result. The working date and the current moment are passed in as arguments, so no
 * variable or clock has to be set up.
 */
#include "base/datetime.h"
#include "base/exception.h"
#include "data/vexibdataset/fieldtext.h"

#include <gtest/gtest.h>

namespace {

// Tables with accented letters must be read with fromUtf8; the date tables hold plain ASCII, for
// which fromLatin1 is enough.
struct TextCase {
    const char* input;
    const char* expected;
};

// A text of blanks alone is returned whole, although trailing blanks, tabs and line ends are cut
// after other text.
TEST(FieldText, CodesAreTrimmedOnTheRightAndUpperCased) {
    const TextCase cases[] = {
        {" ab ", " AB"}, {"ñu", "ÑU"}, {"ab\t\r\n", "AB"}, {"  ", "  "}, {"", ""}, {"a b", "A B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CodeText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
    EXPECT_EQ(MemoCodeText(QStringLiteral(" ab ")), QStringLiteral(" AB "));
}

// The whole text must match, with no trimming: " si" and "sii" give "N". So does the empty text,
// which means the result is never empty.
TEST(FieldText, YesNoTexts) {
    const TextCase cases[] = {
        {"si", "S"}, {"sí", "S"}, {"Sí", "S"}, {"SÍ", "S"}, {"s", "S"},   {"1", "S"},
        {"x", "N"},  {"0", "N"},  {"no", "N"}, {"", "N"},   {"sii", "N"}, {" si", "N"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(YesNoText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(FieldText, TaxIds) {
    EXPECT_EQ(TaxIdText(QStringLiteral("12345678z"), false), QStringLiteral("12345678Z"));
    EXPECT_EQ(TaxIdText(QStringLiteral("12345678A"), true), QStringLiteral("12345678Z"));
    for (const bool correct : {false, true}) {
        try {
            // The input depends on the mode: a wrong letter raises only without correction, so the
            // correcting pass needs a text that cannot be mended.
            TaxIdText(correct ? QStringLiteral("1234567890") : QStringLiteral("12345678A"),
                      correct);
            ADD_FAILURE() << correct;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("El CIF/NIF introducido no es correcto."));
        }
    }
}

TEST(FieldText, HoursAndMinutes) {
    // No value means that a mark was found but the text cannot be read. Minutes may be missing, as
    // in "2:", but hours may not, as in ":30", and a second mark is refused.
    const struct {
        const char* input;
        std::optional<qint64> minutes;
    } cases[] = {
        {"2:30", 150},
        {"2H30", 150},
        {"2h30", 150},
        {"2:", 120},
        {"2H", 120},
        {"0h5", 5},
        {"2h3:0", std::nullopt},
        {"a:b", std::nullopt},
        {":30", std::nullopt},
        {"2:x", std::nullopt},
    };
    for (const auto& c : cases) {
        // The mark is reported even for unreadable texts, which lets a caller tell a mistyped time
        // from a plain number.
        EXPECT_TRUE(HasHoursMark(QString::fromLatin1(c.input))) << c.input;
        EXPECT_EQ(HoursMinutesText(QString::fromLatin1(c.input)), c.minutes) << c.input;
    }
    EXPECT_FALSE(HasHoursMark(QStringLiteral("230")));
}

TEST(FieldText, ZeroDates) {
    for (const char* text :
         {"00/00/00", "0/00/00", "0/0/00", "00/00/0000", "0/00/0000", "0/0/0000"})
        EXPECT_TRUE(IsZeroDateText(QString::fromLatin1(text))) << text;
    // Just the six layouts above count. A three-digit or one-digit year does not, nor does a date
    // with a day other than zero.
    for (const char* text : {"", "01/00/0000", "00/00/000", "0/0/0"})
        EXPECT_FALSE(IsZeroDateText(QString::fromLatin1(text))) << text;
}

TEST(FieldText, ShortDates) {
    const TDateTime working = EncodeDate(2024, 3, 15);
    // Five days after the working date, so a result shows which of the two was used.
    const TDateTime now = ComposeDateTime(EncodeDate(2024, 3, 20), EncodeTime(9, 5, 0, 0));
    // An odd count of digits means a one-digit day, so "503" is 5/03. Two-digit years split
    // between 79 and 80: 2079 but 1980. Texts of no known length or with slashes come back
    // unchanged and are left for the later conversion to judge.
    const TextCase cases[] = {
        {"5", "5/03/2024"},
        {"0503", "05/03/2024"},
        {"050379", "05/03/2079"},
        {"050380", "05/03/1980"},
        {"m", "31/03/2024"},
        {"M", "31/03/2024"},
        {"a", "31/12/2024"},
        {"t", "15/03/2024"},
        {"T", "15/03/2024"},
        {"1a", "1/03/2024"},
        {"12", "12/03/2024"},
        {"ab", "15/03/2024"},
        {"x", ""},
        {"503", "5/03/2024"},
        {"50379", "5/03/2079"},
        {"15032024", "15/03/2024"},
        {"1234567", "1234567"},
        {"123456789", "123456789"},
        {"5/3", "5/3"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteShortDate(QString::fromLatin1(c.input), working, now),
                  QString::fromLatin1(c.expected))
            << c.input;
    EXPECT_EQ(CompleteShortDate(QStringLiteral("n"), working, now), DateTimeToStr(now));
    // The month's end respects leap years.
    EXPECT_EQ(CompleteShortDate(QStringLiteral("m"), EncodeDate(2024, 2, 15), now),
              QStringLiteral("29/02/2024"));
}

TEST(FieldText, DateAndTimeSplitAtCommaElseDash) {
    const TDateTime working = EncodeDate(2024, 3, 15);
    // The part before the separator is completed as a short date and the rest follows after a
    // blank. With neither separator, the whole text is treated as a date.
    const TextCase cases[] = {
        {"1503,10:30", "15/03/2024 10:30"},
        {"1503-10:30", "15/03/2024 10:30"},
        {"t,8:00", "15/03/2024 8:00"},
        {"5", "5/03/2024"},
        {"15/03/2024 10:30", "15/03/2024 10:30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompleteDateTimeText(QString::fromLatin1(c.input), working, working),
                  QString::fromLatin1(c.expected))
            << c.input;
}

} // namespace
