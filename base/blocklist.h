#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

// A sequence kept in blocks of at most a few hundred items: reading item i costs a walk
// down a Fenwick tree over the block sizes (nothing for the block read last), and inserting
// or erasing moves the items of one block and updates O(log n) sums, so that filling or
// emptying at any place stays O(n log n) for the whole run where one contiguous array
// would move half of itself every time.
template <class T> class BlockList {
public:
    static constexpr int BlockItems = 512;

    int size() const { return size_; }
    bool empty() const { return size_ == 0; }

    const T& operator[](int i) const {
        const auto [b, k] = Locate(i);
        return blocks_[b][k];
    }
    T& operator[](int i) {
        const auto [b, k] = Locate(i);
        return blocks_[b][k];
    }

    void insert(int i, T value) {
        if (blocks_.empty()) {
            blocks_.emplace_back();
            Rebuild();
        }
        std::size_t b = blocks_.size() - 1;
        std::size_t k = blocks_[b].size();
        if (i < size_)
            std::tie(b, k) = Locate(i);
        blocks_[b].insert(blocks_[b].begin() + static_cast<std::ptrdiff_t>(k), std::move(value));
        ++size_;
        if (static_cast<int>(blocks_[b].size()) > BlockItems) {
            Split(b);
            return;
        }
        Resized(b, +1);
    }
    void push_back(T value) { insert(size_, std::move(value)); }

    void erase(int i) {
        const auto [b, k] = Locate(i);
        blocks_[b].erase(blocks_[b].begin() + static_cast<std::ptrdiff_t>(k));
        --size_;
        if (blocks_[b].empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            Rebuild();
            return;
        }
        Resized(b, -1);
    }

    void clear() {
        blocks_.clear();
        sums_.clear();
        size_ = 0;
        Forget();
    }

    // Every item, in order, leaving the list empty.
    std::vector<T> TakeAll() {
        std::vector<T> all;
        all.reserve(static_cast<std::size_t>(size_));
        for (auto& block : blocks_)
            for (T& item : block)
                all.push_back(std::move(item));
        clear();
        return all;
    }
    // Replaces the items by these, in order.
    void Assign(std::vector<T> items) {
        clear();
        for (std::size_t at = 0; at < items.size(); at += BlockItems / 2) {
            const auto from = items.begin() + static_cast<std::ptrdiff_t>(at);
            const auto to = items.begin() + static_cast<std::ptrdiff_t>(
                                                std::min(items.size(), at + BlockItems / 2));
            blocks_.emplace_back(std::make_move_iterator(from), std::make_move_iterator(to));
        }
        size_ = static_cast<int>(items.size());
        Rebuild();
    }

    // The first place whose item fails pred, the items being partitioned by it (those that
    // pass first): a bisection over the first items of the blocks, a set that stays the
    // same from call to call and so in the processor's caches, then one within a block.
    template <class Pred> int PartitionPoint(Pred pred) const {
        const auto after =
            std::partition_point(blocks_.begin(), blocks_.end(),
                                 [&](const std::vector<T>& block) { return pred(block.front()); });
        if (after == blocks_.begin())
            return 0;
        const std::size_t b = static_cast<std::size_t>(after - blocks_.begin()) - 1;
        const auto k = std::partition_point(blocks_[b].begin() + 1, blocks_[b].end(), pred) -
                       blocks_[b].begin();
        return Start(b) + static_cast<int>(k);
    }

    template <class F> void ForEach(F&& f) const {
        for (const auto& block : blocks_)
            for (const T& item : block)
                f(item);
    }

private:
    // The block and the place in it of item i (0 <= i < size).
    std::pair<std::size_t, std::size_t> Locate(int i) const {
        if (last_ >= blocks_.size() || i < lastStart_ ||
            i >= lastStart_ + static_cast<int>(blocks_[last_].size()))
            Descend(i);
        return {last_, static_cast<std::size_t>(i - lastStart_)};
    }

    // Finds the block holding item i by the sums: the last block whose start is <= i.
    void Descend(int i) const {
        std::size_t at = 0; // blocks before the one sought
        int before = 0;     // their items
        std::size_t step = 1;
        while (step * 2 <= sums_.size())
            step *= 2;
        for (; step > 0; step /= 2)
            if (at + step <= sums_.size() && before + sums_[at + step - 1] <= i) {
                at += step;
                before += sums_[at - 1];
            }
        last_ = at;
        lastStart_ = before;
    }

    // The place of block b's first item.
    int Start(std::size_t b) const {
        int start = 0;
        for (std::size_t j = b; j > 0; j -= j & (~j + 1))
            start += sums_[j - 1];
        return start;
    }

    // Block b grew or shrank by delta items.
    void Resized(std::size_t b, int delta) {
        for (std::size_t j = b + 1; j <= sums_.size(); j += j & (~j + 1))
            sums_[j - 1] += delta;
        if (last_ < blocks_.size() && b < last_)
            lastStart_ += delta;
    }

    void Split(std::size_t b) {
        std::vector<T>& full = blocks_[b];
        const auto half = full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2);
        std::vector<T> tail(std::make_move_iterator(half), std::make_move_iterator(full.end()));
        full.erase(half, full.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
        Rebuild();
    }

    // The sums afresh, in O(number of blocks): after a block came or went, which happens
    // once per a few hundred inserts or erases.
    void Rebuild() {
        sums_.assign(blocks_.size(), 0);
        for (std::size_t j = 1; j <= sums_.size(); ++j) {
            sums_[j - 1] += static_cast<int>(blocks_[j - 1].size());
            const std::size_t up = j + (j & (~j + 1));
            if (up <= sums_.size())
                sums_[up - 1] += sums_[j - 1];
        }
        Forget();
    }
    void Forget() const {
        last_ = blocks_.size();
        lastStart_ = 0;
    }

    std::vector<std::vector<T>> blocks_;
    std::vector<int> sums_; // Fenwick tree over the block sizes
    int size_ = 0;
    mutable std::size_t last_ = 0; // the block read last (blocks_.size(): none)
    mutable int lastStart_ = 0;    // its first item's place
};
