#pragma once

#include "shell/unitformcablindet.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class TDicInterno;
class TFrPrintGrid;
class TMenuItem;
class TReportCSVExport;
class TReportExportFilter;
class TReportHTMLExport;
class TReportPDFExport;
class TVexLRHelper;
class TfrDBDataSet;
class TfrReport;
class TfrTextExport;
class TVexDataSource;
class TVexMemoryTable;
class TVexMessageEvent;

// The query and report window: the command's table, view, procedure or statement becomes
// query datasets of level 1 shown as lines; the parameters of each statement become a
// one-record memory table of level 0 laid out as input fields in the header. Aceptar runs
// the query (the window stays open); when every parameter has a value from the opener,
// the code or the defaults, the query runs by itself.
class TFormConsulta : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormConsulta(QWidget* owner = nullptr);
    ~TFormConsulta() override;

    // Report components.
    TfrReport* frReport41;
    TfrDBDataSet* frDBDataSet41;
    TfrTextExport* frRTFExport41;
    TReportHTMLExport* frHTMExport41;
    TReportCSVExport* frCSVExport41;
    TReportPDFExport* frTNPDFExport1;
    TFrPrintGrid* FrPrintGrid1;
    TVexLRHelper* VexLRHelper1;
    TMenuItem* NFormConsulta1;
    TMenuItem* Diseo1;

    // New virtual methods.
    // The parameter table of the dataset's statement, with its input fields; nothing for a
    // dataset without a statement or without parameters.
    virtual void CrearParametros(TDataSet* DataSet);
    // The report's design: read from its record once, written back when it changed.
    virtual void CargarDiseno();
    virtual void GuardarDiseno();
    virtual void SetCodInforme(const QString& code);
    // A new report record for the window's command or window code.
    virtual void CrearInforme();

    // Overridden.
    void FormCreate() override;
    void SetCode(const QString& text) override;
    void AccionDiferida(TVexMessageEvent* message) override;
    QString GetTitulo() override;
    void DoAbrirDatasets() override;
    void RefrescarDetalles(TDataSet* DataSet) override;
    TDataSet* CrearDataset(const QString& SQL, const QString& Tabla, const QString& Nombre,
                           bool SoloLectura, int Zona, int TipoForm, int Nivel,
                           const QString& SQLInsert, const QString& SQLDelete,
                           const QString& SQLUpdate, const QString& SQLRefresh,
                           const QString& SQLPrint = QString()) override;
    void AplicarFiltros(TDataSet* DataSet) override;
    void LimpiarListas() override;
    void Imprimir(bool Directo) override;
    // The report prepared again, as for printing, then exported to the file through the
    // filter. The preview's own export keeps the pages it shows.
    void ExportarInforme(TReportExportFilter& Filtro, const QString& Fichero);
    void AbrirDataset(TDataSet* DataSet) override;
    // A changed design is offered for saving before anything closes.
    bool CloseQuery() override;

    // Handlers.
    void FormShow();
    void BtnAceptarClick(QObject* Sender);
    void Ordenarasc1Click(QObject* Sender);
    void Exportar1Click(QObject* Sender);
    void CabAfterPost(TDataSet* DataSet);
    void Diseo1Click(QObject* Sender);

    // The window's state: parameter tables and their sources (owned), the opener's values
    // by field position, and the opener's field descriptions (a copy).
    const QList<QPointer<TVexMemoryTable>>& TablasParametros() const { return tablas_; }
    const QList<QPointer<TVexDataSource>>& FuentesParametros() const { return fuentes_; }
    const QList<QVariant>& ValoresParametros() const { return valores_; }
    void SetValoresParametros(const QList<QVariant>& valores) { valores_ = valores; }
    TDicInterno* Diccionario() const { return dic_.get(); }

    // The report's state: its record's code, the window that asked for it, the design flags
    // and the links made for the datasets opened (owned).
    const QString& CodInforme() const { return codInforme_; }
    const QString& CodFormOrigen() const { return codFormOrigen_; }
    bool DisenoCargado() const { return disenoCargado_; }
    bool DisenoCambiado() const { return disenoCambiado_; }
    bool DisenoVacio() const { return disenoVacio_; }
    const QList<QPointer<TfrDBDataSet>>& EnlacesInforme() const { return enlaces_; }

protected:
    void DoShow() override;

private:
    void VaciarParametros();
    TDataSet* PrimerDatasetNivel1();
    void AbrirNivel1SiCerrado();
    QVariant ValorParametro(int indice, TField* field, bool& dado);
    // The report side (unitformconsulta/informe.cpp).
    void CrearComponentesInforme();
    void VaciarInforme();
    void BuscarInforme(const QString& text);
    int IdComando() const;
    void DisenoIlegible(const QString& reason);
    // Opens the query when closed, loads the design and prepares the pages.
    void PrepararInforme();
    void ImprimirPreparado();

    QList<QPointer<TfrDBDataSet>> enlaces_;
    QString codInforme_;
    QString codFormOrigen_;
    bool disenoCargado_ = false;
    bool disenoCambiado_ = false;
    bool disenoVacio_ = true;

    QList<QPointer<TVexMemoryTable>> tablas_;
    QList<QPointer<TVexDataSource>> fuentes_;
    QList<QVariant> valores_;
    std::unique_ptr<TDicInterno> dic_;
};

// Opens a query window from another framework window: a bare table, view or procedure name
// as the text's first word is taken as its NOMBRE_TABLA; with a report code the window's
// code starts with its INFORME pair. The values go to the parameters by field position;
// the dictionary (or null) is copied.
TForm* GenFormConsulta(TForm* owner, const QString& codInforme, const QString& texto,
                       const QList<QVariant>& valores, bool deshabilitar, TDicInterno* dic);
