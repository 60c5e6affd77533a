#include "base/trace.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "platform/forms/TApplication.h"
#include "scenes.h"
#include "tests/support/firebird_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// A copy of the demo database opened as the program opens it: the start-up over a temporary
// configuration, the main window and the application module. The scene owns them all and
// frees them in the program's order: windows, modules, start-up.
class EscenaKuz : public QWidget {
public:
    EscenaKuz()
        : db_({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
               QStringLiteral("demo.sql")}) {
        inicio_.reset(TInitAppBase::Crear<TInitApp>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOptKuz::staticMetaObject,
            &TVexAppOptKuz::staticMetaObject, false, false, Entorno()));
        InitApp = inicio_.get();
        Ventana = CreateForm<TFormPrincipalKuz>(this);
        Ventana->setGeometry(0, 0, 640, 360);
        Application()->SetMainForm(Ventana);
        modulo_ = CreateDataModule<TDMPrincipalKuz>(
            nullptr, std::function<void(TDMPrincipalKuz*)>(
                         [](TDMPrincipalKuz* m) { m->EsperaAlLiberar = 0; }));
        Ventana->DespuesDeCrear();
        Ventana->PonerTitulo();
    }
    ~EscenaKuz() override {
        delete Ventana;
        Application()->SetMainForm(nullptr);
        Liberar(modulo_);
        inicio_.reset();
        InitApp = nullptr;
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }
    EscenaKuz(const EscenaKuz&) = delete;
    EscenaKuz& operator=(const EscenaKuz&) = delete;

    TFormPrincipalKuz* Ventana = nullptr;

private:
    StartEnvironment Entorno() const {
        QDir().mkpath(dir_.filePath(QStringLiteral("prog")));
        QFile base(dir_.filePath(QStringLiteral("prog/vexorkuz.xml")));
        if (base.open(QIODevice::WriteOnly))
            base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
                       "  <INSTALACION Instalaciones=\"DEMO|" +
                       db_.Path().toUtf8() +
                       "|Demo\"/>\n  <BASE_DE_DATOS Usuario=\"SYSDBA\" Contrasena=\"masterkey\" "
                       "CodDatosAcceso=\"DEMO\"/>\n</CONFIG>\n");
        base.close();
        StartEnvironment env;
        env.ProgramFile = dir_.filePath(QStringLiteral("prog/vexorkuz"));
        env.Arguments = QStringList{base.fileName(), QStringLiteral("-c"), QStringLiteral("DEMO")};
        env.CommandLine = env.Arguments.join(QLatin1Char(' '));
        env.UserConfigRoot = dir_.filePath(QStringLiteral("home/.config"));
        env.SystemConfigRoot = dir_.filePath(QStringLiteral("etc/xdg"));
        env.ProfileFolder = dir_.filePath(QStringLiteral("home"));
        env.CurrentFolder = dir_.filePath(QStringLiteral("cwd"));
        return env;
    }

    QTemporaryDir dir_;
    TestDatabase db_;
    std::unique_ptr<TInitAppBase> inicio_;
    TDMPrincipalKuz* modulo_ = nullptr;
};

QWidget* VentanaPrincipalKuz() {
    auto* escena = new EscenaKuz;
    return escena->Ventana;
}

} // namespace

QList<Scene> EinvoiceScenes() {
    return {{QStringLiteral("einvoice_mainwindow_demo"), VentanaPrincipalKuz}};
}
