/*
 * Feeds texts to SQL token lists and compares the tokens, positions, parenthesis levels, copies,
 * traces and errors with tables and hand-counted values. Brief() and LevelsOf() turn a list into
 * texts, so that a mismatch can be read in the failure message. Tokens are addressed by index from
 * 0; comments count as tokens, blanks do so only on request. Tokens and types are pointers into
 * their list, which therefore has to outlive their use. The last part builds small lists of its
 * own to compare two ways of trying patterns.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <random>

namespace {

struct TokenCase {
    const char* name;
    QString text;
    QStringList tokens; // Brief() of each token
};

// GoogleTest finds this overload through the namespace of the argument, so it has to stay beside
// TokenCase; otherwise a failing case is shown as raw bytes.
void PrintTo(const TokenCase& c, std::ostream* os) {
    *os << c.name;
}

class SqlTokenTable : public ::testing::TestWithParam<TokenCase> {};

TEST_P(SqlTokenTable, GivesTheTokens) {
    const TokenCase& c = GetParam();
    EXPECT_EQ(Brief(*SqlTokens(c.text)), c.tokens) << c.text.toStdString();
}

const TokenCase kTokenCases[] = {
    {"words_and_doubled_apostrophe",
     "select a, b from t where x = 'It''s'",
     {"IDENT select=>SELECT", "IDENT a=>A", "OP ,", "IDENT b=>B", "IDENT from=>FROM", "IDENT t=>T",
      "IDENT where=>WHERE", "IDENT x=>X", "OP =", "STRING 'It''s'=>It's"}},
    {"quoted_identifier_keeps_case",
     "\"My \"\"Col\"\"\" x",
     {"IDENT \"My \"\"Col\"\"\"=>My \"Col\"", "IDENT x=>X"}},
    {"empty_quoted_texts", "'' \"\" ''''", {"STRING ''=>", "IDENT \"\"=>", "STRING ''''=>'"}},
    {"sign_sticks_to_a_number", "a-1", {"IDENT a=>A", "NUMBER -1"}},
    {"blank_separates_the_sign", "a - 1", {"IDENT a=>A", "OP -", "NUMBER 1"}},
    {"numbers", "1.5 .5 +2 3.", {"NUMBER 1.5", "NUMBER .5", "NUMBER +2", "NUMBER 3."}},
    {"hex_number_upper_case", "0x1f", {"HNUMBER 0x1f=>0X1F"}},
    {"hex_string_is_ident_and_string", "x'1F'", {"IDENT x=>X", "STRING '1F'=>1F"}},
    {"slash_is_unknown_up_to_blank", "a/b c", {"IDENT a=>A", "UNKNOWN /b", "IDENT c=>C"}},
    {"line_comment_at_the_end_is_not_a_comment", "--x", {"OP -", "OP -", "IDENT x=>X"}},
    {"line_comment_keeps_its_line_feed", "-- c\nx", {"COMMENT -- c\n", "IDENT x=>X"}},
    {"line_comment_ends_at_the_first_line_feed",
     "a -- b\n-- c\nd",
     {"IDENT a=>A", "COMMENT -- b\n", "COMMENT -- c\n", "IDENT d=>D"}},
    {"block_comment", "/* a\n*/b", {"COMMENT /* a\n*/=> a\n", "IDENT b=>B"}},
    {"open_block_comment_is_unknown_slash", "/* open", {"UNKNOWN /", "OP *", "IDENT open=>OPEN"}},
    {"longest_operator_wins",
     "a<=b<>c||d^=e!<f>=g~>h",
     {"IDENT a=>A", "OP <=", "IDENT b=>B", "OP <>", "IDENT c=>C", "OP ||", "IDENT d=>D",
      "OP ^=", "IDENT e=>E", "OP !<", "IDENT f=>F", "OP >=", "IDENT g=>G", "OP ~>", "IDENT h=>H"}},
    {"dollar_in_identifiers", "rdb$db_key", {"IDENT rdb$db_key=>RDB$DB_KEY"}},
    {"parameters_and_brackets",
     "f(:p, ?)[1]",
     {"IDENT f=>F", "OP (", "OP :", "IDENT p=>P", "OP ,", "OP ?", "OP )", "OP [", "NUMBER 1",
      "OP ]"}},
    {"text_outside_latin1", "x = 'añ€'", {"IDENT x=>X", "OP =", "STRING 'añ€'=>añ€"}},
    {"empty_text", "", {}},
    {"white_space_only", " \t\r\n ", {}},
};

// The case name becomes part of the test name, so a new row needs a name that is unique in its
// table and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sql, SqlTokenTable, ::testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Reserved words and keywords are marked on unquoted words only.
TEST(SqlTokens, AttributesMarkWordsOfTheLanguage) {
    const auto list = SqlTokens("select count, \"SELECT\", first, t, 'FROM' from t");
    // FIRST is a keyword but not a reserved word and gets 2; SELECT, COUNT and FROM get 3. The
    // quoted "SELECT" and the string 'FROM' have the same Token as the reserved words, yet stay at
    // 0.
    const std::vector<std::pair<QString, int>> expected = {
        {"SELECT", 3}, {"COUNT", 3}, {",", 0}, {"SELECT", 0}, {",", 0},    {"FIRST", 2},
        {",", 0},      {"T", 0},     {",", 0}, {"FROM", 0},   {"FROM", 3}, {"T", 0}};
    ASSERT_EQ(list->Count(), int(expected.size()));
    for (int i = 0; i < list->Count(); ++i) {
        EXPECT_EQ((*list)[i]->Token, expected[size_t(i)].first) << i;
        EXPECT_EQ((*list)[i]->Attributes, expected[size_t(i)].second) << i;
    }
}

TEST(SqlTokens, DelimitedTokensKeepTheirDelimiters) {
    const auto list = SqlTokens("'a''b' \"q\" /*c*/ x");
    const QStringList prefixes = {(*list)[0]->Prefix, (*list)[1]->Prefix, (*list)[2]->Prefix,
                                  (*list)[3]->Prefix};
    const QStringList postfixes = {(*list)[0]->Postfix, (*list)[1]->Postfix, (*list)[2]->Postfix,
                                   (*list)[3]->Postfix};
    EXPECT_EQ(prefixes, QStringList({"'", "\"", "/*", ""}));
    EXPECT_EQ(postfixes, QStringList({"'", "\"", "*/", ""}));
    EXPECT_TRUE((*list)[0]->Delimited);
    EXPECT_FALSE((*list)[3]->Delimited);
}

TEST(SqlTokens, PositionsCountRowsColumnsAndEveryCharacter) {
    const auto list = SqlTokens("select a,\n  b\r\n c");
    // Row, column and position, counted from 1. The line feed is character 10 and two blanks
    // follow, so b is at 13, in column 3 of row 2. The pair \r\n takes two positions, 14 and 15,
    // but starts one row, which puts c at 17.
    const std::vector<TVexSourcePos> expected = {
        {1, 1, 1}, {1, 8, 8}, {1, 9, 9}, {2, 3, 13}, {3, 2, 17}};
    ASSERT_EQ(list->Count(), int(expected.size()));
    for (int i = 0; i < list->Count(); ++i) {
        const TVexSourcePos& pos = (*list)[i]->Position;
        EXPECT_EQ(pos, expected[size_t(i)])
            << i << ": " << pos.Row << "," << pos.Col << "," << pos.Pos;
    }
}

TEST(SqlTokens, WhiteSpaceTokensWhenAsked) {
    auto list = CreateSQLTokenList();
    list->ReturnWhitespaceTokens = true;
    list->Tokenize("a  b\n");
    EXPECT_EQ(Brief(*list), QStringList({"IDENT a=>A", "OP   ", "IDENT b=>B", "OP \n"}));
    EXPECT_TRUE((*list)[1]->IsWhitespace);
    EXPECT_FALSE((*list)[0]->IsWhitespace);
    EXPECT_EQ((*list)[2]->Position, (TVexSourcePos{1, 4, 4}));
}

// --- Levels ----------------------------------------------------------------------------

QStringList LevelsOf(const TVexTokenList& list) {
    // In "(a)(b)" the first item reads "( (:[0] close=2": an open parenthesis at depth 0 whose
    // partner has index 2. Indexes instead of pointers make the result comparable with a table and
    // with another list.
    QStringList items;
    for (int i = 0; i < list.Count(); ++i) {
        const TVexToken* t = list[i];
        QString item = t->Token + QLatin1Char(' ') + t->LevelsText();
        if (t->OpenToken())
            item += QStringLiteral(" open=%1").arg(t->OpenToken()->Index());
        if (t->CloseToken())
            item += QStringLiteral(" close=%1").arg(t->CloseToken()->Index());
        items << item;
    }
    return items;
}

struct LevelCase {
    const char* name;
    QString text;
    QStringList levels;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.name;
}

class SqlLevelTable : public ::testing::TestWithParam<LevelCase> {};

TEST_P(SqlLevelTable, RecordsDepthsAndPartners) {
    EXPECT_EQ(LevelsOf(*SqlTokens(GetParam().text)), GetParam().levels);
}

// An open parenthesis records the depth before it and a close one the depth after it, so partners
// carry the same number and the tokens directly between them one more. In "f(a, (b))" the inner
// pair is at 1 and B at 2. Depths may fall below zero: in ") ( x" the first token goes to -1, the
// second opens from there, and X is back at 0.
const LevelCase kLevelCases[] = {
    {"nested",
     "f(a, (b))",
     {"F (:[0]", "( (:[0] close=7", "A (:[1]", ", (:[1]", "( (:[1] close=6", "B (:[2]",
      ") (:[1] open=4", ") (:[0] open=1"}},
    {"siblings",
     "(a)(b)",
     {"( (:[0] close=2", "A (:[1]", ") (:[0] open=0", "( (:[0] close=5", "B (:[1]",
      ") (:[0] open=3"}},
    // A string literal or a quoted name that reads like a parenthesis opens nothing.
    {"literals_are_not_levels",
     "f('(', \")\") x",
     {"F (:[0]", "( (:[0] close=5", "( (:[1]", ", (:[1]", ") (:[1]", ") (:[0] open=1", "X (:[0]"}},
    {"unbalanced", ") ( x", {") (:[-1]", "( (:[-1]", "X (:[0]"}},
};

INSTANTIATE_TEST_SUITE_P(Sql, SqlLevelTable, ::testing::ValuesIn(kLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Partners are found in one pass; they must be the ones the backward search for the open
// token at the close token's depth finds.
TEST(SqlLevels, PartnersAgreeWithTheBackwardSearch) {
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(20240305);
    const char pieces[] = {'(', ')', 'x'};
    for (int round = 0; round < 200; ++round) {
        QString text;
        for (int i = 0; i < 40; ++i) {
            text += QLatin1Char(pieces[random() % 3]);
            text += QLatin1Char(' ');
        }
        auto list = SqlTokens(text);
        for (int i = 0; i < list->Count(); ++i) {
            TVexToken* token = (*list)[i];
            if (token->Token != QLatin1String(")"))
                continue;
            // Partners have equal depths, so the nearest "(" before i with this depth is the one
            // to expect. At i = 0 nothing comes before the token, and the search range would end
            // at -1.
            const int depth = token->Levels().front().Depth;
            TVexToken* expected =
                i == 0 ? nullptr
                       : list->FindTokenSeq(QStringLiteral("("), {{QStringLiteral("("), depth}}, 0,
                                            i - 1, true);
            ASSERT_EQ(token->OpenToken(), expected) << text.toStdString() << " at " << i;
        }
    }
}

TEST(SqlLevels, SettingAPartnerReleasesThePreviousOnes) {
    // A pair is linked from both sides, whichever setter is called. A new partner must therefore
    // clear the pointer of the old one, which would otherwise still name a token that is now
    // paired elsewhere.
    TVexToken open1, open2, close1, close2;
    close1.SetOpenToken(&open1);
    EXPECT_EQ(open1.CloseToken(), &close1);
    close1.SetOpenToken(&open2); // open1 is released
    EXPECT_EQ(open1.CloseToken(), nullptr);
    EXPECT_EQ(open2.CloseToken(), &close1);
    open2.SetCloseToken(&close2); // close1 is released
    EXPECT_EQ(close1.OpenToken(), nullptr);
    EXPECT_EQ(close2.OpenToken(), &open2);
    {
        // Destroyed at the end of the block while open1 lives on, so its destructor must clear
        // open1's pointer to it.
        TVexToken gone;
        gone.SetOpenToken(&open1);
    }
    EXPECT_EQ(open1.CloseToken(), nullptr);
}

TEST(SqlLevels, LevelsInTheNameToValueForm) {
    const auto list = SqlTokens("(a)");
    TVexVarSL levels;
    (*list)[1]->LevelsTo(levels);
    ASSERT_EQ(levels.Count(), 1);
    EXPECT_EQ(levels.Strings(0), "(");
    EXPECT_EQ(levels.GetValor(0), QVariant(1));
}

// --- Failures --------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    QString text;
    QString message;
    TVexSourcePos pos;
    int tokensBefore;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class SqlTokenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SqlTokenFailure, StopsWithThePlace) {
    const FailureCase& c = GetParam();
    auto list = CreateSQLTokenList();
    try {
        list->Tokenize(c.text);
        FAIL() << "no error";
    } catch (const EVexParser& e) {
        EXPECT_EQ(e.Message(), c.message);
        EXPECT_EQ(e.SourcePos(), c.pos);
    }
    EXPECT_EQ(list->Count(), c.tokensBefore);
}

// In "x\n 'abc" the apostrophe is character 4, after the word, the line feed and a blank, and x
// stays in the list as the one token before the failure. A long rest is cut to 17 characters and
// three dots: here the apostrophe and the letters a to p.
const FailureCase kFailureCases[] = {
    {"open_apostrophe_at_the_end",
     "x\n 'abc",
     "No matching token found for substring \"'abc\"",
     {2, 2, 4},
     1},
    {"long_rest_is_cut",
     "'abcdefghijklmnopqrstuvwxyz",
     "No matching token found for substring \"'abcdefghijklmnop...\"",
     {1, 1, 1},
     0},
};

INSTANTIATE_TEST_SUITE_P(Sql, SqlTokenFailure, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TokenListFailures, EmptyMatchIsRefused) {
    TVexTokenList list;
    // At the "a" of "abc" the pattern "x*" matches no characters at all. Accepting that would not
    // move the tokenizer forward, so it has to raise an error.
    list.AddTokenType(std::make_unique<TVexTokenType>(&list, "EMPTY", "", "", "", "x*", 0));
    try {
        list.Tokenize("abc");
        FAIL() << "no error";
    } catch (const EVexParser& e) {
        EXPECT_EQ(e.Message(), "Matched token of length 0");
    }
}

TEST(TokenListFailures, PatternThatDoesNotCompileFailsWhenFirstTried) {
    TVexTokenList list;
    // Setting the pattern is fine; it is compiled when the type is first tried.
    list.AddTokenType(std::make_unique<TVexTokenType>(&list, "BAD", "", "", "", "(a", 0));
    EXPECT_THROW(list.Tokenize("a"), ERegExpr);
}

TEST(TokenListFailures, IndexesOutOfRange) {
    // Two tokens (0 and 1) and six types (0 to 5): the indexes 2 and 6 are the first ones past the
    // end.
    const auto list = SqlTokens("a b");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { list->GetTokenType(6); }), "List index out of bounds (6)");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { list->Tokens(2); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { list->SubString(0, 2); }),
              "TVexTokenList.SubString(0,2): list index out of bounds!");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { list->SubString(-1, 0); }),
              "TVexTokenList.SubString(-1,0): list index out of bounds!");
}

// --- SubString, traces, copies -----------------------------------------------------------

TEST(TokenList, SubStringKeepsWhatLiesBetweenTokens) {
    // The comment is token 2, the comma 3 and b 4. The piece is cut from the input text with both
    // end tokens included, so blanks and comments return as written. An end before the start gives
    // an empty text, not an error.
    const auto list = SqlTokens("select a /* c */ ,\n b from t");
    EXPECT_EQ(list->SubString(1, 4), "a /* c */ ,\n b");
    EXPECT_EQ(list->SubString(4, 4), "b");
    EXPECT_EQ(list->SubString(3, 1), "");
}

TEST(TokenList, TraceStrings) {
    const auto list = SqlTokens("f('x')");
    EXPECT_EQ(list->TraceString(),
              "TVexTokenList(f('x'))\r\n  Tokens:"
              "\r\n    F[idx:0,pos:1,row:1,col:1] [f] (IDENT) ((:[0])"
              "\r\n    ([idx:1,pos:2,row:1,col:2] (OP) ((:[0]) (CloseToken: )[3])"
              "\r\n    x[idx:2,pos:3,row:1,col:3] ['x'] (STRING) ((:[1])"
              "\r\n    )[idx:3,pos:6,row:1,col:6] (OP) ((:[0]) (OpenToken: ([1])");
    EXPECT_EQ(list->GetTokenType(0)->TraceString(),
              "COMMENT de \"" + TVexRegExpr::QuoteMetaChars("/*") + "\" a \"" +
                  TVexRegExpr::QuoteMetaChars("*/") + "\" for \"(?-g)--.*\\n\"");
    EXPECT_EQ(list->GetTokenType(3)->TraceString(),
              "NUMBER for \"[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\"");
    EXPECT_EQ(TVexTokenType().TraceString(), "TVexTokenType");
}

TEST(TokenList, AssignCopiesTypesTokensAndPartners) {
    const auto source = SqlTokens("f(a) 'x'");
    TVexTokenList copy;
    copy.Assign(*source);
    EXPECT_EQ(copy.InputString(), source->InputString());
    EXPECT_EQ(Brief(copy), Brief(*source));
    EXPECT_EQ(LevelsOf(copy), LevelsOf(*source));
    ASSERT_EQ(copy.TokenTypeCount(), 6);
    // The source list owns the types added to it, so copied tokens must point to types of the
    // copy, and these back to the copy as their list.
    for (int i = 0; i < copy.Count(); ++i) {
        EXPECT_NE(copy[i]->TokenType, (*source)[i]->TokenType) << "types are the copy's own";
        EXPECT_EQ(copy[i]->TokenType->TokenList(), &copy);
    }
    EXPECT_EQ(copy.GetTokenType(1)->ClassName(), "TVexSQLTokenType");
    EXPECT_EQ(copy.TokenTypeOps()->Ops().size(), 33);
    EXPECT_EQ(copy.LevelTokens().Count(), 1);
}

TEST(TokenList, DefaultListHasPlainOperatorAndUnknownTypes) {
    TVexTokenList list;
    EXPECT_EQ(list.TokenTypeOps()->Name(), "TTOPS");
    EXPECT_EQ(list.TokenTypeOps()->Pattern(), "");
    EXPECT_EQ(list.TokenTypeUnknown()->Name(), "UNKNOWN");
    EXPECT_EQ(list.TokenTypeCount(), 0);
    EXPECT_EQ(list.LevelTokens().Count(), 0);
    list.Tokenize("");
    EXPECT_EQ(list.Count(), 0);
}

} // namespace

namespace {

// The tokenizer tries all plain patterns in one joint expression when it can; a pattern
// that refers to groups by number keeps it from joining, and each type is then tried alone.
// Both ways must give the same tokens.
std::unique_ptr<TVexTokenList> CustomTokens(bool joint) {
    auto list = std::make_unique<TVexTokenList>("OP", "(,),-,--,+", " ", 0);
    TVexTokenList* l = list.get();
    // The order of the types counts: an earlier one wins even if a later one would match more.
    // With AB before WORD, "abc" gives "ab" and an unknown "c", not one word.
    l->AddTokenType(std::make_unique<TVexTokenType>(l, "PAREN", "(", ")", "", "", 0));
    l->AddTokenType(std::make_unique<TVexTokenType>(l, "AB", "", "", "", "ab", 0));
    l->AddTokenType(std::make_unique<TVexTokenType>(l, "WORD", "", "", "", "a[a-z]+", 1));
    l->AddTokenType(std::make_unique<TVexTokenType>(l, "DASHES", "", "", "", "(?-g)-+x", 0));
    // Inside a joint expression \1 could mean a group of another type's pattern. This type comes
    // last, so the order in which the others are tried stays the same.
    if (!joint) // never matches, and numbers a group
        l->AddTokenType(std::make_unique<TVexTokenType>(l, "REF", "", "", "", "(\\x{1})\\1", 0));
    return list;
}

TEST(TokenListTrial, JointAndSeparateTrialsAgree) {
    const QString texts[] = {"abc ab (x) a", "ab+(ab)--x ---x", "( unclosed ab", "z?q ab",
                             "--",           "aZ abq"};
    for (const QString& text : texts) {
        auto joint = CustomTokens(true);
        auto separate = CustomTokens(false);
        const QString jointError = ErrorOf<EVexParser>([&] { joint->Tokenize(text); });
        const QString separateError = ErrorOf<EVexParser>([&] { separate->Tokenize(text); });
        EXPECT_EQ(Brief(*joint), Brief(*separate)) << text.toStdString();
        EXPECT_EQ(jointError, separateError) << text.toStdString();
    }
    // Agreement alone would also hold if both ways were wrong alike, so one result is written out.
    // DASHES takes "--x" although "--" is an operator, because types go before operators.
    auto list = CustomTokens(true);
    list->Tokenize("abc ab (x)--x");
    EXPECT_EQ(Brief(*list),
              QStringList({"AB ab", "UNKNOWN c", "AB ab", "PAREN (x)=>x", "DASHES --x"}));
}

} // namespace
