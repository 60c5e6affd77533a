/*
 * Implements byte streams over memory and over POSIX file descriptors. The base class builds its
 * sizing, all-or-nothing and copying operations on the virtual Read, Write and Seek, so a derived
 * stream supplies those three and overrides the rest where it can do better. The string stream
 * adds conversion between text and a code page to the memory stream, which in turn loads and saves
 * through the file stream. Failures are raised as EStreamError, while a plain Read that reaches
 * the end just returns a smaller count.
 */
#include "base/streams.h"

#include "base/codepages.h"
#include "base/exception.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kCopyChunk = 64 * 1024;

QString SystemErrorText(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// The project's form for an operating-system failure: what failed, the code, its text.
[[noreturn]] void RaiseSystemError(const char* what, int error) {
    throw EStreamError(QStringLiteral("%1 (%2): %3")
                           .arg(QLatin1String(what))
                           .arg(error)
                           .arg(SystemErrorText(error)));
}

int OpenFlags(TFileMode mode) {
    switch (mode) {
    case TFileMode::fmCreate:
        return O_RDWR | O_CREAT | O_TRUNC;
    case TFileMode::fmOpenRead:
        return O_RDONLY;
    case TFileMode::fmOpenWrite:
        return O_WRONLY;
    case TFileMode::fmOpenReadWrite:
        return O_RDWR;
    }
    // Reached just for a value outside the enumeration.
    return O_RDONLY;
}

[[noreturn]] void RaiseOpenError(const QString& fileName, TFileMode mode, int error) {
    const QString text = mode == TFileMode::fmCreate
                             ? QStringLiteral("Cannot create file \"%1\". %2")
                             : QStringLiteral("Cannot open file \"%1\". %2");
    // Both arguments go in with one call, so a "%2" inside the file name is not taken for a
    // placeholder.
    throw EStreamError(text.arg(fileName, SystemErrorText(error)));
}

int Whence(TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning:
        return SEEK_SET;
    case TSeekOrigin::soCurrent:
        return SEEK_CUR;
    case TSeekOrigin::soEnd:
        return SEEK_END;
    }
    return SEEK_SET;
}

// Repeats a read or write call, also after an interruption, until count bytes moved or
// the call moves none (the end of the file); returns how many moved.
template <class Byte, class Call>
qint64 TransferAll(Byte* data, qint64 count, Call call, const char* what) {
    // If 10 bytes are wanted and the first call moves 4, the next asks for 6 at data + 4. A count
    // of zero or less makes no call and returns 0.
    qint64 total = 0;
    while (total < count) {
        const ssize_t n = call(data + total, static_cast<size_t>(count - total));
        if (n < 0 && errno == EINTR)
            continue;
        // The exception drops the running total, although bytes moved before the failure have
        // already advanced the file position.
        if (n < 0)
            RaiseSystemError(what, errno);
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

} // namespace

// --- TStream ---

qint64 TStream::Size() {
    // Seeking to the end loses the position, so it is read first and restored afterwards.
    const qint64 pos = Seek(0, TSeekOrigin::soCurrent);
    const qint64 size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(qint64 /*size*/) {
    throw EStreamError(QStringLiteral("The size of this stream cannot be changed"));
}

void TStream::ReadBuffer(void* buffer, qint64 count) {
    // A count of zero succeeds without calling Read. On a short read the bytes that did arrive are
    // in the buffer and the position has moved, so a caller that wants to retry must seek back.
    if (count < 0 || (count > 0 && Read(buffer, count) != count))
        throw EStreamError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, qint64 count) {
    if (count < 0 || (count > 0 && Write(buffer, count) != count))
        throw EStreamError(QStringLiteral("Stream write error"));
}

qint64 TStream::CopyFrom(TStream& source, qint64 count) {
    if (count < 0)
        throw EStreamError(QStringLiteral("Stream read error"));
    // Any other count copies from the source's current position. Size puts the position back, so
    // the copy really starts at 0.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    QByteArray chunk(std::min(count, kCopyChunk), Qt::Uninitialized);
    // The pieces for 150000 bytes are 65536, 65536 and 18928. If a later piece fails, the earlier
    // ones stay written in this stream.
    for (qint64 left = count; left > 0;) {
        const qint64 n = std::min(left, kCopyChunk);
        source.ReadBuffer(chunk.data(), n);
        WriteBuffer(chunk.constData(), n);
        left -= n;
    }
    return count;
}

QByteArray TStream::ReadRemaining() {
    const qint64 left = Size() - Position();
    // The position may lie past the end, which makes the difference negative.
    if (left <= 0)
        return QByteArray();
    QByteArray bytes(left, Qt::Uninitialized);
    // Read may deliver less than asked; cutting the array keeps its uninitialised tail from the
    // caller.
    bytes.truncate(std::max<qint64>(Read(bytes.data(), left), 0));
    return bytes;
}

// --- TMemoryStream ---

qint64 TMemoryStream::Read(void* buffer, qint64 count) {
    if (count <= 0 || position_ < 0 || position_ >= data_.size())
        return 0;
    // With 10 bytes held and the position at 7, a request for 5 yields 3.
    const qint64 n = std::min(count, data_.size() - position_);
    std::memcpy(buffer, data_.constData() + position_, n);
    position_ += n;
    return n;
}

qint64 TMemoryStream::Write(const void* buffer, qint64 count) {
    if (count <= 0 || position_ < 0)
        return 0;
    const qint64 end = position_ + count;
    // With 4 bytes held and the position at 6, writing 2 grows the data to 8 and zeroes bytes 4
    // and 5. SetSize leaves the position alone here, since it lies before the new end.
    if (end > data_.size())
        SetSize(end);
    // The pointer must be taken after the resize, which may move the data. The non-const data()
    // also detaches the array from copies that share it, so those keep their content.
    std::memcpy(data_.data() + position_, buffer, count);
    position_ = end;
    return count;
}

qint64 TMemoryStream::Seek(qint64 offset, TSeekOrigin origin) {
    // No range check is made: any result is stored, and Read and Write deal with positions outside
    // the data.
    switch (origin) {
    case TSeekOrigin::soBeginning:
        position_ = offset;
        break;
    case TSeekOrigin::soCurrent:
        position_ += offset;
        break;
    case TSeekOrigin::soEnd:
        position_ = data_.size() + offset;
        break;
    }
    return position_;
}

void TMemoryStream::SetSize(qint64 size) {
    if (size < 0)
        throw EStreamError(QStringLiteral("Invalid stream size (%1)").arg(size));
    const qint64 old = data_.size();
    try {
        data_.resize(size);
    } catch (const std::bad_alloc&) {
        throw EStreamError(QStringLiteral("Out of memory while expanding memory stream"));
    }
    // Resizing a QByteArray leaves the added bytes uninitialised.
    if (size > old)
        std::memset(data_.data() + old, 0, size - old);
    // Pulls back a position past the new end; a negative one stays negative.
    position_ = std::min(position_, size);
}

void TMemoryStream::Clear() {
    data_.clear();
    position_ = 0;
}

void TMemoryStream::LoadFromFile(const QString& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    // Reading into a local array first means that a failed read leaves this stream's bytes and
    // position as they were.
    QByteArray bytes(file.Size(), Qt::Uninitialized);
    file.ReadBuffer(bytes.data(), bytes.size());
    data_ = bytes;
    position_ = 0;
}

void TMemoryStream::SaveToFile(const QString& fileName) {
    TFileStream file(fileName, TFileMode::fmCreate);
    // Writes the whole content whatever the position, which does not change.
    file.WriteBuffer(data_.constData(), data_.size());
}

// --- TStringStream ---

TStringStream::TStringStream(const QByteArray& bytes, quint16 codePage)
    : TMemoryStream(bytes), codePage_(ResolveCodePage(codePage)) {}

TStringStream::TStringStream(const QString& text, quint16 codePage)
    : TMemoryStream(EncodeText(text, codePage)), codePage_(ResolveCodePage(codePage)) {}

QString TStringStream::DataText() const {
    return DecodeText(Bytes(), codePage_);
}

void TStringStream::WriteString(const QString& text) {
    WriteBytes(EncodeText(text, codePage_));
}

// --- TFileStream ---

TFileStream::TFileStream(const QString& fileName, TFileMode mode) : fileName_(fileName) {
    const QByteArray path = QFile::encodeName(fileName);
    // O_CLOEXEC keeps the descriptor from programs started through exec. The permission bits
    // matter just when a file is created, and the process's umask reduces them.
    fd_ = ::open(path.constData(), OpenFlags(mode) | O_CLOEXEC, 0666);
    if (fd_ < 0)
        RaiseOpenError(fileName, mode, errno);
    struct stat info {};
    // POSIX lets a folder be opened for reading, so it is refused here. The destructor does not
    // run when a constructor throws, hence the explicit close.
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        RaiseOpenError(fileName, mode, EISDIR);
    }
}

TFileStream::~TFileStream() {
    if (fd_ >= 0)
        ::close(fd_);
}

qint64 TFileStream::Read(void* buffer, qint64 count) {
    return TransferAll(
        static_cast<char*>(buffer), count,
        [this](char* data, size_t n) { return ::read(fd_, data, n); }, "Stream read error");
}

qint64 TFileStream::Write(const void* buffer, qint64 count) {
    return TransferAll(
        static_cast<const char*>(buffer), count,
        [this](const char* data, size_t n) { return ::write(fd_, data, n); }, "Stream write error");
}

qint64 TFileStream::Seek(qint64 offset, TSeekOrigin origin) {
    // Unlike the memory stream, a target below zero raises here; one past the end is accepted.
    const off_t pos = ::lseek(fd_, offset, Whence(origin));
    if (pos < 0)
        RaiseSystemError("Stream seek error", errno);
    return pos;
}

void TFileStream::SetSize(qint64 size) {
    if (::ftruncate(fd_, size) != 0)
        RaiseSystemError("Stream write error", errno);
    // ftruncate leaves the file offset where it was, so after shrinking from 100 to 40 bytes a
    // position of 70 is moved to 40.
    if (Position() > size)
        Seek(size, TSeekOrigin::soBeginning);
}
