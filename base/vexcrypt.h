#pragma once

#include "base/streams.h"

#include <QByteArray>

#include <array>
#include <memory>

struct bf_key_st;

// The cipher of the lock-service password: standard Blowfish in ECB mode, keyed with the
// MD4 digest of a pass phrase that the lock service shares. A block is read as two
// little-endian 32-bit words (bytes 0-3 the left half); the lock service expects that
// layout. There is no decrypting side here: only the lock service deciphers.

constexpr int BlowFishMaxKeySize = 56;
using TBlowFishKey = std::array<quint8, BlowFishMaxKeySize>;

class TVexBlowFish {
public:
    // The first keyLength bytes of the key are used; a length outside 1..56 raises.
    TVexBlowFish(const TBlowFishKey& key, int keyLength);
    ~TVexBlowFish();
    TVexBlowFish(const TVexBlowFish&) = delete;
    TVexBlowFish& operator=(const TVexBlowFish&) = delete;

    void Encipher(quint32& left, quint32& right) const;

private:
    std::unique_ptr<bf_key_st> state_;
};

// A write-only stream that passes what it is given to a destination in 8-byte blocks. The
// destination stays the caller's and must outlive the stream.
class TVexBlowFishStream : public TStream {
public:
    qint64 Read(void* buffer, qint64 count) override; // nothing to read: 0
    // Only the position can be asked (the bytes taken so far); any move raises.
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;

protected:
    TVexBlowFishStream(const TBlowFishKey& key, int keyLength, TStream& destination);

    TVexBlowFish cipher_;
    std::array<quint8, 8> block_{};
    int waiting_ = 0; // bytes in block_, 0..7 between calls
    qint64 taken_ = 0;
    TStream& destination_;
};

class TVexBlowFishEncryptStream : public TVexBlowFishStream {
public:
    TVexBlowFishEncryptStream(const TBlowFishKey& key, TStream& destination, int keyLength);
    // Flushes as Finish does, but cannot report a failure: call Finish to see it.
    ~TVexBlowFishEncryptStream() override;

    // Every completed block is enciphered and written; a short write of the destination
    // raises the stream write error.
    qint64 Write(const void* buffer, qint64 count) override;
    // Completes waiting bytes with zero bytes into one last block and writes it.
    void Finish();

private:
    void WriteBlock();
};

// The key is the MD4 digest (16 bytes) of the pass phrase's bytes; the rest stays zero.
void BlowFishKeyFromStr(const QByteArray& passPhrase, int* keyLength, TBlowFishKey* key);

// The password's bytes enciphered with the system's fixed key: one 8-byte block per
// started 8 bytes of password, the last completed with zero bytes; empty gives empty.
QByteArray CryptPw(const QByteArray& password);
