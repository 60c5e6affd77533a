/*
 * Fixes the exact results of the text helpers for quoting, name=value pairs, joining, token and
 * word extraction, and small clean-ups such as truncation. Most tests are tables of input and
 * expected output, where a null QChar stands for "no quote character". The token and word takers
 * consume their text argument, so those tests check what remains as well as what was taken. Error
 * messages are compared in full, including the call arguments they quote.
 */
#include "base/vexutils.h"

#include "utils_support.h"

#include <gtest/gtest.h>

namespace {

// The quote mark shared by the tables; rows with QChar() instead turn quoting off.
const QChar Q = QLatin1Char('"');

TEST(QuotingTest, IsQuotedTextNeedsOuterQuotesAndDoubledInnerOnes) {
    // Between the outer marks each quote must be part of a pair. Three marks in a row fail because
    // the middle one stands alone, while two marks are a valid empty text.
    const struct {
        const char* text;
        bool quoted;
    } cases[] = {
        {"\"ab\"", true}, {"\"a\"\"b\"", true}, {"\"x\"\"\"", true}, // x" quoted
        {"\"\"", true},   {"\"a\"b\"", false},  {"\"\"\"", false},
        {"\"", false},    {"ab", false},        {"\"ab", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsQuotedText(QString::fromUtf8(c.text), Q), c.quoted) << c.text;
}

TEST(QuotingTest, QuoteIfNeededQuotesOnlyTextsWithQuoteOrSeparator) {
    // With an empty separator just the quote mark itself can trigger quoting, so "a;b" stays as it
    // is but a\"b is wrapped and its inner mark doubled. Without a quote character nothing
    // changes.
    const struct {
        const char* text;
        QChar quote;
        const char* sep;
        const char* expected;
    } cases[] = {
        {"a;b", Q, ";", "\"a;b\""},         {"ab", Q, ";", "ab"},
        {"\"a;b\"", Q, ";", "\"a;b\""}, // already quoted
        {"a\"b", Q, "", "\"a\"\"b\""},      {"x\"", Q, ";", "\"x\"\"\""},
        {"\"x\"\"\"", Q, ";", "\"x\"\"\""}, // stays quoted once
        {"a;b", QChar(), ";", "a;b"},       {"a;b", Q, "", "a;b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteIfNeeded(QString::fromUtf8(c.text), c.quote, QString::fromUtf8(c.sep)),
                  QString::fromUtf8(c.expected))
            << c.text;
}

// Unlike QuoteIfNeeded, a text that already looks quoted is quoted again.
TEST(QuotingTest, QuoteTokenQuotesEveryTextWithQuoteOrSeparator) {
    // Both marks of the input are doubled and an outer pair is added, so three characters become
    // seven.
    EXPECT_EQ(QuoteToken(QStringLiteral("\"a\""), Q, QStringLiteral(";")),
              QStringLiteral("\"\"\"a\"\"\""));
    EXPECT_EQ(QuoteToken(QStringLiteral("a;b"), Q, QStringLiteral(";")), QStringLiteral("\"a;b\""));
    EXPECT_EQ(QuoteToken(QStringLiteral("ab"), Q, QStringLiteral(";")), QStringLiteral("ab"));
}

TEST(QuotingTest, DequoteStripAndQuotedNameEnd) {
    const TCharSet both("\"'");
    // Dequoting also undoes the doubling: the two inner marks come back as one.
    EXPECT_EQ(DequoteText(QStringLiteral("\"a\"\"b\""), both), QStringLiteral("a\"b"));
    EXPECT_EQ(DequoteText(QStringLiteral("'x'"), both), QStringLiteral("x"));
    // The lone mark after the a ends the quoted part, and the rest is dropped.
    EXPECT_EQ(DequoteText(QStringLiteral("\"a\"b\""), both), QStringLiteral("a"));
    // The closing mark must be the same character as the opening one, otherwise the text comes
    // back whole; being in the set is not enough.
    EXPECT_EQ(DequoteText(QStringLiteral("\"ab'"), both), QStringLiteral("\"ab'"));
    EXPECT_EQ(DequoteText(QStringLiteral("\""), both), QStringLiteral("\""));
    EXPECT_EQ(DequoteText(QStringLiteral("\"ab\""), TCharSet("'")), QStringLiteral("\"ab\""));

    EXPECT_EQ(StripQuotes(QStringLiteral("'a'")), QStringLiteral("a"));
    // Unlike DequoteText, this removes just the outer pair and leaves inner doubled marks doubled.
    EXPECT_EQ(StripQuotes(QStringLiteral("\"a\"\"b\"")), QStringLiteral("a\"\"b"));
    EXPECT_EQ(StripQuotes(QStringLiteral("'a\"")), QStringLiteral("'a\""));

    // The result is the position of the "=" after the quoted name, counted from 1: quote, a,
    // quote, then "=" as the fourth character.
    EXPECT_EQ(QuotedNameEnd(QStringLiteral("\"a\"=b"), both), 4);
    EXPECT_EQ(QuotedNameEnd(QStringLiteral("\"a\"\"b\"=c"), both), 7);
    // Zero stands for "no quoted name": the text does not begin with a quote, the quote is not
    // closed, or the quote set is empty.
    EXPECT_EQ(QuotedNameEnd(QStringLiteral("a=b"), both), 0);
    EXPECT_EQ(QuotedNameEnd(QStringLiteral("\"abc"), both), 0);
    EXPECT_EQ(QuotedNameEnd(QStringLiteral("\"a\""), TCharSet()), 0);
}

TEST(PairTest, NameAndValueOfPlainAndQuotedItems) {
    // Name and value must agree on where the pair splits. An "=" inside a quoted name does not
    // count, so "\"a=b\"=c" splits at the second one, and both halves lose their quotes. In the
    // \"ab\"x=1 row no split is found, so the whole text is the name and the value is empty.
    const struct {
        const char* text;
        const char* quotes;
        const char* name;
        const char* value;
    } cases[] = {
        {"a=b", "", "a", "b"},
        {"a", "", "a", ""},
        {"a=b=c", "", "a", "b=c"},
        {"=v", "", "", "v"},
        {"\"a=b\"=c", "\"", "a=b", "c"},
        {"\"ab\"x=1", "\"", "\"ab\"x=1", ""}, // the quote is not followed by "="
        {"\"a;b\"=\"x\"", "\"", "a;b", "x"},
        {"'a'=1", "\"'", "a", "1"},
        {"\"open=1", "\"", "\"open", "1"}, // never closed: the first "=" counts
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TCharSet quotes(c.quotes);
        EXPECT_EQ(GetPairName(text, quotes), QString::fromUtf8(c.name)) << c.text;
        EXPECT_EQ(GetPairValue(text, quotes), QString::fromUtf8(c.value)) << c.text;
    }
}

TEST(JoinTest, EmptyPartsNeverGiveASeparator) {
    // With a quote character each part is quoted separately if it contains the separator, so "a;x"
    // and "b" can be told apart again after joining. With QChar() they run together as "a;x;b".
    const struct {
        const char* a;
        const char* b;
        QChar quote;
        const char* expected;
    } cases[] = {
        {"", "b", QChar(), "b"},
        {"a", "", QChar(), "a"},
        {"a", "b", QChar(), "a;b"},
        {"a;x", "b", QChar(), "a;x;b"},
        {"a;x", "b", Q, "\"a;x\";b"},
        {"a", "b;c", Q, "a;\"b;c\""},
        {"", "", Q, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinTokens(QString::fromUtf8(c.a), QString::fromUtf8(c.b), QStringLiteral(";"),
                             c.quote),
                  QString::fromUtf8(c.expected))
            << c.a << " + " << c.b;
}

TEST(JoinTest, AddTokenQuotesTheTokenButNeverTheList) {
    // The left side is an already built list, so its separators must stay active; quoting it would
    // turn two tokens into one.
    EXPECT_EQ(AddToken(QStringLiteral("a;b"), QStringLiteral("c;d"), QStringLiteral(";"), Q),
              QStringLiteral("a;b;\"c;d\""));
    EXPECT_EQ(AddToken(QString(), QStringLiteral("x"), QStringLiteral(";"), Q),
              QStringLiteral("x"));
    EXPECT_EQ(AppendToken(QStringLiteral("2024"), QStringLiteral("x"), QStringLiteral("/")),
              QStringLiteral("2024/x"));
    // The empty third element adds neither text nor a trailing separator, and "b;c" is quoted so
    // that it still reads as one element.
    EXPECT_EQ(StringArrayToText({QStringLiteral("a"), QStringLiteral("b;c"), QString()}),
              QStringLiteral("[a;\"b;c\"]"));
    EXPECT_EQ(StringArrayToText({}), QStringLiteral("[]"));
    EXPECT_EQ(CharSetToHex(TCharSet(";")), QStringLiteral("3B"));
    // Two hex digits per character in ascending code order, whatever order the set was written in.
    EXPECT_EQ(CharSetToHex(TCharSet(";,\n")), QStringLiteral("0A2C3B"));
    EXPECT_EQ(CharSetToHex(TCharSet()), QString());
}

// Takes every token off the text: "token|rest" for each call that returned true.
QStringList TakeAll(QString s, const std::function<bool(QString&, QString&)>& take) {
    QStringList steps;
    QString token;
    // Ends when take returns false, so a working take has to shorten s on each successful call. s
    // is a copy, which leaves the caller's text alone.
    while (take(s, token))
        steps << token + QLatin1Char('|') + s;
    return steps;
}

TEST(GetTokenSTest, TakesPlainAndQuotedTokens) {
    // A delimiter is matched as a whole, so "||" is one separator and not two. The row ";a" shows
    // that an empty token can come with a true result: callers must stop on the return value, not
    // on an empty token.
    const struct {
        const char* text;
        const char* delim;
        QChar quote;
        QStringList steps;
    } cases[] = {
        {"a;b;c", ";", Q, {"a|b;c", "b|c", "c|"}},
        {"\"x;y\";z", ";", Q, {"x;y|z", "z|"}},
        {"\"x\";z", ";", Q, {"x|z", "z|"}},
        {"\"a\"\"b\";c", ";", Q, {"a\"b|c", "c|"}},
        {";a", ";", Q, {"|a", "a|"}},
        {"a||b", "||", QChar(), {"a|b", "b|"}},
        {"\"a\";b", ";", QChar(), {"\"a\"|b", "b|"}}, // no quote character
    };
    for (const auto& c : cases) {
        const QString delim = QString::fromUtf8(c.delim);
        EXPECT_EQ(TakeAll(QString::fromUtf8(c.text),
                          [&](QString& s, QString& t) { return GetTokenS(s, t, delim, c.quote); }),
                  c.steps)
            << c.text;
    }
    QString empty;
    QString token = QStringLiteral("old");
    // An exhausted text gives false and also clears the token, so the old value cannot be mistaken
    // for a new one.
    EXPECT_FALSE(GetTokenS(empty, token, QStringLiteral(";"), Q));
    EXPECT_TRUE(token.isEmpty());
}

TEST(GetTokenSTest, UnterminatedTokensAndEmptyDelimiterNameTheCall) {
    // The first argument in the message is cut to 20 characters, dots included: the opening quote,
    // a to p and "...". The token collected so far is shown in full at the end. In the first row
    // the closing quote is followed by z, neither the delimiter nor the end of the text.
    const struct {
        QString text;
        const char* delim;
        const char* error;
    } cases[] = {
        {QStringLiteral("\"x\"z;w"), ";", "GetTokenS(\"x\"z;w,;): token sin terminar(x)"},
        {QStringLiteral("\"xyz"), ";", "GetTokenS(\"xyz,;): token sin terminar(xyz)"},
        {QStringLiteral("\"abcdefghijklmnopqrstuvwxyz"), ";",
         "GetTokenS(\"abcdefghijklmnop...,;): token sin terminar(abcdefghijklmnopqrstuvwxyz)"},
        // An empty delimiter would give empty tokens for ever and leave the text as it was.
        {QStringLiteral("a;b"), "", "GetTokenS(a;b,): delimitador vacío"},
    };
    for (const auto& c : cases) {
        // The call takes its text by reference and the row is const, so it works on a copy.
        QString s = c.text;
        QString token;
        EXPECT_EQ(ErrorOf([&] { GetTokenS(s, token, QString::fromUtf8(c.delim), Q); }),
                  QString::fromUtf8(c.error));
    }
}

TEST(GetTokenS2Test, SeveralDelimitersInOrderAndSeveralQuotes) {
    const TCharSet quotes("\"'");
    // List order decides, not length: with ";" before ";;" the text "a;;b" gives a, an empty token
    // and b, while the reverse order gives just a and b. Quotes may differ from token to token,
    // and those of the remaining text stay until their token is taken.
    const struct {
        const char* text;
        QStringList delims;
        QStringList steps;
    } cases[] = {
        {"a;b||c", {"||", ";"}, {"a|b||c", "b|c", "c|"}},
        {"a;;b", {";", ";;"}, {"a|;b", "|b", "b|"}}, // the first delimiter that matches
        {"a;;b", {";;", ";"}, {"a|b", "b|"}},
        {"'x;y'||\"z\"", {"||"}, {"x;y|\"z\"", "z|"}},
        {"a;b", {}, {"a|b", "b|"}}, // no delimiters: ";"
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            TakeAll(QString::fromUtf8(c.text),
                    [&](QString& s, QString& t) { return GetTokenS2(s, t, c.delims, quotes); }),
            c.steps)
            << c.text;
}

TEST(GetTokenS2Test, EmptyDelimiterAndUnterminatedToken) {
    const TCharSet quotes("\"'");
    QString s = QStringLiteral("a;b");
    QString token;
    // At the letter a the ";" does not match, so the empty delimiter is tried next and refused.
    // The message shows the delimiters in the bracketed form of StringArrayToText, where the empty
    // one leaves no trace, and the quote set as hex codes 22 and 27.
    EXPECT_EQ(ErrorOf([&] {
                  GetTokenS2(s, token, {QStringLiteral(";"), QString()}, quotes);
              }),
              QStringLiteral("GetTokenS2(a;b,[\";\"],2227): delimitador vacío"));
    // Reached only when the earlier delimiters do not match.
    s = QStringLiteral(";b");
    // Here ";" matches at the first character, so the empty delimiter is not reached and the call
    // succeeds with an empty token.
    EXPECT_TRUE(GetTokenS2(s, token, {QStringLiteral(";"), QString()}, quotes));
    s = QStringLiteral("'abc");
    EXPECT_EQ(ErrorOf([&] { GetTokenS2(s, token, {QStringLiteral("|")}, TCharSet("'")); }),
              QStringLiteral("GetTokenS2('abc,[|],27): token sin terminar(abc)"));
}

TEST(WordsTest, CountAndExtractWithAndWithoutEmptyWords) {
    // Keeping empty words makes the count one more than the number of delimiters: four in ";a;;b;"
    // give five words, and an empty text still has one. Without them, runs of delimiters and those
    // at the ends count for nothing.
    const struct {
        const char* text;
        const char* delims;
        bool keepEmpty;
        int count;
        QStringList words; // ExtractWord 1 .. count + 1
    } cases[] = {
        {";a;;b;", ";", false, 2, {"a", "b", ""}},
        {";a;;b;", ";", true, 5, {"", "a", "", "b", "", ""}},
        {"", ";", true, 1, {"", ""}},
        {"", ";", false, 0, {""}},
        {"a b,c", " ,", false, 3, {"a", "b", "c", ""}},
        {"ab", ";", true, 1, {"ab", ""}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TCharSet delims(c.delims);
        EXPECT_EQ(WordCount(text, delims, c.keepEmpty), c.count) << c.text << c.keepEmpty;
        // Goes one word past the count on purpose: asking beyond the last word must give an empty
        // text.
        for (int n = 1; n <= c.words.size(); ++n)
            EXPECT_EQ(ExtractWord(text, n, delims, c.keepEmpty), c.words[n - 1])
                << c.text << " word " << n;
    }
    // Words are numbered from 1, so 0 is out of range and also gives an empty text.
    EXPECT_EQ(ExtractWord(QStringLiteral("a;b"), 0, TCharSet(";"), false), QString());
}

TEST(WordsTest, PositionAndNextWord) {
    // Positions count non-empty words alone, which makes c the second. Zero means not found, and
    // the comparison respects case.
    EXPECT_EQ(WordPosition(QStringLiteral(";a;;c"), QStringLiteral("c"), TCharSet(";")), 2);
    EXPECT_EQ(WordPosition(QStringLiteral("a;B"), QStringLiteral("b"), TCharSet(";")), 0);
    EXPECT_EQ(WordPosition(QStringLiteral("a;b"), QStringLiteral("x"), TCharSet(";")), 0);

    // The delimiter after the word is removed with it, so "a," leaves nothing. A leading delimiter
    // is not skipped: ",x" first gives an empty word, still with a true result.
    const struct {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {{"a,b", "a", "b"}, {"a,", "a", ""}, {"abc", "abc", ""}, {",x", "", "x"}};
    for (const auto& c : cases) {
        QString text = QString::fromUtf8(c.text);
        QString word;
        EXPECT_TRUE(GetNextWord(text, word, TCharSet(",")));
        EXPECT_EQ(word, QString::fromUtf8(c.word));
        EXPECT_EQ(text, QString::fromUtf8(c.rest));
    }
    QString empty;
    QString word;
    // False is reserved for a text that is already used up.
    EXPECT_FALSE(GetNextWord(empty, word, TCharSet(",")));
}

TEST(SmallRoutinesTest, TruncateText) {
    const QString thirty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    // The limit includes the marker: 20 leaves 17 characters of text plus the three dots.
    EXPECT_EQ(TruncateText(thirty, 20, QStringLiteral("...")), thirty.left(17) + "...");
    // When the marker is longer than the limit, the marker itself is cut.
    EXPECT_EQ(TruncateText(thirty, 2, QStringLiteral("...")), QStringLiteral(".."));
    EXPECT_EQ(TruncateText(QStringLiteral("abcdef"), 3, QStringLiteral("...")),
              QStringLiteral("..."));
    // A text exactly as long as the limit is not shortened.
    EXPECT_EQ(TruncateText(QStringLiteral("abc"), 3, QStringLiteral("...")), QStringLiteral("abc"));
    // A negative limit acts like zero and gives an empty text.
    EXPECT_EQ(TruncateText(QStringLiteral("abc"), -1, QStringLiteral("...")), QString());
}

TEST(SmallRoutinesTest, NumericSuffixes) {
    // The separators form a set, and just the part after the last one found is considered: in
    // "a-b_3" that is the 3 after "_", so "a-b" remains. One suffix goes per call, hence "A-1-2"
    // becomes "A-1".
    const struct {
        const char* text;
        const char* seps;
        const char* expected;
    } cases[] = {
        {"Cliente-3", "-", "Cliente"}, {"Cliente-x", "-", "Cliente-x"}, {"A-1-2", "-", "A-1"},
        {" Cli - 3", "-", "Cli"},    // trimmed
        {" Cli -x", "-", " Cli -x"}, // unchanged, not trimmed
        {"FormKuz_2", "_", "FormKuz"}, {"a-b_3", "-_", "a-b"},          {"abc", "-", "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripNumericSuffix(QString::fromUtf8(c.text), QString::fromUtf8(c.seps)),
                  QString::fromUtf8(c.expected))
            << c.text;

    EXPECT_EQ(StripUnderscoreNumber(QStringLiteral("NOMBRE_2")), QStringLiteral("NOMBRE"));
    EXPECT_EQ(StripUnderscoreNumber(QStringLiteral("A_B_12")), QStringLiteral("A_B"));
    EXPECT_EQ(StripUnderscoreNumber(QStringLiteral("A_B")), QStringLiteral("A_B"));
    // No trimming here, unlike StripNumericSuffix: the blanks around A stay.
    EXPECT_EQ(StripUnderscoreNumber(QStringLiteral(" A _5")), QStringLiteral(" A "));
}

TEST(SmallRoutinesTest, CharCaseAndIntegers) {
    // Mode 1 raises the first letter, mode 2 lowers it and 0 changes nothing; the rest of the text
    // keeps its case in each mode.
    EXPECT_EQ(ApplyCharCase(QString::fromUtf8("añB"), 1), QString::fromUtf8("AñB"));
    EXPECT_EQ(ApplyCharCase(QString::fromUtf8("AÑb"), 2), QString::fromUtf8("aÑb"));
    EXPECT_EQ(ApplyCharCase(QStringLiteral("aB"), 0), QStringLiteral("aB"));

    // The range is that of a signed 32-bit integer, so 2147483647 passes and 2147483648 below does
    // not. A "$" prefix marks hexadecimal, as in $1F for 31.
    for (const char* yes : {"12", "-5", "2147483647", "$1F"})
        EXPECT_TRUE(IsInteger(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"", "1.5", "abc", "2147483648", "1 2"})
        EXPECT_FALSE(IsInteger(QString::fromUtf8(no))) << no;
}

} // namespace
