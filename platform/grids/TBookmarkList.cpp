/*
 * Keeps the marked rows of a grid as bookmarks, so a mark belongs to a record and not to a row
 * number. The row methods turn a model row into a bookmark through the model and its dataset; a
 * row without one reads as unmarked and cannot be marked.
 */
#include "platform/grids/TBookmarkList.h"

#include "platform/dataset/TDataSet.h"
#include "platform/grids/TDataSetTableModel.h"

bool TBookmarkList::Contains(const TBookmark& bookmark) const {
    return !bookmark.isEmpty() && items_.contains(bookmark);
}

TBookmark TBookmarkList::RowBookmark(int modelRow) const {
    TDataSet* ds = model_->DataSet();
    const int row = model_->DataSetRow(modelRow);
    return ds && row >= 0 ? ds->RowBookmark(row) : TBookmark();
}

bool TBookmarkList::CurrentRowSelected() const {
    return RowSelected(model_->CurrentModelRow());
}

void TBookmarkList::SetCurrentRowSelected(bool on) {
    SetRowSelected(model_->CurrentModelRow(), on);
}

bool TBookmarkList::RowSelected(int modelRow) const {
    // With nothing marked, the row's bookmark is not fetched at all.
    return !items_.isEmpty() && Contains(RowBookmark(modelRow));
}

void TBookmarkList::SetRowSelected(int modelRow, bool on) {
    const TBookmark bookmark = RowBookmark(modelRow);
    if (bookmark.isEmpty())
        return;
    const qsizetype at = items_.indexOf(bookmark);
    if (on && at < 0)
        items_.append(bookmark);
    else if (!on && at >= 0)
        items_.removeAt(at);
}
