/*
 * Shows one record turned on its side, a row for each field, in a grid over an in-memory table.
 * The constructor only builds the empty table, its data source and the grid. CrearDlgZoom opens
 * the table and copies the fields into it as text, so the dialog holds a snapshot and editing the
 * grid does not touch the source dataset. MostrarRegistro wraps that in a modal call.
 */
#include "shell/unitdlgzoom.h"

#include "controls/VexorUtilsWin.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"

namespace {

// The size limits the stored text, while the width only sets how wide the column shows: 60 and 20
// for the name.
TField* NuevoCampo(TVexMemoryTable* table, const QString& name, int size, const QString& label,
                   int width) {
    TField* field = table->FieldDefs().Add(name, ftString, size)->CreateField(table);
    field->SetDisplayLabel(label);
    field->SetDisplayWidth(width);
    return field;
}

QString TituloZoom(TDataSet* dataSet) {
    // The cast gives null for other kinds of dataset, which are titled by their table name instead
    // of their SQL.
    if (auto* query = qobject_cast<TIBQuery*>(dataSet))
        return query->SQL()->ToQStringList().join(QString());
    return GetDataSetTableName(dataSet);
}

} // namespace

TDlgZoom::TDlgZoom(QWidget* owner) : TDlgBase(owner) {
    SetCaption(QStringLiteral("Zoom"));
    SetBorderStyle(bsSizeable);
    PanelTop->hide();
    PanelLeft->hide();
    PanelRight->hide();
    Lista = new TVexMemoryTable(this);
    Lista->setObjectName(QStringLiteral("Lista"));
    ListaNomCampo = NuevoCampo(Lista, QStringLiteral("NomCampo"), 60, QStringLiteral("Nombre"), 20);
    ListaContCampo =
        NuevoCampo(Lista, QStringLiteral("ContCampo"), 120, QStringLiteral("Valor"), 30);
    ListaNomInt =
        NuevoCampo(Lista, QStringLiteral("NomInt"), 60, QStringLiteral("Nombre interno"), 20);
    DS = new TVexDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->SetDataSet(Lista);
    VexDBGrid1 = new TVexDBGrid(PanelCenter);
    VexDBGrid1->setObjectName(QStringLiteral("VexDBGrid1"));
    VexDBGrid1->SetOptions(VexDBGrid1->Options() | dgFillColumns);
    VexDBGrid1->SetDataSource(DS);
    SetAlign(VexDBGrid1, alClient);
}

TDlgZoom::~TDlgZoom() {
    ReleaseData();
}

TDlgZoom* CrearDlgZoom(TDataSet* DataSet) {
    TDlgZoom* dlg = CreateForm<TDlgZoom>(GetOwnerForm(DataSet));
    // The caller gets no pointer if filling fails, so the dialog is deleted here before the
    // exception goes on.
    try {
        dlg->SetCaption(QStringLiteral("Zoom - ") + TituloZoom(DataSet));
        TVexMemoryTable* lista = dlg->Lista;
        lista->Open();
        for (TField* field : DataSet->Fields()) {
            lista->Append();
            // The cuts at 60, 120 and 60 match the sizes given to the fields in the constructor;
            // change both together.
            dlg->ListaNomCampo->SetAsString(field->DisplayLabel().left(60));
            dlg->ListaContCampo->SetAsString(field->Text().left(120));
            dlg->ListaNomInt->SetAsString(field->FieldName().left(60));
            lista->Post();
        }
        lista->First();
    } catch (...) {
        delete dlg;
        throw;
    }
    return dlg;
}

void MostrarRegistro(TDataSet* DataSet) {
    // The guard holds the dialog for the length of this call, so nothing may keep a pointer to it
    // afterwards.
    const TDialogGuard<TDlgZoom> dlg(CrearDlgZoom(DataSet));
    dlg->ShowModal();
}
