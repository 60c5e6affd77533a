/*
 * Checks how the start-up chooses an installation, reports an error and reacts to a database that
 * cannot be opened, both with dialogs and offscreen. The Dialogos flag switches between the two
 * and is set only after SetUp has built the start-up. A watch has to be in place before the call
 * that opens a dialog, because a modal call does not return until the dialog is answered.
 */
#include "controls/vexbuttons.h"
#include "controls/vexdbedit.h"
#include "shell/unitdlgabrirbd.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdlgselempresa.h"
#include "tests/einvoice/fixture.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QLabel>
#include <QListWidget>

namespace {

// Entries are separated by ';' and their parts by '|'. The first part is the key that
// GetClaveInstalacion returns.
const QString kDos = QStringLiteral("EMP1|/d/e1.fdb|Empresa 1;EMP2|/d/e2.fdb|Empresa 2");

// The start-up's three hooks, called as the start-up calls them, with the dialogs allowed
// (answered by driving the real boxes) and not allowed (offscreen: nothing shows).
class KuzInitApp : public ::testing::Test {
protected:
    void SetUp() override {
        startUp_ = KuzStartUp::Crear<TInitAppConDialogos>();
        app_ = static_cast<TInitAppConDialogos*>(startUp_->App());
        // The qualified call goes past the override, which would only return Dialogos, and asks
        // the base class for its own answer.
        ASSERT_FALSE(app_->TInitApp::PuedeMostrarDialogos()); // offscreen
    }
    void Instalaciones(const QString& lista) {
        startUp_->Opciones()->Instalacion->SetInstalaciones(lista);
    }
    // Fails the test when any dialog shows, and ends it.
    static ModalWatch NingunDialogo() {
        return WhenModal<TForm>([](TForm* form) {
            ADD_FAILURE() << "a dialog showed: " << form->metaObject()->className();
            // Ends the modal loop, so an unexpected dialog makes the test fail and not hang.
            form->SetModalResult(mrCancel);
        });
    }

    std::unique_ptr<KuzStartUp> startUp_;
    TInitAppConDialogos* app_ = nullptr;
    CaughtErrors caught_;
};

TEST_F(KuzInitApp, InstallationKeyWithDialogs) {
    app_->Dialogos = true;
    Instalaciones(kDos);
    QStringList lineas;
    {
        // This watch lives only in the inner block, so it is gone before the one that forbids
        // dialogs is set.
        const ModalWatch watch = WhenModal<TDlgSelEmpresa>([&](TDlgSelEmpresa* dlg) {
            for (int i = 0; i < dlg->LBEmpresas->count(); ++i)
                lineas << dlg->LBEmpresas->item(i)->text();
            dlg->LBEmpresas->setFocus();
            // Down moves to the second entry and Return accepts it, hence EMP2.
            QTest::keyClick(dlg->LBEmpresas, Qt::Key_Down);
            QTest::keyClick(dlg->LBEmpresas, Qt::Key_Return);
        });
        EXPECT_EQ(app_->GetClaveInstalacion(), "EMP2");
    }
    EXPECT_EQ(lineas.size(), 2);

    // With one installation its key is taken without asking, and with an empty list the base class
    // decides; a dialog in either case is a failure.
    const ModalWatch ninguno = NingunDialogo();
    Instalaciones(QStringLiteral("SOLA|/d/s.fdb|Sola"));
    EXPECT_EQ(app_->GetClaveInstalacion(), "SOLA");
    Instalaciones(QString());
    EXPECT_EQ(app_->GetClaveInstalacion(), app_->TInitAppBase::GetClaveInstalacion());
}

TEST_F(KuzInitApp, StartUpErrorShowsTheMessageBoxAndGoesOn) {
    app_->Dialogos = true;
    QString mostrado;
    const ModalWatch watch = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
        mostrado = dlg->LblMsg->text();
        dlg->BtnAceptar->click();
    });
    app_->MostrarError(QStringLiteral("No se puede leer «vexorkuz.xml»."));
    EXPECT_EQ(mostrado, "No se puede leer «vexorkuz.xml».");
}

TEST_F(KuzInitApp, AFailingDatabaseAsksForTheCredentials) {
    app_->Dialogos = true;
    // The folder does not exist, so the connection fails and the dialog comes up showing that same
    // connection. Cancelling it makes the hook return false.
    QString conexion = startUp_->Path(QStringLiteral("no/existe.fdb"));
    QString usuario = QStringLiteral("SYSDBA"), grupo, contrasena = QStringLiteral("masterkey");
    QString mostrada;
    const ModalWatch watch = WhenModal<TDlgAbrirBD>([&](TDlgAbrirBD* dlg) {
        mostrada = dlg->EdConnection->text();
        dlg->BtnCancelar->click();
    });
    EXPECT_FALSE(app_->AbrirBaseDeDatos(conexion, usuario, grupo, contrasena, false));
    EXPECT_EQ(mostrada, conexion);
}

TEST_F(KuzInitApp, OffscreenTheHooksShowNothing) {
    const ModalWatch ninguno = NingunDialogo();
    Instalaciones(kDos);
    // With nobody to ask, the first entry is taken.
    EXPECT_EQ(app_->GetClaveInstalacion(), "EMP1");

    QString conexion = startUp_->Path(QStringLiteral("no/existe.fdb"));
    QString usuario = QStringLiteral("SYSDBA"), grupo, contrasena = QStringLiteral("masterkey");
    // The path cannot be opened here either, yet with the last argument true and no dialogs the
    // hook answers true.
    EXPECT_TRUE(app_->AbrirBaseDeDatos(conexion, usuario, grupo, contrasena, true));

    // Offscreen the message goes to the trace at error level, so the capture must start before the
    // call.
    TraceCapture trace(tlError);
    app_->MostrarError(QStringLiteral("Fallo de arranque"));
    EXPECT_TRUE(trace.Text().contains("Fallo de arranque")) << trace.Text().toStdString();
}

} // namespace
