/*
 * Lets a table widget be addressed by grid columns and rows in which the titles and the fixed
 * column are counted. The widget keeps those two as headers, so each access subtracts 1 from the
 * row and fixedCols_ from the column, and the delegate adds them back. An edit goes from the
 * delegate's setModelData to EditCell, which runs the validation event, stores the text and the
 * chosen entry, and then reports the change. Items are created only when a text is first set, so a
 * missing item reads as an empty text.
 */
#include "platform/grids/TStringGrid.h"

#include "platform/forms/TApplication.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>

// The cells' editors: a line edit, or an editable combo over the column's pick list; the
// text goes through the grid's events on its way into the cell.
class TStringGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringGridDelegate(TStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The index counts data cells only, while pick lists are kept by grid column, so the fixed
        // column is added back.
        const QStringList items = grid_->PickList(index.column() + grid_->FixedCols());
        if (items.isEmpty())
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto* combo = new QComboBox(parent);
        combo->setEditable(true);
        // A typed text must not become a new entry, as that would shift what the pick indexes
        // refer to.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(items);
        return combo;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(index.data().toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        QString text;
        int pickIndex = -1;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            text = combo->currentText();
            // Typing leaves the combo's current index where it was, so the index counts only while
            // its entry still equals the text. If "Red" is chosen and then changed to "Reddish",
            // -1 is passed.
            if (combo->currentIndex() >= 0 && combo->itemText(combo->currentIndex()) == text)
                pickIndex = combo->currentIndex();
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            text = line->text();
        }
        const int col = index.column() + grid_->FixedCols();
        const int row = index.row() + 1;
        Guard(grid_, [&] { grid_->EditCell(col, row, text, pickIndex); });
    }

    // The view destroys the editor after a commit and after a cancel, so OnEditingDone comes in
    // both cases and does not tell them apart.
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        QStyledItemDelegate::destroyEditor(editor, index);
        if (grid_->OnEditingDone)
            Guard(grid_, [this] { grid_->OnEditingDone(); });
    }

private:
    TStringGrid* grid_;
};

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    // A view does not own its delegate; the delegate is freed because the grid is passed as its
    // parent.
    setItemDelegate(new TStringGridDelegate(this));
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    setRowCount(0);
}

int TStringGrid::ColCount() const {
    return columnCount() + fixedCols_;
}

void TStringGrid::SetColCount(int count) {
    // The fixed column counts towards the total: with one fixed column, 5 gives 4 data columns. A
    // count of 0 gives no data columns, and ColCount then returns 1.
    setColumnCount(qMax(0, count - fixedCols_));
}

int TStringGrid::RowCount() const {
    return rowCount() + 1;
}

void TStringGrid::SetRowCount(int count) {
    // The titles always count as a row, so both 0 and 1 leave no data rows and RowCount returns 1.
    setRowCount(qMax(0, count - 1));
}

void TStringGrid::SetFixedCols(int count) {
    // The total is read before fixedCols_ changes and set again after it, so ColCount stays the
    // same. Going from 0 to 1 fixed columns with 5 in all leaves 4 data columns. Items are not
    // moved: what was Cells(0, 1) is then read as Cells(1, 1).
    const int cols = ColCount();
    fixedCols_ = qBound(0, count, 1);
    verticalHeader()->setVisible(fixedCols_ > 0);
    SetColCount(cols);
}

// Turns a grid position into the widget's item: with one fixed column, (2, 3) is the table's row
// 2, column 1. The result is null for the corner, which has no item, and for a cell or title not
// yet set.
QTableWidgetItem* TStringGrid::Item(int col, int row) const {
    if (row == 0)
        return col >= fixedCols_ ? horizontalHeaderItem(col - fixedCols_) : nullptr;
    if (col < fixedCols_)
        return verticalHeaderItem(row - 1);
    return item(row - 1, col - fixedCols_);
}

QString TStringGrid::Cells(int col, int row) const {
    const QTableWidgetItem* cell = Item(col, row);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
    // The corner above the fixed column has no item to hold a text, so it is ignored.
    if (row == 0 && col < fixedCols_)
        return;
    if (QTableWidgetItem* cell = Item(col, row)) {
        cell->setText(text);
    } else if (row == 0) {
        setHorizontalHeaderItem(col - fixedCols_, new QTableWidgetItem(text));
    } else if (col < fixedCols_) {
        setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
    } else {
        setItem(row - 1, col - fixedCols_, new QTableWidgetItem(text));
    }
}

void TStringGrid::EditCell(int col, int row, QString text, int pickIndex) {
    const QString old = Cells(col, row);
    // The entry is compared as well as the text, because two entries of a list may read the same
    // and choosing the other one is still a change.
    if (text == old && pickIndex == PickIndex(col, row))
        return;
    // The handler gets text by reference, and what it leaves there is stored. If it throws, the
    // cell keeps its old text.
    if (OnValidateEntry)
        OnValidateEntry(col, row, old, text);
    SetCells(col, row, text);
    // The item is looked up only after SetCells, which may just have created it.
    if (QTableWidgetItem* cell = Item(col, row))
        cell->setData(Qt::UserRole, pickIndex);
    // The cell already holds the new text here, so a handler may read it back through Cells.
    if (OnSetEditText)
        OnSetEditText(col, row, text);
}

int TStringGrid::PickIndex(int col, int row) const {
    const QTableWidgetItem* cell = Item(col, row);
    const QVariant index = cell ? cell->data(Qt::UserRole) : QVariant();
    // No stored index has to be told apart from 0, which is the first entry of the list.
    return index.isValid() ? index.toInt() : -1;
}

int TStringGrid::ColWidths(int col) const {
    return col < fixedCols_ ? verticalHeader()->width() : columnWidth(col - fixedCols_);
}

void TStringGrid::SetColWidths(int col, int width) {
    if (col < fixedCols_)
        verticalHeader()->setFixedWidth(width);
    else
        setColumnWidth(col - fixedCols_, width);
}

bool TStringGrid::ColHidden(int col) const {
    // The fixed column always counts as visible, and SetColHidden ignores it.
    return col >= fixedCols_ && isColumnHidden(col - fixedCols_);
}

void TStringGrid::SetColHidden(int col, bool hidden) {
    if (col >= fixedCols_)
        setColumnHidden(col - fixedCols_, hidden);
}

void TStringGrid::SetAutoFillColumns(bool on) {
    // While the columns stretch, Qt sets their widths itself, so SetColWidths has no effect on
    // data columns.
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch : QHeaderView::Interactive);
}

void TStringGrid::SetPickList(int col, const QStringList& items) {
    // The list is read when an editor is created, so an open editor keeps its old entries. An
    // empty list brings back the plain line edit.
    pickLists_.insert(col, items);
}

int TStringGrid::Col() const {
    return currentColumn() + fixedCols_;
}

int TStringGrid::Row() const {
    // With no current cell currentRow is -1, so the result is 0, the row of titles.
    return currentRow() + 1;
}

void TStringGrid::SetCell(int col, int row) {
    // The reverse of Col and Row: with one fixed column, (2, 3) selects the table's row 2, column
    // 1.
    setCurrentCell(row - 1, col - fixedCols_);
}
