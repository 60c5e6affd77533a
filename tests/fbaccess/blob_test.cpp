/*
 * Stores and reads blobs through TIBBlobStream against a real database and compares bytes, segment
 * sizes, identifiers and errors. The Blob fixture opens one database, starts one transaction and
 * hands out streams bound to both. To watch or disturb the traffic, a case copies the table of
 * client calls, replaces entries with functions from here and keeps the copy in force through a
 * TIBClientOverride for one scope. Those functions are plain pointers that capture nothing, so
 * counters, saved real calls and the prepared reply live in namespace variables, which must be set
 * before the replaced call is made.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBBlob.h"
#include "fbaccess/IBClient.h"
#include "tests/fbaccess/fbtest.h"
#include "tests/support/errors.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The i / 251 term breaks the 256-byte period of i * 7, so swapped or repeated segments show. Byte
// 0 is 0, while byte 16384, the first of the second segment, is 65: 16384 * 7 leaves 0 in the low
// byte and 16384 / 251 is 65.
QByteArray Pattern(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// ISC_QUAD is a plain C struct without a comparison of its own; two identifiers are equal only
// when both halves match.
bool SameID(const ISC_QUAD& a, const ISC_QUAD& b) {
    return a.gds_quad_high == b.gds_quad_high && a.gds_quad_low == b.gds_quad_low;
}

// Counts segment calls and the sizes asked for or given.
std::vector<int> segmentSizes;
int createCalls = 0;
// The real calls, null until CountedSegments::Table fills them. The counting functions and
// FailingSecondPut forward to them, so a CountedSegments has to be built before any of these runs.
decltype(TIBClientAPI::isc_get_segment) realGet;
decltype(TIBClientAPI::isc_put_segment) realPut;
decltype(TIBClientAPI::isc_create_blob2) realCreate;

// Records the size asked for, not the size received, so a last entry below 16384 shows that the
// stream asks only for the bytes still left.
ISC_STATUS CountingGet(ISC_STATUS* sv, isc_blob_handle* h, unsigned short* got,
                       unsigned short wanted, ISC_SCHAR* buffer) {
    segmentSizes.push_back(wanted);
    return realGet(sv, h, got, wanted, buffer);
}

ISC_STATUS CountingPut(ISC_STATUS* sv, isc_blob_handle* h, unsigned short length,
                       const ISC_SCHAR* buffer) {
    segmentSizes.push_back(length);
    return realPut(sv, h, length, buffer);
}

ISC_STATUS CountingCreate(ISC_STATUS* sv, isc_db_handle* db, isc_tr_handle* tr, isc_blob_handle* h,
                          ISC_QUAD* id, short bpbLength, const ISC_SCHAR* bpb) {
    ++createCalls;
    return realCreate(sv, db, tr, h, id, bpbLength, bpb);
}

// Puts the counting calls in front of the client for as long as the object lives. Two must not
// overlap: the second would copy the table already replaced, save CountingGet as realGet, and the
// function would then call itself without end.
class CountedSegments {
public:
    // Table runs before client_ exists, so the real calls are saved and the counters cleared
    // before the first counted call can arrive.
    CountedSegments() : client_(Table()) {}

private:
    static TIBClientAPI Table() {
        TIBClientAPI api = IBClient();
        realGet = api.isc_get_segment;
        realPut = api.isc_put_segment;
        realCreate = api.isc_create_blob2;
        api.isc_get_segment = &CountingGet;
        api.isc_put_segment = &CountingPut;
        api.isc_create_blob2 = &CountingCreate;
        segmentSizes.clear();
        createCalls = 0;
        return api;
    }
    TIBClientOverride client_;
};

class Blob : public FbTest {
protected:
    Blob() {
        db = MakeDatabase(testDb.Path());
        db->Open();
        tr = std::make_unique<TIBTransaction>();
        // The transaction needs its database, and the database has to be open, before
        // StartTransaction; otherwise the start raises.
        tr->SetDefaultDatabase(db.get());
        tr->StartTransaction();
    }
    // The stream has no identifier yet. A reader gets one from the caller through SetBlobID, a
    // writer gets one from its own Finalize.
    std::unique_ptr<TIBBlobStream> Stream(TBlobStreamMode mode) {
        auto stream = std::make_unique<TIBBlobStream>();
        stream->SetDatabase(db.get());
        stream->SetTransaction(tr.get());
        stream->SetMode(mode);
        return stream;
    }
    // The identifier is read after Finalize, because that call creates the blob. Until a row
    // refers to it, the blob lasts no longer than the transaction.
    ISC_QUAD Store(const QByteArray& content) {
        auto stream = Stream(bmWrite);
        stream->WriteBytes(content);
        stream->Finalize();
        return stream->BlobID();
    }

    // Declared before tr, so the transaction is destroyed while its database still exists.
    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;
};

TEST_F(Blob, ReadsInSegmentsOfAtMost16384Bytes) {
    const QByteArray content = Pattern(40000);
    {
        // The inner scope ends this count before the second CountedSegments is built below, which
        // then saves the real calls again and starts from zero.
        CountedSegments counted;
        ExecWithBlob(*db, *tr, "INSERT INTO FBA_BLOB (ID, B) VALUES (1, ?)", Store(content));
        EXPECT_EQ(segmentSizes, std::vector<int>({16384, 16384, 7232}));
    }
    tr->Commit();
    tr->StartTransaction();
    CountedSegments counted;
    auto stream = Stream(bmRead);
    stream->SetBlobID(SelectBlobID(*db, *tr, "SELECT B FROM FBA_BLOB WHERE ID = 1"));
    // Asking for the size already loads the whole blob: the three segments, 16384 + 16384 + 7232 =
    // 40000, are recorded before anything is read.
    EXPECT_EQ(stream->Size(), 40000);
    EXPECT_EQ(segmentSizes, std::vector<int>({16384, 16384, 7232}));
    EXPECT_EQ(stream->ReadRemaining(), content);
    EXPECT_EQ(stream->BlobNumSegments(), 3);
    EXPECT_EQ(stream->BlobMaxSegmentSize(), 16384);
    // Reading again does not go back to the server.
    stream->SetPosition(0);
    EXPECT_EQ(stream->ReadRemaining().size(), 40000);
    EXPECT_EQ(segmentSizes.size(), 3u);
}

TEST_F(Blob, EachFinalizeOfAChangedStreamMakesOneNewBlob) {
    CountedSegments counted;
    auto stream = Stream(bmReadWrite);
    stream->Finalize(); // never written: nothing to store
    EXPECT_EQ(createCalls, 0);
    // Finalize leaves content and position in place, so the later write appends at offset 5 and
    // the second blob holds all twelve bytes, while the first still reads as it was stored.
    stream->WriteBytes("first");
    stream->Finalize();
    const ISC_QUAD first = stream->BlobID();
    stream->Finalize(); // unchanged since
    EXPECT_EQ(createCalls, 1);
    stream->WriteBytes(" second");
    stream->Finalize();
    EXPECT_EQ(createCalls, 2);
    EXPECT_FALSE(SameID(first, stream->BlobID()));

    auto reader = Stream(bmRead);
    reader->SetBlobID(first);
    EXPECT_EQ(reader->ReadRemaining(), QByteArray("first"));
    // The first read left the position at 5; without the step back to 0 the next read would return
    // only " second".
    reader->SetBlobID(stream->BlobID());
    reader->SetPosition(0); // a new identifier loads anew but keeps the position
    EXPECT_EQ(reader->ReadRemaining(), QByteArray("first second"));
}

TEST_F(Blob, ReadWriteStartsEmptyOnAZeroIdAndLoadsOtherwise) {
    const ISC_QUAD stored = Store("stored text");
    auto empty = Stream(bmReadWrite);
    EXPECT_EQ(empty->Size(), 0);
    auto loaded = Stream(bmReadWrite);
    loaded->SetBlobID(stored);
    EXPECT_EQ(loaded->Size(), 11);
    // Four back from the end of eleven bytes is offset 7, the start of "text".
    loaded->Seek(-4, TSeekOrigin::soEnd);
    loaded->WriteBytes("TEXT");
    loaded->SetPosition(0);
    EXPECT_EQ(loaded->ReadRemaining(), QByteArray("stored TEXT"));
    // Changing the identifier loads again.
    loaded->SetBlobID(stored);
    loaded->SetPosition(0);
    EXPECT_EQ(loaded->ReadRemaining(), QByteArray("stored text"));
}

TEST_F(Blob, SeekBoundsAndZeroFill) {
    auto stream = Stream(bmWrite);
    stream->WriteBytes("ab");
    EXPECT_EQ(stream->Seek(-1, TSeekOrigin::soEnd), 1);
    EXPECT_EQ(stream->Seek(1, TSeekOrigin::soCurrent), 2);
    EXPECT_THROW(stream->Seek(-1, TSeekOrigin::soBeginning), EStreamError);
    EXPECT_THROW(stream->Seek(-3, TSeekOrigin::soEnd), EStreamError);
    EXPECT_EQ(stream->Position(), 2); // a refused seek moves nothing
    // Past the end: the gap is zeros.
    stream->SetPosition(5);
    stream->WriteBytes("z");
    // The z at offset 5 made the size 6, with zeros at 2 to 4; growing to 8 appends two more
    // zeros.
    stream->SetSize(8);
    stream->Finalize();

    auto reader = Stream(bmRead);
    reader->SetBlobID(stream->BlobID());
    // The length is given because the literal contains zero bytes, at the first of which a plain
    // conversion would stop.
    EXPECT_EQ(reader->ReadRemaining(), QByteArray("ab\0\0\0z\0\0", 8));
    reader->SetPosition(100); // reading past the end gives nothing
    char byte;
    EXPECT_EQ(reader->Read(&byte, 1), 0);
    // A negative size raises the stream's own error even in reading mode, where Truncate raises
    // EIBClientError.
    EXPECT_THROW(reader->SetSize(-1), EStreamError);
}

TEST_F(Blob, StreamsCopyInAndOut) {
    TMemoryStream source(Pattern(20000));
    // The source does not stand at its start, yet the copy has to contain all 20000 bytes:
    // LoadFromStream takes the whole source whatever its position.
    source.SetPosition(123);
    auto stream = Stream(bmWrite);
    stream->LoadFromStream(source);
    stream->Finalize();
    auto reader = Stream(bmRead);
    reader->SetBlobID(stream->BlobID());
    TMemoryStream target;
    reader->SaveToStream(target);
    EXPECT_EQ(target.Bytes(), Pattern(20000));
    // An empty blob reads as empty.
    auto empty = Stream(bmRead);
    empty->SetBlobID(Store(QByteArray()));
    EXPECT_EQ(empty->Size(), 0);
}

TEST_F(Blob, ModesGuardReadingAndWriting) {
    auto writer = Stream(bmWrite);
    char byte = 0;
    try {
        writer->Read(&byte, 1);
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Blob stream cannot be read"));
        EXPECT_EQ(e.SQLCode(), 40);
    }
    auto reader = Stream(bmRead);
    reader->SetBlobID(Store("x"));
    try {
        reader->Write(&byte, 1);
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Blob stream cannot be written"));
        EXPECT_EQ(e.SQLCode(), 41);
    }
    EXPECT_THROW(reader->Truncate(), EIBClientError);
}

// Refuses the second segment handed to the client, as a server that runs out of room.
int putCalls = 0;
ISC_STATUS FailingSecondPut(ISC_STATUS* sv, isc_blob_handle* h, unsigned short length,
                            const ISC_SCHAR* buffer) {
    // The first segment still reaches the server, so the failure strikes a blob already begun. The
    // vector has the form of a server error, a code between isc_arg_gds and isc_arg_end, and the
    // nonzero return tells the caller to look at it.
    if (++putCalls == 2) {
        sv[0] = isc_arg_gds;
        sv[1] = isc_io_error;
        sv[2] = isc_arg_end;
        return sv[1];
    }
    return realPut(sv, h, length, buffer);
}

TEST_F(Blob, AFailedFinalizeKeepsTheOldIdentifierAndCanBeRepeated) {
    const QByteArray content = Pattern(40000);
    const ISC_QUAD stored = Store("old");
    auto stream = Stream(bmReadWrite);
    stream->SetBlobID(stored);
    // The new content takes three segments, so the refused second one lies in the middle of the
    // blob.
    stream->SetSize(0);
    stream->WriteBytes(content);
    {
        CountedSegments counted; // keeps realPut
        TIBClientAPI api = IBClient();
        api.isc_put_segment = &FailingSecondPut;
        // Overrides go in reverse order of creation, this one first and then counted, so the
        // Finalize after the block works with the real client again.
        TIBClientOverride failing(api);
        putCalls = 0;
        EXPECT_THROW(stream->Finalize(), EIBInterBaseError);
    }
    EXPECT_TRUE(SameID(stream->BlobID(), stored));
    EXPECT_TRUE(stream->Modified());
    // Nothing is written again: the failed attempt left the content and the modified mark in the
    // stream, and they are enough for the retry.
    stream->Finalize();
    EXPECT_FALSE(SameID(stream->BlobID(), stored));
    auto reader = Stream(bmRead);
    reader->SetBlobID(stream->BlobID());
    EXPECT_EQ(reader->ReadRemaining(), content);
}

TEST_F(Blob, NeedsAnActiveTransactionAndReportsServerErrors) {
    auto stream = Stream(bmRead);
    ISC_QUAD bogus = {0x7FFF, 0x7FFF};
    // Setting an identifier asks the server nothing; a wrong one is noticed only when Size loads
    // the blob.
    stream->SetBlobID(bogus);
    EXPECT_THROW(stream->Size(), EIBInterBaseError);
    tr->Commit();
    auto closed = Stream(bmWrite);
    // Writing only fills the stream's memory and works without a transaction; the error comes from
    // Finalize, which has to create the blob.
    closed->WriteBytes("x");
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { closed->Finalize(); }),
              QStringLiteral("Transaction is not active"));
}

// A blob information reply whose total length is the given little-endian bytes.
QByteArray lengthReply;

ISC_STATUS ReplyingBlobInfo(ISC_STATUS* sv, isc_blob_handle*, short, const ISC_SCHAR*,
                            short bufferLength, ISC_SCHAR* buffer) {
    // The layout is the item code, a two-byte length with the low byte first, the value and the
    // end mark. Four value bytes give a reply of eight bytes: 1 + 2 + 4 + 1.
    const QByteArray reply = QByteArray(1, char(isc_info_blob_total_length)) +
                             QByteArray(1, char(lengthReply.size())) + QByteArray(1, '\0') +
                             lengthReply + QByteArray(1, char(isc_info_end));
    // Copies no more than the caller's buffer takes.
    std::memcpy(buffer, reply.constData(), size_t(std::min<qsizetype>(reply.size(), bufferLength)));
    sv[0] = isc_arg_gds;
    sv[1] = 0;
    sv[2] = isc_arg_end;
    return 0;
}

TEST_F(Blob, ALengthNoBufferCanHoldIsAClientError) {
    const ISC_QUAD stored = Store("content");
    // The last byte is the highest: 7F above seven FF is 2 to the 63 minus 1, and 40 above seven
    // zeros is 2 to the 62. Four FF bytes read as a signed number are -1.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"negative", QByteArray(4, '\xFF')},
        {"largest 64-bit", QByteArray(7, '\xFF') + '\x7F'},
        {"2 to the 62", QByteArray(7, '\0') + '\x40'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        lengthReply = c.bytes;
        TIBClientAPI api = IBClient();
        api.isc_blob_info = &ReplyingBlobInfo;
        TIBClientOverride replying(api);
        auto stream = Stream(bmRead);
        stream->SetBlobID(stored);
        EXPECT_EQ(ErrorOf<EIBClientError>([&] { stream->Size(); }),
                  QStringLiteral("Unexpected Output buffer value"));
    }
    // With the overrides gone the same identifier loads normally, so the errors above came from
    // the reply and did the blob no harm.
    auto reader = Stream(bmRead);
    reader->SetBlobID(stored);
    EXPECT_EQ(reader->ReadRemaining(), QByteArray("content"));
}

} // namespace
