#pragma once

#include "base/properties.h"
#include "base/streams.h"

#include <QByteArray>
#include <QMutex>
#include <QThread>

#include <exception>
#include <functional>

// In-memory compression: gzip members (RFC 1952), zlib streams (RFC 1950) and bare deflate
// data (RFC 1951), a worker thread that runs one job, and waiting wrappers around it.
//
// Bad input never yields silent garbage: a framing routine that fails returns false and
// leaves Dest untouched, and the worker turns that into an exception that the waiting
// wrapper raises on the caller's thread.

inline constexpr auto kCompressError = "Error al comprimir.";
inline constexpr auto kDecompressError = "Error al descomprimir: datos gzip/zlib erróneos.";

// Mode 1 writes a gzip member, 0 a zlib stream, any other bare deflate data. Level is an
// index 0..3 (zlib levels 0, 1, default, 9); another index fails. Source is read whole.
bool GzipZlibCompressMem(TMemoryStream& Source, TMemoryStream& Dest, int Level, int Mode);
// Recognises the framing by the first bytes, inflates and checks CRC-32 and length (gzip)
// or Adler-32 (zlib). Source keeps its size; on success Dest holds exactly the data.
bool GzipZlibDecompressMem(TMemoryStream& Source, TMemoryStream& Dest);

// Inflates a zlib stream (RFC 1950) read from the source's position in blocks of the given
// size, handing the data to write as it comes. A damaged or incomplete stream raises
// kDecompressError; what was written until then stays written.
void ZlibInflate(TStream& source, const std::function<void(const char*, qint64)>& write,
                 qint64 blockSize);

// Called while a wrapper waits; always (nullptr, 0, 0): it only says the wait goes on.
using TCompressProgressEvent = std::function<void(QObject* Sender, int Position, int Total)>;

// One compression or decompression of a text or a stream on its own thread (4 MiB stack),
// started by the constructor. Method 0 is a zlib stream at level 9, method 1 the framing
// routines with gzip framing (decompression takes gzip, zlib or bare deflate). The caller's
// streams are never freed; they must not be used by anyone else until the job ends.
class TVexorCompressThread : public QThread {
    Q_OBJECT

public:
    TVexorCompressThread(TNotifyEvent OnTerminate, const QByteArray& InputString, bool Compress);
    TVexorCompressThread(TNotifyEvent OnTerminate, TStream* InputStream, TStream* OutputStream,
                         bool Compress);
    TVexorCompressThread(TNotifyEvent OnTerminate, const QByteArray& InputString, bool Compress,
                         int Method, int Level);
    TVexorCompressThread(TNotifyEvent OnTerminate, TStream* InputStream, TStream* OutputStream,
                         bool Compress, int Method, int Level);
    ~TVexorCompressThread() override; // waits for the thread's end

    // True once the job has ended normally; never set when it raised.
    bool Finished() const;
    // The error that ended the job, or null. Read after the thread has ended.
    std::exception_ptr Failure() const { return failure_; }
    // The result of a text job; read after Finished.
    const QByteArray& OutputString() const { return outputString_; }

protected:
    void run() override;

private:
    void Launch();
    void SetFinished(bool value);
    void Execute();

    QByteArray inputString_;
    QByteArray outputString_;
    TStream* inputStream_ = nullptr;
    TStream* outputStream_ = nullptr;
    bool compress_ = false;
    int method_ = 0;
    int level_ = 2;
    bool finished_ = false;
    mutable QMutex lock_;
    std::exception_ptr failure_;
    TNotifyEvent onTerminate_;
};

// The wrappers start a worker, poll it every SleepMs milliseconds (calling Progress between
// polls) and hand back its result; an error of the job is raised here.
QByteArray CompressString(const QByteArray& Text, const TCompressProgressEvent& Progress,
                          int SleepMs, int Method);
void CompressStream(TStream* InputStream, TStream* OutputStream,
                    const TCompressProgressEvent& Progress, int SleepMs, int Method);
void DecompressStream(TStream* InputStream, TStream* OutputStream,
                      const TCompressProgressEvent& Progress, int SleepMs, int Method);
