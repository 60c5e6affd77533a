#pragma once

#include <QString>

class TDataSet;

// The condition on one column for a filter text in the users' short notation: "," or,
// "*" and, "a..b" ranges, a leading comparison, "?" contains and "¿" does not contain.
// The field of that name decides quoting and the default operator (text: prefix match,
// numbers and dates: equality). A Firebird dataset gets an SQL condition (day/month/year
// literals rewritten to ISO dates); any other dataset the same condition with the column
// in square brackets. Values always reach the condition quoted: apostrophes doubled, a
// number written bare only when it is a plain number. An empty text gives "".
QString BuildFilterWhere(TDataSet* dataSet, const QString& fieldName, const QString& column,
                         const QString& filterText, bool caseInsensitive);

// The condition that a column equals a value taken from data, never read as notation
// ("A,B" is that code, not A or B). Typed by the field: a text or date is quoted with its
// apostrophes doubled (a Firebird dataset's day/month/year dates rewritten to ISO); a number
// is written bare, and a value that is no plain number matches no row of a numeric column.
QString BuildLiteralWhere(TDataSet* dataSet, const QString& fieldName, const QString& column,
                          const QString& value);
