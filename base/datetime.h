#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>

#include "base/clock.h"

// Date-times as the system computes with them: days since 1899-12-30, the time of day as
// the fraction. Negative values count back from that day with a positive fraction, as the
// run-time library does (-1.25 is 1899-12-29 06:00).
using TDateTime = double;

// Fixed formatting settings: the program never depends on the machine's locale.
struct TFormatSettings {
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ThousandSeparator = QLatin1Char('.');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dd/mm/yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // January first; Sunday first.
    std::array<QString, 12> ShortMonthNames{
        QStringLiteral("ene"), QStringLiteral("feb"), QStringLiteral("mar"), QStringLiteral("abr"),
        QStringLiteral("may"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
        QStringLiteral("sep"), QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dic")};
    std::array<QString, 12> LongMonthNames{
        QStringLiteral("enero"),   QStringLiteral("febrero"),   QStringLiteral("marzo"),
        QStringLiteral("abril"),   QStringLiteral("mayo"),      QStringLiteral("junio"),
        QStringLiteral("julio"),   QStringLiteral("agosto"),    QStringLiteral("septiembre"),
        QStringLiteral("octubre"), QStringLiteral("noviembre"), QStringLiteral("diciembre")};
    std::array<QString, 7> ShortDayNames{
        QStringLiteral("dom"), QStringLiteral("lun"), QStringLiteral("mar"), QStringLiteral("mié"),
        QStringLiteral("jue"), QStringLiteral("vie"), QStringLiteral("sáb")};
    std::array<QString, 7> LongDayNames{QStringLiteral("domingo"), QStringLiteral("lunes"),
                                        QStringLiteral("martes"),  QStringLiteral("miércoles"),
                                        QStringLiteral("jueves"),  QStringLiteral("viernes"),
                                        QStringLiteral("sábado")};
    // Two-digit years typed below the pivot are 20xx, the others 19xx (fixed, so that a
    // date typed today reads the same next year).
    int TwoDigitYearPivot = 50;
    // Format's %m: "1.234,50 €", "-1.234,50 €".
    QString CurrencyString = QStringLiteral("€");
    int CurrencyDecimals = 2;
};
const TFormatSettings& FormatSettings();

// Conversions. A QDateTime here is naive wall-clock time carried with Qt::UTC, so no time
// zone or daylight-saving rule ever shifts a stored value.
TDateTime DateTimeFromQDateTime(const QDateTime& dt);
TDateTime DateTimeFromQDate(const QDate& d);
TDateTime TimeFromQTime(const QTime& t);
QDateTime QDateTimeFromDateTime(TDateTime dt);
QDate QDateFromDateTime(TDateTime dt);
QTime QTimeFromDateTime(TDateTime dt);
QVariant VarFromDateTime(TDateTime dt); // a QDateTime variant

// Encode... raise EConvertError ("Invalid argument to date encode" / "... time encode").
// Decode... of a value outside the years 1..9999 give zeros, as the run time does; the
// QDate/QDateTime conversions give an invalid value there. The time is rounded to the
// nearest millisecond.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime* out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime* out);
void DecodeDate(TDateTime dt, int* year, int* month, int* day);
void DecodeTime(TDateTime dt, int* hour, int* min, int* sec, int* msec);
int DayOfWeek(TDateTime dt);                  // 1 = Sunday .. 7 = Saturday
TDateTime IncMonth(TDateTime dt, int months); // the day clamped to the month's last
// A date plus a time of day, with the rule for dates before 1899-12-30.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
bool IsLeapYear(int year);

// Now from the injectable clock of clock.h.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Pascal-style formatting: "yyyy/mm/dd hh:nn:ss.zzz", "dd/mm/yy", "mmmm", "ddd", quoted
// literals, "am/pm", "c", "t", "z"... with the fixed settings above.
QString FormatDateTime(const QString& format, TDateTime dt);
QString DateToStr(TDateTime dt);     // ShortDateFormat
QString TimeToStr(TDateTime dt);     // LongTimeFormat
QString DateTimeToStr(TDateTime dt); // date, and the time when not midnight

// Parsing in the fixed settings: "d/m/y" with "/", "-" or "." (two-digit years below 50 as
// 20xx; "d/m" is in the current year; a four-digit first number reads "y/m/d") with an
// optional time "h:n[:s[.zzz]]" and "AM"/"PM" after a blank. The seconds' fraction is
// read as a fraction (".5" is 500 ms). DateTime accepts a time alone. Blanks around the
// text are ignored. The Str... forms raise EConvertError ("'x' is not a valid date").
bool TryStrToDate(const QString& text, TDateTime* out);
bool TryStrToTime(const QString& text, TDateTime* out);
bool TryStrToDateTime(const QString& text, TDateTime* out);
TDateTime StrToDate(const QString& text);
TDateTime StrToTime(const QString& text);
TDateTime StrToDateTime(const QString& text);
