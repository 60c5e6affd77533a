#pragma once

#include "platform/grids/TCustomDBGrid.h"
#include "platform/grids/TGridQuickSearch.h"
#include "platform/grids/TGridSortEngine.h"

#include <QKeySequence>

class TFilterHeader;

enum TRxDBGridOption : unsigned {
    rdgFilter = 1u << 0,           // the filter row is shown
    rdgAllowQuickFilter = 1u << 1, // the filter row may be shown by its command
    rdgAllowColumnsForm = 1u << 2,
    rdgAllowDialogFind = 1u << 3,
    rdgAllowSortForm = 1u << 4,
    rdgTitleButtons = 1u << 5, // titles act as buttons
    rdgAutoSort = 1u << 6,     // a title click sorts on its column
    // Typed text moves to the first row whose cell of the current column holds it, whatever
    // the case (see TGridQuickSearch).
    rdgQuickSearch = 1u << 7,
};
using TRxDBGridOptions = unsigned;

// The grid's commands that key strokes run.
enum TGridCommand {
    gcFind,
    gcColumns,
    gcFilter,
    gcSort,
    gcQuickFilterShow,
    gcQuickFilterHide,
    gcSelectAll,
    gcDeselectAll,
    gcInvertSelection,
    gcOptimizeWidths,
    gcCopyCell
};

struct TGridKeyStroke {
    TGridCommand Command;
    QKeySequence ShortCut;
    bool Enabled = true;
};

// One entry per command; the shortcuts are listed in docs/grids.md.
class TGridKeyStrokes {
public:
    TGridKeyStrokes();
    int Count() const { return static_cast<int>(items_.size()); }
    TGridKeyStroke& operator[](int index) { return items_[index]; }
    TGridKeyStroke& Item(TGridCommand command);
    void DisableAll();
    // The enabled entry for a key press (null: none).
    const TGridKeyStroke* Find(const QKeySequence& keys) const;

private:
    QList<TGridKeyStroke> items_;
};

// The grid with the filter row, the find, column and sort dialogs and the key strokes.
class TRxDBGrid : public TCustomDBGrid {
    Q_OBJECT

public:
    explicit TRxDBGrid(QWidget* parent = nullptr);
    ~TRxDBGrid() override;

    TRxDBGridOptions OptionsRx() const { return optionsRx_; }
    void SetOptionsRx(TRxDBGridOptions options);
    bool HasOptionRx(TRxDBGridOption option) const { return (optionsRx_ & option) != 0; }
    TGridKeyStrokes& KeyStrokes() { return keyStrokes_; }

    // The filter row: showing it filters the dataset by the boxes (in front of the
    // dataset's own handler); hiding it restores that handler and switches Filtered off.
    void ShowFilterRow();
    void HideFilterRow();
    bool FilterRowShown() const { return filterShown_; }
    TFilterHeader* FilterHeader() const { return header_; }

    // Runs a command as its key stroke would (disabled commands do nothing).
    void RunCommand(TGridCommand command);
    bool CommandEnabled(TGridCommand command) const;

    // Finds text in a column from the record after the current one, wrapping once.
    bool FindText(const QString& text, int column, bool atStart);
    // With rdgQuickSearch, a printable key typed while the dataset browses goes to the quick
    // search (taken even when no row holds the text); false for any other key.
    bool QuickSearchKey(QKeyEvent* event);
    bool QuickSearchPending() const { return quickSearch_.Pending(); }
    void ClearQuickSearch() { quickSearch_.Clear(); }
    // Sorts through the dataset's sort engine; false when the dataset cannot be sorted.
    bool Sortable() const;
    void SortBy(const QList<TSortField>& fields);
    // Puts the columns in this order (every column once).
    void SetColumnOrder(const QList<TRxColumn*>& order);

    // The dialogs, modal.
    void ShowFindDialog();
    void ShowColumnsDialog();
    void ShowSortDialog();

protected:
    void KeyDown(QKeyEvent* event) override;
    void TitleClicked(int section) override;

private:
    // The first row from the given one holding the text; rows before it are tried last.
    bool FindFrom(const QString& text, int column, bool atStart, int first);
    void Refilter();
    void SetAllSelected(int how); // 1 select, 0 clear, -1 invert
    void OptimizeWidths();
    void CopyCell();

    TFilterHeader* header_;
    // Cut in the destructor: the base's teardown moves the scroll bar.
    QMetaObject::Connection placeBoxes_;
    TRxDBGridOptions optionsRx_ = 0;
    TGridKeyStrokes keyStrokes_;
    bool filterShown_ = false;
    TFilterRecordEvent previousFilter_;
    QList<std::pair<QString, QString>> filterTerms_; // field name, box text
    int sortColumn_ = -1;
    bool sortDescending_ = false;
    TGridQuickSearch quickSearch_;
};
