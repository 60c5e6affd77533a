/*
 * Sets up a start-up environment inside a temporary folder, then connects the application made
 * from it to a database. The constructor only creates the folders, writes the options file and
 * fills env_. Crear builds the application from that, and CrearPrincipal relies on it, because the
 * connection goes into the application's own options before the module is created.
 */
#include "tests/einvoice/workstation/kuzstartup.h"

#include "base/trace.h"

#include <QDir>
#include <QFile>

KuzStartUp::KuzStartUp(const QByteArray& elementos) : closed_(ClosedPort(), 500) {
    QDir root(dir_.path());
    for (const char* sub : {"prog", "home", "etc/xdg", "cwd"})
        root.mkpath(QLatin1String(sub));
    env_.ProgramFile = dir_.filePath(QStringLiteral("prog/vexorkuz"));
    QFile base(dir_.filePath(QStringLiteral("prog/vexorkuz.xml")));
    if (base.open(QIODevice::WriteOnly))
        base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n" + elementos +
                   "</CONFIG>\n");
    // Closing flushes the options to disk, so they are complete before Crear hands env_ to the
    // application.
    base.close();
    env_.CommandLine = env_.ProgramFile;
    env_.UserConfigRoot = dir_.filePath(QStringLiteral("home/.config"));
    env_.SystemConfigRoot = dir_.filePath(QStringLiteral("etc/xdg"));
    env_.ProfileFolder = dir_.filePath(QStringLiteral("home"));
    env_.CurrentFolder = dir_.filePath(QStringLiteral("cwd"));
}

KuzStartUp::~KuzStartUp() {
    // Reset here, the application ends while the temporary folder still exists, since members are
    // destroyed only after this body.
    app_.reset();
    InitApp = nullptr;
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
}

TDMPrincipalKuz* KuzStartUp::CrearPrincipal(const QString& conexion,
                                            const QString& codDatosAcceso) {
    TVexAppOptBDKuz* bd = Opciones()->BaseDeDatosKuz();
    bd->Conexion = conexion;
    bd->Usuario = QStringLiteral("SYSDBA");
    bd->Contrasena = QStringLiteral("masterkey");
    bd->CodDatosAcceso = codDatosAcceso;
    App()->SetDBConnected(true);
    return CreateDataModule<TDMPrincipalKuz>(
        nullptr, std::function<void(TDMPrincipalKuz*)>(
                     [](TDMPrincipalKuz* module) { module->EsperaAlLiberar = 0; }));
}
