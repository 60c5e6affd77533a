#pragma once

#include "base/streams.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/DBTypes.h"

#include <QByteArray>

#include <ibase.h>

// One Firebird blob as a seekable in-memory stream. The blob is read whole the first time
// the stream is touched and written whole, as a new blob, by Finalize; the caller then
// stores BlobID() in the row. Changing the database, transaction, identifier or mode makes
// the stream load again on its next use. Positions below 0 raise EStreamError; a write
// or SetSize past the end fills the gap with zeros.
class TIBBlobStream : public TStream {
public:
    TIBBlobStream();
    ~TIBBlobStream() override;

    TIBDatabase* Database() const { return base_.Database(); }
    void SetDatabase(TIBDatabase* database);
    TIBTransaction* Transaction() const { return base_.Transaction(); }
    void SetTransaction(TIBTransaction* transaction);
    const ISC_QUAD& BlobID() const { return blobID_; }
    void SetBlobID(const ISC_QUAD& id);
    TBlobStreamMode Mode() const { return mode_; }
    void SetMode(TBlobStreamMode mode);
    isc_db_handle* DBHandle() const { return base_.GetDBHandle(); }
    isc_tr_handle* TRHandle() const { return base_.GetTRHandle(); }

    qint64 Read(void* buffer, qint64 count) override;
    qint64 Write(const void* buffer, qint64 count) override;
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    qint64 Size() override;
    void SetSize(qint64 size) override;

    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& target);
    // Forgets the identifier and empties the stream (write modes only).
    void Truncate();
    // Writes a modified stream as a new blob; BlobID() then names it. When the write fails,
    // BlobID() keeps its old value and the stream stays modified.
    void Finalize();

    qint64 BlobMaxSegmentSize() const { return maxSegmentSize_; }
    qint64 BlobNumSegments() const { return numSegments_; }
    short BlobType() const { return blobType_; }
    bool Modified() const { return modified_; }

    ISC_STATUS Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError);

private:
    class Handle;

    void CheckReadable() const;
    void CheckWritable() const;
    void EnsureInitialised();
    void OpenBlob();
    void ReadBlobInfo(Handle& handle);
    void ReadSegments(Handle& handle);
    void WriteNewBlob();
    void Resize(qint64 size);

    TIBBase base_;
    ISC_QUAD blobID_ = {0, 0};
    qint64 maxSegmentSize_ = 0;
    qint64 numSegments_ = 0;
    short blobType_ = 0;
    QByteArray buffer_;
    bool initialised_ = false;
    TBlobStreamMode mode_ = bmRead;
    bool modified_ = false;
    qint64 position_ = 0;
};
