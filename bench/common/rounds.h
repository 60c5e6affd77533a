#pragma once

// Honest comparisons for the benchmark programs: the contenders run in one process, in
// rounds, each round running every contender once in an order that rotates from round to
// round, after warm-up rounds that are not counted. A contender's figure against another is
// the median of the per-round ratios, printed with their spread and the number of rounds.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

namespace bench {

// A program that cannot set itself up (a database script that fails, a server that does not
// start) says why, "benchmark stopped: " and the error's text, which scripts/bench.sh shows,
// and ends with status 1; an exception left to the runtime aborted with a core dump.
[[noreturn]] inline void StopOnUncaught() {
    const char* why = "ended without an exception to report";
    std::string text;
    if (const std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            text = e.what();
            why = text.c_str();
        } catch (...) {
            why = "an exception of an unknown type";
        }
    }
    std::fflush(stdout);
    std::fprintf(stderr, "benchmark stopped: %s\n", why);
    std::fflush(stderr);
    std::_Exit(1);
}
inline const bool kStopsOnUncaught = (std::set_terminate(StopOnUncaught), true);

struct Contender {
    std::string name;
    std::function<void()> run;
    std::function<void()> after = {}; // untimed clean-up after each run; may be empty
};

inline double TimeMs(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The processor time the process (every thread of it) spends on f, in ms: on a machine
// shared with other work this leaves out the time spent waiting for a processor.
inline double CpuMs(const std::function<void()>& f) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    const double start = now();
    f();
    return now() - start;
}

// Keeps the memory a run frees in the heap (no trimming, no separate mappings for large
// blocks), so that later runs reuse it as a long-running program does: the figures are the
// code's, not the system's cost of handing out fresh pages, which on a busy machine grows
// faster than the pages asked for. 32 MB is the largest mapping threshold the C library
// takes.
inline void KeepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// times[c][r]: contender c in counted round r, timed by the given clock (wall time by
// default; CpuMs leaves out the waits for a processor on a busy machine).
inline std::vector<std::vector<double>>
RunRounds(const std::vector<Contender>& contenders, int rounds, int warmUp = 1,
          double (*clock)(const std::function<void()>&) = TimeMs) {
    const std::size_t n = contenders.size();
    std::vector<std::vector<double>> times(n);
    for (int round = -warmUp; round < rounds; ++round) {
        const std::size_t shift = static_cast<std::size_t>(round + warmUp) % n;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t c = (k + shift) % n;
            const double ms = clock(contenders[c].run);
            if (contenders[c].after)
                contenders[c].after();
            if (round >= 0)
                times[c].push_back(ms);
        }
    }
    return times;
}

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
    int rounds = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    s.rounds = static_cast<int>(n);
    return s;
}

// The per-round ratios a / b.
inline Spread RatioOf(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < a.size() && r < b.size(); ++r)
        ratios.push_back(a[r] / b[r]);
    return SpreadOf(ratios);
}

// Whether VEX_BENCH_QUICK asks for a short run, as scripts/bench.sh --quick does.
inline bool Quick() {
    const char* quick = std::getenv("VEX_BENCH_QUICK");
    return quick && *quick && *quick != '0';
}

// The rounds to run: the given count, or a third of it (at least 3) in a short run.
inline int Rounds(int full) {
    return Quick() ? std::max(3, full / 3) : full;
}

// What a figure must be: at most (or at least) a bound; no bound for a figure printed only to
// be read beside the others.
struct Aim {
    char sense = 0; // '<' at most, '>' at least, 0 none
    double bound = 0;
};
inline Aim AtMost(double bound) {
    return {'<', bound};
}
inline Aim AtLeast(double bound) {
    return {'>', bound};
}

inline bool Meets(const Spread& s, Aim aim) {
    return aim.sense == '<' ? s.median <= aim.bound : aim.sense != '>' || s.median >= aim.bound;
}

// Prints a figure for people and, for scripts/bench.sh, the tab-separated line
// "@figure name median min max rounds aim" (aim "<=1.5", ">=10" or "-").
inline void Report(const std::string& name, const Spread& s, Aim aim = {}) {
    char aimText[32] = "-";
    if (aim.sense)
        std::snprintf(aimText, sizeof aimText, "%s%g", aim.sense == '<' ? "<=" : ">=", aim.bound);
    std::printf("%-44s %6.3f  (%.3f..%.3f, %d rounds)%s%s%s\n", name.c_str(), s.median, s.min,
                s.max, s.rounds, aim.sense ? "  aim " : "", aim.sense ? aimText : "",
                aim.sense ? (Meets(s, aim) ? "  meets" : "  MISSES") : "");
    const std::string key = name.substr(std::min(name.find_first_not_of(' '), name.size()));
    std::printf("@figure\t%s\t%.4f\t%.4f\t%.4f\t%d\t%s\n", key.c_str(), s.median, s.min, s.max,
                s.rounds, aimText);
}

// One measured value (no rounds of its own to spread over).
inline Spread Single(double value) {
    return {value, value, value, 1};
}

} // namespace bench
