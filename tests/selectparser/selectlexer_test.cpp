/*
 * Tests the SELECT lexer against a host that records what it writes. Scan turns a text into one
 * string of token codes and values, so a case is just a pair of strings; LexerTokens runs a table
 * of such pairs. The separate tests cover the keyword table, the length limits, reuse after an
 * error, repeated end of input and the matched text. Along with its code, each token is checked
 * for its effect on the host's current value and node list.
 */
#include "data/parserselect.h"
#include "tests/base/printers.h"
#include "tests/selectparser/lexerhost.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

const QString kTextOverflow = QStringLiteral("LexLib: yytext overflow");
const QString kLineTooLong = QStringLiteral("LexLib: input string exceeds max_chars (8192)");

// Scans the text to its end and writes each token as its code, followed by ":" and the
// value's text for a token that made a value, "~" for one that left the value as it was,
// nothing for one that cleared it. Checks that exactly the value tokens add a node.
class Scan {
public:
    QString Tokens(const QString& sql) {
        lexer.Attach(&host, sql);
        QStringList out;
        for (;;) {
            // A known object is put in before each token so that three outcomes can be told apart:
            // still the marker means the lexer left the value alone, null means it cleared it, and
            // anything else is a value it made.
            host.value = &marker;
            // Counted anew for each token, because the host keeps the nodes of earlier tokens and
            // of earlier calls on the same Scan.
            const int nodes = host.nodes.Count();
            const int code = lexer.yylex();
            const bool made = host.value && host.value != &marker;
            EXPECT_EQ(host.nodes.Count(), nodes + (made ? 1 : 0)) << code;
            // Code 0 is the end of input. It is not written to the result and must leave the
            // marker in place.
            if (code == 0) {
                EXPECT_EQ(host.value, &marker) << "end of input touched the value";
                return out.join(u' ');
            }
            if (made) {
                EXPECT_EQ(host.nodes[host.nodes.Count() - 1], host.value);
                // The cast relies on the lexer making its values as TParserVar objects.
                out << QStringLiteral("%1:%2").arg(code).arg(
                    static_cast<TParserVar*>(host.value)->Value());
            } else {
                // A keyword clears the value and gives its bare code, such as 400 for "select"; a
                // point leaves it alone and gives "46~".
                out << QString::number(code) + (host.value ? QStringLiteral("~") : QString());
            }
        }
    }

    TestLexerHost host;
    TSelectLexer lexer;

private:
    // The marker has a list of its own, so it never counts among the host's nodes. The list is
    // declared first because marker_ is created in it.
    TParserOwnerList markerOwner;
    TParserVar* marker_ = NewParserObject<TParserVar>(markerOwner, QString());
    TParserVar& marker = *marker_;
};

struct TokenCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QString sql;
    QString tokens;
};

class LexerTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(LexerTokens, GivesCodesAndValues) {
    Scan scan;
    EXPECT_EQ(scan.Tokens(GetParam().sql), GetParam().tokens) << GetParam().name;
}

QString Repeat(char c, int n) {
    return QString(n, QLatin1Char(c));
}

// Single characters give their Latin-1 code (46 for the point), and one beyond Latin-1 gives 255.
// Names give 450, whole numbers 451, decimals 452, strings 454 and variables 455; unquoted names
// come back in upper case, quoted ones as written. Where a longer match fails, the lexer falls
// back to a shorter one: "1.5e" has no exponent digits, so it reads as 452 for 1.5 and then the
// name E. An unclosed quote likewise gives its own character, and the rest is scanned as ordinary
// text.
INSTANTIATE_TEST_SUITE_P(
    Lexer, LexerTokens,
    ::testing::Values(
        TokenCase{"select", QStringLiteral("select a from t"),
                  QStringLiteral("400 450:A 327 450:T")},
        TokenCase{"quoted", QStringLiteral("\"Mi Tabla\" miTabla"),
                  QStringLiteral("450:Mi Tabla 450:MITABLA")},
        TokenCase{"variables", QStringLiteral(":emp :\"emp\" :Emp_1$"),
                  QStringLiteral("455:EMP 455:emp 455:EMP_1$")},
        TokenCase{"numbers", QStringLiteral("12 12.5 1e3 1.5E-3 2e+4"),
                  QStringLiteral("451 452 452 452 452")},
        TokenCase{"numberThenPoint", QStringLiteral("12."), QStringLiteral("451 46~")},
        TokenCase{"exponentWithoutDigits", QStringLiteral("1.5e 2E-"),
                  QStringLiteral("452 450:E 451 450:E 45~")},
        TokenCase{"pointStartsNoNumber", QStringLiteral(".5"), QStringLiteral("46~ 451")},
        TokenCase{"colonThenDigit", QStringLiteral(":1"), QStringLiteral("58~ 451")},
        TokenCase{"strings", QStringLiteral("'It''s' 'a\nb' ''"), QStringLiteral("454 454 454")},
        TokenCase{"introducer", QStringLiteral("_WIN1252'abc' _abc"),
                  QStringLiteral("453 454 453")},
        TokenCase{"underscoreAlone", QStringLiteral("_1 _"), QStringLiteral("95~ 451 95~")},
        TokenCase{"operators", QStringLiteral("a<>b a!<b a||b a!=b"),
                  QStringLiteral("450:A 443 450:B 450:A 449 450:B 450:A 291 450:B "
                                 "450:A 33~ 442 450:B")},
        TokenCase{"everyOperator", QStringLiteral("= <> > < >= <= !> !< || | !"),
                  QStringLiteral("442 443 444 445 446 447 448 449 291 124~ 33~")},
        TokenCase{"nearKeywords", QStringLiteral("selects selec from_ Fromx"),
                  QStringLiteral("450:SELECTS 450:SELEC 450:FROM_ 450:FROMX")},
        TokenCase{"concatenateWord", QStringLiteral("CONCATENATE"), QStringLiteral("291")},
        TokenCase{"dbKey", QStringLiteral("RDB$DB_KEY T.RDB$DB_KEY db_key"),
                  QStringLiteral("450:RDB$DB_KEY 450:T 46~ 450:RDB$DB_KEY 309")},
        TokenCase{"dashesAreNoComment", QStringLiteral("a--b"),
                  QStringLiteral("450:A 45~ 45~ 450:B")},
        TokenCase{"comment", QStringLiteral("a /* x\n * y ** / */ b"),
                  QStringLiteral("450:A 450:B")},
        TokenCase{"unclosedComment", QStringLiteral("a /* x\n b"), QStringLiteral("450:A")},
        TokenCase{"commentEndAlone", QStringLiteral("*/"), QStringLiteral("42~ 47~")},
        TokenCase{"latin1", QStringLiteral("Año"), QStringLiteral("450:A 241~ 450:O")},
        TokenCase{"beyondLatin1", QStringLiteral("a\u20AC"), QStringLiteral("450:A 255~")},
        TokenCase{"accentsInsideQuotes", QStringLiteral("\"Año\u20AC\" '\u20AC'"),
                  QStringLiteral("450:Año\u20AC 454")},
        TokenCase{"crlf", QStringLiteral("select\r\na\r\nfrom t\r\n"),
                  QStringLiteral("400 450:A 327 450:T")},
        TokenCase{"nulEndsInput", QStringLiteral("a b") + QChar(0) + QStringLiteral("c\nd"),
                  QStringLiteral("450:A 450:B")},
        TokenCase{"nulInsideToken", QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"),
                  QStringLiteral("450:AB")},
        TokenCase{"unclosedString", QStringLiteral("'ab c"), QStringLiteral("39~ 450:AB 450:C")},
        TokenCase{"unclosedQuotedName", QStringLiteral("\"ab"), QStringLiteral("34~ 450:AB")},
        TokenCase{"unclosedQuotedVariable", QStringLiteral(":\"cd"),
                  QStringLiteral("58~ 34~ 450:CD")},
        TokenCase{"quoteClosesAcrossTokens", QStringLiteral("\"ab :\"cd"),
                  QStringLiteral("450:ab : 450:CD")},
        TokenCase{"punctuation", QStringLiteral("(a, b.*) ; ?"),
                  QStringLiteral("40~ 450:A 44~ 450:B 46~ 42~ 41~ 59~ 63~")},
        TokenCase{"unclosedStringRest254",
                  QStringLiteral("'") + Repeat('x', 252) + QStringLiteral("\n"),
                  QStringLiteral("39~ 450:") + Repeat('X', 252)},
        TokenCase{"identifier254", Repeat('a', 254), QStringLiteral("450:") + Repeat('A', 254)},
        TokenCase{"line8191", QStringLiteral("a") + Repeat(' ', 8190), QStringLiteral("450:A")},
        TokenCase{"line8191WithCr",
                  QStringLiteral("a") + Repeat(' ', 8190) + QStringLiteral("\r\nb"),
                  QStringLiteral("450:A 450:B")}),
    [](const ::testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// Alternate upper and lower case letters.
QString MixedCase(const QString& word) {
    QString mixed = word;
    // Positions count from 0 and the even ones are upper case: SELECT becomes SeLeCt.
    for (qsizetype i = 0; i < mixed.size(); ++i)
        mixed[i] = i % 2 ? mixed[i].toLower() : mixed[i].toUpper();
    return mixed;
}

TEST(LexerTest, EveryKeywordInAnyCaseHasItsCode) {
    const QStringList& table = SelectKeywordTable();
    // A keyword's code is 257 plus its index, so 185 words fill 257 to 441, and 442 is the first
    // operator, "=". ASSERT stops the test here because the loop below depends on the table.
    ASSERT_EQ(table.size(), 185);
    // SELECT has index 143, which gives the 400 seen in the token cases.
    EXPECT_EQ(table.indexOf(QStringLiteral("SELECT")) + 257, KW_SELECT);
    // UPDATE comes after USING, out of alphabetical order. Sorting the table would shift the codes
    // of both.
    EXPECT_EQ(table.indexOf(QStringLiteral("UPDATE")), table.indexOf(QStringLiteral("USING")) + 1);
    Scan scan;
    for (int i = 0; i < table.size(); ++i) {
        const QString code = QString::number(257 + i);
        const QString& word = table[i];
        // The expected codes carry no "~", so this also checks that a keyword clears the current
        // value.
        EXPECT_EQ(scan.Tokens(word.toLower() + u' ' + word + u' ' + MixedCase(word)),
                  QStringList({code, code, code}).join(u' '))
            << word.toStdString();
    }
}

TEST(LexerTest, LimitsRaise) {
    // Each case is just past a limit. "string255" is a quote, 253 letters and a quote, 255
    // characters in all; one letter fewer passes below. The string over two lines shows that its
    // parts count together, as 100 and 152 letters are each within the limit. The line limit
    // applies to each line by itself: 8191 characters pass in the token cases, while 8192 raise on
    // the first line or a later one.
    const struct {
        const char* name;
        QString sql;
        QString error;
    } cases[] = {
        {"identifier255", Repeat('a', 255), kTextOverflow},
        {"unclosedStringRest255", QStringLiteral("'") + Repeat('x', 253), kTextOverflow},
        {"unclosedStringRestOverLines",
         QStringLiteral("'") + Repeat('x', 100) + QStringLiteral("\r\n") + Repeat('y', 152),
         kTextOverflow},
        {"string255", QStringLiteral("'") + Repeat('x', 253) + QStringLiteral("'"), kTextOverflow},
        {"line8192", QStringLiteral("a") + Repeat(' ', 8191), kLineTooLong},
        {"laterLine8192", QStringLiteral("a\n") + Repeat(' ', 8192), kLineTooLong},
    };
    for (const auto& c : cases) {
        // A new Scan for each case, so the state left by one error cannot affect the next.
        Scan scan;
        EXPECT_EQ(ErrorOf([&] { scan.Tokens(c.sql); }), c.error) << c.name;
    }
    // A string token of 254 characters with the one that ends it.
    Scan scan;
    EXPECT_EQ(scan.Tokens(QStringLiteral("'") + Repeat('x', 252) + QStringLiteral("' a")),
              QStringLiteral("454 450:A"));
}

TEST(LexerTest, AttachStartsAfreshAfterAnErrorOrAnUnclosedComment) {
    Scan scan;
    // One Scan is kept for the whole test, since what matters is the state the lexer carries over
    // from one text to the next.
    EXPECT_EQ(ErrorOf([&] { scan.Tokens(Repeat('a', 300)); }), kTextOverflow);
    EXPECT_EQ(scan.Tokens(QStringLiteral("a b")), QStringLiteral("450:A 450:B"));

    EXPECT_EQ(scan.Tokens(QStringLiteral("a /* open")), QStringLiteral("450:A"));
    EXPECT_EQ(scan.Tokens(QStringLiteral("b */ c")), QStringLiteral("450:B 42~ 47~ 450:C"));

    // An error inside a comment leaves the comment condition behind.
    EXPECT_EQ(ErrorOf([&] { scan.Tokens(QStringLiteral("/* x\n") + Repeat(' ', 8192)); }),
              kLineTooLong);
    EXPECT_EQ(scan.Tokens(QStringLiteral("d */")), QStringLiteral("450:D 42~ 47~"));
}

TEST(LexerTest, EndOfInputRepeats) {
    Scan scan;
    // The three texts end after a token, with no input at all, and inside an unclosed comment. The
    // empty one gives 0 on the first call.
    for (const QString& sql : {QStringLiteral("a"), QString(), QStringLiteral("a /* b")}) {
        scan.lexer.Attach(&scan.host, sql);
        int code = 0;
        do
            code = scan.lexer.yylex();
        while (code != 0);
        EXPECT_EQ(scan.lexer.yylex(), 0);
        EXPECT_EQ(scan.lexer.yylex(), 0);
    }
}

TEST(LexerTest, TextHoldsTheMatch) {
    Scan scan;
    // The blanks are skipped and the name takes in its digits, "Foo12". The point cannot belong to
    // a name or start a number, so it stands alone, and "5e+1" is then a decimal because of its
    // exponent. yytext keeps the case of the source, unlike the value of a name, which is put in
    // upper case.
    scan.lexer.Attach(&scan.host, QStringLiteral("  Foo12.5e+1x"));
    EXPECT_EQ(scan.lexer.yylex(), KW_IDENTIFIER);
    EXPECT_EQ(scan.lexer.yytext(), QStringLiteral("Foo12"));
    EXPECT_EQ(scan.lexer.yylex(), '.');
    EXPECT_EQ(scan.lexer.yylex(), KW_DECIMAL);
    EXPECT_EQ(scan.lexer.yytext(), QStringLiteral("5e+1"));
}

} // namespace
