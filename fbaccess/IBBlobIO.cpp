/*
 * Moves a whole blob between the database and a byte array through a temporary TIBBlobStream.
 */
#include "fbaccess/IBBlobIO.h"

#include "fbaccess/IBBlob.h"

QByteArray ReadWholeBlob(TIBDatabase* database, TIBTransaction* transaction, const ISC_QUAD& id) {
    TIBBlobStream stream;
    stream.SetDatabase(database);
    stream.SetTransaction(transaction);
    stream.SetBlobID(id);
    // Size() loads the blob, so the array has its full length before Read copies into it.
    QByteArray bytes(static_cast<qsizetype>(stream.Size()), Qt::Uninitialized);
    stream.Read(bytes.data(), bytes.size());
    return bytes;
}

ISC_QUAD WriteWholeBlob(TIBDatabase* database, TIBTransaction* transaction,
                        const QByteArray& bytes) {
    TIBBlobStream stream;
    stream.SetDatabase(database);
    stream.SetTransaction(transaction);
    stream.SetMode(bmWrite);
    stream.Write(bytes.constData(), bytes.size());
    // Empty bytes leave the stream unmodified, so no blob is created and the identifier stays
    // zero.
    stream.Finalize();
    return stream.BlobID();
}
