/*
 * Lists a data source's filters in an editable two-column grid and writes the edited rows back.
 * MostrarFiltros fills the grid through MostrarFiltrosDe, runs the dialog and, on OK, calls
 * AplicarFiltros. The grid holds the visible text, while filas_ holds the field name and original
 * condition behind each row. Both must keep the same number of rows, titles and the free last row
 * included.
 */
#include "shell/unitdlgfiltros.h"

#include "controls/VexorUtilsWin.h"
#include "data/filterflags.h"
#include "data/vexdatasource.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/grids/TStringGrid.h"

TDlgFiltros::TDlgFiltros(QWidget* owner) : TDlgBase(owner) {
    PanelTop->hide();
    PanelLeft->hide();
    PanelRight->hide();
    Lista = new TStringGrid(PanelCenter);
    Lista->setObjectName(QStringLiteral("Lista"));
    Lista->SetColCount(2);
    Lista->SetRowCount(2);
    Lista->SetColWidths(0, 222);
    Lista->SetColWidths(1, 223);
    Lista->SetAutoFillColumns(true);
    Lista->OnSetEditText = [this](int col, int row, const QString& text) {
        ListaSetEditText(col, row, text);
    };
    SetAlign(Lista, alClient);
    // Two records for the two starting rows: the titles and the free row.
    filas_.resize(2);
}

// Writes into the free last row and opens a new one. From 2 rows, row 1 is filled, the grid grows
// to 3, and inserting at 1 pushes the free record down to 2.
void TDlgFiltros::AnadirFila(const TFila& fila, const QString& etiqueta, const QString& condicion) {
    const int row = Lista->RowCount() - 1;
    Lista->SetRowCount(row + 2);
    filas_.insert(row, fila);
    Lista->SetCells(0, row, etiqueta);
    Lista->SetCells(1, row, condicion);
}

void TDlgFiltros::MostrarFiltrosDe(TVexDataSource* DataSource) {
    TDataSet* dataSet = DataSource->DataSet();
    QStringList etiquetas;
    campos_.clear();
    for (TField* field : dataSet->Fields()) {
        campos_.append(field);
        etiquetas << field->DisplayLabel();
    }
    Lista->SetPickList(0, etiquetas);
    Lista->SetCells(0, 0, QStringLiteral("Campo"));
    Lista->SetCells(1, 0, QStringLiteral("Filtro"));
    const TStringList* filtros = DataSource->FiltroList();
    for (int i = 0; i < filtros->Count(); ++i) {
        const QString nombre = filtros->Names(i);
        const QString condicion = filtros->ValueFromIndex(i);
        const TField* field = dataSet->FindField(nombre);
        AnadirFila(TFila{nombre, condicion, filtros->Objects(i) == FilterLiteralObject()},
                   field ? field->DisplayLabel() : nombre, condicion);
    }
}

QString TDlgFiltros::CampoDeEtiqueta(int ARow, const QString& Value) const {
    // The pick index comes first because two fields can share a label; typed text takes the first
    // field with that label. No match gives an empty name, and AplicarFiltros skips that row.
    const int index = Lista->PickIndex(0, ARow);
    if (index >= 0 && index < campos_.size())
        return campos_[index]->FieldName();
    for (const TField* field : campos_)
        if (field->DisplayLabel() == Value)
            return field->FieldName();
    return QString();
}

void TDlgFiltros::ListaSetEditText(int ACol, int ARow, const QString& Value) {
    if (ARow <= 0 || ARow >= filas_.size())
        return;
    if (ACol == 0) {
        if (Value.isEmpty())
            Lista->SetCells(1, ARow, QString());
        filas_[ARow].Campo = Value.isEmpty() ? QString() : CampoDeEtiqueta(ARow, Value);
    }
    // Text in the last row uses up the free one, so grid and filas_ each grow by one.
    if (ARow == Lista->RowCount() - 1 && !Value.isEmpty()) {
        Lista->SetRowCount(ARow + 2);
        filas_.append(TFila{});
    }
}

void TDlgFiltros::AplicarFiltros(TVexDataSource* DataSource) const {
    // The old filters go first, so a row left without a field loses its filter.
    DataSource->ClearFiltros();
    for (int row = 1; row < Lista->RowCount(); ++row) {
        const TFila& fila = filas_.value(row);
        const QString condicion = Lista->Cells(1, row);
        if (Lista->Cells(0, row).isEmpty() || fila.Campo.isEmpty())
            continue;
        // A value filter shown and left as it was stays a value, not a condition.
        if (fila.Literal && condicion == fila.CondicionOriginal)
            DataSource->AddFiltroLiteral(fila.Campo, condicion);
        else
            DataSource->AddFiltro(fila.Campo, condicion, false, false);
    }
}

void MostrarFiltros(TVexDataSource* DataSource) {
    if (!DataSource || !DataSource->DataSet())
        return;
    const TDialogGuard<TDlgFiltros> dlg(
        CreateForm<TDlgFiltros>(GetOwnerForm(DataSource->DataSet())));
    dlg->SetCaption(QStringLiteral("Filtros"));
    dlg->MostrarFiltrosDe(DataSource);
    if (dlg->ShowModal() == mrOk)
        dlg->AplicarFiltros(DataSource);
}
