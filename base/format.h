#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

// Pascal-style number formatting and parsing with the fixed settings of datetime.h
// (decimal ",", thousands ".").

// FormatFloat masks: "0", "#", ".", ",", "E+"/"E-", quoted literals and ";" sections,
// e.g. FormatFloat("#0.00#", 1.5) == "1,50".
QString FormatFloat(const QString& mask, double value);

// Shortest text that reads back as the same double (15 significant digits as the run
// time), with the decimal ",".
QString FloatToStr(double value);

// Format("%s %d %.5d %x %f %.2f %g %n %m %%", args): the run-time library's Format with
// index, "-" (left justify), width and precision, "*" taking them from the arguments.
// A mismatch between a directive and its argument raises EConvertError with the run
// time's message ("Format '%d' invalid or incompatible with argument").
QString Format(const QString& format, const QVariantList& args);

QString IntToStr(qint64 value);
QString IntToHex(quint64 value, int digits);

// Integer and float parsing. Str... raise EConvertError with the run time's texts
// ("'abc' is not a valid integer value", "'abc' is not a valid floating point value").
bool TryStrToInt(const QString& text, int* out);
bool TryStrToInt64(const QString& text, qint64* out);
bool TryStrToFloat(const QString& text, double* out);  // decimal "," (or ".")
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
double StrToFloat(const QString& text);
int StrToIntDef(const QString& text, int def);
