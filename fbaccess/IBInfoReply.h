#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Reads the items of a client information reply: an item code, a 2-byte little-endian length
// and that many bytes of value. Every length is checked against the reply's end before it is
// used: an item that runs past it raises "Unexpected Output buffer value". The walk ends at
// the end item, at a truncation mark, or where fewer bytes than an item head are left.
class TIBInfoReply {
public:
    explicit TIBInfoReply(QByteArrayView reply) : reply_(reply) {}

    // Moves to the next item; false when there is none.
    bool Next();
    char Item() const { return item_; }
    QByteArrayView Value() const { return value_; }
    // The value as a little-endian integer of 1 to 8 bytes, sign taken from its last byte;
    // any other length raises.
    qint64 Integer() const;

private:
    QByteArrayView reply_;
    qsizetype next_ = 0;
    char item_ = 0;
    QByteArrayView value_;
};

// The count of the given item (an insert, update or delete count) inside the reply to a
// statement's records request; -1 when the reply holds none.
int InfoRecordCount(QByteArrayView reply, char wanted);

// What a blob's information reply says of it.
struct TIBBlobInfo {
    qint64 NumSegments = 0;
    qint64 MaxSegmentSize = 0;
    qint64 TotalLength = 0;
    short BlobType = 0;
};

// Reads a blob information reply. Sizes are checked before anyone allocates by them: a
// negative value, or a total length that the segments cannot hold, raises.
TIBBlobInfo ParseBlobInfo(QByteArrayView reply);
