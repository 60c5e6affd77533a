#pragma once

#include "shell/unitdlginput.h"

#include <QPointer>
#include <QString>

class QCheckBox;
class QLineEdit;
class QShowEvent;
class TPanel;
class TStringGrid;
class TStringList;
class TVexBitBtn;
class TField;
class TVexDataSource;

// Asks for the filter of one field, or, behind "...", of every visible field.
class TDlgFiltro : public TDlgInput {
    Q_OBJECT

public:
    explicit TDlgFiltro(QWidget* owner = nullptr);
    ~TDlgFiltro() override;

    // Components.
    TVexBitBtn* VexBitBtn1;
    TPanel* PanelCTop;
    QLabel* LblFiltro;
    QLineEdit* EdtFiltro;
    QCheckBox* CBIgnorar;
    TVexBitBtn* VexBitBtn2;
    TPanel* PanelCBottom;
    TStringGrid* GridFiltros;

    // Fields.
    bool PuedeIgnorar = true;
    bool IgnorarInicial = false;
    TStringList* Filtros;
    QPointer<TVexDataSource> DataSource;
    QString NombreCampo;

    virtual bool GetIgnorar();
    virtual void SetIgnorar(bool Valor);
    virtual void SetPuedeIgnorar(bool Valor);
    virtual void SetTitulo(const QString& Valor);
    QString GetTitulo() override;
    virtual void SetEtiqueta(const QString& Valor);
    virtual QString GetEtiqueta();
    // NAME=value per field asked: the edit's field, or each grid row marked changed. An
    // emptied field comes back with an empty value, so that its filter goes.
    virtual TStringList* GetFiltros();
    virtual void SetNombreCampo(const QString& Valor);
    virtual void SetDataSource(TVexDataSource* Valor);

    void VexBitBtn2Click(QObject* Sender);
    void GridFiltrosValidateEntry(int ACol, int ARow, const QString& OldValue, QString& NewValue);
    void GridFiltrosEditingDone(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void MostrarCondicion();
};

// The dialog for the field of the data source, its case choice as given; not shown yet.
TDlgFiltro* CrearDlgFiltro(TVexDataSource* DataSource, TField* Campo, bool Ignorar);

// Asks for the filter of the field: Lista gets NAME=value lines and Ignorar the case
// choice. The modal result: OK, Yes for "Mostrar todo", Cancel; 0 without a data source,
// dataset, list or such a field.
TModalResult PedirFiltro(TVexDataSource* DataSource, const QString& NombreCampo, TStringList* Lista,
                         bool& Ignorar);
