/*
 * Records a window, its menus and its buttons in the database's catalogue of forms, unless the
 * registry already holds the current program version for it. ProtocolizarSiActivo is the
 * switchable entry: it calls a replaceable procedure, by default ProtocolizarFormulario, which
 * runs one TProtocolizacion and traces a failure of the run instead of raising it. The run writes
 * the window's row, walks the components down through the menus, deletes fixed rows that no longer
 * match a component and commits together with the version entry. Reads share one query and writes
 * another, so each read is finished before the next begins.
 */
#include "shell/unitprotocolizar.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/properties.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/registry.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "shell/unitdm.h"
#include "shell/unitinitappbase/initappbase.h"
#include "shell/vexappmenus/applying.h"

#include <QAbstractButton>
#include <QHash>
#include <QMetaProperty>

#include <memory>

namespace {

// Both type selects end at "where" and are completed by a condition text, so they must not be run
// with an empty one.
const QString kTipoFormulario = QStringLiteral("select CODIGO from Z_FORM_TIPO where ");
const QString kTipoComponente = QStringLiteral("select CODIGO from Z_FORM_COMPONENT_TIPO where ");
const QString kLeerFormulario = QStringLiteral(
    "select * from Z_FORM where COD_APLICACION = :COD_APLICACION and CODIGO = :CODIGO ");
// Without a MATCHING clause Firebird finds the row to update by the table's primary key.
const QString kEscribirFormulario = QStringLiteral(
    "update or insert into Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, "
    "NOMBRE_CLASE ) values ( :COD_APLICACION, :CODIGO, :NOMBRE, :COD_FORM_TIPO, 'S', "
    ":NOMBRE_CLASE) ");
const QString kLeerPorCodigo =
    QStringLiteral("select * from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and "
                   "COD_FORM = :COD_FORM and CODIGO = :CODIGO ");
const QString kLeerPorEtiqueta = QStringLiteral(
    "select * from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = "
    ":COD_FORM and ETIQUETA = :ETIQUETA and PERTENECE_A = :PERTENECE_A and COD_FORM_COMP_TIPO "
    "= :COD_FORM_COMP_TIPO ");
// ES_FIJO is written as 'S', and the removals below touch only such rows. The type's placeholder
// is :COD_FORM_COD_TIPO, unlike its column, and EscribirComponente binds it by that name.
const QString kEscribirComponente = QStringLiteral(
    "update or insert into Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, "
    "PERTENECE_A, COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA ) values ( :COD_APLICACION, "
    ":COD_FORM, :CODIGO, :NOMBRE, :PERTENECE_A, :COD_FORM_COD_TIPO, 'S', :ETIQUETA) ");
// Top-level rows need a statement of their own, since in SQL PERTENECE_A = NULL matches no row.
// Both removals end in "and", completed by CondicionCodigosFuera.
const QString kBorrarRaices = QStringLiteral(
    "delete from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = "
    ":COD_FORM and PERTENECE_A is null and ES_FIJO = 'S' and ");
const QString kBorrarHijos = QStringLiteral(
    "delete from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = "
    ":COD_FORM and PERTENECE_A = :PERTENECE_A and ES_FIJO = 'S' and ");

// Longer class names are stored as NULL rather than cut: 60 characters are kept, 61 give NULL.
constexpr qsizetype kMaxNombreClase = 60;
constexpr qsizetype kMaxValoresIn = 1500;

TProtocolizarProc& Proc() {
    // A local static is built on first use, so a replacement may be set even while other static
    // objects are still being initialised.
    static TProtocolizarProc proc = ProtocolizarFormulario;
    return proc;
}

// An empty text goes as NULL. For the parameters of a query or of a statement.
template <class TConsulta>
void PonerTexto(TConsulta* query, const char* nombre, const QString& valor) {
    auto* param = query->ParamByName(QLatin1String(nombre));
    if (valor.isEmpty())
        param->Clear();
    else
        param->SetAsString(valor);
}

// Changes the text only when it differs, so that a statement run once per component stays
// prepared.
void PonerSQL(TIBQuery* query, const QString& sql) {
    // Only a one-line text can match; a statement with a line break would be set again on each
    // call.
    if (query->SQL()->Count() == 1 && query->SQL()->Strings(0) == sql)
        return;
    query->SQL()->SetText(sql);
}

QString Campo(TIBQuery* query, const char* nombre) {
    return query->FieldByName(QLatin1String(nombre))->AsString();
}

// Goes from the object's own class up to QObject, so a window can be matched by its ancestors too.
QStringList NombresDeClase(const QObject* objeto) {
    QStringList clases;
    for (const QMetaObject* meta = objeto->metaObject(); meta; meta = meta->superClass())
        clases << QString::fromLatin1(meta->className());
    return clases;
}

// Any other class gives an empty text, which TipoComponente answers with an empty type, without a
// query.
QString CondicionTipoComponente(const QObject* componente) {
    if (qobject_cast<const TMainMenu*>(componente))
        return QStringLiteral("ES_MAIN_MENU = 'S' ");
    if (qobject_cast<const TPopupMenu*>(componente))
        return QStringLiteral("ES_POPUP_MENU = 'S' ");
    if (qobject_cast<const TMenuItem*>(componente))
        return QStringLiteral("ES_MENU_ITEM = 'S' ");
    if (qobject_cast<const QAbstractButton*>(componente))
        return QStringLiteral("ES_BOTON = 'S' ");
    return {};
}

// A menu item's caption; a button's published Caption, else its text.
QString Etiqueta(const QObject* componente) {
    if (const auto* item = qobject_cast<const TMenuItem*>(componente))
        return item->Caption();
    const auto* boton = qobject_cast<const QAbstractButton*>(componente);
    if (!boton)
        return {};
    const QMetaProperty caption = FindPublishedProp(boton, QStringLiteral("Caption"));
    if (caption.isValid() && caption.metaType().id() == QMetaType::QString)
        return caption.read(boton).toString();
    return boton->text();
}

// A component as the catalogue sees it; none stands for the window itself.
struct TDatosComponente {
    QString nombre;
    QString codigo;
    QString condicionTipo;
    QString etiqueta;
};

TDatosComponente Describir(const QObject* componente) {
    if (!componente)
        return {QStringLiteral("ABRIR"), QStringLiteral("SYS_FORMABRIR"), {}, {}};
    // The code is the trimmed name in upper case, so " mnuAbrir" becomes MNUABRIR. An unnamed
    // component has an empty code and can only be found by its caption.
    const QString nombre = componente->objectName().trimmed();
    return {nombre, UpperCaseAscii(nombre), CondicionTipoComponente(componente),
            Etiqueta(componente)};
}

// A component row as stored; a null reads as ''.
struct TFilaComponente {
    // False when no row was found; the other fields are then empty and say nothing about the
    // database.
    bool existe = false;
    QString codigo;
    QString nombre;
    QString perteneceA;
    QString tipo;
    QString etiqueta;
    QString esFijo;
};

// One registration: the window, the connection and the component types found so far.
class TProtocolizacion {
public:
    TProtocolizacion(TDM* modulo, QObject* ventana);

    const QString& NombreVentana() const { return nombre_; }
    // The registration proper; raises on any failure.
    void Ejecutar();

private:
    QString ClaveRegistro() const;
    bool VersionRegistrada(const QString& version);
    void ProtocolizarVentana();
    QStringList ProtocolizarRaices();
    QString ProtocolizarComponente(const QString& padre, QObject* componente);
    TFilaComponente LeerComponente(const TDatosComponente& datos, const QString& padre,
                                   const QString& tipo);
    void EscribirComponente(const TDatosComponente& datos, const QString& padre,
                            const QString& tipo);
    QStringList ProtocolizarHijos(const QString& codigo, QObject* componente);
    void BorrarRestos(const QString& prefijo, const QString& padre, const QStringList& codigos);
    QString TipoComponente(const QString& condicion);
    // The first column of the first row of a select on the read query; '' without a row.
    QString PrimerValor(const QString& sql);
    TVexQuery* Lectura(const QString& sql);
    TVexQuery* Escritura(const QString& sql);

    TDM* modulo_;
    QObject* ventana_;
    QString nombre_;
    QString codigo_;
    QString clase_;
    TVexDB* db_ = nullptr;
    QHash<QString, QString> tiposComponente_;
    // The removals, on a statement of their own so that the per-component write stays
    // prepared.
    std::unique_ptr<TIBSQL> borrado_;
};

// codigo_ is computed from nombre_, which must stay declared before it. The window's rows and its
// registry key use the name left by StripNumericSuffix, not the raw object name.
TProtocolizacion::TProtocolizacion(TDM* modulo, QObject* ventana)
    : modulo_(modulo), ventana_(ventana),
      nombre_(StripNumericSuffix(ventana->objectName(), QStringLiteral("_"))),
      codigo_(UpperCaseAscii(nombre_)),
      clase_(QString::fromLatin1(ventana->metaObject()->className())) {}

void TProtocolizacion::Ejecutar() {
    if (!modulo_ || !modulo_->VexDB)
        throw Exception(QStringLiteral("No hay conexión con la base de datos."));
    db_ = modulo_->VexDB;
    const QString version = InitApp ? InitApp->AppVersion() : QString();
    if (VersionRegistrada(version))
        return;
    // Everything up to the registry entry goes into the one read-write transaction.
    if (!db_->RWTransaction()->InTransaction())
        db_->RWTransaction()->StartTransaction();
    ProtocolizarVentana();
    // The window's row is written before this, as the component rows refer to it through COD_FORM.
    // An empty list is not passed on to the removal, whose statement would end in a bare "and".
    const QStringList raices = ProtocolizarRaices();
    if (!raices.isEmpty())
        BorrarRestos(kBorrarRaices, QString(), raices);
    ExecuteProcedure(db_->RWTransaction(), QStringLiteral("Z_FORM_COMP_ARREGLAR"),
                     QVariantList{modulo_->CodAplicacion, codigo_}, false);
    // Written last and in the same transaction, so a run that fails earlier leaves no version
    // entry and the next call registers the window again.
    SetDBRegistryValue(0, ClaveRegistro(), QStringLiteral("VersionComponentes"), version,
                       db_->RWTransaction());
    db_->RWTransaction()->Commit();
}

QString TProtocolizacion::ClaveRegistro() const {
    return modulo_->CodAplicacion + QStringLiteral("\\Formularios\\") + nombre_;
}

// True only when the registry has the entry and it equals this version exactly: with 2.1 stored, a
// program 2.0 registers the window again, just as 2.2 would.
bool TProtocolizacion::VersionRegistrada(const QString& version) {
    QVariant valor;
    return GetDBRegistryValue(0, ClaveRegistro(), QStringLiteral("VersionComponentes"), valor,
                              db_->ROTransaction()) &&
           valor.toString() == version;
}

void TProtocolizacion::ProtocolizarVentana() {
    const bool principal = ventana_ == static_cast<QObject*>(Application()->MainForm());
    // Looked up before lectura is taken, since PrimerValor puts its own text in the same read
    // query.
    const QString tipo =
        PrimerValor(kTipoFormulario + CondicionTipoFormulario(NombresDeClase(ventana_), principal));
    const QString clase = clase_.size() > kMaxNombreClase ? QString() : clase_;
    TVexQuery* lectura = Lectura(kLeerFormulario);
    PonerTexto(lectura, "COD_APLICACION", modulo_->CodAplicacion);
    PonerTexto(lectura, "CODIGO", codigo_);
    lectura->Open();
    // An unchanged row costs a read and no write. A missing row, or one not marked as fixed,
    // counts as different.
    const bool igual = !lectura->Eof() && Campo(lectura, "NOMBRE") == nombre_ &&
                       Campo(lectura, "COD_FORM_TIPO") == tipo &&
                       Campo(lectura, "NOMBRE_CLASE") == clase &&
                       Campo(lectura, "ES_FIJO") == QLatin1String("S");
    lectura->Close();
    if (igual)
        return;
    TVexQuery* escritura = Escritura(kEscribirFormulario);
    PonerTexto(escritura, "COD_APLICACION", modulo_->CodAplicacion);
    PonerTexto(escritura, "CODIGO", codigo_);
    PonerTexto(escritura, "NOMBRE", nombre_);
    PonerTexto(escritura, "COD_FORM_TIPO", tipo);
    PonerTexto(escritura, "NOMBRE_CLASE", clase);
    escritura->ExecSQL();
}

// The window's own entry first, then its menus and buttons; the codes registered.
QStringList TProtocolizacion::ProtocolizarRaices() {
    QStringList codigos;
    QList<QObject*> componentes{nullptr};
    componentes << FormMenusAndButtons(ventana_);
    for (QObject* componente : componentes) {
        const QString codigo = ProtocolizarComponente(QString(), componente);
        // Database menu items, and unnamed components without a row, come back empty and are left
        // out.
        if (!codigo.isEmpty())
            codigos << codigo;
    }
    return codigos;
}

QString TProtocolizacion::ProtocolizarComponente(const QString& padre, QObject* componente) {
    // Returning here also leaves out the item's submenus. The cast relies on EsMenuItemDeBaseDatos
    // accepting only menu items.
    if (EsMenuItemDeBaseDatos(componente)) {
        const auto* item = static_cast<const TMenuItem*>(componente);
        Trace(tlTrace, QStringLiteral("No protocolizamos el menú ") + item->objectName() +
                           QLatin1Char('(') + item->Caption() +
                           QStringLiteral(") porque es dinámico."));
        return {};
    }
    TDatosComponente datos = Describir(componente);
    // The type comes first for two reasons: the search by caption needs it, and TipoComponente
    // must be done with the shared read query before LeerComponente uses it.
    const QString tipo = TipoComponente(datos.condicionTipo);
    const TFilaComponente fila = LeerComponente(datos, padre, tipo);
    // Decided before the stored code and name replace the component's own below; afterwards a
    // difference in the name could no longer be seen.
    const bool escribir = !fila.existe || fila.nombre != datos.nombre || fila.perteneceA != padre ||
                          fila.tipo != tipo || fila.etiqueta != datos.etiqueta ||
                          fila.esFijo != QLatin1String("S");
    // This is also how an unnamed component gets its code: one found by its caption takes over the
    // stored code, and its children hang from it.
    if (fila.existe) {
        // A stored name that differs only by case (or otherwise) is written back as it is.
        datos.codigo = fila.codigo;
        datos.nombre = fila.nombre;
    }
    if (!datos.codigo.isEmpty() && escribir)
        EscribirComponente(datos, padre, tipo);
    // The children come after the parent's row and take its code as PERTENECE_A. The list also
    // holds '' for unregistered items, so a menu with only such items still has its old rows
    // removed, while one with no items keeps them.
    const QStringList hijos = ProtocolizarHijos(datos.codigo, componente);
    if (!hijos.isEmpty())
        BorrarRestos(kBorrarHijos, datos.codigo, hijos);
    return datos.codigo;
}

TFilaComponente TProtocolizacion::LeerComponente(const TDatosComponente& datos,
                                                 const QString& padre, const QString& tipo) {
    // A named component is found by its code alone; an unnamed one by caption, parent and type
    // together. The parameters set below must follow the same choice as the statement.
    TVexQuery* lectura = Lectura(datos.codigo.isEmpty() ? kLeerPorEtiqueta : kLeerPorCodigo);
    PonerTexto(lectura, "COD_APLICACION", modulo_->CodAplicacion);
    PonerTexto(lectura, "COD_FORM", codigo_);
    if (datos.codigo.isEmpty()) {
        PonerTexto(lectura, "ETIQUETA", datos.etiqueta);
        PonerTexto(lectura, "PERTENECE_A", padre);
        PonerTexto(lectura, "COD_FORM_COMP_TIPO", tipo);
    } else {
        PonerTexto(lectura, "CODIGO", datos.codigo);
    }
    lectura->Open();
    TFilaComponente fila;
    // Copied in the order of the struct's fields, so that the shared query can be closed before
    // the children are read with it.
    if (!lectura->Eof())
        fila = {true,
                Campo(lectura, "CODIGO"),
                Campo(lectura, "NOMBRE"),
                Campo(lectura, "PERTENECE_A"),
                Campo(lectura, "COD_FORM_COMP_TIPO"),
                Campo(lectura, "ETIQUETA"),
                Campo(lectura, "ES_FIJO")};
    lectura->Close();
    return fila;
}

void TProtocolizacion::EscribirComponente(const TDatosComponente& datos, const QString& padre,
                                          const QString& tipo) {
    TVexQuery* escritura = Escritura(kEscribirComponente);
    PonerTexto(escritura, "COD_APLICACION", modulo_->CodAplicacion);
    PonerTexto(escritura, "COD_FORM", codigo_);
    PonerTexto(escritura, "CODIGO", datos.codigo);
    PonerTexto(escritura, "NOMBRE", datos.nombre);
    PonerTexto(escritura, "PERTENECE_A", padre);
    PonerTexto(escritura, "COD_FORM_COD_TIPO", tipo);
    PonerTexto(escritura, "ETIQUETA", datos.etiqueta);
    escritura->ExecSQL();
}

// The codes of the items under a menu or menu item, '' for those not registered.
QStringList TProtocolizacion::ProtocolizarHijos(const QString& codigo, QObject* componente) {
    QStringList codigos;
    // The window itself, or a component without an item list, gives no codes, which ends the
    // recursion.
    if (TMenuItemList* lista = componente ? MenuItemList(componente) : nullptr)
        for (TMenuItem* item : lista->ItemList())
            codigos << ProtocolizarComponente(codigo, item);
    return codigos;
}

// Removes the fixed rows under the parent (none: the window's top level) whose code is
// not among the codes.
void TProtocolizacion::BorrarRestos(const QString& prefijo, const QString& padre,
                                    const QStringList& codigos) {
    // Created at the first removal and kept for the rest. It works in the read-write transaction,
    // so the removals are committed together with the writes.
    if (!borrado_) {
        borrado_ = std::make_unique<TIBSQL>();
        borrado_->SetDatabase(db_->Connection());
        borrado_->SetTransaction(db_->RWTransaction());
    }
    borrado_->SQL()->SetText(prefijo + CondicionCodigosFuera(codigos) + QLatin1Char(' '));
    PonerTexto(borrado_.get(), "COD_APLICACION", modulo_->CodAplicacion);
    PonerTexto(borrado_.get(), "COD_FORM", codigo_);
    // kBorrarRaices has no PERTENECE_A parameter, so it is set only when there is a parent.
    if (!padre.isEmpty())
        PonerTexto(borrado_.get(), "PERTENECE_A", padre);
    borrado_->ExecQuery();
}

// Each condition is looked up once per registration: every component of a kind has the
// same type.
QString TProtocolizacion::TipoComponente(const QString& condicion) {
    if (condicion.isEmpty())
        return {};
    auto hallado = tiposComponente_.constFind(condicion);
    if (hallado != tiposComponente_.constEnd())
        return *hallado;
    // A kind without a row is remembered as '' too and is not asked for again.
    const QString tipo = PrimerValor(kTipoComponente + condicion);
    tiposComponente_.insert(condicion, tipo);
    return tipo;
}

QString TProtocolizacion::PrimerValor(const QString& sql) {
    TVexQuery* lectura = Lectura(sql);
    lectura->Open();
    const QString valor = lectura->Eof() ? QString() : lectura->FieldByNumber(1)->AsString();
    lectura->Close();
    return valor;
}

// The reads share the connection's default query, so a caller must copy what it needs and close it
// before calling anything that reads again.
TVexQuery* TProtocolizacion::Lectura(const QString& sql) {
    TVexQuery* query = db_->DefaultROQuery();
    PonerSQL(query, sql);
    return query;
}

TVexQuery* TProtocolizacion::Escritura(const QString& sql) {
    TVexQuery* query = db_->DefaultRWQuery();
    PonerSQL(query, sql);
    return query;
}

void TrazarFallo(const QString& ventana, const QString& mensaje) {
    Trace(tlError, QStringLiteral("Exception en ProtocolizarFormulario(") + ventana +
                       QStringLiteral("): ") + mensaje);
}

} // namespace

void ProtocolizarFormulario(TDM* Module, QObject* Window) {
    if (!Window)
        return;
    // Built outside the try so that the handlers can still name the window. A missing module is
    // left to Ejecutar, which raises, and the error is traced here.
    TProtocolizacion protocolizacion(Module, Window);
    try {
        protocolizacion.Ejecutar();
    } catch (const std::exception& e) {
        TrazarFallo(protocolizacion.NombreVentana(), MessageOf(e));
    } catch (...) {
        TrazarFallo(protocolizacion.NombreVentana(), QStringLiteral("error desconocido"));
    }
}

QString CondicionTipoFormulario(const QStringList& Clases, bool EsPrincipal) {
    // The main window is decided before its class is looked at, and then the first class of the
    // table wins: a list with both TFormConsulta and TDlgBase gives ES_INFORME. The order of the
    // entries is therefore part of the result.
    if (EsPrincipal)
        return QStringLiteral("ES_PRINCIPAL = 'S' ");
    static const std::pair<QString, QString> kPorClase[] = {
        {QStringLiteral("TFormConsulta"), QStringLiteral("ES_INFORME = 'S' ")},
        {QStringLiteral("TFormCabLinDet"), QStringLiteral("ES_CABLINDET = 'S' ")},
        {QStringLiteral("TDlgBase"), QStringLiteral("CODIGO = 'DIALOGO' ")},
    };
    for (const auto& [clase, condicion] : kPorClase)
        if (Clases.contains(clase))
            return condicion;
    return QStringLiteral("CODIGO = 'FORMULARIO' ");
}

// The codes go into the statement as literals, so quotes inside them are doubled: A and B'C give
// 'A','B''C'.
QString ListaCodigosSQL(const QStringList& Codigos) {
    QStringList citados;
    citados.reserve(Codigos.size());
    for (const QString& codigo : Codigos)
        citados << QLatin1Char('\'') +
                       QString(codigo).replace(QLatin1Char('\''), QLatin1String("''")) +
                       QLatin1Char('\'');
    return citados.join(QLatin1Char(','));
}

// Splits the list so that each "not in" holds at most 1500 values: 3200 codes give groups of 1500,
// 1500 and 200. They are joined by "and", so a row qualifies only when its code is in none of
// them. No codes give an empty text.
QString CondicionCodigosFuera(const QStringList& Codigos) {
    QStringList condiciones;
    for (qsizetype i = 0; i < Codigos.size(); i += kMaxValoresIn)
        condiciones << QStringLiteral("CODIGO not in (") +
                           ListaCodigosSQL(Codigos.mid(i, kMaxValoresIn)) + QLatin1Char(')');
    return condiciones.join(QStringLiteral(" and "));
}

// False until the start-up object and its options exist, so a window opened earlier is not
// registered.
bool ProtocolarComponentes() {
    return InitApp && InitApp->PrgOpt() && InitApp->PrgOpt()->Debug &&
           InitApp->PrgOpt()->Debug->ProtocolarComponentes;
}

// Returns the previous procedure so that a caller can put it back; an empty one restores
// ProtocolizarFormulario.
TProtocolizarProc SetProtocolizarProc(TProtocolizarProc proc) {
    TProtocolizarProc old = Proc();
    Proc() = proc ? std::move(proc) : TProtocolizarProc(ProtocolizarFormulario);
    return old;
}

// The option is read at each call, so a change to it takes effect with the next window.
void ProtocolizarSiActivo(TDM* Module, QObject* Window) {
    if (ProtocolarComponentes())
        Proc()(Module, Window);
}
