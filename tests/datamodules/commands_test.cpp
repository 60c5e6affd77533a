#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "shell/unitvexformbase.h"
#include "shell/vexappmenus.h"
#include "tests/datamodules/fixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <memory>

namespace {

// The application module over the test database, with the recording main window and a
// free port for the company module.
class Commands : public DataModuleTest {
protected:
    void SetUp() override {
        puerto_ = FreeUdpPort();
        SetPuertos({1, puerto_});
        principalForm_.reset(CreateForm<TFormDMPrincipal>(nullptr));
        Application()->SetMainForm(principalForm_.get());
        CrearPrincipal();
        principal_->SetIdxDMActual(0);
    }
    void TearDown() override {
        Liberar(principal_);
        principal_ = nullptr;
        Application()->SetMainForm(nullptr);
    }

    // Sends the datagram to the module's port and lets the events run.
    void Enviar(const QByteArray& datagrama) {
        QUdpSocket socket;
        socket.writeDatagram(datagrama, QHostAddress::LocalHost, quint16(puerto_));
        QTest::qWait(200);
    }
    std::unique_ptr<TFormDMX> Abrir(const QString& nombre) {
        std::unique_ptr<TFormDMX> form(CreateForm<TFormDMX>(nullptr));
        form->setObjectName(nombre);
        form->show();
        return form;
    }

    int puerto_ = -1;
    std::unique_ptr<TFormDMPrincipal> principalForm_;
};

TEST_F(Commands, ARefreshNoticeReachesEveryFrameworkWindow) {
    TraceCapture trace;
    auto a = Abrir("FormA");
    auto b = Abrir("FormB");
    ASSERT_TRUE(ShowActive(a.get()));
    a->RefrescarDatasets = true;
    b->RefrescarDatasets = true;
    Enviar("RA:FB_PRUEBA");
    ASSERT_EQ(b->RefrescosPendientes->Count(), 1);
    EXPECT_EQ(b->RefrescosPendientes->Strings(0), "FB_PRUEBA\r\n");
    EXPECT_TRUE(trace.Text().contains("+++ UDP-Mensaje: 'RA:FB_PRUEBA'"));
    EXPECT_TRUE(principalForm_->Mensajes.isEmpty());
}

TEST_F(Commands, PointOfSaleNoticesAndShortCommandsShowNothing) {
    auto a = Abrir("FormA");
    auto b = Abrir("FormB");
    ASSERT_TRUE(ShowActive(a.get()));
    b->RefrescarDatasets = true;
    for (const char* datagrama :
         {"RA:TPV_TICKETS", "RA:TPV_TICKETS;7", "RA:TPV_TICKETS;x", "XY:1", "ABC:1"})
        Enviar(datagrama);
    EXPECT_EQ(b->RefrescosPendientes->Count(), 0);
    EXPECT_TRUE(principalForm_->Mensajes.isEmpty());
    Enviar("RA"); // the listener drops it: RA needs a parameter
    EXPECT_TRUE(principalForm_->Mensajes.isEmpty());
    Enviar("HOLA");
    EXPECT_EQ(principalForm_->Mensajes, QStringList{"*** CYT ***\r\nHOLA"});
}

TEST_F(Commands, FormAndComponentClickTheFirstOpenWindow) {
    TDM* dm = principal_->GetDMActual();
    auto a = Abrir("FormX_1");
    auto b = Abrir("FormX");
    dm->EjecutarComando(principalForm_->Boton, "FORM=FormX;COMP=BTNHOLA");
    EXPECT_EQ(a->Clicks + b->Clicks, 1);
    EXPECT_EQ(a->Clicks,
              Screen()->Forms().indexOf(a.get()) < Screen()->Forms().indexOf(b.get()) ? 1 : 0);
    dm->EjecutarComando(principalForm_->Boton, "FORM=FormNoAbierta;COMP=BTNHOLA");
    EXPECT_EQ(a->Clicks + b->Clicks, 1);
}

// The windows on screen of the class, newest last.
QList<TForm*> Ventanas(const char* clase) {
    QList<TForm*> lista;
    for (TForm* form : Screen()->Forms())
        if (form->inherits(clase))
            lista << form;
    return lista;
}

TEST_F(Commands, AWindowCodeOpensItsRegisteredClass) {
    TDM* dm = principal_->GetDMActual();
    dm->EjecutarComando(principalForm_->Boton, "FORM=FORMX");
    const QList<TForm*> abiertas = Ventanas("TFormDMX");
    ASSERT_EQ(abiertas.size(), 1);
    delete abiertas[0];
}

TEST_F(Commands, AWindowKindOpensTheGridOrQueryWindowWithTheCommandAsCode) {
    TDM* dm = principal_->GetDMActual();
    dm->EjecutarComando(principalForm_->Boton, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=2;TIPO_FORM=X");
    QList<TForm*> rejillas = Ventanas("TFormCabLinDet");
    ASSERT_EQ(rejillas.size(), 1);
    const QString code = static_cast<TVexFormBase*>(rejillas[0])->Code();
    EXPECT_EQ(code.count("TIPO_FORM="), 1) << code.toStdString();
    EXPECT_TRUE(code.contains("TIPO_FORM=REJILLA")) << code.toStdString();
    dm->EjecutarComando(principalForm_->Boton, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    EXPECT_EQ(Ventanas("TFormConsulta").size(), 1);
    qDeleteAll(Ventanas("TFormCabLinDet") + Ventanas("TFormConsulta"));
}

TEST_F(Commands, NothingRunsWithoutTextOrFrameworkOpener) {
    TDM* dm = principal_->GetDMActual();
    TBotonPrueba suelto;
    dm->EjecutarComando(principalForm_->Boton, QString());
    dm->EjecutarComando(&suelto, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    dm->EjecutarComando(nullptr, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    EXPECT_TRUE(Ventanas("TFormConsulta").isEmpty());
}

TEST_F(Commands, ABorderlessOpenerShowsTheNewWindowModally) {
    TDM* dm = principal_->GetDMActual();
    auto opener = Abrir("FormOpener");
    opener->SetBorderStyle(bsNone);
    bool modal = false;
    QTimer::singleShot(100, [&] {
        for (TForm* form : Ventanas("TFormConsulta")) {
            modal = form->ShownModally();
            form->SetModalResult(mrCancel);
        }
    });
    dm->EjecutarComando(opener->BtnHola, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    EXPECT_TRUE(modal);
    qDeleteAll(Ventanas("TFormConsulta"));
}

TEST_F(Commands, TestModeNeedsTheOtherWindowsClosed) {
    {
        auto abierta = Abrir("FormA");
        abierta->OnCloseQuery = [](QObject*, bool& puede) { puede = false; };
        EXPECT_EQ(ErrorOf([&] { principal_->SetModoPrueba(true); }),
                  "Antes de cambiar el modo de prueba hay que cerrar todas las ventanas de la "
                  "aplicación.");
        EXPECT_FALSE(principal_->ModoPrueba);
        abierta->OnCloseQuery = nullptr;
    }
    principal_->SetModoPrueba(true);
    EXPECT_TRUE(principal_->ModoPrueba);
    EXPECT_EQ(Scalar("select SIMULACION from TPV_DATOS_CONEXION"), "3");
}

TEST_F(Commands, TextsGoToEveryFrameworkWindow) {
    auto a = Abrir("FormA");
    auto b = Abrir("FormB");
    a->RefrescarDatasets = b->RefrescarDatasets = true;
    principal_->EnviarTexto("T", "x");
    QCoreApplication::sendPostedEvents();
    for (TFormDMX* form : {a.get(), b.get()}) {
        if (form->isActiveWindow())
            continue; // an active window runs its refreshes at once
        ASSERT_EQ(form->RefrescosPendientes->Count(), 1);
        EXPECT_EQ(form->RefrescosPendientes->Strings(0), "T\r\nx");
    }
}

} // namespace
