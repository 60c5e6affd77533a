#pragma once

#include "platform/dataset/DBTypes.h"

#include <QList>

class TDataSetTableModel;

// The rows a multi-select grid has marked, as bookmarks of its dataset.
class TBookmarkList {
public:
    explicit TBookmarkList(TDataSetTableModel* model) : model_(model) {}

    int Count() const { return static_cast<int>(items_.size()); }
    const TBookmark& Items(int index) const { return items_.at(index); }
    const TBookmark& operator[](int index) const { return items_.at(index); }
    bool Contains(const TBookmark& bookmark) const;
    // Whether the dataset's current record is marked; marking it or not.
    bool CurrentRowSelected() const;
    void SetCurrentRowSelected(bool on);
    // Marks or unmarks the record at a model row.
    void SetRowSelected(int modelRow, bool on);
    bool RowSelected(int modelRow) const;
    void Clear() { items_.clear(); }

private:
    TBookmark RowBookmark(int modelRow) const;

    TDataSetTableModel* model_;
    QList<TBookmark> items_;
};
