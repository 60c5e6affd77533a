/*
 * Hands the row or rows chosen in a look-up window back to the field set by SetCampo. Plain Enter
 * on the grid's first visible column, or any other close, leads to DoClose. That checks the choice
 * while the window can still stay open, runs the inherited close, and then has AplicarSeleccion
 * build the value and write it. The value is one row's field, a path of levels from the root, or
 * the marked rows joined by a delimiter. With a form as owner the target dataset is posted later,
 * through a message the destructor sends; otherwise it is posted at once.
 */
#include "shell/unitformsel.h"

#include "base/exception.h"
#include "base/properties.h"
#include "controls/vexdbgrid.h"
#include "controls/vexmessages.h"
#include "data/vexdbutils/recordhelpers.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/keycodes.h"

#include <QSet>

namespace {

// A null dataset counts as not editing.
bool Editing(const TDataSet* dataSet) {
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

// The first visible field of the dataset, else its first field.
TField* FirstVisibleField(TDataSet* dataSet) {
    for (TField* field : dataSet->Fields())
        if (field->Visible())
            return field;
    return dataSet->FieldCount() > 0 ? dataSet->Fields()[0] : nullptr;
}

void HidePanel(TPanel* panel) {
    panel->hide();
    panel->resize(0, 0);
}

QString SValorNoCabe(const TField* field, int length) {
    return QStringLiteral("El valor elegido para %1 tiene %2 caracteres y el campo admite %3.")
        .arg(field->DisplayName())
        .arg(length)
        .arg(field->Size());
}

} // namespace

QString SElementoNoSeleccionable() {
    return QStringLiteral("Este elemento no puede seleccionarse, pruebe con otro o consulte con "
                          "el administrador de su sistema o con el servicio técnico");
}

QString RutaDesdeRaiz(TDataSet* dataSet, TField* campo, const QString& delim,
                      const QString& campoClave, const QString& campoPadre) {
    TField* padre = dataSet->FindField(campoPadre);
    QString ruta = campo->AsString();
    if (!padre)
        return ruta;
    // The starting row's key goes in first, so a ring leading back to it ends before its text is
    // added twice. With delimiter "/", key 5 "B" under key 1 "A" (null parent) starts as "B",
    // locates 1, becomes "A/B" and stops at the null parent.
    TField* clave = dataSet->FindField(campoClave);
    QSet<QString> vistas;
    if (clave)
        vistas.insert(clave->AsString());
    // A ring of parents would walk for ever: stop at a key met before, and after as many
    // steps as there are rows (every row located was fetched, so a sound tree never
    // reaches that bound).
    int pasos = 0;
    while (!padre->IsNull()) {
        // Copied before Locate moves the row, because padre reads whichever row is current.
        const QVariant valorPadre = padre->Value();
        if (vistas.contains(valorPadre.toString()))
            break;
        vistas.insert(valorPadre.toString());
        if (!dataSet->Locate(campoClave, valorPadre))
            break;
        // Counted after the Locate, which may have fetched more rows. A negative count switches
        // this bound off and leaves the set of met keys to end the walk.
        const int filas = dataSet->RecordCount();
        if (filas >= 0 && ++pasos > filas)
            break;
        ruta = campo->AsString() + delim + ruta;
    }
    return ruta;
}

TFormSel::TFormSel(QWidget* owner) : TFormChild(owner) {
    HidePanel(PanelTop);
    HidePanel(PanelLeft);
    HidePanel(PanelRight);
    PanelCenter->resize(766, 415);
    PanelBottom->show();
}

// pendientePost_ is set once a value was written for an owner that is a form. It is a QPointer, so
// a field destroyed in the meantime reads as null and no message goes out.
TFormSel::~TFormSel() {
    if (pendientePost_ && OwnerIsForm()) {
        auto* message = new TVexMessageEvent(vmPostAfterSelection);
        message->Object = pendientePost_.data();
        PostVexMessage(parentWidget(), message);
    }
}

bool TFormSel::OwnerIsForm() const {
    return qobject_cast<TForm*>(parentWidget()) != nullptr;
}

// The dataset and name are kept beside the pointer because PrepararDestino fetches the field again
// by name once the dataset is in edit.
void TFormSel::SetCampo(TField* field) {
    if (field == campo_)
        return;
    campo_ = field;
    dataSetCampo_ = field ? field->DataSet() : nullptr;
    nombreCampo_ = field ? field->FieldName() : QString();
}

void TFormSel::FormCreate() {
    TFormChild::FormCreate();
    pendientePost_ = nullptr;
}

// The inherited filter goes first, and a key it has annulled is left alone. Enter on another
// column, with a modifier, or on a row being inserted keeps its usual meaning.
void TFormSel::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift, bool& UsarAtajos,
                           bool& UsarAtajosBD, bool& AnularTecla) {
    TFormChild::FiltroTecla(Control, Key, Shift, UsarAtajos, UsarAtajosBD, AnularTecla);
    if (Key != VK_RETURN || Shift != Qt::NoModifier || AnularTecla)
        return;
    auto* grid = qobject_cast<TVexDBGrid*>(Control);
    TDataSet* dataSet = grid ? grid->DataSet() : nullptr;
    if (!dataSet || dataSet->State() == dsInsert || !grid->SelectedField() ||
        grid->SelectedField() != FirstVisibleField(dataSet))
        return;
    // Taken before the grid's own Enter, so the choice is written once, at close.
    AnularTecla = true;
    UsarAtajos = false;
    UsarAtajosBD = false;
    Aceptar();
}

void TFormSel::DoClose(TCloseAction& action) {
    pendientePost_ = nullptr;
    if (campo_) {
        // Refused before anything closes: the user can still choose another row.
        try {
            ComprobarSeleccion();
        } catch (const std::exception& e) {
            action = caNone;
            Application()->HandleException(this, e);
            return;
        }
    }
    // The handler is taken off during the inherited close and called here afterwards, so it finds
    // the value already written. It is put back on the throwing path too, and is not called when
    // the close was turned down with caNone.
    const TNotifyEvent retenido = OnBeforeClose;
    OnBeforeClose = nullptr;
    try {
        TFormChild::DoClose(action);
        if (action != caNone) {
            if (campo_)
                AplicarSeleccion();
            if (retenido)
                retenido(this);
        }
    } catch (...) {
        OnBeforeClose = retenido;
        throw;
    }
    OnBeforeClose = retenido;
}

// Null means there is nothing to hand back. The check and the write both start here, so a
// cancelled window passes the check and writes nothing.
TDataSet* TFormSel::DataSetSeleccion() {
    if (ModalResult() == mrCancel)
        return nullptr;
    TDataSource* source = GetDataSourceActivo();
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    return dataSet && dataSet->FieldCount() > 0 ? dataSet : nullptr;
}

// The target's OjearCampo names the source column; an empty or unknown name falls back to the
// first field. The dataset must have at least one field, which DataSetSeleccion has made sure of.
TField* TFormSel::CampoOrigen(TDataSet* dataSet) const {
    const QString name = GetStrProp(campo_, QStringLiteral("OjearCampo"));
    if (TField* field = name.isEmpty() ? nullptr : dataSet->FindField(name))
        return field;
    return dataSet->Fields()[0];
}

// Looks at the current row. S_NO_F6 is consulted when there is no NO_F6 field, and a dataset with
// neither accepts the row.
void TFormSel::ComprobarFila(TDataSet* dataSet) {
    TField* noF6 = dataSet->FindField(QStringLiteral("NO_F6"));
    if (!noF6)
        noF6 = dataSet->FindField(QStringLiteral("S_NO_F6"));
    if (noF6 && noF6->AsString() == QLatin1String("S"))
        throw Exception(SElementoNoSeleccionable());
}

// The joined text is built here and thrown away: the point is to raise its length error while the
// window is still open. AplicarSeleccion builds it again.
void TFormSel::ComprobarSeleccion() {
    TDataSet* dataSet = DataSetSeleccion();
    if (!dataSet)
        return;
    ComprobarFila(dataSet);
    if (Multiple())
        TextoMultiple(dataSet, CampoOrigen(dataSet));
}

// An OnSeleccionOk handler rules out the joined text, since it receives the source field itself.
bool TFormSel::Multiple() const {
    auto* grid = qobject_cast<TCustomDBGrid*>(GridSeleccion.data());
    return grid && grid->HasOption(dgMultiSelect) && !Delimitador().isEmpty() &&
           !IsEventAssigned(campo_, QStringLiteral("OnSeleccionOk"));
}

QString TFormSel::Delimitador() const {
    return GetStrProp(campo_, QStringLiteral("OjearMultiSelDelim"));
}

TFormSel::Niveles TFormSel::NivelesDe(TDataSet* dataSet) const {
    Niveles niveles;
    niveles.delim = GetStrProp(campo_, QStringLiteral("OjearMultiMultiSelDelim"));
    if (niveles.delim.isEmpty())
        return niveles;
    QString segunda;
    bool plano = false, visible = false;
    // A failed search may leave some names filled in, so all three are cleared and the look-up
    // counts as flat.
    if (!GetTreeViewFields(dataSet, niveles.clave, niveles.padre, segunda, plano, visible))
        niveles = Niveles();
    return niveles;
}

QString TFormSel::ValorFila(TDataSet* dataSet, TField* origen, const Niveles& niveles) const {
    if (niveles.delim.isEmpty() || niveles.padre.isEmpty())
        return origen->AsString();
    return RutaDesdeRaiz(dataSet, origen, niveles.delim, niveles.clave, niveles.padre);
}

QString TFormSel::TextoMultiple(TDataSet* dataSet, TField* origen) {
    if (Editing(dataSet))
        dataSet->Post();
    const Niveles niveles = NivelesDe(dataSet);
    TBookmarkList& filas = GridSeleccion->SelectedRows();
    QStringList valores;
    valores.reserve(filas.Count());
    for (int i = 0; i < filas.Count(); ++i) {
        // Each row is reached by its bookmark, since ValorFila may have left the dataset on the
        // root of the row before.
        dataSet->GotoBookmark(filas[i]);
        valores << ValorFila(dataSet, origen, niveles);
    }
    // No marked rows give an empty text. "A1", "B2" and "C3" joined by ";" take 8 characters: they
    // fit a Size of 8 and are refused by a Size of 7. Blobs and fields of Size 0 have no limit
    // here.
    const QString texto = valores.join(Delimitador());
    // A joined list the field would cut ends in a broken code that looks valid.
    if (!campo_->IsBlob() && campo_->Size() > 0 && texto.size() > campo_->Size())
        throw Exception(SValorNoCabe(campo_, texto.size()));
    return texto;
}

TField* TFormSel::PrepararDestino() {
    TDataSet* destino = dataSetCampo_;
    if (!destino)
        return nullptr;
    if (!Editing(destino))
        destino->Edit();
    // The receiving window may refuse the first edit (a refresh under way): once more.
    if (!Editing(destino))
        destino->Edit();
    return destino->FieldByName(nombreCampo_);
}

void TFormSel::AplicarSeleccion() {
    TDataSet* dataSet = DataSetSeleccion();
    if (!dataSet || !campo_)
        return;
    ComprobarFila(dataSet);
    TField* origen = CampoOrigen(dataSet);
    if (Editing(dataSet))
        dataSet->Post();
    // The handler takes over completely: the target is neither edited nor posted here.
    if (auto ok = GetEventProp<TNotifyEvent>(campo_, QStringLiteral("OnSeleccionOk"))) {
        ok(origen);
        return;
    }
    // The value is complete before the target goes into edit. A flat single choice keeps the type
    // of its source field; a path or a joined list is text.
    QVariant valor;
    if (Multiple())
        valor = TextoMultiple(dataSet, origen);
    else if (const Niveles niveles = NivelesDe(dataSet); !niveles.padre.isEmpty())
        valor = ValorFila(dataSet, origen, niveles);
    else
        valor = origen->Value();
    TField* destino = PrepararDestino();
    if (!destino)
        return;
    destino->SetValue(valor);
    // A form as owner gets its post from the destructor's message, after this window has closed.
    if (OwnerIsForm())
        pendientePost_ = campo_;
    else
        dataSetCampo_->WithControlsDisabled([this] { dataSetCampo_->Post(); });
}
