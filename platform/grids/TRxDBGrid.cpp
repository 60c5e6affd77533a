/*
 * Shows a dataset in a grid that can filter, search, sort, select and copy. A key press goes first
 * to the quick search, then to the key stroke table, whose match is run by RunCommand, and last to
 * the base grid. The filter row works by putting a handler of its own in front of the dataset's:
 * ShowFilterRow saves the old handler, Refilter builds the new one from the header's boxes, and
 * HideFilterRow puts the old one back. filterShown_ and the rdgFilter bit must change together.
 * FindText and the quick search share FindFrom, while title clicks sort through SortBy.
 */
#include "platform/grids/TRxDBGrid.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TFilterHeader.h"
#include "platform/grids/TGridDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

#include <memory>
#include <vector>

TGridKeyStrokes::TGridKeyStrokes()
    : items_{
          {gcFind, QKeySequence(Qt::CTRL | Qt::Key_F)},
          {gcColumns, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
          {gcFilter, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
          {gcSort, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
          {gcQuickFilterShow, QKeySequence(Qt::CTRL | Qt::Key_Q)},
          {gcQuickFilterHide, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q)},
          {gcSelectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
          {gcDeselectAll, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
          {gcInvertSelection, QKeySequence(Qt::CTRL | Qt::Key_I)},
          {gcOptimizeWidths, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W)},
          {gcCopyCell, QKeySequence(Qt::CTRL | Qt::Key_C)},
      } {}

TGridKeyStroke& TGridKeyStrokes::Item(TGridCommand command) {
    for (TGridKeyStroke& item : items_)
        if (item.Command == command)
            return item;
    return items_.first(); // every command has an entry
}

void TGridKeyStrokes::DisableAll() {
    for (TGridKeyStroke& item : items_)
        item.Enabled = false;
}

// Disabled entries are skipped, so a key whose entry is off goes on to the grid's default
// handling. If two enabled entries had the same shortcut, the earlier one in the list would win.
const TGridKeyStroke* TGridKeyStrokes::Find(const QKeySequence& keys) const {
    for (const TGridKeyStroke& item : items_)
        if (item.Enabled && item.ShortCut == keys)
            return &item;
    return nullptr;
}

TRxDBGrid::TRxDBGrid(QWidget* parent) : TCustomDBGrid(parent), header_(new TFilterHeader(this)) {
    UseHeader(header_);
    // Each change in the boxes rebuilds the whole filter handler from their current texts.
    header_->OnFilterChanged = [this] { Refilter(); };
    placeBoxes_ = connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_,
                          [this] { header_->PlaceBoxes(); });
}

TRxDBGrid::~TRxDBGrid() {
    disconnect(placeBoxes_);
}

void TRxDBGrid::SetOptionsRx(TRxDBGridOptions options) {
    const bool filter = (options & rdgFilter) != 0;
    // The filter bit follows what is shown, not what is asked, until ShowFilterRow or
    // HideFilterRow flips it. Asking for rdgFilter and rdgAutoSort (1 + 64 = 65) while the row is
    // hidden first stores 64; ShowFilterRow then makes it 65.
    optionsRx_ = options & ~rdgFilter;
    if (filterShown_)
        optionsRx_ |= rdgFilter;
    if (filter && !filterShown_)
        ShowFilterRow();
    else if (!filter && filterShown_)
        HideFilterRow();
}

void TRxDBGrid::ShowFilterRow() {
    if (filterShown_)
        return;
    TDataSet* ds = DataSet();
    // The boxes are cleared while filterShown_ is still false, so a Refilter called from here
    // returns at once and cannot replace the dataset's handler before it is saved.
    header_->ClearFilters();
    header_->SetFilterVisible(true);
    filterShown_ = true;
    optionsRx_ |= rdgFilter;
    if (ds) {
        // This must come before Refilter, which installs the grid's handler and captures
        // previousFilter_ as the one to call next. Saved later, the grid's own handler would be
        // taken for the dataset's.
        previousFilter_ = ds->OnFilterRecord();
        filterTerms_.clear();
        Refilter();
        ds->SetFiltered(true);
    }
    GridLayoutChanged();
}

void TRxDBGrid::HideFilterRow() {
    if (!filterShown_)
        return;
    // With the flag down first, a change in the boxes during the teardown cannot install the
    // filter again.
    filterShown_ = false;
    optionsRx_ &= ~rdgFilter;
    header_->SetFilterVisible(false);
    if (TDataSet* ds = DataSet()) {
        ds->SetFiltered(false);
        ds->SetOnFilterRecord(previousFilter_);
    }
    previousFilter_ = nullptr;
    filterTerms_.clear();
    GridLayoutChanged();
}

// A record passes when every non-empty box's text is in its column's display text
// (without regard to case) and the dataset's own handler accepts it.
void TRxDBGrid::Refilter() {
    TDataSet* ds = DataSet();
    if (!filterShown_ || !ds)
        return;
    // Box i belongs to column i. Empty boxes and columns without a field add no term, so the texts
    // "", "ab" give a single term, for the second column.
    filterTerms_.clear();
    const QStringList texts = header_->FilterTexts();
    for (int i = 0; i < texts.size() && i < Columns().size(); ++i)
        if (!texts[i].isEmpty() && Columns()[i]->Field())
            filterTerms_.append({Columns()[i]->Field()->FieldName(), texts[i]});
    const TFilterRecordEvent previous = previousFilter_;
    // Fields are found by name again once their object is gone: a dataset reopened under the
    // filter (a table given a filter of its own) makes new fields.
    struct Term {
        QString name;
        QString text;
        QPointer<TField> field;
    };
    // The handler may be copied, and its copies share this one list, so a field found by one copy
    // serves them all.
    auto terms = std::make_shared<std::vector<Term>>();
    for (const auto& [name, text] : filterTerms_)
        terms->push_back({name, text, nullptr});
    TBusyCursor busy;
    // The handler captures the terms and the previous handler by value and nothing of the grid.
    // Later edits to filterTerms_ do not reach it; a new Refilter is needed.
    ds->SetOnFilterRecord([terms, previous](TDataSet* dataSet, bool& accept) {
        for (Term& term : *terms) {
            // The name is looked up on the first record and again after the field object is
            // destroyed, which sets the QPointer to null. A name the dataset does not have leaves
            // the term without effect.
            if (!term.field)
                term.field = dataSet->FindField(term.name);
            if (term.field && !term.field->DisplayText().contains(term.text, Qt::CaseInsensitive)) {
                accept = false;
                return;
            }
        }
        // The dataset's own handler sees only records that passed all the boxes, and it can still
        // reject them.
        if (previous)
            previous(dataSet, accept);
    });
}

// gcFilter is open at all times, while gcQuickFilterShow needs rdgAllowQuickFilter, though
// RunCommand shows the same row for both. Sorting needs its option and also a sort engine for the
// dataset.
bool TRxDBGrid::CommandEnabled(TGridCommand command) const {
    switch (command) {
    case gcFind:
        return HasOptionRx(rdgAllowDialogFind);
    case gcColumns:
        return HasOptionRx(rdgAllowColumnsForm);
    case gcFilter:
        return true;
    case gcQuickFilterShow:
        return HasOptionRx(rdgAllowQuickFilter);
    case gcQuickFilterHide:
        return filterShown_;
    case gcSort:
        return HasOptionRx(rdgAllowSortForm) && Sortable();
    case gcSelectAll:
    case gcDeselectAll:
    case gcInvertSelection:
        return HasOption(dgMultiSelect);
    case gcOptimizeWidths:
    case gcCopyCell:
        return true;
    }
    return false;
}

void TRxDBGrid::RunCommand(TGridCommand command) {
    if (!CommandEnabled(command))
        return;
    switch (command) {
    case gcFind:
        ShowFindDialog();
        break;
    case gcColumns:
        ShowColumnsDialog();
        break;
    case gcFilter:
    case gcQuickFilterShow:
        ShowFilterRow();
        break;
    case gcQuickFilterHide:
        HideFilterRow();
        break;
    case gcSort:
        ShowSortDialog();
        break;
    case gcSelectAll:
        SetAllSelected(1);
        break;
    case gcDeselectAll:
        SetAllSelected(0);
        break;
    case gcInvertSelection:
        SetAllSelected(-1);
        break;
    case gcOptimizeWidths:
        OptimizeWidths();
        break;
    case gcCopyCell:
        CopyCell();
        break;
    }
}

void TRxDBGrid::KeyDown(QKeyEvent* event) {
    if (QuickSearchKey(event))
        return;
    const QKeySequence keys(event->keyCombination());
    // A matching stroke uses up the key even when CommandEnabled refuses its command. To let the
    // key through to the base grid, the entry itself has to be disabled.
    if (const TGridKeyStroke* stroke = keyStrokes_.Find(keys)) {
        RunCommand(stroke->Command);
        return;
    }
    DefaultKeyDown(event);
}

// Marking every row is the user's explicit request: it fetches and visits them all.
void TRxDBGrid::SetAllSelected(int how) {
    if (how == 0) {
        SelectedRows().Clear();
    } else {
        TBusyCursor busy;
        // rowCount covers only the rows fetched so far, so the rest must be loaded before the loop
        // or they would stay unmarked.
        while (Model()->canFetchMore(QModelIndex()))
            Model()->fetchMore(QModelIndex());
        // With 1 the first test is true and each row is marked. With -1 it is false, so a row gets
        // the opposite of its present mark.
        for (int row = 0; row < Model()->rowCount(); ++row)
            SelectedRows().SetRowSelected(row, how > 0 || !SelectedRows().RowSelected(row));
    }
    viewport()->update();
}

void TRxDBGrid::OptimizeWidths() {
    for (int i = 0; i < Columns().size(); ++i) {
        if (isColumnHidden(i))
            continue;
        resizeColumnToContents(i);
        // The measured width is also written to the column object, so that it and the view agree.
        Columns()[i]->SetWidth(columnWidth(i));
    }
}

void TRxDBGrid::CopyCell() {
    const QModelIndex current = currentIndex();
    if (current.isValid())
        QApplication::clipboard()->setText(Model()->CellText(current.row(), current.column()));
}

// The search starts one row below the current one: from row 4 it begins at row 5, and row 4 itself
// is reached only after wrapping.
bool TRxDBGrid::FindText(const QString& text, int column, bool atStart) {
    return FindFrom(text, column, atStart, Model()->CurrentModelRow() + 1);
}

bool TRxDBGrid::QuickSearchKey(QKeyEvent* event) {
    // Shift and the keypad flag still count as plain typing. Ctrl, Alt or Meta make the key a
    // possible command and leave it to KeyDown.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const QString typed = event->text();
    const TDataSet* ds = DataSet();
    if (!HasOptionRx(rdgQuickSearch) || mods != Qt::NoModifier || typed.isEmpty() ||
        !typed.front().isPrint() || !ds || !ds->Active() || ds->State() != dsBrowse)
        return false;
    // The search starts at row 0 on each key, not after the current row, so the first row that
    // holds the text is found. Add is reached only for accepted keys, so a refused key leaves the
    // pending text alone.
    FindFrom(quickSearch_.Add(typed), SelectedIndex(), false, 0);
    return true;
}

bool TRxDBGrid::FindFrom(const QString& text, int column, bool atStart, int first) {
    TDataSetTableModel* model = Model();
    if (text.isEmpty() || column < 0 || column >= model->columnCount())
        return false;
    TBusyCursor busy;
    auto matches = [&](int row) {
        const QString cell = model->CellText(row, column);
        return atStart ? cell.startsWith(text, Qt::CaseInsensitive)
                       : cell.contains(text, Qt::CaseInsensitive);
    };
    // Rows are fetched only when the search reaches the end of the loaded ones, and a fetch that
    // brings none ends the loop. With 10 rows in all and first = 8, rows 8 and 9 are tried here
    // and 0 to 7 below.
    for (int row = first;; ++row) {
        if (row >= model->rowCount() && model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        if (row >= model->rowCount())
            break;
        if (matches(row)) {
            GoToCell(row, column);
            return true;
        }
    }
    for (int row = 0; row < first && row < model->rowCount(); ++row) // wrapped once
        if (matches(row)) {
            GoToCell(row, column);
            return true;
        }
    return false;
}

bool TRxDBGrid::Sortable() const {
    return FindSortEngine(DataSet()) != nullptr;
}

// Without an engine or with no fields the call does nothing, so the present order stays.
void TRxDBGrid::SortBy(const QList<TSortField>& fields) {
    const TSortEngine* engine = FindSortEngine(DataSet());
    if (!engine || fields.isEmpty())
        return;
    TBusyCursor busy;
    (*engine)(DataSet(), fields, objectName());
}

void TRxDBGrid::SetColumnOrder(const QList<TRxColumn*>& order) {
    QList<TRxColumn*> columns = Columns();
    if (order.size() != columns.size())
        return;
    for (int to = 0; to < order.size(); ++to) {
        // The position is looked up afresh because each move shifts other columns. Places before
        // "to" are already settled: turning A B C into C A B moves C from 2 to 0, after which A
        // and B are in place. The order must name the grid's own columns, each once, as only the
        // count is checked.
        const int from = static_cast<int>(Columns().indexOf(order[to]));
        if (from != to)
            MoveColumn(from, to);
    }
    ColumnsChanged();
}

void TRxDBGrid::TitleClicked(int section) {
    TCustomDBGrid::TitleClicked(section);
    if (!HasOptionRx(rdgTitleButtons) || !HasOptionRx(rdgAutoSort) || !Sortable())
        return;
    TRxColumn* column = Columns().value(section);
    if (!column || !column->Field())
        return;
    // This has to be worked out before sortColumn_ changes. Clicking title 2 three times sorts
    // ascending, descending, ascending; a click on another title starts ascending again.
    sortDescending_ = section == sortColumn_ && !sortDescending_;
    sortColumn_ = section;
    SortBy({{column->Field()->FieldName(), sortDescending_}});
    header_->setSortIndicatorShown(true);
    header_->setSortIndicator(section, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TRxDBGrid::ShowFindDialog() {
    TGridFindDialog dialog(this);
    dialog.exec();
}

void TRxDBGrid::ShowColumnsDialog() {
    TGridColumnsDialog dialog(this);
    dialog.exec();
}

void TRxDBGrid::ShowSortDialog() {
    TGridSortDialog dialog(this);
    dialog.exec();
}
