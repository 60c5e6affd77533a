#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// The program's one diagnostic log: a line per call, appended to a file that holds one day.
// Any thread may trace. Tracing never throws: a line that cannot be written is lost, and
// the first such loss after a configuration is reported with one line on stderr.
//
// Rule for callers: format expensive trace text only when TraceEnabled(level) is true.
// A line below the threshold then costs one comparison and no allocation.

// Ordered by severity; the threshold test compares ordinals.
enum TTraceLevel : int { tlIgnore, tlAll, tlTrace, tlInfo, tlWarning, tlError, tlNone };

namespace TraceDetail {
// The threshold, read without the lock by every trace call.
extern std::atomic<int> threshold;
} // namespace TraceDetail

// True when a line at this level would be written.
inline bool TraceEnabled(TTraceLevel level) noexcept {
    const int threshold = TraceDetail::threshold.load(std::memory_order_relaxed);
    return threshold != tlNone && level >= threshold;
}

// Sets the threshold, the trace file ("." writes nothing, empty writes to stdout), the
// pattern of the old files' names ("%" marks the number), how many old files are kept
// (0 keeps none, negative turns the day handling off after the first line), whether an
// existing file of today is continued, and whether lines start with the thread id.
// The next written line starts the file anew as the first line of this configuration.
void ConfigureTrace(TTraceLevel level, const QString& fileName, const QString& pattern, int count,
                    bool useFileAge, bool threadIdPrefix);
// The same; ConfigureTrace forwards to it. Both take the trace lock.
void SetTraceParams(TTraceLevel level, const QString& fileName, const QString& pattern, int count,
                    bool useFileAge, bool threadIdPrefix);

// Writes one line with the text as UTF-8, labelled with code page 65001. Returns whether
// the level passed the threshold (the line was to be written).
bool Trace(TTraceLevel level, const QString& message) noexcept;
// Writes the bytes unchanged, labelled with their own code page number (an empty message
// is labelled with the default code page 65001).
bool Trace(TTraceLevel level, const QByteArray& bytes, quint16 codePage) noexcept;
// A UTF-8 literal; nothing is converted or allocated below the threshold.
inline bool Trace(TTraceLevel level, const char* message) noexcept {
    return TraceEnabled(level) &&
           Trace(level, QByteArray::fromRawData(message, qstrlen(message)), quint16(65001));
}

// The level whose English or Spanish name equals the name (ASCII case ignored, no
// trimming); tlNone when none does.
TTraceLevel TraceLevelFromName(const QString& name);
// The Spanish name when the language is "ES" (any case), else the English one; "none"
// for a value outside the enumeration.
QString TraceLevelName(TTraceLevel level, const QString& language);

// Moves an existing file aside: to the file name followed by the pattern (with
// replaceExt, the file name with its extension replaced by it), the first "%" of the name
// (never one of its folder; "%" is appended when there is none) replaced by the first
// free number below count, else by the number of the least recently modified one, which
// is replaced. With count 0 or less the "%" is dropped. Failures are ignored.
void RotateTraceFile(const QString& fileName, const QString& pattern, int count, bool replaceExt);
