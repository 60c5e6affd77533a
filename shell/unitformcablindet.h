#pragma once

#include "shell/unitformchild.h"
#include "shell/vexappmenus/command.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QChildEvent;
class QTimer;
class TDataSet;
class TDataSource;
class TDicInterno;
class TIBCustomDataSet;
class TPageControl;
class TSplitter;
class TTabSheet;
class TVexIBDataSet;

using TDatasetArray = QList<TDataSet*>;

// Opens the query and report window: owner, report code, command text, parameter values,
// whether the opener stays disabled, dictionary (or null) → the new window.
using TGenFormConsulta =
    std::function<TForm*(TForm* owner, const QString& codInforme, const QString& texto,
                         const QList<QVariant>& valores, bool deshabilitar, TDicInterno* dic)>;

// The framework's data window: datasets at levels (level 0 the master, level n+1 taking its
// parameters from the current records of the lower levels) and in zones (header, lines,
// detail), from its design, from the form catalogue or from one command; the header,
// lines and detail panels; a record list shown before the record; confirmation and
// printing through the query window.
class TFormCabLinDet : public TFormChild {
    Q_OBJECT
    Q_PROPERTY(bool AutoRefreshDatasets READ AutoRefreshDatasets WRITE SetAutoRefreshDatasets)
    Q_PROPERTY(bool AutoConfirmar MEMBER AutoConfirmar)

public:
    explicit TFormCabLinDet(QWidget* owner = nullptr);
    ~TFormCabLinDet() override;

    // The query window's opener; unset it raises EClassNotFound.
    static TGenFormConsulta GenFormConsulta;
    static TForm* AbrirConsulta(TForm* owner, const QString& codInforme, const QString& texto,
                                const QList<QVariant>& valores, bool deshabilitar,
                                TDicInterno* dic);

    // Components.
    TVexIBDataSet* Cab;
    TVexIBDataSet* Lin;
    TVexIBDataSet* Det;
    TVexDataSource* DSCab;
    TVexDataSource* DSLin;
    TVexDataSource* DSDet;
    TPanel* PanelCab;
    TPageControl* PCCab;
    TTabSheet* TSCabGeneral;
    TPanel* PanelLin;
    TPageControl* PCLin;
    TTabSheet* TSLinGeneral;
    TVexDBGrid* GridLinGeneral;
    TSplitter* SplitterDet;
    TPanel* PanelDet;
    TPageControl* PCDet;
    TTabSheet* TSDetGeneral;
    TVexDBGrid* GridDetGeneral;
    TPanel* PanelLista;
    TPageControl* PCLista;
    TTabSheet* TSListaGeneral;
    TVexDBGrid* GridLista;

    bool AutoConfirmar = false;
    bool ListaAlAbrir = true;
    bool ListaPermitida = true;
    bool AutoRefreshDatasets() const { return autoRefresh_; }
    void SetAutoRefreshDatasets(bool on) { autoRefresh_ = on; }
    TVexComando* Comando() const { return comando_; }

    // New virtual methods, in this order.
    // Arms the timer of the dataset's level; its expiry reopens the next level.
    virtual void RefrescarDetalles(TDataSet* DataSet);
    virtual bool TieneControlesDatos(QWidget* Panel);
    virtual void OrganizarPaneles();
    // Level of a Firebird dataset or memory table; -1 for anything else.
    virtual int GetNivel(TDataSet* DataSet);
    // Opens the datasets of the level (-1: all); bit z set for every zone z among them.
    virtual int AbrirDatasetsNivel(int Nivel, bool ConFiltros);
    // The datasets with a statement at the level (-1: any), in component order.
    virtual int GetDatasets(int Nivel, TDatasetArray& Datasets);
    virtual TDataSet* CrearDataset(const QString& SQL, const QString& Tabla, const QString& Nombre,
                                   bool SoloLectura, int Zona, int TipoForm, int Nivel,
                                   const QString& SQLInsert, const QString& SQLDelete,
                                   const QString& SQLUpdate, const QString& SQLRefresh,
                                   const QString& SQLPrint = QString());
    virtual void CrearDatasetsDeFormulario(const QString& CodForm);
    // Gives every parameter of the statement a value or clears it; the dataset is closed.
    virtual void AsignarParametros(TDataSet* DataSet);
    virtual void AplicarFiltros(TDataSet* DataSet);
    virtual void InicRegistro(TDataSet* DataSet);
    virtual void LimpiarListas();
    virtual void SetListaVisible(bool Visible);
    virtual bool GetListaVisible();
    virtual void CrearCamposPanel(TDataSource* Source, QWidget* Container, int& ExtraWidth,
                                  int& ExtraHeight, bool Grid);
    virtual void Confirmar(const QString& Texto, TDataSet* DataSet = nullptr,
                           const QString& NombreCampo = QString());
    // Empty here: a descendant may adjust names, dictionary, values and the two flags.
    virtual void PrepararImpresion(const QString& SQL, TStringList* Nombres, TDicInterno* Dic,
                                   bool& AutoCierre, bool& AutoImprimir, int UltimoIndice,
                                   QList<QVariant>& Valores);
    virtual void Imprimir(bool Directo);
    virtual void HookAD(TDataSet* DataSet);
    virtual void HookAI(TDataSet* DataSet);
    virtual void HookAS(TDataSet* DataSet);
    virtual void HookAO(TDataSet* DataSet);
    virtual void HookIR(TDataSet* DataSet);
    virtual void HookBP(TDataSet* DataSet);

    // Overridden.
    void ParseCode(const QString& text) override;
    void SetCode(const QString& text) override;
    TDataSet* GetCab() override;
    void DespuesDeCrear() override;
    void DBControlOnExit(QObject* sender) override;
    QString GetTitulo() override;
    void DoAbrirDatasets() override;
    void AbrirDataset(TDataSet* DataSet) override;
    void Aceptar() override;
    void Cancelar() override;
    TDataSource* GetDataSourceEdicion() override;
    void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                     bool& UsarAtajosBD, bool& AnularTecla) override;
    void Loaded() override;
    void FormCreate() override;
    void XMLPropStorageRestoreProperties(QObject* Sender) override;

    // Handlers and helpers the Parts name.
    bool EsSelect(TDataSet* DataSet, const QString& SQL);
    void DataSetScrolled(TDataSet* DataSet);
    void TimSincTimer(int Nivel);
    void PCChange(QObject* Sender);
    void DSStateChange(QObject*) {}
    void GridListaDblClick(QObject* Sender);
    bool MostrarLista();
    void OcultarLista(bool Cerrar);
    // Runs a saved handler by its code ("AD", "AI", "BP", "AS", "AO", "BS", "IR"); whether it
    // ran.
    bool EjecutarEventoGuardado(TDataSet* DataSet, const QString& Codigo);
    int NivelLimite() const { return nivelLimite_; }
    QTimer* TimerNivel(int Nivel) const;

protected:
    void CollectStateValues(TXMLPropStorage::Values& values) override;
    // A child come or gone: the datasets are found again.
    void childEvent(QChildEvent* event) override;
    // Lets a lone header fit its pages once the window shows (see fitHeaderOnShow_).
    void DoShow() override;
    // The next OrganizarPaneles lays the panels out again.
    void SetLayoutPending() { layoutPending_ = true; }
    // The panel's height stored under the name (missing: as it is; below 10: 10).
    void RestoreStoredHeight(TPanel* panel, const QString& name);
    // Sets the height of an aligned panel, also before the window is shown.
    void SetPanelHeight(TPanel* panel, int height);

private:
    struct SavedEvents {
        QPointer<TDataSet> dataSet;
        TDataSetNotifyEvent afterDelete, afterInsert, beforePost, afterScroll, afterOpen,
            beforeScroll;
        TNotifyEvent inicRegistro;
    };
    struct Created {
        QPointer<TDataSet> dataSet;
        QPointer<TVexDataSource> source;
        int tipoForm = 0;
        bool primeraApertura = true;
        bool soloLectura = false;
    };

    void BuildPanels();
    void BuildList();
    void SaveEvents(TDataSet* dataSet);
    void Hook(TDataSet* dataSet);
    QList<TDataSet*> WindowDataSets() const;
    bool HasStatement(const TDataSet* dataSet) const;
    QString StatementOf(TDataSet* dataSet) const;
    QVariant ParameterValue(QString name, int nivel);
    template <class Params> void AssignEach(const Params& params, int count, int nivel);
    QVariant FieldValueOf(TDataSet* dataSet, const QString& field) const;
    QVariant NamedDataSetValue(const QString& name) const;
    void SetGenericStateNode(const QString& suffix);
    void PostPending(TDataSet* dataSet);
    void HookBS(TDataSet* dataSet);
    void PostDeeperLevels(TDataSet* dataSet);
    void ExecuteStatement(TDataSet* dataSet);
    void ReopenSelect(TDataSet* dataSet);
    // Whether the code holds pairs that filter rows (not only what to open).
    bool CodigoFiltra() const;
    TVexDataSource* FuenteSinFilas(TDataSet* DataSet);
    void LayOutFirstOpening(Created& created);
    TPageControl* ZoneContainer(int zone) const;
    void ShowPanelWithData(TPanel* panel, TPageControl* pages);
    void ArrangeHeader();
    void FitHeaderPages();
    void FocusFirst();
    TDataSource* ListSource() const;
    bool ListHasRecords() const;
    void PrintWith(TIBCustomDataSet* cab, const QString& sql, bool directo);

    bool autoRefresh_ = true;
    int nivelLimite_ = 100;
    bool destroying_ = false;
    bool layoutPending_ = false;
    int savedHeight_ = 0;
    QSize headerContent_;
    // A lone header was laid out before the window first showed. Its height came from an
    // estimate of the page control's tabs and frame, which are known only once the window
    // shows: then the window grows by what the tallest page lacks.
    bool fitHeaderOnShow_ = false;
    QPointer<TVexComando> comando_;
    std::vector<QTimer*> timers_;
    std::vector<Created> created_;
    std::vector<SavedEvents> savedEvents_;
    std::vector<QPointer<TDataSet>> hooked_; // every dataset whose events the window took
    mutable QList<TDataSet*> dataSets_;      // the direct children that are datasets
    mutable bool dataSetsKnown_ = false;
};
