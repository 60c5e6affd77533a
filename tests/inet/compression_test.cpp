/*
 * Checks compression and decompression of gzip, zlib and bare deflate data against zlib's
 * checksums, the gzip program and Python's zlib. GzipZlibCompressMem and GzipZlibDecompressMem
 * work directly on memory streams, while CompressString, CompressStream and DecompressStream are
 * the wrappers around the worker. In the wrappers, method 0 means a zlib stream; method 1 writes
 * gzip and, when reading, recognises the framing itself. The tests go from exact framing bytes
 * through round trips and damaged input to the wrappers' handling of streams, traces and progress.
 */
#include "base/exception.h"
#include "base/streams.h"
#include "base/vexutilsbase/compression.h"

#include "inettestsupport.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

const QByteArray kText = QByteArrayLiteral(
    "<Invoice><ID>SETP990000001</ID><Note>Factura de venta ñandú</Note></Invoice>\n");

QByteArray Repeated(int times) {
    return kText.repeated(times);
}

// The fixed seed gives the same bytes on each run. Random bytes hardly compress, so they keep the
// compressed side large as well.
QByteArray RandomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(42);
    for (char& c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// Mode 0 gives a zlib stream, 1 gives gzip and 2 gives bare deflate without header or trailer. A
// failed call is recorded as a test failure, but the helper still returns what dest holds.
QByteArray Compress(const QByteArray& data, int level, int mode) {
    TMemoryStream source(data);
    TMemoryStream dest;
    EXPECT_TRUE(GzipZlibCompressMem(source, dest, level, mode));
    return dest.Bytes();
}

// Lowest byte first, as the gzip trailer stores its numbers: 0x01020304 becomes 04 03 02 01.
QByteArray LittleEndian(quint32 v) {
    QByteArray out;
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>(v >> (8 * i)));
    return out;
}

quint32 Crc(const QByteArray& data) {
    return crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size());
}

quint32 Adler(const QByteArray& data) {
    // Adler-32 starts from 1, unlike the CRC above, which starts from 0.
    return adler32(1, reinterpret_cast<const Bytef*>(data.constData()), data.size());
}

// What the system's own tools make of the bytes, and make for us.
QByteArray PythonZlib(const QString& expression, const QByteArray& input) {
    // The expression sees the whole standard input as d, and its value must be bytes, since it
    // goes to the binary standard output.
    return RunTool(
        Python(),
        {QStringLiteral("-c"), QStringLiteral("import sys, zlib; d = sys.stdin.buffer.read(); "
                                              "sys.stdout.buffer.write(%1)")
                                   .arg(expression)},
        input);
}

QByteArray DecompressWithWorker(const QByteArray& data, int method) {
    TMemoryStream input(data);
    TMemoryStream output;
    DecompressStream(&input, &output, nullptr, 1, method);
    return output.Bytes();
}

} // namespace

// --- framing bytes -------------------------------------------------------------------------

TEST(GzipFraming, HeaderIsFixedAndTrailerHoldsCrcAndLengthAtEveryLevel) {
    const QByteArray data = Repeated(20);
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const QByteArray gz = Compress(data, level, 1);
        // The signature 1f8b, method 08, then no flags, a zero time stamp and zero extra flags,
        // and finally the system byte 0b. With no time in it, equal data gives equal output, which
        // a later test relies on when it compares whole streams.
        EXPECT_EQ(gz.left(10).toHex(), QByteArray("1f8b080000000000000b"));
        EXPECT_EQ(gz.right(8), LittleEndian(Crc(data)) + LittleEndian(data.size()));
        EXPECT_EQ(DecompressWithWorker(gz, 1), data);
    }
}

TEST(GzipFraming, ZlibStreamStartsWith789CAtEveryLevelAndEndsWithBigEndianAdler) {
    const QByteArray data = Repeated(20);
    const quint32 adler = Adler(data);
    // number() drops leading zeros, so a checksum of 0x0A1B2C3D would give only seven digits.
    // Padding to eight keeps it at four bytes.
    const QByteArray bigEndian =
        QByteArray::fromHex(QByteArray::number(adler, 16).rightJustified(8, '0'));
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        const QByteArray z = Compress(data, level, 0);
        EXPECT_EQ(z.left(2).toHex(), QByteArray("789c"));
        EXPECT_EQ(z.right(4), bigEndian);
    }
}

TEST(GzipFraming, LevelZeroStoresTheData) {
    const QByteArray data = RandomBytes(5000);
    const QByteArray gz = Compress(data, 0, 1);
    // The framing takes 18 bytes: 10 of header and 8 of trailer. Anything beyond that is the block
    // overhead of stored data, so the result is larger than the input.
    EXPECT_GT(gz.size(), data.size() + 18);
    EXPECT_TRUE(gz.contains(data.left(1000)));
}

TEST(GzipFraming, LevelOutsideTheTableFailsAndLeavesDestUntouched) {
    TMemoryStream source(kText);
    TMemoryStream dest(QByteArrayLiteral("keep"));
    // Levels 0 to 3 are the ones used elsewhere; 4 is reported through the return value, not by an
    // exception.
    EXPECT_FALSE(GzipZlibCompressMem(source, dest, 4, 1));
    EXPECT_EQ(dest.Bytes(), QByteArray("keep"));
}

// --- round trips through the system's tools -------------------------------------------------

TEST(GzipFraming, RoundTripsThroughGzipAndPythonZlib) {
    // Repeated text followed by random bytes puts well and badly compressible data into one
    // stream.
    const QByteArray data = Repeated(200) + RandomBytes(3000);
    EXPECT_EQ(RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc")}, Compress(data, 2, 1)), data);
    EXPECT_EQ(PythonZlib(QStringLiteral("zlib.decompress(d)"), Compress(data, 3, 0)), data);
    // In Python's zlib a window size of -15 means bare deflate, which is what mode 2 writes.
    EXPECT_EQ(PythonZlib(QStringLiteral("zlib.decompress(d, -15)"), Compress(data, 1, 2)), data);

    EXPECT_EQ(
        DecompressWithWorker(RunTool(QStringLiteral("gzip"), {QStringLiteral("-c")}, data), 1),
        data);
    EXPECT_EQ(DecompressWithWorker(PythonZlib(QStringLiteral("zlib.compress(d)"), data), 1), data);
    const QByteArray rawFromPython = PythonZlib(
        QStringLiteral("(lambda c: c.compress(d) + c.flush())(zlib.compressobj(6, zlib.DEFLATED, "
                       "-15))"),
        data);
    ASSERT_NE(rawFromPython.at(0) & 0x78, 0x78); // else it would read as a zlib stream
    EXPECT_EQ(DecompressWithWorker(rawFromPython, 1), data);
}

TEST(GzipFraming, GzipWithFileNameCommentExtraFieldAndHeaderCheckIsRead) {
    const QByteArray data = Repeated(10);
    const QByteArray raw = Compress(data, 2, 2);
    QByteArray gz = QByteArray::fromHex("1f8b081e000000000000"); // FHCRC|FEXTRA|FNAME|FCOMMENT
    // The extra field starts with its own length, lowest byte first: 0400 means the four bytes
    // that follow.
    gz += QByteArray::fromHex("0400") + "ABCD";
    gz += QByteArray("factura.xml") + '\0';
    gz += QByteArray("comentario") + '\0';
    // The header check is the low 16 bits of the CRC-32 over all header bytes before it, so it has
    // to be computed after the last name and before anything more is appended.
    const quint32 headerCrc = Crc(gz);
    gz += static_cast<char>(headerCrc & 0xFF);
    gz += static_cast<char>((headerCrc >> 8) & 0xFF);
    gz += raw + LittleEndian(Crc(data)) + LittleEndian(data.size());
    EXPECT_EQ(DecompressWithWorker(gz, 1), data);
    // A window size of 31 makes zlib expect gzip framing, which confirms that the header built by
    // hand is valid.
    EXPECT_EQ(PythonZlib(QStringLiteral("zlib.decompress(d, 31)"), gz), data);
}

// The framing is recognised by bit tests on the first bytes, not by equality.
TEST(GzipFraming, FramingIsRecognisedByTheBitsOfTheFirstBytes) {
    const QByteArray data = Repeated(10);
    const QByteArray gz = Compress(data, 2, 1);
    const QByteArray z = Compress(data, 2, 0);
    // The accepted bytes keep every bit of the real header: 0x7F & 0x78 and 0xF8 & 0x78 both give
    // 0x78, and FF FF FF contains the bits of 1F 8B 08.
    const struct {
        const char* name;
        QByteArray input;
        bool readable;
    } cases[] = {
        {"gzip_bits_set_in_FF_FF_FF", QByteArray::fromHex("ffffff") + gz.mid(3), true},
        {"zlib_first_byte_7F", QByteArray::fromHex("7f") + z.mid(1), true},
        {"zlib_first_byte_F8", QByteArray::fromHex("f8") + z.mid(1), true},
        // 0x58 lacks the bit 0x20 of 0x78: read as bare deflate, which it is not.
        {"zlib_first_byte_58", QByteArray::fromHex("58") + z.mid(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream source(c.input);
        TMemoryStream dest;
        EXPECT_EQ(GzipZlibDecompressMem(source, dest), c.readable);
        EXPECT_EQ(dest.Bytes(), c.readable ? data : QByteArray());
    }
}

// Bare deflate data can start with a byte that carries the bits of a header: it is read as
// what it is, and data of neither kind is still refused.
TEST(GzipFraming, BareDeflateWithHeaderBitsIsToldApart) {
    const QByteArray data("gdgcehd ehbfaeagafda ehbfaeagafda ehbfaeagafda hhccadgff");
    const QByteArray raw = Compress(data, 2, 2);
    // The text is chosen for the first byte it compresses to. If deflate produced another byte,
    // the case would no longer look like zlib and would prove nothing, so the test stops here.
    ASSERT_EQ(static_cast<quint8>(raw.at(0)) & 0x78, 0x78) << raw.toHex().constData();
    const struct {
        const char* name;
        QByteArray input;
        QByteArray expected;
    } cases[] = {
        {"deflate_looking_like_zlib", raw, data},
        {"real_zlib_still_zlib", Compress(data, 2, 0), data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecompressWithWorker(c.input, 1), c.expected);
    }
    // A zlib header followed by plain text is valid neither as zlib nor as bare deflate, so trying
    // both readings must still end in an error.
    EXPECT_THROW(DecompressWithWorker(QByteArray::fromHex("789c") + data, 1), Exception);
}

TEST(GzipFraming, MethodZeroIsAZlibStreamAtLevelNine) {
    const QByteArray data = Repeated(300);
    const QByteArray z = CompressString(data, nullptr, 1, 0);
    // These are the header bytes zlib writes for its best compression, unlike the 789c that
    // GzipZlibCompressMem gives at each level.
    EXPECT_EQ(z.left(2).toHex(), QByteArray("78da"));
    EXPECT_EQ(PythonZlib(QStringLiteral("zlib.decompress(d)"), z), data);
    EXPECT_EQ(DecompressWithWorker(z, 0), data);
}

TEST(GzipFraming, LargeDataCrossesTheChunkSizes) {
    // The random part makes the compressed side large, and the two million equal bytes make a
    // small input expand a lot, so both directions need more than one buffer.
    const QByteArray data = RandomBytes(300000) + QByteArray(2000000, 'x');
    EXPECT_EQ(DecompressWithWorker(CompressString(data, nullptr, 1, 0), 0), data);
    EXPECT_EQ(DecompressWithWorker(CompressString(data, nullptr, 1, 1), 1), data);
}

// --- bad input ------------------------------------------------------------------------------

struct BadInput {
    const char* name;
    QByteArray bytes;
    int method;
};

class GzipBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(GzipBadInput, RaisesAndLeavesTheCallersInputAlone) {
    TMemoryStream input(GetParam().bytes);
    // The old content shows whether the output was touched: with method 1 a failed call must leave
    // it as it was, so nothing may be written before the whole input has been checked.
    TMemoryStream output(QByteArrayLiteral("before"));
    try {
        DecompressStream(&input, &output, nullptr, 1, GetParam().method);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error al descomprimir: datos gzip/zlib erróneos."));
    }
    EXPECT_EQ(input.Bytes(), GetParam().bytes);
    if (GetParam().method == 1) { // the zlib stream writes as it goes
        EXPECT_EQ(output.Bytes(), QByteArray("before"));
    }
}

namespace {

QByteArray Flipped(QByteArray bytes, qsizetype index) {
    // Flipping the lowest bit always changes the byte, whatever its value.
    bytes[index] = static_cast<char>(bytes[index] ^ 0x01);
    return bytes;
}

std::vector<BadInput> BadInputs() {
    const QByteArray data = Repeated(30);
    const QByteArray gz = Compress(data, 2, 1);
    const QByteArray z = Compress(data, 2, 0);
    const QByteArray raw = Compress(data, 2, 2);
    QByteArray hugeSize = gz;
    // The last four bytes of gzip hold the data length, so the stream now claims 4294967295 bytes
    // while its deflate data and CRC stay correct.
    hugeSize.replace(hugeSize.size() - 4, 4, QByteArray::fromHex("ffffffff"));
    // The cuts aim at different parts: three bytes off the gzip end leave a partial trailer, while
    // six off the zlib end remove the Adler-32 and two bytes of deflate data. Offset size - 8 is
    // the first CRC byte. Two joined gzip members are refused as well, although each is valid
    // alone.
    return {
        {"gzip_truncated", gz.left(gz.size() - 3), 1},
        {"gzip_cut_in_deflate_data", gz.left(gz.size() / 2), 1},
        {"gzip_crc_wrong", Flipped(gz, gz.size() - 8), 1},
        {"gzip_size_claims_4GiB", hugeSize, 1},
        {"gzip_header_only", gz.left(10), 1},
        {"gzip_too_short", QByteArray::fromHex("1f8b08"), 1},
        {"gzip_name_never_ends", QByteArray::fromHex("1f8b0808000000000000") + "abcdefghij", 1},
        {"gzip_two_members", gz + gz, 1},
        {"zlib_adler_wrong", Flipped(z, z.size() - 1), 1},
        {"zlib_truncated", z.left(z.size() - 6), 1},
        {"zlib_too_short", QByteArray::fromHex("789c01"), 1},
        {"deflate_truncated", raw.left(raw.size() - 4), 1},
        {"deflate_corrupt", QByteArray::fromHex("ffffffffffffffff"), 1},
        {"zlib_stream_truncated", CompressString(data, nullptr, 1, 0).chopped(8), 0},
        {"zlib_stream_corrupt", QByteArray::fromHex("789cffffffffffff"), 0},
        {"zlib_stream_not_zlib", QByteArrayLiteral("plain text"), 0},
    };
}

} // namespace

// The inputs are built when GoogleTest registers the tests, before any test body runs.
INSTANTIATE_TEST_SUITE_P(Inputs, GzipBadInput, ::testing::ValuesIn(BadInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the worker and its wrappers -----------------------------------------------------------

TEST(CompressWrappers, EmptyInputStartsNoWorkerButTracesBothLines) {
    TraceCapture trace;
    EXPECT_TRUE(CompressString(QByteArray(), nullptr, 1, 1).isEmpty());
    TMemoryStream empty;
    TMemoryStream output(QByteArrayLiteral("untouched"));
    CompressStream(&empty, &output, nullptr, 1, 1);
    // A null input stream counts as empty, just like the stream without data above.
    DecompressStream(nullptr, &output, nullptr, 1, 1);
    EXPECT_EQ(output.Bytes(), QByteArray("untouched"));
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Compress string...")));
    EXPECT_TRUE(text.contains(QStringLiteral("Compress stream...")));
    EXPECT_TRUE(text.contains(QStringLiteral("Decompress stream...")));
    EXPECT_TRUE(text.contains(QStringLiteral("...decompress OK")));
    // One line comes from the string call and one from the stream call. The decompress line is not
    // counted, because its dots are followed by "de".
    EXPECT_EQ(text.count(QStringLiteral("...compress OK")), 2);
}

TEST(CompressWrappers, MethodOneReplacesAMemoryStreamAndMethodZeroWritesAtItsPosition) {
    const QByteArray data = Repeated(5);
    TMemoryStream input(data);
    TMemoryStream replaced(QByteArrayLiteral("old content"));
    CompressStream(&input, &replaced, nullptr, 1, 1);
    EXPECT_EQ(replaced.Position(), 0);
    // The wrapper's method 1 must match level 2 in gzip mode byte for byte.
    EXPECT_EQ(replaced.Bytes(), Compress(data, 2, 1));

    TMemoryStream appended(QByteArrayLiteral("head:"));
    appended.Seek(0, TSeekOrigin::soEnd);
    // The same input is used again without rewinding, so the first call must not leave it looking
    // consumed.
    CompressStream(&input, &appended, nullptr, 1, 0);
    EXPECT_TRUE(appended.Bytes().startsWith("head:"));
    // Skips the five bytes of "head:", which must still stand before the compressed data.
    EXPECT_EQ(PythonZlib(QStringLiteral("zlib.decompress(d)"), appended.Bytes().mid(5)), data);
}

TEST(CompressWrappers, StreamsThatAreNotInMemoryAreCopiedThrough) {
    QTemporaryDir dir;
    const QByteArray data = Repeated(50);
    const QString gzName = dir.filePath(QStringLiteral("data.gz"));
    {
        // The inner scope destroys the file stream before gzip opens the same file by name.
        TMemoryStream input(data);
        TFileStream file(gzName, TFileMode::fmCreate);
        CompressStream(&input, &file, nullptr, 1, 1);
    }
    EXPECT_EQ(RunTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), gzName}), data);
    TFileStream file(gzName, TFileMode::fmOpenRead);
    TMemoryStream output;
    DecompressStream(&file, &output, nullptr, 1, 1);
    EXPECT_EQ(output.Bytes(), data);
}

TEST(CompressWrappers, ProgressIsCalledWhileAJobRuns) {
    // Eight mebibytes of random data keep the job busy long enough for progress to be reported.
    // The number of calls depends on timing, so only its being above zero is checked.
    const QByteArray data = RandomBytes(8 * 1024 * 1024);
    int calls = 0;
    const QByteArray z = CompressString(
        data,
        [&calls](QObject* sender, int a, int b) {
            EXPECT_EQ(sender, nullptr);
            EXPECT_EQ(a + b, 0);
            ++calls;
        },
        1, 0);
    EXPECT_EQ(DecompressWithWorker(z, 0), data);
    EXPECT_GT(calls, 0);
}
