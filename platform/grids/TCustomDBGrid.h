#pragma once

#include "platform/grids/TBookmarkList.h"
#include "platform/grids/TDataSetTableModel.h"
#include "platform/grids/TRxColumn.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TDataSet;
class TDataSource;
class TField;

enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgTitles = 1u << 1,
    dgIndicator = 1u << 2,
    dgColumnResize = 1u << 3,
    dgColumnMove = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowEditor = 1u << 9,
    dgAlwaysShowSelection = 1u << 10,
    dgConfirmDelete = 1u << 11,
    dgCancelOnExit = 1u << 12,
    dgMultiSelect = 1u << 13,
    dgAnyButtonCanSelect = 1u << 14,
    dgDisplayMemoText = 1u << 15,
    dgFillColumns = 1u << 16,   // the columns share the grid's width
    dgDisableInsert = 1u << 17, // Insert and Down on the last row add no record
};
using TDBGridOptions = unsigned;

// What OnGetCellProps may change for a data cell before it is painted.
struct TCellProps {
    QColor Background;
    QColor Foreground;
    bool Bold = false;
};

// The data-aware grid: a QTableView over TDataSetTableModel with fixed row heights. The
// dataset's cursor follows the current cell; scrolling moves the view only.
class TCustomDBGrid : public QTableView {
    Q_OBJECT

public:
    using TCellClickEvent = std::function<void(TRxColumn* Column)>;
    using TTitleClickEvent = std::function<void(TRxColumn* Column)>;
    using TGetCellPropsEvent =
        std::function<void(QObject* Sender, TField* Field, TCellProps& Props)>;
    using TNotifyEvent = std::function<void(QObject* Sender)>;

    explicit TCustomDBGrid(QWidget* parent = nullptr);
    using QTableView::edit;
    ~TCustomDBGrid() override;

    TDataSource* DataSource() const { return model_->DataSource(); }
    void SetDataSource(TDataSource* dataSource);
    TDataSet* DataSet() const { return model_->DataSet(); }
    TDataSetTableModel* Model() const { return model_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);

    // Columns: while none is added the grid shows one per visible field.
    const QList<TRxColumn*>& Columns() const { return columns_; }
    TRxColumn* AddColumn(const QString& fieldName);
    void ClearColumns();
    bool DefaultColumns() const { return defaultColumns_; }
    // Applies changes made to the columns' properties (width, visibility, captions).
    void ColumnsChanged();
    // Moves a column to another position.
    void MoveColumn(int from, int to);

    TDBGridOptions Options() const { return options_; }
    void SetOptions(TDBGridOptions options);
    bool HasOption(TDBGridOption option) const { return (options_ & option) != 0; }

    // The current cell's column index (into Columns) and field.
    int SelectedIndex() const;
    void SetSelectedIndex(int column);
    TField* SelectedField() const;
    TRxColumn* SelectedColumn() const;
    TBookmarkList& SelectedRows() { return selectedRows_; }
    // The rectangle of a cell in viewport coordinates (empty when not shown).
    QRect CellRect(int column, int row) const;
    // The model row that the view shows first.
    int TopRow() const;

    // The current cell's highlight (invalid: the style's own).
    QColor FocusColor;
    TGetCellPropsEvent OnGetCellProps;
    TCellClickEvent OnCellClick;
    TTitleClickEvent OnTitleClick;
    TNotifyEvent OnDblClick;
    TCellClickEvent OnEditButtonClick;

protected:
    // Rows follow the font, so a grid whose font grows later keeps its text whole.
    void changeEvent(QEvent* event) override;
    // Called before every change of the current cell, whatever causes it.
    virtual void BeforeMoveSelection(int row, int column);
    virtual bool CanEditCell(int row, int column);
    // The editor of a column's cells (null: the default line edit or pick list).
    virtual QWidget* CreateCellEditor(TRxColumn* column, TField* field, QWidget* parent);
    // The background of a data cell about to be painted, read inside the row's scope. The
    // hooks run only when PaintsCellProps says so (a scope per cell costs a row read).
    virtual void CellBackground(int row, int column, TCellProps& props);
    virtual bool PaintsCellProps() const { return static_cast<bool>(OnGetCellProps); }
    // Key handling: the override may call DefaultKeyDown for the base's own keys.
    virtual void KeyDown(QKeyEvent* event);
    void DefaultKeyDown(QKeyEvent* event);
    // After the columns, the options or the filter row changed the grid's layout.
    virtual void GridLayoutChanged() {}
    // The column Tab moves to from a column (-1: past the last or before the first).
    virtual int TabColumnStep(int column, bool forward) const;

    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void commitData(QWidget* editor) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Makes a header the grid's title row.
    void UseHeader(QHeaderView* header);
    // Moves the current cell (and with it the dataset) in code.
    void GoToCell(int row, int column);
    // A title was clicked (OnTitleClick; the Rx grid also sorts).
    virtual void TitleClicked(int section);

private:
    void FitRowsToFont();
    class SelectionModel;
    class Delegate;
    struct ColumnLook;
    friend class SelectionModel;
    friend class Delegate;

    // Default columns over the dataset's visible fields; keepSettings: those of a field that
    // stays keep what was set on its column before.
    void RebuildDefaultColumns(bool keepSettings);
    bool DefaultColumnsFit(const TDataSet* ds) const;
    std::vector<ColumnLook> Looks() const;
    void ApplyColumns();
    void ApplyColumnGeometry();
    int ColumnWidth(const TRxColumn* column) const;
    int TitleWidth(const QString& caption) const;
    int DateEditorWidth(const TField* field) const;
    void ApplyOptions();
    void FollowCursor();
    // Shows what following the cursor changed quietly: repaint and one scroll to the cell.
    void Settle();
    void PostSettle();
    void MoveDataSetTo(int modelRow);
    // The cell editor a model reset found open: its field, its value, whether the user
    // changed that value and whether the editor held the focus.
    struct ResetEditor {
        QString fieldName;
        QVariant value;
        bool focused = false;
        bool typed = false;
    };
    void RememberView();
    void RestoreView();
    // What the open editor was given: its field, the cell's value and its own value then.
    struct FilledEditor {
        QPointer<QWidget> editor;
        QString fieldName;
        QVariant cell;
        QVariant shown;
    };
    void EditorFilled(QWidget* editor, const QModelIndex& index, const QVariant& cell);
    bool KeepsTyping(const QWidget* editor, const QVariant& cell) const;
    static QVariant EditorValue(const QWidget* editor);
    std::optional<ResetEditor> CloseEditorForReset();
    void ReopenEditorAfterReset();
    void ReopenEditor(const ResetEditor& kept, const QModelIndex& index);
    // The shown column of a field (-1: none).
    int VisibleColumnOf(const QString& fieldName) const;
    bool EditingAllowed() const;
    bool OnUntouchedInsert() const;
    int FirstVisibleColumn() const;
    int LastVisibleColumn() const;
    bool MoveByTab(bool forward);
    void DeleteCurrent();

    TDataSetTableModel* model_;
    QList<TRxColumn*> columns_;
    std::vector<ColumnLook> looks_; // of the columns as last applied
    // Title widths by caption for the header's font and style, which every reopen asks for
    // again; cleared when they change.
    mutable QHash<QString, int> titleWidths_;
    bool defaultColumns_ = true;
    TDBGridOptions options_;
    bool readOnly_ = false;
    bool following_ = false; // the view follows the dataset: do not move it back
    bool applying_ = false;  // the grid itself sizes or moves header sections
    bool settlePosted_ = false;
    std::optional<QPersistentModelIndex> followedFrom_; // current cell before a quiet follow
    int savedTop_ = -1;
    int savedColumn_ = -1;
    FilledEditor filled_;
    std::optional<ResetEditor> resetEditor_; // closed before a reset, reopened after it
    TBookmarkList selectedRows_;
};
