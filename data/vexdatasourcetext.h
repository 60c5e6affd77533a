#pragma once

#include "data/vexdbdic.h"

#include <QList>
#include <QPair>
#include <QString>

// The texts the filtered data source writes, as plain functions.

// The select column a field reads, as a data source filters or sorts on it: the analysed
// column whose output name is the field's name (not the one at the field's index: the
// dictionary's positions move fields), written "correlation.column" (the table name when
// there is no correlation name, the column alone when there is neither). The field name
// when no column is found or the column has no name.
QString InternalColumnName(const TVexorFieldDescList& selectedFields, const QString& fieldName);

// A condition built for Firebird made fit for a plain dataset's filter: "NOT LIKE" becomes
// "<>" and then "LIKE" "=" (any case), and the "%" next to an apostrophe becomes "*".
QString PlainFilterText(const QString& condition);

// The value a filter condition (variables already replaced) gives as the field's default
// for new records: a plain value, without its leading "=", upper-cased for a code field;
// empty for any condition with an operator of the filter notation (ranges, comparisons,
// contains, alternatives, conjunctions), for the empty value "''" and for a text that the
// record initialisation would run as a procedure ("A:", "P:").
QString FilterDefaultValue(const QString& condition, bool codigo);

// The default for new records under a literal filter: the value itself, but none for a text
// that the record initialisation would run as a procedure ("A:", "P:").
QString LiteralDefaultValue(const QString& value);

// The literal form of a NAME=value pair of a window's code: "==" before the value (so the
// pair is written NAME===value). "==" means nothing in the filter notation, so a pair in
// the notation ("NAME==value", "NAME=<5") never reads as literal.
QString LiteralPairValue(const QString& value);
// True, with the value, when a pair's value is in the literal form.
bool ReadLiteralPairValue(const QString& pairValue, QString& value);

// The user's ORDER BY items: the columns joined with ",", each descending one followed by
// " DESC". Each entry is (column, ascending).
QString UserOrderBy(const QList<QPair<QString, bool>>& entries);
