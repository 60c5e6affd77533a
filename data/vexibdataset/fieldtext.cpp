/*
 * Turns typed input into the text, minutes or date to store: codes, yes/no marks, tax ids, hours
 * and short dates. The functions keep no input between calls; only PartsOf caches the working
 * date's day, month and year, which fill whatever a short date leaves out. CompleteDateTimeText
 * hands its date part to CompleteShortDate, which picks its cuts by the length of the text and
 * joins the pieces with slashes. ShortDateValue makes the same cuts and the same century choice
 * but yields a QDate, so a change to one has to be made in the other.
 */
#include "data/vexibdataset/fieldtext.h"

#include "base/exception.h"
#include "base/format.h"
#include "base/vexutilsbase/taxid.h"

#include <QDate>
#include <QStringList>

namespace {

bool IsBlankOrControl(QChar c) {
    // The category test adds DEL and the controls from 0x80 to 0x9F, which lie above the blank. A
    // no-break space (0xA0) passes neither test and is kept.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

bool IsDigit(QChar c) {
    // QChar::isDigit would also accept digits of other scripts, which the arithmetic in NumberOf
    // cannot convert.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Two-digit years below 80 are this century's.
QString FullYear(const QString& yy) {
    // Comparing as text works because both sides have two digits: "79" gives "2079" and "80" gives
    // "1980".
    return (yy < QLatin1String("80") ? QStringLiteral("20") : QStringLiteral("19")) + yy;
}

// Day, month and year of the working date as its short-date text gives them.
struct DateParts {
    QString day, month, year;
};

// The texts of the last date asked for: a run of writes completes against one working date.
const DateParts& PartsOf(TDateTime date) {
    static TDateTime last = 0;
    static DateParts parts;
    // A flag of its own is needed because last starts at 0, which is itself a date that may be
    // asked for first.
    static bool known = false;
    if (!known || date != last) {
        const QStringList texts = DateToStr(date).split(QLatin1Char('/'));
        // value() yields an empty text for an absent part, where plain indexing would be out of
        // range.
        parts = {texts.value(0), texts.value(1), texts.value(2)};
        last = date;
        known = true;
    }
    // The caller gets a reference to the cache itself, so the texts behind it change at the next
    // call with another date.
    return parts;
}

// Built in one piece: a short date is typed into every record of a grid.
QString Join(QStringView day, QStringView month, QStringView year) {
    QString date;
    // The extra 2 is for the slashes, so the appends fit in one allocation.
    date.reserve(day.size() + month.size() + year.size() + 2);
    date.append(day).append(QLatin1Char('/')).append(month).append(QLatin1Char('/')).append(year);
    return date;
}

QString CompleteOneCharacter(QChar c, TDateTime workingDate, TDateTime now) {
    const DateParts& w = PartsOf(workingDate);
    switch (c.toUpper().unicode()) {
    case 'T':
        return DateToStr(workingDate);
    case 'M': {
        const QDate d = QDateFromDateTime(workingDate);
        // The last day of the working month: for a day in February 2024 daysInMonth is 29.
        return DateToStr(EncodeDate(d.year(), d.month(), d.daysInMonth()));
    }
    case 'A':
        return Join(QStringLiteral("31"), QStringLiteral("12"), w.year);
    case 'N':
        return DateTimeToStr(now);
    default:
        return IsDigit(c) ? Join(QString(c), w.month, w.year) : QString();
    }
}

// A number written in ASCII digits only, at most four.
std::optional<int> NumberOf(QStringView digits) {
    // Four digits are enough for a year and keep n far from overflow.
    if (digits.isEmpty() || digits.size() > 4)
        return std::nullopt;
    int n = 0;
    for (QChar c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

QString DigitsOf(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (IsDigit(c))
            digits += c;
    return digits;
}

} // namespace

QString CodeText(const QString& input) {
    qsizetype end = input.size();
    // Only the end is trimmed: " ab " becomes " AB".
    while (end > 0 && IsBlankOrControl(input.at(end - 1)))
        --end;
    return end == 0 ? input.toUpper() : input.left(end).toUpper();
}

QString MemoCodeText(const QString& input) {
    return input.toUpper();
}

QString YesNoText(const QString& input) {
    const QString upper = input.toUpper();
    // Nothing is trimmed first, so "S " with a trailing blank gives "N".
    const bool yes = upper == QLatin1String("S") || upper == QLatin1String("SI") ||
                     upper == QString::fromUtf8("SÍ") || input == QLatin1String("1");
    return yes ? QStringLiteral("S") : QStringLiteral("N");
}

QString TaxIdText(const QString& input, bool correct) {
    QString id = input;
    QString normalized;
    if (CheckSpanishTaxId(id, normalized))
        return normalized;
    // A failed check can still leave a proposal in normalized. It starts empty, so a text found
    // there came from CheckSpanishTaxId.
    if (correct && !normalized.isEmpty())
        return normalized;
    throw Exception(QStringLiteral("El CIF/NIF introducido no es correcto."));
}

QString MaskedText(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

bool HasHoursMark(const QString& text) {
    return text.contains(QLatin1Char('H'), Qt::CaseInsensitive) || text.contains(QLatin1Char(':'));
}

std::optional<qint64> HoursMinutesText(const QString& text) {
    // "1H30" gives 1 * 60 + 30 = 90 and "2:" gives 120. An "H" is taken as the mark even when a
    // ":" stands before it.
    qsizetype mark = text.indexOf(QLatin1Char('H'), 0, Qt::CaseInsensitive);
    if (mark < 0)
        mark = text.indexOf(QLatin1Char(':'));
    if (mark < 0)
        return std::nullopt;
    const QString minutesText = text.mid(mark + 1);
    qint64 hours = 0;
    qint64 minutes = 0;
    if (!TryStrToInt64(text.left(mark), &hours) ||
        (!minutesText.isEmpty() && !TryStrToInt64(minutesText, &minutes)))
        return std::nullopt;
    return hours * 60 + minutes;
}

bool IsZeroDateText(const QString& text) {
    static const QStringList zeros = {QStringLiteral("00/00/00"),  QStringLiteral("0/00/00"),
                                      QStringLiteral("0/0/00"),    QStringLiteral("00/00/0000"),
                                      QStringLiteral("0/00/0000"), QStringLiteral("0/0/0000")};
    // The first-character test spares other texts the list search. The match is exact, so
    // "00/0/00" is not a zero date.
    return text.startsWith(QLatin1Char('0')) && zeros.contains(text);
}

QString CompleteShortDate(const QString& text, TDateTime workingDate, TDateTime now) {
    if (text.contains(QLatin1Char('/')))
        return text;
    const DateParts& w = PartsOf(workingDate);
    const QStringView t(text);
    switch (text.size()) {
    case 1:
        return CompleteOneCharacter(text.at(0), workingDate, now);
    case 2: {
        // A non-digit is dropped: "5x" is day 5 of the working month, and two non-digits give the
        // working day.
        const QString digits = DigitsOf(text);
        return Join(digits.isEmpty() ? w.day : digits, w.month, w.year);
    }
    case 3:
        // Odd lengths have a one-digit day: "503" is day 5, month 03.
        return Join(t.left(1), t.mid(1, 2), w.year);
    case 4:
        return Join(t.left(2), t.mid(2, 2), w.year);
    case 5:
        return Join(t.left(1), t.mid(1, 2), FullYear(text.mid(3, 2)));
    case 6:
        return Join(t.left(2), t.mid(2, 2), FullYear(text.mid(4, 2)));
    case 8:
        return Join(t.left(2), t.mid(2, 2), t.mid(4, 4));
    // Lengths 0, 7 and 9 or more end here.
    default:
        return text;
    }
}

std::optional<QDate> ShortDateValue(const QString& text, TDateTime workingDate) {
    const QStringView t(text);
    // These cuts fit lengths 4, 6 and 8; the odd lengths replace them below. A slash in a text of
    // an accepted length falls into one of the pieces, where NumberOf rejects it, so it needs no
    // test of its own.
    QStringView day = t.left(2);
    QStringView month = t.mid(2, 2);
    std::optional<int> year;
    switch (t.size()) {
    case 3:
    case 5:
        day = t.left(1);
        month = t.mid(1, 2);
        break;
    case 4:
    case 6:
        break;
    case 8:
        year = NumberOf(t.mid(4, 4));
        break;
    default:
        return std::nullopt;
    }
    if (t.size() == 5 || t.size() == 6) {
        const QStringView yy = t.right(2);
        if (const auto two = NumberOf(yy))
            year = (yy < QLatin1String("80") ? 2000 : 1900) + *two;
    } else if (t.size() < 5) {
        const QString& w = PartsOf(workingDate).year;
        // With a working year of another length, year stays empty and the result is nothing.
        if (w.size() == 4)
            year = NumberOf(w);
    }
    const auto d = NumberOf(day);
    const auto m = NumberOf(month);
    // Years the text path might read otherwise (a leading zero) take that path.
    if (!d || !m || !year || *year < 1000)
        return std::nullopt;
    // Day and month may be good numbers and still no date: "310224" asks for 31 February 2024 and
    // gives nothing.
    const QDate date(*year, *m, *d);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

QString CompleteDateTimeText(const QString& text, TDateTime workingDate, TDateTime now) {
    // A comma wins over a hyphen, so "5,10-30" is cut at the comma and its time part stays
    // "10-30".
    qsizetype mark = text.indexOf(QLatin1Char(','));
    if (mark < 0)
        mark = text.indexOf(QLatin1Char('-'));
    if (mark < 0)
        return CompleteShortDate(text, workingDate, now);
    return CompleteShortDate(text.left(mark), workingDate, now) + QLatin1Char(' ') +
           text.mid(mark + 1);
}
