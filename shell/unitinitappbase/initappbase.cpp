/*
 * Runs the program's start-up: it works out names and folders, reads the command line, loads the
 * layers of options, starts the log, checks the database and saves what changed. IniciarOLiberar
 * is the entry and Inicializar fixes the order, since each step relies on members filled by
 * earlier ones. With EnCarpetaPrograma everything stays beside the program; otherwise an
 * installation key is chosen and the options file and log move to a folder of that name. All loads
 * go into the one options tree, prgOpt_, which this object owns.
 */
#include "shell/unitinitappbase/initappbase.h"

#include "base/exception.h"
#include "base/vexutilsbase/files.h"
#include "base/vexutilsbase/system.h"
#include "data/vexdbutils/lockservice.h"
#include "shell/unitinitappbase/commandline.h"
#include "shell/unitinitappbase/installchoice.h"
#include "shell/vexoption/appoptions.h"
#include "shell/vexoption/installations.h"
#include "shell/vexoption/optiontrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <cerrno>

#include <sys/stat.h>

// The destructor resets this pointer only when it refers to the object being destroyed.
TInitAppBase* InitApp = nullptr;

namespace {

// Shared by each trace set-up and log rotation below, so older logs are named and counted the same
// way wherever the log lies.
const QString kPatronViejos = QStringLiteral(".old%");
constexpr int kViejos = 10;

// Folder members end in a slash, so a file name can simply be appended and two folders compared as
// plain strings. An existing slash is not doubled.
QString ConBarra(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Creates the folder and every missing level above it, readable by the user alone; raises
// with the system's reason when a level cannot be made.
void CrearCarpetaPrivada(const QString& folder) {
    QStringList missing;
    // Climbs until a level exists, putting each missing one at the front because mkdir makes a
    // single level at a time. If only /a exists, /a/b/c/ gives /a/b and then /a/b/c. cleanPath
    // drops the trailing slash, which would otherwise list the last level twice.
    for (QString level = QDir::cleanPath(folder); !QFileInfo::exists(level);
         level = QFileInfo(level).path())
        missing.prepend(level);
    for (const QString& level : missing)
        if (::mkdir(QFile::encodeName(level).constData(), 0700) != 0 && errno != EEXIST)
            throw EInOutError(QStringLiteral("No se puede crear la carpeta %1: %2")
                                  .arg(level, RazonDelSistema(errno)));
}

// The name with "_patron" before its extension.
QString NombrePatron(const QString& fileName) {
    const QFileInfo info(fileName);
    // Only the last extension is split off: /a/app.v2.xml becomes /a/app.v2_patron.xml. A name
    // without extension just gets the suffix.
    QString name =
        info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("_patron");
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return name;
}

// The options file could not be read; the start-up writes nothing over it.
QString SOpcionesDanadas(const QString& fileName, const QString& detalle) {
    return QStringLiteral("El fichero de opciones %1 está dañado y no se ha modificado:\n%2")
        .arg(fileName, detalle);
}

void TraceLine(TTraceLevel level, const QString& text) {
    if (TraceEnabled(level))
        Trace(level, text);
}

} // namespace

TInitAppBase::~TInitAppBase() {
    if (InitApp == this)
        InitApp = nullptr;
    // The member is emptied before the tree is freed, so nothing that runs meanwhile can reach it
    // through this object.
    if (prgOpt_)
        std::exchange(prgOpt_, nullptr)->Liberar();
}

// On failure the object deletes itself and the exception goes on to the caller. It must therefore
// have been created with new, and the caller must not use it after an exception.
void TInitAppBase::IniciarOLiberar(const QString& Title, const QString& Ext,
                                   const QMetaObject* OptClass, const QMetaObject* BaseOptClass,
                                   bool ForzarLogin, bool EnCarpetaPrograma,
                                   const StartEnvironment& env) {
    try {
        Inicializar(Title, Ext, OptClass, BaseOptClass, ForzarLogin, EnCarpetaPrograma, env);
    } catch (...) {
        // A failed start-up saves nothing: the tree may hold half-loaded older files.
        if (prgOpt_)
            prgOpt_->SetModificado(false);
        // No member may be touched after this; the rethrow needs none.
        delete this;
        throw;
    }
}

// The order is part of the logic. Arguments can name the base file and ask for an early log, the
// base file supplies the list from which a key is chosen, and the key decides the final folder for
// options and log.
void TInitAppBase::Inicializar(const QString& Title, const QString& Ext,
                               const QMetaObject* OptClass, const QMetaObject* BaseOptClass,
                               bool ForzarLogin, bool EnCarpetaPrograma,
                               const StartEnvironment& env) {
    Nombrar(Title, Ext, env);
    LeerArgumentos(env);
    BuscarFicheroBase();
    IniciarTraza(EnCarpetaPrograma ? carpetaPrograma_ : carpetaConfigUsr_);
    CrearOpciones(OptClass, BaseOptClass);
    if (EnCarpetaPrograma) {
        CargarEnCarpetaPrograma();
        GuardarCopiaPatron();
        // The log stays in the same file here; only now are the options loaded that give its
        // level.
        ConfigureTrace(prgOpt_->Debug->Nivel(), traceFileName_, kPatronViejos, kViejos, true,
                       false);
    } else {
        ElegirClave();
        CargarFicheroInstalacion();
        GuardarCopiaPatron();
        TrazaInstalacion();
        ComprobarBaseDeDatos(ForzarLogin);
    }
    // Comes after the database check, so accepted login values are saved too, and before the last
    // argument's file is loaded, so this save does not write that file's values into the normal
    // options.
    GuardarModificado();
    CargarFicheroUltimoArgumento();
    BuscarEulaReadme();
    TrazarResumen(env.CommandLine);
}

void TInitAppBase::Nombrar(const QString& Title, const QString& Ext, const StartEnvironment& env) {
    // Folders and names come from the path GetFileSymLink returns. For /p/app.bin they are /p/,
    // app.bin and the base name app, which also names the configuration folders and the options
    // file.
    const QFileInfo program(GetFileSymLink(env.ProgramFile));
    nombreApp_ = Title;
    vxkExt_ = Ext;
    appVersion_ = GetFileVers(program.filePath());
    dbConnected_ = false;
    carpetaPrograma_ = ConBarra(program.path());
    nombrePrograma_ = program.fileName();
    lineaComando_ = carpetaPrograma_ + nombrePrograma_;
    nombreBase_ = program.completeBaseName();
    // An empty title falls back to the program's base name.
    if (nombreApp_.isEmpty())
        nombreApp_ = nombreBase_;
    carpetaActual_ = ConBarra(env.CurrentFolder);
    carpetaPersonal_ = env.ProfileFolder;
    carpetaConfigSys_ = ConBarra(env.SystemConfigRoot) + nombreBase_ + QLatin1Char('/');
    carpetaConfigUsr_ = ConBarra(env.UserConfigRoot) + nombreBase_ + QLatin1Char('/');
    // Made at once, because an early log may be opened in it before any options are read.
    CrearCarpetaPrivada(carpetaConfigUsr_);
    nivelTraceInicial_ = tlNone;
}

void TInitAppBase::LeerArgumentos(const StartEnvironment& env) {
    // Relative names are resolved against the folder given in env, not the process's current one;
    // absolute names are unaffected.
    const QDir current(env.CurrentFolder);
    for (const QString& arg : env.Arguments)
        lineaComando_ += QLatin1Char(' ') + arg;
    const TLineaComando linea = LeerLineaComando(
        env.Arguments, [&](const QString& name) { return QFileInfo(current, name).isFile(); });
    nivelTraceInicial_ = linea.NivelTraceInicial;
    llamadoPorActualizacion_ = linea.LlamadoPorActualizacion;
    guardarPatron_ = linea.GuardarPatron;
    // So far this is only what "-c" gave, possibly empty; ElegirClave replaces it with the final
    // key.
    claveInstalacion_ = linea.ClaveInstalacion;
    otrosParametros_ = linea.OtrosParametros;
    if (!linea.IniFileNameIni.isEmpty())
        iniFileNameIni_ = QFileInfo(current, linea.IniFileNameIni).absoluteFilePath();
    if (!linea.VXKFileName.isEmpty())
        vxkFileName_ = QFileInfo(current, linea.VXKFileName).absoluteFilePath();
}

// A file named on the command line wins, then the one in the system configuration folder, then the
// one beside the program. The last is taken without a check; CrearOpciones copes with its absence.
void TInitAppBase::BuscarFicheroBase() {
    if (!iniFileNameIni_.isEmpty())
        return;
    const QString nombre = nombreBase_ + QStringLiteral(".xml");
    iniFileNameIni_ = carpetaConfigSys_ + nombre;
    if (!QFileInfo::exists(iniFileNameIni_))
        iniFileNameIni_ = carpetaPrograma_ + nombre;
}

void TInitAppBase::IniciarTraza(const QString& folder) {
    traceFileName_ = folder + nombreBase_ + QStringLiteral(".log");
    // Without "-t" or "-d" only the file name is noted, and the log is first configured once the
    // options give its level.
    if (nivelTraceInicial_ != tlNone)
        ConfigureTrace(nivelTraceInicial_, traceFileName_, kPatronViejos, kViejos, false, false);
}

void TInitAppBase::CrearOpciones(const QMetaObject* OptClass, const QMetaObject* BaseOptClass) {
    TVexOption* raiz = TVexOption::CreateRaiz(OptClass, QStringLiteral("CONFIG"), nombreApp_,
                                              BaseOptClass, vxkExt_);
    prgOpt_ = qobject_cast<TVexAppOpt*>(raiz);
    // A root of the wrong class leaves prgOpt_ null, so the destructor will not free it and it has
    // to be deleted here.
    if (!prgOpt_) {
        delete raiz;
        throw Exception(QStringLiteral("Error interno: ") + ClassName(OptClass) +
                        QStringLiteral(" no hereda de TVexAppOpt"));
    }
    if (QFileInfo::exists(iniFileNameIni_)) {
        TraceLine(tlTrace, QStringLiteral("Leer fichero de configuración ") +
                               DoubleQuoted(iniFileNameIni_) + QLatin1Char('.'));
        // A first start has no base file; an empty one was cut short.
        if (QFileInfo(iniFileNameIni_).size() == 0)
            throw Exception(SOpcionesDanadas(iniFileNameIni_, QStringLiteral("está vacío.")));
        CargarOpciones(iniFileNameIni_);
        // Set only when a base file was read. Otherwise it stays empty, and BuscarEulaReadme then
        // finds nothing.
        carpetaInstal_ = ConBarra(prgOpt_->Instalacion->CarpetaFicheros);
    } else {
        TraceLine(tlTrace, QStringLiteral("NO EXISTE EL FICHERO DE CONFIGURACIÓN ") +
                               DoubleQuoted(iniFileNameIni_) + QLatin1Char('.'));
    }
    // Set once the base file is in, so the installation's files are read with the node excluded.
    // CargarFicheroInstalacion lifts it at its end; the program folder path leaves it set.
    prgOpt_->Instalacion->NodoExcluido = true;
}

void TInitAppBase::CargarOpciones(const QString& FileName) {
    // A file of an unknown kind is not a damaged one.
    prgOpt_->CheckExtension(FileName);
    try {
        prgOpt_->LoadFromFile(FileName);
    } catch (const Exception& e) {
        // Adds the file's name and the note that it was not modified to the loader's own message.
        // The extension check stands outside the try so that its error keeps its own text.
        throw Exception(SOpcionesDanadas(FileName, e.Message()));
    }
}

// Needs the base options loaded, since the list of installations comes from them.
void TInitAppBase::ElegirClave() {
    TEleccionInstalacion eleccion;
    eleccion.ClaveLinea = claveInstalacion_;
    eleccion.Preguntar = [this] { return GetClaveInstalacion(); };
    eleccion.EnCarpetaInstalacion = carpetaInstal_ == carpetaPrograma_;
    // Built before the key is added to the folder, so the default database lies in the user's
    // folder common to all installations.
    eleccion.RutaPorDefecto = carpetaConfigUsr_ + QStringLiteral("empresa.fdb");
    claveInstalacion_ = ElegirInstalacion(*prgOpt_, eleccion);
    // The folder without the key is kept, because BuscarConfiguracionAntigua searches there. With
    // key 01, /c/app/ becomes /c/app/01/.
    carpetaConfigUsrOld_ = carpetaConfigUsr_;
    carpetaConfigUsr_ = ConBarra(carpetaConfigUsr_ + claveInstalacion_);
    CrearCarpetaPrivada(carpetaConfigUsr_);
}

void TInitAppBase::CargarFicheroInstalacion() {
    // Relies on ElegirClave having left a key that is in the list.
    const TVexInstalacion& entrada = *prgOpt_->Instalacion->Lista()->BuscarClave(claveInstalacion_);
    iniFileName_ = carpetaConfigUsr_ + QFileInfo(iniFileNameIni_).fileName();
    // When both paths are the same, the base file is already in the tree and is not read again.
    if (iniFileName_ != iniFileNameIni_) {
        if (!QFileInfo::exists(iniFileName_))
            BuscarConfiguracionAntigua(entrada);
        CargarOpciones(iniFileName_);
    }
    TVexAppOptBaseDeDatos& bd = *prgOpt_->BaseDeDatos;
    // Records the chosen key in the options and marks them changed only when it differs, so an
    // ordinary start does not rewrite the file for this.
    if (bd.ClaveInstalacion != claveInstalacion_) {
        bd.ClaveInstalacion = claveInstalacion_;
        prgOpt_->SetModificado(true);
    }
    // An options file without a connection takes the database of the installation's entry.
    if (bd.Conexion.isEmpty()) {
        bd.Conexion = entrada.BaseDeDatos;
        prgOpt_->SetModificado(true);
    }
    prgOpt_->Instalacion->NodoExcluido = false;
}

// Before the installation folders, each installation's settings were kept in a file of
// its own in the user's folder: the first that names the entry's database is taken.
void TInitAppBase::BuscarConfiguracionAntigua(const TVexInstalacion& entrada) {
    // Marks the options as changed, so that GuardarModificado writes them under the new name.
    prgOpt_->SetModificado(true);
    TraceLine(tlTrace, QStringLiteral("Ini-File ") + DoubleQuoted(iniFileName_) +
                           QStringLiteral(" no existe. Buscar por configuraciones antiguas en ") +
                           DoubleQuoted(carpetaConfigUsrOld_) + QStringLiteral("..."));
    const QDir folder(carpetaConfigUsrOld_);
    // Sorted by name, so when several old files fit, the same one is found on each run.
    const QStringList files =
        folder.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        const QString path = folder.filePath(file);
        CargarOpciones(path);
        // The entry's database only has to be part of the stored connection: srv:/d/e.fdb fits an
        // entry of /d/e.fdb.
        if (prgOpt_->BaseDeDatos->Conexion.contains(entrada.BaseDeDatos)) {
            TraceLine(tlTrace, QStringLiteral("Base de datos ") +
                                   DoubleQuoted(entrada.BaseDeDatos) +
                                   QStringLiteral(" encontrado en el fichero de configuración "
                                                  "antiguo ") +
                                   DoubleQuoted(path) + QLatin1Char('.'));
            break;
        }
    }
    // The old connection is dropped even after a match, so that an empty value makes
    // CargarFicheroInstalacion fill in the entry's database.
    prgOpt_->BaseDeDatos->Conexion.clear();
}

// Needs iniFileName_, so both start-up paths call it after setting that name.
void TInitAppBase::GuardarCopiaPatron() {
    if (!guardarPatron_)
        return;
    // On for this one save only and switched off on both ways out, so that GuardarModificado later
    // saves in the normal way.
    prgOpt_->GuardarTodo = true;
    try {
        prgOpt_->SaveToFile(NombrePatron(iniFileName_));
    } catch (...) {
        prgOpt_->GuardarTodo = false;
        throw;
    }
    prgOpt_->GuardarTodo = false;
}

void TInitAppBase::TrazaInstalacion() {
    const QString nuevo = carpetaConfigUsr_ + nombreBase_ + QStringLiteral(".log");
    const TTraceLevel nivel = prgOpt_->Debug->Nivel();
    // True when an early log was started in the user's folder and must follow to the
    // installation's, for instance from /c/app/app.log to /c/app/01/app.log.
    if (nivelTraceInicial_ != tlNone && QFileInfo::exists(traceFileName_) &&
        traceFileName_ != nuevo) {
        // Older logs are moved aside first, because QFile::rename refuses to replace an existing
        // file.
        RotateFile(nuevo, kPatronViejos, kViejos, false);
        if (QFile::rename(traceFileName_, nuevo)) {
            ConfigureTrace(nivel, nuevo, kPatronViejos, kViejos, true, false);
            TraceLine(tlTrace, QStringLiteral("File renamed from ") + DoubleQuoted(traceFileName_) +
                                   QStringLiteral(" to ") + DoubleQuoted(nuevo) + QLatin1Char('.'));
        } else {
            TraceLine(tlWarning, QStringLiteral("Cannot rename file from ") +
                                     DoubleQuoted(traceFileName_) + QStringLiteral(" to ") +
                                     DoubleQuoted(nuevo) + QLatin1Char('.'));
        }
    } else {
        // No early log to carry over: logging starts directly in the final file, at the level from
        // the options.
        ConfigureTrace(nivel, nuevo, kPatronViejos, kViejos, true, false);
    }
    traceFileName_ = nuevo;
}

// No outcome here stops the start-up: a locked database or a failed login is logged as a warning
// and leaves dbConnected_ false.
void TInitAppBase::ComprobarBaseDeDatos(bool ForzarLogin) {
    TVexAppOptBaseDeDatos& bd = *prgOpt_->BaseDeDatos;
    // Works on copies, since AbrirBaseDeDatos takes them by reference and may change them; the
    // options are touched only after it succeeds.
    QString conexion = bd.Conexion;
    QString usuario = bd.Usuario;
    QString grupo = bd.Grupo;
    QString contrasena = bd.Contrasena;
    const int bloqueo = TestDB(conexion, QString(), QString());
    // -1 means locked, any other negative value, such as -3, means maintenance, and zero or more
    // goes on to the login.
    if (bloqueo == -1) {
        TraceLine(tlWarning, QStringLiteral("Base de datos bloqueada."));
        return;
    }
    if (bloqueo < 0) {
        TraceLine(tlWarning, QStringLiteral("Base de datos bloqueada por mantenimiento."));
        return;
    }
    if (!AbrirBaseDeDatos(conexion, usuario, grupo, contrasena, bd.MostrarLogin || ForzarLogin)) {
        TraceLine(tlWarning, QStringLiteral("No se puede conectar con la base de datos."));
        return;
    }
    // Only a real difference marks the options as changed, which spares rewriting the file at each
    // start.
    if (conexion != bd.Conexion || usuario != bd.Usuario || grupo != bd.Grupo ||
        contrasena != bd.Contrasena) {
        bd.Conexion = conexion;
        bd.Usuario = usuario;
        bd.Grupo = grupo;
        bd.Contrasena = contrasena;
        prgOpt_->SetModificado(true);
    }
    dbConnected_ = true;
}

void TInitAppBase::GuardarModificado() {
    if (!prgOpt_->Modificado())
        return;
    prgOpt_->SaveToFile(iniFileName_);
    // Cleared only after the save has gone through.
    prgOpt_->SetModificado(false);
}

void TInitAppBase::CargarFicheroUltimoArgumento() {
    // Loaded last of all, over the values already in the tree.
    if (!vxkFileName_.isEmpty() && QFileInfo::exists(vxkFileName_))
        CargarOpciones(vxkFileName_);
}

void TInitAppBase::BuscarEulaReadme() {
    const auto existente = [this](const char* name) {
        const QString path = carpetaInstal_ + QLatin1String(name);
        // Gives an empty name when the installation folder is unknown or the file is not there, so
        // a filled member means the file was found.
        return !carpetaInstal_.isEmpty() && QFileInfo::exists(path) ? path : QString();
    };
    eulaFileName_ = existente("EULA.txt");
    readmeFileName_ = existente("README.txt");
}

QList<QPair<QString, QString>> TInitAppBase::Resumen() const {
    // Each label already ends in a colon and a space, so TrazarResumen only has to join the pairs,
    // in this order.
    return {{QStringLiteral("NombreApp: "), nombreApp_},
            {QStringLiteral("AppVersion: "), appVersion_},
            {QStringLiteral("CarpetaPrograma: "), carpetaPrograma_},
            {QStringLiteral("NombrePrograma: "), nombrePrograma_},
            {QStringLiteral("CarpetaInstal: "), carpetaInstal_},
            {QStringLiteral("CarpetaActual: "), carpetaActual_},
            {QStringLiteral("CarpetaPersonal: "), carpetaPersonal_},
            {QStringLiteral("CarpetaConfigSys: "), carpetaConfigSys_},
            {QStringLiteral("CarpetaConfigUsr: "), carpetaConfigUsr_},
            {QStringLiteral("CarpetaInstal: "), carpetaInstal_},
            {QStringLiteral("TraceFileName: "), traceFileName_},
            {QStringLiteral("XMLFileNameIni: "), iniFileNameIni_},
            {QStringLiteral("XMLFileName: "), iniFileName_},
            {QStringLiteral("VXKFileName: "), vxkFileName_}};
}

void TInitAppBase::TrazarResumen(const QString& commandLine) const {
    // Leaves early so that the summary is not built when nobody will log it.
    if (!TraceEnabled(tlTrace))
        return;
    if (!commandLine.isEmpty())
        Trace(tlTrace, commandLine);
    for (const auto& [label, value] : Resumen())
        Trace(tlTrace, label + value);
}

// Everything in the program folder: its own options file on top of the base file.
void TInitAppBase::CargarEnCarpetaPrograma() {
    // The name is set even when no such file exists, because GuardarModificado and the pattern
    // copy use it. The file is skipped when it is the base file, which is already loaded.
    iniFileName_ = carpetaPrograma_ + nombreBase_ + QStringLiteral(".xml");
    if (iniFileName_ != iniFileNameIni_ && QFileInfo::exists(iniFileName_))
        CargarOpciones(iniFileName_);
}

// Answers with the first installation in the list, or with an empty key when the list is empty.
QString TInitAppBase::GetClaveInstalacion() {
    const TVexInstalaciones& lista = *prgOpt_->Instalacion->Lista();
    return lista.Count() > 0 ? lista.Items(0)->Clave : QString();
}

bool TInitAppBase::AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& /*Grupo*/,
                                    QString& Contrasena, bool /*Forzar*/) {
    // Checks only that connection, user and password are all filled in. The values come back
    // unchanged, so ComprobarBaseDeDatos sees no difference to save.
    return !Conexion.isEmpty() && !Usuario.isEmpty() && !Contrasena.isEmpty();
}

void TInitAppBase::MostrarError(const QString& Texto) {
    // Reports by raising, so control does not return to the caller.
    throw Exception(Texto);
}
