/*
 * Checks reading, writing, seeking and resizing on memory, string and file streams. Reads and
 * writes go through one current position, which they move forward, so the tests depend on where
 * the call before left it. Read gives back what there is, while the ReadBuffer and WriteBuffer
 * forms raise EStreamError when they cannot handle the full count.
 */
#include "base/exception.h"
#include "base/streams.h"
#include "tests/support/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ReadRemaining starts at the current position, so the stream is rewound first; it is left at its
// end.
QByteArray ReadAll(TStream& stream) {
    stream.SetPosition(0);
    return stream.ReadRemaining();
}

// --- Memory streams ---

TEST(MemoryStream, ReadWriteSeekAndSize) {
    TMemoryStream s;
    s.WriteBytes("hello world");
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.Size(), 11);

    EXPECT_EQ(s.Seek(-5, TSeekOrigin::soEnd), 6);
    char buf[16] = {};
    EXPECT_EQ(s.Read(buf, sizeof buf), 5); // as much as there is
    EXPECT_EQ(QByteArray(buf, 5), QByteArray("world"));
    EXPECT_EQ(s.Read(buf, 1), 0);

    // Reading has left the position at 11, so 11 back is the start. The write then replaces one
    // byte and the size stays 11.
    s.Seek(-11, TSeekOrigin::soCurrent);
    s.WriteBytes("J");
    EXPECT_EQ(s.Bytes(), QByteArray("Jello world"));
}

TEST(MemoryStream, GrowthIsZeroFilledAndShrinkingKeepsThePositionInRange) {
    TMemoryStream s;
    s.WriteBytes("ab");
    s.SetPosition(5);
    s.WriteBytes("c"); // past the end: the gap is zeros
    // The length is given because a literal alone would end at its first zero byte.
    EXPECT_EQ(s.Bytes(), QByteArray("ab\0\0\0c", 6));

    s.SetSize(9);
    EXPECT_EQ(s.Bytes(), QByteArray("ab\0\0\0c\0\0\0", 9));
    EXPECT_EQ(s.Position(), 6);
    // The position was 6, beyond the new size, so it is pulled back to 1.
    s.SetSize(1);
    EXPECT_EQ(s.Position(), 1);
    EXPECT_EQ(s.Bytes(), QByteArray("a"));
    EXPECT_THROW(s.SetSize(-1), EStreamError);

    s.SetSize(3); // also after shrinking: no stale bytes come back
    EXPECT_EQ(s.Bytes(), QByteArray("a\0\0", 3));
}

TEST(MemoryStream, AllOrNothingBuffersRaise) {
    TMemoryStream s(QByteArray("abc"));
    char buf[4];
    // Three bytes are there and four are asked for; Read would have returned 3.
    EXPECT_EQ(ErrorOf<EStreamError>([&] { s.ReadBuffer(buf, 4); }),
              QStringLiteral("Stream read error"));
    s.SetPosition(-1); // allowed, but nothing moves there
    EXPECT_EQ(s.Read(buf, 1), 0);
    EXPECT_EQ(ErrorOf<EStreamError>([&] { s.WriteBuffer("x", 1); }),
              QStringLiteral("Stream write error"));
    EXPECT_EQ(s.Bytes(), QByteArray("abc"));
}

TEST(MemoryStream, CopyFrom) {
    TMemoryStream source(QByteArray("0123456789"));
    // Placed away from the start to show that a count of 0 ignores the source's position.
    source.SetPosition(7);

    TMemoryStream whole;
    EXPECT_EQ(whole.CopyFrom(source, 0), 10); // 0: all of it, from the start
    EXPECT_EQ(whole.Bytes(), QByteArray("0123456789"));

    source.SetPosition(2);
    TMemoryStream part;
    part.WriteBytes(">");
    // A nonzero count copies from the source's current position: "234" from position 2, which
    // leaves the source at 5.
    EXPECT_EQ(part.CopyFrom(source, 3), 3);
    EXPECT_EQ(part.Bytes(), QByteArray(">234"));
    EXPECT_EQ(source.Position(), 5);

    // Five bytes are left after position 5, so asking for six fails.
    EXPECT_EQ(ErrorOf<EStreamError>([&] { part.CopyFrom(source, 6); }),
              QStringLiteral("Stream read error"));

    // The 17 extra bytes keep the size from being a multiple of 1024, so the copy has an uneven
    // last piece.
    QByteArray big(200 * 1024 + 17, Qt::Uninitialized); // several chunks
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    TMemoryStream bigSource(big);
    TMemoryStream bigCopy;
    bigCopy.CopyFrom(bigSource, 0);
    EXPECT_EQ(bigCopy.Bytes(), big);
}

TEST(StringStream, CodePages) {
    TStringStream latin(QStringLiteral("año €"), 1252);
    EXPECT_EQ(latin.CodePage(), 1252);
    // Code page 1252 uses one byte per character, so ñ is F1 and € is 80.
    EXPECT_EQ(latin.DataString(), QByteArray("a\xF1o \x80"));
    EXPECT_EQ(latin.DataText(), QStringLiteral("año €"));
    // Text given to the constructor leaves the position at the start, ready for reading.
    EXPECT_EQ(latin.Position(), 0);

    TStringStream utf8;
    EXPECT_EQ(utf8.CodePage(), 65001); // 0: the process's default
    utf8.WriteString(QStringLiteral("ñ"));
    EXPECT_EQ(utf8.DataString(), QByteArray("\xC3\xB1"));
}

// --- File streams ---

class FileStreamTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    // Removes the folder and its files when the fixture is destroyed, which happens after each
    // test.
    QTemporaryDir dir_;
};

TEST_F(FileStreamTest, WriteThenReadBack) {
    const QString path = PathOf(QStringLiteral("datos.bin"));
    {
        // The inner scope closes the file before it is opened again for reading.
        TFileStream out(path, TFileMode::fmCreate);
        out.WriteBytes("cabecera");
        out.SetSize(12); // zero-filled growth
        // Growth need not move the position, so the seek makes sure that "fin" lands after the
        // zeros: 8 bytes of text, 4 zeros and 3 more make 15.
        out.Seek(0, TSeekOrigin::soEnd);
        out.WriteBytes("fin");
    }
    TFileStream in(path, TFileMode::fmOpenRead);
    EXPECT_EQ(in.Size(), 15);
    EXPECT_EQ(ReadAll(in), QByteArray("cabecera\0\0\0\0fin", 15));

    {
        TFileStream again(path, TFileMode::fmCreate); // empties the file
        EXPECT_EQ(again.Size(), 0);
    }
}

TEST_F(FileStreamTest, ReadWriteModesAndShrinking) {
    const QString path = PathOf(QStringLiteral("rw.bin"));
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the next one opens it.
    TFileStream(path, TFileMode::fmCreate).WriteBytes("0123456789");
    TFileStream rw(path, TFileMode::fmOpenReadWrite);
    rw.Seek(4, TSeekOrigin::soBeginning);
    // The file is now "0123ab6789" with the position at 6; cutting it to 5 bytes leaves "0123a"
    // and moves the position back to 5.
    rw.WriteBytes("ab");
    rw.SetSize(5);
    EXPECT_EQ(rw.Position(), 5);
    EXPECT_EQ(ReadAll(rw), QByteArray("0123a"));

    TFileStream ro(path, TFileMode::fmOpenRead);
    EXPECT_TRUE(ErrorOf<EStreamError>([&] {
                    ro.WriteBuffer("x", 1);
                }).startsWith(QStringLiteral("Stream write error (9): ")));
}

TEST_F(FileStreamTest, OpenErrorsNameTheFileAndTheReason) {
    const QString missing = PathOf(QStringLiteral("no-existe.txt"));
    EXPECT_EQ(ErrorOf<EStreamError>([&] { TFileStream(missing, TFileMode::fmOpenRead); }),
              QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));

    const QString noFolder = PathOf(QStringLiteral("falta/x.txt"));
    EXPECT_EQ(ErrorOf<EStreamError>([&] { TFileStream(noFolder, TFileMode::fmCreate); }),
              QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(noFolder));

    EXPECT_EQ(ErrorOf<EStreamError>([&] { TFileStream(dir_.path(), TFileMode::fmOpenRead); }),
              QStringLiteral("Cannot open file \"%1\". Is a directory").arg(dir_.path()));

    TFileStream file(PathOf(QStringLiteral("s.bin")), TFileMode::fmCreate);
    // Unlike a memory stream, which accepts -1 and fails later, a file stream raises on the seek
    // itself.
    EXPECT_TRUE(ErrorOf<EStreamError>([&] {
                    file.SetPosition(-1);
                }).startsWith(QStringLiteral("Stream seek error (22): ")));
}

TEST_F(FileStreamTest, MemoryStreamLoadAndSave) {
    const QString path = PathOf(QStringLiteral("copia.bin"));
    TMemoryStream original(QByteArray("\x00\x01\xFFtexto", 8));
    original.SaveToFile(path);

    TMemoryStream loaded;
    // Longer than the file, so leftovers would show if loading did not also cut the size.
    loaded.WriteBytes("old content that is longer");
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Bytes(), original.Bytes());
    EXPECT_EQ(loaded.Position(), 0);

    EXPECT_THROW(loaded.LoadFromFile(PathOf(QStringLiteral("nada"))), EStreamError);
    EXPECT_EQ(loaded.Bytes(), original.Bytes()); // a failed load leaves the content
}

} // namespace
