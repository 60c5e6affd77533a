/*
 * Edits a two-level dictionary, with tables in a grid above and their fields below, and adds three
 * menu actions. Generating the script walks the form's own datasets and so moves their current
 * rows, while the other two actions read just the current header row and open another window. The
 * height of the upper panel is handled apart from the base layout: it survives a rearrangement, is
 * saved with the window's state and is applied again when that state is restored.
 */
#include "shell/unitformdicinterno.h"

#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/metadata.h"
#include "data/vexibdataset.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "shell/toolstatements.h"
#include "shell/unitformdicinterno/script.h"
#include "shell/unitformprincipal.h"
#include "shell/vexappmenus/command.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QString kPanelCabHeight = QStringLiteral("PanelCab.Height");
// The least height that is ever stored; the constant below is the height the panel starts with,
// before any stored one is applied.
constexpr int kMinPanelCab = 10;
constexpr int kPanelCabInicial = 220;

// NOMBRE has to stay in this list: the script, the menu actions and the update key all rely on it.
const QStringList kColumnasTablas{"NOMBRE",
                                  "DESCRIPCION",
                                  "GRAN_TABLA",
                                  "TEMPORAL",
                                  "INICIALIZACION",
                                  "ES_TABLA",
                                  "WEB",
                                  "WEB_ENLACE",
                                  "IMPORT_ALIAS",
                                  "IMPORT_TABLA",
                                  "USUARIO_BLOQ",
                                  "PROTEGER_NO_NULO",
                                  "TRASPASO_PROGRAMADO",
                                  "DATO_PERSONAL",
                                  "FORMATO_OEM",
                                  "TREE_VIEW",
                                  "USAR_TABLA_TEMPORAL",
                                  "SEPARAR_PROC",
                                  "CAMPO_FILTRAR"};

const QStringList kColumnasCampos{
    "NOMBRE_TABLA",       "NOMBRE_CAMPO",      "FIELD_POSITION",
    "ETIQUETA",           "ANCHURA",           "POSICION",
    "SOLO_LECTURA",       "VISIBLE",           "OJEAR_TABLA",
    "OJEAR_SQL_SELECT",   "OJEAR_SQL_INSERT",  "OJEAR_SQL_UPDATE",
    "OJEAR_SQL_DELETE",   "OJEAR_SQL_REFRESH", "OBLIGATORIO",
    "WEB_CABECERA",       "WEB_TOTALIZAR",     "WEB_DERECHA",
    "WEB_ENLACE",         "VALOR_DEFECTO",     "REFRESCAR",
    "SECUENCIA_TRASPASO", "TRASPASO_PREVIO",   "TABLA_TRASPASO_PREVIO",
    "FILTRAR_F6",         "MOSTRAR_F6",        "AYUDA",
    "DATO_PERSONAL",      "CAMPO_NOT_NOT",     "NOT_NOT_VALORES",
    "FILTRO_POR_DEFECTO", "MIN_NRO_DIGITOS",   "FILTRO_DEL_SISTEMA",
    "OJEAR_DESC",         "CAMPO_ETIQUETA",    "DESCRIPCION"};

// Works on its own copy, so the constant lists stay whole. The 19 columns of kColumnasTablas
// without NOMBRE leave 18 to update.
QStringList Sin(QStringList columnas, const QStringList& quitar) {
    for (const QString& columna : quitar)
        columnas.removeAll(columna);
    return columnas;
}

} // namespace

TFormDicInterno::TFormDicInterno(QWidget* owner) : TFormCabLinDet(owner) {
    setObjectName(QStringLiteral("FormDicInterno"));
    SetTitulo(QStringLiteral("Diccionario interno"));

    GridCabGeneral = new TVexDBGrid(TSCabGeneral);
    GridCabGeneral->setObjectName(QStringLiteral("GridCabGeneral"));
    SetAlign(GridCabGeneral, alClient);
    GridCabGeneral->SetDataSource(DSCab);
    // Clears the title-button option and adds four others; the remaining options keep the values
    // the grid came with.
    GridCabGeneral->SetOptionsRx((GridCabGeneral->OptionsRx() & ~rdgTitleButtons) | rdgAutoSort |
                                 rdgAllowColumnsForm | rdgAllowDialogFind | rdgAllowQuickFilter);
    SetPanelHeight(PanelCab, kPanelCabInicial);
    Splitter1 = new TSplitter(PanelCenter, alTop);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));

    const QStringList clave{QStringLiteral("NOMBRE")};
    // The key is passed apart from the columns to update, so NOMBRE identifies the row and is not
    // itself among the updated columns.
    AsignarSentencias(Cab, {QStringLiteral("Z_DIC_TABLAS"),
                            kColumnasTablas,
                            QString(),
                            {},
                            Sin(kColumnasTablas, clave),
                            clave});
    Cab->SetTableName(QStringLiteral("Z_DIC_TABLAS"));
    const QStringList claveCampo{QStringLiteral("NOMBRE_TABLA"), QStringLiteral("NOMBRE_CAMPO")};
    // The parameter bears the name of the header's key column. GenerarScript fills it by that same
    // name, so the two have to change together.
    AsignarSentencias(Lin, {QStringLiteral("Z_DIC_CAMPOS"),
                            kColumnasCampos,
                            QStringLiteral("where A.NOMBRE_TABLA = :NOMBRE"),
                            {},
                            Sin(kColumnasCampos, claveCampo),
                            claveCampo});
    Lin->SetTableName(QStringLiteral("Z_DIC_CAMPOS"));

    // Calcular1 and Confirmar1 are inherited menu items that get a new caption and handler here;
    // Numeraciones1 is created by this class and added to the Registro1 menu.
    Calcular1->SetCaption(QStringLiteral("Generar script"));
    Calcular1->OnClick = [this](QObject* s) { Calcular1Click(s); };
    Confirmar1->SetCaption(QStringLiteral("Abrir"));
    Confirmar1->OnClick = [this](QObject* s) { Confirmar1Click(s); };
    Numeraciones1 = new TMenuItem(this);
    Numeraciones1->setObjectName(QStringLiteral("Numeraciones1"));
    Numeraciones1->SetCaption(QStringLiteral("Numeraciones"));
    Numeraciones1->OnClick = [this](QObject* s) { Numeraciones1Click(s); };
    Registro1->Add(Numeraciones1);
}

TFormDicInterno::~TFormDicInterno() {
    ReleaseData();
}

bool TFormDicInterno::CabConRegistro() const {
    return Cab->Active() && !Cab->IsEmpty();
}

QString TFormDicInterno::GenerarScript() {
    // Automatic refreshing stays off during the walk, because the loop closes and opens Lin itself
    // for each table. The guard turns it on again on every way out, exceptions included, and
    // always to true, whatever it was before.
    SetAutoRefreshDatasets(false);
    struct Reanudar {
        TFormDicInterno* form;
        ~Reanudar() { form->SetAutoRefreshDatasets(true); }
    } reanudar{this};
    TBusyCursor busy;
    QString script;
    // Controls are disabled on both datasets so that the grids don't follow each step of the walk.
    Cab->WithControlsDisabled([&] {
        Lin->WithControlsDisabled([&] {
            for (Cab->First(); !Cab->Eof(); Cab->Next()) {
                // The statements of a table come before those of its fields. With no tables at
                // all, the script is just the closing COMMIT.
                ScriptTabla(Cab, script);
                // Lin is closed before its parameter changes so that Open runs the select again
                // for this table and starts on its first field.
                Lin->Close();
                Lin->ParamByName(QStringLiteral("NOMBRE"))
                    ->SetAsString(Cab->FieldByName(QStringLiteral("NOMBRE"))->AsString());
                Lin->Open();
                for (; !Lin->Eof(); Lin->Next())
                    ScriptCampo(Lin, script);
            }
        });
    });
    ScriptFin(script);
    return script;
}

void TFormDicInterno::Calcular1Click(QObject*) {
    // The script is finished before the clipboard is touched, so a failure while generating leaves
    // the earlier contents in place.
    const QString script = GenerarScript();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(script);
}

void TFormDicInterno::Confirmar1Click(QObject*) {
    if (!CabConRegistro())
        return;
    const QString nombre = Cab->FieldByName(QStringLiteral("NOMBRE"))->AsString();
    // The kind is read from the database's metadata, not from the dictionary row. Kind 1 opens
    // read-only as a grid, kind 2 goes to the query window, and any other throws before a window
    // is opened.
    const TIBFBTable tabla(IBT->DefaultDatabase(), nombre);
    TVexComando comando(nullptr);
    comando.SetNombreTabla(nombre);
    QString clase = QStringLiteral("TFormCabLinDet");
    if (tabla.TabOProc == 1) {
        comando.AddOtroPar(QStringLiteral("TIPO_FORM=REJILLA"));
        comando.SetSoloLectura(true);
    } else if (tabla.TabOProc == 2) {
        // A procedure without result fields has nothing to show, so it is refused here, whereas
        // the SQL console offers to run one that has no parameters either.
        if (tabla.FieldCount() == 0)
            throw Exception(QStringLiteral("El procedimiento ") + nombre +
                            QStringLiteral(" no devuelve campos"));
        clase = QStringLiteral("TFormConsulta");
    } else {
        throw Exception(QStringLiteral("No se reconoce el tipo (tabla o proc.) de ") + nombre);
    }
    AbrirFormulario(this, FindFormClass(clase), 0, comando.GetTextoLargo());
}

void TFormDicInterno::Numeraciones1Click(QObject*) {
    // Without a current row the numbering window still opens, with an empty code instead of a
    // TABLA pair. It is opened from the main form, not from this window as in Confirmar1Click.
    const QString code = CabConRegistro()
                             ? ParCodigo(QStringLiteral("TABLA"),
                                         Cab->FieldByName(QStringLiteral("NOMBRE"))->AsString())
                             : QString();
    AbrirFormulario(Application()->MainForm(), FindFormClass(QStringLiteral("TFormNumeracion")), 0,
                    code);
}

// The header holds a grid, not fields to measure: it keeps the height it has (the stored
// one, or the one the splitter gave it).
void TFormDicInterno::OrganizarPaneles() {
    // Read before the base call, which may resize the panel.
    const int altura = PanelCab->height();
    TFormCabLinDet::OrganizarPaneles();
    SetPanelHeight(PanelCab, altura);
}

void TFormDicInterno::XMLPropStorageRestoreProperties(QObject* Sender) {
    TFormCabLinDet::XMLPropStorageRestoreProperties(Sender);
    // Applied after the base class has restored its own properties, so that the stored height has
    // the last word.
    RestoreStoredHeight(PanelCab, kPanelCabHeight);
}

void TFormDicInterno::CollectStateValues(TXMLPropStorage::Values& values) {
    TFormCabLinDet::CollectStateValues(values);
    // A panel squeezed to 0 is stored as 10, so it comes back with something left to see; a height
    // of 300 is stored as it is.
    values.append({kPanelCabHeight, QString::number(std::max(PanelCab->height(), kMinPanelCab))});
}
