// TIBCustomDataSet, cached updates: the copies of records kept before their first cached
// change, undoing one record or all of them. Nothing sends cached changes to the server.

#include "fbaccess/IB.h"
#include "fbaccess/IBCustomDataSet.h"

#include <cstring>

namespace {

constexpr unsigned Bit(IBCachedStatus status) {
    return 1u << static_cast<unsigned>(status);
}

} // namespace

void TIBCustomDataSet::SetCachedUpdates(bool value) {
    if (value == cachedUpdates_)
        return;
    if (value && Active())
        IBError(ibeDatasetOpen);
    if (!value)
        CancelUpdates();
    cachedUpdates_ = value;
}

// The record's copy before its changes: appended the first time, overwritten after. The
// buffer (the record's own, being edited) learns where the copy is.
void TIBCustomDataSet::SaveOldCopy(std::byte* buffer) {
    const int recordNumber = RecordHeader(buffer)->recordNumber;
    if (recordNumber < 0)
        return;
    std::byte* record = cache_.MutableRecord(recordNumber);
    const std::size_t size = static_cast<std::size_t>(cache_.Layout().RecordSize());
    IBRecordHeader* header = RecordHeader(record);
    if (header->savedOffset == IBNoSavedOffset) {
        header->savedOffset = static_cast<std::uint32_t>(savedCopies_.size());
        savedCopies_.emplace_back(record, record + size);
    } else {
        savedCopies_[header->savedOffset].assign(record, record + size);
    }
    RecordHeader(buffer)->savedOffset = header->savedOffset;
}

// The record's values from before its cached changes, in the cache; true when an insert
// was undone (the record is gone).
bool TIBCustomDataSet::RevertCachedRecord(int recordNumber) {
    std::byte* record = cache_.MutableRecord(recordNumber);
    IBRecordHeader* header = RecordHeader(record);
    bool uninserted = false;
    switch (header->cachedStatus) {
    case IBCachedStatus::Inserted:
        header->cachedStatus = IBCachedStatus::Uninserted;
        cache_.SetDeletedCount(cache_.DeletedCount() + 1);
        uninserted = true;
        break;
    case IBCachedStatus::Deleted:
        cache_.SetDeletedCount(cache_.DeletedCount() - 1);
        [[fallthrough]];
    case IBCachedStatus::Modified:
        if (header->savedOffset != IBNoSavedOffset) {
            const std::uint32_t saved = header->savedOffset;
            const std::vector<std::byte>& copy = savedCopies_[saved];
            std::memcpy(record, copy.data(), copy.size());
            header->savedOffset = saved;
        }
        header->cachedStatus = IBCachedStatus::Unmodified;
        header->updateStatus = IBUpdateStatus::Unmodified;
        break;
    default:
        break;
    }
    blobs_.Forget(recordNumber);
    return uninserted;
}

void TIBCustomDataSet::InternalRevertRecord(int recordNumber) {
    const bool uninserted = RevertCachedRecord(recordNumber);
    if (State() == dsEdit || State() == dsInsert)
        Cancel();
    if (uninserted)
        Resync();
}

void TIBCustomDataSet::RevertRecord() {
    if (!cachedUpdates_ || !updatesPending_ || !HasActiveRecord())
        return;
    InternalRevertRecord(RecordHeader(Bytes(ActiveBuffer()))->recordNumber);
    Resync();
    DataEvent(deRecordChange, 0);
}

void TIBCustomDataSet::CancelUpdates() {
    if (State() == dsEdit || State() == dsInsert)
        Post();
    if (!cachedUpdates_ || !updatesPending_ || !Active()) {
        updatesPending_ = false;
        return;
    }
    constexpr unsigned changed = Bit(IBCachedStatus::Modified) | Bit(IBCachedStatus::Inserted) |
                                 Bit(IBCachedStatus::Deleted);
    WithControlsDisabled([&] {
        for (int n = 0; n < cache_.FetchedCount(); ++n)
            if ((Bit(RecordHeader(cache_.Record(n))->cachedStatus) & changed) != 0)
                RevertCachedRecord(n);
        updatesPending_ = false;
        First();
    });
}
