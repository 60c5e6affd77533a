/*
 * Checks how dates are written as ISO text, read from text by a given or a guessed format, and
 * rewritten inside SQL literals. Parsed values are turned back into text with DateTimeToISOText,
 * so the tables compare readable dates and not floating-point numbers. The fixture fixes the clock
 * because StringToDateTime takes from today whatever the text leaves out.
 */
#include "base/clock.h"
#include "base/vexutilsbase.h"

#include "utils_support.h"

#include <gtest/gtest.h>

namespace {

// Today is 2026-03-15, a quarter past nine.
class DateTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(9, 15), Qt::UTC); });
    }
    void TearDown() override { SetClock({}); }
};

TEST_F(DateTextTest, IsoTextShowsTimeAndMillisecondsOnlyWhenSet) {
    // The day is a whole number and the time a fraction, so from day zero on a moment is their
    // plain sum. The last case has only 7 milliseconds, which is enough to bring out the whole
    // time.
    const TDateTime day = EncodeDate(2024, 3, 5);
    EXPECT_EQ(DateTimeToISOText(day), QStringLiteral("2024-03-05"));
    EXPECT_EQ(DateTimeToISOText(day + EncodeTime(10, 20, 0, 0)),
              QStringLiteral("2024-03-05 10:20:00"));
    EXPECT_EQ(DateTimeToISOText(day + EncodeTime(10, 20, 0, 7)),
              QStringLiteral("2024-03-05 10:20:00.007"));
    EXPECT_EQ(DateTimeToISOText(day + EncodeTime(0, 0, 0, 7)),
              QStringLiteral("2024-03-05 00:00:00.007"));
}

TEST_F(DateTextTest, StringToDateTimeReadsFieldsByFormat) {
    // A two-digit year takes today's century, so 99 becomes 2099, but "024" has three digits and
    // stays year 24. In "12345" the fields take 12 and 34, and the seconds get the 5 that is left.
    // The z field is read as a plain number: ".45" is 45 milliseconds, not 450.
    const struct {
        const char* text;
        const char* format;
        const char* expected;
    } cases[] = {
        {"5/3/2024", "d/m/y", "2024-03-05"},
        {"5/3/24", "d/m/y", "2024-03-05"}, // today's century
        {"5/3/024", "d/m/y", "0024-03-05"},
        {"05.03.99", "d.m.yy", "2099-03-05"},
        {"20240315", "yyyymmdd", "2024-03-15"},
        {"1230", "hhnnss", "2026-03-15 12:30:00"}, // today, seconds left at 0
        {"12345", "hhnnss", "2026-03-15 12:34:05"},
        {"10:15:30", "h:n:s", "2026-03-15 10:15:30"},
        {"1:2:3.45", "h:n:s.z", "2026-03-15 01:02:03.045"},
        {"", "d/m/y", "2026-03-15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToISOText(
                      StringToDateTime(QString::fromUtf8(c.text), QString::fromUtf8(c.format))),
                  QString::fromUtf8(c.expected))
            << c.text << " " << c.format;
}

TEST_F(DateTextTest, StringToDateTimeMismatches) {
    // The error quotes the format and the text in full, whichever field failed, so one expected
    // message serves all the rows.
    const struct {
        const char* text;
        const char* format;
    } cases[] = {
        {"5/3", "d/m/y"},                       // the literal after the month is missing
        {"32/1/2024", "d/m/y"},                 // no such day
        {"ab/3/2024", "d/m/y"},                 // not a number
        {"5/3/2024/1", "d/m/y"},                // the last field takes the rest: too long
        {"123456789", "d"},      {"5/3", "d/"}, // the text outlasts the format
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] {
                      StringToDateTime(QString::fromUtf8(c.text), QString::fromUtf8(c.format));
                  }),
                  QStringLiteral("StringToDateTime: el formato %1 y la fecha %2 no coinciden.")
                      .arg(QString::fromUtf8(c.format), QString::fromUtf8(c.text)));
}

TEST_F(DateTextTest, FlexibleStrToDateTimeSplitsDateAndTime) {
    // A time without a date falls on day zero, 1899-12-30, not on today as with StringToDateTime.
    // Bare digits are told apart by their number: four are a time, eight a date, and twelve a date
    // followed by a time.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"12:30", "1899-12-30 12:30:00"},
        {"1230", "1899-12-30 12:30:00"},
        {"20240315 1015", "2024-03-15 10:15:00"},
        {"202403151015", "2024-03-15 10:15:00"},
        {"5/3/24", "2024-03-05"},
        {"5.3.24 10:15:30", "2024-03-05 10:15:30"},
        {"15/03/2024 9:05", "2024-03-15 09:05:00"},
        {"2024031", "1899-12-30"}, // seven characters: neither a date nor a time
        {"", "1899-12-30"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToISOText(FlexibleStrToDateTime(QString::fromUtf8(c.text))),
                  QString::fromUtf8(c.expected))
            << c.text;
    // Text with no sign of a date is tried as a time, which is why the message names hhnnss.
    EXPECT_EQ(ErrorOf([] { FlexibleStrToDateTime(QStringLiteral("abc")); }),
              QStringLiteral("StringToDateTime: el formato hhnnss y la fecha abc no coinciden."));
}

TEST_F(DateTextTest, IsoDateLiteralsInSQL) {
    // Pushes the statement past 500 characters, to check that a long remainder is kept whole.
    const QString tail(500, QLatin1Char('x'));
    // Two-digit years turn at 70 here: 70 gives 1970 and 69 gives 2069, unlike the century rule of
    // StringToDateTime. With toISO false the day and month only swap places, and the year stays as
    // written: '5/3/24' becomes '3/5/24'. A closing % of a LIKE pattern is kept. The slash in 10/2
    // is outside quotes and must not stop the search for later dates.
    const struct {
        QString sql;
        bool toISO;
        QString expected;
    } cases[] = {
        {"FECHA = '05/03/24'", true, "FECHA = '2024-03-05'"},
        {"FECHA >= '5/3/24'", true, "FECHA >= '2024-03-05'"},
        {"F = '5/3/70' OR F = '5/3/69'", true, "F = '1970-03-05' OR F = '2069-03-05'"},
        {"NOTA LIKE '5/3/2024%'", true, "NOTA LIKE '2024-03-05%'"},
        {"X LIKE '5/3%'", true, "X LIKE '5/3%'"}, // no year: not a date
        {"NOMBRE LIKE 'a/%'", true, "NOMBRE LIKE 'a/%'"},
        {"NOMBRE LIKE 'ab/c%'", false, "NOMBRE LIKE 'ab/c%'"},
        {"X = '5/3'", true, "X = '5/3'"},
        {"A/B", true, "A/B"},
        {"X = 'abc/def'", true, "X = 'abc/def'"}, // the quote is too far from the "/"
        {"X = '5/x/24'", true, "X = '5/x/24'"},   // not a date
        {"F = '5/3/24", true, "F = '5/3/24"},     // never closed
        {"F = 10/2 AND G = '5/3/24'", true, "F = 10/2 AND G = '2024-03-05'"},
        {"F = '5/3/24' " + tail, true, "F = '2024-03-05' " + tail},
        {"F = '5/3/24' AND N LIKE '1/2/2024%'", false, "F = '3/5/24' AND N LIKE '2/1/2024%'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsoDateLiteralsInSQL(c.sql, c.toISO), c.expected) << c.sql.toStdString();
}

} // namespace
