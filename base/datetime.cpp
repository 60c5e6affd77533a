/*
 * Converts between TDateTime, calendar parts, Qt's types and text. A TDateTime counts days from
 * 1899-12-30, with the time of day as its fraction; below zero the fraction still runs forward in
 * the day but is subtracted. Split and Compose hold that rule, and the conversions rest on them.
 * DateTimeWriter turns a value into text by walking a format string, and DateTimeScanner reads
 * text back; both take their separators and names from the one FormatSettings object. The Try
 * functions report failure by their result, while their counterparts raise EConvertError.
 */
#include "base/datetime.h"

#include "base/asciicase.h"
#include "base/exception.h"

#include <cmath>

namespace {

constexpr qint64 MSecsPerDay = 86400000;
constexpr qint64 JulianDayOfZero = 2415019; // 1899-12-30
constexpr qint64 FirstDay = -693593;        // 0001-01-01
constexpr qint64 LastDay = 2958465;         // 9999-12-31

// A date-time split the run time's way: the whole days (counted back for negative values)
// and the time of day in milliseconds, rounded to the nearest one.
struct DayAndTime {
    qint64 day = 0;
    int msec = 0;
    bool dateValid = false;
};

DayAndTime Split(TDateTime dt) {
    DayAndTime r;
    // NaN, infinities and values beyond ten million days return day 0, midnight and dateValid
    // false; this also keeps the multiplication below within 64 bits.
    if (!std::isfinite(dt) || std::fabs(dt) > 1e7)
        return r;
    // Rounding the whole value before dividing lets the carry reach the day: 0.9999999999 becomes
    // 86400000 ms, so day 1 at 00:00 and not day 0 at 24:00. For -1.25 the result is day -1 and
    // 21600000 ms, 06:00.
    const qint64 total = std::llround(std::fabs(dt) * MSecsPerDay);
    r.day = (dt < 0 ? -1 : 1) * (total / MSecsPerDay);
    r.msec = static_cast<int>(total % MSecsPerDay);
    r.dateValid = r.day >= FirstDay && r.day <= LastDay;
    return r;
}

// The reverse of Split: day -1 with 21600000 ms gives -1.25, while day 1 with the same time gives
// 1.25.
TDateTime Compose(qint64 day, int msec) {
    const double time = static_cast<double>(msec) / MSecsPerDay;
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

QDate DateOfDay(qint64 day) {
    return QDate::fromJulianDay(JulianDayOfZero + day);
}

} // namespace

const TFormatSettings& FormatSettings() {
    static const TFormatSettings settings;
    return settings;
}

TDateTime DateTimeFromQDate(const QDate& d) {
    // An invalid date gives 0, the same value as 1899-12-30, so a caller that must tell them apart
    // has to check before converting.
    return d.isValid() ? static_cast<double>(d.toJulianDay() - JulianDayOfZero) : 0.0;
}

TDateTime TimeFromQTime(const QTime& t) {
    return t.isValid() ? static_cast<double>(t.msecsSinceStartOfDay()) / MSecsPerDay : 0.0;
}

TDateTime DateTimeFromQDateTime(const QDateTime& dt) {
    if (!dt.isValid())
        return 0;
    const QTime time = dt.time();
    // Date and time are taken as they read, without any change of time zone.
    return Compose(dt.date().toJulianDay() - JulianDayOfZero,
                   time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

QDate QDateFromDateTime(TDateTime dt) {
    const DayAndTime parts = Split(dt);
    return parts.dateValid ? DateOfDay(parts.day) : QDate();
}

QTime QTimeFromDateTime(TDateTime dt) {
    // The date's validity is not asked: a day outside the calendar range still gives its time, and
    // a value that is not finite gives midnight.
    return QTime::fromMSecsSinceStartOfDay(Split(dt).msec);
}

QDateTime QDateTimeFromDateTime(TDateTime dt) {
    const DayAndTime parts = Split(dt);
    if (!parts.dateValid)
        return QDateTime();
    return QDateTime(DateOfDay(parts.day), QTime::fromMSecsSinceStartOfDay(parts.msec), Qt::UTC);
}

QVariant VarFromDateTime(TDateTime dt) {
    // Outside years 1 to 9999 the variant holds an invalid QDateTime; it is not an empty variant.
    return QVariant(QDateTimeFromDateTime(dt));
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    // Only the fraction of the time and the whole days of the date count: 45000.75 with 0.5 gives
    // 45000.5, and -2 with 0.25 gives -2.25.
    const double t = std::fabs(time - std::trunc(time));
    return date < 0 ? std::trunc(date) - t : std::trunc(date) + t;
}

bool TryEncodeDate(int year, int month, int day, TDateTime* out) {
    // The year is tested separately because QDate accepts years outside 1 to 9999. *out is left
    // alone on failure.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    *out = DateTimeFromQDate(QDate(year, month, day));
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime* out) {
    // 24:00 and a 60th second are refused. 12:30:15.250 becomes 45015250 ms before the division.
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999)
        return false;
    *out = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime dt = 0;
    if (!TryEncodeDate(year, month, day, &dt))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return dt;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime dt = 0;
    if (!TryEncodeTime(hour, min, sec, msec, &dt))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return dt;
}

void DecodeDate(TDateTime dt, int* year, int* month, int* day) {
    const DayAndTime parts = Split(dt);
    // All zeros mark a value without a calendar date; IncMonth recognises it by year 0.
    if (!parts.dateValid) {
        *year = *month = *day = 0;
        return;
    }
    DateOfDay(parts.day).getDate(year, month, day);
}

void DecodeTime(TDateTime dt, int* hour, int* min, int* sec, int* msec) {
    const int ms = Split(dt).msec;
    *hour = ms / 3600000;
    *min = ms / 60000 % 60;
    *sec = ms / 1000 % 60;
    *msec = ms % 1000;
}

int DayOfWeek(TDateTime dt) {
    const qint64 day = Split(dt).day; // day 0 was a Saturday
    // Gives 1 for Sunday up to 7 for Saturday. Adding 7 keeps days before 1899-12-30 in range: day
    // -1 gives -2, then 5, then 6, a Friday.
    return static_cast<int>(((day - 1) % 7 + 7) % 7) + 1;
}

// Moves by calendar months, keeps the time of day and shortens the day where the new month is
// shorter. 2024-01-31 plus one month has index 24289, which is year 2024 and month 2, and the day
// drops from 31 to 29.
TDateTime IncMonth(TDateTime dt, int months) {
    int year = 0, month = 0, day = 0;
    DecodeDate(dt, &year, &month, &day);
    // Counted in 64 bits: a month offset near the integer's end must not wrap.
    const qint64 index = qint64(year) * 12 + (month - 1) + months;
    // An index below 12 would be a year before 1, and 120000 is the first month of year 10000.
    // Year 0 means that DecodeDate found no date.
    if (year == 0 || index < 12 || index >= 10000 * 12)
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    year = static_cast<int>(index / 12);
    month = static_cast<int>(index % 12) + 1;
    if (QDate::isValid(year, month, 1))
        day = std::min(day, QDate(year, month, 1).daysInMonth());
    return ComposeDateTime(EncodeDate(year, month, day),
                           static_cast<double>(Split(dt).msec) / MSecsPerDay);
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

TDateTime Now() {
    // Now, Date and Time each read the clock anew. Code that needs a matching date and time should
    // take both from a single Now, since midnight may pass between two calls.
    return DateTimeFromQDateTime(CurrentDateTime());
}

TDateTime Date() {
    return DateTimeFromQDate(CurrentDateTime().date());
}

TDateTime Time() {
    return TimeFromQTime(CurrentDateTime().time());
}

// ---- Text --------------------------------------------------------------------------------

namespace {

bool IsAsciiLetter(QChar c) {
    // ASCII only, so that accented letters in a format are copied as plain text and not taken for
    // specifiers.
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool StartsWithNoCase(QStringView text, qsizetype at, QLatin1StringView word) {
    return text.mid(at).startsWith(word, Qt::CaseInsensitive);
}

QString Padded(int value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// The closing quote of the literal that starts at `at`; the end of the format when the
// literal never closes.
qsizetype QuoteClose(QStringView format, qsizetype at) {
    // Only the same kind of quote closes a literal, so an apostrophe inside double quotes is
    // ordinary text. For an open literal the callers' step to close + 1 lands past the end and
    // stops their loops.
    const qsizetype close = format.indexOf(format[at], at + 1);
    return close < 0 ? format.size() : close;
}

// Whether an am/pm specifier follows, which makes the hours before it 12-hour ones.
bool AmPmAhead(QStringView format, qsizetype from) {
    for (qsizetype i = from; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Quoted text is jumped over, so an "am/pm" written as a literal does not change the
            // hours.
            i = QuoteClose(format, i) + 1;
            continue;
        }
        if (StartsWithNoCase(format, i, QLatin1StringView("am/pm")) ||
            StartsWithNoCase(format, i, QLatin1StringView("a/p")) ||
            StartsWithNoCase(format, i, QLatin1StringView("ampm")))
            return true;
        ++i;
    }
    return false;
}

// Writes one date-time through a format string of the run time's date specifiers.
class DateTimeWriter {
public:
    // All parts are worked out once here. A value without a calendar date leaves year, month and
    // day at 0, and the writing methods must cope with that.
    explicit DateTimeWriter(TDateTime dt) : settings_(FormatSettings()) {
        DecodeDate(dt, &year_, &month_, &day_);
        DecodeTime(dt, &hour_, &min_, &sec_, &msec_);
        dayOfWeek_ = DayOfWeek(dt);
    }

    QString Write(QStringView format) {
        Append(format);
        return out_;
    }

private:
    // Calls itself through AppendLetter for specifiers that stand for a whole format of the
    // settings. The position is local to each call, while out_ and lastLetter_ are shared by all
    // levels.
    void Append(QStringView format) {
        qsizetype i = 0;
        while (i < format.size()) {
            const QChar c = format[i];
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                const qsizetype close = QuoteClose(format, i);
                out_ += format.mid(i + 1, close - i - 1);
                i = close + 1;
            } else if (c == QLatin1Char('/')) {
                out_ += settings_.DateSeparator;
                ++i;
            } else if (c == QLatin1Char(':')) {
                out_ += settings_.TimeSeparator;
                ++i;
            } else if (IsAsciiLetter(c)) {
                const char16_t letter = UpperAscii(c.unicode());
                i += AppendLetter(format, i);
                // Set only after the specifier is written, because AppendMonthOrMinute needs the
                // one before it. Separators and literals leave it unchanged, which is how "mm" in
                // "hh:mm" still sees the H.
                lastLetter_ = letter;
            } else {
                out_ += c;
                ++i;
            }
        }
    }

    // Writes the specifier at `at`; returns how many characters it took.
    qsizetype AppendLetter(QStringView format, qsizetype at) {
        const char16_t letter = UpperAscii(format[at].unicode());
        qsizetype count = 1;
        // Upper and lower case count as one run, so "Yyyy" is a single four-letter specifier.
        while (at + count < format.size() && UpperAscii(format[at + count].unicode()) == letter)
            ++count;
        switch (letter) {
        case 'Y':
            // For 2024, "y" and "yy" write 24, and three letters or more write 2024.
            out_ += count <= 2 ? Padded(year_ % 100, 2) : Padded(year_, 4);
            break;
        case 'M':
            AppendMonthOrMinute(count);
            break;
        case 'D':
            AppendDay(count);
            break;
        case 'H':
            // The search starts at this hour specifier and covers the rest of the format: at
            // 15:00, "hh:nn am/pm" writes "03:00 pm".
            AppendNumber(AmPmAhead(format, at) ? TwelveHour() : hour_, count);
            break;
        case 'N':
            AppendNumber(min_, count);
            break;
        case 'S':
            AppendNumber(sec_, count);
            break;
        case 'Z':
            // For 7 ms, "z" and "zz" write 7 and "zzz" writes 007.
            out_ += count < 3 ? QString::number(msec_) : Padded(msec_, 3);
            break;
        case 'T':
            Append(count == 1 ? settings_.ShortTimeFormat : settings_.LongTimeFormat);
            break;
        case 'C':
            AppendDateAndTime();
            // Takes one letter whatever the length of the run, so "cc" writes the date and time
            // twice.
            return 1;
        case 'A':
            return AppendAmPm(format, at);
        default:
            out_ += format.mid(at, count);
            break;
        }
        return count;
    }

    void AppendNumber(int value, qsizetype count) {
        out_ += count == 1 ? QString::number(value) : Padded(value, 2);
    }

    // "m" right after an hour specifier is the minute, as in "hh:mm".
    void AppendMonthOrMinute(qsizetype count) {
        // In "hh:mm dd/mm" the first "mm" follows H and is the minute; the second follows D and is
        // the month.
        if (lastLetter_ == 'H')
            AppendNumber(min_, count);
        else if (count <= 2)
            AppendNumber(month_, count);
        else
            out_ += MonthName(count == 3 ? settings_.ShortMonthNames : settings_.LongMonthNames);
    }

    void AppendDay(qsizetype count) {
        switch (count) {
        case 1:
        case 2:
            AppendNumber(day_, count);
            break;
        case 3:
            // Day 1 is Sunday, so both lists of day names must begin with Sunday.
            out_ += settings_.ShortDayNames[dayOfWeek_ - 1];
            break;
        case 4:
            out_ += settings_.LongDayNames[dayOfWeek_ - 1];
            break;
        case 5:
            Append(settings_.ShortDateFormat);
            break;
        default:
            Append(settings_.LongDateFormat);
            break;
        }
    }

    void AppendDateAndTime() {
        Append(settings_.ShortDateFormat);
        // At exactly midnight only the date is written; a single millisecond is enough to bring
        // the time in.
        if (hour_ != 0 || min_ != 0 || sec_ != 0 || msec_ != 0) {
            out_ += QLatin1Char(' ');
            Append(settings_.LongTimeFormat);
        }
    }

    // "am/pm" and "a/p" keep the case written in the format; "ampm" writes the settings'.
    qsizetype AppendAmPm(QStringView format, qsizetype at) {
        const bool pm = hour_ >= 12;
        if (StartsWithNoCase(format, at, QLatin1StringView("am/pm"))) {
            // In "am/pm" the second half starts three characters on, and in "a/p" two. At 15:00
            // "AM/PM" therefore writes "PM".
            out_ += format.mid(pm ? at + 3 : at, 2);
            return 5;
        }
        if (StartsWithNoCase(format, at, QLatin1StringView("a/p"))) {
            out_ += format[pm ? at + 2 : at];
            return 3;
        }
        if (StartsWithNoCase(format, at, QLatin1StringView("ampm"))) {
            out_ += pm ? settings_.TimePMString : settings_.TimeAMString;
            return 4;
        }
        // A lone "a" is copied and just that letter is consumed, so in "aam/pm" the specifier
        // after it is still found.
        out_ += format[at];
        return 1;
    }

    QString MonthName(const std::array<QString, 12>& names) const {
        // Month 0, from a value without a date, writes no name and never indexes the list.
        return month_ >= 1 && month_ <= 12 ? names[month_ - 1] : QString();
    }

    // Hours 0 and 12 both show as 12, and 15 shows as 3.
    int TwelveHour() const { return hour_ % 12 == 0 ? 12 : hour_ % 12; }

    const TFormatSettings& settings_;
    int year_ = 0, month_ = 0, day_ = 0, dayOfWeek_ = 1;
    int hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
    char16_t lastLetter_ = 0;
    QString out_;
};

// Reads the date and time forms of the fixed settings from a trimmed text.
class DateTimeScanner {
public:
    // Holds a view and not a copy, so the text must outlive the scanner.
    explicit DateTimeScanner(QStringView text) : text_(text.trimmed()) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    bool SkipBlanks() {
        const qsizetype start = pos_;
        while (!AtEnd() && text_[pos_].isSpace())
            ++pos_;
        return pos_ > start;
    }

    // "d/m/y", "y/m/d" (four-digit first number), or "d/m" in the current year; the
    // separator is "/", "-" or ".", the same one twice.
    bool ScanDate(TDateTime* out) {
        int n1 = 0, n2 = 0, n3 = 0, digits1 = 0, digits3 = 0, ignored = 0;
        if (!Number(&n1, &digits1, 4) || AtEnd())
            return false;
        const QChar sep = text_[pos_];
        if (sep != QLatin1Char('/') && sep != QLatin1Char('-') && sep != QLatin1Char('.'))
            return false;
        ++pos_;
        if (!Number(&n2, &ignored, 4))
            return false;
        if (!Take(sep)) {
            // Without a second separator this is day and month only, accepted just with the
            // settings' separator. The year comes from the program's clock, so a replaced clock
            // decides it too.
            if (sep != FormatSettings().DateSeparator)
                return false;
            return TryEncodeDate(CurrentDateTime().date().year(), n2, n1, out);
        }
        if (!Number(&n3, &digits3, 4))
            return false;
        // The length of the first number decides the order: "2024-03-05" starts with the year,
        // while "5/3/24" is 5 March with the year completed by FullYear.
        if (digits1 > 2)
            return TryEncodeDate(n1, n2, n3, out);
        return TryEncodeDate(FullYear(n3, digits3), n2, n1, out);
    }

    // "h:n[:s[.zzz]]" with an optional "AM"/"PM" after blanks.
    bool ScanTime(TDateTime* out) {
        int hour = 0, min = 0, sec = 0, msec = 0, ignored = 0;
        if (!Number(&hour, &ignored, 2) || !Take(QLatin1Char(':')) || !Number(&min, &ignored, 2))
            return false;
        if (Take(QLatin1Char(':'))) {
            if (!Number(&sec, &ignored, 2))
                return false;
            // A decimal mark, point or comma, must be followed by one to three digits; "10:20:30."
            // fails.
            if ((Take(QLatin1Char('.')) || Take(QLatin1Char(','))) && !Milliseconds(&msec))
                return false;
        }
        // Done before the range check, because it changes the hour that TryEncodeTime is to judge.
        if (!AmPm(&hour))
            return false;
        return TryEncodeTime(hour, min, sec, msec, out);
    }

private:
    bool Take(QChar c) {
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }

    bool Number(int* value, int* digits, int maxDigits) {
        const qsizetype start = pos_;
        int v = 0;
        // Digits past the limit fail the number anyway: they are counted, never added up.
        while (!AtEnd() && text_[pos_] >= QLatin1Char('0') && text_[pos_] <= QLatin1Char('9')) {
            if (pos_ - start < maxDigits)
                v = v * 10 + (text_[pos_].unicode() - '0');
            ++pos_;
        }
        *digits = static_cast<int>(pos_ - start);
        *value = v;
        return *digits >= 1 && *digits <= maxDigits;
    }

    bool Milliseconds(int* msec) {
        int digits = 0;
        if (!Number(msec, &digits, 3))
            return false;
        // The digits are a decimal fraction, so missing ones count as zeros: ".5" is 500 ms and
        // ".05" is 50 ms.
        for (int i = digits; i < 3; ++i)
            *msec *= 10;
        return true;
    }

    // Applies a trailing "AM"/"PM"; false for an hour above 12 with one.
    bool AmPm(int* hour) {
        const qsizetype start = pos_;
        SkipBlanks();
        const TFormatSettings& settings = FormatSettings();
        const QStringView rest = text_.mid(pos_);
        const bool am = rest.compare(settings.TimeAMString, Qt::CaseInsensitive) == 0;
        const bool pm = rest.compare(settings.TimePMString, Qt::CaseInsensitive) == 0;
        if (!am && !pm) {
            // Without a marker the blanks are given back and the time stands as read; any other
            // text stays unread, and the caller's AtEnd test refuses it.
            pos_ = start;
            return true;
        }
        pos_ = text_.size();
        // 12 passes because the remainder below turns it into 0: 12 AM gives 0, 12 PM gives 12 and
        // 3 PM gives 15.
        if (*hour > 12)
            return false;
        *hour = *hour % 12 + (pm ? 12 : 0);
        return true;
    }

    static int FullYear(int year, int digits) {
        // Years typed with three or four digits are literal: "024" is year 24. Shorter ones go to
        // 2000 when below the settings' pivot and to 1900 otherwise; with a pivot of 50, 49 would
        // be 2049 and 50 would be 1950.
        if (digits > 2)
            return year;
        return year + (year < FormatSettings().TwoDigitYearPivot ? 2000 : 1900);
    }

    QStringView text_;
    qsizetype pos_ = 0;
};

// The whole text read by one of the scanner's forms; false when anything is left over.
bool ScanWhole(const QString& text, bool (DateTimeScanner::*scan)(TDateTime*), TDateTime* out) {
    DateTimeScanner scanner(text);
    TDateTime value = 0;
    // The scan methods stop after what they understand, so the AtEnd test is what rejects trailing
    // text. *out is written only after both pass.
    if (!(scanner.*scan)(&value) || !scanner.AtEnd())
        return false;
    *out = value;
    return true;
}

// What a Try... routine reads, else EConvertError naming what the text is not.
TDateTime ParsedOrRaise(bool (*tryParse)(const QString&, TDateTime*), const char* what,
                        const QString& text) {
    TDateTime value = 0;
    if (!tryParse(text, &value))
        throw EConvertError(
            QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
    return value;
}

} // namespace

QString FormatDateTime(const QString& format, TDateTime dt) {
    return DateTimeWriter(dt).Write(format);
}

QString DateToStr(TDateTime dt) {
    // Five letters select the short date format of the settings; "tt" in TimeToStr selects the
    // long time format.
    return FormatDateTime(QStringLiteral("ddddd"), dt);
}

QString TimeToStr(TDateTime dt) {
    return FormatDateTime(QStringLiteral("tt"), dt);
}

QString DateTimeToStr(TDateTime dt) {
    return FormatDateTime(QStringLiteral("c"), dt);
}

bool TryStrToDate(const QString& text, TDateTime* out) {
    return ScanWhole(text, &DateTimeScanner::ScanDate, out);
}

bool TryStrToTime(const QString& text, TDateTime* out) {
    return ScanWhole(text, &DateTimeScanner::ScanTime, out);
}

bool TryStrToDateTime(const QString& text, TDateTime* out) {
    DateTimeScanner scanner(text);
    TDateTime date = 0;
    // Text that does not start with a date is tried again as a time alone: "14:30" stops at the
    // colon and is then read as day 0 at 14:30.
    if (!scanner.ScanDate(&date))
        return TryStrToTime(text, out);
    TDateTime time = 0;
    // A date by itself means midnight. Anything after it must be blanks and then a complete time,
    // so "5/3/2024x" fails.
    if (!scanner.AtEnd() && !(scanner.SkipBlanks() && scanner.ScanTime(&time) && scanner.AtEnd()))
        return false;
    *out = ComposeDateTime(date, time);
    return true;
}

TDateTime StrToDate(const QString& text) {
    return ParsedOrRaise(TryStrToDate, "date", text);
}

TDateTime StrToTime(const QString& text) {
    return ParsedOrRaise(TryStrToTime, "time", text);
}

TDateTime StrToDateTime(const QString& text) {
    return ParsedOrRaise(TryStrToDateTime, "date and time", text);
}
