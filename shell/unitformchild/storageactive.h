#pragma once

#include "platform/propstorage/TXMLPropStorage.h"

// Makes the window-state storage active for one read or write and gives back its previous
// activity on every path.
class StorageActive {
public:
    explicit StorageActive(TXMLPropStorage* storage) : storage_(storage), was_(storage->Active) {
        storage_->Active = true;
    }
    ~StorageActive() { storage_->Active = was_; }
    StorageActive(const StorageActive&) = delete;
    StorageActive& operator=(const StorageActive&) = delete;

private:
    TXMLPropStorage* storage_;
    bool was_;
};
