#pragma once

#include "data/parserselect/selectlexer.h"

// The part of a parser that the lexer writes to: a node list, a current value and the
// keyword table.
class TestLexerHost final : public TSelectLexerHost {
public:
    TParserOwnerList& NodeList() override { return nodes; }
    void SetCurrentValue(TParserBaseObject* v) override { value = v; }
    int KeywordIndex(QStringView upperWord) const override { return keywords.IndexOf(upperWord); }

    TParserOwnerList nodes;
    TParserBaseObject* value = nullptr;
    TSelectKeywords keywords{SelectKeywordTable()};
};
