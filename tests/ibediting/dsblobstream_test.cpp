/*
 * Checks a blob stream laid over a memory stream: where it starts, what its mode does to the
 * contents, and how a write depends on the table's edit state. Where contents are changed or
 * protected, the underlying blob is inspected rather than the wrapper.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBDSBlobStream.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace {

// A table with one blob field B and one posted record; the stream under test stands for
// the record's own blob.
class DSBlobStream : public ::testing::Test {
protected:
    DSBlobStream() {
        table.FieldDefs().Add(QStringLiteral("B"), ftBlob);
        table.Open();
        table.Append();
        table.Post();
        blob.WriteBytes("contenido");
    }
    TBlobField* Field() { return qobject_cast<TBlobField*>(table.FieldByName("B")); }

    TRxMemoryData table;
    TMemoryStream blob;
};

TEST_F(DSBlobStream, OpensAtTheStartAndReadsThrough) {
    TIBDSBlobStream stream(Field(), &blob, bmRead);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Size(), 9);
    EXPECT_EQ(stream.ReadRemaining(), QByteArray("contenido"));
}

TEST_F(DSBlobStream, WriteModeEmptiesTheBlob) {
    TIBDSBlobStream stream(Field(), &blob, bmWrite);
    EXPECT_EQ(blob.Size(), 0);
}

TEST_F(DSBlobStream, WritingOutsideAnEditIsRefused) {
    TIBDSBlobStream stream(Field(), &blob, bmReadWrite);
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { stream.WriteBytes("x"); }), "Not in edit mode");
    // Still nine bytes: the refusal comes before anything reaches the blob.
    EXPECT_EQ(blob.Size(), 9);
}

TEST_F(DSBlobStream, WritingInAnEditMarksTheFieldAndTheRecord) {
    table.Edit();
    // Edit alone leaves the flag down, so the true value below comes from the write.
    ASSERT_FALSE(table.Modified());
    TIBDSBlobStream stream(Field(), &blob, bmReadWrite);
    stream.Seek(0, TSeekOrigin::soEnd);
    stream.WriteBytes("!");
    EXPECT_TRUE(Field()->Modified());
    EXPECT_TRUE(table.Modified());
    // The write went to the end of the blob, so it is rewound before ReadRemaining.
    blob.SetPosition(0);
    EXPECT_EQ(blob.ReadRemaining(), QByteArray("contenido!"));
}

} // namespace
