#pragma once

#include "shell/unitformcablindet.h"

// The issuer's data: one row, added when the table is empty.
class TFormDatosEmisor : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormDatosEmisor(QWidget* owner = nullptr);
    ~TFormDatosEmisor() override;

    TTabSheet* TSCabSoftware;

    void CabAfterOpen(TDataSet* DataSet);
};
