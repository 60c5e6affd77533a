#pragma once

#include "platform/dataset/TDataSet.h"
#include "platform/grids/TRxDBGrid.h"

#include <QColor>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class TField;
class TFields;
class TDataSource;

// A data-cell click of a button (the cell's column).
using TDBGridClickEvent = std::function<void(TRxColumn* Column)>;
Q_DECLARE_METATYPE(TDBGridClickEvent)

enum TVexSyncAction { ssaBoth, ssaVertical, ssaHorizontal };

// The framework's data-aware grid: its own keys, post on leaving a cell, row colours from
// two flag fields, a selection mode, clipboard copy and quick-filter bookkeeping.
class TVexDBGrid : public TRxDBGrid {
    Q_OBJECT
    Q_PROPERTY(QString NombreCampoRojo MEMBER NombreCampoRojo)
    Q_PROPERTY(QString NombreCampoAzul MEMBER NombreCampoAzul)
    Q_PROPERTY(bool UsarCheckBox MEMBER UsarCheckBox)
    Q_PROPERTY(bool AlwaysShowEditor MEMBER AlwaysShowEditor)
    Q_PROPERTY(TField* CampoRel READ CampoRel WRITE SetCampoRel)
    Q_PROPERTY(TVexDBGrid* SyncGrid READ SyncGrid WRITE SetSyncGrid)
    Q_PROPERTY(TVexSyncAction SyncAction MEMBER SyncAction)
    Q_PROPERTY(TDBGridClickEvent OnRBtnCellClick READ OnRBtnCellClick WRITE SetOnRBtnCellClick)
    Q_PROPERTY(TDBGridClickEvent OnMBtnCellClick READ OnMBtnCellClick WRITE SetOnMBtnCellClick)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool ShowHint MEMBER ShowHint)
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(TField* SelectedField READ SelectedField)

public:
    static const QColor kBlueRow; // RGB(204, 204, 255)
    static const QColor kRedRow;  // RGB(255, 204, 204)

    explicit TVexDBGrid(QWidget* parent = nullptr);
    ~TVexDBGrid() override;
    using TRxDBGrid::edit;

    QString NombreCampoRojo;
    QString NombreCampoAzul;
    bool UsarCheckBox = false;
    bool AlwaysShowEditor = true;
    // Title hints show only when on (the column set-up switches it on for warnings).
    bool ShowHint = false;
    TVexSyncAction SyncAction = ssaBoth;

    TField* CampoRel() const { return campoRel_; }
    void SetCampoRel(TField* field);
    TVexDBGrid* SyncGrid() const { return syncGrid_; }
    void SetSyncGrid(TVexDBGrid* grid) { syncGrid_ = grid; }

    // The fields of the grid's dataset (null / 0 without one).
    virtual TFields* GetCampos() const;
    virtual int GetNumCampos() const;
    // Field indexes of the first n columns that show a visible field (see docs/grids.md).
    QList<int> GetIndicesColumnas(int n) const;
    // The whole dataset as tab-separated text on the clipboard (browse state only).
    void CopiarFilas(QList<int> indexes);
    // The text CopiarFilas puts on the clipboard (empty when the dataset is not browsing).
    QString TextoFilas(QList<int> indexes);

    // Right and middle clicks on data cells; setting either lets any button select.
    const TDBGridClickEvent& OnRBtnCellClick() const { return onRBtnCellClick_; }
    virtual void SetOnRBtnCellClick(const TDBGridClickEvent& handler);
    const TDBGridClickEvent& OnMBtnCellClick() const { return onMBtnCellClick_; }
    virtual void SetOnMBtnCellClick(const TDBGridClickEvent& handler);

    // The field a selection grid hands back: CampoRel's "OjearCampo" when it names a field
    // of the grid's dataset, else the first field.
    virtual TField* GetCampoOjear() const;
    // Asks the main window to run its look-up on this grid.
    virtual void SolicitarOjear(bool filtrar);

    // The quick-filter row: shown only with rdgAllowQuickFilter; the synchronisation keeps a
    // Firebird dataset's GridFiltered with the row and closes a row whose dataset is no
    // longer filtered.
    void MostrarFiltroRapido();
    void QuitarFiltroRapido();
    virtual void SincronizarFiltroRapido();

    virtual bool PuedeEditarCelda();
    virtual bool EsCaracterValido(QChar c) const;
    // Posts the field's dataset unless the field delays it; a Firebird dataset also
    // commits retaining and, after a manual insert, reopens on the same record.
    virtual void PostSiProcede(TField* field);

    // Per field: the ellipsis style where the main window offers a look-up; with a data
    // dictionary, check boxes for yes/no fields and the warnings as title hints.
    virtual void ConfigurarColumnas();
    // A selection grid hands the chosen row to CampoRel and accepts its window.
    void SeleccionarFila();
    // The current column's value of the previous row into the current record.
    void CopiarAnterior();
    // The current text cell in the long-text box.
    void EditarTextoLargo();

    // The cell editor the grid last opened (null when none is open).
    QWidget* CellEditor() const;

protected:
    void KeyDown(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void GridLayoutChanged() override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void BeforeMoveSelection(int row, int column) override;
    int TabColumnStep(int column, bool forward) const override;
    void CellBackground(int row, int column, TCellProps& props) override;
    bool PaintsCellProps() const override;
    QWidget* CreateCellEditor(TRxColumn* column, TField* field, QWidget* parent) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateEditorGeometries() override;

private:
    friend class TVexButtonCellEditor;
    friend class TVexStringCellEditor;
    // The edit button of an editor: the ellipsis opens the look-up on its cell.
    void EditButtonClick(QWidget* button);
    // Home and End typed in the string editor.
    void EditorKeyDown(QKeyEvent* event);
    // Tab, Enter, Esc and Ctrl+arrows typed in an editor: its value goes in, then the
    // grid's keys run. False when the value was refused (the editor stays).
    bool EditorGridKey(QKeyEvent* event);
    // True when a key typed in the open editor was the grid's or the quick search's.
    bool EditorKeyPress(QObject* watched, QEvent* event);
    TRxColumn* ColumnOf(const TField* field) const;
    // Removes the dgAlwaysShowEditor added on entry once the focus is outside the grid.
    void DropEditorOptionOnLeaving();
    // A lone button editor sits at the right end of its cell, the cell's text beside it.
    void PlaceButtonEditor();
    // The open editor's line edit (null when none is shown).
    QLineEdit* EditorLine() const;

    // Enter on a field: its "Salto" decides where the selection goes.
    void SaltoKey(QKeyEvent* event);
    // Delete clears the current field only where the cell could be edited.
    void ClearCurrentField();
    // Whether the current cell may change that field (its own or a look-up's key field);
    // puts the dataset in edit mode when it may.
    bool CanEditThrough(TField* field);
    bool CtrlArrow(QKeyEvent* event);
    void CloseOwnerForm();
    // Passes a scroll-bar value to SyncGrid, never back while passing.
    void PassScroll(Qt::Orientation orientation, int value);
    // Whether the painted row's field of that name holds "S" (unknown names: no).
    bool RowFlag(const QString& fieldName) const;
    // Whether ConfigurarColumnas ran over the columns the grid has now.
    bool ColumnsConfigured() const;

    TDBGridClickEvent onRBtnCellClick_;
    TDBGridClickEvent onMBtnCellClick_;
    QPointer<TField> campoRel_;
    bool filterBusy_ = false;
    bool configuring_ = false;
    QList<QPointer<TRxColumn>> configured_;
    QPointer<QWidget> editor_;
    bool created_ = false;
    bool readOnlyByMainWindow_ = false;
    bool editorShownByUs_ = false;
    bool syncing_ = false;
    QPointer<TVexDBGrid> syncGrid_;
    // The scroll bars' and the model's signals into this grid, cut in the destructor: the
    // base's teardown empties the model and moves the scroll bars.
    QList<QMetaObject::Connection> ownSignals_;
};
