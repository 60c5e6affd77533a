#pragma once

#include "shell/unitformcablindet.h"

class TVexDBGrid;

// The order of a report's rows: the rows of Z_PROC_ORDENACION of one procedure and one set
// of parameters (the code's NOMBRE_PROC and STRID_PARAMS); only ORDEN can be changed, and
// a change shows the new order at once.
class TFormProcOrdenacion : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormProcOrdenacion(QWidget* owner = nullptr);
    ~TFormProcOrdenacion() override;

    TVexDBGrid* GridCabGeneral;

    void FormCreate() override;
    void SetCode(const QString& text) override;
    void AsignarParametros(TDataSet* DataSet) override;
    void AplicarFiltros(TDataSet* DataSet) override;

    void CabAfterPost(TDataSet* DataSet);

private:
    void CabAfterOpen(TDataSet* DataSet);
};
