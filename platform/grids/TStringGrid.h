#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <functional>

// A grid of texts addressed as Cells(col, row): row 0 is the fixed row of titles, column 0
// the fixed column when there is one. The other cells are always editable; a column may
// offer a pick list (an editable combo).
class TStringGrid : public QTableWidget {
    Q_OBJECT

public:
    // col, row, the cell's new text.
    using TSetEditTextEvent = std::function<void(int col, int row, const QString& text)>;
    // col, row, the old text and the new one, which the handler may change.
    using TValidateEntryEvent =
        std::function<void(int col, int row, const QString& oldValue, QString& newValue)>;

    explicit TStringGrid(QWidget* parent = nullptr);

    int ColCount() const;
    void SetColCount(int count);
    // The titles row included.
    int RowCount() const;
    void SetRowCount(int count);
    int FixedCols() const { return fixedCols_; }
    // 0 or 1.
    void SetFixedCols(int count);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    bool ColHidden(int col) const;
    void SetColHidden(int col, bool hidden);
    // The data columns share the width left by the fixed column.
    void SetAutoFillColumns(bool on);

    QStringList PickList(int col) const { return pickLists_.value(col); }
    void SetPickList(int col, const QStringList& items);
    // The pick-list entry last chosen for the cell; -1 when its text was typed or set.
    int PickIndex(int col, int row) const;

    // Commits a text to a cell as its editor does, with the entry of the pick list chosen
    // (-1: typed): OnValidateEntry and OnSetEditText run when the text changes.
    void EditCell(int col, int row, QString text, int pickIndex = -1);

    // The grid's column and row of the current cell (titles and fixed column counted).
    int Col() const;
    int Row() const;
    void SetCell(int col, int row);

    // A cell's text changed through its editor.
    TSetEditTextEvent OnSetEditText;
    // The editor is closing on a changed text.
    TValidateEntryEvent OnValidateEntry;
    // The editor closed.
    std::function<void()> OnEditingDone;

private:
    QTableWidgetItem* Item(int col, int row) const;

    int fixedCols_ = 0;
    QHash<int, QStringList> pickLists_;
};
