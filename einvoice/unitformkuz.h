#pragma once

#include "platform/forms/choosers.h"
#include "shell/unitformcablindet.h"

#include <QString>

#include <array>
#include <optional>

class TDMKuz;
struct ExchangeResult;
class TMenuItem;

// The documents window: the electronic documents the database prepared from the ERP's
// invoices, each header with its lines and their detail tables, and the operations on the
// current document: import for a date range, confirm, send, save its XML, ask for its
// acceptance and list its exchanges.
class TFormKuz : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormKuz(QWidget* owner = nullptr);
    ~TFormKuz() override;

    // Indexed by DocType: the send's X-REF-DOCUMENTTYPE value, the title, the question's phrase.
    static const std::array<QString, 6> DocTypeHeaderValues;
    static const std::array<QString, 6> DocTypeTitles;
    static const std::array<QString, 6> DocTypePhrases;

    // Kind of the current document (0 none, 1 invoice, 2 credit note, 3 debit note, 4
    // support document, 5 adjustment note), set by RefrescarDetalles.
    int DocType = 0;
    // The numbers of the current header row as CabAfterScroll took them.
    QString NroFacturaVexor;
    QString NroFcVexor;
    QString NroDocDian;

    // Components.
    TVexIBDataSet* LinNotificaciones;
    TVexIBDataSet* LinImpRet;
    TVexIBDataSet* LinDtoCargo;
    TVexIBDataSet* LinItemsAdic;
    TVexIBDataSet* DetImpRe;
    TVexIBDataSet* DetDtoCargo;
    TVexDataSource* DSLinNotificaciones;
    TVexDataSource* DSLinImpRet;
    TVexDataSource* DSLinDtoCargo;
    TVexDataSource* DSLinItemsAdic;
    TVexDataSource* DSDetImpRe;
    TVexDataSource* DSDetDtoCargo;
    TTabSheet* TSCabEmisor;
    TTabSheet* TSCabCliente;
    TTabSheet* TSCliente2;
    TTabSheet* TSCabImportes;
    TTabSheet* TSCabNumeracion;
    TTabSheet* TSCabCambio;
    TTabSheet* TSCabObservaciones;
    TTabSheet* TSCabControl;
    TTabSheet* TSCabResultado;
    TTabSheet* TSLinNotificaciones;
    TTabSheet* TSLinImpRet;
    TTabSheet* TSLinDtoCargo;
    TTabSheet* TSLinItemsAdic;
    TTabSheet* TSDetImpRe;
    TTabSheet* TSDetDtoCargo;
    TMenuItem* Enviar1;
    TMenuItem* Guardarxml1;
    TMenuItem* Registro1N1;
    TMenuItem* Consultaraceptacion;
    TMenuItem* Resultados1;
    TFileChoice SaveDlgXML;

    // Overridden.
    void FormCreate() override;
    void DespuesDeCrear() override;
    void AsignarParametros(TDataSet* DataSet) override;
    void RefrescarDetalles(TDataSet* DataSet) override;

    // Handlers.
    void FormPonerTitulo(QObject* Sender);
    void PCLinChange(QObject* Sender);
    void Calcular1Click(QObject* Sender);
    void Confirmar1Click(QObject* Sender);
    void Enviar1Click(QObject* Sender);
    void Guardarxml1Click(QObject* Sender);
    void ConsultaraceptacionClick(QObject* Sender);
    void Resultados1Click(QObject* Sender);
    void CabAfterScroll(TDataSet* DataSet);
    void CabAfterOpen(TDataSet* DataSet);
    void CabAfterPost(TDataSet* DataSet);
    void CabInicRegistro(QObject* Sender);
    void AbrirUrlCampo(QObject* Sender);

    // The window's company module; raises when it is not the e-invoicing one.
    TDMKuz& Kuz();
    // Cab is open and not empty.
    bool HayDocumento() const;

private:
    void BuildDataSets();
    void BuildHeaderPages();
    void BuildLinePages();
    void BuildMenu();
    TMenuItem* AddRecordItem(const QString& name, const QString& caption, int shortCut,
                             void (TFormKuz::*handler)(QObject*));
    QString CabText(const QString& column) const;
    void RefrescarCab();
    void CommitModule();
    // The newest exchange row of the current document, if any.
    std::optional<qint64> NewestExchange();
    // Opens the results window on the exchange row.
    void MostrarResultado(qint64 id);
    // After a call: the module's transaction committed, the list refreshed, the exchange
    // shown; a failed call then raises "Envío error con estado " + code + " - " + text.
    void MostrarLlamada(const ExchangeResult& result);
};
