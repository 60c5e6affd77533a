#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Pascal-style number formatting and parsing with the fixed settings of datetime.h
// (decimal ",", thousands ".").

// FormatFloat masks: "0", "#", ".", ",", "E+"/"E-", quoted literals and ";" sections,
// e.g. FormatFloat("#0.00#", 1.5) == "1,50". Rounding is half away from zero on the value's
// 15 significant digits (1.005 with "0.00" gives "1,01"); a value that rounds to zero takes
// the zero section and never shows "-". An empty mask, and values from 1E18 on, give
// FloatToStr's text.
QString FormatFloat(const QString& mask, double value);

// The general form with 15 significant digits, as the run time writes it: "1,5", "0,0001",
// "1E-5", "1,23456789012346E15", "NAN", "INF", "-INF".
QString FloatToStr(double value);

// Format("%s %d %.5d %x %f %.2f %g %n %m %%", args): the run-time library's Format with
// index, "-" (left justify), width and precision, "*" taking them from the arguments.
// A mismatch between a directive and its argument raises EConvertError with the run
// time's message naming the whole format ("Format '%d' invalid or incompatible with
// argument"; "No argument for format '%s'"). %d/%u/%x take integer types only (a double
// raises); %e/%f/%g/%n/%m take doubles and integers; %s takes QString, QByteArray (Latin-1)
// and QChar. %p is not supported.
QString Format(const QString& format, const QVariantList& args);

QString IntToStr(qint64 value);
QString IntToHex(quint64 value, int digits);

// Integer and float parsing. Str... raise EConvertError with the run time's texts
// ("'abc' is not a valid integer value", "'abc' is not a valid floating point value").
// Blanks around the text are ignored; integers are decimal or hexadecimal after "$" or
// "0x"; a value outside the target type is an error, never wrapped.
bool TryStrToInt(const QString& text, int* out);
bool TryStrToInt64(const QString& text, qint64* out);
bool TryStrToFloat(const QString& text, double* out); // decimal "," (or ".")
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
double StrToFloat(const QString& text);
int StrToIntDef(const QString& text, int def);
