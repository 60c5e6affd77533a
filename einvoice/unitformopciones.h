#pragma once

#include "shell/unitformcablindet.h"

class TVexDBCheckBox;
class TVexMemoryTable;

// One database row of the options window: the connection text and its access-data code.
struct TFilaBD {
    QString acceso;
    QString codigo;
};

// A stored connection entry that has a company module, and the text the window shows for it.
struct TModuloBD {
    QString entrada;
    QString mostrado;
};

// The stored connection list and codes rebuilt from the window's rows. The rows take, in
// order, the places of the entries that had a company module (an unchanged row gives the
// stored entry back); every other entry stays where it was with its old code; further rows
// are appended; a row without database is dropped with its code. One code per unbracketed
// entry.
struct TListaConexiones {
    QString conexion;
    QString codigos;
};
TListaConexiones ReconstruirConexiones(const QString& Conexion, const QString& Codigos,
                                       const QList<TModuloBD>& ConModulo,
                                       const QList<TFilaBD>& Filas);

// The program's options: the options file in use, the credentials dialog, the trace column
// of this connection's row and the databases with their access-data codes. It edits copies:
// the options change only on accept.
class TFormOpciones : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormOpciones(QWidget* owner = nullptr);
    ~TFormOpciones() override;

    TTabSheet* TSCabDbs;
    TVexDBGrid* DBGridCabBds;
    TVexDBCheckBox* DBCBMostrarLogin;
    TVexMemoryTable* MTCab;
    TVexMemoryTable* MTCabDbs;
    TVexDataSource* DSMTCab;
    TVexDataSource* DSMTCabDbs;
    QString PrimeraClave;
    QString PrimeraBD;

    void FormCreate() override;
    void FormAbrirDataset(TDataSet* DataSet, bool& Abrir);
    void CabAfterOpen(TDataSet* DataSet);
    void MTCabDbsBeforePost(TDataSet* DataSet);
    // The options are stored by the accept only; closing posts the rows and stores nothing.
    bool PostDatasets() override;
    void Aceptar() override;
    // Without a record list to go back to, the cancel closes the window unaccepted.
    void Cancelar() override;

private:
    void LlenarMTCab();
    void LlenarMTCabDbs();
    QList<TFilaBD> FilasMostradas();

    QList<TModuloBD> modulos_;
    bool aceptando_ = false;
};
