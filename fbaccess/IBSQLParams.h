#pragma once

#include <QString>
#include <QStringList>

// Named parameters of a statement text turned into the client's "?" placeholders.
//
// ":NAME", ":"quoted name"" and "?" mark parameters; marks inside string literals, quoted
// identifiers, /* */ and -- comments are text. In an EXECUTE BLOCK the marks after the
// word AS are the block's local variables and stay as written. Names are listed in the
// order of their marks, so a name used twice is listed twice; a quoted name keeps its
// double quotes (the descriptor area unquotes it, keeping blanks and case).
struct TPreprocessedSQL {
    QString Text;
    QStringList Names;
};

// Raises EIBClientError ibeSQLParseError for a text that ends inside a comment or a string,
// and for a bare "?" unless generateParamNames gives it the name "IBParam" + a counter
// from 0.
TPreprocessedSQL PreprocessSQL(const QString& sql, bool generateParamNames);
