#pragma once

#include <QString>
#include <QStringList>

// Statement texts as the header/lines/detail window reads them.

// Whether the statement reads rows: its first word, after blanks, line breaks and leading
// comments, is SELECT or WITH (any case).
bool StatementReadsRows(const QString& sql);

// The parameters of a statement, each once (case aside), in order: ":name" and ":" with a
// quoted name, given without its quotes; quoted texts, quoted names and comments are skipped.
QStringList StatementParamNames(const QString& sql);

// The parameter (":name" or ":" with a quoted name) an argument is made of, blanks and
// comments around it aside; empty for any other argument.
QString PlainParamArgument(const QString& argument);

// The arguments of a call: the list is split at the commas outside quotes and brackets;
// each argument trimmed.
QStringList SplitArguments(const QString& list);

// The call of the procedure in the statement, found after the first FROM: its argument
// list between "(" and the matching ")"; each argument made of a parameter adds its name to
// names and the parameter is rewritten as ":" + the procedure's parameter at its position
// (it stays when there are fewer); other arguments stay as they are. The arguments are
// joined with ", ", an argument ending in a "--" comment with a line break after it. The
// statement comes back unchanged when the procedure has no argument list.
QString RewriteProcedureCall(const QString& sql, const QString& procedure,
                             const QStringList& procParams, QStringList& names);
