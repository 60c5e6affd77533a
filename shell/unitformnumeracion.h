#pragma once

#include "shell/unitformcablindet.h"

class TVexDBEdit;

// The document numbering counters: the numbered tables above, below the counters of the
// connected company and simulation level for the table the header stands on.
class TFormNumeracion : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormNumeracion(QWidget* owner = nullptr);
    ~TFormNumeracion() override;

    TVexDBEdit* EdTABLA;
    TVexDBEdit* EdRECTIFICATIVO;
    TVexDBEdit* EdCOD_SISTEMA;

    void FormAbrirDataset(TDataSet* DataSet, bool& Abrir);
    void CabAfterOpen(TDataSet*) {}
    void LinAfterOpen(TDataSet* DataSet);
    void LinInicRegistro(TDataSet* DataSet);

private:
    bool CabConRegistro() const;
    void AbrirLineas();
};
