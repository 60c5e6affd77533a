#pragma once

#include "data/vexibdataset/fields.h"
#include "platform/dataset/DBTypes.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TColor.h"
#include "shell/unitformsel.h"

#include <QDate>
#include <QPointer>
#include <QString>

class QWidget;
class TParam;
class TSplitter;
class TVexDBGrid;
class TVexDBTreeView;
class TVexDataSource;
class TVexIBTable;

// The selection window: the rows of a look-up dataset in a grid (with its category tree
// and filter panel when the table has them); the chosen row goes back to a field.
class TFormSelTab : public TFormSel {
    Q_OBJECT

public:
    // The window a command opens by its class: its own table, no outside data source.
    explicit TFormSelTab(QWidget* owner = nullptr);
    // The window over an outside data source, as CreateSel makes it.
    TFormSelTab(QWidget* owner, TDataSource* dataSource);
    ~TFormSelTab() override;

    // Makes the window over the data source; with a form as owner it becomes the opener,
    // and unless the owner is modal or borderless the window shows at once while the
    // owner is disabled.
    static TFormSelTab* CreateSel(QWidget* owner, TDataSource* dataSource);

    TVexDBGrid* GridSel;
    TVexDataSource* DS;
    TVexIBTable* IBTab;
    TSplitter* SelSplitter;
    TVexDBTreeView* SelVexDBTV;

    // Selects the description column and runs the application's filter action when the
    // window is visible and filtering was asked for; otherwise remembers the wish.
    virtual void ActivarFiltro(bool filtrar);

    void FormCreate() override;
    void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                     bool& UsarAtajosBD, bool& AnularTecla) override;
    bool CancelDatasets() override;
    TDataSource* GetDataSourceActivo() override;
    QString GetTitulo() override;

    // Handlers.
    void FormAbrirDatasets(QObject* Sender, bool& ContinuarAbrir);
    void IBTabAfterOpen(TDataSet* DataSet);
    void DSStateChange(QObject* Sender);
    void FormShow();
    void GridSelDblClick(QObject* Sender);

    TDataSource* DataSourceInit() const { return dataSourceInit_; }
    bool FiltroPendiente() const { return filtrar_; }
    // The tree beside the grid: the category tree of the grid when shown, else SelVexDBTV.
    TVexDBTreeView* Arbol() const;

protected:
    void DoShow() override;

private:
    struct AfterOpenChain;
    struct StateChangeChain;

    void BuildComponents();
    void WatchDataSourceInit(TDataSource* dataSource);
    void ChainHandlers(TDataSource* source, TDataSet* dataSet);
    void RestoreHandlers();
    TField* CampoDescripcion(TDataSet* dataSet) const;

    QPointer<TDataSource> dataSourceInit_;
    bool filtrar_ = false;
    TDataSetNotifyEvent prevAfterOpen_;
    TNotifyEvent prevStateChange_;
};

// Whether the field (or a data control's field) offers a look-up.
bool TieneOjear(QObject* controlOrField);

// The look-up of the field for the calling window: a selection window, the field's own
// handler, the long-text box, the colour, picture or date choice. True when handled.
// filtrar asks the selection window for its filter; Texto is what the user typed (its
// filter notation applies); OnBeforeClose goes to a separate selection window.
bool EjecutarOjear(QWidget* Ventana, TField* Campo, bool Filtrar, const QString& Texto,
                   const TNotifyEvent& OnBeforeClose = {});

// Puts the dataset on the value: a plain locate of the search field, or with a level
// delimiter a path located level by level (each level's parent field holding the key of
// the level above). True when found, the dataset on the (last level's) record.
bool LocalizarValor(TDataSet* DataSet, const QString& Valor, const QString& CampoBusqueda,
                    const QString& CampoClave, const QString& CampoPadre,
                    const QString& Delimitador);

// Asks the user for a parameter of a look-up statement; a cancel gives the empty text.
void PedirParametro(TParam* Param);

// The rows of the focused control's table in a selection window; null when the control
// has no data source.
TFormSelTab* MostrarLista(QWidget* Ventana);

// Marks the grid's rows whose code is among the delimited text's pieces, in the text's
// order; a hierarchical look-up locates each piece level by level.
void MarcarSeleccion(TFormSelTab* Ventana, TField* Campo);
// The flat case: one pass over the rows finds the codes of the search field, then the
// rows are marked in the codes' order; the dataset ends on the last one found.
void MarcarCodigos(TCustomDBGrid* Grid, const QStringList& Codigos, TField* Busqueda);

// The colour of a field's text read as $00BBGGRR hexadecimal (false when it is no number)
// and the text of a colour, eight lower-case digits.
bool ColorDeTexto(const QString& text, TColor& colour);
QString TextoDeColor(TColor colour);
