#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

// A sequence kept in blocks of at most a few hundred items: reading item i costs a
// bisection over the blocks (nothing for the block read last), and inserting or erasing
// moves the items of one block and the starts of the blocks after it, so that filling or
// emptying at any place stays close to O(n log n) for the whole run where one contiguous
// array would move half of itself every time.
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
            starts_.push_back(0);
        }
        std::size_t b = blocks_.size() - 1;
        std::size_t k = blocks_[b].size();
        if (i < size_)
            std::tie(b, k) = Locate(i);
        blocks_[b].insert(blocks_[b].begin() + static_cast<std::ptrdiff_t>(k), std::move(value));
        ++size_;
        if (static_cast<int>(blocks_[b].size()) > BlockItems)
            Split(b);
        Restart(b + 1);
    }
    void push_back(T value) { insert(size_, std::move(value)); }

    void erase(int i) {
        const auto [b, k] = Locate(i);
        blocks_[b].erase(blocks_[b].begin() + static_cast<std::ptrdiff_t>(k));
        --size_;
        if (blocks_[b].empty()) {
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
            starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b));
            last_ = 0;
        }
        Restart(b);
    }

    void clear() {
        blocks_.clear();
        starts_.clear();
        size_ = 0;
        last_ = 0;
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
            starts_.push_back(static_cast<int>(at));
            blocks_.emplace_back(std::make_move_iterator(from), std::make_move_iterator(to));
        }
        size_ = static_cast<int>(items.size());
    }

    template <class F> void ForEach(F&& f) const {
        for (const auto& block : blocks_)
            for (const T& item : block)
                f(item);
    }

private:
    // The block and the place in it of item i (0 <= i < size).
    std::pair<std::size_t, std::size_t> Locate(int i) const {
        if (last_ >= blocks_.size() || i < starts_[last_] ||
            i >= starts_[last_] + static_cast<int>(blocks_[last_].size()))
            last_ = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), i) -
                                             starts_.begin()) -
                    1;
        return {last_, static_cast<std::size_t>(i - starts_[last_])};
    }

    void Split(std::size_t b) {
        std::vector<T>& full = blocks_[b];
        const auto half = full.begin() + static_cast<std::ptrdiff_t>(full.size() / 2);
        std::vector<T> tail(std::make_move_iterator(half), std::make_move_iterator(full.end()));
        full.erase(half, full.end());
        blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(tail));
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(b + 1), 0);
    }

    // The starts of the blocks from b on, after a change before them.
    void Restart(std::size_t b) {
        for (; b < blocks_.size(); ++b)
            starts_[b] = b == 0 ? 0 : starts_[b - 1] + static_cast<int>(blocks_[b - 1].size());
    }

    std::vector<std::vector<T>> blocks_;
    std::vector<int> starts_;
    int size_ = 0;
    mutable std::size_t last_ = 0;
};
