/*
 * Shows a dataset in a table view and keeps the dataset's cursor and the view's current cell in
 * step. A cursor move reaches FollowCursor, which moves the cell and normally leaves repainting
 * and scrolling to Settle; a move by the user reaches currentChanged, which moves the dataset
 * through MoveDataSetTo. The flag following_ marks moves that came from the dataset and applying_
 * marks header changes made by the grid, so neither is taken for the user's. RememberView,
 * RestoreView and ReopenEditorAfterReset carry the scroll position, the column and an open editor
 * across a model reset.
 */
#include "platform/grids/TCustomDBGrid.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TRxDateEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr TDBGridOptions kDefaultOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize |
                                           dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                                           dgCancelOnExit;
constexpr int kIndicatorWidth = 18;

} // namespace

// What a column shows of its field: a reopen with fields that look the same lays out nothing.
struct TCustomDBGrid::ColumnLook {
    QString caption;
    int displayWidth;
    TAlignment alignment;
    // Part of the look because a date field asks for a minimum width of its own in
    // DateEditorWidth.
    TFieldType type;
    bool operator==(const ColumnLook&) const = default;
};

// Asks the grid before the current cell changes, whatever moves it.
class TCustomDBGrid::SelectionModel : public QItemSelectionModel {
public:
    SelectionModel(QAbstractItemModel* model, TCustomDBGrid* grid)
        : QItemSelectionModel(model, grid), grid_(grid) {}

    void setCurrentIndex(const QModelIndex& index,
                         QItemSelectionModel::SelectionFlags command) override {
        // Clearing the current cell or setting the same cell again is not a move, so the grid is
        // not asked.
        if (index.isValid() && index != currentIndex()) {
            bool allowed = false;
            // The flag is set after the hook, so a BeforeMoveSelection left by an exception keeps
            // it false and the current cell stays where it is.
            Guard(grid_, [&] {
                grid_->BeforeMoveSelection(index.row(), index.column());
                allowed = true;
            });
            if (!allowed)
                return;
        }
        QItemSelectionModel::setCurrentIndex(index, command);
    }

private:
    TCustomDBGrid* grid_;
};

// Cell editors and cell colours come from the grid.
class TCustomDBGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(TCustomDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The grid's own editor comes first, then a combo box for a pick list, then Qt's standard
    // editor for the value. With cbsAuto the pick list counts when it has entries; cbsPickList
    // gives a combo box even for an empty list. The combo box is editable, so a value outside the
    // list can be typed, and setModelData stores the text as it stands.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        TRxColumn* column = grid_->columns_.value(index.column());
        if (!column)
            return nullptr;
        if (QWidget* own = grid_->CreateCellEditor(column, column->Field(), parent))
            return own;
        if (column->ButtonStyle == cbsPickList ||
            (column->ButtonStyle == cbsAuto && !column->PickList.isEmpty())) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(true);
            combo->addItems(column->PickList);
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QVariant cell = index.data(Qt::EditRole);
        if (grid_->KeepsTyping(editor, cell))
            return;
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentText(cell.toString());
        else
            QStyledItemDelegate::setEditorData(editor, index);
        // Must come after the fill: EditorFilled reads back what the editor now shows, and
        // KeepsTyping later compares against that to tell whether the user typed something.
        grid_->EditorFilled(editor, index, cell);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        TCellProps props;
        if (grid_->PaintsCellProps())
            Guard(grid_, [&] { CellProps(index, option->state & QStyle::State_Selected, props); });
        // Marked rows are drawn as selected. This comes after the hooks, so the selected flag they
        // were given tells of the view's own selection and not of a mark. The count is tested
        // first to spare the row lookup for each painted cell.
        if (grid_->HasOption(dgMultiSelect) && grid_->selectedRows_.Count() > 0 &&
            grid_->selectedRows_.RowSelected(index.row()))
            option->state |= QStyle::State_Selected;
        if (grid_->FocusColor.isValid() && index == grid_->currentIndex())
            option->palette.setColor(QPalette::Highlight, grid_->FocusColor);
        if (props.Background.isValid())
            option->backgroundBrush = props.Background;
        if (props.Foreground.isValid())
            option->palette.setColor(QPalette::Text, props.Foreground);
        if (props.Bold)
            option->font.setBold(true);
    }

private:
    // The hooks read the painted row's fields.
    void CellProps(const QModelIndex& index, bool selected, TCellProps& props) const {
        const TDataSetTableModel* model = grid_->model_;
        const int row = model->DataSetRow(index.row());
        // The scope puts the link on the painted row and lasts to the end of the method, so both
        // hooks run inside it. A model row with no dataset row gets no scope, yet its hooks still
        // run; a scope that turns out invalid skips them and the cell keeps its standard look.
        std::optional<TRowScope> scope;
        if (row >= 0)
            scope.emplace(grid_->model_->Link(), row);
        if (scope && !scope->Valid())
            return;
        grid_->CellBackground(index.row(), index.column(), props);
        // Runs after CellBackground on the same props, so the event can override what the hook
        // chose. Cells selected in the view do not get the event.
        if (!selected && grid_->OnGetCellProps) {
            TRxColumn* column = grid_->columns_.value(index.column());
            grid_->OnGetCellProps(grid_, column ? column->Field() : nullptr, props);
        }
    }

    TCustomDBGrid* grid_;
};

TCustomDBGrid::TCustomDBGrid(QWidget* parent)
    : QTableView(parent), model_(new TDataSetTableModel(this)), options_(kDefaultOptions),
      selectedRows_(model_) {
    setModel(model_);
    // setModel() has just made a default selection model. The view does not delete it when another
    // is set, so it is kept here and deleted after the exchange.
    QItemSelectionModel* previous = selectionModel();
    setSelectionModel(new SelectionModel(model_, this));
    delete previous;
    setItemDelegate(new Delegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    FitRowsToFont();
    rows->setFixedWidth(kIndicatorWidth);
    rows->setDefaultAlignment(Qt::AlignCenter);
    connect(model_, &TDataSetTableModel::CursorMoved, this,
            [this] { Guard(this, [this] { FollowCursor(); }); });
    // Columns rebuilt on this notice start with fresh settings, while the layout notice below
    // carries the settings of columns with the same field name over.
    connect(model_, &TDataSetTableModel::ActiveNotice, this,
            [this] { Guard(this, [this] { RebuildDefaultColumns(false); }); });
    // The fields changed under an open dataset (a reopen under disabled controls).
    connect(model_, &TDataSetTableModel::LayoutNotice, this,
            [this] { Guard(this, [this] { RebuildDefaultColumns(true); }); });
    connect(model_, &TDataSetTableModel::IndicatorChanged, verticalHeader()->viewport(),
            qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { Guard(this, [this] { RememberView(); }); });
    connect(model_, &QAbstractItemModel::modelReset, this,
            [this] { Guard(this, [this] { RestoreView(); }); });
    connect(model_, &TDataSetTableModel::ResetDone, this,
            [this] { Guard(this, [this] { ReopenEditorAfterReset(); }); });
    // Comes last because it ends in ApplyOptions, which works on the model and the vertical header
    // set up above.
    UseHeader(new QHeaderView(Qt::Horizontal, this));
}

void TCustomDBGrid::FitRowsToFont() {
    // Rows are the font's height plus 6 pixels, so a font 15 high gives rows of 21.
    const int height = fontMetrics().height() + 6;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void TCustomDBGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The cached title widths were measured with the old font and style. The row height depends on
    // the font alone, so it is fitted again just for that change.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        titleWidths_.clear();
    if (event->type() == QEvent::FontChange)
        Guard(this, [this] { FitRowsToFont(); });
}

// Installs a header and connects it to the grid. The signals belong to the header object, so a
// replacement has to come through here; the cached title widths go because they were measured on
// the previous one.
void TCustomDBGrid::UseHeader(QHeaderView* header) {
    setHorizontalHeader(header);
    titleWidths_.clear();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setResizeContentsPrecision(0); // widths from the rows in view only
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int section) { Guard(this, [&] { TitleClicked(section); }); });
    // While applying_ is set the size comes from ApplyColumnGeometry. Storing it would make a
    // width the grid worked out look like one the user chose.
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (!applying_ && section < columns_.size())
            columns_[section]->SetWidth(size);
    });
    connect(header, &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (applying_)
            return;
        // The drag is undone in the header and done in columns_ instead, so a section number stays
        // equal to its index in columns_. Dragging A in A, B, C to the end puts the header back
        // and then calls MoveColumn(0, 2), which gives B, C, A. The flag keeps the undoing move,
        // which emits sectionMoved too, from coming in here again.
        Guard(this, [&] {
            applying_ = true;
            horizontalHeader()->moveSection(to, from);
            applying_ = false;
            MoveColumn(from, to);
        });
    });
    ApplyOptions();
}

TCustomDBGrid::~TCustomDBGrid() {
    // The link's last reset finds the grid half destroyed: no editor is kept or opened.
    disconnect(model_, &QAbstractItemModel::modelAboutToBeReset, this, nullptr);
    disconnect(model_, &QAbstractItemModel::modelReset, this, nullptr);
    disconnect(model_, &TDataSetTableModel::ResetDone, this, nullptr);
    model_->SetDataSource(nullptr);
}

void TCustomDBGrid::SetDataSource(TDataSource* dataSource) {
    model_->SetDataSource(dataSource);
}

void TCustomDBGrid::SetReadOnly(bool on) {
    readOnly_ = on;
    ApplyOptions();
}

// The model and the views read the columns until the model has taken the new ones (a reset
// moves the focus, which asks the model for the cells' flags): the old ones go only then.
TRxColumn* TCustomDBGrid::AddColumn(const QString& fieldName) {
    QList<TRxColumn*> retired;
    // The first column added by hand replaces the whole default set, and from then on
    // RebuildDefaultColumns no longer builds columns from the fields.
    if (defaultColumns_) {
        retired = std::exchange(columns_, {});
        defaultColumns_ = false;
    }
    auto* column = new TRxColumn(this);
    column->FieldName = fieldName;
    column->ResolveField(DataSet());
    columns_.append(column);
    ApplyColumns();
    qDeleteAll(retired);
    return column;
}

void TCustomDBGrid::ClearColumns() {
    // The old columns stay alive until the rebuild is over. Even without a dataset the model lets
    // go of them first: the empty list differs from the kept looks_, so the rebuild still goes
    // through ApplyColumns.
    const QList<TRxColumn*> retired = std::exchange(columns_, {});
    defaultColumns_ = true;
    RebuildDefaultColumns(false);
    qDeleteAll(retired);
}

void TCustomDBGrid::ColumnsChanged() {
    ApplyColumns();
}

void TCustomDBGrid::MoveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= columns_.size() || to >= columns_.size() || from == to)
        return;
    const int current = SelectedIndex();
    columns_.move(from, to);
    // A moved column makes the set the user's own. Left as default, it would no longer match the
    // field order and the next rebuild would undo the move.
    defaultColumns_ = false;
    ApplyColumns();
    // When the moved column was the current one, the current cell goes along with it.
    if (current == from)
        SetSelectedIndex(to);
}

// Brings the columns in line with the dataset: builds default ones if the present ones no longer
// fit, binds each column to its field, and lays out again only if something visible changed.
// Columns added or moved by hand are kept and merely bound again. Without a dataset the default
// set is empty.
void TCustomDBGrid::RebuildDefaultColumns(bool keepSettings) {
    TDataSet* ds = DataSet();
    const bool rebuilt = defaultColumns_ && !DefaultColumnsFit(ds);
    QList<TRxColumn*> retired;
    // Deletes the replaced columns on leaving, by whichever return. By then ApplyColumns has given
    // the model the new ones, and the map of old columns has been read.
    const auto retire = qScopeGuard([&retired] { qDeleteAll(retired); });
    if (rebuilt) {
        QHash<QString, TRxColumn*> before;
        if (keepSettings)
            for (TRxColumn* column : columns_)
                before.insert(column->FieldName, column);
        QList<TRxColumn*> columns;
        if (ds) {
            const TFields& fields = ds->Fields();
            for (int i = 0; i < fields.Count(); ++i) {
                if (!fields[i]->Visible())
                    continue;
                auto* column = new TRxColumn(this);
                column->FieldName = fields[i]->FieldName();
                if (const TRxColumn* old = before.value(column->FieldName))
                    column->TakeSettings(*old);
                columns.append(column);
            }
        }
        retired = std::exchange(columns_, columns);
    }
    // Needed for kept columns as well, and before Looks(), which reads caption, width and type
    // through the field each column is bound to.
    for (TRxColumn* column : columns_)
        column->ResolveField(ds);
    if (!rebuilt && Looks() == looks_) {
        GridLayoutChanged(); // the same columns over fields that look the same: nothing to lay out
        return;
    }
    ApplyColumns();
}

// The default columns are those of the dataset's visible fields, in order.
bool TCustomDBGrid::DefaultColumnsFit(const TDataSet* ds) const {
    if (!ds)
        return columns_.isEmpty();
    // Walks fields and columns in step, passing over hidden fields: fields A, B (hidden), C fit
    // the columns A, C. The final test catches columns left over after the last visible field.
    qsizetype next = 0;
    const TFields& fields = ds->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        if (!fields[i]->Visible())
            continue;
        if (next == columns_.size() || columns_[next]->FieldName != fields[i]->FieldName())
            return false;
        ++next;
    }
    return next == columns_.size();
}

std::vector<TCustomDBGrid::ColumnLook> TCustomDBGrid::Looks() const {
    std::vector<ColumnLook> looks;
    looks.reserve(static_cast<size_t>(columns_.size()));
    for (const TRxColumn* column : columns_) {
        const TField* field = column->Field();
        // A column without a field gets width 0 and ftUnknown, so gaining or losing a field of a
        // known type counts as a change of look.
        looks.push_back({column->Caption(), field ? field->DisplayWidth() : 0, column->Alignment(),
                         field ? field->DataType() : ftUnknown});
    }
    return looks;
}

void TCustomDBGrid::ApplyColumns() {
    // Taken on every layout, so the next RebuildDefaultColumns compares with what the model was
    // last given.
    looks_ = Looks();
    model_->SetColumns(columns_);
    GridLayoutChanged();
}

void TCustomDBGrid::ApplyColumnGeometry() {
    applying_ = true;
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < columns_.size(); ++i) {
        // With dgFillColumns the header stretches the sections itself, so no width is set; hiding
        // applies in both cases.
        if (!HasOption(dgFillColumns))
            header->resizeSection(i, ColumnWidth(columns_[i]));
        setColumnHidden(i, !columns_[i]->Visible);
    }
    applying_ = false;
}

// A column nobody sized fits its title and, for a date, the whole value in its editor.
int TCustomDBGrid::ColumnWidth(const TRxColumn* column) const {
    if (column->HasOwnWidth())
        return column->Width();
    // The widest of the three wins: a column width of 64, a title of 90 and 0 for a field that is
    // no date give 90.
    return std::max(
        {column->Width(), TitleWidth(column->Caption()), DateEditorWidth(column->Field())});
}

// Asks the header's style for the size, so the margins it adds around the text are counted.
// Results are kept by caption, because the widths are asked for again on every layout; a change of
// font or style, or a new header, empties the cache.
int TCustomDBGrid::TitleWidth(const QString& caption) const {
    const auto kept = titleWidths_.constFind(caption);
    if (kept != titleWidths_.constEnd())
        return *kept;
    const QHeaderView* header = horizontalHeader();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.text = caption;
    const int width = header->style()
                          ->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), header)
                          .width();
    titleWidths_.insert(caption, width);
    return width;
}

int TCustomDBGrid::DateEditorWidth(const TField* field) const {
    // 0 never wins the maximum in ColumnWidth, so fields other than dates are left to their own
    // width and title.
    if (!field || (field->DataType() != ftDate && field->DataType() != ftDateTime))
        return 0;
    return WholeDateWidthIn(font()) + (showGrid() ? 1 : 0); // the cell gives the grid line
}

void TCustomDBGrid::SetOptions(TDBGridOptions options) {
    options_ = options;
    ApplyOptions();
    GridLayoutChanged();
}

// The one place where the options and the read-only flag become view settings. SetOptions,
// SetReadOnly and UseHeader all end up here, so a new header gets the same settings as the one
// before.
void TCustomDBGrid::ApplyOptions() {
    QHeaderView* header = horizontalHeader();
    header->setVisible(HasOption(dgTitles));
    verticalHeader()->setVisible(HasOption(dgIndicator));
    header->setSectionsMovable(HasOption(dgColumnMove));
    // Filling takes precedence over resizing by hand: with both options set, the sections stretch.
    header->setSectionResizeMode(HasOption(dgFillColumns)    ? QHeaderView::Stretch
                                 : HasOption(dgColumnResize) ? QHeaderView::Interactive
                                                             : QHeaderView::Fixed);
    setShowGrid(HasOption(dgColLines) || HasOption(dgRowLines));
    setSelectionBehavior(HasOption(dgRowSelect) ? SelectRows : SelectItems);
    // These triggers cover what the options alone can tell. Whether the dataset can be modified at
    // the moment is asked in CanEditCell, when an edit is about to start.
    setEditTriggers(HasOption(dgEditing) && !readOnly_
                        ? EditTriggers(EditKeyPressed | AnyKeyPressed | SelectedClicked)
                        : NoEditTriggers);
    setTabKeyNavigation(false); // Tab is ours (dgTabs)
    model_->SetDisplayMemoText(HasOption(dgDisplayMemoText));
    model_->SetReadOnly(readOnly_);
    // Sizes are set again after the resize mode, since sections that were stretched would
    // otherwise keep their stretched widths.
    ApplyColumnGeometry();
}

int TCustomDBGrid::SelectedIndex() const {
    const QModelIndex current = currentIndex();
    // Without a current cell the first visible column stands in; the result is -1 when there is
    // none, and SelectedColumn() then yields null.
    return current.isValid() ? current.column() : FirstVisibleColumn();
}

void TCustomDBGrid::SetSelectedIndex(int column) {
    if (column < 0 || column >= columns_.size())
        return;
    // Rows still waiting to be announced are settled first, so that the row number asked for next
    // is one the view knows.
    Settle();
    const int row = model_->CurrentModelRow();
    if (row >= 0)
        GoToCell(row, column);
}

TRxColumn* TCustomDBGrid::SelectedColumn() const {
    return columns_.value(SelectedIndex());
}

TField* TCustomDBGrid::SelectedField() const {
    TRxColumn* column = SelectedColumn();
    return column ? column->Field() : nullptr;
}

QRect TCustomDBGrid::CellRect(int column, int row) const {
    return visualRect(model_->index(row, column));
}

int TCustomDBGrid::TopRow() const {
    return rowAt(0);
}

int TCustomDBGrid::FirstVisibleColumn() const {
    for (int i = 0; i < columns_.size(); ++i)
        if (!isColumnHidden(i))
            return i;
    return -1;
}

int TCustomDBGrid::LastVisibleColumn() const {
    for (int i = static_cast<int>(columns_.size()) - 1; i >= 0; --i)
        if (!isColumnHidden(i))
            return i;
    return -1;
}

// Hook called before the current cell changes. Returning lets the move happen; leaving by an
// exception stops it, as SelectionModel does not pass the move on.
void TCustomDBGrid::BeforeMoveSelection(int row, int column) {
    Q_UNUSED(row);
    Q_UNUSED(column);
}

// Hook asked before a key or a click opens an editor; the row and column are there for overrides
// that refuse single cells.
bool TCustomDBGrid::CanEditCell(int row, int column) {
    Q_UNUSED(row);
    Q_UNUSED(column);
    return EditingAllowed();
}

// Null means no special editor, and the delegate goes on to the pick list or the standard one.
QWidget* TCustomDBGrid::CreateCellEditor(TRxColumn* column, TField* field, QWidget* parent) {
    Q_UNUSED(column);
    Q_UNUSED(field);
    Q_UNUSED(parent);
    return nullptr;
}

void TCustomDBGrid::CellBackground(int row, int column, TCellProps& props) {
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(props);
}

// Finds the next column that is not hidden, or -1 past the edge, which MoveByTab takes as the sign
// to change rows. With columns 0, 1 (hidden) and 2, stepping forward from 0 gives 2, and from 2
// gives -1.
int TCustomDBGrid::TabColumnStep(int column, bool forward) const {
    for (int i = column + (forward ? 1 : -1); i >= 0 && i < columns_.size(); i += forward ? 1 : -1)
        if (!isColumnHidden(i))
            return i;
    return -1;
}

bool TCustomDBGrid::EditingAllowed() const {
    const TDataSet* ds = DataSet();
    return HasOption(dgEditing) && !readOnly_ && ds && ds->CanModify() &&
           !model_->Link().ReadOnly();
}

bool TCustomDBGrid::OnUntouchedInsert() const {
    const TDataSet* ds = DataSet();
    return ds && ds->UntouchedInsert();
}

// Goes through the selection model, so the BeforeMoveSelection hook is asked and, on a change of
// row, currentChanged moves the dataset. A row or column out of range, such as -1 when no column
// is visible, does nothing.
void TCustomDBGrid::GoToCell(int row, int column) {
    const QModelIndex target = model_->index(row, column);
    if (target.isValid())
        setCurrentIndex(target);
}

// The current cell follows the cursor at once, quietly: the views are told, repainted and
// scrolled once when the event loop comes round (or the grid is used first), so a walk over
// n rows costs one scroll, not n.
void TCustomDBGrid::FollowCursor() {
    const int row = model_->CurrentModelRow();
    if (row < 0 || row >= model_->rowCount())
        return; // a row not announced yet: the model's settling follows again
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : FirstVisibleColumn();
    if (column < 0 || (current.isValid() && current.row() == row))
        return;
    const QModelIndex target = model_->index(row, column);
    if (state() == EditingState) { // the open editor is committed and closed as for a move
        // Tells currentChanged that the dataset is already on this row; otherwise it would try to
        // move the dataset in answer to the dataset's own move.
        following_ = true;
        setCurrentIndex(target);
        following_ = false;
        scrollTo(target);
        return;
    }
    // Only the first departure is kept until Settle: a walk from row 3 through 4 and 5 to 6 is
    // shown as a single move from 3 to 6. A persistent index follows its row if rows are inserted
    // or removed meanwhile.
    if (!followedFrom_)
        followedFrom_ = QPersistentModelIndex(current);
    {
        // With the selection model silenced, the view's currentChanged does not run for each row;
        // Settle makes up for it with one call. The BeforeMoveSelection hook is still asked, as it
        // sits in setCurrentIndex itself.
        const QSignalBlocker quiet(selectionModel());
        setCurrentIndex(target);
    }
    PostSettle();
}

void TCustomDBGrid::PostSettle() {
    // However many rows are passed, one call waits in the event queue. The flag is cleared before
    // Settle runs, so a move made during settling can post the next one.
    if (settlePosted_)
        return;
    settlePosted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            settlePosted_ = false;
            Guard(this, [this] { Settle(); });
        },
        Qt::QueuedConnection);
}

void TCustomDBGrid::Settle() {
    // The model goes first: the rows it announces can call FollowCursor, and the move that records
    // is then shown in the same pass.
    model_->Settle();
    if (!followedFrom_)
        return;
    // Emptied before the view is touched, so a cursor move during the steps below is recorded as a
    // new one.
    const QModelIndex previous = *std::exchange(followedFrom_, std::nullopt);
    executeDelayedItemsLayout(); // the rows announced above are placed before scrolling
    viewport()->update();
    verticalHeader()->viewport()->update();
    // Calls the base class directly: the override would take this for a move by the user and go
    // back to the dataset.
    QTableView::currentChanged(currentIndex(), previous); // what the view does for it, once
    scrollTo(currentIndex());
}

// Takes the dataset to a row the user chose in the view, the counterpart of FollowCursor. A
// pending insert or edit is settled first by CheckBrowseMode; if that throws, the dataset is not
// moved on and currentChanged takes the view back.
void TCustomDBGrid::MoveDataSetTo(int modelRow) {
    TDataSet* ds = DataSet();
    if (!ds || modelRow == model_->CurrentModelRow())
        return;
    const int row = model_->DataSetRow(modelRow);
    if (ds->State() == dsInsert || ds->State() == dsEdit) {
        // Posting or cancelling renumbers the rows; the bookmark leads back to the target.
        const TBookmark target = row >= 0 ? ds->RowBookmark(row) : TBookmark();
        ds->CheckBrowseMode();
        if (!target.isEmpty())
            ds->GotoBookmark(target);
    } else if (row >= 0) {
        // MoveBy takes a distance: from row 4 to row 9 it is called with 5.
        ds->MoveBy(row - ds->CurrentRow());
    }
    // The dataset may have ended on another row than the one asked for, so the view is lined up
    // with where it really is.
    FollowCursor();
}

// Runs before the reset, while the old rows, the current cell and the open editor can still be
// read. savedColumn_ becomes -1 when there is no current cell, and RestoreView then takes the
// first visible column.
void TCustomDBGrid::RememberView() {
    savedTop_ = TopRow();
    savedColumn_ = currentIndex().column();
    resetEditor_ = CloseEditorForReset();
}

void TCustomDBGrid::RestoreView() {
    ApplyColumnGeometry();
    // Refreshes the scroll bar's range for the new rows; setValue below would otherwise be cut to
    // a range that no longer fits.
    updateGeometries();
    if (savedTop_ >= 0)
        verticalScrollBar()->setValue(savedTop_);
    const int row = model_->CurrentModelRow();
    const int column =
        savedColumn_ >= 0 && savedColumn_ < columns_.size() ? savedColumn_ : FirstVisibleColumn();
    if (row >= 0 && column >= 0) {
        // The cell is put where the cursor already is, so currentChanged must not move the
        // dataset.
        following_ = true;
        setCurrentIndex(model_->index(row, column));
        following_ = false;
    }
}

// After the selection model's own clearing: the editor's cell is the current one again.
void TCustomDBGrid::ReopenEditorAfterReset() {
    // Taken out and cleared at once, so an editor is reopened for one reset only. The cell is
    // found by field name because the reset may have changed the columns. Without a kept editor
    // column is -1, so the code past the test always has one.
    const std::optional<ResetEditor> kept = std::exchange(resetEditor_, std::nullopt);
    const int row = model_->CurrentModelRow();
    const int column = kept ? VisibleColumnOf(kept->fieldName) : -1;
    if (row < 0 || column < 0)
        return;
    const QModelIndex index = model_->index(row, column);
    following_ = true;
    setCurrentIndex(index);
    following_ = false;
    // An editor that did not have the focus stays closed, as reopening it would draw the focus
    // away from where the user is.
    if (kept->focused)
        ReopenEditor(*kept, index);
}

// Records the state right after a fill: the editor, its field, the cell's value and what the
// editor shows for it. The last two are kept apart because an editor may show a value in another
// form than the cell holds it.
void TCustomDBGrid::EditorFilled(QWidget* editor, const QModelIndex& index, const QVariant& cell) {
    const TRxColumn* column = columns_.value(index.column());
    filled_ = {editor, column ? column->FieldName : QString(), cell, EditorValue(editor)};
}

// The views fill their open editors again on every change of the rows they show (a refresh,
// the rows a reopen announces): a cell whose value stayed keeps what the user typed over it.
bool TCustomDBGrid::KeepsTyping(const QWidget* editor, const QVariant& cell) const {
    // A cell holding 10 was shown as "10" and the user typed "12": a refill with 10 is skipped and
    // "12" stays. If the cell has become 11, the test fails and the editor is filled with the new
    // value.
    return filled_.editor == editor && filled_.cell == cell && EditorValue(editor) != filled_.shown;
}

// Reads the property that Qt's meta-object system marks as the user's value, so it works for
// whatever editor the grid or a hook created. An editor without such a property gives an invalid
// value both times and so never counts as typed in.
QVariant TCustomDBGrid::EditorValue(const QWidget* editor) {
    const QMetaProperty user = editor->metaObject()->userProperty();
    return user.isValid() ? user.read(editor) : QVariant();
}

// A reset would hide the open editor, and the focus would go on to the next control with
// what was typed in it: the editor is closed here, the grid keeping the focus.
std::optional<TCustomDBGrid::ResetEditor> TCustomDBGrid::CloseEditorForReset() {
    QWidget* editor = state() == EditingState ? indexWidget(currentIndex()) : nullptr;
    if (!editor)
        return std::nullopt;
    // The window's own focus widget is used, which is still known while the window is inactive. A
    // focused child, such as the line edit inside a combo box, counts as the editor's focus.
    const QWidget* focus = window()->focusWidget();
    ResetEditor kept{filled_.fieldName, EditorValue(editor),
                     focus && (focus == editor || editor->isAncestorOf(focus))};
    // Nothing typed means nothing to put back: the reopened editor then shows the cell's new
    // value.
    kept.typed = kept.value != filled_.shown;
    // The base class is called to get past the override, which may keep an editor with a refused
    // value open. Closing does not commit; what was typed lives on in kept.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (kept.focused)
        setFocus();
    return kept;
}

// The editor opens again on its field's cell, with the text typed in it before the reset.
void TCustomDBGrid::ReopenEditor(const ResetEditor& kept, const QModelIndex& index) {
    // AllEditTriggers opens the editor whatever triggers are set, provided the cell is editable,
    // and skips the CanEditCell question in edit().
    if (!edit(index, AllEditTriggers, nullptr))
        return;
    QWidget* editor = indexWidget(index);
    if (!editor || !kept.typed)
        return;
    const QMetaProperty user = editor->metaObject()->userProperty();
    // Written straight into the editor after edit() has filled it, so filled_.shown still holds
    // the cell's own text and KeepsTyping goes on seeing the value as typed.
    if (user.isValid())
        user.write(editor, kept.value);
}

int TCustomDBGrid::VisibleColumnOf(const QString& fieldName) const {
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i]->Visible &&
            columns_[i]->FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TCustomDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Moves made to follow the dataset end here, as does a cleared current cell or one that shifts
    // while the model drops its insert row: none of them is a wish to move the dataset.
    if (following_ || !current.isValid() || model_->DroppingInsertRow())
        return;
    if (current.row() != previous.row()) {
        // Stays false when posting the old record or moving on raised an exception; FollowCursor
        // then puts the current cell back on the dataset's row.
        bool moved = false;
        Guard(this, [&] {
            MoveDataSetTo(current.row());
            moved = true;
        });
        if (!moved) // the dataset stayed: so does the view
            Guard(this, [this] { FollowCursor(); });
    }
    // Uses currentIndex() and not current, since moving the dataset may have renumbered the rows.
    if (HasOption(dgAlwaysShowEditor) && EditingAllowed() && state() != EditingState)
        edit(currentIndex());
}

bool TCustomDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // The hook is asked for edits begun by a key or a click. NoEditTriggers passes events to an
    // editor that is already open, and AllEditTriggers comes from code, as in ReopenEditor.
    if (trigger != NoEditTriggers && trigger != CurrentChanged && trigger != AllEditTriggers) {
        bool allowed = false;
        Guard(this, [&] { allowed = CanEditCell(index.row(), index.column()); });
        if (!allowed)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

void TCustomDBGrid::commitData(QWidget* editor) {
    // The dataset's change of state repaints the row and with it the editor: a refused
    // value goes back into it.
    const QMetaProperty user = editor->metaObject()->userProperty();
    // Read before the commit, since the repaint during it can overwrite the editor.
    const QVariant typed = user.isValid() ? user.read(editor) : QVariant();
    Guard(this, [&] { QTableView::commitData(editor); });
    if (model_->Refused() && user.isValid())
        user.write(editor, typed);
}

void TCustomDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // RevertModelCache is the hint for Escape, which lets the user leave a refused value behind.
    // TakeRefused() stands first in the test so that it runs on that path too.
    if (model_->TakeRefused() && hint != QAbstractItemDelegate::RevertModelCache) {
        editor->setFocus(); // the refused value stays in its editor
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void TCustomDBGrid::keyPressEvent(QKeyEvent* event) {
    Guard(this, [&] {
        Settle(); // keys act on what is shown
        KeyDown(event);
        // Shows the result of the key at once, without waiting for the event loop, so repeated
        // keys start from a view that is up to date.
        Settle();
    });
}

void TCustomDBGrid::KeyDown(QKeyEvent* event) {
    DefaultKeyDown(event);
}

void TCustomDBGrid::DefaultKeyDown(QKeyEvent* event) {
    TDataSet* ds = DataSet();
    // The keypad flag is dropped so that the arrows, Home and End of the keypad act like the
    // separate ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    if (!ds) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int row = currentIndex().row();
    switch (event->key()) {
    case Qt::Key_Home:
    case Qt::Key_End:
        if (ctrl)
            event->key() == Qt::Key_Home ? ds->First() : ds->Last();
        else if (mods == Qt::NoModifier && row >= 0)
            GoToCell(row,
                     event->key() == Qt::Key_Home ? FirstVisibleColumn() : LastVisibleColumn());
        return;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier && EditingAllowed() && !HasOption(dgDisableInsert))
            ds->Insert();
        return;
    case Qt::Key_Delete:
        if (ctrl)
            DeleteCurrent();
        else
            QTableView::keyPressEvent(event);
        return;
    case Qt::Key_Down:
        // On the last row Down fetches more rows if there are any, and only without them appends a
        // record, from browse state. On an insert still untouched it does nothing, so blank
        // records do not pile up. In an empty grid row is -1 and rowCount() - 1 is -1 as well, so
        // Down appends there too.
        if (mods == Qt::NoModifier && row == model_->rowCount() - 1) {
            if (model_->canFetchMore(QModelIndex()))
                model_->fetchMore(QModelIndex());
            else if (EditingAllowed() && !HasOption(dgDisableInsert) && ds->State() == dsBrowse)
                ds->Append();
            else if (OnUntouchedInsert())
                return;
        }
        break;
    case Qt::Key_Up:
        // Leaving an untouched new record upwards gives it up instead of trying to post it.
        if (mods == Qt::NoModifier && OnUntouchedInsert()) {
            ds->Cancel();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (ds->State() == dsInsert || ds->State() == dsEdit) {
            ds->Cancel();
            return;
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift is allowed because it comes with Backtab. When MoveByTab finds no further cell,
        // the focus goes to the neighbouring control.
        if (HasOption(dgTabs) && (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0 &&
            MoveByTab(event->key() == Qt::Key_Tab))
            return;
        focusNextPrevChild(event->key() == Qt::Key_Tab);
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

// Steps to the next visible column and wraps to the following or preceding row at the edge. In a
// grid of 5 rows and 3 visible columns, Tab on row 1, column 2 goes to row 2, column 0; on row 4,
// column 2 it returns false and leaves the cell alone.
bool TCustomDBGrid::MoveByTab(bool forward) {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return false;
    const int column = TabColumnStep(current.column(), forward);
    if (column >= 0) {
        GoToCell(current.row(), column);
        return true;
    }
    const int row = current.row() + (forward ? 1 : -1);
    if (row < 0 || row >= model_->rowCount())
        return false;
    GoToCell(row, forward ? FirstVisibleColumn() : LastVisibleColumn());
    return true;
}

void TCustomDBGrid::DeleteCurrent() {
    TDataSet* ds = DataSet();
    // EditingAllowed() is false without a dataset, so it must be tested before ds is used.
    if (!EditingAllowed() || ds->IsEmpty())
        return;
    if (HasOption(dgConfirmDelete) &&
        !Application()->Question(QStringLiteral("¿Eliminar el registro?")))
        return;
    ds->Delete();
}

void TCustomDBGrid::mousePressEvent(QMouseEvent* event) {
    Guard(this, [&] {
        Settle(); // the click is on what is shown
        QTableView::mousePressEvent(event);
        // Looked up after the view has handled the press, because moving to the clicked record can
        // post the old one and renumber the rows.
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && HasOption(dgMultiSelect) &&
            (event->modifiers() & Qt::ControlModifier)) {
            selectedRows_.SetRowSelected(index.row(), !selectedRows_.RowSelected(index.row()));
            viewport()->update();
        }
    });
}

void TCustomDBGrid::mouseReleaseEvent(QMouseEvent* event) {
    Guard(this, [&] {
        QTableView::mouseReleaseEvent(event);
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && OnCellClick)
            OnCellClick(columns_.value(index.column()));
    });
}

void TCustomDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    Guard(this, [&] {
        QTableView::mouseDoubleClickEvent(event);
        if (OnDblClick)
            OnDblClick(this);
    });
}

void TCustomDBGrid::focusOutEvent(QFocusEvent* event) {
    Guard(this, [&] {
        QTableView::focusOutEvent(event);
        const QWidget* focus = QApplication::focusWidget();
        // An open cell editor is a child of the grid, so focus passing to it is not leaving. No
        // focus widget at all does count as leaving. A new record with something entered is kept.
        if (HasOption(dgCancelOnExit) && OnUntouchedInsert() && !(focus && isAncestorOf(focus)))
            DataSet()->Cancel();
    });
}

void TCustomDBGrid::TitleClicked(int section) {
    // The section number can index columns_ directly because UseHeader undoes header moves and
    // reorders the list instead.
    if (OnTitleClick && section < columns_.size())
        OnTitleClick(columns_[section]);
}
