#include "base/trace.h"

#include "base/asciicase.h"
#include "base/clock.h"
#include "base/codepages.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TraceDetail {
std::atomic<int> threshold{tlNone};
} // namespace TraceDetail

namespace {

// Stored padded to 7 characters: the line shows them as they are, the name routines trim.
constexpr const char* englishNames[] = {"ignore ", "all    ", "trace  ", "info   ",
                                        "warning", "error  ", "none   "};
constexpr const char* spanishNames[] = {"ignorar", "todos  ", "trace  ", "info   ",
                                        "aviso  ", "error  ", "none   "};
constexpr int levelCount = 7;

// The file's own code page: the trace writes UTF-8.
constexpr quint16 fileCodePage = CP_UTF8;

bool IsLevel(int level) {
    return level >= 0 && level < levelCount;
}

QString TrimmedName(const char* padded) {
    return QString::fromLatin1(padded).trimmed();
}

// Where the lines go: nowhere for ".", standard output for an empty name, else the file.
enum class Sink { None, StandardOutput, File };

Sink SinkOf(const QString& fileName) {
    if (fileName == QLatin1String("."))
        return Sink::None;
    return fileName.isEmpty() ? Sink::StandardOutput : Sink::File;
}

struct TraceState {
    std::mutex lock;
    QString fileName;
    QString pattern;
    int count = -1;
    bool useFileAge = false;
    std::atomic<bool> threadIdPrefix{false};
    bool opened = false;
    QDate currentDay;
    bool failureReported = false;
    // The trace file held open between lines, and the name it was opened under.
    int fd = -1;
    QByteArray openName;

    void CloseFile() noexcept {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // A line traced from a later destructor must not reach the freed state.
    ~TraceState() {
        TraceDetail::threshold.store(tlNone);
        CloseFile();
    }
};

TraceState& State() {
    static TraceState state;
    return state;
}

QDate Today() {
    return CurrentDateTime().date();
}

bool FileExists(const QFileInfo& info) {
    return info.exists() && !info.isDir();
}
bool FileExists(const QString& name) {
    return FileExists(QFileInfo(name));
}

// --- line head -------------------------------------------------------------------------

void AppendThreadPrefix(QByteArray& line) {
    char text[24];
    const auto id = static_cast<quint32>(::gettid());
    std::snprintf(text, sizeof text, "%016llX ", static_cast<unsigned long long>(id));
    line += text;
}

// "yyyy/mm/dd hh:nn:ss.zzz" with the fixed separators of the shared format settings.
void AppendTimeStamp(QByteArray& line, const QDateTime& now) {
    const QDate date = now.date();
    const QTime time = now.time();
    char text[40];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", date.year(),
                  date.month(), date.day(), time.hour(), time.minute(), time.second(), time.msec());
    line += text;
}

QByteArray BuildLine(TTraceLevel level, const QByteArray& message, quint16 codePage) {
    // An untagged or empty text reports the process's default code page.
    codePage = message.isEmpty() ? DefaultSystemCodePage() : ResolveCodePage(codePage);
    QByteArray line;
    line.reserve(64 + message.size());
    if (State().threadIdPrefix.load(std::memory_order_relaxed))
        AppendThreadPrefix(line);
    AppendTimeStamp(line, CurrentDateTime());
    line += " (";
    line += englishNames[IsLevel(level) ? level : tlNone];
    line += ", ";
    char number[8];
    std::snprintf(number, sizeof number, "%.5d", int(codePage));
    line += number;
    line += "): ";
    line += message;
    line += "\r\n";
    return line;
}

// --- file part, under the lock ---------------------------------------------------------

// Writes everything or returns the error number.
int WriteAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += written;
        left -= written;
    }
    return 0;
}

// Whether the descriptor is still the file under the name: someone may have removed,
// renamed or replaced it since it was opened.
bool HoldsFileOfName(int fd, const QByteArray& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Appends to the file held open, opening it first (creating a missing file, so that a line
// written after its folder reappears is not lost too) when none is held or the one held is
// no longer the file under the name. A write error closes the file, so the next line opens
// it again. Returns the error number of the step that failed.
int AppendToFile(TraceState& s, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(s.fileName);
    if (s.fd >= 0 && (s.openName != name || !HoldsFileOfName(s.fd, name)))
        s.CloseFile();
    if (s.fd < 0) {
        s.fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (s.fd < 0)
            return errno;
        s.openName = name;
    }
    const int error = WriteAll(s.fd, bytes);
    if (error)
        s.CloseFile();
    return error;
}

int WriteStandardOutput(const QByteArray& bytes) {
    errno = 0;
    const bool ok =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
        std::fflush(stdout) == 0;
    return ok ? 0 : (errno ? errno : EIO);
}

// Moves the old file aside when old files are kept and starts the file anew with its header
// line. Only the creation can fail: the header is a courtesy, its write error is ignored.
int StartNewFile(TraceState& s) {
    s.CloseFile();
    if (s.count > 0)
        RotateTraceFile(s.fileName, s.pattern, s.count, false);
    const int fd = ::open(QFile::encodeName(s.fileName).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    WriteAll(fd, "New trace file opened, codepage: " + QByteArray::number(fileCodePage) + "\r\n");
    ::close(fd);
    return 0;
}

// The first line after a configuration: move aside and restart a file that is not of today
// (with use-file-age clear, any existing file).
int ApplyConfiguration(TraceState& s) {
    s.opened = true;
    const QDate today = Today();
    s.currentDay = today;
    if (SinkOf(s.fileName) != Sink::File)
        return 0;
    QDate fileDay;
    if (s.useFileAge) {
        const QFileInfo info(s.fileName);
        if (FileExists(info))
            fileDay = info.lastModified().date();
    }
    return today == fileDay ? 0 : StartNewFile(s);
}

// The day handling before every line; returns the error number of a file it could not
// create.
int OpenTraceFileOfDay(TraceState& s) {
    if (!s.opened)
        return ApplyConfiguration(s);
    if (SinkOf(s.fileName) != Sink::File || s.count < 0)
        return 0;
    const QDate today = Today();
    if (today == s.currentDay)
        return 0;
    s.currentDay = today;
    return StartNewFile(s);
}

int AppendLine(TraceState& s, const QByteArray& line) {
    switch (SinkOf(s.fileName)) {
    case Sink::None:
        return 0;
    case Sink::StandardOutput:
        return WriteStandardOutput(line);
    case Sink::File:
        return AppendToFile(s, line);
    }
    return 0;
}

// The caller goes on without its line; say so once per configuration.
void ReportLostLine(TraceState& s, int error) {
    if (s.failureReported)
        return;
    s.failureReported = true;
    const QByteArray target = SinkOf(s.fileName) == Sink::StandardOutput
                                  ? QByteArray("standard output")
                                  : QFile::encodeName(s.fileName);
    std::fprintf(stderr, "Trace: cannot write to %s: %s; trace lines are lost.\n",
                 target.constData(), std::strerror(error));
}

void WriteLine(const QByteArray& line) {
    TraceState& s = State();
    std::lock_guard guard(s.lock);
    int error = OpenTraceFileOfDay(s);
    if (!error)
        error = AppendLine(s, line);
    if (error)
        ReportLostLine(s, error);
}

// Tracing never throws: a line that cannot even be built (out of memory) is lost.
template <typename BuildFunction> void WriteQuietly(BuildFunction build) noexcept {
    try {
        WriteLine(build());
    } catch (...) {
    }
}

// --- rotation --------------------------------------------------------------------------

// The file name with its extension (from the last "." of the name part, unless that dot
// starts the name) replaced by the given one.
QString ReplaceExtension(const QString& fileName, const QString& extension) {
    const qsizetype nameStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > nameStart)
        return fileName.left(dot) + extension;
    return fileName + extension;
}

// The "%" that marks the number: the first one of the name itself, never one of a folder
// (numbering a folder would rename into a place that does not exist, and the file that
// then starts anew would lose the old one).
qsizetype NumberMark(const QString& name) {
    return name.indexOf(QLatin1Char('%'), name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString NumberedName(const QString& fileName, const QString& pattern, bool replaceExt) {
    QString name = replaceExt ? ReplaceExtension(fileName, pattern) : fileName + pattern;
    if (NumberMark(name) < 0)
        name += QLatin1Char('%');
    return name;
}

// Only the first "%" is the number.
QString WithNumber(const QString& numberedName, const QString& digits) {
    QString name = numberedName;
    return name.replace(NumberMark(name), 1, digits);
}

// The first free numbered name, else the least recently modified one (the lowest number
// among equals); without numbers, the name without "%".
QString RotationTarget(const QString& numberedName, int count) {
    if (count <= 0)
        return WithNumber(numberedName, QString());
    QString oldest;
    QDateTime oldestTime;
    for (int i = 0; i < count; ++i) {
        const QString candidate = WithNumber(numberedName, QString::number(i));
        const QFileInfo info(candidate);
        if (!FileExists(info))
            return candidate;
        const QDateTime time = info.lastModified();
        if (i == 0 || time < oldestTime) {
            oldest = candidate;
            oldestTime = time;
        }
    }
    return oldest;
}

} // namespace

// --- public ----------------------------------------------------------------------------

void ConfigureTrace(TTraceLevel level, const QString& fileName, const QString& pattern, int count,
                    bool useFileAge, bool threadIdPrefix) {
    SetTraceParams(level, fileName, pattern, count, useFileAge, threadIdPrefix);
}

void SetTraceParams(TTraceLevel level, const QString& fileName, const QString& pattern, int count,
                    bool useFileAge, bool threadIdPrefix) {
    TraceState& s = State();
    std::lock_guard guard(s.lock);
    s.fileName = fileName;
    s.pattern = pattern;
    s.count = count;
    s.useFileAge = useFileAge;
    s.threadIdPrefix.store(threadIdPrefix, std::memory_order_relaxed);
    s.opened = false;
    s.failureReported = false;
    s.CloseFile();
    TraceDetail::threshold.store(level, std::memory_order_relaxed);
}

bool Trace(TTraceLevel level, const QByteArray& bytes, quint16 codePage) noexcept {
    if (!TraceEnabled(level))
        return false;
    WriteQuietly([&] { return BuildLine(level, bytes, codePage); });
    return true;
}

bool Trace(TTraceLevel level, const QString& message) noexcept {
    if (!TraceEnabled(level))
        return false;
    WriteQuietly([&] { return BuildLine(level, message.toUtf8(), CP_UTF8); });
    return true;
}

TTraceLevel TraceLevelFromName(const QString& name) {
    const QString lower = LowerCaseAscii(name);
    for (int i = 0; i < levelCount; ++i)
        if (lower == TrimmedName(englishNames[i]) || lower == TrimmedName(spanishNames[i]))
            return TTraceLevel(i);
    return tlNone;
}

QString TraceLevelName(TTraceLevel level, const QString& language) {
    if (!IsLevel(level))
        return QStringLiteral("none");
    const bool spanish = UpperCaseAscii(language) == QLatin1String("ES");
    return TrimmedName(spanish ? spanishNames[level] : englishNames[level]);
}

void RotateTraceFile(const QString& fileName, const QString& pattern, int count, bool replaceExt) {
    if (!FileExists(fileName))
        return;
    const QString target = RotationTarget(NumberedName(fileName, pattern, replaceExt), count);
    // A pattern that numbers nothing can name the file itself: deleting the target would
    // then delete the log.
    if (QFileInfo(target) == QFileInfo(fileName))
        return;
    if (FileExists(target))
        QFile::remove(target);
    QFile::rename(fileName, target);
}
