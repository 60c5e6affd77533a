/*
 * Presents a dataset, reached through a data link, as a Qt table with one model row per fetched
 * record plus an extra row for a record being inserted. Notices from the link come in through a
 * small adapter and leave as row insertions, removals, data changes or, where nothing smaller
 * fits, a reset. Cell requests go the other way: the whole row is read into a one-row cache, which
 * has to be dropped whenever records, columns or the cursor change. Edits are accepted for the
 * current record only and go straight to its field. During a cursor walk the announced row count
 * may lag behind the dataset until a queued settle catches up.
 */
#include "platform/grids/TDataSetTableModel.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TImageList.h"
#include "platform/grids/TRxColumn.h"

#include <QScopeGuard>

// Turns the link's virtual notifications into calls on the model, which keeps the link itself out
// of the model's base classes. The model pointer is not owned; the model owns this object and so
// outlives it.
class TDataSetTableModel::GridLink : public TDataLink {
public:
    explicit GridLink(TDataSetTableModel* model) : model_(model) {}

protected:
    void ActiveChanged() override { model_->OnActiveChanged(); }
    void DataSetChanged() override { model_->OnDataSetChanged(); }
    void DataSetScrolled(int distance) override {
        Q_UNUSED(distance);
        model_->OnScrolled();
    }
    void RecordChanged(TField* field) override { model_->OnRecordChanged(field); }
    void LayoutChanged() override { model_->OnLayoutChanged(); }
    void EditingChanged() override { model_->OnEditingChanged(); }

private:
    TDataSetTableModel* model_;
};

namespace {

bool IsMemo(const TField* field) {
    return field->DataType() == ftMemo || field->DataType() == ftWideMemo;
}

Qt::Alignment QtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

TDataSetTableModel::TDataSetTableModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<GridLink>(this)) {}

TDataSetTableModel::~TDataSetTableModel() {
    // Detaches while the model's members still exist, since a notice sent by the link calls back
    // into them.
    link_->SetDataSource(nullptr);
}

TDataSource* TDataSetTableModel::DataSource() const {
    return link_->DataSource();
}

void TDataSetTableModel::SetDataSource(TDataSource* dataSource) {
    link_->SetDataSource(dataSource);
    // Called directly so that the model resets for the new source even if the link sends no notice
    // of its own.
    OnActiveChanged();
}

TDataLink& TDataSetTableModel::Link() {
    return *link_;
}

TDataSet* TDataSetTableModel::DataSet() const {
    return link_->Active() ? link_->DataSet() : nullptr;
}

void TDataSetTableModel::SetColumns(const QList<TRxColumn*>& columns) {
    beginResetModel();
    columns_ = columns;
    // Cached texts and values are indexed by column position, so a row read for the old columns
    // cannot serve the new ones.
    ForgetRow();
    EndReset();
}

// Every view and selection model has taken the reset when the notice goes out.
void TDataSetTableModel::EndReset() {
    endResetModel();
    emit ResetDone();
}

void TDataSetTableModel::SetDisplayMemoText(bool on) {
    if (on == displayMemoText_)
        return;
    displayMemoText_ = on;
    ForgetRow();
    if (rows_ > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

bool TDataSetTableModel::Inserting() const {
    const TDataSet* ds = DataSet();
    return ds && ds->State() == dsInsert;
}

// Converts a model row to a dataset row, with -1 for the record being inserted. With insertRow_ at
// 2, model rows 0, 1, 2, 3 become 0, 1, -1, 2; without an insert the numbers are equal.
int TDataSetTableModel::DataSetRow(int modelRow) const {
    if (insertRow_ >= 0 && modelRow >= insertRow_)
        return modelRow == insertRow_ ? -1 : modelRow - 1;
    return modelRow;
}

// The inverse of DataSetRow for real records: with insertRow_ at 2, dataset row 1 stays 1 and
// dataset row 2 becomes 3.
int TDataSetTableModel::ModelRow(int dataSetRow) const {
    return insertRow_ >= 0 && dataSetRow >= insertRow_ ? dataSetRow + 1 : dataSetRow;
}

// While inserting, the extra row is the current one; otherwise the link's row is. An inactive link
// gives -1, which matches no valid cell.
int TDataSetTableModel::CurrentModelRow() const {
    if (!link_->Active())
        return -1;
    if (insertRow_ >= 0)
        return insertRow_;
    return link_->CurrentRow();
}

int TDataSetTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TDataSetTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

int TDataSetTableModel::DataSetRowCount() const {
    return link_->Active() ? link_->RowCount() : 0;
}

// Makes the next ReadRow load afresh. Const because the cache is filled from const paths such as
// data().
void TDataSetTableModel::ForgetRow() const {
    cachedRow_ = -1;
}

QString TDataSetTableModel::FieldText(const TRxColumn* column) const {
    const TField* field = column->Field();
    if (!field)
        return QString();
    // Blobs show a placeholder, or nothing when null, unless the field is a memo and memo display
    // is on.
    if (field->IsBlob() && !(displayMemoText_ && IsMemo(field)))
        return field->IsNull() ? QString() : QStringLiteral("(blob)");
    return field->DisplayText();
}

// Fills the cache for one row across the columns, so painting a row of ten cells costs one row
// scope instead of ten. Text columns fill cachedTexts_, while check box and image columns fill
// cachedValues_ with the raw string that data() compares.
void TDataSetTableModel::ReadRow(int modelRow) const {
    if (cachedRow_ == modelRow)
        return;
    const size_t count = static_cast<size_t>(columns_.size());
    cachedTexts_.assign(count, QString());
    cachedValues_.assign(count, QVariant());
    // Set before any field is read: a row that turns out to be unreadable then counts as cached
    // with empty cells until ForgetRow.
    cachedRow_ = modelRow;
    // Closed before the grid hears of it: the cells stay empty until it does.
    const TDataSet* ds = link_->DataSet();
    if (!ds || !ds->Active())
        return;
    auto readCells = [&] {
        for (size_t i = 0; i < count; ++i) {
            const TRxColumn* column = columns_[static_cast<qsizetype>(i)];
            if (!column->Field())
                continue;
            if (column->ShowsText())
                cachedTexts_[i] = FieldText(column);
            else
                cachedValues_[i] = column->Field()->AsString();
        }
    };
    const int row = DataSetRow(modelRow);
    if (row < 0) { // the record being inserted is the active one
        readCells();
        return;
    }
    // The scope has to stay alive while the cells are read, because the fields give this row's
    // values only within it.
    TRowScope scope(*link_, row);
    if (scope.Valid())
        readCells();
}

QString TDataSetTableModel::CellText(int modelRow, int column) const {
    if (modelRow < 0 || modelRow >= rows_ || column < 0 || column >= columns_.size())
        return QString();
    ReadRow(modelRow);
    const TRxColumn* col = columns_.at(column);
    return col->ShowsText() ? cachedTexts_[static_cast<size_t>(column)]
                            : cachedValues_[static_cast<size_t>(column)].toString();
}

QVariant TDataSetTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= columns_.size())
        return QVariant();
    const TRxColumn* column = columns_.at(index.column());
    const auto col = static_cast<size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        if (!column->ShowsText())
            return QVariant();
        ReadRow(index.row());
        return cachedTexts_[col];
    case Qt::EditRole: {
        TField* field = column->Field();
        if (!field)
            return QVariant();
        // The current record is already active, so its field is read without a scope. Other rows
        // need one, and give an empty string if it is not valid.
        if (index.row() == CurrentModelRow())
            return field->Text();
        TRowScope scope(*link_, DataSetRow(index.row()));
        return scope.Valid() ? field->Text() : QString();
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(QtAlignment(column->Alignment()));
    case Qt::CheckStateRole:
        if (column->ButtonStyle != cbsCheckBox || column->IsImageColumn())
            return QVariant();
        ReadRow(index.row());
        return cachedValues_[col].toString() == column->ValueChecked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole: {
        if (!column->IsImageColumn())
            return QVariant();
        ReadRow(index.row());
        // The position of the value in KeyList is the image number: with keys A and B, the value B
        // picks image 1. A value not listed falls back to NotInKeyListIndex.
        int image = column->KeyList.indexOf(cachedValues_[col].toString());
        if (image < 0)
            image = column->NotInKeyListIndex;
        const QPixmap pixmap = column->ImageList->Image(image);
        return pixmap.isNull() ? QVariant() : QVariant(pixmap);
    }
    default:
        return QVariant();
    }
}

bool TDataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    bool stored = false;
    // Cleared only once StoreValue has returned, so an exception on the way leaves refused_ true.
    // A plain false from StoreValue therefore differs from a store that was broken off.
    refused_ = true;
    Guard(this, [&] {
        stored = StoreValue(index, value, role);
        refused_ = false;
    });
    return stored;
}

// Writes to the current row only, because link_->Edit() takes no row and works on the active
// record. The flags test also ensures that the column has a modifiable field, so field is not null
// below.
bool TDataSetTableModel::StoreValue(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() != CurrentModelRow() ||
        !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const TRxColumn* column = columns_.at(index.column());
    TField* field = column->Field();
    if (role == Qt::CheckStateRole) {
        if (!link_->Edit())
            return false;
        const bool checked = value.toInt() == Qt::Checked;
        field->SetAsString(checked ? column->ValueChecked : column->ValueUnchecked);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // Committing an unchanged text while browsing counts as success and does not put the dataset
    // into edit state.
    if (text == field->Text() && link_->DataSet()->State() == dsBrowse)
        return true;
    if (!link_->Edit())
        return false;
    field->SetText(text);
    return true;
}

QVariant TDataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columns_.size())
            return QVariant();
        const TRxColumn* column = columns_.at(section);
        if (role == Qt::DisplayRole)
            return column->Caption();
        if (role == Qt::ToolTipRole && column->ShowHint)
            return column->Title.Hint;
        return QVariant();
    }
    // Only the current row carries a mark. A row number that matches means the link is active, so
    // DataSet() is not null below.
    if (role != Qt::DisplayRole || section != CurrentModelRow())
        return QVariant();
    const TDataSet* ds = DataSet();
    if (ds->State() == dsInsert)
        return QStringLiteral("✱");
    if (ds->State() == dsEdit)
        return QStringLiteral("✎");
    return QStringLiteral("▶");
}

Qt::ItemFlags TDataSetTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= columns_.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const TRxColumn* column = columns_.at(index.column());
    const TField* field = column->Field();
    const TDataSet* ds = DataSet();
    if (readOnly_ || column->ReadOnly || !field || !field->CanModify() || link_->ReadOnly() ||
        !ds || !ds->CanModify())
        return result;
    // Check box cells are toggled through CheckStateRole and never get ItemIsEditable, so no text
    // editor opens on them.
    if (column->ButtonStyle == cbsCheckBox)
        return result | Qt::ItemIsUserCheckable;
    if (column->ShowsText())
        result |= Qt::ItemIsEditable;
    return result;
}

// There is more to show either when the dataset can fetch further or when a cursor walk has
// fetched rows not yet announced.
bool TDataSetTableModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && link_->Active() && (!link_->AllRowsFetched() || RowsPending());
}

void TDataSetTableModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent))
        return;
    if (!RowsPending()) // rows the dataset already has are shown first
        link_->FetchRows(link_->RowCount() + kFetchStep - 1);
    SyncRows();
}

// True when a walk has outrun the announced rows: with rows_ at 50 and 60 records fetched,
// fetchMore announces rows 50 to 59 without fetching.
bool TDataSetTableModel::RowsPending() const {
    return settlePending_ && DataSetRowCount() + (insertRow_ >= 0 ? 1 : 0) > rows_;
}

// Ends a run of scrolling. If another SyncRows or a reset came first, the flag is already down and
// the queued call does nothing.
void TDataSetTableModel::Settle() {
    if (!settlePending_)
        return;
    // Scrolling changes no cell contents, so the repaint of all cells is left out.
    SyncRows(false);
    emit CursorMoved();
}

// Not headerDataChanged: a header told so measures all its sections again at its next layout.
void TDataSetTableModel::UpdateIndicator() {
    emit IndicatorChanged();
}

// Compares the dataset's insert row and row count with what the views were last told, and picks
// the smallest notice that explains the difference. A reset is the last resort.
void TDataSetTableModel::SyncRows(bool contentChanged) {
    settlePending_ = false;
    ForgetRow();
    const int insertRow = Inserting() ? link_->CurrentRow() : -1;
    const int count = DataSetRowCount() + (insertRow >= 0 ? 1 : 0);
    // An insert has begun and nothing else changed the count: 10 rows become 11, announced as one
    // row at the insert position. Both members change between begin and end, as Qt requires.
    if (insertRow_ < 0 && insertRow >= 0 && count == rows_ + 1) {
        beginInsertRows(QModelIndex(), insertRow, insertRow);
        insertRow_ = insertRow;
        rows_ = count;
        endInsertRows();
        UpdateIndicator();
        return;
    }
    if (insertRow_ >= 0 && insertRow < 0 && count == rows_ - 1) { // cancelled
        droppingInsertRow_ = true;
        // Lowers the flag when the block is left, so it stays up throughout the notices of the
        // removal.
        const auto done = qScopeGuard([this] { droppingInsertRow_ = false; });
        beginRemoveRows(QModelIndex(), insertRow_, insertRow_);
        insertRow_ = -1;
        rows_ = count;
        endRemoveRows();
        UpdateIndicator();
        return;
    }
    // An equal count also covers a posted insert: 10 records plus the insert row make 11, and
    // after posting there are 11 records without one. A higher count with the same insert row
    // means rows were added at the end, say 50 to 79 when 50 grows to 80.
    if (count == rows_ || (count > rows_ && insertRow == insertRow_)) {
        insertRow_ = insertRow;
        if (count > rows_) { // fetched further
            beginInsertRows(QModelIndex(), rows_, count - 1);
            rows_ = count;
            endInsertRows();
        }
        if (contentChanged && rows_ > 0 && !columns_.isEmpty())
            emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        UpdateIndicator();
        return;
    }
    beginResetModel();
    insertRow_ = insertRow;
    rows_ = count;
    EndReset();
}

// Opening, closing or changing the source invalidates everything, so the counts are rebuilt within
// a full reset. ActiveNotice follows it, when the views already see the new rows.
void TDataSetTableModel::OnActiveChanged() {
    settlePending_ = false;
    beginResetModel();
    ForgetRow();
    insertRow_ = Inserting() ? link_->CurrentRow() : -1;
    rows_ = DataSetRowCount() + (insertRow_ >= 0 ? 1 : 0);
    EndReset();
    emit ActiveNotice();
}

void TDataSetTableModel::OnDataSetChanged() {
    SyncRows();
    emit CursorMoved();
}

// A cursor walk fetches rows one by one: announcing each would lay the views out again per
// row (their row headers measure every section), so they are announced once afterwards.
void TDataSetTableModel::OnScrolled() {
    ForgetRow();
    // The flag lets a walk over many records post one settle. The queued call is tied to this
    // object, so Qt drops it if the model is destroyed first.
    if (!settlePending_) {
        settlePending_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Guard(this, [this] { Settle(); }); }, Qt::QueuedConnection);
    }
    emit CursorMoved();
}

void TDataSetTableModel::OnRecordChanged(TField* field) {
    Q_UNUSED(field);
    ForgetRow();
    const int row = CurrentModelRow();
    // The current row may lie beyond the announced rows during a walk; a change notice for it
    // would name a row the views do not know.
    if (row >= 0 && row < rows_ && !columns_.isEmpty())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TDataSetTableModel::OnLayoutChanged() {
    ForgetRow();
    // Sent before the rows are synchronised, so directly connected listeners that replace the
    // columns do so before SyncRows reports on them.
    emit LayoutNotice();
    SyncRows();
    emit CursorMoved();
}

void TDataSetTableModel::OnEditingChanged() {
    emit StateNotice();
    UpdateIndicator();
}
