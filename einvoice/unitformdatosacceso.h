#pragma once

#include "shell/unitformcablindet.h"

class TVexDBCheckBox;

// The access data of the provider's service, one set per row; the login password and the
// keys show as "*" except to SYSDBA.
class TFormDatosAcceso : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormDatosAcceso(QWidget* owner = nullptr);
    ~TFormDatosAcceso() override;

    TTabSheet* TSCabConexion;
    TVexDBCheckBox* DBCBEsPrueba;

    void CabAfterOpen(TDataSet* DataSet);
    void CabAfterPost(TDataSet* DataSet);
};
