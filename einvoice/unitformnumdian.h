#pragma once

#include "shell/unitformcablindet.h"

// The numbering ranges the tax authority authorised.
class TFormNumDian : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormNumDian(QWidget* owner = nullptr);
    ~TFormNumDian() override;

    void Confirmar1Click(QObject* Sender);
    void CabAfterOpen(TDataSet* DataSet);
};
