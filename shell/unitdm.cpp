/*
 * Runs one connection to the company database for the program, from login to logout.
 * DataModuleCreate connects, registers the user and the connection, loads the company data and
 * menus, and starts a UDP listener last; DataModuleDestroy takes this down, listener first. In
 * between, menu commands arrive as text and open windows or press a component in an open one,
 * while datagrams either refresh the open forms or show a message. Queries share the default
 * read-only and read-write query objects of VexDB, so each method closes or commits its query
 * before another one sets new SQL.
 */
#include "shell/unitdm.h"

#include "base/exception.h"
#include "base/properties.h"
#include "base/trace.h"
#include "base/vexcert.h"
#include "base/vexutils/localhost.h"
#include "base/vexutils/udpcommand.h"
#include "base/vexutils/udplistener.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/vexmessages.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/registry.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformbase.h"
#include "shell/unitinitappbase.h"
#include "shell/unitprotocolizar.h"
#include "shell/vexappmenus.h"
#include "shell/vexoption.h"

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kRegistroExcel = QStringLiteral("VEXOROFFICE\\OPCIONES\\EXPORT");
const QString kValorExcel = QStringLiteral("EXCEL_PATH");
constexpr int kRaizMaquina = 2; // the workstation's branch of the database registry

// Adds to the transaction's parameters without clearing those already there.
void SetParams(TIBTransaction* transaction, const QStringList& params) {
    transaction->Params()->AddStrings(params);
}

// Turns missing options into a readable error, so callers can use the result without testing it
// for null.
TVexAppOpt* Opciones() {
    if (!InitApp || !InitApp->PrgOpt())
        throw Exception(QStringLiteral("No se han cargado las opciones del programa."));
    return InitApp->PrgOpt();
}

// The first free UDP port of the procedure's rows, skipping the first row; -1 when none.
int BuscarPuertoLibre(TVexQuery* query) {
    query->SQL()->SetText(QStringLiteral("select S_PUERTO from UT_GET_PUERTOS_ESCUCHA"));
    query->Open();
    int puerto = -1;
    bool libre = false;
    if (!query->Eof())
        query->Next();
    // The port is kept before moving on, so the extra Next after a hit does no harm. With rows
    // 5000, 5001 and 5002, where 5001 is taken, 5000 is skipped, 5001 fails the test and 5002 is
    // returned.
    while (!libre && !query->Eof()) {
        puerto = query->FieldByName(QStringLiteral("S_PUERTO"))->AsInteger();
        libre = IsFreePort(puerto, 17);
        query->Next();
    }
    query->Close();
    return libre ? puerto : -1;
}

// The text before the first "_" of a schema script name as a number; -1 when it is none.
int NumeroVersion(const QString& nombre) {
    // "00123_clientes" gives 123; "clientes" has no "_" and "v2_clientes" has no number before it,
    // so both give -1.
    const int guion = nombre.indexOf(QLatin1Char('_'));
    if (guion < 0)
        return -1;
    bool ok = false;
    const int numero = nombre.left(guion).trimmed().toInt(&ok);
    return ok ? numero : -1;
}

// The window's name without a trailing "_n", upper case.
QString NombreBaseVentana(const QObject* form) {
    // A second copy of a window named "FormX_2" thus answers to "FORMX" as the first one does.
    return StripNumericSuffix(form->objectName(), QStringLiteral("_")).toUpper();
}

// Searches children at every depth and ignores case; the first match wins, and null means there is
// none.
QObject* BuscarComponente(QObject* form, const QString& nombre) {
    const QString buscado = nombre.toUpper();
    const QList<QObject*> hijos = form->findChildren<QObject*>();
    for (QObject* hijo : hijos)
        if (hijo->objectName().toUpper() == buscado)
            return hijo;
    return nullptr;
}

// Runs the component's assigned OnClick with the component as sender.
void EjecutarOnClick(QObject* componente) {
    const QString evento = QStringLiteral("OnClick");
    if (IsEventAssigned(componente, evento))
        GetEventProp<TNotifyEvent>(componente, evento)(componente);
}

// Leaves exactly one TIPO_FORM pair in the command. The other pairs are collected first because
// the list can only be rebuilt after it is emptied; they keep their order and the new pair goes
// last. A pair such as "tipo_form = X" is dropped too, since the key is trimmed and compared
// without case.
void PonerParTipoForm(TVexComando& comando) {
    const QString par = QStringLiteral("TIPO_FORM=REJILLA");
    QStringList otros;
    for (int i = 0; i < comando.OtrosPares().Count(); ++i) {
        const QString item = comando.OtrosPares().Strings(i);
        if (item.section(QLatin1Char('='), 0, 0)
                .trimmed()
                .compare(QStringLiteral("TIPO_FORM"), Qt::CaseInsensitive) != 0)
            otros << item;
    }
    comando.SetOtrosParesTexto(QString());
    for (const QString& item : otros)
        comando.AddOtroPar(item);
    comando.AddOtroPar(par);
}

} // namespace

// Only builds and configures the objects; nothing connects until DataModuleCreate. Both
// transactions read the latest committed version of a row, and with nowait a lock conflict is
// reported at once instead of blocking the program. The read-only one is the database's default,
// so writes have to name IBTrProdRW or go through the read-write query.
TDM::TDM(QObject* owner)
    : TDataModule(owner), IBDBProd(new TIBDatabase(this)), IBTrProdRO(new TIBTransaction(this)),
      IBTrProdRW(new TIBTransaction(this)), FDMPrincipal(owner), Variables(new TStringList(this)) {
    IBDBProd->setObjectName(QStringLiteral("IBDBProd"));
    IBTrProdRO->setObjectName(QStringLiteral("IBTrProdRO"));
    IBTrProdRW->setObjectName(QStringLiteral("IBTrProdRW"));
    IBDBProd->LoginPrompt = false;
    IBDBProd->Params()->Add(QStringLiteral("lc_ctype=WIN1252"));
    IBDBProd->SetIdleTimer(0);
    IBTrProdRO->SetDefaultDatabase(IBDBProd);
    SetParams(IBTrProdRO, {QStringLiteral("read"), QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"), QStringLiteral("nowait")});
    IBTrProdRW->SetDefaultDatabase(IBDBProd);
    SetParams(IBTrProdRW, {QStringLiteral("write"), QStringLiteral("read_committed"),
                           QStringLiteral("rec_version"), QStringLiteral("nowait")});
    IBDBProd->SetDefaultTransaction(IBTrProdRO);
    Variables->SetSorted(true);
    Variables->SetCaseSensitive(false);
}

TDM::~TDM() {
    // Released without its destruction step (a failed creation): no notice may reach us.
    delete ListenerUDP.data();
    // After DataModuleDestroy these pointers are null and the deletes do nothing.
    delete Menus;
    delete VexDB;
}

TDMPrincipal* TDM::Principal() const {
    return qobject_cast<TDMPrincipal*>(FDMPrincipal);
}

// The order of the steps matters: each one uses what earlier ones stored. The port and application
// code are needed to register the connection, and the user's row must exist before LeerEmpresa,
// which refuses a user it cannot find. An exception in a step leaves the later ones undone.
void TDM::DataModuleCreate() {
    // Two tests, so that a missing owner and an owner of the wrong type give different messages.
    if (!qobject_cast<TDataModule*>(parent()))
        throw Exception(
            QStringLiteral("TDM.DataModuleCreate error interno: No se ha asignado FDMPrincipal."));
    TDMPrincipal* principal = qobject_cast<TDMPrincipal*>(parent());
    if (!principal)
        throw Exception(QStringLiteral(
            "TDM.DataModuleCreate error interno: El owner no es de tipo TDMPrincipal."));
    FDMPrincipal = principal;
    Inicializar(principal);
    Trace(tlTrace,
          QStringLiteral("TDM.DataModulCreate(") + ConnectionString + QStringLiteral(")..."));
    Conectar();
    StepDone("connection");
    PuertoUDP = BuscarPuertoLibre(VexDB->DefaultROQuery());
    LeerCodAplicacion();
    RegistrarUsuario();
    RegistrarConexion(principal);
    StepDone("registration");
    LeerEmpresa();
    LeerVersion();
    SetSimulacion(principal->ModoPrueba ? 3 : 1);
    // Ends the read transaction that the lookups above have been using.
    VexDB->DefaultROQuery()->Transaction()->Commit();
    // Set directly and not through SetExcelPath, which would write the value just read back to the
    // registry.
    ExcelPath = GetExcelPath(IBTrProdRW);
    Variables->SetValues(QStringLiteral("FAccesoExcel"), ExcelPath);
    ProtocolizarSiActivo(this, Application()->MainForm());
    StepDone("company data");
    CargarMenus();
    StepDone("menus applied");
    Trace(tlTrace, QStringLiteral("...empezar a escuchar por mensajes UDP en el puerto ") +
                       QString::number(PuertoUDP) + QStringLiteral("..."));
    // Started last because a datagram can arrive at once, and its handler uses the company name
    // and the open forms. The port was already announced when the connection was registered.
    ListenerUDP = new TVexorUDPListener(
        PuertoUDP, [this](QObject* sender) { ListenerUDPLiberado(sender); },
        [this](QObject* sender) { ComandoUDPRecibido(sender); }, this);
    StepDone("listener");
    Trace(tlTrace,
          QStringLiteral("...TDM.DataModulCreate(") + ConnectionString + QStringLiteral(")"));
}

void TDM::Inicializar(TDMPrincipal* principal) {
    // -1 marks both as not known yet; the port stays -1 when no free one is found.
    PuertoUDP = -1;
    IdConexion = -1;
    CertAut = new TVexCert(this);
    CertFirma = new TVexCert(this);
    CodAplicacion = principal->CodAplicacion;
    ConnectionString = principal->GetConnectionStr();
    Variables->SetValues(QStringLiteral("DBConnectionString"), ConnectionString);
    TVexAppOptBaseDeDatos* bd = Opciones()->BaseDeDatos;
    UserName = bd->Usuario;
    RoleName = bd->Grupo;
    Password = bd->Contrasena;
    Variables->SetValues(QStringLiteral("DBUserName"), UserName);
    Variables->SetValues(QStringLiteral("DBRoleName"), RoleName);
    Variables->SetValues(QStringLiteral("DBPassword"), Password);
    // The empty use loads both certificates, into the two objects created above.
    CargarCertificados(QString());
}

void TDM::Conectar() {
    IBDBProd->SetDatabaseName(ConnectionString);
    IBDBProd->Params()->SetValues(QStringLiteral("user_name"), UserName);
    // The role is left out when empty, so the login then names no role at all.
    if (!RoleName.isEmpty())
        IBDBProd->Params()->SetValues(QStringLiteral("role_name"), RoleName);
    IBDBProd->Params()->SetValues(QStringLiteral("password"), Password);
    VexDB = new TVexDB(IBDBProd, IBTrProdRO, IBTrProdRW, QString());
}

void TDM::LeerCodAplicacion() {
    // A code given by the owner wins. Only without one is it read from the row of this very
    // connection, and startup stops if that has none either.
    if (CodAplicacion.isEmpty()) {
        TVexQuery* query = VexDB->DefaultROQuery();
        query->SQL()->SetText(QStringLiteral(
            "select COD_APLICACION from Z_CONEXION where ID_CONEXION = CURRENT_CONNECTION "));
        query->Open();
        const QVariant valor = query->Eof() ? Null() : query->FieldByNumber(1)->Value();
        query->Close();
        if (VarIsNull(valor) || VarIsEmpty(valor))
            throw Exception(QStringLiteral("No se puede averiguar el código de la aplicación."));
        CodAplicacion = VarToStr(valor);
    }
    Variables->SetValues(QStringLiteral("CodAplicacion"), CodAplicacion);
}

// The connection's user as the server spells it, so that the check of the company data
// (against USER) finds the row inserted here.
QString TDM::UsuarioServidor() {
    TVexQuery* query = VexDB->DefaultROQuery();
    query->SQL()->SetText(QStringLiteral("select CURRENT_USER from RDB$DATABASE"));
    query->Open();
    const QString usuario = query->FieldByNumber(1)->AsString().trimmed();
    query->Close();
    return usuario;
}

void TDM::RegistrarUsuario() {
    // The server's administrator account gets no row in USUARIO.
    if (UserName == QStringLiteral("SYSDBA"))
        return;
    const QString usuario = UsuarioServidor();
    TVexQuery* query = VexDB->DefaultROQuery();
    query->SQL()->SetText(QStringLiteral("select CODIGO from USUARIO where CODIGO = :CODIGO "));
    query->ParamByName(QStringLiteral("CODIGO"))->SetAsString(usuario);
    query->Open();
    // The answer is kept before closing, because the query's rows are gone afterwards.
    const bool existe = !query->Eof();
    query->Close();
    if (existe)
        return;
    TVexQuery* rw = VexDB->DefaultRWQuery();
    rw->SQL()->SetText(QStringLiteral("insert into USUARIO (CODIGO) values (:CODIGO) "));
    rw->ParamByName(QStringLiteral("CODIGO"))->SetAsString(usuario);
    rw->ExecSQL();
    // Committed at once so that LeerEmpresa, which reads through another transaction, can see the
    // new user.
    rw->Transaction()->Commit();
}

void TDM::RegistrarConexion(TDMPrincipal* principal) {
    ExecuteProcedure(
        IBTrProdRW, QStringLiteral("UT_ACTUALIZA_USR"),
        QVariantList{principal->UsuarioSO, principal->NombreEquipo, RoleName, PuertoUDP}, true);
    const QString version = InitApp ? InitApp->AppVersion() : QString();
    // The inputs go by position, so their order must stay that of the procedure; SetConectado
    // passes a shorter list without the last two.
    EjecutarSetConexion(QVariantList{CodAplicacion, Null(), PuertoUDP, principal->NombreEquipo,
                                     principal->UsuarioSO, Null(), QString(), version});
}

void TDM::EjecutarSetConexion(const QVariantList& entradas) {
    const QVariant salida =
        ExecuteProcedure(IBTrProdRW, QStringLiteral("Z_SET_CONEXION"), entradas, true);
    // The connection's number is the first output; with an empty output list value(0) gives an
    // invalid variant instead of failing.
    IdConexion = VarToInt64(salida.toList().value(0));
}

void TDM::LeerEmpresa() {
    TVexQuery* query = VexDB->DefaultROQuery();
    // The user is joined with a left join, so an unknown user still yields the company's row with
    // COD_USUARIO null. That keeps the two errors below apart. A company without its
    // EMPRESA_COMUNICACION row counts as having no data, since that join is an inner one.
    query->SQL()->SetText(QStringLiteral(
        "select a.NOMBRE, a.NOMBRE_CORTO, a.CIF_NIF, a.TELEFONO, a.CORREO_E, a.CLAVE_INSTALACION, "
        "a.CLAVE_INSTALACION_GRUPO, a.DIVISA, b.SERVIDOR_SMTP, b.SERVIDOR_SINC_TPV, c.CODIGO as "
        "COD_USUARIO from EMPRESA a join EMPRESA_COMUNICACION b on a.CODIGO = b.CODIGO left join "
        "USUARIO c on c.CODIGO = USER "));
    query->Open();
    try {
        if (query->Eof())
            throw Exception(QStringLiteral(
                "No existen los datos de empresa - error de configuración de la base de datos."));
        if (query->FieldByName(QStringLiteral("COD_USUARIO"))->IsNull())
            throw Exception(QStringLiteral("No existe el usuario ") + UserName +
                            QStringLiteral(" en la tabla de los usuarios."));
        TomarEmpresa(query);
    } catch (...) {
        // The query is shared, so it is closed on the error path too before the exception goes on.
        query->Close();
        throw;
    }
    query->Close();
}

void TDM::TomarEmpresa(TVexQuery* query) {
    auto campo = [query](const char* nombre) {
        return query->FieldByName(QString::fromLatin1(nombre))->AsString();
    };
    TVexAppOptEMail* email = Opciones()->EMail;
    const QString smtp = campo("SERVIDOR_SMTP");
    // The server's SMTP host replaces the one from the options only when it is filled in.
    if (!smtp.isEmpty())
        email->ServidorSmtp = smtp;
    // Pairs each variable's name with the member that holds it. The entry at an index belongs to
    // the column at the same index in columnas, so both tables and the loop's bound of 8 must
    // change together.
    const std::pair<const char*, QString*> datos[] = {
        {"EmpresaNombre", &EmpresaNombre},
        {"EmpresaNombreCorto", &EmpresaNombreCorto},
        {"EmpresaCifNif", &EmpresaCifNif},
        {"EmpresaTel", &EmpresaTel},
        {"EmpresaEmail", &EmpresaEmail},
        {"ClaveInstalacion", &ClaveInstalacion},
        {"ClaveInstalacionGrupo", &ClaveInstalacionGrupo},
        {"EmpresaCodDivisa", &EmpresaCodDivisa}};
    const char* columnas[] = {"NOMBRE",
                              "NOMBRE_CORTO",
                              "CIF_NIF",
                              "TELEFONO",
                              "CORREO_E",
                              "CLAVE_INSTALACION",
                              "CLAVE_INSTALACION_GRUPO",
                              "DIVISA"};
    for (int i = 0; i < 8; ++i) {
        *datos[i].second = campo(columnas[i]);
        Variables->SetValues(QString::fromLatin1(datos[i].first), *datos[i].second);
    }
    // Here the option wins and the company's address only fills a gap. It must follow the loop,
    // which is what sets EmpresaEmail.
    if (email->From.isEmpty())
        email->From = EmpresaEmail;
}

void TDM::LeerVersion() {
    TVexQuery* query = VexDB->DefaultROQuery();
    // The maximum is taken over text, which agrees with the numeric order only because the names
    // start with five digits: "00099_b" sorts below "00100_a". Being an aggregate without
    // grouping, the query returns a row even when no script matches, so the server's time is read
    // in that case too.
    query->SQL()->SetText(QStringLiteral(
        "select max(NOMBRE), CAST('NOW' AS TIMESTAMP) from Z_CONTROL_VERSION where left(NOMBRE, 5) "
        "between '00000' and '99999' "));
    query->Open();
    VersionBD = -1;
    FechaServidor = 0;
    if (!query->Eof()) {
        FechaServidor = query->FieldByNumber(2)->AsDateTime();
        VersionBD = NumeroVersion(query->FieldByNumber(1)->AsString());
    }
    query->Close();
}

void TDM::CargarMenus() {
    Menus = new TVexAppMenus(VexDB, CodAplicacion);
    Menus->OnComando = [this](QObject* sender, const QString& texto) {
        EjecutarComando(sender, texto);
    };
    Menus->UsarAtajos = true;
    StepDone("catalogue");
    TForm* principal = Application()->MainForm();
    // Without a main window the catalogue stays loaded, and EjecutarComando can still look up
    // window classes in it.
    if (!principal)
        return;
    TVexFormMenu* menu = AplicarMenus(Menus, principal); // the catalogue keeps it
    if (auto* base = qobject_cast<TFormBase*>(principal))
        base->FormMenu = menu;
}

// Reports progress to whoever set OnStepDone; without a handler the steps pass silently.
void TDM::StepDone(const char* step) const {
    if (OnStepDone)
        OnStepDone(step);
}

void TDM::DataModuleDestroy() {
    Trace(tlTrace,
          QStringLiteral("TDM.DataModulDestroy(") + ConnectionString + QStringLiteral(")..."));
    // Stopped and joined here, before the rows go, so no notice reaches a module that is gone.
    delete ListenerUDP.data();
    // The row is found by the current connection, so it can only be removed while that connection
    // is still open, before VexDB goes.
    if (VexDB && VexDB->IsConnected())
        BorrarDatosConexion();
    delete VexDB;
    VexDB = nullptr;
    delete Menus;
    Menus = nullptr;
    Variables->Clear();
    delete CertAut;
    CertAut = nullptr;
    delete CertFirma;
    CertFirma = nullptr;
    Trace(tlTrace,
          QStringLiteral("...TDM.DataModulDestroy(") + ConnectionString + QStringLiteral(")"));
}

// Must run before the connection closes: after a reconnect CURRENT_CONNECTION is another number
// and the old row would no longer match.
void TDM::BorrarDatosConexion() {
    TVexQuery* rw = VexDB->DefaultRWQuery();
    rw->SQL()->SetText(
        QStringLiteral("delete from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION "));
    rw->ExecSQL();
    rw->Transaction()->Commit();
}

void TDM::ComandoUDPRecibido(QObject*) {
    if (!ListenerUDP)
        return;
    const TVexorCommand& comando = ListenerUDP->LastCommand();
    if (comando.Text.isEmpty())
        return;
    Trace(tlTrace, QStringLiteral("+++ UDP-Mensaje: '") + comando.Text + QStringLiteral("'"));
    // "RA" with parameters asks the open forms to refresh. Parameters ARTICULO and CLIENTE become
    // the text "ARTICULO", line break, "CLIENTE", line break, and each TFormBase gets an event
    // object of its own. Other texts go to the main window as a message.
    if (comando.Command == QStringLiteral("RA") && comando.Params.Count() > 0) {
        // TPV_TICKETS is the point-of-sale's own notice (its second parameter is unused).
        if (comando.Params.Strings(0) == QStringLiteral("TPV_TICKETS"))
            return;
        QString texto;
        for (int i = 0; i < comando.Params.Count(); ++i)
            texto += comando.Params.Strings(i) + kCRLF;
        for (TForm* form : Screen()->Forms())
            if (qobject_cast<TFormBase*>(form)) {
                auto* mensaje = new TVexMessageEvent(vmTableRefresh);
                mensaje->Text = texto;
                PostVexMessage(form, mensaje);
            }
        return;
    }
    // Datagrams are decoded from Windows-1252 by the listener already.
    MostrarMensaje(this, EmpresaNombreCorto, comando.Text);
}

void TDM::ListenerUDPLiberado(QObject*) {
    ListenerUDP = nullptr;
}

// The command takes one of three paths: a form and a component press that component in an open
// window, a form alone opens the class the catalogue has for its code, and no form opens a general
// window with the command's long text. A sender whose parent is not a TVexFormBase is ignored,
// since that parent serves as the opener.
void TDM::EjecutarComando(QObject* Sender, const QString& Texto) {
    if (!Sender || Texto.isEmpty())
        return;
    auto* opener = qobject_cast<TVexFormBase*>(Sender->parent());
    if (!opener)
        return;
    TVexComando comando(Menus, Texto);
    TForm* nueva = nullptr;
    if (!comando.Form().isEmpty()) {
        if (!comando.Comp().isEmpty()) {
            PulsarComponente(comando.Form(), comando.Comp());
            return;
        }
        const QString clase = Menus ? Menus->ClasesPorCodigo().Values(comando.Form()) : QString();
        // A code the catalogue does not know opens nothing.
        if (clase.isEmpty())
            return;
        nueva = AbrirFormulario(opener, FindFormClass(clase), 0, QString());
    } else {
        // Type 1 uses the query form and the remaining types the header and lines form; type 2
        // also gets TIPO_FORM=REJILLA, which must be in the command before GetTextoLargo builds
        // the text passed on.
        QString clase = QStringLiteral("TFormCabLinDet");
        if (comando.FormTipo() == 1)
            clase = QStringLiteral("TFormConsulta");
        else if (comando.FormTipo() == 2)
            PonerParTipoForm(comando);
        nueva = AbrirFormulario(opener, FindFormClass(clase), 0, comando.GetTextoLargo());
    }
    // A window opened from a modal one has to be modal as well, or the opener would keep it from
    // taking input.
    if (nueva && (opener->ShownModally() || opener->BorderStyle() == bsNone))
        nueva->ShowModal();
}

void TDM::PulsarComponente(const QString& form, const QString& comp) {
    const QString buscado = form.toUpper();
    for (TForm* ventana : Screen()->Forms()) {
        if (NombreBaseVentana(ventana) != buscado)
            continue;
        if (QObject* componente = BuscarComponente(ventana, comp))
            EjecutarOnClick(componente);
        // Stops at the first window with that name, even when it lacks the component, so one
        // command never presses buttons in several copies.
        return;
    }
}

// The level is kept both here and in this connection's row. An equal value skips the write, so a
// caller that needs the row written again must first change SimulacionConexion, as SetConectado
// does.
void TDM::SetSimulacion(int Valor) {
    if (Valor == SimulacionConexion)
        return;
    SimulacionConexion = Valor;
    TVexQuery* rw = VexDB->DefaultRWQuery();
    rw->SQL()->SetText(
        QStringLiteral("update TPV_DATOS_CONEXION set SIMULACION = :SIMULACION where ID_CONEXION = "
                       "CURRENT_CONNECTION "));
    rw->ParamByName(QStringLiteral("SIMULACION"))->SetAsInteger(Valor);
    rw->ExecSQL();
    rw->Transaction()->Commit();
}

void TDM::SetExcelPath(const QString& Ruta) {
    // An unchanged path causes no write to the registry.
    if (Ruta == ExcelPath)
        return;
    ExcelPath = Ruta;
    SetDBRegistryValue(kRaizMaquina, kRegistroExcel, kValorExcel, Ruta, IBTrProdRW);
}

// Does nothing when already in the wanted state. Connecting registers the connection again under
// the port found at startup, as the listener keeps running while disconnected. Disconnecting is a
// request that may be turned down, so callers should check GetConectado afterwards.
void TDM::SetConectado(bool Valor) {
    if (!VexDB || VexDB->IsConnected() == Valor)
        return;
    TDMPrincipal* principal = Principal();
    if (Valor) {
        VexDB->CheckConnection();
        EjecutarSetConexion(QVariantList{CodAplicacion, Null(), PuertoUDP,
                                         principal ? principal->NombreEquipo : QString(),
                                         principal ? principal->UsuarioSO : QString(), Null()});
        // The row is new: write the level again whatever was written before.
        SimulacionConexion = 0;
        SetSimulacion(principal && principal->ModoPrueba ? 3 : 1);
        return;
    }
    // One open window that uses this module is enough to keep the connection.
    for (TForm* form : Screen()->Forms())
        if (auto* ventana = qobject_cast<TVexFormBase*>(form))
            if (ventana->DataModule == this)
                return;
    // The row goes first, while CURRENT_CONNECTION still identifies it.
    BorrarDatosConexion();
    VexDB->CloseDB();
}

bool TDM::GetConectado() {
    return VexDB && VexDB->IsConnected();
}

void TDM::MostrarMensaje(QObject*, const QString& Titulo, const QString& Texto) {
    // The main window takes part only if it implements the interface; otherwise the message is
    // dropped.
    auto* ventana = dynamic_cast<IMostrarMensajes*>(Application()->MainForm());
    if (!ventana)
        return;
    // A text whose first colon follows two or three characters is not shown: "ABC:1" has it at
    // index 3 and is dropped, while "Aviso: cierre" has it at index 5 and is shown.
    const int dosPuntos = Texto.indexOf(QLatin1Char(':'));
    if (dosPuntos == 2 || dosPuntos == 3)
        return;
    QString texto = Texto;
    // A blank title adds no heading line, so the text then goes out as it came.
    if (!Titulo.trimmed().isEmpty())
        texto = QStringLiteral("*** ") + Titulo + QStringLiteral(" ***") + kCRLF + Texto;
    ventana->MostrarMensajes(texto);
}

// An empty use reloads both certificates, "AUT" or "FIRMA" just that one, and another value
// neither. The contents are assigned into the existing objects, so pointers to CertAut and
// CertFirma stay valid; both must have been created by Inicializar.
void TDM::CargarCertificados(const QString& Uso) {
    TVexAppOptCert* cert = Opciones()->Cert;
    if (Uso.isEmpty() || Uso == QStringLiteral("AUT"))
        CertAut->Assign(cert->GetAutCert());
    if (Uso.isEmpty() || Uso == QStringLiteral("FIRMA"))
        CertFirma->Assign(cert->GetFirmaCert());
}
