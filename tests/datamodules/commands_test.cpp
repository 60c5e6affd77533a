/*
 * Checks what the company module does with commands that arrive as UDP datagrams, as texts passed
 * to EjecutarComando or from a database menu item, and how the application module spreads texts
 * and changes the test mode. The Commands fixture builds the main window, the modules and a
 * listening port for each test; a datagram goes from Enviar through the listener to the windows,
 * where RefreshNotices records it. Windows that a command opens belong to nobody in the test, so
 * Ventanas finds them by class and the test deletes them.
 */
#include "controls/vexmessages.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "shell/unitvexformbase.h"
#include "shell/vexappmenus.h"
#include "tests/datamodules/fixture.h"
#include "tests/dialogs/dialogtest.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QCoreApplication>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

// The texts of the refresh notices that reach a window.
class RefreshNotices : public QObject {
public:
    // The filter must be in place before the notice is sent; earlier events are not recorded.
    explicit RefreshNotices(QWidget* window) { window->installEventFilter(this); }
    QStringList Texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The type is checked first because the cast below is valid only for this kind of event.
        // Returning false lets the window handle the notice as usual, so its pending list can be
        // checked too.
        if (event->type() == VexEventType(vmTableRefresh))
            Texts << static_cast<TVexMessageEvent*>(event)->Text;
        return false;
    }
};

// The application module over the test database, with the recording main window and a
// free port for the company module.
class Commands : public DataModuleTest {
protected:
    void SetUp() override {
        puerto_ = FreeUdpPort();
        // The first row of the port table is never tried, so the 1 is only a filler and the free
        // port goes second.
        SetPuertos({1, puerto_});
        principalForm_.reset(CreateForm<TFormDMPrincipal>(nullptr));
        // The main window is installed before the module is created, because the creation applies
        // the menu catalogue to it.
        Application()->SetMainForm(principalForm_.get());
        CrearPrincipal();
        principal_->SetIdxDMActual(0);
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the module goes while its main window still exists, and the
        // window itself is destroyed later with the fixture.
        Liberar(principal_);
        principal_ = nullptr;
        Application()->SetMainForm(nullptr);
    }

    // Sends the datagram to the module's port and lets the events run.
    void Enviar(const QByteArray& datagrama) {
        QUdpSocket socket;
        socket.writeDatagram(datagrama, QHostAddress::LocalHost, quint16(puerto_));
        // Nothing tells when a datagram has been handled, so the event loop runs for a fixed 200
        // ms. Tests that expect no effect depend on this wait as well: a shorter one could let
        // them pass too early.
        QTest::qWait(200);
    }
    std::unique_ptr<TFormDMX> Abrir(const QString& nombre) {
        std::unique_ptr<TFormDMX> form(CreateForm<TFormDMX>(nullptr));
        // The object name is what the FORM= part of a command is compared with. The caller owns
        // the window, which closes when the pointer goes out of scope.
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
    RefreshNotices enA(a.get()), enB(b.get());
    Enviar("RA:FB_PRUEBA");
    // The "RA:" prefix is removed and the table is followed by a line break with nothing after it.
    // EnviarTexto joins its two texts in the same way, "T" and "x" giving "T\r\nx".
    EXPECT_EQ(enA.Texts, QStringList{"FB_PRUEBA\r\n"});
    EXPECT_EQ(enB.Texts, QStringList{"FB_PRUEBA\r\n"});
    EXPECT_EQ(a->RefrescosPendientes->Count(), 0); // the active one refreshed at once
    // The inactive window only stores the notice; it is worked off when the window becomes active,
    // which empties the list below.
    ASSERT_EQ(b->RefrescosPendientes->Count(), 1);
    EXPECT_EQ(b->RefrescosPendientes->Strings(0), "FB_PRUEBA\r\n");
    ASSERT_TRUE(ShowActive(b.get()));
    EXPECT_EQ(b->RefrescosPendientes->Count(), 0);
    EXPECT_TRUE(trace.Text().contains("+++ UDP-Mensaje: 'RA:FB_PRUEBA'"));
    EXPECT_TRUE(principalForm_->Mensajes.isEmpty());
}

TEST_F(Commands, PointOfSaleNoticesAndShortCommandsShowNothing) {
    auto a = Abrir("FormA");
    auto b = Abrir("FormB");
    ASSERT_TRUE(ShowActive(a.get()));
    // The inactive window is the one that would keep a notice pending, so an empty list there
    // shows that none of these datagrams asked for a refresh.
    b->RefrescarDatasets = true;
    for (const char* datagrama :
         {"RA:TPV_TICKETS", "RA:TPV_TICKETS;7", "RA:TPV_TICKETS;x", "XY:1", "ABC:1"})
        Enviar(datagrama);
    EXPECT_EQ(b->RefrescosPendientes->Count(), 0);
    EXPECT_TRUE(principalForm_->Mensajes.isEmpty());
    Enviar("RA"); // the listener drops it: RA needs a parameter
    EXPECT_TRUE(principalForm_->Mensajes.isEmpty());
    // The counterpart of the silent cases: free text does reach the main window, headed by the
    // company's short name. It shows that the empty lists above are not due to datagrams that
    // never arrive.
    Enviar("HOLA");
    EXPECT_EQ(principalForm_->Mensajes, QStringList{"*** CYT ***\r\nHOLA"});
}

TEST_F(Commands, FormAndComponentClickTheFirstOpenWindow) {
    TDM* dm = principal_->GetDMActual();
    // Both names answer to FORM=FormX, the one with the suffix "_1" included, so two windows are
    // candidates for a single click.
    auto a = Abrir("FormX_1");
    auto b = Abrir("FormX");
    dm->EjecutarComando(principalForm_->Boton, "FORM=FormX;COMP=BTNHOLA");
    EXPECT_EQ(a->Clicks + b->Clicks, 1);
    // The click goes to whichever comes first in the screen's list. The expected value is worked
    // out from that list, so the test does not depend on how windows are ordered.
    EXPECT_EQ(a->Clicks,
              Screen()->Forms().indexOf(a.get()) < Screen()->Forms().indexOf(b.get()) ? 1 : 0);
    // With a component given, a window that is not open is not created: the total stays at the 1
    // of the previous command.
    dm->EjecutarComando(principalForm_->Boton, "FORM=FormNoAbierta;COMP=BTNHOLA");
    EXPECT_EQ(a->Clicks + b->Clicks, 1);
}

// The windows on screen of the class, newest last.
QList<TForm*> Ventanas(const char* clase) {
    // A separate list, so that callers can delete the windows in it while the screen's own list
    // changes.
    QList<TForm*> lista;
    for (TForm* form : Screen()->Forms())
        if (form->inherits(clase))
            lista << form;
    return lista;
}

TEST_F(Commands, AWindowCodeOpensItsRegisteredClass) {
    TDM* dm = principal_->GetDMActual();
    // Without a COMP part the command opens a window instead of looking for one to click.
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
    // The command brought its own TIPO_FORM=X. The value is replaced by REJILLA and not appended,
    // so the key appears once in the code of the window.
    EXPECT_EQ(code.count("TIPO_FORM="), 1) << code.toStdString();
    EXPECT_TRUE(code.contains("TIPO_FORM=REJILLA")) << code.toStdString();
    // The same table with FORM_TIPO=1 gives the query window; the 2 above gave the grid.
    dm->EjecutarComando(principalForm_->Boton, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    EXPECT_EQ(Ventanas("TConsultaPrueba").size(), 1);
    qDeleteAll(Ventanas("TFormCabLinDet") + Ventanas("TConsultaPrueba"));
}

TEST_F(Commands, TheDatabaseMenuItemOpensItsCommandsWindow) {
    // The module applied its catalogue to the main window when it was created.
    ASSERT_FALSE(principalForm_->FormMenu.isNull());
    ASSERT_EQ(principalForm_->MainMenu->Count(), 1);
    TMenuItem* paises = principalForm_->MainMenu->Items(0);
    ASSERT_TRUE(EsMenuItemDeBaseDatos(paises));
    EXPECT_EQ(paises->Caption(), "Países");
    paises->trigger();
    const QList<TForm*> rejillas = Ventanas("TFormCabLinDet");
    ASSERT_EQ(rejillas.size(), 1);
    // The window's code is the catalogue's command 1, read back through the catalogue.
    const QString code = static_cast<TVexFormBase*>(rejillas[0])->Code();
    EXPECT_EQ(TVexComando(principal_->GetDMActual()->Menus, code).NombreTabla(), "DM_PAISES")
        << code.toStdString();
    EXPECT_TRUE(code.contains("TIPO_FORM=REJILLA")) << code.toStdString();
    // Titled by the table's dictionary description as soon as it opens (the table is
    // empty, so no record is named).
    EXPECT_EQ(rejillas[0]->Caption(), "[CYT] Países");
    qDeleteAll(rejillas);
}

TEST_F(Commands, NothingRunsWithoutTextOrFrameworkOpener) {
    TDM* dm = principal_->GetDMActual();
    // This button sits on no framework window. The three calls cover an empty text with a valid
    // opener, a valid command from this loose button, and the same command with no opener at all.
    TBotonPrueba suelto;
    dm->EjecutarComando(principalForm_->Boton, QString());
    dm->EjecutarComando(&suelto, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    dm->EjecutarComando(nullptr, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
    EXPECT_TRUE(Ventanas("TConsultaPrueba").isEmpty());
}

TEST_F(Commands, AModalOrBorderlessOpenerShowsTheNewWindowModally) {
    TDM* dm = principal_->GetDMActual();
    for (const bool openerModal : {false, true}) {
        std::unique_ptr<TFormDMX> opener(CreateForm<TFormDMX>(nullptr));
        bool modal = false;
        auto cerrar = WhenModal<TConsultaPrueba>([&](TConsultaPrueba* form) {
            modal = true;
            form->SetModalResult(mrCancel);
        });
        auto ejecutar = [&] {
            dm->EjecutarComando(opener->BtnHola, "NOMBRE_TABLA=DM_PAISES;FORM_TIPO=1");
        };
        if (openerModal) {
            RunModal(opener.get(), [&] {
                ejecutar();
                // Ends the opener's own modal loop once the command has returned; RunModal would
                // not come back without it.
                opener->SetModalResult(mrOk);
            });
        } else {
            opener->SetBorderStyle(bsNone);
            opener->show();
            ejecutar();
        }
        EXPECT_TRUE(modal) << (openerModal ? "modal opener" : "borderless opener");
        // Removed in each turn, so that a window left by the first opener cannot be taken for one
        // opened by the second.
        qDeleteAll(Ventanas("TConsultaPrueba"));
    }
}

TEST_F(Commands, TestModeNeedsTheOtherWindowsClosed) {
    {
        auto abierta = Abrir("FormA");
        // The window refuses to close, which is what makes the change of mode fail and leaves
        // ModoPrueba false.
        abierta->OnCloseQuery = [](QObject*, bool& puede) { puede = false; };
        EXPECT_EQ(ErrorOf([&] { principal_->SetModoPrueba(true); }),
                  "Antes de cambiar el modo de prueba hay que cerrar todas las ventanas de la "
                  "aplicación.");
        EXPECT_FALSE(principal_->ModoPrueba);
        // The veto is lifted before the block ends, and the window is then destroyed, so the
        // second attempt finds no other window open.
        abierta->OnCloseQuery = nullptr;
    }
    principal_->SetModoPrueba(true);
    EXPECT_TRUE(principal_->ModoPrueba);
    // The test mode also reaches the database: the row of the connection, created with level 1,
    // now holds 3.
    EXPECT_EQ(Scalar("select SIMULACION from TPV_DATOS_CONEXION"), "3");
}

TEST_F(Commands, TextsGoToEveryFrameworkWindowOnly) {
    TForm otra; // not a framework window
    RefreshNotices enOtra(&otra);
    principal_->EnviarTexto("T", "x");
    // The texts are posted and not sent, so they have to be flushed before the recorded lists mean
    // anything.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(enOtra.Texts.isEmpty());
    auto a = Abrir("FormA");
    auto b = Abrir("FormB");
    RefreshNotices enA(a.get()), enB(b.get());
    principal_->EnviarTexto("T", "x");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(enA.Texts, QStringList{"T\r\nx"});
    EXPECT_EQ(enB.Texts, QStringList{"T\r\nx"});
    EXPECT_TRUE(enOtra.Texts.isEmpty());
}

} // namespace
