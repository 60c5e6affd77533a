/*
 * Drives the generated grammar and keeps the tree root it hands back. The grammar pulls each token
 * through NextToken, which runs the lexer and picks up the value that came in through
 * SetCurrentValue. The lexer is borrowed and must outlive the parse.
 */
#include "data/parserselect/selectparser.h"

#include <algorithm>

// The generated parse function (selectgrammar.y).
int RunSelectGrammar(TSelectParser* parser);

TSelectParser::TSelectParser(TSelectParserUserData* userData, const QString& sql,
                             TSelectLexer* lexer, const QStringList& keywords)
    : TLexerParserBase(userData), keywords_(keywords), keywordIndex_(keywords_) {
    Attach(sql, lexer);
}

TSelectParser::~TSelectParser() = default;

void TSelectParser::Reset(TSelectParserUserData* userData, const QString& sql,
                          TSelectLexer* lexer) {
    result_ = nullptr;
    value_ = nullptr;
    nodes_.Clear();
    SetUserData(userData);
    Attach(sql, lexer);
}

void TSelectParser::Attach(const QString& sql, TSelectLexer* lexer) {
    lexer_ = lexer;
    lookAhead_ = -1;
    lexer_->Attach(this, sql);
}

int TSelectParser::yyparse() {
    result_ = nullptr;
    return RunSelectGrammar(this);
}

int TSelectParser::NextToken(TParserBaseObject** value) {
    // Cleared first, so a token without a value gives the grammar null, not the previous token's.
    value_ = nullptr;
    lookAhead_ = std::max(lexer_->yylex(), 0);
    *value = value_;
    return lookAhead_;
}

void TSelectParser::SetResult(TParserBaseObject* root) {
    result_ = static_cast<TSelectExpr*>(root);
}
