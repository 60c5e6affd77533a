/*
 * Builds the program's menus from two constant tables and turns a menu item into the window it
 * opens. The constructor calls BuildKuzMenu, which creates the items, stores them in their members
 * and records their targets in destinos_; AbrirDesdeMenu later searches that list. Requests that
 * arrive by table name go through AbrirFormularioTabla instead. On showing, the tools menu is
 * hidden if it has no visible item.
 */
#include "einvoice/unitformprincipalkuz.h"

#include "einvoice/kuzexchange/answers.h"
#include "platform/forms/TMenus.h"
#include "shell/unitvexformbase.h"

namespace {

// What the provider answers for a document it took.
const QString kRespuestaEmision = QStringLiteral(
    R"({"isSuccess": true, "requestId": "6f1c2b9e-0d4a-4c1e-9a57-3b2d8e1f4a60",)"
    R"( "UUID": "c3a9f0e2d1b47a6c5e8f9012a3b4c5d6e7f80912a3b4c5d6e7f8091a2b3c4d5e6f",)"
    R"( "LDF": "LDF SETP990000000/1", "URL": "https://proveedor.example/doc/1",)"
    R"( "UrlPdf": "https://proveedor.example/doc/1.pdf",)"
    R"( "UrlXml": "https://proveedor.example/doc/1.xml", "pdfFileName": "SETP990000000.pdf",)"
    R"( "xmlFileName": "SETP990000000.xml"})");

// The catalogue grids share this one window class; the code text passed with it says which table
// to show.
const QString kGrid = QStringLiteral("TFormCabLinDet");

// FORMA_PAGO gives NOMBRE_TABLA=FORMA_PAGO;TIPO_FORM=REJILLA.
QString CodigoRejilla(const QString& tabla) {
    return QStringLiteral("NOMBRE_TABLA=") + tabla + QStringLiteral(";TIPO_FORM=REJILLA");
}

// One item of the menus: its member, name and caption; the class it opens (empty for a
// header) and the table whose grid it opens (empty for a window of its own).
struct ItemKuz {
    // A pointer to member lets a constant table name the field to fill; BuildKuzMenu applies it to
    // the window being built. A new row therefore also needs its TMenuItem member in the class.
    TMenuItem* TFormPrincipalKuz::*miembro;
    const char* nombre;
    const char* caption;
    const char* clase;
    const char* tabla;
};

// In the order of the menus, which is also the order the items are tested in.
const ItemKuz kConfiguracion[] = {
    {&TFormPrincipalKuz::Datosdeacceso, "Datosdeacceso", "Datos de acceso", "TFormDatosAcceso", ""},
    {&TFormPrincipalKuz::Datosemisor, "Datosemisor", "Datos de emisor", "TFormDatosEmisor", ""},
    {&TFormPrincipalKuz::Numeracionesdian, "Numeracionesdian", "Numeraciones DIAN", "TFormNumDian",
     ""},
    {&TFormPrincipalKuz::ConfiguracionN1, "ConfiguracionN1", "----- Vexor -----", "", ""},
    {&TFormPrincipalKuz::Motivosdeabono, "Motivosdeabono", "Motivos de abono", "",
     "MOTIVO_ABONO_FRA_VTA"},
    {&TFormPrincipalKuz::Formasdepago, "Formasdepago", "Formas de pago", "", "FORMA_PAGO"},
    {&TFormPrincipalKuz::Tiposdeiva, "Tiposdeiva", "Tipos de IVA", "", "TIPO_IVA"},
    {&TFormPrincipalKuz::Ivadeterceros, "Ivadeterceros", "IVA de terceros", "", "IVA_TERCERO"},
    {&TFormPrincipalKuz::Tiposderetencionvexor, "Tiposderetencionvexor", "Tipos de retención", "",
     "TIPO_RETENCION"},
    {&TFormPrincipalKuz::Tiposdeidentificacion, "Tiposdeidentificacion", "Tipos de identificación",
     "", "TIPO_IDENT"},
    {&TFormPrincipalKuz::Poblaciones, "Poblaciones", "Poblaciones", "", "POBLACION"},
    {&TFormPrincipalKuz::ConfiguracionN2, "ConfiguracionN2", "----- KUZ -----", "", ""},
    {&TFormPrincipalKuz::Mediosdepago, "Mediosdepago", "Medios de pago", "", "KUZ_MEDIO_PAGO"},
    {&TFormPrincipalKuz::Tiposdeoperacion, "Tiposdeoperacion", "Tipos de operación", "",
     "KUZ_TIPO_OP"},
    {&TFormPrincipalKuz::Subtiposdeoperacion, "Subtiposdeoperacion", "Subtipos de operación", "",
     "KUZ_SUBTIPO_OP"},
    {&TFormPrincipalKuz::Tiposrespfiscal, "Tiposrespfiscal", "Tipos resp. fiscal", "",
     "KUZ_TIPO_RESP_FISCAL"},
    {&TFormPrincipalKuz::Tiposdetributo, "Tiposdetributo", "Tipos de tributo", "",
     "KUZ_TIPO_TRIBUTO"},
    {&TFormPrincipalKuz::Tiposderetencion, "Tiposderetencion", "Tipos de retención", "",
     "KUZ_TIPO_RETENCION"},
};

// Read by the same code as the table above, but its items go under Formularios.
const ItemKuz kFormularios[] = {
    {&TFormPrincipalKuz::Documentos, "Documentos", "Documentos", "TFormKuz", ""},
    {&TFormPrincipalKuz::Resultados, "Resultados", "Resultados", "TFormResultado", ""},
};

} // namespace

TFormPrincipalKuz::TFormPrincipalKuz(QWidget* owner) : TFormPrincipal(owner) {
    setObjectName(QStringLiteral("FormPrincipalKuz"));
    SetCaption(QStringLiteral("VexorKuz"));
    // Has to follow the base constructor, because the new items are added to menus inherited from
    // TFormPrincipal.
    BuildKuzMenu();
    // The framework's tool windows are not part of this program.
    for (TMenuItem* item : {Consultas, Diccionario, Disenadorformularios})
        item->SetVisible(false);
    Prueba->SetVisible(true);
    Prueba->OnClick = [this](QObject* sender) { PruebaClick(sender); };
}

void TFormPrincipalKuz::BuildKuzMenu() {
    // Opciones is an inherited item, so it gets a target but no new item is created for it. Being
    // first in the list, it is also tested first.
    destinos_ << Destino{Opciones, QStringLiteral("TFormOpciones"), QString()};
    const TNotifyEvent menu = [this](QObject* s) { MenuClick(s); };
    // Creates one item and decides its target. A table name leads to its grid, otherwise a class
    // name leads to its own window; with neither, as in ConfiguracionN1, the item is disabled and
    // serves as a heading with no target.
    auto anadir = [&](TMenuItem* grupo, const ItemKuz& d) {
        auto* item = new TMenuItem(this);
        item->setObjectName(QLatin1String(d.nombre));
        // Captions hold accented letters and are read as UTF-8; the object names are plain ASCII,
        // so Latin-1 is enough for them.
        item->SetCaption(QString::fromUtf8(d.caption));
        item->OnClick = menu;
        grupo->Add(item);
        this->*d.miembro = item;
        const QString tabla = QLatin1String(d.tabla);
        if (!tabla.isEmpty())
            destinos_ << Destino{item, kGrid, CodigoRejilla(tabla)};
        else if (*d.clase)
            destinos_ << Destino{item, QLatin1String(d.clase), QString()};
        else
            item->SetEnabled(false);
    };
    for (const ItemKuz& d : kConfiguracion)
        anadir(Configuracion, d);
    for (const ItemKuz& d : kFormularios)
        anadir(Formularios, d);
}

void TFormPrincipalKuz::FormCreate() {
    TFormPrincipal::FormCreate();
}

bool TFormPrincipalKuz::AbrirDesdeMenu(QObject* Item) {
    for (const Destino& destino : destinos_)
        if (EsComponente(Item, destino.item)) {
            // The stored code is empty for a window of its own and names the table for a grid. The
            // search stops at the first match, so one click opens one window; a sender that
            // matches no target opens nothing.
            AbrirFormulario(this, FindFormClass(destino.clase), 0, destino.codigo);
            break;
        }
    return false;
}

// Uses just the table name, the identifier and the filter; the calling window, the fields and the
// values are ignored. A table other than these two opens nothing.
bool TFormPrincipalKuz::AbrirFormularioTabla(TForm*, const QString& Tabla, const QString&,
                                             const QString&, int Id, const QString& Filtro) {
    if (Tabla == QLatin1String("KUZ_RESULTADO_ENVIO"))
        AbrirFormulario(this, FindFormClass(QStringLiteral("TFormResultado")), Id, Filtro);
    else if (Tabla == QLatin1String("KUZ_DATOS_ACCESO"))
        AbrirFormulario(this, FindFormClass(QStringLiteral("TFormDatosAcceso")), Id, Filtro);
    return false;
}

// The framework shows Herramientas by the options' user; here it also needs an item to offer.
void TFormPrincipalKuz::DoShow() {
    // The base decides first, and a menu it left hidden stays hidden. The items can take a visible
    // menu away but do not bring a hidden one back.
    TFormPrincipal::DoShow();
    if (!Herramientas->Visible())
        return;
    bool alguno = false;
    // One visible item is enough to keep the menu; with an empty list alguno stays false and the
    // menu is hidden.
    for (TMenuItem* item : Herramientas->ItemList())
        alguno = alguno || item->Visible();
    Herramientas->SetVisible(alguno);
}

void TFormPrincipalKuz::PruebaClick(QObject*) {
    // Nothing is done with an outcome of the reading, so a problem would show just as an
    // exception.
    ReadIssueAnswer(kRespuestaEmision);
}
