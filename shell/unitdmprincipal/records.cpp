// The action handlers for records, windows, grids and navigation.
#include "shell/unitdmprincipal.h"

#include "controls/VexorUtilsWin.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "controls/vexmessages.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPageControl.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdlgzoom.h"
#include "shell/unitdmprincipal/context.h"
#include "shell/unitformbase.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformseltab.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// Restores a data source's AutoPost on every path.
class TAutoPostApagado {
public:
    // A source that is not a TVexDataSource leaves source_ null, and the guard then does nothing
    // at either end.
    explicit TAutoPostApagado(TDataSource* source)
        : source_(qobject_cast<TVexDataSource*>(source)) {
        if (source_) {
            previo_ = source_->AutoPost();
            source_->SetAutoPost(false);
        }
    }
    ~TAutoPostApagado() {
        if (source_)
            source_->SetAutoPost(previo_);
    }
    TAutoPostApagado(const TAutoPostApagado&) = delete;
    TAutoPostApagado& operator=(const TAutoPostApagado&) = delete;

private:
    // Not owned: the data source has to outlive the guard.
    TVexDataSource* source_;
    bool previo_ = false;
};

// Null for a read-only tree as well as for any other control, so callers need a single test before
// inserting a node.
TVexDBTreeView* ArbolEditable(QWidget* control) {
    auto* tree = qobject_cast<TVexDBTreeView*>(control);
    return tree && !tree->ReadOnly() ? tree : nullptr;
}

// The previous or next page whose tab shows, round the end.
int PaginaVisible(TPageControl* pages, int desde, bool siguiente) {
    // The search stops after n - 1 steps, so it never offers the starting page. With one page, or
    // no other visible tab, the result is -1.
    const int n = pages->PageCount();
    for (int paso = 1; paso < n; ++paso) {
        // C++ keeps the sign in %, hence the added n. Going back from page 0 of 4, -1 % 4 is -1,
        // plus 4 is 3, so the last page comes up; going on from page 3, 4 % 4 gives 0.
        const int i = ((desde + (siguiente ? paso : -paso)) % n + n) % n;
        if (pages->isTabVisible(i))
            return i;
    }
    return -1;
}

} // namespace

// The handlers that get a source from here use its DataSet() without a further check, so a source
// that DataSetActivo rejects has to come back as null.
TDataSource* TDMPrincipal::DataSourceAbierto() {
    TDataSource* source = GetDataSourceActivo();
    return DataSetActivo(source) ? source : nullptr;
}

void TDMPrincipal::DBInsertarExecute(QObject*) {
    // The list is hidden before the active control is read, so the checks below see whichever
    // control is active afterwards.
    if (auto* window = qobject_cast<TFormCabLinDet*>(GetVentanaActiva()))
        window->SetListaVisible(false);
    QWidget* control = GetControlActivo();
    if (!control)
        return;
    // A tree is handled entirely here. A read-only one returns without doing anything, instead of
    // falling through to a plain insert on its dataset.
    if (qobject_cast<TVexDBTreeView*>(control)) {
        if (TVexDBTreeView* tree = ArbolEditable(control)) {
            tree->InsertarNodo(-2, -2, false, QVariant(), QString());
            AccionEjecutada = true;
        }
        return;
    }
    TDataSource* source = GetDataSourceActivo();
    TField* field = CampoActivo();
    if (RejillaSinInsercion(control) || !source || !source->DataSet() || !field)
        return;
    TDataSet* dataSet = source->DataSet();
    auto* vexDataSet = qobject_cast<TVexIBDataSet*>(dataSet);
    if (vexDataSet)
        vexDataSet->SetInsercionManual(true);
    // A value still being edited is dealt with before the selection or focus moves and before
    // Insert leaves the current record.
    if (InEditState(dataSet))
        TVexDataSource::PostFieldIfNeeded(field, nullptr);
    // Entry of the new record starts at the first column of the grid, or at the first field
    // control outside a grid.
    if (TVexDBGrid* grid = ComoRejilla(control))
        grid->SetSelectedIndex(0);
    else
        IrAPrimerCampo(control);
    {
        // AutoPost is off only for this block. The guard puts the old value back at the closing
        // brace, also when Insert or Post raises.
        TAutoPostApagado autoPost(source);
        dataSet->Insert();
        // With ClaveAuto the new record is stored at once instead of staying in insert state. The
        // state is tested again because Insert may not have left the dataset editing.
        if (vexDataSet && vexDataSet->ClaveAuto() && InEditState(dataSet))
            dataSet->Post();
    }
    AccionEjecutada = true;
}

void TDMPrincipal::DBInsertarHijoExecute(QObject*) {
    if (TVexDBTreeView* tree = ArbolEditable(GetControlActivo())) {
        // The same call as for a tree in DBInsertarExecute, except that the third argument is
        // true.
        tree->InsertarNodo(-2, -2, true, QVariant(), QString());
        AccionEjecutada = true;
    }
}

void TDMPrincipal::DBBorrarExecute(QObject*) {
    QWidget* control = GetControlActivo();
    TDataSource* source = DataSourceAbierto();
    // Only a read-only framework grid blocks the deletion here; other controls pass this test.
    if (RejillaSoloLectura(control) || !source)
        return;
    // The record is the one current now: leaving the control for the box may end an insert
    // (the grid cancels an untouched one) and leave the cursor on a record nobody chose.
    TDataSet* dataSet = source->DataSet();
    // Both the state and the bookmark are taken before the question, as either may have changed by
    // the time it is answered.
    const bool nuevo = dataSet->State() == dsInsert;
    const TBookmark marca = dataSet->GetBookmark();
    // A yes is not enough for a stored record: it is deleted only if the dataset is still active
    // and on the same bookmark. If the cursor has moved, nothing is deleted and no message is
    // given.
    if (DlgConfirmar(QStringLiteral("¿Eliminar registro?"))) {
        if (nuevo)
            dataSet->Cancel(); // a new record is dropped; nothing stored goes
        else if (dataSet->Active() && dataSet->GetBookmark() == marca)
            dataSet->Delete();
        // The question took the focus away, so it goes back to the control that had it. This
        // happens only after a yes.
        if (control)
            control->setFocus();
    }
    AccionEjecutada = true;
}

void TDMPrincipal::DBPrimeroExecute(QObject*) {
    if (TDataSource* source = DataSourceAbierto()) {
        source->DataSet()->First();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::DBAnteriorExecute(QObject*) {
    if (TDataSource* source = DataSourceAbierto()) {
        source->DataSet()->Prior();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::DBSiguienteExecute(QObject*) {
    if (TDataSource* source = DataSourceAbierto()) {
        source->DataSet()->Next();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::DBUltimoExecute(QObject*) {
    if (TDataSource* source = DataSourceAbierto()) {
        source->DataSet()->Last();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::DBListaExecute(QObject*) {
    TForm* window = GetVentanaActiva();
    if (auto* cabLinDet = qobject_cast<TFormCabLinDet*>(window)) {
        cabLinDet->SetListaVisible(!cabLinDet->GetListaVisible());
        AccionEjecutada = true;
    } else if (qobject_cast<TFormBase*>(window)) {
        // The result is assigned, so a null from MostrarLista sets AccionEjecutada to false rather
        // than leaving it alone.
        AccionEjecutada = MostrarLista(window) != nullptr;
    }
}

void TDMPrincipal::Ojear(bool filtrar) {
    TField* field = CampoActivo();
    auto* window = qobject_cast<TFormBase*>(GetVentanaActiva());
    if (!field || !window)
        return;
    // Text typed but not yet in the field is passed along only if the edit was modified, is not
    // blank and the dataset is being edited. Otherwise EjecutarOjear receives an empty text.
    // Trimming serves the blank test only: " ab" is passed with its leading space.
    QString texto;
    auto* edit = qobject_cast<QLineEdit*>(window->ActiveControl());
    if (edit && edit->isModified() && !edit->text().trimmed().isEmpty() &&
        InEditState(field->DataSet()))
        texto = edit->text();
    AccionEjecutada = EjecutarOjear(window, field, filtrar, texto);
}

void TDMPrincipal::DBOjearExecute(QObject*) {
    Ojear(false);
}

void TDMPrincipal::DBOjearFiltrarExecute(QObject*) {
    Ojear(true);
}

void TDMPrincipal::Ordenar(bool ascendente) {
    auto* source = qobject_cast<TVexDataSource*>(GetDataSourceActivo());
    TField* field = CampoActivo();
    if (!source || !field || field->FieldName().isEmpty())
        return;
    // A failed post raises here, so the order is not changed while the record still has an edit
    // that could not be stored.
    GrabarCambioPendiente(source->DataSet());
    source->AddOrden(field->FieldName(), ascendente);
    AccionEjecutada = true;
}

void TDMPrincipal::DBOrdenarASCExecute(QObject*) {
    Ordenar(true);
}

void TDMPrincipal::DBOrdenarDESCExecute(QObject*) {
    Ordenar(false);
}

void TDMPrincipal::DBOrdenarCLEARExecute(QObject*) {
    if (auto* source = qobject_cast<TVexDataSource*>(GetDataSourceActivo())) {
        source->ClearOrden();
        AccionEjecutada = true;
    }
}

// Escape works in two stages: while a record is being edited it cancels only that edit, and with
// no edit pending it cancels the window through CancelarExecute.
void TDMPrincipal::DBEscapeExecute(QObject* Sender) {
    TDataSource* source = DataSourceAbierto();
    if (source && InEditState(source->DataSet())) {
        source->DataSet()->Cancel();
        AccionEjecutada = true;
        return;
    }
    CancelarExecute(Sender);
}

void TDMPrincipal::DBInfoRegistroExecute(QObject*) {
    if (TDataSource* source = DataSourceAbierto()) {
        MostrarRegistro(source->DataSet());
        AccionEjecutada = true;
    }
}

void TDMPrincipal::DBFichaExecute(QObject*) {
    TField* field = CampoActivo();
    // Stays empty when the field is null, is of neither type or has no handler of its own. The
    // request then goes to the main form as a vmFieldCard message.
    TNotifyEvent ficha;
    if (auto* text = qobject_cast<TVexIBStringField*>(field))
        ficha = text->GetOnFicha();
    else if (auto* memo = qobject_cast<TVexIBMemoField*>(field))
        ficha = memo->GetOnFicha();
    if (ficha)
        ficha(field);
    else if (QWidget* main = Application()->MainForm())
        PostVexMessage(main, new TVexMessageEvent(vmFieldCard));
    AccionEjecutada = true;
}

void TDMPrincipal::DBCopiarAnteriorExecute(QObject*) {
    if (TVexDBGrid* grid = ComoRejilla(GetControlActivo())) {
        grid->CopiarAnterior();
        AccionEjecutada = true;
    }
}

// Closes the main window as its close button does: the other windows close first, with
// their edits posted, and one that cannot post keeps the program open. Asking Qt to quit
// instead asked the windows in no set order and gave up at the first one that was not the
// main window.
void TDMPrincipal::SalirExecute(QObject*) {
    if (TForm* principal = Application()->MainForm())
        principal->Close();
    AccionEjecutada = true;
}

void TDMPrincipal::AceptarExecute(QObject*) {
    if (auto* window = qobject_cast<TFormBase*>(GetVentanaActiva())) {
        window->Aceptar();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::CancelarExecute(QObject*) {
    if (auto* window = qobject_cast<TFormBase*>(GetVentanaActiva())) {
        window->Cancelar();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::ImprimirExecute(QObject*) {
    if (auto* window = qobject_cast<TFormCabLinDet*>(GetVentanaActiva())) {
        window->Imprimir(true);
        AccionEjecutada = true;
    }
}

// The same call as in ImprimirExecute with false instead of true. In both, a window that is not a
// TFormCabLinDet leaves AccionEjecutada as it was.
void TDMPrincipal::PreliminarExecute(QObject*) {
    if (auto* window = qobject_cast<TFormCabLinDet*>(GetVentanaActiva())) {
        window->Imprimir(false);
        AccionEjecutada = true;
    }
}

void TDMPrincipal::CambiarPestana(bool siguiente) {
    QWidget* control = GetControlActivo();
    // The page is sought only as the control's direct parent; for a control with any other parent,
    // nothing happens.
    auto* page = control ? qobject_cast<TTabSheet*>(control->parentWidget()) : nullptr;
    TPageControl* pages = page ? page->PageControl() : nullptr;
    if (!pages)
        return;
    const int index = PaginaVisible(pages, page->PageIndex(), siguiente);
    if (index < 0)
        return;
    // The page is made active first, so that its first control is on a visible page when it is
    // given the focus.
    pages->SetActivePageIndex(index);
    EnfocarPrimerControl(pages->Pages(index));
    AccionEjecutada = true;
}

void TDMPrincipal::NavCtrlPgDownExecute(QObject*) {
    CambiarPestana(true);
}

void TDMPrincipal::NavCtrlPgUpExecute(QObject*) {
    CambiarPestana(false);
}

// The navigation function's result becomes AccionEjecutada, so a false clears it. With no active
// control the flag keeps its value.
void TDMPrincipal::Navegar(bool (*navegar)(QWidget*)) {
    if (QWidget* control = GetControlActivo())
        AccionEjecutada = navegar(control);
}

void TDMPrincipal::NavAbajoExecute(QObject*) {
    Navegar(NavegarAbajo);
}

void TDMPrincipal::NavArribaExecute(QObject*) {
    Navegar(NavegarArriba);
}

void TDMPrincipal::NavIzquierdaExecute(QObject*) {
    Navegar(NavegarIzquierda);
}

void TDMPrincipal::NavDerechaExecute(QObject*) {
    Navegar(NavegarDerecha);
}

void TDMPrincipal::NavIntroExecute(QObject*) {
    QWidget* control = GetControlActivo();
    // A push button is clicked instead of being left, so Enter works as its trigger; any other
    // control goes to NavegarIntro, whose result says whether the key was used.
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->click();
        AccionEjecutada = true;
    } else if (control) {
        AccionEjecutada = NavegarIntro(control);
    }
}

// Like the two handlers below, it acts only when the focused control is a framework grid, and
// otherwise leaves AccionEjecutada untouched.
void TDMPrincipal::GridBuscarExecute(QObject*) {
    if (TVexDBGrid* grid = ComoRejilla(GetControlActivo())) {
        grid->ShowFindDialog();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::GridFiltrarRapidoExecute(QObject*) {
    if (TVexDBGrid* grid = ComoRejilla(GetControlActivo())) {
        grid->MostrarFiltroRapido();
        AccionEjecutada = true;
    }
}

void TDMPrincipal::GridColumnasExecute(QObject*) {
    if (TVexDBGrid* grid = ComoRejilla(GetControlActivo())) {
        grid->ShowColumnsDialog();
        AccionEjecutada = true;
    }
}
