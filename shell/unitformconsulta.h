#pragma once

#include "shell/unitformcablindet.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class TDicInterno;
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

    // New virtual methods.
    // The parameter table of the dataset's statement, with its input fields; nothing for a
    // dataset without a statement or without parameters.
    virtual void CrearParametros(TDataSet* DataSet);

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

    // Handlers.
    void FormShow();
    void BtnAceptarClick(QObject* Sender);
    void Ordenarasc1Click(QObject* Sender);
    void Exportar1Click(QObject* Sender);
    void CabAfterPost(TDataSet* DataSet);

    // The window's state: parameter tables and their sources (owned), the opener's values
    // by field position, and the opener's field descriptions (a copy).
    const QList<QPointer<TVexMemoryTable>>& TablasParametros() const { return tablas_; }
    const QList<QPointer<TVexDataSource>>& FuentesParametros() const { return fuentes_; }
    const QList<QVariant>& ValoresParametros() const { return valores_; }
    void SetValoresParametros(const QList<QVariant>& valores) { valores_ = valores; }
    TDicInterno* Diccionario() const { return dic_.get(); }

protected:
    void DoShow() override;

private:
    void VaciarParametros();
    TDataSet* PrimerDatasetNivel1();
    void AbrirNivel1SiCerrado();
    QVariant ValorParametro(int indice, TField* field, bool& dado);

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
