/*
 * Counts the shown records before a position and finds the record behind a row, asking the
 * caller's predicate again only for records touched or after a reset. Both questions first settle
 * the touched records, then extend the marks as far as needed, and only then read the tree. A
 * stale mark counts as not shown in the tree and in the row total.
 */
#include "fbaccess/IBRowIndex.h"

#include <algorithm>
#include <bit>

namespace {
int LowBit(int i) {
    return i & -i;
}
} // namespace

void IBRowIndex::Reset() {
    marks_.clear();
    tree_.assign(1, 0);
    stale_.clear();
    rows_ = 0;
}

void IBRowIndex::Touch(int index) {
    if (index < 0 || index >= static_cast<int>(marks_.size()) || marks_[index] == Stale)
        return;
    // The record leaves the count now, so Settle only has to add 1 if it shows again.
    Add(index, marks_[index] == Shown ? -1 : 0);
    marks_[index] = Stale;
    stale_.push_back(index);
}

void IBRowIndex::Add(int index, int delta) {
    if (delta == 0)
        return;
    rows_ += delta;
    // With 8 records, index 4 updates nodes 5, 6 and 8.
    for (int i = index + 1; i < static_cast<int>(tree_.size()); i += LowBit(i))
        tree_[i] += delta;
}

int IBRowIndex::Prefix(int end) const {
    int sum = 0;
    for (int i = end; i > 0; i -= LowBit(i))
        sum += tree_[i];
    return sum;
}

// Appending record i (node i + 1) sums the nodes it covers besides its own mark.
void IBRowIndex::Extend(int end, const Shows& shows) {
    if (tree_.empty())
        tree_.assign(1, 0);
    for (int index = static_cast<int>(marks_.size()); index < end; ++index) {
        const bool shown = shows(index);
        marks_.push_back(shown ? Shown : Hidden);
        const int node = index + 1;
        int sum = shown ? 1 : 0;
        // Node 8 adds nodes 7, 6 and 4, which cover records 0 to 6.
        for (int j = node - 1; j > node - LowBit(node); j -= LowBit(j))
            sum += tree_[j];
        tree_.push_back(sum);
        rows_ += shown ? 1 : 0;
    }
}

void IBRowIndex::Settle(const Shows& shows) {
    while (!stale_.empty()) {
        const int index = stale_.back();
        stale_.pop_back();
        if (index >= static_cast<int>(marks_.size()) || marks_[index] != Stale)
            continue;
        const bool shown = shows(index);
        marks_[index] = shown ? Shown : Hidden;
        Add(index, shown ? 1 : 0);
    }
}

int IBRowIndex::RowsBefore(int end, const Shows& shows) {
    Settle(shows);
    Extend(end, shows);
    return Prefix(end);
}

int IBRowIndex::RecordOfRow(int row, int count, const Shows& shows) {
    if (row < 0)
        return -1;
    Settle(shows);
    Extend(count, shows);
    if (row >= Prefix(std::min(count, static_cast<int>(marks_.size()))))
        return -1;
    // The smallest node whose prefix holds row + 1 shown marks.
    int node = 0;
    int left = row + 1;
    // For marks hidden, shown, shown, hidden and row 1, left starts at 2: node 4 holds 2 and is
    // not passed, node 2 holds 1 and is passed, node 3 holds the remaining 1, so the result is
    // record 2.
    for (int step = static_cast<int>(std::bit_floor(tree_.size())); step > 0; step /= 2) {
        const int next = node + step;
        if (next < static_cast<int>(tree_.size()) && tree_[next] < left) {
            node = next;
            left -= tree_[next];
        }
    }
    return node; // node + 1 holds the row: record index node
}
