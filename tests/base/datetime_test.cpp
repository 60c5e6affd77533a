/*
 * Checks date-times held as a floating-point number, whose whole part counts days from 1899-12-30
 * and whose fraction is the time of day. Naive and At build the same moment as a QDateTime and as
 * such a number, and the tables compare conversions, calendar arithmetic, formatting and parsing
 * against them. Text puts the day before the month and uses Spanish names. Tests that depend on
 * the present moment use a fixture that replaces the program's clock.
 */
#include "base/clock.h"
#include "base/datetime.h"
#include "base/exception.h"
#include "tests/support/errors.h"

#include "printers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

// One millisecond as a fraction of a day of 86,400,000. A tenth of it serves as the tolerance
// below: wide enough for floating-point noise, too narrow to hide a wrong millisecond.
constexpr double OneMs = 1.0 / 86400000;

// UTC keeps daylight saving out: in local time some hours do not exist or come twice, and a value
// could shift.
QDateTime Naive(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The parts are composed and not added, because before day zero the time has to be subtracted from
// the day.
TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return ComposeDateTime(EncodeDate(y, mo, d), EncodeTime(h, mi, s, ms));
}

// Replaces the program's clock for one test.
class FixedClock : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock([] { return Naive(2025, 6, 7, 8, 9, 10, 500); });
    }
    // Without this, later tests in the same program would still see the fixed time.
    void TearDown() override { SetClock({}); }
};

TEST(DateTime, ConvertsBothWaysWithTheRuleForDatesBeforeDayZero) {
    struct Case {
        double value;
        QDateTime naive;
    };
    // For -1.25 the day is -1, 1899-12-29, and the fraction without its sign is 0.25, or 06:00.
    // The last two rows are the ends of the calendar: day -693593 is 0001-01-01, and day 2958465
    // plus 86,399,999 milliseconds is the last one of 9999.
    const Case cases[] = {
        {0.0, Naive(1899, 12, 30)},
        {2.75, Naive(1900, 1, 1, 18)},
        {36526.5, Naive(2000, 1, 1, 12)},
        {45366.0, Naive(2024, 3, 15)},
        {-1.25, Naive(1899, 12, 29, 6)}, // the day counts back, the time stays positive
        {-2.5, Naive(1899, 12, 28, 12)},
        {-693593.0, Naive(1, 1, 1)},
        {2958465 + (86399000 + 999) * OneMs, Naive(9999, 12, 31, 23, 59, 59, 999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(QDateTimeFromDateTime(c.value), c.naive);
        EXPECT_EQ(QDateTimeFromDateTime(c.value).timeSpec(), Qt::UTC);
        // Many fractions of a day have no exact binary form, so the way back is compared with a
        // tolerance, while the calendar side is compared exactly.
        EXPECT_NEAR(DateTimeFromQDateTime(c.naive), c.value, OneMs / 10);
        EXPECT_EQ(QDateFromDateTime(c.value), c.naive.date());
        EXPECT_EQ(QTimeFromDateTime(c.value), c.naive.time());
    }
    EXPECT_EQ(VarFromDateTime(-1.25).toDateTime(), Naive(1899, 12, 29, 6));
    EXPECT_EQ(DateTimeFromQDate(QDate(1899, 12, 29)), -1.0);
    EXPECT_EQ(TimeFromQTime(QTime(18, 0)), 0.75);
}

TEST(DateTime, SplitsOneWayValuesAsTheRunTimeDoes) {
    // Between -1 and 0 the day is still 1899-12-30.
    EXPECT_EQ(QDateTimeFromDateTime(-0.5), Naive(1899, 12, 30, 12));
    // The time rounds to the nearest millisecond and may carry into the next day.
    EXPECT_EQ(QDateTimeFromDateTime(1 - OneMs / 4), Naive(1899, 12, 31));
    // Six tenths of a millisecond round up to 1; cutting them off would give 0.
    EXPECT_EQ(QDateTimeFromDateTime(0.5 + OneMs * 0.6), Naive(1899, 12, 30, 12, 0, 0, 1));
}

TEST(DateTime, ValuesOutsideTheCalendarDecodeToZeros) {
    // The first two values are one day before and one day after the calendar's ends.
    for (double value : {-693594.0, 2958466.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(value);
        // Starting from -1 shows that the zeros were written by DecodeDate and were not there
        // already.
        int y = -1, m = -1, d = -1;
        DecodeDate(value, &y, &m, &d);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(m, 0);
        EXPECT_EQ(d, 0);
        EXPECT_FALSE(QDateFromDateTime(value).isValid());
        EXPECT_FALSE(QDateTimeFromDateTime(value).isValid());
        EXPECT_THROW(IncMonth(value, 1), EConvertError);
    }
    // An invalid date gives 0.0, which is also the value of 1899-12-30, so a caller that must tell
    // them apart has to check validity first.
    EXPECT_EQ(DateTimeFromQDateTime(QDateTime()), 0.0);
    EXPECT_EQ(DateTimeFromQDate(QDate()), 0.0);
}

TEST(DateTime, EncodesAndDecodes) {
    // Whole days and a quarter of a day are exact in binary and can be compared with plain
    // equality; 23:59:59.999 cannot.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1), 36526.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_NEAR(EncodeTime(23, 59, 59, 999), 1 - OneMs, 1e-12);

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    const TDateTime value = At(2024, 3, 5, 7, 8, 9, 45);
    DecodeDate(value, &y, &mo, &d);
    DecodeTime(value, &h, &mi, &s, &ms);
    EXPECT_EQ(QList<int>({y, mo, d, h, mi, s, ms}), QList<int>({2024, 3, 5, 7, 8, 9, 45}));
    // Both halves must drop the sign rule in the same way: day -1 and a positive 6 hours. Rounding
    // the day down to -2 would give December 28.
    DecodeDate(-1.25, &y, &mo, &d);
    DecodeTime(-1.25, &h, &mi, &s, &ms);
    EXPECT_EQ(QList<int>({y, mo, d, h, mi, s, ms}), QList<int>({1899, 12, 29, 6, 0, 0, 0}));
}

TEST(DateTime, RejectsImpossibleDatesAndTimes) {
    // 1900 divides by 100 but not by 400, so it has no February 29. Years 0 and 10000 lie just
    // outside the accepted range.
    const int dates[][3] = {{2023, 2, 29}, {1900, 2, 29}, {0, 1, 1},    {10000, 1, 1},
                            {2024, 13, 1}, {2024, 0, 10}, {2024, 4, 31}};
    for (const auto& v : dates) {
        SCOPED_TRACE(QStringLiteral("%1-%2-%3").arg(v[0]).arg(v[1]).arg(v[2]).toStdString());
        // The start value must survive: a failed try leaves the output as it was.
        TDateTime out = 123;
        EXPECT_FALSE(TryEncodeDate(v[0], v[1], v[2], &out));
        EXPECT_EQ(out, 123);
        try {
            EncodeDate(v[0], v[1], v[2]);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
    const int times[][4] = {
        {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& v : times) {
        TDateTime out = 0;
        EXPECT_FALSE(TryEncodeTime(v[0], v[1], v[2], v[3], &out));
        EXPECT_THROW(EncodeTime(v[0], v[1], v[2], v[3]), EConvertError);
    }
}

TEST(DateTime, ComposesDatesBeforeDayZeroWithAPositiveTime) {
    // A plain sum would give -0.75, which means 18:00 on day zero; taking the time away gives
    // -1.25, 06:00 on the day before.
    EXPECT_EQ(ComposeDateTime(-1, 0.25), -1.25);
    EXPECT_EQ(ComposeDateTime(2, 0.25), 2.25);
    // Only the whole part of the date and the size of the time are used, so 45366.9 and -0.25 give
    // 45366.25.
    EXPECT_EQ(ComposeDateTime(45366.9, -0.25), 45366.25);
}

TEST(DateTime, DayOfWeekAndLeapYears) {
    // Days run from 1 for Sunday to 7 for Saturday. Day zero is a Saturday, and a negative day
    // needs care with the remainder: -7 must give 7 again. The fraction is cut towards zero, so
    // -1.25 is day -1, a Friday, and not day -2.
    EXPECT_EQ(DayOfWeek(0), 7);     // Saturday
    EXPECT_EQ(DayOfWeek(1.5), 1);   // Sunday
    EXPECT_EQ(DayOfWeek(-1.25), 6); // Friday 1899-12-29
    EXPECT_EQ(DayOfWeek(-7), 7);
    EXPECT_EQ(DayOfWeek(45366), 6); // Friday 2024-03-15
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);

    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_FALSE(IsLeapYear(2023));
}

TEST(DateTime, IncMonthClampsTheDayAndKeepsTheTime) {
    struct Case {
        TDateTime from;
        int months;
        TDateTime expected;
    };
    // A day the new month lacks becomes its last day: January 31 plus one month is February 29 in
    // 2024 and February 28 in 2023. Going back 13 months from January 2024 crosses two year ends,
    // to December 2022. The rows with -1.25 cross day zero, where the time changes from being
    // subtracted to being added.
    const Case cases[] = {
        {At(2024, 1, 31), 1, At(2024, 2, 29)},
        {At(2023, 1, 31), 1, At(2023, 2, 28)},
        {At(2024, 3, 31), -1, At(2024, 2, 29)},
        {At(2023, 12, 15, 10, 30), 1, At(2024, 1, 15, 10, 30)},
        {At(2024, 2, 29), 12, At(2025, 2, 28)},
        {At(2024, 1, 15), -13, At(2022, 12, 15)},
        {At(2024, 5, 31, 23, 59, 59, 999), 0, At(2024, 5, 31, 23, 59, 59, 999)},
        {-1.25, 1, At(1900, 1, 29, 6)},
        {At(1900, 1, 29, 6), -1, -1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), c.from).toStdString() +
                     " + " + std::to_string(c.months));
        EXPECT_NEAR(IncMonth(c.from, c.months), c.expected, OneMs / 10);
    }
    EXPECT_THROW(IncMonth(At(9999, 12, 1), 1), EConvertError);
    EXPECT_THROW(IncMonth(At(1, 1, 1), -1), EConvertError);
    // The extreme ints would overflow if simply added to a month number. 120000 months are 10000
    // years, past year 9999, and -24300 are 2025 years, which from 2024 falls below year 1.
    for (int months : {INT_MAX, INT_MIN, 120000, -24300})
        EXPECT_THROW(IncMonth(At(2024, 1, 15), months), EConvertError) << months;
}

TEST_F(FixedClock, NowDateAndTimeReadTheProgramClock) {
    EXPECT_NEAR(Now(), At(2025, 6, 7, 8, 9, 10, 500), OneMs / 10);
    // A date is a whole number, so it can be compared exactly, unlike the two values that carry a
    // time.
    EXPECT_EQ(Date(), EncodeDate(2025, 6, 7));
    EXPECT_NEAR(Time(), EncodeTime(8, 9, 10, 500), OneMs / 10);
}

TEST(DateTimeFormat, WritesThePatternsTheSystemUses) {
    const TDateTime t = At(2024, 3, 5, 7, 8, 9, 45); // a Tuesday
    struct Case {
        const char* format;
        const char* expected;
    };
    // What "m" means depends on the field before it: in "hh:mm" it is the minute, and the colon or
    // a space between does not matter, but in "hh dd/mm" the day comes between and it is the month
    // again. Quoted text is copied, and a quote left open runs to the end of the format. The case
    // of the am/pm mark follows the pattern, and characters with no meaning, such as brackets, are
    // copied.
    const Case cases[] = {
        {"yyyy/mm/dd hh:nn:ss.zzz", "2024/03/05 07:08:09.045"},
        {"yyyymmdd", "20240305"},
        {"yyyy-mm-dd", "2024-03-05"},
        {"dd/mm/yyyy hh:nn:ss", "05/03/2024 07:08:09"},
        {"d/m/yy", "5/3/24"},
        {"y", "24"},
        {"YYYY-MM-DD HH:NN", "2024-03-05 07:08"},
        // "m" right after an hour is the minute
        {"hh:mm", "07:08"},
        {"hh:mm:ss", "07:08:09"},
        {"dd/mm/yyyy hh:mm", "05/03/2024 07:08"},
        {"h:n:s z", "7:8:9 45"},
        {"h mm", "7 08"},
        {"hh dd/mm", "07 05/03"},
        {"ddd dddd", "mar martes"},
        {"d mmm, d mmmm", "5 mar, 5 marzo"},
        {"ddddd", "05/03/2024"},
        {"dddddd", "05/03/2024"},
        {"c", "05/03/2024 07:08:09"},
        {"t|tt", "07:08|07:08:09"},
        {"\"día\" d 'de' mmmm", "día 5 de marzo"},
        {"'yyyy' yyyy \"hh", "yyyy 2024 hh"},
        {"h:nn am/pm", "7:08 am"},
        {"hh AM/PM", "07 AM"},
        {"h a/p", "7 a"},
        {"h ampm", "7 AM"},
        {"hh:nn", "07:08"},
        {"[x]-q", "[x]-q"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), t), QString::fromUtf8(c.expected))
            << c.format;
}

TEST(DateTimeFormat, TwelveHourClockAndNames) {
    EXPECT_EQ(FormatDateTime("h:nn am/pm", At(2024, 3, 5, 19, 8)), "7:08 pm");
    // Hour 0 is written as 12 on the twelve-hour clock, and noon stays 12. The mark changes an
    // hour written before it, so the formatter has to look ahead.
    EXPECT_EQ(FormatDateTime("h AM/PM", At(2024, 3, 5)), "12 AM");
    EXPECT_EQ(FormatDateTime("h A/P", At(2024, 3, 5, 12)), "12 P");
    EXPECT_EQ(FormatDateTime("hh ampm", At(2024, 3, 5, 23)), "11 PM");
    // an am/pm before the hour does not make it 12-hour
    EXPECT_EQ(FormatDateTime("am/pm h", At(2024, 3, 5, 23)), "pm 23");

    EXPECT_EQ(FormatDateTime("dddd", At(2024, 3, 6)), QString::fromUtf8("miércoles"));
    EXPECT_EQ(FormatDateTime("ddd", At(2024, 3, 9)), QString::fromUtf8("sáb"));
    EXPECT_EQ(FormatDateTime("dddd", At(2024, 3, 10)), "domingo");
    EXPECT_EQ(FormatDateTime("mmm mmmm", At(2024, 9, 1)), "sep septiembre");
    EXPECT_EQ(FormatDateTime("mmm mmmm", At(2024, 1, 1)), "ene enero");
    EXPECT_EQ(FormatDateTime("mmm mmmm", At(2024, 12, 1)), "dic diciembre");
}

TEST(DateTimeFormat, WritesDatesBeforeDayZeroAndOutOfRange) {
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", 0), "30/12/1899");
    // One day below the calendar's start, the fields decode to zeros. Month 0 has no name, so only
    // the space before it remains.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy mmm", -693594), "00/00/0000 ");
}

TEST(DateTimeFormat, DefaultTexts) {
    EXPECT_EQ(DateToStr(At(2024, 3, 5, 7, 8)), "05/03/2024");
    EXPECT_EQ(TimeToStr(At(2024, 3, 5, 7, 8, 9)), "07:08:09");
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 7, 8, 9)), "05/03/2024 07:08:09");
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5)), "05/03/2024"); // midnight: no time
    // The time shows because the fraction is not zero, even though its one millisecond does not
    // appear in the text.
    EXPECT_EQ(DateTimeToStr(At(2024, 3, 5, 0, 0, 0, 1)), "05/03/2024 00:00:00");
}

TEST_F(FixedClock, ParsesDatesInTheFixedSettings) {
    struct Case {
        const char* text;
        TDateTime expected; // -1e9: rejected
    };
    // This value is far outside the calendar, so no row can expect it as a date. The output starts
    // with it too, so the second check also proves that refused text leaves the output alone.
    const TDateTime no = -1e9;
    // A first field of four digits means year first; otherwise the day leads. In short years 49
    // gives 2049 and 50 gives 1950, while the three digits of "024" are taken as year 24. The
    // separators "/", "-" and "." each work but may not be mixed, and leaving out the year works
    // only with "/": "5/3" takes 2025 from the fixed clock.
    const Case cases[] = {
        {"5/3/2024", At(2024, 3, 5)},
        {"05/03/2024", At(2024, 3, 5)},
        {" 5/3/2024 ", At(2024, 3, 5)},
        {"5-3-2024", At(2024, 3, 5)},
        {"5.3.2024", At(2024, 3, 5)},
        {"5/3/24", At(2024, 3, 5)},
        {"5/3/49", At(2049, 3, 5)},
        {"5/3/50", At(1950, 3, 5)},
        {"5/3/0", At(2000, 3, 5)},
        {"5/3/024", At(24, 3, 5)},
        {"2024-03-05", At(2024, 3, 5)},
        {"2024/3/5", At(2024, 3, 5)},
        {"29/12/1899", -1.0},
        {"1/1/0001", -693593.0},
        {"5/3", At(2025, 3, 5)}, // the current year
        {"29/2/2024", At(2024, 2, 29)},
        {"29/2/2023", no},
        {"31/4/2024", no},
        {"0/1/2024", no},
        {"1/13/2024", no},
        {"5/3-2024", no},
        {"5.3", no},
        {"5-3", no},
        {"5//2024", no},
        {"5/3/2024 10:00", no},
        {"5/3/12345", no},
        {"9999999999", no}, // digits past an int's range: refused, never added up
        {"9999999999/1/2024", no},
        {"1/99999999999/2024", no},
        {"1/1/99999999999999999999", no},
        {"10:99999999999", no},
        {"a5/3/2024", no},
        {"", no},
        {"abc", no},
    };
    for (const Case& c : cases) {
        TDateTime out = no;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.text), &out), c.expected != no) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(DateTimeParse, ParsesTimes) {
    struct Case {
        const char* text;
        TDateTime expected;
    };
    const TDateTime no = -1e9;
    // The digits after the seconds are a decimal fraction: ".5" is 500 milliseconds and ",045" is
    // 45, and a fourth digit is refused. With a mark, 12:00 AM is midnight and an hour of 13 is
    // refused. A lone hour is not a time.
    const Case cases[] = {
        {"10:20", EncodeTime(10, 20, 0, 0)},
        {"0:00", 0},
        {"10:20:30", EncodeTime(10, 20, 30, 0)},
        {"10:20:30.5", EncodeTime(10, 20, 30, 500)},
        {"10:20:30,045", EncodeTime(10, 20, 30, 45)},
        {"23:59:59.999", EncodeTime(23, 59, 59, 999)},
        {"7:05 pm", EncodeTime(19, 5, 0, 0)},
        {"7:05PM", EncodeTime(19, 5, 0, 0)},
        {"12:00 AM", 0},
        {"12:30 PM", EncodeTime(12, 30, 0, 0)},
        {"24:00", no},
        {"10:60", no},
        {"10:20:60", no},
        {"13:00 PM", no},
        {"10", no},
        {"10:", no},
        {"10:20:30.1234", no},
        {"10:20 xm", no},
        {"5/3/2024", no},
    };
    for (const Case& c : cases) {
        TDateTime out = no;
        EXPECT_EQ(TryStrToTime(QString::fromUtf8(c.text), &out), c.expected != no) << c.text;
        EXPECT_NEAR(out, c.expected, OneMs / 10) << c.text;
    }
}

TEST(DateTimeParse, ParsesDatesWithAnOptionalTime) {
    struct Case {
        const char* text;
        TDateTime expected;
    };
    const TDateTime no = -1e9;
    // At least one space must part the date from the time; in "5/3/202410:00" the year would run
    // into the hour. The whole text has to be used up, so a trailing "x" is refused. A time alone
    // falls on day zero.
    const Case cases[] = {
        {"15/03/2024 10:30", At(2024, 3, 15, 10, 30)},
        {"5/3/2024", At(2024, 3, 5)},
        {"5/3/2024   7:08:09.045", At(2024, 3, 5, 7, 8, 9, 45)},
        {"29/12/1899 6:00", -1.25}, // the time is added forward on a day before day zero
        {"10:20", EncodeTime(10, 20, 0, 0)},
        {"5/3/2024 25:00", no},
        {"5/3/2024x", no},
        {"5/3/202410:00", no},
        {"5/3/2024 10:00 x", no},
    };
    for (const Case& c : cases) {
        TDateTime out = no;
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), &out), c.expected != no) << c.text;
        EXPECT_NEAR(out, c.expected, OneMs / 10) << c.text;
    }
}

TEST(DateTimeParse, ReadsBackWhatItWrites) {
    // The last value lies a hair under 08:00, so its text reads 08:00:00.000 only because the time
    // is rounded to the nearest millisecond.
    for (TDateTime v : {-693593.0, -1.25, 0.0, 0.5, 36526.999988426, 45366.3333333333}) {
        const QString text = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"), v);
        // The tolerance is a whole millisecond here, since the text keeps no finer part and
        // writing it may lose up to half of one.
        EXPECT_NEAR(StrToDateTime(text), v, OneMs) << text.toStdString();
    }
}

TEST(DateTimeParse, RaisesTheRunTimeTexts) {
    // The generic parameter takes each parser as a function pointer, which compiles only while the
    // parser's name has a single overload.
    const auto message = [](auto parse, const QString& text) {
        return ErrorOf<EConvertError>([&] { parse(text); });
    };
    EXPECT_EQ(message(StrToDate, "31/02/2024"), "'31/02/2024' is not a valid date");
    EXPECT_EQ(message(StrToTime, "25:00"), "'25:00' is not a valid time");
    // The date itself is good, yet the message quotes the whole input and not just the part that
    // failed.
    EXPECT_EQ(message(StrToDateTime, "5/3/2024 x"), "'5/3/2024 x' is not a valid date and time");
    EXPECT_EQ(message(StrToDate, ""), "'' is not a valid date");
    EXPECT_EQ(StrToDate("5/3/2024"), At(2024, 3, 5));
    EXPECT_EQ(StrToTime("06:00"), 0.25);
}

} // namespace
