/*
 * Tests the layers below the token list one by one: regular expressions first, then single token
 * types, the operator type and the SQL word lists. A token type is built from expressions, either
 * a start and an end delimiter with escapes, or one plain pattern, and Match() turns the beginning
 * of a text into a token. Most types here are made without a list, which is enough for matching;
 * where the SQL definitions matter, they are taken from CreateSQLTokenList().
 */
#include "support.h"

#include <gtest/gtest.h>

namespace {

// --- The regular-expression engine -------------------------------------------------------

TEST(RegExpr, DialectInPcreTerms) {
    TVexRegMatch m;
    // (?-g): the shortest run up to a line feed; "." also takes line feeds.
    EXPECT_TRUE(TVexRegExpr("(?-g)--.*\\n").MatchAt(QString("--a\nb\n"), 0, &m));
    // The two dashes, the "a" and the first line feed. A greedy run would go on to the second line
    // feed and give 6.
    EXPECT_EQ(m.Length(), 4);
    EXPECT_TRUE(TVexRegExpr("(?-g)a.*(?g)b*").MatchAt(QString("a\nbb"), 0, &m));
    EXPECT_EQ(m.Length(), 1); // the first quantifier is lazy, the second greedy of nothing
    EXPECT_TRUE(TVexRegExpr("a.b").MatchAt(QString("a\nb"), 0, &m));
    // "^" is where matching starts, not the start of the text.
    EXPECT_TRUE(TVexRegExpr("^b").MatchAt(QString("ab"), 1, &m));
    EXPECT_FALSE(TVexRegExpr("^b").Search(QString("xab"), 0, &m));
    EXPECT_TRUE(TVexRegExpr("^b").Search(QString("xab"), 2, &m));
    // ... but not inside a class or escaped.
    EXPECT_TRUE(TVexRegExpr("[^a]").MatchAt(QString("b"), 0, &m));
    EXPECT_FALSE(TVexRegExpr("[^a]").MatchAt(QString("a"), 0, &m));
    EXPECT_TRUE(TVexRegExpr("[]^]").MatchAt(QString("^"), 0, &m));
    EXPECT_TRUE(TVexRegExpr("\\^").MatchAt(QString("^"), 0, &m));
}

TEST(RegExpr, AnchoredAndSearchingMatches) {
    TVexRegMatch m;
    EXPECT_FALSE(TVexRegExpr("b+").MatchAt(QString("abbc"), 0, &m));
    ASSERT_TRUE(TVexRegExpr("b+").MatchAt(QString("abbc"), 1, &m));
    EXPECT_EQ(m.Start(), 1);
    EXPECT_EQ(m.Length(), 2);
    // The pattern has the form the operator type uses below: blanks in group 1, then the
    // alternatives. Whether group 1 took part tells blanks from an operator: the match at 2 is a
    // blank, the one at 3 the comma.
    ASSERT_TRUE(TVexRegExpr("( +)|,").Search(QString("ab ,"), 0, &m));
    EXPECT_EQ(m.Start(), 2);
    EXPECT_EQ(m.GroupStart(1), 2);
    ASSERT_TRUE(TVexRegExpr("( +)|,").Search(QString("ab ,"), 3, &m));
    EXPECT_EQ(m.Start(), 3);
    EXPECT_FALSE(m.HasGroup(1));
}

TEST(RegExpr, LiteralsMatchAsWritten) {
    const QString text = "a.b*(c)";
    const TVexRegExpr literal(TVexRegExpr::QuoteMetaChars(text));
    TVexRegMatch m;
    EXPECT_TRUE(literal.MatchAt(QString("x") + text, 1, &m));
    EXPECT_EQ(m.Length(), text.size());
    EXPECT_FALSE(literal.MatchAt(QString("axb*(c)"), 0, &m));
    ASSERT_TRUE(literal.Search(QString("--") + text, 0, &m));
    EXPECT_EQ(m.Start(), 2);
    // The length has to be given, as the text would otherwise end at its NUL character.
    const QString withNul = QString::fromLatin1("a\0b", 3);
    EXPECT_TRUE(TVexRegExpr(TVexRegExpr::QuoteMetaChars(withNul)).MatchAt(withNul, 0, &m));
}

TEST(RegExpr, BadPatternRaisesAtFirstUse) {
    const TVexRegExpr bad("(a");
    TVexRegMatch m;
    EXPECT_THROW(bad.MatchAt(QString("a"), 0, &m), ERegExpr);
    // The message names the expression as written, place markers and all, and the offset.
    try {
        // The "%1" must survive in the message, so the pattern may not be taken for a format text.
        // Offset 3 is the end of the pattern, where the closing parenthesis is missed.
        TVexRegExpr("(%1").MatchAt(QString("a"), 0, &m);
        FAIL() << "no error";
    } catch (const ERegExpr& e) {
        EXPECT_TRUE(e.Message().startsWith("Invalid regular expression \"(%1\": "))
            << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(" at offset 3")) << e.Message().toStdString();
    }
}

// --- Token types -------------------------------------------------------------------------

TEST(TokenType, DelimitersAreLiteralUnlessParenthesised) {
    TVexTokenType type;
    // Outer parentheses mark an expression and are removed when it is stored. A single "(" has no
    // closing partner, so it counts as a literal and is quoted.
    type.SetStartPattern("(ab|cd)");
    EXPECT_EQ(type.StartPattern(), "ab|cd");
    type.SetStartPattern("(");
    EXPECT_EQ(type.StartPattern(), TVexRegExpr::QuoteMetaChars("("));
    type.SetEndPattern("*/");
    EXPECT_EQ(type.EndPattern(), TVexRegExpr::QuoteMetaChars("*/"));
    EXPECT_FALSE(type.IsEmpty());
    // A start without an end cannot match anything, so the type counts as empty until it gets a
    // plain pattern.
    type.SetEndPattern("");
    EXPECT_TRUE(type.IsEmpty());
    type.SetPattern("x");
    EXPECT_FALSE(type.IsEmpty());
    type.Clear();
    EXPECT_TRUE(type.IsEmpty());
    EXPECT_EQ(type.StartPattern(), "");
}

TEST(TokenType, EscapesAndCase) {
    TVexTokenType quotes(nullptr, "S", "'", "'", "''='", "", 1);
    EXPECT_EQ(quotes.Escapes(), QStringList({"''='"}));
    EXPECT_EQ(quotes.ApplyEscapes("it''s"), "IT'S");
    // An empty value keeps the character after the name.
    TVexTokenType backslash(nullptr, "B", "'", "'", "\\=", "", 0);
    EXPECT_EQ(backslash.ApplyEscapes("a\\'b\\\\c\\"), "a'b\\c");
    auto token = backslash.Match("'a\\'b' rest", false);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value, "'a\\'b'");
    EXPECT_EQ(token->Token, "a'b");
    // An entry without a name would match everywhere: it is left out.
    TVexTokenType noName(nullptr, "N", "'", "'", "=x", "", 0);
    EXPECT_EQ(noName.ApplyEscapes("ab"), "ab");
}

TEST(TokenType, WholeMatchesCoverTheText) {
    TVexTokenType quotes(nullptr, "S", "'", "'", "", "", 0);
    // With true the match must reach the end of the text, so the quote in the middle does not end
    // it, and Token comes out as "ab". "'a'b" does not end in a quote and gives no token that way;
    // with false it gives "'a'".
    auto token = quotes.Match("'a'b'", true); // goes on past the first end
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value, "'a'b'");
    EXPECT_EQ(token->Token, "ab");
    EXPECT_FALSE(quotes.Match("'a'b", true));
    token = quotes.Match("'a'b", false);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Value, "'a'");
    EXPECT_EQ(token->Position, TVexSourcePos());

    TVexTokenType word(nullptr, "W", "", "", "", "[a-z]+", 1);
    EXPECT_FALSE(word.Match("abc def", true));
    token = word.Match("abc", true);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->Token, "ABC");
}

TEST(TokenType, QuotedIdentifierKeepsCaseUnquotedIsUpperCase) {
    const auto list = CreateSQLTokenList();
    const TVexTokenType* ident = list->GetTokenType(1);
    EXPECT_EQ(ident->Match("\"aB\" x", false)->Token, "aB");
    EXPECT_EQ(ident->Match("aB x", false)->Token, "AB");
}

TEST(TokenType, AssignCopiesAllButTheName) {
    TVexTokenType source(nullptr, "S", "'", "'", "''='", "x+", 2);
    TVexTokenType copy(nullptr, "C", "", "", "", "", 0);
    copy.Assign(source);
    EXPECT_EQ(copy.Name(), "C");
    EXPECT_EQ(copy.StartPattern(), source.StartPattern());
    EXPECT_EQ(copy.EndPattern(), source.EndPattern());
    EXPECT_EQ(copy.Escapes(), source.Escapes());
    EXPECT_EQ(copy.Pattern(), "x+");
    EXPECT_EQ(copy.CharCase(), 2);
}

TEST(TokenTypeOps, OperatorsComeBeforeTheirPrefixes) {
    const auto list = CreateSQLTokenList();
    const TVexTokenTypeOps* ops = list->TokenTypeOps();
    ASSERT_EQ(ops->Ops().size(), 33);
    const QStringList all = ops->Ops();
    for (const QString& op : all) {
        for (const QString& longer : all) {
            // Alternatives are tried from left to right and the first that fits wins. If "<" stood
            // before "<=", the longer operator would be cut in two.
            if (longer != op && longer.startsWith(op)) {
                EXPECT_LT(all.indexOf(longer), all.indexOf(op)) << longer.toStdString();
            }
        }
    }
    QStringList escaped;
    for (const QString& op : all)
        escaped << TVexRegExpr::QuoteMetaChars(op);
    EXPECT_EQ(ops->OpsPattern(), escaped);
    EXPECT_EQ(ops->WhitespacePattern(), "[" + TVexRegExpr::QuoteMetaChars(" \t\n\r") + "]+");
    EXPECT_EQ(ops->Pattern(), "(" + ops->WhitespacePattern() + ")|" + escaped.join('|'));
}

TEST(TokenTypeOps, WhitespacePatternForms) {
    // Parentheses make the blanks an expression, stored without them; a plain list of characters
    // becomes a quoted class, as in the test above.
    TVexTokenTypeOps ops(nullptr, "OPS", "+", "(\\s+)", 0);
    EXPECT_EQ(ops.WhitespacePattern(), "\\s+");
    EXPECT_EQ(ops.Pattern(), "(\\s+)|\\+");
    ops.SetWhitespacePattern("");
    EXPECT_EQ(ops.Pattern(), "\\+");
    ops.SetOps("-,+,-");
    EXPECT_EQ(ops.Ops().size(), 2); // duplicates ignored
    ops.SetOpsPattern({"x"});
    EXPECT_EQ(ops.Pattern(), "x");
    ops.Clear();
    EXPECT_EQ(ops.Ops().size(), 0);
    EXPECT_EQ(ops.Pattern(), "");
}

TEST(SQLTokenType, WordLists) {
    TVexSQLTokenType type;
    // The sizes are fixed on purpose: a word added to or lost from a list shows up here and needs
    // a new number.
    EXPECT_EQ(type.ReservedWords().size(), 170);
    EXPECT_EQ(type.Keywords().size(), 345);
    EXPECT_TRUE(type.IsReservedWord("select"));
    EXPECT_TRUE(type.IsReservedWord("RDB$DB_KEY"));
    EXPECT_FALSE(type.IsReservedWord("FIRST"));
    EXPECT_TRUE(type.IsKeyword("first"));
    EXPECT_FALSE(type.IsKeyword("CLIENTE"));
}

} // namespace
