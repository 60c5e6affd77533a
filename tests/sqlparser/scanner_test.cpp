// The hand-written scanners and the shared token texts must give exactly what the engine
// and plain strings give. The engine stays the reference: an expression wrapped in "(?:...)"
// means the same to it, but no scanner knows it.

#include "corpus.h"
#include "support.h"

#include "base/asciicase.h"
#include "base/stringlist.h"
#include "fbaccess/vexsqlparser/tokentexts.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TVexRegExpr EngineForm(const QString& expression) {
    return TVexRegExpr(QStringLiteral("(?:") + expression + QLatin1Char(')'));
}

QString Described(bool found, const TVexRegMatch& m) {
    if (!found)
        return QStringLiteral("none");
    return QStringLiteral("%1+%2 groups %3 %4")
        .arg(m.Start())
        .arg(m.Length())
        .arg(m.GroupStart(1))
        .arg(m.GroupStart(2));
}

// Characters the expressions look at, a few they do not, a surrogate pair, lone surrogates.
QString RandomText(std::mt19937& random, int length) {
    static const QString pieces[] = {"a", "x", "X",  "0", "7", "f", "_", "$", "'",          "-",
                                     "+", ".", "\n", " ", "|", "=", "ñ", "😀", QChar(0xDC00)};
    QString text;
    for (int i = 0; i < length; ++i)
        text += pieces[random() % std::size(pieces)];
    return text;
}

// Every offset, and one past the end, in both ways of matching.
void ExpectSameMatches(const TVexRegExpr& scanned, const TVexRegExpr& engine, const QString& text) {
    const TVexRegText subject(text);
    for (qsizetype offset = 0; offset <= text.size() + 1; ++offset) {
        TVexRegMatch a, b;
        EXPECT_EQ(Described(scanned.MatchAt(subject, offset, &a), a),
                  Described(engine.MatchAt(subject, offset, &b), b))
            << scanned.Expression().toStdString() << " at " << offset << " of "
            << text.toStdString();
        EXPECT_EQ(Described(scanned.Search(subject, offset, &a), a),
                  Described(engine.Search(subject, offset, &b), b))
            << scanned.Expression().toStdString() << " from " << offset << " of "
            << text.toStdString();
    }
}

QStringList ScannedExpressions() {
    QStringList expressions = {"[a-zA-Z][a-zA-Z0-9_$]*", "0[xX][0-9a-fA-F]+",
                               "[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)", "(?-g)--.*\\n",
                               "[xX]'[0-9a-fA-F]+'"};
    expressions << CreateSQLTokenList()->TokenTypeOps()->Pattern();
    TVexTokenTypeOps ops(nullptr, "OPS", "-,--,|,||,ñ,😀", " \t\n", 0);
    expressions << ops.Pattern();
    ops.SetWhitespacePattern("");
    expressions << ops.Pattern(); // operators only
    ops.SetOpsPattern({"\\-", "", "\\|"});
    expressions << ops.Pattern(); // an empty operator matches anywhere
    TVexTokenTypeOps blanks(nullptr, "BLANKS", "", " ", 0);
    expressions << blanks.Pattern(); // white space alone
    blanks.SetOpsPattern({""});
    expressions << blanks.Pattern(); // white space or nothing
    return expressions;
}

TEST(Scanners, AgreeWithTheEngine) {
    std::mt19937 random(7);
    for (const QString& expression : ScannedExpressions()) {
        const TVexRegExpr scanned(expression);
        const TVexRegExpr engine = EngineForm(expression);
        ASSERT_TRUE(scanned.Scanned()) << expression.toStdString();
        ASSERT_FALSE(engine.Scanned()) << expression.toStdString();
        for (const char* text : {"1.", "1.5", "+.5", "-.", "-x", "0x", "0x1g", "x'1f'", "X'g'",
                                 "x''", "--\n", "-- a", "a$_1", "||", "\r\n", "- -1"})
            ExpectSameMatches(scanned, engine, QString::fromUtf8(text));
        for (int round = 0; round < 400; ++round)
            ExpectSameMatches(scanned, engine, RandomText(random, int(random() % 10)));
        // In a text that is not valid UTF-16 the engine refuses to match where the rest of the
        // text holds a lone surrogate; so do scanners.
        ExpectSameMatches(scanned, engine, QString("ab 1") + QChar(0xD800) + "--\n x");
    }
}

TEST(Scanners, OnlyKnownFormsAreScanned) {
    for (const char* expression : {"[a-z]+", "[a-zA-Z][a-zA-Z0-9_]*", "(\\s+)|\\+", "([a-z]+)|\\+",
                                   "([ ]*)|\\+", "( +)|\\+|a+", "\\d", "(?-g)--.*"})
        EXPECT_FALSE(TVexRegExpr(expression).Scanned()) << expression;
    EXPECT_TRUE(TVexRegExpr("/\\*").Scanned()); // a literal
}

// --- Token lists ----------------------------------------------------------------------------

// The SQL configuration with every pattern in its engine form.
std::unique_ptr<TVexTokenList> EngineSqlTokenList() {
    auto list = CreateSQLTokenList();
    for (int i = 0; i < list->TokenTypeCount(); ++i) {
        TVexTokenType* type = list->GetTokenType(i);
        if (!type->Pattern().isEmpty())
            type->SetPattern("(?:" + type->Pattern() + ")");
    }
    QStringList ops;
    for (const QString& op : list->TokenTypeOps()->OpsPattern())
        ops << "(?:" + op + ")";
    list->TokenTypeOps()->SetOpsPattern(ops);
    return list;
}

// Everything a token list holds after tokenizing, or the failure.
QStringList Tokenized(TVexTokenList& list, const QString& text, bool whitespace) {
    list.ReturnWhitespaceTokens = whitespace;
    QStringList lines;
    try {
        list.Tokenize(text);
    } catch (const EVexParser& e) {
        const TVexSourcePos& p = e.SourcePos();
        lines << QStringLiteral("error %1 at %2,%3,%4")
                     .arg(e.Message())
                     .arg(p.Row)
                     .arg(p.Col)
                     .arg(p.Pos);
    }
    for (int i = 0; i < list.Count(); ++i) {
        const TVexToken* t = list[i];
        lines << t->TraceString() + QStringLiteral(" attr %1 ws %2 pre %3 post %4")
                                        .arg(t->Attributes)
                                        .arg(t->IsWhitespace)
                                        .arg(t->Prefix, t->Postfix);
    }
    return lines;
}

void ExpectSameTokens(const QString& text) {
    for (const bool whitespace : {false, true}) {
        auto scanned = CreateSQLTokenList();
        auto engine = EngineSqlTokenList();
        EXPECT_EQ(Tokenized(*scanned, text, whitespace), Tokenized(*engine, text, whitespace))
            << text.toStdString();
    }
}

TEST(ScannedTokenLists, AgreeWithTheEngineOverTheCorpus) {
    for (const corpus::RewriteCase& c : corpus::LoadCorpus()) {
        ExpectSameTokens(c.statement);
        ExpectSameTokens(c.statement + QLatin1Char('\n')); // as the statement tokenizes it
    }
}

TEST(ScannedTokenLists, AgreeWithTheEngineOverRandomTexts) {
    static const QString pieces[] = {
        "select", "FROM",   "a1",    "_x",    "$y",      "x",  "X'",
        "0x1F",   "0X",     "12",    "3.",    ".5",      "-",  "+",
        "--",     "-- c\n", "/*",    "*/",    "/* k */", "'",  "''",
        "'s'",    "\"",     "\"\"",  "\"Q\"", "(",       ")",  ",",
        ";",      "||",     "<=",    "<>",    "!",       "~",  "^",
        "/",      "@",      "ñ",     "😀",     " ",       "\t", "\n",
        "\r",     "e",      "where", "order", "by",      "\\", QString(QChar(0xDC00))};
    std::mt19937 random(11);
    for (int round = 0; round < 400; ++round) {
        QString text;
        for (int i = int(random() % 30); i > 0; --i)
            text += pieces[random() % std::size(pieces)];
        ExpectSameTokens(text);
    }
}

// Delimiters written as literals are matched by comparison, and an opening whose close does
// not follow anywhere is refused at once; delimiters written as expressions go to the engine,
// which scans on to the end of the text each time. Both must give the same tokens, however
// the openings and closes of block comments, strings and quoted names are mixed.
TEST(ScannedTokenLists, DelimitersAgreeWithTheEngine) {
    static const QString pieces[] = {"/*", "*/", "*",  "/",  "'", "''", "\"",  "\"\"",
                                     "x",  " ",  "--", "\n", "(", ")",  "''='"};
    ASSERT_FALSE(TVexRegExpr("(?:" + TVexRegExpr::QuoteMetaChars("*/") + ")").Scanned());
    std::mt19937 random(5);
    for (int round = 0; round < 600; ++round) {
        QString text;
        for (int i = int(random() % 40); i > 0; --i)
            text += pieces[random() % std::size(pieces)];
        auto scanned = CreateSQLTokenList();
        auto engine = CreateSQLTokenList();
        for (int i = 0; i < engine->TokenTypeCount(); ++i) {
            TVexTokenType* type = engine->GetTokenType(i);
            if (type->StartPattern().isEmpty())
                continue;
            type->SetStartPattern("((?:" + type->StartPattern() + "))");
            type->SetEndPattern("((?:" + type->EndPattern() + "))");
        }
        EXPECT_EQ(Tokenized(*scanned, text, false), Tokenized(*engine, text, false))
            << text.toStdString();
    }
}

// --- Shared texts ---------------------------------------------------------------------------

TEST(TokenTexts, AreThePlainTextsInTheirCase) {
    const QString longText = QString(40, QLatin1Char('q')) + "ñB";
    for (const QString& text :
         {QString("a"), QString("é"), QString("Select_1"), QString("ñb$"), QString(""), longText}) {
        const QString upper = UpperCaseAscii(text);
        const QString lower = LowerCaseAscii(text);
        EXPECT_EQ(TokenText(text), text);
        EXPECT_EQ(CasedText(text, 1), upper);
        EXPECT_EQ(CasedText(text, 2), lower);
        const TVexTokenTexts texts = TokenTexts(text, 1);
        EXPECT_EQ(texts.Text, text);
        EXPECT_EQ(texts.Cased, upper);
        EXPECT_EQ(TokenTexts(text, 0).Cased, text);
    }
}

TEST(TextTable, FindsWhatItWasGivenAfterGrowing) {
    TVexTextTable<int> table;
    EXPECT_EQ(table.Find(u"a"), nullptr);
    for (int i = 0; i < 500; ++i)
        table.Get(QString::number(i)).Value = i;
    table.Get(u"7").Value += 1000; // an existing entry
    EXPECT_EQ(table.Size(), 500);
    for (int i = 0; i < 500; ++i) {
        const auto* entry = table.Find(QString::number(i));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Value, i == 7 ? 1007 : i);
    }
    EXPECT_EQ(table.Find(u"500"), nullptr);
    table.Clear();
    EXPECT_EQ(table.Find(u"1"), nullptr);
}

TEST(CommaTexts, ReadAsTheStringListReadsThem) {
    for (const char* text : {"", "a", "GROUP,BY", "a,,b", ",a", "a,", "''='", "\"\"\"\"\"=\"\"\"",
                             " a , b ", "a b", "\"x,y\",z", "a\"b,c"}) {
        TStringList list;
        list.SetCommaText(text);
        EXPECT_EQ(CommaTextItems(text), list.ToQStringList()) << text;
    }
}

} // namespace
