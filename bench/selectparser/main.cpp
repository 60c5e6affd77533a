// Prints the time the SELECT analyser's lexer takes on the 2 KB statement of the sqlparser
// benchmark next to the time the access layer's SQL tokenizer takes on the same text, their
// ratio, and the lexer's cost per KB on a 2 KB and a 64 KB text. The aim: the lexer at most
// half the tokenizer's time, and a flat cost per KB.
//
// Contenders run in one process, rounds interleaved after a warm-up; the figures are the
// medians over the rounds, with the lowest and highest per-round ratio as the spread.

#include "bench/sqlparser/statement.h"
#include "data/parserselect.h"
#include "fbaccess/vexsqlparser.h"
#include "tests/selectparser/lexerhost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 15;

// The statement without its line comment, which this lexer does not know.
QString Statement() {
    QString sql = QString::fromUtf8(kSelect);
    sql.replace(QStringLiteral("-- rango del informe"), QStringLiteral("/* rango del informe */"));
    return sql;
}

int LexAll(TSelectLexer& lexer, TestLexerHost& host, const QString& sql) {
    host.nodes.Clear();
    lexer.Attach(&host, sql);
    int tokens = 0;
    while (lexer.yylex() != 0)
        ++tokens;
    return tokens;
}

// Mean microseconds per call over a batch of calls.
double Time(int calls, const std::function<void()>& call) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call();
    return double(timer.nsecsElapsed()) / 1000.0 / calls;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Print(const char* what, const std::vector<double>& values) {
    std::printf("%-34s %9.2f  (spread %.2f .. %.2f)\n", what, Median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
}

int Run() {
    const QString sql = Statement();
    const QString big = (sql + QStringLiteral("\n")).repeated(32);
    TSelectLexer lexer;
    TestLexerHost host;
    std::printf("statement: %lld characters, %d tokens; long text: %lld characters\n",
                static_cast<long long>(sql.size()), LexAll(lexer, host, sql),
                static_cast<long long>(big.size()));

    const auto lexShort = [&] { LexAll(lexer, host, sql); };
    const auto lexLong = [&] { LexAll(lexer, host, big); };
    const auto tokenize = [&] { CreateSQLTokenList()->Tokenize(sql); };
    for (int i = 0; i < 20; ++i) { // warm-up
        lexShort();
        tokenize();
    }
    lexLong();

    std::vector<double> lexer2k, tokenizer2k, ratio, perKb2k, perKb64k, flatness;
    for (int r = 0; r < kRounds; ++r) {
        const double lex = Time(200, lexShort);
        const double tok = Time(200, tokenize);
        const double lexBig = Time(10, lexLong);
        lexer2k.push_back(lex);
        tokenizer2k.push_back(tok);
        ratio.push_back(lex / tok);
        perKb2k.push_back(lex * 1024.0 / double(sql.size()));
        perKb64k.push_back(lexBig * 1024.0 / double(big.size()));
        flatness.push_back(perKb64k.back() / perKb2k.back());
    }
    Print("lexer, 2 KB statement (us)", lexer2k);
    Print("SQL tokenizer, same text (us)", tokenizer2k);
    Print("lexer / tokenizer (aim <= 0.50)", ratio);
    Print("lexer per KB, 2 KB text (us)", perKb2k);
    Print("lexer per KB, 64 KB text (us)", perKb64k);
    Print("per KB 64 KB / 2 KB (aim ~1.0)", flatness);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
