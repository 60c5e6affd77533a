#pragma once

#include "shell/unitformcablindet.h"

class TTabSheet;
class TVexDBEdit;
class TVexDBMemo;

// The form catalogue editor: the windows of an application (Z_FORM), their tabs, their
// datasets with the statements and the fields of each dataset.
class TFormDesigner : public TFormCabLinDet {
    Q_OBJECT

public:
    explicit TFormDesigner(QWidget* owner = nullptr);
    ~TFormDesigner() override;

    TVexIBDataSet* LinTabla;
    TVexDataSource* DSLinTabla;
    TTabSheet* TSCabDescripcion;
    TTabSheet* TSLinTabla;
    TVexDBGrid* GridLinTabla;
    TTabSheet* TSDetSQLPrint;
    TVexDBMemo* MemoSQLPrint;

    void CabAfterOpen(TDataSet* DataSet);
    void AsignarParametros(TDataSet* DataSet) override;

    // The application whose windows are listed: the code's COD_APLICACION, else the company
    // module's.
    QString Aplicacion() const;

private:
    void BuildHeader();
    void BuildLines();
    void BuildDetail();
    void SetStatements();
    TTabSheet* NewPage(TPageControl* pages, const QString& name, const QString& caption);
    TVexDBMemo* NewMemo(TTabSheet* page, TDataSource* source, const QString& field);
};
