#pragma once

#include <QString>
#include <QVariant>

class TDataSet;

// Evaluates a dictionary condition against the dataset's current record and gives its value,
// normally a Boolean (a lone value gives that value; an empty text gives Unassigned).
//
// The language: comparisons (=, <>, <, <=, >, >=) and IN over fields, 'texts', numbers
// with "." as the decimal point, and groups in parentheses; AND, OR and NOT take the whole
// rest of the text as their right operand, so a AND b OR c is a AND (b OR c). A word that is
// a field of the dataset is its value (Null when null); any other word is a text as written;
// NULL, quoted or not, is Null. A NULL operand makes = and <> settle on nullness, < false,
// and counts below every value for <=, > and >=.
//
// Syntax errors raise Exception "Error de sintaxis para la condición '<condition>' ...",
// naming the group or the rest of the text where they were found. Comparing a text that is
// no number with a number raises EVariantError.
QVariant EvaluateCondition(TDataSet* dataSet, const QString& condition);
