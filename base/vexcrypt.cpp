#include "base/vexcrypt.h"

#include "base/exception.h"
#include "base/trace.h"

#include <QtEndian>

#include <openssl/blowfish.h>
#include <openssl/md4.h>

// OpenSSL 3 marks its low-level Blowfish and MD4 calls deprecated; the lock service needs
// exactly these algorithms, and the EVP forms of both live in the legacy provider only.
#define VEX_OPENSSL_LEGACY_BEGIN                                                                   \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wdeprecated-declarations\"")
#define VEX_OPENSSL_LEGACY_END _Pragma("GCC diagnostic pop")

namespace {

// Shared with the lock service, which derives the same key: eight bytes of 8-bit text,
// the sixth one "ñ" in Windows-1252. Kept as bytes, never as UTF-8 source text.
const QByteArray kPassPhrase = QByteArray("Vex0r\xF1"
                                          "4!",
                                          8);

} // namespace

TVexBlowFish::TVexBlowFish(const TBlowFishKey& key, int keyLength) : state_(new BF_KEY) {
    if (keyLength < 1 || keyLength > BlowFishMaxKeySize)
        throw Exception(QStringLiteral("Longitud de clave Blowfish errónea (%1)").arg(keyLength));
    VEX_OPENSSL_LEGACY_BEGIN
    BF_set_key(state_.get(), keyLength, key.data());
    VEX_OPENSSL_LEGACY_END
}

TVexBlowFish::~TVexBlowFish() = default;

void TVexBlowFish::Encipher(quint32& left, quint32& right) const {
    BF_LONG data[2] = {left, right};
    VEX_OPENSSL_LEGACY_BEGIN
    BF_encrypt(data, state_.get());
    VEX_OPENSSL_LEGACY_END
    left = static_cast<quint32>(data[0]);
    right = static_cast<quint32>(data[1]);
}

TVexBlowFishStream::TVexBlowFishStream(const TBlowFishKey& key, int keyLength, TStream& destination)
    : cipher_(key, keyLength), destination_(destination) {}

qint64 TVexBlowFishStream::Read(void*, qint64) {
    return 0;
}

qint64 TVexBlowFishStream::Seek(qint64 offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent)
        throw EStreamError(QStringLiteral("Stream seek error"));
    return taken_;
}

TVexBlowFishEncryptStream::TVexBlowFishEncryptStream(const TBlowFishKey& key, TStream& destination,
                                                     int keyLength)
    : TVexBlowFishStream(key, keyLength, destination) {}

TVexBlowFishEncryptStream::~TVexBlowFishEncryptStream() {
    try {
        Finish();
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("TVexBlowFishEncryptStream: ") + e.Message());
    }
}

qint64 TVexBlowFishEncryptStream::Write(const void* buffer, qint64 count) {
    const auto* bytes = static_cast<const quint8*>(buffer);
    for (qint64 i = 0; i < count; ++i) {
        block_[waiting_++] = bytes[i];
        if (waiting_ == static_cast<int>(block_.size()))
            WriteBlock();
    }
    taken_ += count;
    return count;
}

void TVexBlowFishEncryptStream::Finish() {
    if (waiting_ == 0)
        return;
    std::fill(block_.begin() + waiting_, block_.end(), quint8(0));
    WriteBlock();
}

void TVexBlowFishEncryptStream::WriteBlock() {
    quint32 left = qFromLittleEndian<quint32>(block_.data());
    quint32 right = qFromLittleEndian<quint32>(block_.data() + 4);
    cipher_.Encipher(left, right);
    qToLittleEndian(left, block_.data());
    qToLittleEndian(right, block_.data() + 4);
    // The block is spent even when the destination refuses it: no second attempt.
    waiting_ = 0;
    destination_.WriteBuffer(block_.data(), block_.size());
}

void BlowFishKeyFromStr(const QByteArray& passPhrase, int* keyLength, TBlowFishKey* key) {
    key->fill(0);
    Trace(tlTrace, "BlowFishKeyFromStr(key)...");
    Trace(tlTrace, QStringLiteral("  MD4 digest size:   %1").arg(MD4_DIGEST_LENGTH));
    Trace(tlTrace, QStringLiteral("  Blowfish key size: %1").arg(BlowFishMaxKeySize));
    VEX_OPENSSL_LEGACY_BEGIN
    MD4(reinterpret_cast<const unsigned char*>(passPhrase.constData()),
        static_cast<size_t>(passPhrase.size()), key->data());
    VEX_OPENSSL_LEGACY_END
    *keyLength = MD4_DIGEST_LENGTH;
    Trace(tlTrace, "BlowFishKeyFromStr = xxx");
}

QByteArray CryptPw(const QByteArray& password) {
    Trace(tlTrace, "CryptPw(xxx)...");
    TBlowFishKey key;
    int keyLength = 0;
    BlowFishKeyFromStr(kPassPhrase, &keyLength, &key);
    TMemoryStream destination;
    {
        TVexBlowFishEncryptStream cipher(key, destination, keyLength);
        cipher.WriteBytes(password);
        cipher.Finish();
    }
    const QByteArray result = destination.Bytes();
    // An enciphered password is still a secret: only its length is traced.
    Trace(tlTrace, QStringLiteral("CryptPw = *** (%1 bytes)").arg(result.size()));
    return result;
}
