#pragma once

#include "base/properties.h"
#include "shell/unitformbase.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <memory>

class QTimer;
class QToolBar;
class TDataSet;
class TDSetsRefresco;
class TFiltroTimer;
class TMainMenu;
class TMenuAdicional;
class TMenuItem;
class TPanel;
class TStatusBar;
class TVexBitBtn;
class TVexDBGrid;
class TVexDBTreeView;
class TVexDataSource;
struct TFiltroLookUp;

// The framework's child window, base of every data window: a standard menu and tool bar
// whose commands run the application module's actions by name, a status bar, a hidden
// bottom button bar, additional menu entries declared in its datasets' dictionaries,
// category trees beside grids, filter panels above them, and the delayed refresh of
// registered datasets.
class TFormChild : public TFormBase {
    Q_OBJECT

public:
    explicit TFormChild(QWidget* owner = nullptr);
    ~TFormChild() override;

    // Components.
    TPanel* PanelBase;
    TPanel* PanelTop;
    TPanel* PanelLeft;
    TPanel* PanelCenter; // descendants put their work area here
    TPanel* PanelRight;
    TPanel* PanelBottom;
    TPanel* PanelBottomRight;
    TPanel* PanelBottomCenter;
    TPanel* PanelBottomLeft;
    TVexBitBtn* BtnAceptar;
    TVexBitBtn* BtnCancelar;
    TStatusBar* StatusBar;
    QToolBar* ToolBarChild;
    TMainMenu* ChildMenu;
    QTimer* TimRefresco;

    TMenuItem* Archivo1;
    TMenuItem* Nuevo1;
    TMenuItem* Nuevohijo1;
    TMenuItem* Lista1;
    TMenuItem* Borrar2;
    TMenuItem* Abrir1;
    TMenuItem* Guardar1;
    TMenuItem* Guardarcomo1;
    TMenuItem* Exportar1;
    TMenuItem* Importar1;
    TMenuItem* Archivo1N2;
    TMenuItem* Opciones1;
    TMenuItem* Arboldecategorias1;
    TMenuItem* Preliminar1;
    TMenuItem* Imprimir1;
    TMenuItem* Cerrar1;
    TMenuItem* Editar1;
    TMenuItem* Copiar1;
    TMenuItem* Cortar1;
    TMenuItem* Pegar1;
    TMenuItem* RelacionCampo;
    TMenuItem* Ficha1;
    TMenuItem* Buscar1;
    TMenuItem* Filtrar1;
    TMenuItem* Filtrorapido1;
    TMenuItem* Mostrartodo1;
    TMenuItem* Ordenarasc1;
    TMenuItem* Ordenardesc1;
    TMenuItem* Restablecerorden1;
    TMenuItem* Columnas1;
    TMenuItem* Copiaranterior1;
    TMenuItem* Zoom1;
    TMenuItem* Totales1;
    TMenuItem* Registro1;
    TMenuItem* Calcular1;
    TMenuItem* Confirmar1;

    // New virtual methods, in this order.
    // The category tree of the grid's dataset beside the grid or in its place; null when
    // the dataset has no tree setting (an existing tree is then hidden).
    virtual TVexDBTreeView* CrearArbolCategorias(TVexDBGrid* Grid);
    // The filter panel above the grid, listing the look-up table of the dataset's filter
    // field; choosing a row filters the grid by it.
    virtual void ConfigurarPanelFiltro(TVexDBGrid* Grid);
    // Runs an additional menu's statement on the dataset's current record; Resultado gets
    // the output fields as "label: text" lines, or "Listo".
    virtual void DoMenusAdicionales(TDataSet* DataSet, const QString& SQL, QString& Resultado);
    // Deletes this connection's refresh rows of this window and empties the refresh list.
    virtual void QuitarDSetsRefresco();
    // Status panel 2.
    virtual void SetStatusText(const QString& Texto);
    // Registers the dataset for the delayed refresh of the table (empty: its own table).
    virtual void AddDSetRefresco(TDataSet* DataSet, const QString& NombreTabla);
    // A change notice: the table, optionally ";" and the key list of the changed records.
    virtual void RefrescarDataSet(const QString& Texto);

    // Overridden from the window base.
    void FormCreate() override;
    void AfterConstruction() override;
    void PonerTitulo() override;
    void AbrirDataset(TDataSet* DataSet) override;
    void XMLPropStorageRestoreProperties(QObject* Sender) override;
    void XMLPropStorageSaveProperties(QObject* Sender) override;

    // Serves the additional menus of every open Firebird dataset with a dictionary not yet
    // served; a descendant that makes datasets later calls it again.
    void BuildAdditionalMenus();
    TDSetsRefresco* DSetsRefresco() const { return refresco_.get(); }
    const QList<QPointer<TMenuAdicional>>& MenusAdicionales() const { return menus_; }

    // Handlers.
    void Arboldecategorias1Click(QObject* Sender);
    void MenuAdicionalClick(QObject* Sender);
    void TimRefrescoTimer();

protected:
    // The named values the window state stores besides the properties (tree widths, filter
    // panel heights); descendants add theirs to the same write.
    virtual void CollectStateValues(TXMLPropStorage::Values& values);
    // A menu item of the window ("-" makes a separator), appended to the parent's items.
    TMenuItem* AddItem(TMenuItem* parent, const QString& name, const QString& caption,
                       int shortCut = 0, const QString& hint = QString());

private:
    void BuildLayout();
    void BuildMenu();
    void BuildToolBar();
    // The item runs the action of that name with itself as sender.
    TMenuItem* AddActionItem(TMenuItem* parent, const QString& name, const QString& caption,
                             const QString& action, int shortCut = 0,
                             const QString& hint = QString());
    void MergeMainMenu();
    void HideUnhandledRecordItems();
    QString FieldStatusText() const;

    // Category trees and filter panels.
    TVexDBTreeView* BuildTree(TVexDBGrid* grid);
    // Whether the dataset's dictionary names the fields of a category tree.
    static bool HasTreeSetting(const TDataSet* dataSet);
    void HideTree(TVexDBGrid* grid);
    void ConfigureFilterPanel(TVexDBGrid* grid);
    TPanel* BuildFilterPanel(TVexDBGrid* grid, const QString& tabla);
    void PositionFilter(TVexDBGrid* grid, TDataSet* dataSet, const TFiltroLookUp& lookUp);
    void FilterTimerFired(TFiltroTimer* timer);
    // Literal filters of the chosen row, applied once.
    void ApplyPanelFilter(TVexDataSource* source, const TFiltroLookUp& lookUp, TDataSet* filter);
    bool ShowTreeOption();
    QString RegistryKey() const;
    int StoredSize(const QString& name, int present);

    // Delayed refresh.
    bool RefreshNameFits() const;

    bool filtroGuard_ = false;
    bool treeMade_ = false; // a category tree was made in this window
    QList<QPointer<TMenuAdicional>> menus_;
    QList<QPointer<QObject>> servedDataSets_;
    std::unique_ptr<TDSetsRefresco> refresco_;
    bool destroying_ = false;
};
