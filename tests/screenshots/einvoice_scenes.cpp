#include "base/trace.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "platform/forms/TApplication.h"
#include "scenes.h"
#include "tests/einvoice/demoinstallation.h"
#include "tests/support/firebird_fixture.h"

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
            &TVexAppOptKuz::staticMetaObject, false, false, DemoInstallation(dir_, db_.Path())));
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
