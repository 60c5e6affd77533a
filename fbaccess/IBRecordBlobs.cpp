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
    streams_.push_back(std::move(stream));
    return streams_.back().get();
}

void TIBRecordBlobs::Finalize(
    int record, const std::function<void(int column, const ISC_QUAD& id, bool empty)>& store) {
    for (auto it = byRecord_.lower_bound({record, 0});
         it != byRecord_.end() && it->first.first == record; ++it) {
        TIBBlobStream* stream = it->second;
        stream->Finalize();
        store(it->first.second, stream->BlobID(), stream->Size() == 0);
    }
}

void TIBRecordBlobs::Forget(int record) {
    auto it = byRecord_.lower_bound({record, 0});
    while (it != byRecord_.end() && it->first.first == record)
        it = byRecord_.erase(it);
}

void TIBRecordBlobs::Renumber(int from, int to) {
    if (from == to)
        return;
    Forget(to);
    std::vector<std::pair<int, TIBBlobStream*>> moved;
    auto it = byRecord_.lower_bound({from, 0});
    while (it != byRecord_.end() && it->first.first == from) {
        moved.emplace_back(it->first.second, it->second);
        it = byRecord_.erase(it);
    }
    for (const auto& [column, stream] : moved)
        byRecord_[{to, column}] = stream;
}

bool TIBRecordBlobs::HasStreams(int record) const {
    const auto it = byRecord_.lower_bound({record, 0});
    return it != byRecord_.end() && it->first.first == record;
}

void TIBRecordBlobs::Clear() {
    byRecord_.clear();
    streams_.clear();
}
