#pragma once

#include "shell/unitformcablindet.h"

class TDMKuz;
class TMenuItem;
class TVexDBMemo;

// The exchanges with the provider, newest first, each with its error rows; one exchange can
// be saved to files (what was sent, what came back, the document's XML).
class TFormResultado : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormResultado(QWidget* owner = nullptr);
    ~TFormResultado() override;

    // Components.
    TTabSheet* TSCabResultado;
    TTabSheet* TSCabDatosEnviados;
    TTabSheet* TSCabDatosRecibidos;
    TTabSheet* TSCabComentarios;
    TVexDBMemo* MemoDescripcion;
    TMenuItem* Registro1N1;
    TMenuItem* MenuItem1;
    QString SelDirDlgTitle = QStringLiteral("Seleccionar carpeta");

    // Handlers.
    void CabAfterOpen(TDataSet* DataSet);
    void MenuItem1Click(QObject* Sender);
    void AbrirUrlCampo(QObject* Sender);

private:
    void BuildDataSets();
    void BuildPages();
    void BuildMenu();
    TDMKuz& Kuz();
    QString NroDocDian(const QString& nroDoc);
};

// The entry the opening routines take for this window.
TFormClass FormResultadoClass();
