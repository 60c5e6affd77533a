#pragma once

#include "base/datetime.h"

#include <QDate>
#include <QString>

#include <optional>

// The text rules of the framework's field classes, apart from any field so that each can be
// checked on its own.

// A code as stored: trailing blanks and control characters removed, upper-cased (every
// letter, not only ASCII); a text that trims to nothing is only upper-cased.
QString CodeText(const QString& input);
// A code typed into a long text: upper-cased as it is.
QString MemoCodeText(const QString& input);
// "S" for "S", "SI", "SÍ" (any case) and "1"; "N" for anything else.
QString YesNoText(const QString& input);
// The form of a tax id to store: the normalised id when valid; when not, the corrected form
// if one exists and correct is set. Raises "El CIF/NIF introducido no es correcto." else.
QString TaxIdText(const QString& input, bool correct);
// Every character of a non-empty text as "*".
QString MaskedText(const QString& text);

// Whether the text gives hours and minutes: it holds "H" (any case) or ":".
bool HasHoursMark(const QString& text);
// Hours before the mark ("H" first, else ":") and minutes after it, as minutes; empty
// minutes count 0. Nothing when either part is not a number.
std::optional<qint64> HoursMinutesText(const QString& text);

// The six texts that stand for no date ("00/00/0000", "0/0/00" ...).
bool IsZeroDateText(const QString& text);
// A short date typed in a few characters, completed against the working date (and the
// current moment for "N"); texts that hold "/" or have no short form stay as they are.
QString CompleteShortDate(const QString& text, TDateTime workingDate, TDateTime now);
// The date a short text of digits completes to (CompleteShortDate), read without writing
// the completed text; nothing when the text has another form or the date is not valid,
// which the completed text then reports.
std::optional<QDate> ShortDateValue(const QString& text, TDateTime workingDate);
// A date and time typed as "date,time" (or "date-time"): the date part is completed and
// joined to the time with a blank; a text without either mark is completed whole.
QString CompleteDateTimeText(const QString& text, TDateTime workingDate, TDateTime now);
