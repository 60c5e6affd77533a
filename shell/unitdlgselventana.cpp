/*
 * Lets the user pick one of the program's other windows from a grid sorted by title. The
 * constructor builds the read-only grid and defines the two columns; the rows are added only when
 * the inherited OnAbrirDatasets event runs, so they show the windows that exist at that moment. A
 * double click accepts the dialog, and the choice is then the current row of the inherited table.
 */
#include "shell/unitdlgselventana.h"

#include "controls/vexdbgrid.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"

#include <QPlainTextEdit>

namespace {

constexpr int kAnchoTexto = 254;
const QString kTitulo = QStringLiteral("VENTANA_TITULO");
const QString kNombre = QStringLiteral("VENTANA_NOMBRE");

} // namespace

TDlgSelVentana::TDlgSelVentana(QWidget* owner) : TDlgInput(owner) {
    SetCaption(QStringLiteral("Seleccionar ventana"));
    SetBorderStyle(bsSizeable);
    SetPosition(poScreenCenter);
    OnAbrirDatasets = [this](QObject* Sender, bool& Abrir) { FormAbrirDatasets(Sender, Abrir); };
    MemoMsg->hide();
    VexDBGrid1 = new TVexDBGrid(PanelCenter);
    VexDBGrid1->setObjectName(QStringLiteral("VexDBGrid1"));
    SetAlign(VexDBGrid1, alClient);
    VexDBGrid1->SetDataSource(DSCab);
    VexDBGrid1->SetReadOnly(true);
    VexDBGrid1->SetOptions(VexDBGrid1->Options() | dgRowSelect | dgFillColumns);
    VexDBGrid1->OnDblClick = [this](QObject* Sender) { VexDBGrid1DblClick(Sender); };
    CrearCampos();
}

TDlgSelVentana::~TDlgSelVentana() {
    ReleaseData();
}

// Has to run before FormAbrirDatasets, which looks both fields up by name.
void TDlgSelVentana::CrearCampos() {
    MTCab->FieldDefs()
        .Add(kTitulo, ftString, kAnchoTexto)
        ->CreateField(MTCab)
        ->SetDisplayLabel(QStringLiteral("Título"));
    // Hidden because the name only identifies the window, which the title cannot do when two
    // windows share a caption.
    MTCab->FieldDefs().Add(kNombre, ftString, kAnchoTexto)->CreateField(MTCab)->SetVisible(false);
}

void TDlgSelVentana::FormAbrirDatasets(QObject*, bool&) {
    MTCab->Open();
    // The grid redraws once, after the sort, instead of after every row.
    MTCab->WithControlsDisabled([this] {
        TField* titulo = MTCab->FieldByName(kTitulo);
        TField* nombre = MTCab->FieldByName(kNombre);
        const QList<TForm*> forms = Screen()->Forms();
        for (const TForm* form : forms) {
            // The screen's list can contain this dialog too, and it is no window to switch to.
            if (form == this)
                continue;
            MTCab->Append();
            titulo->SetAsString(form->Caption());
            nombre->SetAsString(form->objectName());
            MTCab->Post();
        }
        MTCab->SortOnFields(kTitulo);
        // Accepting at once then picks the first title in order, not the row added last.
        MTCab->First();
    });
}

void TDlgSelVentana::VexDBGrid1DblClick(QObject*) {
    Aceptar();
}
