/*
 * Walks the item lists that the client's information calls return: an item byte, a 2-byte length,
 * then the value. Next steps to an item, and Integer decodes the value it left current.
 * InfoRecordCount and ParseBlobInfo are built on that walk, and malformed replies raise
 * ibeOutputParsingError.
 */
#include "fbaccess/IBInfoReply.h"

#include "fbaccess/IB.h"

#include <ibase.h>

namespace {
constexpr qsizetype kItemHead = 3;
// A segment is at most this long: its length travels in 16 bits.
constexpr qint64 kMaxSegment = 65535;
} // namespace

bool TIBInfoReply::Next() {
    if (next_ + kItemHead > reply_.size())
        return false;
    item_ = reply_[next_];
    // The position does not move on an end or truncation mark, so further calls return false too.
    if (item_ == char(isc_info_end) || item_ == char(isc_info_truncated))
        return false;
    // The low byte comes first: bytes 4 and 1 make 4 + 256 = 260.
    const qsizetype length =
        qsizetype(quint8(reply_[next_ + 1])) | qsizetype(quint8(reply_[next_ + 2])) << 8;
    if (length > reply_.size() - next_ - kItemHead)
        IBError(ibeOutputParsingError);
    value_ = reply_.sliced(next_ + kItemHead, length);
    next_ += kItemHead + length;
    return true;
}

qint64 TIBInfoReply::Integer() const {
    if (value_.isEmpty() || value_.size() > 8)
        IBError(ibeOutputParsingError);
    // Bytes are stored lowest first, so the loop runs from the last one. FE FF gives 0xFFFE, 48
    // unused bits and the result -2.
    quint64 bits = 0;
    for (qsizetype i = value_.size() - 1; i >= 0; --i)
        bits = bits << 8 | quint8(value_[i]);
    const int unused = int(8 - value_.size()) * 8;
    // Shifted up and back down so the last byte's sign spreads over the unused bytes.
    return qint64(bits << unused) >> unused;
}

int InfoRecordCount(QByteArrayView reply, char wanted) {
    TIBInfoReply outer(reply);
    if (!outer.Next() || outer.Item() != char(isc_info_sql_records))
        return -1;
    // The value of the records item is itself an item list, with one count per statement kind.
    TIBInfoReply counts(outer.Value());
    while (counts.Next())
        if (counts.Item() == wanted)
            return int(counts.Integer());
    return -1;
}

TIBBlobInfo ParseBlobInfo(QByteArrayView reply) {
    TIBBlobInfo info;
    TIBInfoReply items(reply);
    while (items.Next()) {
        switch (items.Item()) {
        case isc_info_blob_num_segments:
            info.NumSegments = items.Integer();
            break;
        case isc_info_blob_max_segment:
            info.MaxSegmentSize = items.Integer();
            break;
        case isc_info_blob_total_length:
            info.TotalLength = items.Integer();
            break;
        case isc_info_blob_type:
            info.BlobType = short(items.Integer());
            break;
        default:
            break;
        }
    }
    // With 3 segments of at most 100 bytes, a total of 300 passes and 301 raises.
    if (info.NumSegments < 0 || info.MaxSegmentSize < 0 || info.MaxSegmentSize > kMaxSegment ||
        info.TotalLength < 0 || info.TotalLength > info.NumSegments * info.MaxSegmentSize)
        IBError(ibeOutputParsingError);
    return info;
}
