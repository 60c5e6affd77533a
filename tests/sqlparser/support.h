#pragma once

#include "fbaccess/vexsqlparser.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

// Failure messages show lists of texts as text too.
inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '[' << texts.join(QStringLiteral(" | ")).toStdString() << ']';
}

// The SQL token list of a text.
inline std::unique_ptr<TVexTokenList> SqlTokens(const QString& text) {
    auto list = CreateSQLTokenList();
    list->Tokenize(text);
    return list;
}

// One token as "TYPE Value=>Token": "=>Token" only when the two differ.
inline QString Brief(const TVexToken& token) {
    QString s = (token.TokenType ? token.TokenType->Name() : QStringLiteral("?")) +
                QLatin1Char(' ') + token.Value;
    if (token.Token != token.Value)
        s += QStringLiteral("=>") + token.Token;
    return s;
}

inline QStringList Brief(const TVexTokenList& list) {
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items << Brief(*list[i]);
    return items;
}
