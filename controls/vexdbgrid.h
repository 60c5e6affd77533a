#pragma once

#include "platform/grids/TRxDBGrid.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>

class TField;
class TFields;

enum TVexSyncAction { ssaBoth, ssaVertical, ssaHorizontal };

// The framework's data-aware grid: its own keys, post on leaving a cell, row colours from
// two flag fields, a selection mode, clipboard copy and quick-filter bookkeeping.
class TVexDBGrid : public TRxDBGrid {
    Q_OBJECT
    Q_PROPERTY(QString NombreCampoRojo MEMBER NombreCampoRojo)
    Q_PROPERTY(QString NombreCampoAzul MEMBER NombreCampoAzul)
    Q_PROPERTY(bool UsarCheckBox MEMBER UsarCheckBox)
    Q_PROPERTY(bool AlwaysShowEditor MEMBER AlwaysShowEditor)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    using TDBGridClickEvent = TCellClickEvent;

    static const QColor kBlueRow; // RGB(204, 204, 255)
    static const QColor kRedRow;  // RGB(255, 204, 204)

    explicit TVexDBGrid(QWidget* parent = nullptr);

    QString NombreCampoRojo;
    QString NombreCampoAzul;
    bool UsarCheckBox = false;
    bool AlwaysShowEditor = true;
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
    virtual void PostSiProcede(TField* field);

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

private:
    // Enter on a field: its "Salto" decides where the selection goes.
    void SaltoKey(QKeyEvent* event);
    // Delete clears the current field only where the cell could be edited.
    void ClearCurrentField();
    bool CtrlArrow(QKeyEvent* event);
    void CloseOwnerForm();
    // Passes a scroll-bar value to SyncGrid, never back while passing.
    void PassScroll(Qt::Orientation orientation, int value);
    // Whether the painted row's field of that name holds "S" (unknown names: no).
    bool RowFlag(const QString& fieldName) const;

    TDBGridClickEvent onRBtnCellClick_;
    TDBGridClickEvent onMBtnCellClick_;
    QPointer<TField> campoRel_;
    bool filterBusy_ = false;
    bool created_ = false;
    bool readOnlyByMainWindow_ = false;
    bool editorShownByUs_ = false;
    bool syncing_ = false;
    QPointer<TVexDBGrid> syncGrid_;
};
