/*
 * Turns dates into text and text into dates, and rewrites date literals inside SQL.
 * StringToDateTime is the core reader, driven by a format; FlexibleStrToDateTime splits a text
 * into a date and a time part, picks a format for each by its separators or length, and joins the
 * results. IsoDateLiteralsInSQL works apart from them: it goes from slash to slash, rewrites the
 * quoted texts that prove to be dates and copies the rest through.
 */
#include "base/vexutilsbase/datetext.h"

#include "base/exception.h"
#include "base/format.h"

#include <cmath>

QString DateTimeToISOText(TDateTime dt) {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
    DecodeDate(dt, &year, &month, &day);
    DecodeTime(dt, &hour, &min, &sec, &msec);
    QString text = QString::asprintf("%.4d-%.2d-%.2d", year, month, day);
    // Milliseconds count here too, so 00:00:00.250 writes its zero time before ".250".
    if (hour != 0 || min != 0 || sec != 0 || msec != 0)
        text += QString::asprintf(" %.2d:%.2d:%.2d", hour, min, sec);
    if (msec != 0)
        text += QString::asprintf(".%.3d", msec);
    return text;
}

namespace {

bool IsFormatLetter(QChar c) {
    return QStringLiteral("dhmnsyz").contains(c.toLower());
}

// The date and time fields that StringToDateTime fills in.
struct DateTimeFields {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;

    // The width is the number of characters read from the text, not the length of the format's
    // run: with century 2000, "24" under "yy" gives 2024, while "1985" is taken as it stands.
    void Store(QChar letter, int value, qsizetype width, int century) {
        switch (letter.toLower().toLatin1()) {
        case 'y':
            year = width <= 2 ? century + value : value;
            break;
        case 'm':
            month = value;
            break;
        case 'd':
            day = value;
            break;
        case 'h':
            hour = value;
            break;
        case 'n':
            min = value;
            break;
        case 's':
            sec = value;
            break;
        case 'z':
            msec = value;
            break;
        default:
            break;
        }
    }
};

} // namespace

TDateTime StringToDateTime(const QString& s, const QString& format) {
    const auto mismatch = [&] {
        return Exception(QStringLiteral("StringToDateTime: el formato ") + format +
                         QStringLiteral(" y la fecha ") + s + QStringLiteral(" no coinciden."));
    };
    DateTimeFields f;
    // Fields that the text does not supply keep these values, so "h:n" gives a time of today.
    DecodeDate(Date(), &f.year, &f.month, &f.day);
    const int century = f.year / 100 * 100;

    QStringView rest(s);
    QStringView fmt(format);
    // The end of the text ends the reading, even with format left over: "1234" by "hhnnss" gives
    // 12:34:00. Text left over after the format is a mismatch.
    while (!rest.isEmpty()) {
        if (fmt.isEmpty())
            throw mismatch();
        const QChar letter = fmt[0];
        // A run of one letter in any case is one field, and what follows up to the next format
        // letter is its literal.
        qsizetype width = 1;
        while (width < fmt.size() && fmt[width].toLower() == letter.toLower())
            ++width;
        fmt = fmt.mid(width);
        qsizetype literalLen = 0;
        while (literalLen < fmt.size() && !IsFormatLetter(fmt[literalLen]))
            ++literalLen;
        const QStringView literal = fmt.left(literalLen);
        fmt = fmt.mid(literalLen);

        qsizetype fieldLen = 0;
        // A literal ends the field wherever it stands, so "d/" reads "5/" and "15/" alike. Without
        // one the run's length counts, as in "yyyymmdd", and the last field takes all that
        // remains.
        if (!literal.isEmpty())
            fieldLen = rest.indexOf(literal);
        else
            fieldLen = fmt.isEmpty() ? rest.size() : std::min(width, rest.size());
        int value = 0;
        // A literal that is not found gives -1 and fails here as well.
        if (fieldLen < 1 || fieldLen > 4 || !TryStrToInt(rest.left(fieldLen).toString(), &value))
            throw mismatch();
        f.Store(letter, value, fieldLen, century);
        rest = rest.mid(fieldLen + literal.size());
    }
    TDateTime date = 0;
    TDateTime time = 0;
    // Impossible values such as 31/2 are caught here, after all fields are known.
    if (!TryEncodeDate(f.year, f.month, f.day, &date) ||
        !TryEncodeTime(f.hour, f.min, f.sec, f.msec, &time))
        throw mismatch();
    return ComposeDateTime(date, time);
}

namespace {

TDateTime FlexibleDatePart(const QString& part) {
    if (part.contains(QLatin1Char('/')))
        return StringToDateTime(part, QStringLiteral("d/m/yy"));
    if (part.contains(QLatin1Char('.')))
        return StringToDateTime(part, QStringLiteral("d.m.yy"));
    if (part.size() == 8)
        return StringToDateTime(part, QStringLiteral("yyyymmdd"));
    // Day 0 means no date was recognised; an empty part, left by a time alone, ends here.
    return 0;
}

TDateTime FlexibleTimePart(const QString& part) {
    if (part.isEmpty())
        return 0;
    switch (part.count(QLatin1Char(':'))) {
    case 0:
        // Shorter texts pass too: "12" is 12:00:00.
        return StringToDateTime(part, QStringLiteral("hhnnss"));
    case 1:
        return StringToDateTime(part, QStringLiteral("h:n"));
    default:
        return StringToDateTime(part, QStringLiteral("h:n:s"));
    }
}

} // namespace

TDateTime FlexibleStrToDateTime(const QString& s) {
    QString datePart;
    QString timePart;
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        datePart = s.left(blank);
        timePart = s.mid(blank + 1);
    } else if (s.contains(QLatin1Char('/')) || s.contains(QLatin1Char('.'))) {
        datePart = s;
    } else if (!s.contains(QLatin1Char(':')) && s.size() > 6) {
        // Without separators more than six characters mean a date first: "20240315093000" splits
        // into "20240315" and "093000". Up to six are a time.
        datePart = s.left(8);
        timePart = s.mid(8);
    } else {
        timePart = s;
    }
    const TDateTime date = std::trunc(FlexibleDatePart(datePart));
    const TDateTime time = FlexibleTimePart(timePart);
    // The time part comes back on today's date, so its whole days are dropped and the fraction
    // alone joins the date.
    return ComposeDateTime(date, std::fabs(time - std::trunc(time)));
}

namespace {

// Day/month/year as 'yyyy-mm-dd', a two-digit year read below 70 as 20xx, else 19xx.
QString IsoFromDayMonthYear(const QString& content) {
    const QStringList fields = content.split(QLatin1Char('/'));
    int day = 0, month = 0, year = 0;
    // Extra slashes stay in the year text, which then is no integer and gives the error text.
    const QString yearText = fields.mid(2).join(QLatin1Char('/'));
    if (fields.size() < 3 || !TryStrToInt(fields[0], &day) || !TryStrToInt(fields[1], &month) ||
        !TryStrToInt(yearText, &year))
        return QStringLiteral("***FECHA ERROR***");
    // Goes by length, not value: "05" gives 2005 and "85" gives 1985, but "5" stays year 5.
    if (yearText.size() == 2)
        year += year < 70 ? 2000 : 1900;
    return QString::asprintf("%.4d-%.2d-%.2d", year, month, day);
}

// Only a whole day/month/year date is rewritten, in a LIKE pattern too: other text ('a/%',
// '5/3') is the user's own and must reach the server as written.
bool IsDayMonthYear(const QString& content) {
    TDateTime ignored = 0;
    // Two slashes are asked for first, so that both rewriters get three fields.
    return content.count(QLatin1Char('/')) == 2 && TryStrToDate(content, &ignored);
}

QString MonthDayYear(const QString& content) {
    QStringList fields = content.split(QLatin1Char('/'));
    fields.swapItemsAt(0, 1);
    return fields.join(QLatin1Char('/'));
}

} // namespace

QString IsoDateLiteralsInSQL(const QString& sql, bool toISO) {
    QString out;
    qsizetype copied = 0; // everything before this index is in out
    qsizetype slash = 0;
    while ((slash = sql.indexOf(QLatin1Char('/'), copied)) >= 0) {
        // Looks backwards from the slash for the opening quote. In f='5/3/2024' the quote is at 2,
        // the slash at 4 and the closing quote at 11, which gives f='2024-03-05' with toISO.
        const qsizetype open = sql.lastIndexOf(QLatin1Char('\''), slash);
        const qsizetype close = sql.indexOf(QLatin1Char('\''), slash + 1);
        // A quote before copied is already written out and cannot open a literal; a quote that is
        // not found gives -1 and fails the same test. The distance of 2 or 3 leaves room for a day
        // of one or two digits.
        const bool shaped = open >= copied && (slash - open == 2 || slash - open == 3) && close > 0;
        QString content = shaped ? sql.mid(open + 1, close - open - 1) : QString();
        const bool like = content.endsWith(QLatin1Char('%'));
        if (like)
            content.chop(1);
        if (!shaped || !IsDayMonthYear(content)) {
            // Moves on past this slash alone, so that a later literal is still found.
            out += sql.mid(copied, slash + 1 - copied);
            copied = slash + 1;
            continue;
        }
        out += sql.mid(copied, open + 1 - copied);
        out += toISO ? IsoFromDayMonthYear(content) : MonthDayYear(content);
        if (like)
            out += QLatin1Char('%');
        out += QLatin1Char('\'');
        // Skips the old closing quote, since a new one has just been written.
        copied = close + 1;
    }
    return out + sql.mid(copied);
}
