#pragma once

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/grids/TCustomDBGrid.h"
#include "shell/unitformchild.h"

#include <QPointer>
#include <QString>

// The window that hands a chosen row back to a field: the choice is written when the
// window closes with OK, and the owner's dataset posted once the window is gone.
class TFormSel : public TFormChild {
    Q_OBJECT

public:
    explicit TFormSel(QWidget* owner = nullptr);
    ~TFormSel() override;

    // The field that receives the choice; its dataset and name are remembered with it.
    TField* Campo() const { return campo_; }
    void SetCampo(TField* field);
    TDataSet* DataSetCampo() const { return dataSetCampo_; }
    const QString& NombreCampo() const { return nombreCampo_; }
    // The target, once a choice was written while the owner is a form.
    TField* PendientePost() const { return pendientePost_; }
    // The grid whose selected rows make a multi-selection.
    QPointer<TCustomDBGrid> GridSeleccion;

    void FormCreate() override;
    void FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                     bool& UsarAtajosBD, bool& AnularTecla) override;
    // Writes the chosen row (or rows) into the target field; see docs/formsel.md.
    virtual void AplicarSeleccion();

protected:
    void DoClose(TCloseAction& action) override;

private:
    // The key, parent and level delimiter of a hierarchical look-up (empty: flat).
    struct Niveles {
        QString delim;
        QString clave;
        QString padre;
    };

    // The checks that may refuse the choice; they run before anything closes.
    void ComprobarSeleccion();
    static void ComprobarFila(TDataSet* dataSet);
    // The look-up dataset when the window was not cancelled and it has fields.
    TDataSet* DataSetSeleccion();
    TField* CampoOrigen(TDataSet* dataSet) const;
    bool Multiple() const;
    QString Delimitador() const;
    Niveles NivelesDe(TDataSet* dataSet) const;
    QString ValorFila(TDataSet* dataSet, TField* origen, const Niveles& niveles) const;
    // The selected rows' values in the grid's order, joined; raises when the target
    // field cannot hold them.
    QString TextoMultiple(TDataSet* dataSet, TField* origen);
    TField* PrepararDestino();
    bool OwnerIsForm() const;

    QPointer<TField> campo_;
    QPointer<TDataSet> dataSetCampo_;
    QString nombreCampo_;
    QPointer<TField> pendientePost_;
};

// The error of a row that may not be chosen ("NO_F6" or "S_NO_F6" holding "S").
QString SElementoNoSeleccionable();

// The path of the current row from the root: each level's text of the search field, the
// level delimiter between them. The walk follows the parent field to the row whose key
// field equals it; it stops at a parent that is not found, at a key already met (a ring)
// and after as many steps as the dataset has rows. The dataset is left on the root.
QString RutaDesdeRaiz(TDataSet* dataSet, TField* campo, const QString& delim,
                      const QString& campoClave, const QString& campoPadre);
