#pragma once

#include "base/exception.h"

#include <memory>
#include <vector>

// The run time's object list: pointers in order, null entries allowed. An owning list
// frees its entries when they are deleted, when it is cleared and when it dies; a
// non-owning one only forgets them.

template <class T> class TObjectList {
public:
    explicit TObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
    ~TObjectList() { Clear(); }
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    bool OwnsObjects() const { return ownsObjects_; }
    int Count() const { return static_cast<int>(items_.size()); }

    T* Items(int index) const {
        CheckIndex(index);
        return items_[static_cast<size_t>(index)];
    }
    T* operator[](int index) const { return Items(index); }

    // An owning list takes the entry over, also when growing the list fails (the entry is
    // then freed before the error goes on).
    int Add(T* item) {
        std::unique_ptr<T> guard(ownsObjects_ ? item : nullptr);
        items_.push_back(item);
        guard.release();
        return Count() - 1;
    }
    void Delete(int index) {
        T* item = Items(index);
        items_.erase(items_.begin() + index);
        Free(item);
    }

    // Later entries go first: a node may refer to the ones built before it.
    void Clear() {
        while (!items_.empty()) {
            T* item = items_.back();
            items_.pop_back();
            Free(item);
        }
    }

    int IndexOf(const T* item) const {
        for (int i = 0; i < Count(); ++i)
            if (items_[static_cast<size_t>(i)] == item)
                return i;
        return -1;
    }

private:
    void CheckIndex(int index) const {
        if (index < 0 || index >= Count())
            RaiseListIndexError(index);
    }
    void Free(T* item) const {
        if (ownsObjects_)
            delete item;
    }

    std::vector<T*> items_;
    bool ownsObjects_;
};
