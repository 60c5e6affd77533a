/*
 * Opens the company databases listed in the options, keeps the module of each opened one in
 * ListaDM, and passes application-wide requests on to those modules and to the windows on screen.
 * DataModuleCreate opens the databases first and installs the idle, exception and message hooks
 * afterwards; DataModuleDestroy removes the hooks before it frees the modules. IdxDMActual ties
 * the parts together: it points at the line under construction while a module is being built, goes
 * back to -1, and from then on is moved by SetIdxDMActual, which also connects and disconnects the
 * modules. Actions run by name, and their handlers report back through AccionEjecutada.
 */
#include "shell/unitdmprincipal.h"

#include "shell/unitformseltab.h"

#include "base/datetime.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutils/programvars.h"
#include "base/vexutils/udplistener.h"
#include "base/vexutilsbase/conversions.h"
#include "base/vexutilsbase/system.h"
#include "controls/VexorUtilsWin.h"
#include "controls/vexmessages.h"
#include "data/vexdb.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/datasetlookups.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TApplicationProperties.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdlgabrirbd.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal/context.h"
#include "shell/unitformbase.h"
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QThread>
#include <QTranslator>

#include <cstring>

namespace {

// Menus write short-cuts as the program does everywhere else ("Ctrl+E"): the modifier
// names keep their own text over the Spanish translation's ("Control").
class TAtajosDelSistema : public QTranslator {
public:
    using QTranslator::QTranslator;

    // A null QString means "no translation here", so Qt goes on to the next installed translator.
    // "Ctrl" in the context QShortcut comes back as "Ctrl", while a key name such as "PgUp" gets
    // null and keeps its text from qtbase_es.
    QString translate(const char* context, const char* sourceText, const char* = nullptr,
                      int = -1) const override {
        if (std::strcmp(context, "QShortcut") != 0)
            return QString();
        for (const char* name : {"Ctrl", "Shift", "Alt", "Meta"})
            if (std::strcmp(sourceText, name) == 0)
                return QString::fromLatin1(name);
        return QString();
    }
    // No file is loaded into this translator, so the base class would report it as empty, and Qt
    // announces no language change when an empty translator is installed.
    bool isEmpty() const override { return false; }
};

const QString kCRLF = QStringLiteral("\r\n");

// Windows of other form classes fail the cast and are left out. The callers walk this separate
// list, so a window opened while they work is not visited.
QList<TFormBase*> VentanasFramework() {
    QList<TFormBase*> ventanas;
    for (TForm* form : Screen()->Forms())
        if (auto* ventana = qobject_cast<TFormBase*>(form))
            ventanas.append(ventana);
    return ventanas;
}

void PostTexto(const QString& texto) {
    for (TFormBase* ventana : VentanasFramework()) {
        // A separate event object per window: a posted event is delivered later and cannot be
        // shared between receivers.
        auto* mensaje = new TVexMessageEvent(vmTableRefresh);
        mensaje->Text = texto;
        PostVexMessage(ventana, mensaje);
    }
}

} // namespace

QStringList EntradasLista(const QString& lista) {
    // Splitting an empty string would give one empty entry, and the caller would try to open a
    // database without a name. "a;b" gives two entries, "a;;b" three.
    if (lista.isEmpty())
        return {};
    return lista.split(QLatin1Char(';'));
}

TDMPrincipal::TDMPrincipal(QObject* owner)
    : TDataModule(owner), VexActions(new TActionList(this)),
      AppProps(new TApplicationProperties(this)), ClaseDM(DMClass<TDM>()),
      ListaDM(new TStringList(this)) {
    VexActions->setObjectName(QStringLiteral("VexActions"));
    AppProps->setObjectName(QStringLiteral("AppProps"));
    // Needs VexActions to exist already, because the actions join that list as they are made.
    CrearAcciones();
}

TDMPrincipal::~TDMPrincipal() = default;

TDataSource* TDMPrincipal::GetDataSourceActivo() {
    QWidget* control = GetControlActivo();
    // Asks the meta-object for the property instead of casting to a control class, so any widget
    // that declares a DataSource property will do. A property that holds no TDataSource gives
    // null.
    if (!control || control->metaObject()->indexOfProperty("DataSource") < 0)
        return nullptr;
    return qobject_cast<TDataSource*>(control->property("DataSource").value<QObject*>());
}

bool TDMPrincipal::DataSetActivo(TDataSource* DataSource) {
    return DataSource && DataSource->DataSet() && DataSource->DataSet()->Active();
}

TForm* TDMPrincipal::GetFormActivo() {
    return nullptr; // no multiple-document area: windows are top-level
}

TForm* TDMPrincipal::GetVentanaActiva() {
    return Screen()->ActiveForm();
}

QWidget* TDMPrincipal::GetControlVentanaActiva() {
    return Screen()->ActiveControl();
}

QWidget* TDMPrincipal::GetControlActivo() {
    // The leading :: picks the free function; without it the name would resolve to this method,
    // which takes no argument.
    return ::GetControlActivo(Screen()->ActiveForm());
}

QString TDMPrincipal::GetConnectionStr() {
    // Unlike GetDMActual, an index out of range is an error here. The call already works while
    // CrearModulo is building a module, since the line is in the list and the index points at it.
    if (IdxDMActual < 0 || IdxDMActual >= ListaDM->Count())
        throw Exception(
            QStringLiteral("TDMPrincipal.GetConnectionStr error interno: Index fuera del rango (") +
            QString::number(IdxDMActual) + QStringLiteral(")."));
    return ListaDM->Names(IdxDMActual);
}

void TDMPrincipal::SetFechaTrabajo(TDateTime Fecha) {
    FechaTrabajo = Fecha;
}

TDateTime TDMPrincipal::GetFechaTrabajo() {
    // Zero stands for "not set", so SetFechaTrabajo(0) goes back to following the calendar.
    // Today's date is read on each call and therefore moves on when midnight passes.
    return FechaTrabajo == 0 ? Date() : FechaTrabajo;
}

void TDMPrincipal::SetExcelPath(const QString& Ruta) {
    for (int i = 0; i < ListaDM->Count(); ++i)
        if (TDM* dm = qobject_cast<TDM*>(ListaDM->Objects(i)); dm && dm->GetConectado())
            dm->SetExcelPath(Ruta);
}

void TDMPrincipal::SetModoPrueba(bool Valor) {
    if (Valor == ModoPrueba)
        return;
    // Open windows must be closed before the mode changes; while DataModuleCreate is running this
    // check is skipped.
    if (!creando_ && !CerrarFormularios())
        throw Exception(QStringLiteral("Antes de cambiar el modo de prueba hay que cerrar todas "
                                       "las ventanas de la aplicación."));
    for (int i = 0; i < ListaDM->Count(); ++i)
        if (TDM* dm = qobject_cast<TDM*>(ListaDM->Objects(i)); dm && dm->GetConectado())
            dm->SetSimulacion(Valor ? 3 : 1);
    // Stored last, so that an exception from a module leaves ModoPrueba at its former value and a
    // repeated call is not taken for "no change".
    ModoPrueba = Valor;
}

TDM* TDMPrincipal::GetDMActual() {
    if (IdxDMActual < 0 || IdxDMActual >= ListaDM->Count())
        return nullptr;
    return qobject_cast<TDM*>(ListaDM->Objects(IdxDMActual));
}

void TDMPrincipal::SetIdxDMActual(int Index) {
    if (Index == IdxDMActual)
        return;
    if (IdxDMActual >= 0 && IdxDMActual < ListaDM->Count()) {
        // Once a module is current it can be replaced but not cleared: -1 is accepted only while
        // the present index is outside the list.
        if (Index == -1)
            throw Exception(QStringLiteral("Error interno en TDMPrincipal.SetIdxDMActual: se "
                                           "intenta vaciar el datamodule actual."));
        if (TDM* anterior = GetDMActual())
            anterior->SetConectado(false);
    }
    // The old module is disconnected before this line and the new one connected after it, because
    // GetDMActual reads IdxDMActual. Going from 0 to 1 disconnects module 0, moves the index,
    // connects module 1 and hands it to the main window. An index past the end gives the main
    // window a null module.
    IdxDMActual = Index;
    auto* principal = qobject_cast<TVexFormBase*>(Application()->MainForm());
    TDM* nuevo = GetDMActual();
    if (nuevo)
        nuevo->SetConectado(true);
    if (principal)
        principal->SetDataModule(nuevo);
}

void TDMPrincipal::Notificar(quint8 Codigo, qint64 Valor) {
    for (TFormBase* ventana : VentanasFramework())
        ventana->Notificar(Codigo, Valor);
}

void TDMPrincipal::EnviarTexto(const QString& Titulo, const QString& Texto) {
    PostTexto(Titulo + kCRLF + Texto);
}

bool TDMPrincipal::EjecutarAccion(const QString& Accion) {
    // The action itself acts as the sender. An unknown name yields null here, and the second
    // lookup in the other overload then returns false.
    return EjecutarAccion(Accion, VexActions->FindAction(Accion));
}

bool TDMPrincipal::EjecutarAccion(const QString& Accion, QObject* Sender) {
    TAction* action = VexActions->FindAction(Accion);
    if (!action)
        return false;
    // Cleared before the run, so a true left by an earlier action cannot be taken for this one's
    // result. It stays false when the handler does not run or finds nothing to act on.
    AccionEjecutada = false;
    action->ExecuteFor(Sender);
    return AccionEjecutada;
}

bool TDMPrincipal::TieneOjear(QObject* controlOrField) {
    return ::TieneOjear(controlOrField);
}

TField* TDMPrincipal::CampoActivo() {
    return GetCampoActivo(Screen()->ActiveForm());
}

void TDMPrincipal::NombreFicheroExportacion(TDataSet* DataSet, QString& Fichero) {
    QString nombre;
    // The name comes from the first source that has one: the dictionary title, the table name, the
    // caption of the active window, then a fixed text.
    if (auto* ib = qobject_cast<TIBCustomDataSet*>(DataSet)) {
        if (auto* dic = qobject_cast<TDicInterno*>(ib->DicInterno()))
            nombre = dic->Titulo;
        if (nombre.isEmpty())
            nombre = GetDataSetTableName(ib);
    }
    if (nombre.isEmpty())
        if (TForm* activa = GetVentanaActiva())
            nombre = activa->Caption();
    if (nombre.isEmpty())
        nombre = QStringLiteral("Datos exportados");
    // Folded to ASCII, and nothing that could lead into another folder.
    nombre = StringToASCII(nombre, QStringLiteral("_"), true, false, true);
    for (QChar& c : nombre)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 32)
            c = QLatin1Char('_');
    QString carpeta = Opciones()->Carpeta->Export();
    if (!carpeta.isEmpty() && !carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    // With an empty export folder the result is the bare name. No extension is added here.
    Fichero = carpeta + nombre;
}

void TDMPrincipal::SetOnExcepcion(const TApplication::TExceptionEvent& Handler) {
    if (!Handler) {
        OnExcepcion = [this](QObject* sender, const std::exception& e) {
            MostrarExcepcion(sender, e);
        };
    } else {
        OnExcepcion = Handler;
    }
    // OnExcepcion and AppProps hold the same handler. The default one captures this object, which
    // is why DataModuleDestroy has to uninstall it.
    AppProps->SetOnException(OnExcepcion);
}

void TDMPrincipal::MostrarExcepcion(QObject*, const std::exception& E) {
    // An error that arrives while another is being shown is only traced, so that message boxes do
    // not pile up or call each other without end.
    if (mostrandoExcepcion_) {
        Trace(tlError, MessageOf(E));
        return;
    }
    mostrandoExcepcion_ = true;
    try {
        // A foreign key's violation names the table that lacks the code, also as the reason
        // a window's change was discarded.
        const auto* descartado = dynamic_cast<const ECambioDescartado*>(&E);
        QString texto = descartado ? descartado->Motivo : MessageOf(E);
        // The text is passed as a copy because texto is also the output argument. This runs before
        // the text is wrapped for a discarded change, so the translation sees the bare reason.
        if (TDM* dm = GetDMActual(); dm && dm->VexDB)
            dm->VexDB->TranslateFKViolation(QString(texto), texto);
        if (descartado)
            texto = SCambioDescartado(descartado->Ventana, texto);
        // Override cursors form a stack and one restore removes only the top one; the loop clears
        // them all, so that the message box does not appear under a wait cursor.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        Trace(tlTrace, "Mostrar excepción");
        DlgError(texto);
        Trace(tlTrace, "Excepción mostrada");
    } catch (const std::exception& inner) {
        Trace(tlError, MessageOf(inner));
    }
    mostrandoExcepcion_ = false;
}

void TDMPrincipal::AppIdle(QObject*, bool&) {
    // The titles are cosmetic, and the handler runs after every batch of events: an error
    // here is traced once instead of shown again and again.
    try {
        auto* activa = qobject_cast<TVexFormBase*>(GetVentanaActiva());
        if (!activa)
            return;
        activa->PonerTitulo();
        auto* principal = qobject_cast<TVexFormBase*>(Application()->MainForm());
        if (principal && principal != activa)
            principal->PonerTitulo();
        // A pass without errors forgets the last text, so the same error is traced again if it
        // comes back later.
        ultimoErrorIdle_.clear();
    } catch (const std::exception& e) {
        const QString texto = MessageOf(e);
        if (texto != ultimoErrorIdle_)
            Trace(tlError, texto);
        ultimoErrorIdle_ = texto;
    }
}

void TDMPrincipal::DataModuleCreate() {
    // Lets SetModoPrueba skip the closing of windows during the creation. It must be reset on
    // failure as well, hence the catch that rethrows.
    creando_ = true;
    ListaDM->Clear();
    IdxDMActual = -1;
    ModoPrueba = false;
    CargarTraducciones();
    NombreEquipo = GetComputerNameStr();
    UsuarioSO = GetUserNameEnv();
    FechaTrabajo = 0;
    try {
        AbrirBasesDeDatos();
    } catch (...) {
        creando_ = false;
        throw;
    }
    TVexAppOpt* opciones = Opciones();
    if (opciones->Debug->ImprimirEnPantalla)
        SetVariable(QStringLiteral("IMPRIMIR_EN_PANTALLA"), QStringLiteral("S"));
    if (opciones->Interfaz->IgnorarMayusMinus)
        SetVariable(QStringLiteral("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS"), QStringLiteral("S"));
    SetVariable(QStringLiteral("OJEAR_FILTRAR"), QStringLiteral("S"));
    AppProps->SetOnIdle([this](QObject* sender, bool& done) { AppIdle(sender, done); });
    SetOnExcepcion({});
    mensajeAnterior_ = Application()->OnShowMessage;
    Application()->OnShowMessage = [](const QString& texto) { DlgMensaje(texto); };
    // Tells DataModuleDestroy that mensajeAnterior_ holds a saved handler. If the creation fails
    // earlier, the destruction must not put an empty one in its place.
    hooksPuestos_ = true;
    if (auto* principal = qobject_cast<TFormBase*>(Application()->MainForm()))
        principal->SetDMPrincipal(this);
    opciones->Interfaz->EulaAceptada = true;
    creando_ = false;
}

void TDMPrincipal::CargarTraducciones() {
    auto* traductor = new QTranslator(this);
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (traductor->load(QStringLiteral("qtbase_es"), carpeta)) {
        QCoreApplication::installTranslator(traductor);
        // Qt asks the translator installed last first, so this one must follow qtbase_es to take
        // precedence over it.
        QCoreApplication::installTranslator(new TAtajosDelSistema(this));
        return;
    }
    Trace(tlTrace, QStringLiteral("No se encuentra la traducción qtbase_es en ") + carpeta);
    delete traductor;
}

void TDMPrincipal::AbrirBasesDeDatos() {
    TVexAppOptBaseDeDatos* bd = Opciones()->BaseDeDatos;
    // These three variables live across the loop: the credentials left by one entry are the
    // starting values for the next.
    QString usuario = bd->Usuario;
    QString grupo = bd->Grupo;
    QString contrasena = bd->Contrasena;
    const QStringList entradas = EntradasLista(bd->Conexion);
    QStringList nuevas;
    for (int k = 1; k <= entradas.size(); ++k) {
        if (k == 2)
            Application()->ShowMessage(QStringLiteral(
                "Error interno - varias instalaciones. Avise a Vexor. Puede seguir trabajando."));
        QString entrada = entradas[k - 1];
        bool abierta = true;
        if (k == 1 && InitApp && !InitApp->ConexionCancelada().isEmpty()) {
            // The start already asked and the user cancelled: not asked twice.
            abierta = false;
            FalloPrimeraBD = InitApp->ConexionCancelada();
        } else if (k != 1 || !InitApp || !InitApp->DBConnected()) {
            const int mascara = InitApp && InitApp->DBConnected() ? 14 : 0;
            QString fallo;
            abierta = AbrirBaseDeDatos(entrada, usuario, grupo, contrasena, false, mascara, &fallo);
            if (!abierta && k == 1)
                FalloPrimeraBD = fallo;
            if (abierta) {
                if (InitApp)
                    InitApp->SetDBConnected(true);
                bd->Usuario = usuario;
                bd->Grupo = grupo;
                bd->Contrasena = contrasena;
            }
        }
        // Entries that did not open are kept too, so a failed or cancelled connection does not
        // drop out of the option.
        nuevas << entrada;
        if (abierta)
            CrearModulo(entrada);
    }
    bd->Conexion = nuevas.join(QLatin1Char(';'));
    Opciones()->SetModificado(true);
}

void TDMPrincipal::CrearModulo(const QString& entrada) {
    const int linea = ListaDM->Add(entrada + QLatin1Char('='));
    // The module needs its connection entry while it is being created, and GetConnectionStr finds
    // it through this index. The line has no object yet, so GetDMActual returns null meanwhile.
    IdxDMActual = linea;
    TDM* modulo = nullptr;
    try {
        modulo = ClaseDM.Create(this);
    } catch (...) {
        IdxDMActual = -1;
        throw;
    }
    // No module is current after the creation. If the index stayed at 0, a later SetIdxDMActual(0)
    // would return at once and never connect the module.
    IdxDMActual = -1;
    ListaDM->SetObjects(linea, modulo);
    ListaDM->SetStrings(linea, entrada + QLatin1Char('=') + modulo->EmpresaNombreCorto);
}

void TDMPrincipal::DataModuleDestroy() {
    AppProps->SetOnIdle({});
    if (hooksPuestos_) {
        AppProps->SetOnException({});
        Application()->OnShowMessage = mensajeAnterior_;
        hooksPuestos_ = false;
    }
    for (int i = 0; i < ListaDM->Count(); ++i) {
        auto* modulo = qobject_cast<TDM*>(ListaDM->Objects(i));
        // The list lets go of the module before it is freed, so that GetDMActual and the loops
        // over ListaDM cannot reach one that is being destroyed.
        ListaDM->SetObjects(i, nullptr);
        Liberar(modulo);
    }
    ListaDM->Clear();
    IdxDMActual = -1;
    EsperarListeners();
}

void TDMPrincipal::EsperarListeners() const {
    QElapsedTimer reloj;
    reloj.start();
    // Checks every 10 ms and blocks the calling thread meanwhile. With the default of 1500 it
    // gives up after about a second and a half even if a listener still runs; 0 means no wait.
    while (TVexorUDPListener::Running() > 0 && reloj.elapsed() < EsperaAlLiberar)
        QThread::msleep(10);
}
