#pragma once

#include <QByteArray>

#include <ibase.h>

class TIBDatabase;
class TIBTransaction;

// Whole-blob reads and writes for the datasets.

// The blob's bytes.
QByteArray ReadWholeBlob(TIBDatabase* database, TIBTransaction* transaction, const ISC_QUAD& id);
// A new blob holding the bytes; its identifier.
ISC_QUAD WriteWholeBlob(TIBDatabase* database, TIBTransaction* transaction,
                        const QByteArray& bytes);
