// Prints the time to tokenize and rewrite a 2 KB SELECT, the time the embedded Firebird
// server takes to prepare the same text, and their ratio in interleaved rounds (the aim is a
// rewrite that costs under a fifth of the prepare); then the tokenizer's time per KB at 0.5,
// 2, 8 and 32 KB, whose ratio 32 KB / 0.5 KB must stay near 1.
//
// With --profile each of the three is called a few times only, for a run under
// valgrind --tool=callgrind (instruction counts do not depend on the machine's load):
// the inclusive counts of ProfiledTokenize, ProfiledRewrite and ProfiledPrepare divided
// by their calls are the figures.

#include "bench/common/rounds.h"
#include "bench/sqlparser/rawstatement.h"
#include "bench/sqlparser/statement.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/vexsqlparser.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <vector>

namespace {

// The rewrite the filtered data source asks for: a user filter and a user sort.
QString Rewrite(const QString& sql) {
    TVexParsedSQL parsed(nullptr, sql);
    parsed.SetPartValue(0, QStringLiteral("USR"), QStringLiteral("c.ciudad = 'MEDELLIN'"), false,
                        nullptr);
    parsed.SetPartValue(1, QStringLiteral("USR"), QStringLiteral("f.total DESC"), true, nullptr);
    return parsed.ModSql();
}

// Kept out of line so that callgrind reports each of them.
[[gnu::noinline]] void ProfiledTokenize(const QString& sql) {
    CreateSQLTokenList()->Tokenize(sql);
}

[[gnu::noinline]] void ProfiledRewrite(const QString& sql) {
    Rewrite(sql);
}

[[gnu::noinline]] void ProfiledPrepare(RawStatement& stmt, TIBTransaction& tr,
                                       const QByteArray& sql) {
    stmt.Prepare(tr, sql);
}

// The best mean time of one call, in microseconds, over a few rounds.
double MicrosecondsPerCall(int rounds, int calls, const std::function<void()>& call) {
    call(); // warm up: patterns compiled, metadata cached
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            call();
        best = std::min(best, double(timer.nsecsElapsed()) / 1000.0 / calls);
    }
    return best;
}

void Repeat(int calls, const std::function<void()>& call) {
    for (int i = 0; i < calls; ++i)
        call();
}

// Tokenizing must cost the same per character in a long text as in a short one, also for
// text that is not SQL: block comments that are never closed, and line comments on a last
// line that has no line feed. Each text is cut to 0.5, 2, 8 and 32 KB; the sizes run in
// rounds, interleaved after a warm-up, and the time per KB is the median of the rounds.
// The heap keeps what a token list gives back (no trimming, no separate mappings), so the
// same storage serves every call and the figures are the tokenizer's, not the allocator's.
void PrintLinearity(const QString& sql) {
    bench::KeepFreedMemory();
    const int sizes[] = {512, 2048, 8192, 32768};
    const QString texts[] = {sql, QStringLiteral("/* x "), QStringLiteral("-- x ")};
    const char* names[] = {"SQL", "unclosed /* ", "-- without LF"};
    for (int t = 0; t < 3; ++t) {
        std::vector<bench::Contender> cuts;
        std::vector<QString> inputs;
        for (const int bytes : sizes)
            inputs.push_back(texts[t].repeated(bytes / texts[t].size() + 1).left(bytes));
        for (const QString& input : inputs)
            cuts.push_back({"", [&input] {
                                for (int i = 0; i < 20; ++i)
                                    CreateSQLTokenList()->Tokenize(input);
                            }});
        auto times = bench::RunRounds(cuts, bench::Rounds(7));
        std::printf("%-14s", names[t]);
        for (size_t k = 0; k < cuts.size(); ++k) {
            const double kb = static_cast<double>(inputs[k].size()) / 1024.0;
            for (double& ms : times[k])
                ms /= kb;
            std::printf("  %4.1f KB %7.2f us/KB", kb,
                        bench::SpreadOf(times[k]).median * 1000.0 / 20);
        }
        std::printf("\n");
        bench::Report(std::string("  per KB 32 KB / 0.5 KB, ") + names[t],
                      bench::RatioOf(times.back(), times.front()), bench::AtMost(1.5));
    }
}

int Run(bool profile) {
    TestDatabase testDb({QStringLiteral("sqlparser_bench.sql")});
    const QString sql = QString::fromUtf8(kSelect);
    const QString rewritten = Rewrite(sql);
    std::printf("statement: %lld characters, rewritten: %lld characters\n",
                static_cast<long long>(sql.size()), static_cast<long long>(rewritten.size()));

    TIBDatabase db;
    db.LoginPrompt = false;
    db.SetDatabaseName(testDb.Path());
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("UTF8")));
    db.Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    RawStatement stmt(db);
    const QByteArray bytes = sql.toUtf8();
    std::printf("columns: %d (own text), %d (rewritten text)\n", stmt.Prepare(tr, bytes),
                stmt.Prepare(tr, rewritten.toUtf8()));

    if (profile) {
        constexpr int kCalls = 10; // after one warm-up call each
        for (int i = 0; i <= kCalls; ++i) {
            ProfiledTokenize(sql);
            ProfiledRewrite(sql);
            ProfiledPrepare(stmt, tr, bytes);
        }
        std::printf("profiled: %d calls each after one warm-up call\n", kCalls);
        return 0;
    }

    const double setup = MicrosecondsPerCall(5, 400, [&] { CreateSQLTokenList(); });
    std::printf("token list set-up:   %9.1f us\n", setup);

    const double tokenize =
        MicrosecondsPerCall(5, 400, [&] { CreateSQLTokenList()->Tokenize(sql); });
    std::printf("tokenize:            %9.1f us\n", tokenize);
    constexpr int kCalls = 40; // per round, each
    const auto times =
        bench::RunRounds({{"rewrite", [&] { Repeat(kCalls, [&] { Rewrite(sql); }); }},
                          {"prepare", [&] { Repeat(kCalls, [&] { stmt.Prepare(tr, bytes); }); }}},
                         bench::Rounds(15));
    std::printf("tokenize + rewrite:  %9.1f us\n",
                bench::SpreadOf(times[0]).median * 1000.0 / kCalls);
    std::printf("server prepare:      %9.1f us\n",
                bench::SpreadOf(times[1]).median * 1000.0 / kCalls);
    bench::Report("rewrite / prepare", bench::RatioOf(times[0], times[1]), bench::AtMost(0.2));
    PrintLinearity(sql);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        return Run(app.arguments().contains(QStringLiteral("--profile")));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
