#pragma once

#include <QSet>
#include <QString>

#include <memory>

class TVexTokenList;

// The tokenizer's SQL configuration: operators, white space, comments, identifiers,
// numbers and string literals of Firebird's dialect 3, with "(" and ")" as the one level
// pair.

// Firebird's reserved words and keywords, upper case (shared, never changed).
const QSet<QString>& SQLReservedWords();
const QSet<QString>& SQLKeywords();

// A new token list with the SQL configuration, ready to tokenize.
std::unique_ptr<TVexTokenList> CreateSQLTokenList();

class TVexToken;
// A comment token of the SQL configuration (block or line comment).
bool IsSQLComment(const TVexToken* token);
