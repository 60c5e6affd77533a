#pragma once

#include "shell/unitformcablindet.h"

class TMenuItem;
class TSplitter;
class TVexDBGrid;

// The data dictionary editor: the tables of Z_DIC_TABLAS above, their fields below. It
// writes the dictionary's texts as a script, opens the table or procedure of a row, and
// opens the numbering window on the row's table.
class TFormDicInterno : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormDicInterno(QWidget* owner = nullptr);
    ~TFormDicInterno() override;

    TVexDBGrid* GridCabGeneral;
    TSplitter* Splitter1;
    TMenuItem* Numeraciones1;

    // "Generar script": the script on the clipboard.
    void Calcular1Click(QObject* Sender);
    // "Abrir": the current row's table (read-only, as a grid) or procedure.
    void Confirmar1Click(QObject* Sender);
    void Numeraciones1Click(QObject* Sender);
    void XMLPropStorageRestoreProperties(QObject* Sender) override;
    void OrganizarPaneles() override;

    // The script of the whole dictionary (both datasets left at their end).
    QString GenerarScript();

protected:
    void CollectStateValues(TXMLPropStorage::Values& values) override;

private:
    // Holds a record: open and not empty.
    bool CabConRegistro() const;
};
