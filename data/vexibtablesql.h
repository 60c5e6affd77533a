#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The texts with which the framework's table dataset rewrites the statements its access
// layer generates: the fixed-value exclusion, the descending order and the reduced insert.

// How an exclusion value is written.
enum class TExclusionKind { Text, Number, Date };

struct TExclusion {
    QString name;
    QString value;
    TExclusionKind kind = TExclusionKind::Text;
};

// One value for the condition: text quoted with its apostrophes doubled; a number bare
// when it reads as one (a decimal comma becomes a point), otherwise quoted like text, so
// an empty value gives a condition the server rejects instead of a broken statement; a
// date read as d/m/y as 'yyyy-mm-dd' (quoted like text when it does not read).
QString ExclusionValueText(const QString& value, TExclusionKind kind);
// "NAME=value" for each, joined with " AND ".
QString ExclusionCondition(const QList<TExclusion>& exclusions);
// Where the keyword first stands in the statement, its letters in any case; -1 when absent.
// Found in the text itself: upper-casing may change its length ("ß" becomes "SS").
qsizetype FindKeyword(const QString& select, QLatin1StringView keyword);
// The statement's text after its first "ORDER BY" and the character that follows it,
// without trailing blanks; empty when it has none.
QString OrderByTail(const QString& select);
// The select with the condition added before its ORDER BY: " where " + condition without a
// WHERE; with one, its own condition in parentheses + " and " + condition.
QString AddConditionToSelect(const QString& select, const QString& condition);
// The order list: each formatted index field, " DESC" after those named in descFields.
QString DescendingOrderList(const QStringList& indexFields, const QStringList& formattedFields,
                            const QStringList& descFields);
// The select ordered by the list: an existing ORDER BY and what follows it is replaced.
QString ReplaceOrderBy(const QString& select, const QString& orderList);
// "insert into TABLE (A,B) values (:A,:B)" with the names quoted as stored when needed;
// each constant (column, SQL literal) goes after the parameters with its literal.
QString ReducedInsertSQL(const QString& tableName, const QStringList& columns,
                         const QList<QPair<QString, QString>>& constants = {});
// A text as an SQL literal: between apostrophes, its own apostrophes doubled.
QString SQLLiteral(const QString& text);
