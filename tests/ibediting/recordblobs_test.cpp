/*
 * Checks how TIBRecordBlobs keeps blob streams by record number and column and turns written ones
 * into blobs on the server. Add makes a stream over a blob identifier, where zero means that there
 * is no blob yet. Finalize passes the column, the identifier and an empty flag of a record's
 * streams to a callback, and the caller has to store the identifier in a row. All of this shares
 * the transaction the constructor starts, because a blob not yet stored in a row can only be used
 * in the transaction that created it.
 */
#include "fbaccess/IBRecordBlobs.h"
#include "fbaccess/IBSQL.h"
#include "tests/ibediting/ibetest.h"

#include <cstring>

namespace {

class RecordBlobs : public IBETest {
protected:
    RecordBlobs() { tr->StartTransaction(); }

    static QByteArray ReadAll(TStream* stream) {
        // After a write the position is at the end, so without this nothing would be left to read.
        stream->SetPosition(0);
        return stream->ReadRemaining();
    }
    // The blob identifier a statement hands back for the id.
    ISC_QUAD StoredID(int id) {
        TIBSQL q;
        q.SetDatabase(db.get());
        q.SetTransaction(tr.get());
        q.SQL()->SetText(QStringLiteral("select FOTO from IBE_CLIENTES where ID = %1").arg(id));
        q.ExecQuery();
        // Takes the identifier alone; the content is read later through a stream.
        return q.Fields(0)->GetAsQuad();
    }
    void Store(int id, const ISC_QUAD& blob) {
        TIBSQL q;
        q.SetDatabase(db.get());
        q.SetTransaction(tr.get());
        q.SQL()->SetText(QStringLiteral("update IBE_CLIENTES set FOTO = :B where ID = %1").arg(id));
        q.ParamByName("B")->SetAsQuad(blob);
        q.ExecQuery();
    }
    static bool IsZero(const ISC_QUAD& id) { return id.gds_quad_high == 0 && id.gds_quad_low == 0; }

    TIBRecordBlobs blobs;
};

TEST_F(RecordBlobs, AStreamWrittenIsStoredAsANewBlobOnFinalize) {
    TStream* stream = blobs.Add(4, 8, db.get(), tr.get(), ISC_QUAD{0, 0});
    EXPECT_EQ(blobs.Find(4, 8), stream);
    EXPECT_EQ(blobs.Find(4, 7), nullptr);
    stream->WriteBytes(QByteArray("\x01\x02 foto", 7));

    ISC_QUAD stored{0, 0};
    int reported = 0;
    blobs.Finalize(4, [&](int column, const ISC_QUAD& id, bool empty) {
        reported = column;
        stored = id;
        EXPECT_FALSE(empty);
    });
    EXPECT_EQ(reported, 8);
    ASSERT_FALSE(IsZero(stored));
    Store(1, stored);

    // A separate list has no stream of this blob yet, so the bytes compared must come from the
    // server and not from the written stream.
    TIBRecordBlobs other;
    EXPECT_EQ(ReadAll(other.Add(0, 8, db.get(), tr.get(), StoredID(1))),
              QByteArray("\x01\x02 foto", 7));
}

TEST_F(RecordBlobs, AnUntouchedStreamKeepsItsBlobAndAnEmptiedOneReportsEmpty) {
    TIBRecordBlobs writer;
    TStream* first = writer.Add(0, 8, db.get(), tr.get(), ISC_QUAD{0, 0});
    first->WriteBytes("abc");
    ISC_QUAD written{0, 0};
    writer.Finalize(0, [&](int, const ISC_QUAD& id, bool) { written = id; });

    TStream* reread = blobs.Add(2, 8, db.get(), tr.get(), written);
    EXPECT_EQ(ReadAll(reread), QByteArray("abc"));
    // Reading does not count as a change: the same identifier comes back, so the row's blob stays
    // as it is.
    blobs.Finalize(2, [&](int, const ISC_QUAD& id, bool empty) {
        EXPECT_EQ(std::memcmp(&id, &written, sizeof id), 0);
        EXPECT_FALSE(empty);
    });

    // Cutting the stream to nothing is a change, and the callback learns of it through the empty
    // flag.
    reread->SetSize(0);
    bool reportedEmpty = false;
    blobs.Finalize(2, [&](int, const ISC_QUAD&, bool empty) { reportedEmpty = empty; });
    EXPECT_TRUE(reportedEmpty);
}

TEST_F(RecordBlobs, RecordsLetGoOfTheirStreamsAndPassThemOn) {
    TStream* a = blobs.Add(3, 7, db.get(), tr.get(), ISC_QUAD{0, 0});
    TStream* b = blobs.Add(3, 8, db.get(), tr.get(), ISC_QUAD{0, 0});
    blobs.AddLoose(db.get(), tr.get()); // no record has it
    // A loose stream must not turn up under a record number, not even -1.
    EXPECT_FALSE(blobs.HasStreams(-1));

    blobs.Renumber(3, 9);
    EXPECT_FALSE(blobs.HasStreams(3));
    // Renumbering moves the same stream objects, so pointers taken before remain valid.
    EXPECT_EQ(blobs.Find(9, 7), a);
    EXPECT_EQ(blobs.Find(9, 8), b);

    blobs.Forget(9);
    EXPECT_FALSE(blobs.HasStreams(9));
    // A stream a record forgot stays usable until the list is cleared.
    a->WriteBytes("x");
    EXPECT_EQ(ReadAll(a), QByteArray("x"));
}

} // namespace
