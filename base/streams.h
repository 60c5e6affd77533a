#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The run-time library's streams: a byte stream with a position, and the memory, string
// and file streams that the framework builds on (blob streams, HTTP bodies, compression).
// Streams are plain owned objects, not copyable; a routine that receives a caller's stream
// never frees it.

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // Read and Write move as many bytes as they can and return how many they moved.
    virtual qint64 Read(void* buffer, qint64 count) = 0;
    virtual qint64 Write(const void* buffer, qint64 count) = 0;
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin) = 0;

    qint64 Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(qint64 pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual qint64 Size(); // by seeking to the end and back
    // Streams that can change their size override it; the base raises EStreamError
    // rather than pretend it did.
    virtual void SetSize(qint64 size);

    // All or nothing: raise EStreamError ("Stream read error" / "Stream write error").
    void ReadBuffer(void* buffer, qint64 count);
    void WriteBuffer(const void* buffer, qint64 count);
    void WriteBytes(const QByteArray& bytes) { WriteBuffer(bytes.constData(), bytes.size()); }
    // Count 0 copies the whole source from its start; returns the bytes copied. A source
    // shorter than count raises "Stream read error".
    qint64 CopyFrom(TStream& source, qint64 count);
    // The bytes from the current position to the end.
    QByteArray ReadRemaining();
};

// Positions may go past the end (a write there zero-fills the gap) or below zero (reads and
// writes there move nothing), as the run time allows.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(const QByteArray& bytes) : data_(bytes) {}

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 Size() override { return data_.size(); }
    void SetSize(qint64 size) override; // growth is zero-filled; the position stays in range

    const QByteArray& Bytes() const { return data_; }
    void Clear();
    // Through TFileStream, with its errors; the position is 0 after loading.
    void LoadFromFile(const QString& fileName);
    void SaveToFile(const QString& fileName);

private:
    QByteArray data_;
    qint64 position_ = 0;
};

// A memory stream whose bytes are text in one code page.
class TStringStream : public TMemoryStream {
public:
    // Bytes as they are, tagged with their code page (0 = the process's default, which is
    // what CodePage() then reports). The position is 0.
    explicit TStringStream(const QByteArray& bytes = QByteArray(), quint16 codePage = 0);
    // Text encoded in the code page (characters it cannot hold become "?").
    TStringStream(const QString& text, quint16 codePage);

    quint16 CodePage() const { return codePage_; }
    QByteArray DataString() const { return Bytes(); }
    QString DataText() const;              // the bytes decoded with the code page
    void WriteString(const QString& text); // encoded with the code page, at the position

protected:
    void SetCodePage(quint16 codePage) { codePage_ = codePage; }

private:
    quint16 codePage_ = 0;
};

enum class TFileMode { fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite };

class TFileStream : public TStream {
public:
    // Raises EFCreateError/EFOpenError texts as EStreamError:
    // 'Cannot create file "<name>". <reason>' / 'Cannot open file "<name>". <reason>'.
    // fmCreate empties an existing file. A folder cannot be opened.
    // Failures of the system calls afterwards raise EStreamError "Stream read error",
    // "Stream write error" or "Stream seek error", with " (" + errno + "): " + its text.
    TFileStream(const QString& fileName, TFileMode mode);
    ~TFileStream() override;

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    void SetSize(qint64 size) override;
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
    int fd_ = -1;
};
