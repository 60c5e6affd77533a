#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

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
QVariant VarFromDateTime(TDateTime dt);  // a QDateTime variant

TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError when invalid
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime* out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime* out);
void DecodeDate(TDateTime dt, int* year, int* month, int* day);
void DecodeTime(TDateTime dt, int* hour, int* min, int* sec, int* msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday .. 7 = Saturday
TDateTime IncMonth(TDateTime dt, int months);
bool IsLeapYear(int year);

// Now from the injectable clock of clock.h.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Pascal-style formatting: "yyyy/mm/dd hh:nn:ss.zzz", "dd/mm/yy", "mmmm", "ddd", quoted
// literals, "am/pm", "c", "t", "z"... with the fixed settings above.
QString FormatDateTime(const QString& format, TDateTime dt);
QString DateToStr(TDateTime dt);      // ShortDateFormat
QString TimeToStr(TDateTime dt);      // LongTimeFormat
QString DateTimeToStr(TDateTime dt);  // date, and the time when not midnight

// Parsing in the fixed settings: "d/m/y" (two-digit years below 50 as 20xx, as the run
// time does) with an optional time "h:n[:s[.z]]". The Str... forms raise EConvertError.
bool TryStrToDate(const QString& text, TDateTime* out);
bool TryStrToTime(const QString& text, TDateTime* out);
bool TryStrToDateTime(const QString& text, TDateTime* out);
TDateTime StrToDate(const QString& text);
TDateTime StrToTime(const QString& text);
TDateTime StrToDateTime(const QString& text);
