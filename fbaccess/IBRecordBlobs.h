#pragma once

#include "base/streams.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <ibase.h>

class TIBBlobStream;
class TIBDatabase;
class TIBTransaction;

// The blob streams a dataset hands out: at most one per blob column of a cached record,
// through which the column's value is read and written until the record is posted, and
// loose ones made without a record. The dataset owns this list; every stream lives until
// Clear (the dataset closing), even after its record let go of it, so that a wrapper a
// caller still holds never dangles.
//
class TIBRecordBlobs {
public:
    TIBRecordBlobs();
    ~TIBRecordBlobs();
    TIBRecordBlobs(const TIBRecordBlobs&) = delete;
    TIBRecordBlobs& operator=(const TIBRecordBlobs&) = delete;

    // The stream of a record's column (1-based select column), or null.
    TStream* Find(int record, int column) const;
    // A new read-write stream over the blob the identifier names (a zero identifier: an
    // empty new blob), read on first use; it becomes the record's stream for the column
    // (record -1: a record not placed in the cache yet).
    TStream* Add(int record, int column, TIBDatabase* database, TIBTransaction* transaction,
                 const ISC_QUAD& id);
    // The same for a stream that belongs to no record.
    TStream* AddLoose(TIBDatabase* database, TIBTransaction* transaction);
    // Writes each modified stream of the record as a new blob and reports, per column, the
    // identifier the column must hold and whether the stream is empty.
    void Finalize(int record,
                  const std::function<void(int column, const ISC_QUAD& id, bool empty)>& store);
    // The record's columns no longer have streams (its row was re-read or its edit undone).
    void Forget(int record);
    // The record's streams now belong to another record number.
    void Renumber(int from, int to);
    bool HasStreams(int record) const;
    // Frees every stream.
    void Clear();

private:
    TIBBlobStream* NewStream(TIBDatabase* database, TIBTransaction* transaction,
                             const ISC_QUAD& id);

    using Key = std::pair<int, int>; // record, column
    using Index = std::map<Key, TIBBlobStream*>;
    // The record's entries (columns are never negative).
    std::pair<Index::const_iterator, Index::const_iterator> RecordRange(int record) const;

    std::vector<std::unique_ptr<TIBBlobStream>> streams_;
    Index byRecord_;
};
