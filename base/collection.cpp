#include "base/collection.h"

#include "base/exception.h"

#include <algorithm>

TCollectionItem::TCollectionItem(TCollection* collection) : collection_(collection) {
    if (collection_)
        collection_->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
    if (collection_)
        collection_->RemoveItem(this);
}

void TCollectionItem::Changed(bool allItems) {
    if (collection_ && collection_->UpdateCount() == 0)
        collection_->Update(allItems ? nullptr : this);
}

int TCollectionItem::Index() const {
    if (!collection_)
        return -1;
    const auto& items = collection_->items_;
    const auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

TCollection::TCollection(QObject* parent) : QObject(parent) {}

// A subclass whose items look back at it clears itself in its own destructor; what is
// left here only needs freeing.
TCollection::~TCollection() {
    TCollection::Clear();
}

TCollectionItem* TCollection::Items(int index) const {
    TakeOwnItems();
    if (index < 0 || index >= Count())
        RaiseListIndexError(index);
    return items_[static_cast<size_t>(index)];
}

// The item's own constructor joins it to the list before it is fully built; only now can
// anyone listening look at it.
TCollectionItem* TCollection::Add() {
    TakeOwnItems();
    TCollectionItem* item = CreateItem();
    Changed();
    return item;
}

void TCollection::Delete(int index) {
    delete Items(index);
}

// From the back, so that each item finds itself at once when it leaves.
void TCollection::Clear() {
    TCollectionUpdate update(this);
    while (!items_.empty())
        delete items_.back();
}

void TCollection::Assign(const TCollection* source) {
    if (!source || source == this)
        return;
    source->TakeOwnItems();
    TCollectionUpdate update(this);
    Clear();
    for (const TCollectionItem* item : source->items_)
        Add()->Assign(item);
}

void TCollection::EndUpdate() {
    if (updateCount_ == 0)
        return;
    --updateCount_;
    Changed();
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
    if (updateCount_ == 0)
        Update(nullptr);
}

// The item is already out of the list when the change is reported.
void TCollection::RemoveItem(TCollectionItem* item) {
    const auto it = std::find(items_.rbegin(), items_.rend(), item);
    if (it == items_.rend())
        return;
    items_.erase(std::next(it).base());
    Changed();
}
