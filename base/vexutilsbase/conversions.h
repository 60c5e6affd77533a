#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// The integral part plus the fractional part rounded to the decimals, halves to even
// (with 2 decimals 1.125 gives 1.12 and 1.375 gives 1.38).
double RoundDecimals(int decimals, double value);

// Two upper-case hexadecimal digits per byte, a CR LF after every lineWidth / 2 bytes
// (no line breaks when lineWidth is below 2).
QString BytesToHexText(const QByteArray& bytes, int lineWidth);

// Plain ASCII of a text: characters below 128 stay (without controls when replaceControls);
// with foldAccents the Spanish accented letters and ñ lose their marks; every other
// character becomes the replacement. With utf8 a surrogate pair is one character and a lone
// surrogate (text that was not valid UTF-8) ends the conversion with a warning in the trace.
// A character 0 ends the text.
QString StringToASCII(const QString& s, const QString& replacement, bool foldAccents, bool utf8,
                      bool replaceControls);

// Variant equality with arrays compared element by element.
bool VariantsEqual(const QVariant& a, const QVariant& b);

// The text converted to a variant of the template's type (see docs/text-helpers.md). Raises
// "Error al convertir ..." on failure unless silent, which gives an unassigned variant.
QVariant StringToVariant(const QString& text, const QVariant& templ, bool silent);
