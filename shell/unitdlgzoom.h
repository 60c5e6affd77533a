#pragma once

#include "shell/unitdlgbase.h"

class TDataSet;
class TField;
class TVexDBGrid;
class TVexDataSource;
class TVexMemoryTable;

// Every field of one record as a list: label, value and field name.
class TDlgZoom : public TDlgBase {
    Q_OBJECT

public:
    explicit TDlgZoom(QWidget* owner = nullptr);
    ~TDlgZoom() override;

    TVexDBGrid* VexDBGrid1;
    TVexDataSource* DS;
    TVexMemoryTable* Lista;
    TField* ListaNomCampo;
    TField* ListaContCampo;
    TField* ListaNomInt;
};

// The dialog over the current record of the dataset, titled after its query or table; not
// shown yet.
TDlgZoom* CrearDlgZoom(TDataSet* DataSet);
// The same shown modally, and freed.
void MostrarRegistro(TDataSet* DataSet);
