#include "tests/einvoice/fixture.h"

#include "base/trace.h"

KuzStartUp::KuzStartUp(const QByteArray& elementos) : closed_(ClosedPort(), 500) {
    QDir root(dir_.path());
    for (const char* sub : {"prog", "home", "etc/xdg", "cwd"})
        root.mkpath(QLatin1String(sub));
    env_.ProgramFile = dir_.filePath(QStringLiteral("prog/vexorkuz"));
    QFile base(dir_.filePath(QStringLiteral("prog/vexorkuz.xml")));
    if (base.open(QIODevice::WriteOnly))
        base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n" + elementos +
                   "</CONFIG>\n");
    base.close();
    env_.CommandLine = env_.ProgramFile;
    env_.UserConfigRoot = dir_.filePath(QStringLiteral("home/.config"));
    env_.SystemConfigRoot = dir_.filePath(QStringLiteral("etc/xdg"));
    env_.ProfileFolder = dir_.filePath(QStringLiteral("home"));
    env_.CurrentFolder = dir_.filePath(QStringLiteral("cwd"));
}

KuzStartUp::~KuzStartUp() {
    app_.reset();
    InitApp = nullptr;
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
}

KuzModuleTest::KuzModuleTest(const QStringList& extra)
    : db_(QStringList{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                      QStringLiteral("demo.sql")} +
          extra),
      startUp_(KuzStartUp::Crear()) {}

KuzModuleTest::~KuzModuleTest() {
    Liberar(principal_);
}

TDMPrincipalKuz* KuzModuleTest::CrearPrincipal(const QString& conexion,
                                               const QString& codDatosAcceso) {
    TVexAppOptBDKuz* bd = startUp_->Opciones()->BaseDeDatosKuz();
    bd->Conexion = conexion.isEmpty() ? db_.Path() : conexion;
    bd->Usuario = QStringLiteral("SYSDBA");
    bd->Contrasena = QStringLiteral("masterkey");
    bd->CodDatosAcceso = codDatosAcceso;
    startUp_->App()->SetDBConnected(true);
    principal_ = CreateDataModule<TDMPrincipalKuz>(
        nullptr, std::function<void(TDMPrincipalKuz*)>(
                     [](TDMPrincipalKuz* module) { module->EsperaAlLiberar = 0; }));
    return principal_;
}

TDMKuz* KuzModuleTest::Modulo(int k) const {
    return principal_ ? qobject_cast<TDMKuz*>(principal_->ListaDM->Objects(k)) : nullptr;
}
