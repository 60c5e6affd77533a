/*
 * Builds and runs a query window from a command text. For each level 1 dataset whose statement has
 * parameters, CrearDataset adds a one-record memory table of level 0 with its input fields.
 * AplicarFiltros fills such a table from the opener's values, the code or the defaults, and when
 * no value is missing it posts a message that ends in a click on the accept button. That click
 * posts the edits, opens level 1 and may go on to print. Posting a parameter table closes level 1,
 * so results of older parameters do not stay on view. The opener's values and dictionary must be
 * in place before SetCode, because the tables are built and filled from them.
 */
#include "shell/unitformconsulta.h"

#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutilsbase/system.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/VexorUtilsWin/layout.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbgrid.h"
#include "controls/vexmessages.h"
#include "data/vexdatasource.h"
#include "data/vexdatasourcetext.h"
#include "data/vexdb.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexdbutils/dsutils.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexibdataset.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/reports/datalinks.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/vexappmenus/command.h"

#include <exception>
#include <utility>

namespace {

constexpr int kColumnHeightLimit = 240;

// Upper case, because IsSimulationName raises the name before it compares. The order is also the
// priority used by SimulationFieldName.
const QStringList& SimulationNames() {
    static const QStringList names{QStringLiteral("SIM"), QStringLiteral("P_SIM"),
                                   QStringLiteral("SIMULACION"), QStringLiteral("P_SIMULACION")};
    return names;
}

bool IsSimulationName(const QString& name) {
    return SimulationNames().contains(name.toUpper());
}

// The first of the table's fields named as a simulation parameter, in the names' order.
QString SimulationFieldName(TVexMemoryTable* table) {
    // The order of the names decides, not that of the fields: a table with P_SIM first and SIM
    // second gives SIM.
    for (const QString& name : SimulationNames())
        if (table->FieldDefs().IndexOf(name) >= 0)
            return name;
    return {};
}

// Hidden through the table's dictionary, which every opening applies again.
void HideField(TVexMemoryTable* table, const QString& name) {
    // Must run before the table is opened, since the dictionary takes effect on opening;
    // CrearParametros calls it just before Open.
    TDicInterno* dic = table->DicInterno();
    if (!dic) {
        dic = new TDicInterno;
        table->SetDicInterno(dic);
    }
    TCampo* campo = dic->FindCampo(name);
    // An entry that already exists is changed in place, so its other settings stay and the name is
    // not entered twice.
    if (!campo) {
        campo = dic->Add();
        campo->SetCampo(name);
    }
    campo->Visible = false;
}

// LinDatos gives LinParams; a name without DATOS gets Params after it.
QString ParamTableName(const QString& dataSetName) {
    // The search ignores case and takes the first match. LinDatos2 matches at 3, so "Lin" +
    // "Params" + "2" gives LinParams2; the 5 below is the length of DATOS.
    const qsizetype at = dataSetName.toUpper().indexOf(QLatin1String("DATOS"));
    if (at < 0)
        return dataSetName + QStringLiteral("Params");
    return dataSetName.left(at) + QStringLiteral("Params") + dataSetName.mid(at + 5);
}

// The number of parameters of the dataset's statement, prepared; -1 without a statement.
int PreparedParamCount(TDataSet* dataSet) {
    // A blank statement is turned away before Prepare. A dataset of any other class ends in -1
    // too, and CrearParametros treats -1 and 0 alike.
    if (auto* query = qobject_cast<TIBQuery*>(dataSet)) {
        if (query->SQL()->Text().trimmed().isEmpty())
            return -1;
        query->Prepare();
        return query->Params()->Count();
    }
    if (auto* ib = qobject_cast<TIBDataSet*>(dataSet)) {
        if (ib->SelectSQL()->Text().trimmed().isEmpty())
            return -1;
        ib->Prepare();
        return ib->Params()->Count();
    }
    return -1;
}

const QString kSinDatamodule = QStringLiteral(
    "unitformconsulta.GenFormConsulta error interno: No se puede averiguar el datamodule.");

} // namespace

// The dictionary exists from the start, so ValorParametro and GenFormConsulta use it without a
// null check.
TFormConsulta::TFormConsulta(QWidget* owner)
    : TFormCabLinDet(owner), dic_(std::make_unique<TDicInterno>()) {
    setObjectName(QStringLiteral("FormConsulta"));
    resize(709, 615);
    PanelBottom->show();
    Cab->AfterPost = [this](TDataSet* d) { CabAfterPost(d); };
    // The button runs the query instead of accepting the window.
    disconnect(BtnAceptar, &QPushButton::clicked, this, nullptr);
    connect(BtnAceptar, &QPushButton::clicked, this,
            [this] { Guard(this, [this] { BtnAceptarClick(BtnAceptar); }); });
    Ordenarasc1->OnClick = [this](QObject* s) { Ordenarasc1Click(s); };
    Exportar1->OnClick = [this](QObject* s) { Exportar1Click(s); };
    // Needed before any command arrives: CrearParametros points frDBDataSet41 at its source.
    CrearComponentesInforme();
}

TFormConsulta::~TFormConsulta() {
    ReleaseData(); // its events on the datasets run into this class
    // Tested before VaciarInforme, which clears both this flag and the report's code.
    if (disenoCambiado_)
        Trace(tlWarning, QString::fromUtf8("Diseño del informe ") + codInforme_ +
                             QStringLiteral(" sin guardar"));
    VaciarInforme();
    VaciarParametros();
}

void TFormConsulta::FormCreate() {
    TFormCabLinDet::FormCreate();
    ListaPermitida = false;
}

// ---- lists ----

void TFormConsulta::VaciarParametros() {
    // Sources first: they point at their tables.
    const QList<QPointer<TVexDataSource>> fuentes = std::exchange(fuentes_, {});
    // The member lists are already empty here, so code set off by a delete finds no dying object
    // in them. An object destroyed earlier has left a null pointer, and deleting null does
    // nothing.
    for (const QPointer<TVexDataSource>& fuente : fuentes)
        delete fuente.data();
    const QList<QPointer<TVexMemoryTable>> tablas = std::exchange(tablas_, {});
    for (const QPointer<TVexMemoryTable>& tabla : tablas)
        delete tabla.data();
}

void TFormConsulta::LimpiarListas() {
    TFormCabLinDet::LimpiarListas();
    VaciarParametros();
    VaciarInforme();
}

// ---- the command ----

void TFormConsulta::SetCode(const QString& text) {
    ParseCode(text);
    TVexComando* comando = Comando();
    QString code = text;
    // With a command, its own long text replaces the one received, and NIVEL is forced only when
    // the command names no form. Without a command the text goes on unchanged.
    if (comando) {
        // Whatever level the text names, the query goes to the lines.
        if (comando->Form().isEmpty())
            comando->SetOtroPar(QStringLiteral("NIVEL"), QStringLiteral("1"));
        code = comando->GetTextoLargo();
    }
    TFormCabLinDet::SetCode(code);
    OrganizarPaneles();
    SetLayoutPending();
    // The report's code is read from ParesCodigo; the original text is handed over only for the
    // message about a code that is too long.
    BuscarInforme(text);
}

TDataSet* TFormConsulta::CrearDataset(const QString& SQL, const QString& Tabla,
                                      const QString& Nombre, bool SoloLectura, int Zona,
                                      int TipoForm, int Nivel, const QString& SQLInsert,
                                      const QString& SQLDelete, const QString& SQLUpdate,
                                      const QString& SQLRefresh, const QString& SQLPrint) {
    // A name equal to the table's counts as no name of its own. It is replaced by a unique one
    // based on LinDatos, from which ParamTableName derives LinParams.
    const QString nombre =
        Nombre == Tabla ? UniqueComponentName(this, QStringLiteral("LinDatos"), false) : Nombre;
    TDataSet* dataSet =
        TFormCabLinDet::CrearDataset(SQL, Tabla, nombre, SoloLectura, Zona, TipoForm, Nivel,
                                     SQLInsert, SQLDelete, SQLUpdate, SQLRefresh, SQLPrint);
    if (dataSet)
        CrearParametros(dataSet);
    return dataSet;
}

// ---- parameters ----

void TFormConsulta::CrearParametros(TDataSet* DataSet) {
    if (PreparedParamCount(DataSet) <= 0)
        return;
    // The window is the parent, and the table is also listed in tablas_ so that VaciarParametros
    // can delete it earlier. Level 0 matters: AplicarFiltros ignores tables of other levels.
    auto* tabla = new TVexMemoryTable(this);
    tabla->setObjectName(UniqueComponentName(this, ParamTableName(DataSet->objectName()), false));
    tabla->SetIBTransaction(IBT);
    tabla->SetLevel(0);
    tabla->AfterPost = [this](TDataSet* d) { CabAfterPost(d); };
    tablas_ << tabla;
    auto* fuente = new TVexDataSource(this);
    fuente->setObjectName(QStringLiteral("DS") + tabla->objectName());
    fuente->SetDataSet(tabla);
    fuentes_ << fuente;

    // The opener's dictionary is used at this point, so a change to it afterwards does not rebuild
    // the table.
    CrearMemTabFromDataset(tabla, DataSet, true, false, dic_.get());
    const QString simulacion = SimulationFieldName(tabla);
    if (!simulacion.isEmpty())
        HideField(tabla, simulacion);
    tabla->Open();
    tabla->Insert();
    // The user cannot fill in a hidden field, so it takes the connection's simulation value, or 0
    // without a data module.
    if (!simulacion.isEmpty()) {
        TDM* dm = GetDM();
        tabla->FieldByName(simulacion)->SetAsInteger(dm ? dm->SimulacionConexion : 0);
    }
    // Leaves the table with its one record. AfterPost is already set, so this also closes any open
    // level 1 dataset.
    tabla->Post();
    // Each parameter table made moves this link to its own source, so with several the last one
    // keeps it.
    frDBDataSet41->SetDataSource(fuente);

    int w = 0;
    int h = 0;
    CrearCamposFromDataset(fuente, PCCab, false, kColumnHeightLimit, w, h);
    // The layout hands back the room it needs in w and h. In a window of 709 by 615, h = 80 and w
    // = 40 give 749 by 695, with the header panel 80 higher.
    if (h > 0) {
        resize(width(), height() + h);
        PanelCab->resize(PanelCab->width(), PanelCab->height() + h);
    }
    if (w > 0)
        resize(width() + w, height());
}

void TFormConsulta::DoAbrirDatasets() {
    TDatasetArray nivel0;
    TDatasetArray nivel1;
    // Only when the window has no level 0 dataset are the parameter tables built again, after the
    // old ones are deleted so that none is doubled. Otherwise the existing tables stay.
    if (GetDatasets(0, nivel0) == 0 && GetDatasets(1, nivel1) > 0) {
        VaciarParametros();
        for (TDataSet* dataSet : nivel1)
            CrearParametros(dataSet);
        PanelCab->show();
    }
    // Clears the links, the report's code and the design flags together. AbrirDataset makes links
    // again as datasets are opened.
    VaciarInforme();
    TFormCabLinDet::DoAbrirDatasets();
}

// Looks in order at the opener's values, the code's pairs, the dictionary's default and the
// connection's simulation value. The first source that knows the field ends the search, and dado
// tells whether it gave a usable value.
QVariant TFormConsulta::ValorParametro(int indice, TField* field, bool& dado) {
    dado = false;
    const QString name = field->FieldName();
    // A position within the list is decided here even when its value is invalid. With two values,
    // the second invalid, field 1 counts as not given although the code may name it, while field 2
    // goes on to the pairs.
    if (indice < valores_.size()) {
        dado = valores_[indice].isValid();
        return valores_[indice];
    }
    QString par = ParesCodigo.Values(name);
    if (!par.isEmpty()) {
        QString literal;
        // A literal is unwrapped and the field stays editable. Brackets fix the value: [5] gives 5
        // and makes the field read-only. [] also makes it read-only but leaves it without a value,
        // so the query does not start by itself.
        if (ReadLiteralPairValue(par, literal)) {
            par = literal;
        } else if (par.size() >= 2 && par.startsWith(u'[') && par.endsWith(u']')) {
            par = par.mid(1, par.size() - 2);
            field->SetReadOnly(true);
        }
        dado = !par.isEmpty();
        return par;
    }
    // An entry without a default still ends the search, so the simulation value below is not
    // reached for that field.
    if (const TCampo* campo = dic_->FindCampo(name)) {
        dado = campo->ValorDefecto().isValid();
        return campo->ValorDefecto();
    }
    TDM* dm = GetDM();
    // Only a hidden simulation field is filled here; a visible one is left to the user and counts
    // as not given.
    if (IsSimulationName(name) && !field->Visible() && dm) {
        dado = true;
        return dm->SimulacionConexion;
    }
    return {};
}

void TFormConsulta::AplicarFiltros(TDataSet* DataSet) {
    auto* tabla = qobject_cast<TVexMemoryTable*>(DataSet);
    // With neither pairs nor opener's values nothing is assigned, not even the dictionary's
    // defaults, and no run is posted.
    if (!tabla || tabla->Level() != 0 || (ParesCodigo.Count() == 0 && valores_.isEmpty()))
        return;
    bool todos = true;
    if (tabla->IsEmpty())
        tabla->Append();
    else
        tabla->Edit();
    // The error is held back so that the record can be posted first. Rethrowing it afterwards also
    // skips the automatic run.
    std::exception_ptr error;
    try {
        for (int i = 0; i < tabla->FieldCount(); ++i) {
            TField* field = tabla->Fields()[i];
            bool dado = false;
            const QVariant valor = ValorParametro(i, field, dado);
            // A field without a value keeps its contents, and one such field is enough to leave
            // the start to the user.
            if (dado)
                field->SetAsVariant(valor);
            else
                todos = false;
        }
    } catch (...) {
        error = std::current_exception();
    }
    // What was assigned stays, also when a value could not be read.
    tabla->Post();
    if (error)
        std::rethrow_exception(error);
    // Posted instead of clicked, so the run does not start inside the filling of the table. The 1
    // is the code AccionDiferida looks for.
    if (todos)
        PostVexMessage(this, new TVexMessageEvent(vmDeferredAction, 1));
}

// ---- runs ----

void TFormConsulta::AccionDiferida(TVexMessageEvent* message) {
    TFormCabLinDet::AccionDiferida(message);
    // Goes through the button, so it follows the same path as the user's click; a disabled button
    // ignores it.
    if (message->WParam == 1)
        BtnAceptar->click();
}

void TFormConsulta::BtnAceptarClick(QObject*) {
    // Pending input must be in the record before the query reads it. The post also closes old
    // results through CabAfterPost, so the next line opens them with the new parameters.
    PostDatasets();
    AbrirDatasetsNivel(1, false);
    // Tested on each run, manual ones included. The preview wins when both pairs are S, and a
    // lower-case s does not count.
    if (ParesCodigo.Values(QStringLiteral("AUTO_PRELIMINAR")) == QLatin1String("S"))
        Imprimir(false);
    else if (ParesCodigo.Values(QStringLiteral("AUTO_IMPRIMIR")) == QLatin1String("S"))
        Imprimir(true);
}

// The argument is not used: whichever header record was posted, all open level 1 datasets are
// closed. They open again with the next run, or when sorting, export or printing needs them.
void TFormConsulta::CabAfterPost(TDataSet*) {
    TDatasetArray nivel1;
    GetDatasets(1, nivel1);
    for (TDataSet* dataSet : nivel1)
        if (dataSet->Active())
            dataSet->Close();
}

// Parameter tables do not refresh their details, so the query waits for the accept button.
void TFormConsulta::RefrescarDetalles(TDataSet* DataSet) {
    if (GetNivel(DataSet) != 0)
        TFormCabLinDet::RefrescarDetalles(DataSet);
}

// ---- sorting and export ----

TDataSet* TFormConsulta::PrimerDatasetNivel1() {
    TDatasetArray nivel1;
    return GetDatasets(1, nivel1) > 0 ? nivel1.first() : nullptr;
}

void TFormConsulta::AbrirNivel1SiCerrado() {
    TDataSet* first = PrimerDatasetNivel1();
    // Only the first dataset is tested; when it is open the others are left as they are.
    if (first && !first->Active())
        AbrirDatasetsNivel(1, false);
}

void TFormConsulta::Ordenarasc1Click(QObject* Sender) {
    if (!DMPrincipal)
        return;
    TDataSource* source = DMPrincipal->GetDataSourceActivo();
    TDataSet* active = source ? source->DataSet() : nullptr;
    // With the focus on the parameters, sorting means the order of the query itself. That needs
    // the S$STRID_PARAMS value of its first record, hence the opening before the field is read.
    if (active && GetNivel(active) == 0) {
        AbrirNivel1SiCerrado();
        TDataSet* first = PrimerDatasetNivel1();
        if (TField* strid = first ? first->FindField(QStringLiteral("S$STRID_PARAMS")) : nullptr) {
            // Composed, so that a text holding ";" or quotes reaches the window whole.
            TDM* dm = GetDM();
            TVexComando code(dm ? dm->Menus : nullptr);
            code.AddOtroPar(QStringLiteral("NOMBRE_PROC=") + GetDataSetTableName(first));
            code.AddOtroPar(QStringLiteral("STRID_PARAMS=") + strid->AsString());
            AbrirFormularioDeshabilitando(this,
                                          FindFormClass(QStringLiteral("TFormProcOrdenacion")), 0,
                                          code.GetTextoLargo());
            // Closes the results, so the next opening reads them again.
            CabAfterPost(first);
            return;
        }
    }
    // Reached when the lines are active, when nothing is, or when the query has no S$STRID_PARAMS
    // field: the ordinary sort action then applies.
    DMPrincipal->EjecutarAccion(QStringLiteral("DBOrdenarASC"), Sender);
}

void TFormConsulta::Exportar1Click(QObject* Sender) {
    AbrirNivel1SiCerrado();
    // The action is not told which grid to export, so the focus is moved to the lines first.
    SetFocusControl(GridLinGeneral);
    if (DMPrincipal)
        DMPrincipal->EjecutarAccion(QStringLiteral("DBExportarExcel"), Sender);
}

// ---- title and showing ----

QString TFormConsulta::GetTitulo() {
    TDM* dm = GetDM();
    const QString prefix = dm && !dm->EmpresaNombreCorto.isEmpty()
                               ? u'[' + dm->EmpresaNombreCorto + QStringLiteral("] ")
                               : QString();
    QString desc;
    TDatasetArray nivel1;
    GetDatasets(1, nivel1);
    for (TDataSet* dataSet : nivel1)
        if (auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet)) {
            // Only the first dataset of this class is asked for a description; an empty answer
            // falls back to the base title.
            RecordDescription(ib, QString(), desc);
            break;
        }
    const QString title = TFormCabLinDet::GetTitulo();
    if (!desc.isEmpty())
        return prefix + desc;
    // The base title may already carry the company, and "[ABC] " must not appear twice. An empty
    // prefix matches any title, which then comes back unchanged.
    return title.startsWith(prefix) ? title : prefix + title;
}

void TFormConsulta::DoShow() {
    TFormCabLinDet::DoShow();
    FormShow();
}

void TFormConsulta::FormShow() {
    EnfocarPrimerControl(PCCab);
}

// ---- opening from another window ----

TForm* GenFormConsulta(TForm* owner, const QString& codInforme, const QString& texto,
                       const QList<QVariant>& valores, bool deshabilitar, TDicInterno* dic) {
    // An owner that is null or not a framework window gives no data module and ends in the
    // exception below.
    auto* opener = qobject_cast<TFormBase*>(owner);
    TDM* dm = opener ? opener->GetDM() : nullptr;
    if (!dm)
        throw Exception(kSinDatamodule);
    QString code = texto;
    // For a known table CLIENTES, "CLIENTES;NIVEL=1" becomes "NOMBRE_TABLA=CLIENTES;NIVEL=1". A
    // first word with "=" is already a pair and is left alone.
    const QString first = ExtractWord(texto, 1, TCharSet(";"), false).toUpper();
    if (!first.contains(u'=') && dm->VexDB &&
        (dm->VexDB->TableList()->IndexOf(first) >= 0 ||
         dm->VexDB->ProcedureList()->IndexOf(first) >= 0))
        code.prepend(QStringLiteral("NOMBRE_TABLA="));
    if (!codInforme.isEmpty()) {
        // Composed, so that a code holding ";" or quotes stays one pair.
        TVexComando informe(dm->Menus);
        informe.AddOtroPar(QStringLiteral("INFORME=") + codInforme);
        code = code.isEmpty() ? informe.GetTextoLargo() : informe.GetTextoLargo() + u';' + code;
    }
    // Opened with an empty code on purpose: SetCode builds and fills the parameter tables, so it
    // has to wait until the values and the dictionary are set.
    const TFormClass& clase = FindFormClass(QStringLiteral("TFormConsulta"));
    TForm* form = deshabilitar ? AbrirFormularioDeshabilitando(owner, clase, 0, QString())
                               : AbrirFormulario(owner, clase, 0, QString());
    auto* consulta = qobject_cast<TFormConsulta*>(form);
    // A window of another class, or null, is returned as it is, without values, dictionary or
    // code.
    if (!consulta)
        return form;
    consulta->SetValoresParametros(valores);
    if (dic)
        consulta->Diccionario()->Assign(dic);
    consulta->SetCode(code);
    return consulta;
}
