/*
 * Checks the scanning of SQL text: stepping over strings, quoted identifiers and comments, finding
 * the bracket that closes another, splitting text into tokens and getting back the original text
 * of a token range. Positions in the text count from 1, while token indexes count from 0. The
 * section flags combine as bits and are shared by the skipper, the bracket search and the
 * tokenizer, so an unclosed string gives the same message from each of the three.
 */
#include "base/stringlist.h"
#include "base/vexutils.h"

#include "utils_support.h"

#include <gtest/gtest.h>

namespace {

// The specifications the data layer passes, written out.
const QString wordsAndParens = QStringLiteral("\"0: = \t\n\r\";\"1)()=\"");
// An entry is a type digit, then ':' or ')', then its delimiter characters. In "1)," the type is 1
// and the delimiter is the comma. Type 0 delimiters are dropped, type 1 delimiters come back as
// tokens of their own.
const QString wordsAndCommas = QStringLiteral("\"0: = \t\n\r\";\"1),\"");
const QString words = QStringLiteral("\"0: = \t\n\r\"");
// The same syntax with ':' in both entries: here the brackets after "1:" are the type 1
// delimiters.
const QString plainBlanksAndParens = QStringLiteral("\"0: =\t\n\r\";\"1:()\"");
// Commas and both brackets are of type 0 here, so the columns and values of an INSERT come out as
// bare words.
const QString insertWords = QStringLiteral("\"0),() \t\n\r\"");

TEST(SkipSQLQuotedTest, SkipsSectionsOfTheSelectedKinds) {
    // The position after a section is that of the first character behind it. "'it''s'" fills
    // positions 1 to 7, the doubled quote not closing it, so the scan ends at 8. A line comment
    // takes its line break along: in "-- c\nx" the break is at 5 and the scan ends at 6. With no
    // selected section at the position, or a position outside the text, the position stays as it
    // was.
    const struct {
        const char* text;
        int pos;
        int flags;
        int kind;
        int after;
    } cases[] = {
        {"'it''s' x", 1, sfString, skString, 8},
        {"'it''s'", 1, sfQuotedIdent, skNone, 1},
        {"a'b'", 2, sfString, skString, 5},
        {"\"id\" x", 1, sfQuotedIdent, skQuotedIdent, 5},
        {"/* a */x", 1, sfBlockComment, skBlockComment, 8},
        {"/*/ x */y", 1, sfBlockComment, skBlockComment, 9}, // "/*/" does not close
        {"/* ')' */y", 1, sfBlockComment | sfString, skBlockComment, 10},
        {"-- c\nx", 1, sfLineComment, skLineComment, 6},
        {"-- c", 1, sfLineComment, skLineComment, 5},
        {"-x", 1, sfLineComment, skNone, 1},
        {"/x", 1, sfBlockComment, skNone, 1},
        {"'x'", 0, sfAll, skNone, 0},
        {"'x'", 4, sfAll, skNone, 4},
        {"'x'", 1, sfAll, skString, 4},
    };
    for (const auto& c : cases) {
        // The position is both input and output, so the constant case needs a copy.
        int pos = c.pos;
        EXPECT_EQ(SkipSQLQuoted(QString::fromUtf8(c.text), pos, c.flags), c.kind) << c.text;
        EXPECT_EQ(pos, c.after) << c.text;
    }
}

TEST(SkipSQLQuotedTest, UnclosedSectionsRaise) {
    // In "'it''" the last two quotes stand for one quote inside the string, which therefore is
    // still open when the text ends.
    const struct {
        const char* text;
        int flags;
        const char* error;
    } cases[] = {
        {"'abc", sfString, "String abierto en ''abc'"},
        {"'it''", sfString, "String abierto en ''it'''"},
        {"\"abc", sfQuotedIdent, "Quoted string abierto en '\"abc'"},
        {"/* abc *", sfBlockComment, "Bloque de comentario abierto en '/* abc *'"},
    };
    for (const auto& c : cases) {
        int pos = 1;
        EXPECT_EQ(ErrorOf([&] { SkipSQLQuoted(QString::fromUtf8(c.text), pos, c.flags); }),
                  QString::fromUtf8(c.error));
    }
}

TEST(FindMatchingBracketTest, DepthCountsOutsideSkippedSections) {
    // The result is 0 when the search does not start on an opening bracket. In "(a('x)'))" the
    // bracket at 6 is inside a string: with sfString it is passed over and the match is at 9, but
    // with no flags it closes the inner bracket and the match moves to 8.
    const struct {
        const char* text;
        int start;
        bool skipBlanks;
        int flags;
        int expected;
    } cases[] = {
        {"(a(b)c)", 1, false, 0, 7},
        {"(a('x)'))", 1, false, sfString, 9},
        {"(a('x)'))", 1, false, 0, 8},
        {"(a /* ')' */ b)", 1, false, sfBlockComment | sfString, 15},
        {"(a -- )\n b)", 1, false, sfLineComment, 11},
        {" \t\n(x)", 1, true, 0, 6},
        {" (x)", 1, false, 0, 0},
        {"x(y)", 1, true, 0, 0},
        {"x(y)", 2, false, 0, 4},
        {"", 1, true, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindMatchingBracket(QString::fromUtf8(c.text), c.start, c.skipBlanks, c.flags),
                  c.expected)
            << c.text;
}

TEST(FindMatchingBracketTest, UnclosedAndTraced) {
    EXPECT_EQ(ErrorOf([] { FindMatchingBracket(QStringLiteral("(a(b)"), 1, false, 0); }),
              QStringLiteral("Paréntesis sin cerrar en '(a(b)'"));
    // The open string is reported rather than the open bracket, because the search meets it first.
    EXPECT_EQ(ErrorOf([] { FindMatchingBracket(QStringLiteral("(a 'x"), 1, false, sfString); }),
              QStringLiteral("String abierto en '(a 'x'"));
    TraceCapture trace;
    FindMatchingBracket(QStringLiteral("(a(b)c)"), 1, false, 0);
    FindMatchingBracket(QStringLiteral("x"), 1, false, 0); // nothing to trace
    EXPECT_EQ(trace.Messages(), QStringList{"FindMatchingBracket returns 7 for '(a(b)c)'"});
}

// The defaults let a row name just the options it changes. Designated initializers must follow the
// order of declaration, so moving a field here breaks rows that set it.
struct TokenizeCase {
    QString text;
    QString spec;
    QStringList tokens; // "text@position"
    // The input left untouched when tokenizing stops early; empty when the whole text was used.
    QString rest = QString();
    bool upper = false;
    bool trim = false;
    // A negative limit means no limit.
    int max = -1;
    // Section kinds kept whole as part of a token, so delimiters inside them do not split it.
    int keep = 0;
    // Section kinds left out of the result altogether.
    int skip = 0;
    // The token that ends the work. It is still listed itself, and is written as it looks after
    // upper-casing.
    QString stop = QString();
    bool keepEmpty = false;
};

// Puts text and position in one string, so that a single comparison checks both. The list and the
// rest are handed back for further checks.
QStringList Tokenize(const TokenizeCase& c, TStringList& list, QString& rest) {
    TokenizeStr(c.text, c.spec, c.upper, c.trim, c.max, list, c.keep, c.skip, c.stop, c.keepEmpty,
                rest);
    QStringList shown;
    for (int i = 0; i < list.Count(); ++i)
        shown << list[i] + QLatin1Char('@') + QString::number(TokenPosition(list, i));
    return shown;
}

TEST(TokenizeStrTest, DelimiterClassesOfTheCallersSpecifications) {
    // In "f(x) = 1" the '=' belongs to both entries of the specification and still comes back as a
    // token, at position 6.
    const TokenizeCase cases[] = {
        {.text = "a ( b )", .spec = wordsAndParens, .tokens = {"a@1", "(@2", "b@5", ")@6"}},
        {.text = "((", .spec = wordsAndParens, .tokens = {"(@1", "(@2"}},
        {.text = "f(x) = 1",
         .spec = wordsAndParens,
         .tokens = {"f@1", "(@2", "x@3", ")@4", "=@6", "1@8"}},
        {.text = "a  b\t\nc", .spec = words, .tokens = {"a@1", "b@4", "c@7"}},
        {.text = "a,b , c", .spec = wordsAndCommas, .tokens = {"a@1", ",@2", "b@3", ",@4", "c@7"}},
        {.text = "a(b) c",
         .spec = plainBlanksAndParens,
         .tokens = {"a@1", "(@2", "b@3", ")@4", "c@6"}},
        {.text = "INSERT INTO T (A, B)\r\nVALUES (1, 2)",
         .spec = insertWords,
         .tokens = {"INSERT@1", "INTO@8", "T@13", "A@16", "B@19", "VALUES@23", "1@31", "2@34"}},
        {.text = "a,b", .spec = "\"7:,\"", .tokens = {"a@1", "b@3"}}, // type 7 drops too
    };
    for (const auto& c : cases) {
        TStringList list;
        QString rest;
        EXPECT_EQ(Tokenize(c, list, rest), c.tokens) << c.text.toStdString();
        EXPECT_EQ(rest, QString()) << c.text.toStdString();
    }
}

TEST(TokenizeStrTest, OptionsEmptyTokensSectionsAndStops) {
    const QString comma = QStringLiteral("\"0:,\"");
    // An empty token has the position where its text would have begun: 3 in "a,,b", and also 3 in
    // "a,", one past the end. Trimming does not move positions: " b " starts at 5 with or without
    // its blanks. Upper-casing leaves a kept string such as 'abc' alone. A type 2 delimiter stops
    // the work and is dropped, so "a b;c d" leaves "c d".
    const TokenizeCase cases[] = {
        {.text = "a,,b", .spec = comma, .tokens = {"a@1", "@3", "b@4"}, .keepEmpty = true},
        {.text = "a,,b", .spec = comma, .tokens = {"a@1", "b@4"}},
        {.text = ",a", .spec = comma, .tokens = {"@1", "a@2"}, .keepEmpty = true},
        {.text = "a,", .spec = comma, .tokens = {"a@1", "@3"}, .keepEmpty = true},
        {.text = " a , b ", .spec = comma, .tokens = {"a@1", "b@5"}, .trim = true},
        {.text = " a , b ", .spec = comma, .tokens = {" a @1", " b @5"}},
        {.text = "select 'abc'",
         .spec = words,
         .tokens = {"SELECT@1", "'abc'@8"},
         .upper = true,
         .keep = sfString},
        {.text = "select \"Mi Tabla\" x",
         .spec = words,
         .tokens = {"select@1", "\"Mi Tabla\"@8", "x@19"},
         .keep = sfQuotedIdent},
        {.text = "a /* x */ b", .spec = words, .tokens = {"a@1", "b@11"}, .skip = sfBlockComment},
        {.text = "a -- x", .spec = words, .tokens = {"a@1"}, .skip = sfLineComment},
        {.text = "a b c d e",
         .spec = words,
         .tokens = {"a@1", "b@3", "c@5"},
         .rest = "d e",
         .max = 3},
        {.text = "select a from t",
         .spec = words,
         .tokens = {"SELECT@1", "A@8", "FROM@10"},
         .rest = "t",
         .upper = true,
         .stop = "FROM"},
        {.text = "a b;c d", .spec = "\"0: = \";\"2:;\"", .tokens = {"a@1", "b@3"}, .rest = "c d"},
        // At the limit no further empty token starts.
        {.text = "a(b",
         .spec = wordsAndParens,
         .tokens = {"a@1", "(@2"},
         .rest = "b",
         .max = 2,
         .keepEmpty = true},
    };
    for (const auto& c : cases) {
        TStringList list;
        QString rest;
        EXPECT_EQ(Tokenize(c, list, rest), c.tokens) << c.text.toStdString();
        EXPECT_EQ(rest, c.rest) << c.text.toStdString();
    }
}

// A caller that keeps tokenizing what is left passes one text as input and rest.
TEST(TokenizeStrTest, TheRestMayBeTheInputItself) {
    QString text = QStringLiteral("a b c d e");
    TStringList list;
    // Input and rest are the same variable, so the rest must not be written while the input is
    // still being read.
    TokenizeStr(text, words, false, false, 3, list, 0, 0, QString(), false, text);
    EXPECT_EQ(list.ToQStringList(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(TokenPosition(list, 2), 5);
    EXPECT_EQ(text, QStringLiteral("d e"));
}

TEST(TokenizeStrTest, SpecificationAndSectionErrors) {
    // A faulty specification leaves the list empty even if its first entry is good, whereas a
    // faulty text leaves the tokens found before the open section. The part in round brackets at
    // the end of a syntax error is what follows the faulty entry.
    const struct {
        QString text;
        QString spec;
        int kinds;
        const char* error;
        QStringList kept;
    } cases[] = {
        {"a",
         "\"0x,\"",
         0,
         "TokenizeStr: syntax error for parameter '0x,', missing ':' or ')' at position 2 ()",
         {}},
        {"a",
         "\"0:,\";\"1\";\"1:(\"",
         0,
         "TokenizeStr: syntax error for parameter '1', missing ':' or ')' at position 2 "
         "(\"1:(\")",
         {}},
        {"a", "\"x:,\"", 0, "TokenizeStr: wrong delimiter type for delimiter 'x:,'", {}},
        {"a 'b", words, sfString, "String abierto en 'a 'b'", {"a"}},
        {"a \"b", words, sfQuotedIdent, "Quoted string abierto en 'a \"b'", {"a"}},
        {"a /* b", words, sfBlockComment, "Bloque de comentario abierto en 'a /* b'", {"a"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        QString rest;
        EXPECT_EQ(ErrorOf([&] {
                      TokenizeStr(c.text, c.spec, false, false, -1, list, c.kinds, 0, QString(),
                                  false, rest);
                  }),
                  QString::fromUtf8(c.error));
        EXPECT_EQ(list.ToQStringList(), c.kept) << c.error;
    }
}

TEST(TokenizeStrTest, OriginalTextOfATokenRange) {
    const QString text = QStringLiteral("a ( b )");
    TStringList tokens;
    QString rest;
    TokenizeStr(text, wordsAndParens, false, false, -1, tokens, 0, 0, QString(), false, rest);
    // The indexes below rely on these four tokens, at positions 1, 3, 5 and 7.
    ASSERT_EQ(tokens.Count(), 4);
    // The range leaves out its end index, so 1 to 3 covers "(" and "b". The text starts right
    // after the token before the range, blank included, unless the last argument asks for it to be
    // trimmed.
    EXPECT_EQ(GetOriginalString(tokens, text, 1, 3, false), QStringLiteral(" ( b"));
    EXPECT_EQ(GetOriginalString(tokens, text, 1, 3, true), QStringLiteral("( b"));
    EXPECT_EQ(GetOriginalString(tokens, text, 0, 4, false), text);
    EXPECT_EQ(GetOriginalString(tokens, text, 3, 4, false), QStringLiteral(" )"));
    EXPECT_EQ(GetOriginalString(tokens, text, 4, 4, false), QString());
    // An empty range gives an empty text even where its indexes are beyond the list; the pairs
    // below, which are not empty, raise.
    EXPECT_EQ(GetOriginalString(tokens, text, 9, 9, false), QString());
    for (const auto& [from, to] : {std::pair{0, 5}, {-1, 2}, {4, 3}})
        EXPECT_EQ(ErrorOf([&] { GetOriginalString(tokens, text, from, to, false); }),
                  QStringLiteral("GetOriginalString list index out of bounds (fromIdx:%1/toIdx:%2) "
                                 "for 'a ( b )'")
                      .arg(from)
                      .arg(to));

    // The search is case sensitive and starts at the given index; a negative start counts as the
    // beginning.
    EXPECT_EQ(FindToken(tokens, QStringLiteral("("), 0), 1);
    EXPECT_EQ(FindToken(tokens, QStringLiteral("b"), 3), -1);
    EXPECT_EQ(FindToken(tokens, QStringLiteral("B"), 0), -1);
    EXPECT_EQ(FindToken(tokens, QStringLiteral(")"), -5), 3);
}

} // namespace
