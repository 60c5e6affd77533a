/*
 * Compresses and expands data with zlib along two paths: a streaming one that works in chunks, and
 * an in-memory one that puts its own gzip or zlib header and trailer around raw deflate data. A
 * worker thread chooses the path by its method number and first copies input that is not a memory
 * stream into one. The functions at the end start such a worker, report progress while it runs and
 * raise its exception in the caller's thread. The in-memory path builds its result in a separate
 * buffer and replaces the destination only once the whole job has succeeded.
 */
#include "base/vexutilsbase/compression.h"

#include "base/exception.h"
#include "base/trace.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

namespace {

// Indexed by the Level argument, 0 to 3: no compression, fastest, zlib's default, best.
constexpr int kLevels[] = {0, 1, Z_DEFAULT_COMPRESSION, 9};
constexpr qint64 kChunk = 131072;
// Deflate cannot expand data by more than this factor; a gzip trailer that claims more
// never sizes an allocation.
constexpr qint64 kMaxInflateRatio = 1032;

enum class Framing { Gzip, Zlib, Deflate };

struct FrameInfo {
    Framing framing = Framing::Deflate;
    qint64 start = 0; // first byte of the deflate data
    qint64 end = 0;   // one past its last byte (the trailer is not part of it)
    quint32 check = 0;
    quint32 size = 0; // gzip ISIZE
};

// A read past the end gives 0, so the header tests work on short or empty input without length
// checks of their own.
quint8 ByteAt(const QByteArray& data, qint64 i) {
    return i < data.size() ? static_cast<quint8>(data[i]) : 0;
}

quint32 LittleEndian32(const QByteArray& data, qint64 i) {
    // The top byte is made unsigned before its shift, because 0x80 or more shifted by 24 would
    // reach the sign bit of an int. Bytes 10 27 00 00 give 0x2710, which is 10000.
    return ByteAt(data, i) | ByteAt(data, i + 1) << 8 | ByteAt(data, i + 2) << 16 |
           static_cast<quint32>(ByteAt(data, i + 3)) << 24;
}

quint32 BigEndian32(const QByteArray& data, qint64 i) {
    return static_cast<quint32>(ByteAt(data, i)) << 24 | ByteAt(data, i + 1) << 16 |
           ByteAt(data, i + 2) << 8 | ByteAt(data, i + 3);
}

void AppendLittleEndian32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void AppendBigEndian32(QByteArray& out, quint32 v) {
    for (int i = 3; i >= 0; --i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

quint32 Crc32(const QByteArray& data) {
    // CRC-32 starts from 0 and Adler-32, below, from 1. The _z variants take a size_t length, so
    // the size is not cut to 32 bits.
    return crc32_z(0, reinterpret_cast<const Bytef*>(data.constData()), data.size());
}

quint32 Adler32(const QByteArray& data) {
    return adler32_z(1, reinterpret_cast<const Bytef*>(data.constData()), data.size());
}

bool HasBits(quint8 value, quint8 mask) {
    return (value & mask) == mask;
}

// Skips a zero-terminated header field; false when the terminator is missing.
bool SkipZeroTerminated(const QByteArray& data, qint64& pos) {
    const qint64 zero = data.indexOf('\0', pos);
    if (zero < 0)
        return false;
    pos = zero + 1;
    return true;
}

std::optional<FrameInfo> ParseGzip(const QByteArray& data) {
    const qint64 n = data.size();
    const quint8 flags = ByteAt(data, 3);
    // The fixed gzip header takes 10 bytes, with the flags in byte 3. The optional fields follow
    // in a set order, so the tests below must keep theirs.
    qint64 pos = 10;
    if (flags & 0x04) {
        if (pos + 2 > n)
            return std::nullopt;
        // The extra field carries its own two-byte length, low byte first: length bytes 05 00 move
        // the position from 10 to 17.
        pos += 2 + (ByteAt(data, pos) | ByteAt(data, pos + 1) << 8);
    }
    if ((flags & 0x08) && !SkipZeroTerminated(data, pos))
        return std::nullopt;
    if ((flags & 0x10) && !SkipZeroTerminated(data, pos))
        return std::nullopt;
    // The two-byte header checksum is skipped, not compared.
    if (flags & 0x02)
        pos += 2;
    // The last 8 bytes are the trailer, checksum then size. The test also catches a field length
    // that runs past the end; 18 bytes without optional fields just pass, with an empty data
    // range.
    if (pos > n - 8)
        return std::nullopt;
    return FrameInfo{Framing::Gzip, pos, n - 8, LittleEndian32(data, n - 8),
                     LittleEndian32(data, n - 4)};
}

std::optional<FrameInfo> ParseZlib(const QByteArray& data) {
    const qint64 n = data.size();
    // Bit 0x20 of the second byte announces a four-byte dictionary identifier, which moves the
    // data from offset 2 to 6.
    const qint64 start = (ByteAt(data, 1) & 0x20) ? 6 : 2;
    if (start > n - 4)
        return std::nullopt;
    // The zlib trailer is a big-endian Adler-32 with no length, so size stays 0 and is not used
    // for this framing.
    return FrameInfo{Framing::Zlib, start, n - 4, BigEndian32(data, n - 4), 0};
}

// Bit tests, not equality: every bit of 1F 8B and 08 makes gzip, every bit of 78 zlib.
std::optional<FrameInfo> ParseFrame(const QByteArray& data) {
    if (HasBits(ByteAt(data, 0), 0x1F) && HasBits(ByteAt(data, 1), 0x8B) &&
        HasBits(ByteAt(data, 2), 0x08))
        return ParseGzip(data);
    if (HasBits(ByteAt(data, 0), 0x78))
        return ParseZlib(data);
    return FrameInfo{Framing::Deflate, 0, data.size(), 0, 0};
}

QByteArray FrameHeader(int mode) {
    // Mode 1 writes gzip and mode 0 zlib; any other mode gets neither header nor trailer and gives
    // bare deflate data. AppendTrailer must follow the same numbering. The gzip header here has no
    // flags set, so ParseGzip finds the data at offset 10.
    if (mode == 1)
        return QByteArray::fromHex("1f8b080000000000000b");
    if (mode == 0)
        return QByteArray::fromHex("789c");
    return QByteArray();
}

void AppendTrailer(QByteArray& out, int mode, const QByteArray& input) {
    if (mode == 1) {
        AppendLittleEndian32(out, Crc32(input));
        // Gzip stores the size modulo 2^32, and ContentMatches narrows the output size in the same
        // way before comparing.
        AppendLittleEndian32(out, static_cast<quint32>(input.size()));
    } else if (mode == 0) {
        AppendBigEndian32(out, Adler32(input));
    }
}

void ReplaceContent(TMemoryStream& dest, const QByteArray& bytes) {
    // Emptied first so that no tail of longer old content remains; the position ends at 0, ready
    // for reading.
    dest.SetSize(0);
    dest.WriteBytes(bytes);
    dest.SetPosition(0);
}

// Raw deflate of the whole input in one call with the finishing flush.
bool RawDeflate(const QByteArray& input, int level, QByteArray& out) {
    // avail_in holds 32 bits, so a longer input would be cut silently by the cast below.
    if (input.size() > UINT_MAX)
        return false;
    z_stream zs{};
    // Negative window bits select raw deflate with a 32 KiB window, since header and trailer are
    // written by this code.
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    const qint64 start = out.size();
    // deflateBound gives the worst-case output size, so a single finishing call has room to end.
    // The space is added behind the header already in out.
    out.resize(start + deflateBound(&zs, input.size()));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    zs.avail_out = static_cast<uInt>(out.size() - start);
    const bool ended = deflate(&zs, Z_FINISH) == Z_STREAM_END;
    out.resize(start + zs.total_out);
    // deflateEnd comes first in the condition so that zlib's state is freed even when deflate did
    // not finish.
    return deflateEnd(&zs) == Z_OK && ended;
}

// Raw inflate of data[frame.start, frame.end); the data must end exactly at frame.end.
bool RawInflate(const QByteArray& data, const FrameInfo& frame, QByteArray& out) {
    const qint64 length = frame.end - frame.start;
    if (length > UINT_MAX)
        return false;
    // The input length rounded up to a multiple of 256, and at least 256: 1000 bytes give 1024.
    const qint64 chunk = std::max<qint64>(256, (length + 255) / 256 * 256);
    qint64 room = chunk;
    // The size in the gzip trailer is used as the first buffer size, up to what the input could
    // really expand to. For 1000 bytes of deflate data the claim counts up to 1,032,000 bytes.
    if (frame.framing == Framing::Gzip)
        room = std::max(chunk, std::min<qint64>(frame.size, length * kMaxInflateRatio));
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK)
        return false;
    out.resize(room);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData() + frame.start));
    zs.avail_in = static_cast<uInt>(length);
    int rc = Z_OK;
    while (rc == Z_OK) {
        // A full buffer at least doubles, which keeps the number of copies low. Resizing may move
        // the data, so next_out is worked out again on each pass.
        if (qint64(zs.total_out) == out.size())
            out.resize(out.size() + std::max<qint64>(chunk, out.size()));
        const qint64 free = std::min<qint64>(out.size() - zs.total_out, UINT_MAX);
        zs.next_out = reinterpret_cast<Bytef*>(out.data() + zs.total_out);
        zs.avail_out = static_cast<uInt>(free);
        // When the input runs out before the final block, inflate can make no progress and returns
        // Z_BUF_ERROR, which leaves the loop and counts as failure.
        rc = inflate(&zs, Z_NO_FLUSH);
    }
    // Bytes left over after the final block also make the result false.
    const bool ended = rc == Z_STREAM_END && zs.avail_in == 0;
    out.resize(zs.total_out);
    return inflateEnd(&zs) == Z_OK && ended;
}

bool ContentMatches(const FrameInfo& frame, const QByteArray& out) {
    switch (frame.framing) {
    case Framing::Gzip:
        return Crc32(out) == frame.check && static_cast<quint32>(out.size()) == frame.size;
    case Framing::Zlib:
        return Adler32(out) == frame.check;
    case Framing::Deflate:
        break;
    }
    return true;
}

// Method 0: a zlib stream at level 9, written at dest's position, read in 128 KiB chunks.
void ZlibCompressStream(TStream& source, TStream& dest) {
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK)
        throw Exception(QString::fromUtf8(kCompressError));
    // Frees zlib's state on every way out, including an exception from the source or the
    // destination.
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
    QByteArray in(kChunk, '\0');
    QByteArray out(kChunk, '\0');
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const qint64 got = source.Read(in.data(), kChunk);
        // A short read marks the end of the source. For 262144 bytes the reads give 131072, 131072
        // and 0, and the last, empty one carries the finishing flush.
        flush = got < kChunk ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(kChunk);
            if (deflate(&zs, flush) == Z_STREAM_ERROR)
                throw Exception(QString::fromUtf8(kCompressError));
            // A completely filled output buffer means deflate may hold more, so it is called again
            // with the same flush until some room is left.
            dest.WriteBuffer(out.constData(), kChunk - zs.avail_out);
        } while (zs.avail_out == 0);
    }
}

// Method 0 the other way; the stream must be complete.
void ZlibDecompressStream(TStream& source, TStream& dest) {
    ZlibInflate(
        source, [&dest](const char* data, qint64 count) { dest.WriteBuffer(data, count); }, kChunk);
}

} // namespace

// Expands a zlib stream block by block and passes each piece to write, so the whole result is
// never held here. It stops at the stream's end mark, by which point zlib has checked the
// Adler-32. The source is read in whole blocks, so its position may end up beyond the compressed
// data.
void ZlibInflate(TStream& source, const std::function<void(const char*, qint64)>& write,
                 qint64 blockSize) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        throw Exception(QString::fromUtf8(kDecompressError));
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
    QByteArray in(blockSize, '\0');
    QByteArray out(kChunk, '\0');
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const qint64 got = source.Read(in.data(), blockSize);
        // The source ended before the stream's end mark, so the data is incomplete.
        if (got == 0)
            throw Exception(QString::fromUtf8(kDecompressError));
        zs.next_in = reinterpret_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(kChunk);
            rc = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR is no failure here: it means no progress was possible, as when the
            // previous call exactly filled the output and had used up the input. The outer loop
            // then reads the next block.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw Exception(QString::fromUtf8(kDecompressError));
            if (kChunk > zs.avail_out)
                write(out.constData(), kChunk - zs.avail_out);
        } while (zs.avail_out == 0 && rc != Z_STREAM_END);
    }
}

bool GzipZlibCompressMem(TMemoryStream& Source, TMemoryStream& Dest, int Level, int Mode) {
    // Guards the index into kLevels; Dest is not touched on failure.
    if (Level < 0 || Level > 3)
        return false;
    Source.SetPosition(0);
    const QByteArray& input = Source.Bytes();
    QByteArray out = FrameHeader(Mode);
    if (!RawDeflate(input, kLevels[Level], out))
        return false;
    // Computed from the input before Dest is replaced, which matters when both are the same
    // stream.
    AppendTrailer(out, Mode, input);
    ReplaceContent(Dest, out);
    return true;
}

bool GzipZlibDecompressMem(TMemoryStream& Source, TMemoryStream& Dest) {
    Source.SetPosition(0);
    const QByteArray& data = Source.Bytes();
    const std::optional<FrameInfo> frame = ParseFrame(data);
    QByteArray out;
    if (!frame || !RawInflate(data, *frame, out) || !ContentMatches(*frame, out)) {
        // The bit test also takes bare deflate data whose first byte happens to carry the
        // header bits for a header: such data is told apart by reading it whole, as it is.
        const FrameInfo whole{Framing::Deflate, 0, data.size(), 0, 0};
        // Bare deflate data was already tried over this same range, so it is not tried twice.
        // RawInflate sizes and cuts out itself, so nothing of the first attempt remains in it.
        if (!frame || frame->framing == Framing::Deflate || !RawInflate(data, whole, out))
            return false;
    }
    ReplaceContent(Dest, out);
    return true;
}

// --- the worker ---------------------------------------------------------------------------

TVexorCompressThread::TVexorCompressThread(TNotifyEvent OnTerminate, const QByteArray& InputString,
                                           bool Compress)
    : TVexorCompressThread(std::move(OnTerminate), InputString, Compress, 0, 2) {}

// Uses method 0 and level 2. The level has an effect only with method 1, because method 0
// compresses at zlib level 9.
TVexorCompressThread::TVexorCompressThread(TNotifyEvent OnTerminate, TStream* InputStream,
                                           TStream* OutputStream, bool Compress)
    : TVexorCompressThread(std::move(OnTerminate), InputStream, OutputStream, Compress, 0, 2) {}

TVexorCompressThread::TVexorCompressThread(TNotifyEvent OnTerminate, const QByteArray& InputString,
                                           bool Compress, int Method, int Level)
    : inputString_(InputString), compress_(Compress), method_(Method), level_(Level),
      onTerminate_(std::move(OnTerminate)) {
    // The thread starts inside the constructor, so whatever it reads must be set in the
    // initialiser list.
    Launch();
}

TVexorCompressThread::TVexorCompressThread(TNotifyEvent OnTerminate, TStream* InputStream,
                                           TStream* OutputStream, bool Compress, int Method,
                                           int Level)
    : inputStream_(InputStream), outputStream_(OutputStream), compress_(Compress), method_(Method),
      level_(Level), onTerminate_(std::move(OnTerminate)) {
    Launch();
}

void TVexorCompressThread::Launch() {
    setStackSize(4 * 1024 * 1024);
    // Connected before the start so that the signal cannot be missed. With this object as context,
    // the handler runs in the thread the object belongs to, which needs a running event loop.
    if (onTerminate_)
        connect(this, &QThread::finished, this, [this] { onTerminate_(this); });
    start();
}

TVexorCompressThread::~TVexorCompressThread() {
    // The worker uses this object's members, so destruction blocks until run has returned.
    wait();
}

bool TVexorCompressThread::Finished() const {
    QMutexLocker locker(&lock_);
    return finished_;
}

void TVexorCompressThread::SetFinished(bool value) {
    QMutexLocker locker(&lock_);
    finished_ = value;
}

void TVexorCompressThread::run() {
    try {
        Execute();
        SetFinished(true);
    } catch (...) {
        // An exception must not leave run, so it is kept for the waiting side. Finished stays
        // false in this case, which is why AwaitWorker also watches for the end of the thread.
        failure_ = std::current_exception();
    }
}

void TVexorCompressThread::Execute() {
    std::unique_ptr<TMemoryStream> ownSource;
    // Gives null both for a missing stream and for one of another kind; the branches below tell
    // the two apart.
    TMemoryStream* source = dynamic_cast<TMemoryStream*>(inputStream_);
    if (!inputStream_) {
        ownSource = std::make_unique<TMemoryStream>();
        ownSource->WriteBytes(inputString_);
        if (ownSource->Size() != inputString_.size())
            throw Exception(QStringLiteral("TVexorCompressThread.Execute error interno: no "
                                           "coincide la longitud del string con la del stream."));
        source = ownSource.get();
    } else if (!source) {
        ownSource = std::make_unique<TMemoryStream>();
        ownSource->CopyFrom(*inputStream_, 0);
        source = ownSource.get();
    }
    std::unique_ptr<TMemoryStream> ownDest;
    TMemoryStream* dest = dynamic_cast<TMemoryStream*>(outputStream_);
    if (!dest) {
        ownDest = std::make_unique<TMemoryStream>();
        dest = ownDest.get();
    }
    // Empty input ends the job without error and leaves the output as it was.
    if (source->Size() == 0)
        return;
    source->SetPosition(0);
    // Method 0 writes at the destination's current position, while method 1 replaces its whole
    // content.
    if (method_ == 0 && compress_)
        ZlibCompressStream(*source, *dest);
    else if (method_ == 0)
        ZlibDecompressStream(*source, *dest);
    else if (method_ == 1 && compress_ && !GzipZlibCompressMem(*source, *dest, level_, 1))
        throw Exception(QString::fromUtf8(kCompressError));
    else if (method_ == 1 && !compress_ && !GzipZlibDecompressMem(*source, *dest))
        throw Exception(QString::fromUtf8(kDecompressError));
    // A memory stream given as output already holds the result at this point; only a result in the
    // temporary stream has to be passed on.
    dest->SetPosition(0);
    if (!ownDest)
        return;
    if (outputStream_) {
        outputStream_->CopyFrom(*dest, 0);
        outputStream_->SetPosition(0);
    } else {
        outputString_ = dest->Bytes();
    }
}

// --- the waiting wrappers -----------------------------------------------------------------

namespace {

// Waits until the worker has ended, normally or not, and raises its error here.
void AwaitWorker(TVexorCompressThread& worker, const TCompressProgressEvent& progress,
                 int sleepMs) {
    // Finished turns true only on success. After a failure the wait inside the loop returns true
    // and ends it; otherwise each time-out gives one progress call in the caller's thread. The
    // pause is at least 1 ms, since 0 would poll without rest and -1 would mean no deadline.
    while (!worker.Finished()) {
        if (worker.wait(QDeadlineTimer(std::max(1, sleepMs))))
            break;
        if (progress)
            progress(nullptr, 0, 0);
    }
    // Finished is set shortly before the thread ends, so this waits for the real end. After it,
    // the stored failure and the output can be read without a lock.
    worker.wait();
    if (worker.Failure())
        std::rethrow_exception(worker.Failure());
}

void RunStreamJob(TStream* input, TStream* output, const TCompressProgressEvent& progress,
                  int sleepMs, int method, bool compress) {
    if (!input || !output || input->Size() <= 0)
        return;
    // Without a terminate handler no signal is connected, so the caller needs no event loop.
    TVexorCompressThread worker(nullptr, input, output, compress, method, 2);
    AwaitWorker(worker, progress, sleepMs);
}

} // namespace

QByteArray CompressString(const QByteArray& Text, const TCompressProgressEvent& Progress,
                          int SleepMs, int Method) {
    Trace(tlTrace, QStringLiteral("Compress string..."));
    QByteArray result;
    // Empty text gives an empty result without starting a thread, not even a header.
    if (!Text.isEmpty()) {
        TVexorCompressThread worker(nullptr, Text, true, Method, 2);
        AwaitWorker(worker, Progress, SleepMs);
        result = worker.OutputString();
    }
    Trace(tlTrace, QStringLiteral("...compress OK"));
    return result;
}

void CompressStream(TStream* InputStream, TStream* OutputStream,
                    const TCompressProgressEvent& Progress, int SleepMs, int Method) {
    Trace(tlTrace, QStringLiteral("Compress stream..."));
    RunStreamJob(InputStream, OutputStream, Progress, SleepMs, Method, true);
    Trace(tlTrace, QStringLiteral("...compress OK"));
}

// Method must fit the data: 0 expects a zlib stream, while 1 detects gzip, zlib or bare deflate
// from the first bytes.
void DecompressStream(TStream* InputStream, TStream* OutputStream,
                      const TCompressProgressEvent& Progress, int SleepMs, int Method) {
    Trace(tlTrace, QStringLiteral("Decompress stream..."));
    RunStreamJob(InputStream, OutputStream, Progress, SleepMs, Method, false);
    Trace(tlTrace, QStringLiteral("...decompress OK"));
}
