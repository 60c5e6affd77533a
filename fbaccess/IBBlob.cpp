/*
 * Holds a blob in buffer_ and serves stream calls from there. The setters only clear initialised_;
 * the next call that needs the contents goes through EnsureInitialised, which either opens and
 * reads the blob or starts empty, depending on mode and identifier. Reads and writes then move
 * position_ over the buffer, and changes set modified_. Finalize sends a modified buffer to the
 * server as a new blob, whose identifier replaces blobID_.
 */
#include "fbaccess/IBBlob.h"

#include "base/codepages.h"
#include "base/exception.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBInfoReply.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// Largest piece asked of or given to the client in one segment call.
constexpr qint64 kSegmentSize = 16384;
constexpr int kBlobInfoSize = 100;
} // namespace

// The one owner of an open client blob handle: closed quietly if an error leaves it open.
class TIBBlobStream::Handle {
public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_) {
            // The status goes to a local array, so this close does not overwrite the shared status
            // vector of the error that is being reported.
            ISC_STATUS_ARRAY ignored;
            IBClient().isc_close_blob(ignored, &handle_);
        }
    }
    isc_blob_handle* Out() { return &handle_; }
    // Closes and reports the status through the stream.
    void Close(TIBBlobStream& stream) {
        const ISC_STATUS status = IBClient().isc_close_blob(StatusVector(), &handle_);
        // Cleared before Call, which may throw; otherwise the destructor would try to close the
        // same handle again.
        handle_ = 0;
        stream.Call("isc_close_blob", status, true);
    }

private:
    isc_blob_handle handle_ = 0;
};

TIBBlobStream::TIBBlobStream() : base_(nullptr) {}

TIBBlobStream::~TIBBlobStream() = default;

void TIBBlobStream::SetDatabase(TIBDatabase* database) {
    base_.SetDatabase(database);
    initialised_ = false;
}

void TIBBlobStream::SetTransaction(TIBTransaction* transaction) {
    base_.SetTransaction(transaction);
    initialised_ = false;
}

void TIBBlobStream::SetBlobID(const ISC_QUAD& id) {
    blobID_ = id;
    // Nothing is fetched here. Until a later call loads the stream, Finalize returns without
    // writing.
    initialised_ = false;
}

void TIBBlobStream::SetMode(TBlobStreamMode mode) {
    mode_ = mode;
    initialised_ = false;
}

ISC_STATUS TIBBlobStream::Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError) {
    if (TIBTransaction* transaction = base_.Transaction())
        return transaction->Call(entryPoint, errCode, raiseError);
    // Without a transaction only a positive code raises, and only when raiseError is set;
    // otherwise the result is 0 whatever the code was.
    if (raiseError && errCode > 0)
        IBDataBaseError(CP_NONE, entryPoint);
    return 0;
}

void TIBBlobStream::CheckReadable() const {
    if (mode_ == bmWrite)
        IBError(ibeBlobCannotBeRead);
}

void TIBBlobStream::CheckWritable() const {
    if (mode_ == bmRead)
        IBError(ibeBlobCannotBeWritten);
}

void TIBBlobStream::Resize(qint64 size) {
    if (size == 0)
        buffer_ = QByteArray(); // an emptied blob gives its memory back
    else
        ReallocZeroFill(buffer_, size);
}

void TIBBlobStream::EnsureInitialised() {
    if (initialised_)
        return;
    // A zero identifier in bmReadWrite means there is no blob to open yet, so the stream starts
    // empty. bmWrite starts empty whatever the identifier, while bmRead goes to OpenBlob in either
    // case.
    const bool zeroID = blobID_.gds_quad_high == 0 && blobID_.gds_quad_low == 0;
    if (mode_ == bmWrite || (mode_ == bmReadWrite && zeroID))
        Truncate();
    else
        OpenBlob();
    // Set last, so a load that throws is tried again on the next use.
    initialised_ = true;
}

void TIBBlobStream::OpenBlob() {
    CheckReadable();
    Handle handle;
    Call("isc_open_blob2",
         IBClient().isc_open_blob2(StatusVector(), DBHandle(), TRHandle(), handle.Out(), &blobID_,
                                   0, nullptr),
         true);
    // Must come before ReadSegments, which takes the number of bytes to fetch from the buffer size
    // set here.
    ReadBlobInfo(handle);
    ReadSegments(handle);
    handle.Close(*this);
}

void TIBBlobStream::ReadBlobInfo(Handle& handle) {
    const char items[] = {isc_info_blob_num_segments, isc_info_blob_max_segment,
                          isc_info_blob_total_length, isc_info_blob_type};
    char reply[kBlobInfoSize] = {};
    const TIBClientAPI& api = IBClient();
    Call("isc_blob_info",
         api.isc_blob_info(StatusVector(), handle.Out(), short(sizeof(items)), items,
                           short(sizeof(reply)), reply),
         true);
    const TIBBlobInfo info = ParseBlobInfo(QByteArrayView(reply, sizeof(reply)));
    numSegments_ = info.NumSegments;
    maxSegmentSize_ = info.MaxSegmentSize;
    blobType_ = info.BlobType;
    // A length that no buffer can hold is a reply we cannot use, not an allocation failure.
    try {
        Resize(info.TotalLength);
    } catch (const std::bad_alloc&) {
        IBError(ibeOutputParsingError);
    }
}

void TIBBlobStream::ReadSegments(Handle& handle) {
    const TIBClientAPI& api = IBClient();
    qint64 done = 0;
    const qint64 size = buffer_.size();
    // A blob of 40000 bytes in large segments is asked for as 16384, 16384 and 7232 bytes. Shorter
    // segments just take more rounds, since done advances by what arrived.
    while (done < size) {
        const auto wanted = static_cast<unsigned short>(std::min(kSegmentSize, size - done));
        unsigned short got = 0;
        const ISC_STATUS status =
            api.isc_get_segment(StatusVector(), handle.Out(), &got, wanted, buffer_.data() + done);
        const ISC_STATUS code = StatusVector()[1];
        if (status && code == isc_segstr_eof)
            break;
        // isc_segment only says that the segment is longer than the piece asked for; the next
        // round fetches the rest of it, so it is not an error.
        if (status && code != isc_segment)
            Call("isc_get_segment", status, true);
        done += got;
        // A client that hands back nothing would otherwise keep us here for ever.
        if (got == 0)
            break;
    }
    // Cuts off the unfilled tail when the loop ended before the announced length was reached.
    Resize(done);
}

qint64 TIBBlobStream::Read(void* buffer, qint64 count) {
    CheckReadable();
    EnsureInitialised();
    if (count <= 0)
        return 0;
    // Limits the count to what is left: with 100 bytes and position 90, a request for 50 gives 10.
    // A position past the end, such as 120, gives 0 instead of a negative count.
    count = std::min(count, std::max<qint64>(0, buffer_.size() - position_));
    if (count > 0)
        std::memcpy(buffer, buffer_.constData() + position_, size_t(count));
    position_ += count;
    return count;
}

qint64 TIBBlobStream::Write(const void* buffer, qint64 count) {
    CheckWritable();
    EnsureInitialised();
    if (count <= 0)
        return count;
    // Writing inside the buffer overwrites and never shrinks it. With 10 bytes, writing 5 at
    // position 8 grows it to 13; writing 5 at position 15 grows it to 20, with zeros in bytes 10
    // to 14.
    if (position_ + count > buffer_.size())
        Resize(position_ + count);
    std::memcpy(buffer_.data() + position_, buffer, size_t(count));
    position_ += count;
    modified_ = true;
    return count;
}

qint64 TIBBlobStream::Seek(qint64 offset, TSeekOrigin origin) {
    EnsureInitialised();
    qint64 target = offset;
    if (origin == TSeekOrigin::soCurrent)
        target = position_ + offset;
    else if (origin == TSeekOrigin::soEnd)
        target = buffer_.size() + offset;
    // Only the lower bound is checked. A target past the end is allowed and leaves the buffer as
    // it is until something is written there.
    if (target < 0)
        throw EStreamError(QStringLiteral("Blob stream position cannot be negative"));
    position_ = target;
    return position_;
}

qint64 TIBBlobStream::Size() {
    EnsureInitialised();
    return buffer_.size();
}

void TIBBlobStream::SetSize(qint64 size) {
    if (size < 0)
        throw EStreamError(QStringLiteral("Blob stream size cannot be negative"));
    EnsureInitialised();
    if (size == buffer_.size())
        return;
    // position_ does not move, so after shrinking it may lie past the end, where Read returns 0.
    Resize(size);
    modified_ = true;
}

void TIBBlobStream::LoadFromStream(TStream& source) {
    CheckWritable();
    EnsureInitialised();
    source.SetPosition(0);
    const qint64 size = source.Size();
    Resize(size);
    if (size > 0)
        source.ReadBuffer(buffer_.data(), size);
    // Set even for an empty source, so that Finalize then stores an empty blob.
    modified_ = true;
}

void TIBBlobStream::SaveToStream(TStream& target) {
    CheckReadable();
    EnsureInitialised();
    if (buffer_.isEmpty())
        return;
    position_ = 0;
    target.WriteBuffer(buffer_.constData(), buffer_.size());
}

void TIBBlobStream::Truncate() {
    CheckWritable();
    // With the identifier zeroed, a bmReadWrite stream that was not loaded yet starts empty on its
    // next use instead of opening the old blob.
    blobID_ = ISC_QUAD{0, 0};
    Resize(0);
}

void TIBBlobStream::Finalize() {
    if (!initialised_ || mode_ == bmRead || !modified_)
        return;
    // A write that fails half way must not leave the identifier naming a cut-short blob:
    // the stream keeps its old identifier and stays modified, so it can be written again.
    const ISC_QUAD previousID = blobID_;
    try {
        WriteNewBlob();
    } catch (...) {
        blobID_ = previousID;
        throw;
    }
    modified_ = false;
}

// isc_create_blob2 stores the new identifier in blobID_ before any data is sent, which is why
// Finalize keeps a copy to restore.
void TIBBlobStream::WriteNewBlob() {
    const TIBClientAPI& api = IBClient();
    Handle handle;
    Call("isc_create_blob2",
         api.isc_create_blob2(StatusVector(), DBHandle(), TRHandle(), handle.Out(), &blobID_, 0,
                              nullptr),
         true);
    // Each piece fits the unsigned short length of the client call. An empty buffer sends no
    // segment and leaves an empty blob.
    for (qint64 done = 0; done < buffer_.size(); done += kSegmentSize) {
        const auto piece =
            static_cast<unsigned short>(std::min(kSegmentSize, buffer_.size() - done));
        Call("isc_put_segment",
             api.isc_put_segment(StatusVector(), handle.Out(), piece, buffer_.constData() + done),
             true);
    }
    // Closed explicitly so that a failing close raises and Finalize restores the identifier; the
    // destructor would ignore the status.
    handle.Close(*this);
}
