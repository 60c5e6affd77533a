/*
 * Answers questions about files and folders and opens streams by name. For a file's version
 * GetFileVers tries the cheapest source first: the library's file name, then the marker compiled
 * into this program, and last a scan of the file's bytes for that marker. The folder helpers test
 * by doing, creating a probe file or the path itself and looking at the outcome. OpenNamedStream
 * chooses between a file and a standard handle, for which StandardHandleStream turns partial
 * system transfers into full ones.
 */
#include "base/vexutilsbase/files.h"

#include "base/format.h"
#include "base/vexutilsbase/texthelpers.h"
#include "base/vexutilsbase/versionmarker.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// The dotted number right after a marker in the file, ended by the marker's terminating zero
// byte; other occurrences of the marker's text are skipped.
QString MarkedVersion(const QString& fileName) {
    QFile file(fileName);
    // An empty file has nothing to map or search.
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0)
        return QString();
    // Declared outside the branch because bytes may point into it. A mapping likewise lasts while
    // file is open, and the version is copied out before the return.
    QByteArray copy;
    QByteArrayView bytes;
    if (const uchar* mapped = file.map(0, file.size())) {
        bytes = QByteArrayView(mapped, file.size());
    } else {
        copy = file.readAll();
        bytes = copy;
    }
    const QByteArrayView marker(vexVersionMarker, vexVersionMarkerPrefix);
    // The search resumes one byte on, so a rejected marker text does not hide a later one.
    for (qsizetype i = bytes.indexOf(marker); i >= 0; i = bytes.indexOf(marker, i + 1)) {
        const qsizetype start = i + marker.size();
        qsizetype end = start;
        while (end < bytes.size() && (IsAsciiDigit(bytes[end]) || bytes[end] == '.'))
            ++end;
        // The number must start with a digit and be followed by a zero byte within the file: the
        // marker with "1.2.3" and a zero gives 1.2.3, while the same text followed by a blank is
        // passed over.
        if (end > start && IsAsciiDigit(bytes[start]) && end < bytes.size() && bytes[end] == 0)
            return QString::fromLatin1(bytes.sliced(start, end - start));
    }
    return QString();
}

// The file the running program was started from carries the marker built into it: the
// start-up asks for its own version, and scanning a large program file for it costs more
// than attaching the database. A file replaced since (a new inode) is read.
bool IsRunningProgram(const QString& fileName) {
    struct stat running {};
    struct stat named {};
    // Device and inode identify the file itself, so another path or a link to the running program
    // matches too. If either stat fails the answer is false, and the caller scans the file
    // instead.
    return ::stat("/proc/self/exe", &running) == 0 &&
           ::stat(QFile::encodeName(fileName).constData(), &named) == 0 &&
           running.st_dev == named.st_dev && running.st_ino == named.st_ino;
}

// libfoo.so.1.2.3 gives 1.2.3; the name of the file that links lead to counts.
QString SharedLibraryVersion(const QString& fileName) {
    static const QRegularExpression soName(QStringLiteral("\\.so\\.(\\d+(\\.\\d+)*)$"));
    const QFileInfo info(fileName);
    // Follows the whole chain of links: libfoo.so may lead to libfoo.so.1 and that to
    // libfoo.so.1.2.3, whose name has the full number.
    const QString real = info.isSymLink() ? info.canonicalFilePath() : fileName;
    const QRegularExpressionMatch match = soName.match(QFileInfo(real).fileName());
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

QString GetFileVers(const QString& fileName) {
    QString version;
    // A folder or a missing file goes straight to the warning with an empty version.
    if (QFileInfo(fileName).isFile()) {
        version = SharedLibraryVersion(fileName);
        if (version.isEmpty())
            version = IsRunningProgram(fileName) ? ProgramVersion() : MarkedVersion(fileName);
    }
    if (version.isEmpty() && TraceEnabled(tlWarning))
        Trace(tlWarning, QStringLiteral("GetFileVers: El fichero \"") + fileName +
                             QStringLiteral("\" no lleva información de versión."));
    return version;
}

QString ProgramVersion() {
    // Skips the marker's text; the version runs from there to the terminating zero.
    return QString::fromLatin1(vexVersionMarker + vexVersionMarkerPrefix);
}

int CompareVersions(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return -2;
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    // Parts compare as numbers, so "1.10" is above "1.9", and "1.2" equals "1.2.5". The first
    // difference decides: "2.x" against "1.0" gives 1 before the "x" is looked at, while "1.x"
    // against "1.0" gives -2.
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        int x = 0;
        int y = 0;
        if (!TryStrToInt(left[i], &x) || !TryStrToInt(right[i], &y))
            return -2;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

int VersionFromFileName(const QString& fileName) {
    // The folders are dropped first, so an underscore in their names does not count.
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    int version = 0;
    return underscore >= 0 && TryStrToInt(name.left(underscore), &version) ? version : -1;
}

QString GetFileSymLink(const QString& fileName) {
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("GetFileSymLink(") + fileName + QStringLiteral(")..."));
    const QFileInfo info(fileName);
    // This goes one link along, so the target may be a link itself, unlike the full chain followed
    // in SharedLibraryVersion.
    QString result = info.isSymLink() ? info.symLinkTarget() : QString();
    if (result.isEmpty())
        result = fileName;
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("...GetFileSymLink: ") + result);
    return result;
}

bool IsFolderWritable(const QString& folder) {
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    QString probe;
    // Looks for a free name, so that the probe does not touch a file that is already there.
    for (int n = 0;; ++n) {
        probe = dir + QStringLiteral("vexortmp_") + QString::number(n);
        if (!QFileInfo::exists(probe))
            break;
    }
    {
        // The inner block closes the file before it is removed. NewOnly makes the open fail if
        // someone took the name since the check, so a foreign file is neither emptied nor deleted;
        // the answer is then false.
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
    }
    QFile::remove(probe);
    return true;
}

bool ForceFolders(const QString& path) {
    if (path.isEmpty())
        return false;
    // The result of mkpath is not needed: the check below covers a path that existed before, and
    // fails when a plain file has the name.
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

QString JoinFolders(const QString& a, const QString& b, QChar sep) {
    const QChar s = sep.isNull() ? QLatin1Char('/') : sep;
    QString left = a;
    QString right = b;
    // With another separator, such as a comma, both parts keep their slashes.
    if (s == QLatin1Char('/') || s == QLatin1Char('\\')) {
        const QChar other = s == QLatin1Char('/') ? QLatin1Char('\\') : QLatin1Char('/');
        left.replace(other, s);
        right.replace(other, s);
    }
    QString result;
    if (left == QString(s)) {
        // The root keeps its separator: "/" and "x" give "/x".
        result = s + (right.startsWith(s) ? right.mid(1) : right);
    } else {
        QString head = left.endsWith(s) ? left.chopped(1) : left;
        // One separator is taken from each side, so "a/" and "/b" give "a/b". An empty left part
        // leaves the right one whole, which keeps "/x" absolute.
        QString tail = !head.isEmpty() && right.startsWith(s) ? right.mid(1) : right;
        result = AddToken(head, tail, QString(s));
    }
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("JoinFolders(") + left + QLatin1Char(',') + right +
                           QStringLiteral("): ") + result);
    return result;
}

namespace {

// A stream over one of the process's standard handles; the handle stays open.
class StandardHandleStream : public TStream {
public:
    explicit StandardHandleStream(int fd) : fd_(fd) {}

    // Returns less than count at the end of the input or on an error; a pipe that delivers 3 of 10
    // bytes is read on.
    qint64 Read(void* buffer, qint64 count) override {
        auto* bytes = static_cast<char*>(buffer);
        return Repeat(count,
                      [&](qint64 done) { return ::read(fd_, bytes + done, size_t(count - done)); });
    }

    qint64 Write(const void* buffer, qint64 count) override {
        const auto* bytes = static_cast<const char*>(buffer);
        return Repeat(
            count, [&](qint64 done) { return ::write(fd_, bytes + done, size_t(count - done)); });
    }

    // Pipes and terminals cannot seek: -1, as the system answers.
    qint64 Seek(qint64 offset, TSeekOrigin origin) override {
        const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                           : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                              : SEEK_END;
        return ::lseek(fd_, off_t(offset), whence);
    }

private:
    // Calls transfer(done) until count bytes have passed, the end is met or the system
    // refuses; interrupted calls are repeated. The bytes that passed.
    template <class Transfer> static qint64 Repeat(qint64 count, const Transfer& transfer) {
        qint64 done = 0;
        while (done < count) {
            const ssize_t n = transfer(done);
            // The system call moved nothing when a signal interrupted it, so it is repeated from
            // the same position.
            if (n < 0 && errno == EINTR)
                continue;
            // An error ends the loop as the end of data does: no exception, just a smaller count
            // for the caller to check.
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    int fd_;
};

} // namespace

std::unique_ptr<TStream> OpenNamedStream(const QString& name, bool forWriting) {
    if (name.isEmpty())
        return nullptr;
    const QString lower = name.toLower();
    // The standard names win over files of the same name, and forWriting plays no part for them.
    if (lower == QLatin1String("std_output"))
        return std::make_unique<StandardHandleStream>(STDOUT_FILENO);
    if (lower == QLatin1String("std_error"))
        return std::make_unique<StandardHandleStream>(STDERR_FILENO);
    if (lower == QLatin1String("std_input"))
        return std::make_unique<StandardHandleStream>(STDIN_FILENO);
    // Uses the name as given, since the lower-case copy could mean another file.
    return std::make_unique<TFileStream>(name,
                                         forWriting ? TFileMode::fmCreate : TFileMode::fmOpenRead);
}
