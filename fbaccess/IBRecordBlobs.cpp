/*
 * Keeps a dataset's blob streams in two structures: streams_ owns them, and byRecord_ maps a
 * record and column to one of them. Forget and Renumber touch the map alone, so a pointer already
 * handed out stays valid until Clear.
 */
#include "fbaccess/IBRecordBlobs.h"

#include "fbaccess/IBBlob.h"

TIBRecordBlobs::TIBRecordBlobs() = default;
TIBRecordBlobs::~TIBRecordBlobs() = default;

TStream* TIBRecordBlobs::Find(int record, int column) const {
    const auto it = byRecord_.find({record, column});
    return it == byRecord_.end() ? nullptr : it->second;
}

TStream* TIBRecordBlobs::Add(int record, int column, TIBDatabase* database,
                             TIBTransaction* transaction, const ISC_QUAD& id) {
    TIBBlobStream* added = NewStream(database, transaction, id);
    byRecord_[{record, column}] = added;
    return added;
}

TStream* TIBRecordBlobs::AddLoose(TIBDatabase* database, TIBTransaction* transaction) {
    return NewStream(database, transaction, ISC_QUAD{0, 0});
}

TIBBlobStream* TIBRecordBlobs::NewStream(TIBDatabase* database, TIBTransaction* transaction,
                                         const ISC_QUAD& id) {
    auto stream = std::make_unique<TIBBlobStream>();
    stream->SetDatabase(database);
    stream->SetTransaction(transaction);
    stream->SetMode(bmReadWrite);
    stream->SetBlobID(id);
    // Ownership moves into the list first; the plain pointer returned stays good when the vector
    // grows, since only the unique_ptr objects move.
    streams_.push_back(std::move(stream));
    return streams_.back().get();
}

std::pair<TIBRecordBlobs::Index::const_iterator, TIBRecordBlobs::Index::const_iterator>
TIBRecordBlobs::RecordRange(int record) const {
    // Keys sort by record, then column, so a record's entries lie together: record 3 spans from
    // {3, 0} up to {4, 0}. Record -1 works the same way.
    return {byRecord_.lower_bound({record, 0}), byRecord_.lower_bound({record + 1, 0})};
}

void TIBRecordBlobs::Finalize(
    int record, const std::function<void(int column, const ISC_QUAD& id, bool empty)>& store) {
    for (auto [it, end] = RecordRange(record); it != end; ++it) {
        TIBBlobStream* stream = it->second;
        stream->Finalize();
        store(it->first.second, stream->BlobID(), stream->Size() == 0);
    }
}

void TIBRecordBlobs::Forget(int record) {
    const auto [begin, end] = RecordRange(record);
    byRecord_.erase(begin, end);
}

void TIBRecordBlobs::Renumber(int from, int to) {
    if (from == to)
        return;
    // Entries the target number still has are dropped, so the two records' columns cannot mix.
    Forget(to);
    const auto [begin, end] = RecordRange(from);
    // Copied out before the erase, which invalidates the iterators.
    const std::vector<std::pair<Key, TIBBlobStream*>> moved(begin, end);
    byRecord_.erase(begin, end);
    for (const auto& [key, stream] : moved)
        byRecord_[{to, key.second}] = stream;
}

bool TIBRecordBlobs::HasStreams(int record) const {
    const auto [begin, end] = RecordRange(record);
    return begin != end;
}

void TIBRecordBlobs::Clear() {
    byRecord_.clear();
    streams_.clear();
}
