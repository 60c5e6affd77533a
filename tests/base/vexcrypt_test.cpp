/*
 * Checks the Blowfish cipher, its stream form, the key made from a pass phrase and the password
 * encryption built on them. Encipher works on two 32-bit words, while the stream takes them from
 * bytes in little-endian order, so one table of vectors serves both once the halves are reversed.
 * CryptPw enciphers a password in blocks of eight bytes, and LockServiceDecipher turns the result
 * back. A stream holds an incomplete block until it is finished or destroyed, so the destination
 * must outlive the stream and is complete only afterwards.
 */
#include "base/vexcrypt.h"

#include "base/exception.h"
#include "base/trace.h"
#include "tests/support/lockservice_peer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* hex) {
    return QByteArray::fromHex(hex);
}

TBlowFishKey KeyOf(const QByteArray& bytes) {
    // The bytes after the key stay zero, and the cipher gets the real length separately. std::copy
    // checks no bounds, so the bytes must fit the array.
    TBlowFishKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Each 4-byte half reversed: a block of the published big-endian numbering in the
// little-endian layout of the lock service, and back.
QByteArray SwapHalves(QByteArray block) {
    // Needs a block of exactly eight bytes: 0011223344556677 becomes 3322110077665544, and a
    // second call restores it.
    std::reverse(block.begin(), block.begin() + 4);
    std::reverse(block.begin() + 4, block.end());
    return block;
}

struct BlowFishVector {
    const char* key;
    const char* plain;
    const char* cipher; // all three in the published big-endian numbering
};

class BlowFishKnownAnswers : public ::testing::TestWithParam<BlowFishVector> {};

TEST_P(BlowFishKnownAnswers, BigEndianWordsGiveThePublishedBlock) {
    const QByteArray key = Hex(GetParam().key);
    const QByteArray plain = Hex(GetParam().plain);
    const TVexBlowFish cipher(KeyOf(key), key.size());
    // Reading the bytes as big-endian gives the same words on any machine: 0123456789ABCDEF splits
    // into 01234567 and 89ABCDEF. Encipher then changes both words in place.
    quint32 left = qFromBigEndian<quint32>(plain.constData());
    quint32 right = qFromBigEndian<quint32>(plain.constData() + 4);
    cipher.Encipher(left, right);
    QByteArray out(8, '\0');
    qToBigEndian(left, out.data());
    qToBigEndian(right, out.data() + 4);
    EXPECT_EQ(out.toHex().toUpper(), QByteArray(GetParam().cipher));
}

TEST_P(BlowFishKnownAnswers, StreamUsesTheLittleEndianLayout) {
    const QByteArray key = Hex(GetParam().key);
    TMemoryStream destination;
    {
        // The stream reads the reversed halves back into the words of the vector, so the cipher
        // gives the same result and writes it reversed again.
        TVexBlowFishEncryptStream stream(KeyOf(key), destination, key.size());
        stream.WriteBytes(SwapHalves(Hex(GetParam().plain)));
    }
    EXPECT_EQ(destination.Bytes(), SwapHalves(Hex(GetParam().cipher)));
}

INSTANTIATE_TEST_SUITE_P(
    Published, BlowFishKnownAnswers,
    ::testing::Values(BlowFishVector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                      BlowFishVector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      BlowFishVector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                      BlowFishVector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                      BlowFishVector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                      // A 16-byte key, the length CryptPw uses.
                      BlowFishVector{"000102030405060708090A0B0C0D0E0F", "0011223344556677",
                                     "0263249AA34D999E"}));

TEST(BlowFishKey, IsTheMd4DigestOfThePassPhrase) {
    // The last phrase is split into two literals because a hex escape takes in all hex digits that
    // follow it, and the 4 would become part of it.
    const struct {
        QByteArray phrase;
        const char* digest;
    } cases[] = {{"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
                 {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
                 {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
                 {"message digest", "d9130a8164549fe818874806e1c7014b"},
                 {QByteArray("Vex0r\xF1"
                             "4!",
                             8),
                  "97aa74096f55b7d0de54dfa74eca4ef0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase.constData());
        TBlowFishKey key;
        // Filled beforehand so that the check after the digest shows the function clearing those
        // bytes, not bytes that happened to be zero.
        key.fill(0xAA);
        int length = 0;
        BlowFishKeyFromStr(c.phrase, &length, &key);
        EXPECT_EQ(length, 16);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.data()), 16).toHex(),
                  QByteArray(c.digest));
        EXPECT_TRUE(std::all_of(key.begin() + 16, key.end(), [](quint8 b) { return b == 0; }));
    }
}

TEST(BlowFishKey, LengthOutsideTheArrayIsRefused) {
    // Lengths from 1 to 56 are valid, so 0 and 57 are the nearest ones outside.
    for (const int length : {0, -1, 57, 255})
        EXPECT_THROW(TVexBlowFish(TBlowFishKey{}, length), Exception) << length;
    EXPECT_NO_THROW(TVexBlowFish(TBlowFishKey{}, 56));
}

TEST(CryptPw, OneBlockPerStartedEightBytes) {
    // The size is the length rounded up to a multiple of eight, so 9 gives 16. A length that is
    // already a multiple gets no extra block.
    const struct {
        int length;
        int enciphered;
    } cases[] = {{0, 0}, {1, 8}, {7, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 24}};
    for (const auto& c : cases)
        EXPECT_EQ(CryptPw(QByteArray(c.length, 'x')).size(), c.enciphered) << c.length;
}

TEST(CryptPw, FixedKeyEcbWithZeroPadding) {
    EXPECT_EQ(CryptPw("masterkey"), CryptPw("masterkey"));
    // Blocks are enciphered without chaining: the equal first eight bytes give equal blocks, and
    // the differing ninth byte changes only the second one.
    EXPECT_EQ(CryptPw("abcdefgh1").left(8), CryptPw("abcdefgh2").left(8));
    EXPECT_NE(CryptPw("abcdefgh1").mid(8), CryptPw("abcdefgh2").mid(8));
    // The padding does not record its length, so a zero byte at the end cannot be told from
    // padding.
    EXPECT_EQ(CryptPw("1234567"), CryptPw(QByteArray("1234567\0", 8)));
}

TEST(CryptPw, TheLockServiceDecipherReturnsThePassword) {
    for (const QByteArray& password : {QByteArray("masterkey"), QByteArray("12345678"),
                                       QByteArray("Contrase\xF1"
                                                  "a",
                                                  9)}) {
        const QByteArray cipher = CryptPw(password);
        EXPECT_NE(cipher.left(password.size()), password);
        // Deciphering returns whole blocks: masterkey has 9 bytes and its cipher 16, so 7 zeros
        // follow it.
        QByteArray expected = password;
        expected.append(cipher.size() - password.size(), '\0');
        EXPECT_EQ(LockServiceDecipher(cipher), expected) << password.constData();
    }
}

TEST(CryptPw, TracesNeitherThePasswordNorItsCipher) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("crypt.log"));
    ConfigureTrace(tlAll, log, QStringLiteral(".old%"), 0, false, false);
    const QByteArray cipher = CryptPw("secreto9");
    // Switched off before the file is read, and so that later tests do not go on tracing into a
    // directory that is removed when this one ends.
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("CryptPw(xxx)..."));
    EXPECT_TRUE(text.contains("BlowFishKeyFromStr = xxx"));
    EXPECT_TRUE(text.contains("CryptPw = *** (8 bytes)"));
    EXPECT_FALSE(text.contains("secreto9"));
    EXPECT_FALSE(text.contains(cipher));
}

// A destination that takes one byte less than it is given.
class ShortStream : public TMemoryStream {
public:
    // Returns the short count, so a caller notices the loss only by comparing it with the count it
    // passed.
    qint64 Write(const void* buffer, qint64 count) override {
        return TMemoryStream::Write(buffer, count > 0 ? count - 1 : 0);
    }
};

TEST(BlowFishStream, PiecesMakeTheSameBlocksAsOneWrite) {
    const QByteArray key = Hex("000102030405060708090A0B0C0D0E0F");
    const QByteArray data = "0123456789abcdefXYZ";
    // Declared outside the block because the streams' destructors still write the last, padded
    // block into them.
    TMemoryStream whole, pieces;
    {
        TVexBlowFishEncryptStream a(KeyOf(key), whole, 16);
        a.WriteBytes(data);
        TVexBlowFishEncryptStream b(KeyOf(key), pieces, 16);
        // The sizes add up to the 19 bytes of data and include an empty write and pieces that
        // cross a block edge. Position counts the plain bytes taken in, so the pieces start at 0,
        // 3, 3, 10 and 11.
        for (const int size : {3, 0, 7, 1, 8})
            b.WriteBytes(data.mid(b.Position(), size));
        EXPECT_EQ(b.Position(), data.size());
        EXPECT_EQ(pieces.Size(), 16); // the last 3 bytes wait for the end
    }
    EXPECT_EQ(pieces.Bytes(), whole.Bytes());
    EXPECT_EQ(whole.Size(), 24);
}

TEST(BlowFishStream, ShortDestinationWriteRaisesAndIsNotReadable) {
    ShortStream destination;
    TVexBlowFishEncryptStream stream(TBlowFishKey{1}, destination, 1);
    // Seven bytes only wait in the stream. The eighth completes the block, and the destination
    // then takes 7 of its 8 bytes.
    EXPECT_NO_THROW(stream.WriteBytes("1234567"));
    EXPECT_THROW(stream.WriteBytes("8"), EStreamError);
    char buffer[4];
    EXPECT_EQ(stream.Read(buffer, 4), 0);
    EXPECT_THROW(stream.SetPosition(0), EStreamError);
    // One byte waits again, so nothing is written before Finish. Calling Finish, instead of
    // leaving the last block to the destructor, lets the caller see the error.
    stream.WriteBytes("9");
    EXPECT_THROW(stream.Finish(), EStreamError);
}

} // namespace
