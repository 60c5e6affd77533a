#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// Which cached records show as rows, worked out once per record and counted in a Fenwick
// tree, so that a record's row and a row's record take O(log n) instead of a walk from the
// first record. Marks are worked out in record order as far as a question needs; a record
// written since its mark was worked out is worked out again before the next answer.
class IBRowIndex {
public:
    using Shows = std::function<bool(int index)>;

    // Every mark unknown again (another filter, other statuses shown, records fetched anew).
    void Reset();
    // The record's mark must be worked out again.
    void Touch(int index);
    // The rows among the records before end (end records known to be cached).
    int RowsBefore(int end, const Shows& shows);
    // The record of a row among the first count records; -1 when they hold fewer rows.
    int RecordOfRow(int row, int count, const Shows& shows);
    // The rows among the records whose marks are known.
    int KnownRows() const { return rows_; }

private:
    enum Mark : std::uint8_t { Hidden, Shown, Stale };

    void Extend(int end, const Shows& shows);
    void Settle(const Shows& shows);
    void Add(int index, int delta);
    int Prefix(int end) const;

    std::vector<std::uint8_t> marks_; // one per record whose mark was worked out
    std::vector<int> tree_;           // Fenwick tree over the shown marks, 1-based
    std::vector<int> stale_;          // records touched since their marks were worked out
    int rows_ = 0;
};
