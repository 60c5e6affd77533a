#pragma once

#include "data/parserselect/selectlexer.h"
#include "data/parserselect/selecttree.h"

#include <QString>
#include <QStringList>

// The SELECT parser: a table-driven LALR(1) parser generated from selectgrammar.y. It asks
// the lexer for one token at a time, builds the tree in its node list and ends at the first
// token that cannot continue ("syntax error") or when its 1024-entry stacks are full
// ("yyparse stack overflow"). Nothing is caught: lexer and binding errors reach the caller.
//
//   TSelectParser parser(&userData, sql, &lexer, SelectKeywordTable());
//   parser.yyparse();
//   TSelectExpr* root = parser.Result(); // lives until the next Reset
class TSelectParser final : public TLexerParserBase, public TSelectLexerHost {
public:
    TSelectParser(TSelectParserUserData* userData, const QString& sql, TSelectLexer* lexer,
                  const QStringList& keywords);
    ~TSelectParser() override;

    // Frees the previous tree and attaches the lexer to the next statement; the keyword
    // list stays as built.
    void Reset(TSelectParserUserData* userData, const QString& sql, TSelectLexer* lexer);
    // 0 with the root in Result(); anything else raises.
    int yyparse();
    int Execute() override { return yyparse(); }
    TSelectExpr* Result() const { return result_; }

    TParserOwnerList& NodeList() override { return nodes_; }
    void SetCurrentValue(TParserBaseObject* value) override { value_ = value; }
    int KeywordIndex(QStringView upperWord) const override {
        return keywordIndex_.IndexOf(upperWord);
    }

    // For the grammar: the next token code and its value.
    int NextToken(TParserBaseObject** value);
    void SetResult(TParserBaseObject* root);

private:
    void Attach(const QString& sql, TSelectLexer* lexer);

    TParserBaseObject* value_ = nullptr;
    TSelectExpr* result_ = nullptr;
    TSelectLexer* lexer_ = nullptr;
    QStringList keywords_;
    TSelectKeywords keywordIndex_;
    int lookAhead_ = -1; // the last code read; -1 before the first
    TParserOwnerList nodes_;
};
