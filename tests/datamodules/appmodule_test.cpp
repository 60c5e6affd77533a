/*
 * Checks how the application module TDMPrincipal builds, holds and releases the company modules.
 * CrearPrincipal reads the connection entries from Opciones(), and ListaDM gets a line, normally
 * with a TDM as its object, for an entry that is opened; the current one is then picked through
 * SetIdxDMActual. The later tests send exceptions and idle time through Application() and look at
 * the dialogs, the trace and the window titles, and the last two time the release against running
 * UDP listeners. Options, hooks and the main window are shared state: they are set before
 * CrearPrincipal, and a test that installs a main window releases the module before detaching it.
 */
#include "base/clock.h"
#include "base/datetime.h"
#include "base/exception.h"
#include "base/vexutils/programvars.h"
#include "base/vexutils/udplistener.h"
#include "controls/vexmessages.h"
#include "data/vexdb.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TApplicationProperties.h"
#include "shell/unitdlgabrirbd.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitvexformbase.h"
#include "shell/vexoption.h"
#include "tests/datamodules/fixture.h"
#include "tests/dialogs/dialogtest.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

class AppModule : public DataModuleTest {};

TEST_F(AppModule, TwoEntriesWarnOnceAndCreateTwoModules) {
    // The second entry has to be a database that really opens, so it is built from its own copy of
    // the scripts; otherwise the count of two modules could not be reached.
    TestDatabase segunda({QStringLiteral("framework.sql"), QStringLiteral("dm_test.sql")});
    Opciones()->BaseDeDatos->Conexion = db_.Path() + ";" + segunda.Path();
    // Starts from unmodified options, so that the Modificado() checked at the end can only have
    // been raised while the module was created.
    Opciones()->SetModificado(false);
    QStringList avisos;
    Application()->OnShowMessage = [&](const QString& texto) { avisos << texto; };
    CrearPrincipal();
    EXPECT_EQ(avisos, QStringList{"Error interno - varias instalaciones. Avise a Vexor. Puede "
                                  "seguir trabajando."});
    ASSERT_EQ(principal_->ListaDM->Count(), 2);
    EXPECT_NE(qobject_cast<TDM*>(principal_->ListaDM->Objects(1)), nullptr);
    // Creation fills the list but selects nothing: the index stays at -1 until SetIdxDMActual is
    // called, even with two modules ready.
    EXPECT_EQ(principal_->IdxDMActual, -1);
    EXPECT_EQ(Opciones()->BaseDeDatos->Conexion, db_.Path() + ";" + segunda.Path());
    EXPECT_TRUE(Opciones()->Modificado());
    EXPECT_EQ(GetVariable("OJEAR_FILTRAR"), "S");
    EXPECT_TRUE(Opciones()->Interfaz->EulaAceptada);
}

TEST_F(AppModule, AnEntryThatCannotBeOpenedGetsNoModuleAndStays) {
    const QString falta = QDir(QDir::tempPath()).filePath("no_existe_vexor.fdb");
    Opciones()->BaseDeDatos->Conexion = db_.Path() + ";" + falta;
    // Two entries raise the warning of the previous test; it is swallowed here, as only the
    // handling of the second entry matters.
    Application()->OnShowMessage = [](const QString&) {};
    bool pedida = false;
    // Armed before the creation because the dialog runs modally inside CrearPrincipal, which does
    // not return until it is answered. Cancelling means that the entry gets no line in ListaDM,
    // while the text of the option keeps both paths.
    auto cancelar = WhenModal<TDlgAbrirBD>([&](TDlgAbrirBD* dlg) {
        pedida = true;
        dlg->SetModalResult(mrCancel);
    });
    CrearPrincipal();
    EXPECT_TRUE(pedida);
    ASSERT_EQ(principal_->ListaDM->Count(), 1);
    EXPECT_EQ(Opciones()->BaseDeDatos->Conexion, db_.Path() + ";" + falta);
}

TEST_F(AppModule, AConnectedFirstEntryIsNotOpenedAgain) {
    // Ctrl held: the credentials routine would ask whatever the credentials.
    const TKeyboardModifiersReader teclado =
        SetKeyboardModifiersReader([] { return Qt::KeyboardModifiers(Qt::ControlModifier); });
    // With Ctrl held the dialog is the sign that the entry was opened again. Connected: no dialog
    // and one module. Not connected: the dialog comes, is cancelled, and the list ends with 0
    // lines.
    for (const bool conectada : {true, false}) {
        startUp_.App()->SetDBConnected(conectada);
        bool pedida = false;
        auto cancelar = WhenModal<TDlgAbrirBD>([&](TDlgAbrirBD* dlg) {
            pedida = true;
            dlg->SetModalResult(mrCancel);
        });
        CrearPrincipal();
        EXPECT_EQ(pedida, !conectada);
        EXPECT_EQ(principal_->ListaDM->Count(), conectada ? 1 : 0);
        // Each turn creates its own module, so the previous one is released first, and the member
        // is cleared so that it does not keep pointing at a released object.
        Liberar(principal_);
        principal_ = nullptr;
    }
    // Puts back the reader that the first call returned; the simulated Ctrl key would otherwise
    // remain for the tests that follow.
    SetKeyboardModifiersReader(teclado);
}

TEST_F(AppModule, ProgramVariablesFollowTheOptions) {
    // Both options are set before the creation, which is when their values are copied into the
    // program variables as "S".
    Opciones()->Debug->ImprimirEnPantalla = true;
    Opciones()->Interfaz->IgnorarMayusMinus = true;
    CrearPrincipal();
    EXPECT_EQ(GetVariable("IMPRIMIR_EN_PANTALLA"), "S");
    EXPECT_EQ(GetVariable("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS"), "S");
}

// A company module whose creation fails after its line was added.
class TDMFalla : public TDM {
    Q_OBJECT

public:
    using TDM::TDM;
    // The base version is not called, so raising the exception is all that this creation does.
    void DataModuleCreate() override { throw Exception(QStringLiteral("falla")); }
};

TEST_F(AppModule, AFailingCompanyModuleLeavesItsLineWithoutModule) {
    // Made by hand, with the creation called explicitly, so that the object outlives the exception
    // caught by ErrorOf and its list can still be inspected.
    auto* principal = new TDMPrincipal;
    principal->CodAplicacion = QStringLiteral("KUZ");
    principal->EsperaAlLiberar = 0;
    principal->ClaseDM = DMClass<TDMFalla>();
    EXPECT_EQ(ErrorOf([&] { principal->DataModuleCreate(); }), "falla");
    EXPECT_EQ(principal->IdxDMActual, -1);
    ASSERT_EQ(principal->ListaDM->Count(), 1);
    // The line is added before the module is created and is not taken back on failure, so code
    // that walks ListaDM has to expect a null object.
    EXPECT_EQ(principal->ListaDM->Objects(0), nullptr);
    Liberar(principal);
}

TEST_F(AppModule, TheCurrentModuleMovesButIsNeverCleared) {
    std::unique_ptr<TFormDMPrincipal> ventana(CreateForm<TFormDMPrincipal>(nullptr));
    Application()->SetMainForm(ventana.get());
    CrearPrincipal();
    // No module is selected yet, so a getter that depends on the current one raises with the index
    // -1 instead of returning an empty path.
    EXPECT_EQ(ErrorOf([&] { principal_->GetConnectionStr(); }),
              "TDMPrincipal.GetConnectionStr error interno: Index fuera del rango (-1).");
    // Going from -1 to -1 is accepted, as nothing is lost. The step to 0 also hands the module to
    // the main window, and only the later step from 0 back to -1 is refused, leaving the index at
    // 0.
    principal_->SetIdxDMActual(-1);
    principal_->SetIdxDMActual(0);
    EXPECT_EQ(ventana->DataModule, principal_->GetDMActual());
    EXPECT_EQ(principal_->GetConnectionStr(), db_.Path());
    EXPECT_EQ(ErrorOf([&] { principal_->SetIdxDMActual(-1); }),
              "Error interno en TDMPrincipal.SetIdxDMActual: se intenta vaciar el datamodule "
              "actual.");
    EXPECT_EQ(principal_->IdxDMActual, 0);
    // The module goes first, while the main window still exists; the window is detached next and
    // destroyed last, when the test returns.
    Liberar(principal_);
    principal_ = nullptr;
    Application()->SetMainForm(nullptr);
}

TEST_F(AppModule, TheWorkingDateIsTodayUntilSet) {
    // The fixed clock says 17:30, yet the result must equal the plain date: the working date
    // carries no time of day. Once a date is set, the clock no longer counts.
    SetClock([] { return QDateTime(QDate(2024, 3, 5), QTime(17, 30), Qt::UTC); });
    CrearPrincipal();
    EXPECT_EQ(principal_->GetFechaTrabajo(), EncodeDate(2024, 3, 5));
    principal_->SetFechaTrabajo(EncodeDate(2023, 1, 2));
    EXPECT_EQ(principal_->GetFechaTrabajo(), EncodeDate(2023, 1, 2));
    SetClock({});
}

TEST_F(AppModule, ExportNamesComeFromTheTitleOrCaptionFoldedToPlainText) {
    Opciones()->Carpeta->SetExport(QStringLiteral("/tmp/exportar"));
    CrearPrincipal();
    std::unique_ptr<TFormDMX> ventana(CreateForm<TFormDMX>(nullptr));
    // With a null dataset the name is taken from the active window, so the window must really have
    // the focus before the loop starts.
    ASSERT_TRUE(ShowActive(ventana.get()));
    // An empty caption falls back to a fixed text. The rest are folded for use as file names: the
    // accent of "Facturación" is dropped and the slash of "A/B" becomes an underscore, as it would
    // otherwise be read as a folder.
    const QList<std::pair<QString, QString>> casos = {{"Clientes", "Clientes"},
                                                      {"", "Datos exportados"},
                                                      {"Facturación", "Facturacion"},
                                                      {"A/B", "A_B"}};
    for (const auto& [caption, nombre] : casos) {
        ventana->SetCaption(caption);
        QString fichero;
        principal_->NombreFicheroExportacion(nullptr, fichero);
        EXPECT_EQ(fichero, "/tmp/exportar/" + nombre) << caption.toStdString();
    }
    // A dataset names the file before the window: its dictionary's title, else its table.
    ventana->SetCaption(QStringLiteral("Clientes"));
    TIBQuery consulta;
    // The query is never opened here, so DM_PAISES can only come from the text of its SQL.
    consulta.SQL()->SetText(QStringLiteral("select CODIGO from DM_PAISES"));
    QString fichero;
    principal_->NombreFicheroExportacion(&consulta, fichero);
    EXPECT_EQ(fichero, "/tmp/exportar/DM_PAISES");
    auto* dic = new TDicInterno;
    // Needs both foldings at once, and shows that a dictionary title wins over the table name and
    // goes through the same conversion as a caption.
    dic->Titulo = QStringLiteral("Países/Regiones");
    consulta.SetDicInterno(dic);
    principal_->NombreFicheroExportacion(&consulta, fichero);
    EXPECT_EQ(fichero, "/tmp/exportar/Paises_Regiones");
}

// A control whose key handler adds a record, as a grid or an edit does.
class TEditAlta : public QWidget {
public:
    std::function<void()> Alta;

protected:
    // Guard stands between the action and Qt, because an exception must not leave a Qt event
    // handler; it is what turns the error into the dialog that the test waits for.
    void keyPressEvent(QKeyEvent*) override { Guard(this, Alta); }
};

// Also as the reason a freed window's change was discarded.
TEST_F(AppModule, AForeignKeyErrorIsShownTranslated) {
    CrearPrincipal();
    principal_->SetIdxDMActual(0);
    const auto alta = [this] {
        TVexQuery* rw = principal_->GetDMActual()->VexDB->DefaultRWQuery();
        // There is no country 'XX', so the insert breaks the foreign key. The expected message
        // names the table by its description, 'Países', and not by DM_PAISES.
        rw->SQL()->SetText("insert into DM_CLIENTES (CODIGO, PAIS) values (1, 'XX')");
        rw->ExecSQL();
    };
    const struct {
        const char* name;
        std::function<void()> raise;
        QString expected;
    } cases[] = {
        {"raised", alta, QStringLiteral("No existe el código en la tabla 'Países'")},
        {"discarded",
         [&alta] {
             // The database error is caught and its text becomes the reason inside another
             // exception, so the translation has to survive when the message is embedded in a
             // longer one.
             try {
                 alta();
             } catch (const std::exception& e) {
                 throw ECambioDescartado(QStringLiteral("Clientes"), MessageOf(e));
             }
         },
         QStringLiteral("Se ha descartado el cambio sin guardar de la ventana «Clientes»:\n"
                        "No existe el código en la tabla 'Países'")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TraceCapture trace;
        QString mostrado;
        auto leer = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
            mostrado = dlg->LblMsg->text();
            dlg->SetModalResult(mrOk);
        });
        TEditAlta edit;
        edit.Alta = [&c] {
            // Set just before the error and not restored here: showing the exception has to remove
            // the wait cursor, which the check for a null override cursor confirms.
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            c.raise();
        };
        edit.show();
        ASSERT_TRUE(WaitActive(&edit));
        // The key is delivered synchronously, so this call returns only once the dialog has been
        // answered, and mostrado is already filled.
        QTest::keyClick(&edit, Qt::Key_Insert);
        EXPECT_EQ(mostrado.toStdString(), c.expected.toStdString());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        const QString texto = trace.Text();
        EXPECT_LT(texto.indexOf("Mostrar excepción"), texto.indexOf("Excepción mostrada"));
        // indexOf gives -1 for a text that is absent, which would satisfy the comparison of
        // positions by itself; this check makes sure that the first text is really there.
        EXPECT_GE(texto.indexOf("Mostrar excepción"), 0);
    }
}

TEST_F(AppModule, AnErrorWhileAnotherIsShownIsTracedOnly) {
    CrearPrincipal();
    TraceCapture trace(tlError);
    QPointer<TDlgMsg> mostrado;
    int otros = 0;
    QTimer rescate; // closes a second dialog, should one come
    rescate.setSingleShot(true);
    QObject::connect(&rescate, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<TDlgMsg*>(widget);
            // Only a visible dialog other than the first one counts. It is closed as well as
            // counted, since its own modal loop would otherwise hold the test for ever.
            if (dlg && dlg != mostrado && dlg->isVisible()) {
                ++otros;
                dlg->SetModalResult(mrAbort);
            }
        }
    });
    bool mostrada = false;
    auto primera = WhenModal<TDlgMsg>([&](TDlgMsg* dlg) {
        mostrada = true;
        mostrado = dlg;
        // Started before the nested error: if that error did open a dialog, HandleException would
        // block there, and the timer would fire inside the loop after 1.5 seconds.
        rescate.start(1500);
        Application()->HandleException(nullptr, Exception(QStringLiteral("segunda")));
        dlg->SetModalResult(mrOk);
    });
    Application()->HandleException(nullptr, Exception(QStringLiteral("primera")));
    EXPECT_TRUE(mostrada);
    EXPECT_EQ(otros, 0);
    // Exactly one appearance: the second error is not lost just because no dialog is shown for it.
    EXPECT_EQ(trace.Text().count("segunda"), 1);
}

// Waits as the program's loop does, so the idle point comes.
void EsperarSinEntrada(int ms) {
    QEventLoop bucle;
    QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
    bucle.exec();
}

TEST_F(AppModule, IdleRetitlesTheActiveAndTheMainWindowAFewTimes) {
    std::unique_ptr<TFormDMPrincipal> ventana(CreateForm<TFormDMPrincipal>(nullptr));
    Application()->SetMainForm(ventana.get());
    CrearPrincipal();
    principal_->SetIdxDMActual(0);
    ventana->show();
    // A second window takes the focus, so that the active window and the main window are different
    // objects and each counter belongs to one of them.
    std::unique_ptr<TFormDMX> activa(CreateForm<TFormDMX>(nullptr));
    ASSERT_TRUE(ShowActive(activa.get()));
    int principal = 0, otra = 0;
    ventana->OnPonerTitulo = [&](QObject*) { ++principal; };
    activa->OnPonerTitulo = [&](QObject*) { ++otra; };
    // During this second each title must be asked for at least once. The ceiling of 200 would mean
    // a call every 5 ms, far more than idle work should cause.
    EsperarSinEntrada(1000);
    EXPECT_GE(principal, 1);
    EXPECT_GE(otra, 1);
    EXPECT_LT(otra, 200); // not a busy loop
    Liberar(principal_);
    principal_ = nullptr;
    Application()->SetMainForm(nullptr);
}

TEST_F(AppModule, AnIdleHandlerThatRaisesIsTracedNotShown) {
    std::unique_ptr<TFormDMPrincipal> ventana(CreateForm<TFormDMPrincipal>(nullptr));
    Application()->SetMainForm(ventana.get());
    CrearPrincipal();
    ASSERT_TRUE(ShowActive(ventana.get()));
    // A title that fails to build, as a template over a dataset that cannot be read.
    int llamadas = 0;
    ventana->OnPonerTitulo = [&](QObject*) {
        // Counted before the throw, so that failed attempts are included.
        ++llamadas;
        throw Exception(QStringLiteral("título roto"));
    };
    TraceCapture trace(tlError);
    EsperarSinEntrada(1000);
    EXPECT_GE(llamadas, 1);
    EXPECT_LT(llamadas, 200);
    // The handler may have been called many times, but the same failure is written once, so a
    // broken title does not flood the trace.
    EXPECT_EQ(trace.Text().count("título roto"), 1);
    Liberar(principal_);
    principal_ = nullptr;
    Application()->SetMainForm(nullptr);
}

TEST_F(AppModule, ReleasingTheApplicationModuleReleasesTheCompanyModules) {
    // The company modules join their listeners: nothing is left to wait for.
    CrearPrincipal([](TDMPrincipal* p) { p->EsperaAlLiberar = 60000; });
    QPointer<TDM> dm = Modulo();
    ASSERT_FALSE(dm.isNull());
    ASSERT_FALSE(dm->ListenerUDP.isNull());
    QElapsedTimer reloj;
    reloj.start();
    Liberar(principal_);
    principal_ = nullptr;
    // The pause allowed is 60000 ms and the limit here is half of that: a release that sat out its
    // whole pause would fail, while one that returns as soon as the listeners are gone passes
    // easily.
    EXPECT_LT(reloj.elapsed(), 30000);
    EXPECT_TRUE(dm.isNull());
    EXPECT_EQ(TVexorUDPListener::Running(), 0);
    EXPECT_EQ(Scalar("select count(*) from TPV_DATOS_CONEXION"), "0");
    // Application() outlives the module, so no exception handler may stay behind in it.
    EXPECT_FALSE(Application()->OnException);
}

TEST_F(AppModule, TheReleaseWaitsForARunningListenerAtMostItsPause) {
    const struct {
        int espera;          // EsperaAlLiberar
        int vidaListener;    // how long the listener runs after the release begins
        bool terminadoAntes; // whether its thread ended before the release returned
    } cases[] = {{60000, 300, true}, {100, 20000, false}};
    // First case: the listener ends by itself after 300 ms, well within the 60000 allowed, so the
    // release sees it finish. Second case: the release gives up after 100 ms, while the listener
    // could go on for 20000.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.espera);
        CrearPrincipal([&](TDMPrincipal* p) { p->EsperaAlLiberar = c.espera; });
        std::atomic<bool> corriendo{false};
        std::atomic<bool> parar{false};
        std::thread otro([&] {
            // A listener the modules do not own, ended from its own thread.
            auto listener = std::make_unique<TVexorUDPListener>(0, nullptr, 1);
            // Raised only after the listener exists, so the main thread cannot begin the release
            // before there is something to wait for.
            corriendo = true;
            QElapsedTimer vida;
            vida.start();
            while (!parar && vida.elapsed() < c.vidaListener)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            listener.reset();
        });
        while (!corriendo)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Liberar(principal_);
        principal_ = nullptr;
        // The listener's thread counts as running until its last step; what follows in the
        // thread that owns it may still be under way when the release returns.
        EXPECT_EQ(TVexorUDPListener::Running() == 0, c.terminadoAntes);
        // Cuts the second case short, where the join would otherwise last up to 20 seconds. The
        // join must come before the end of the turn, as the thread uses locals by reference.
        parar = true;
        otro.join();
        EXPECT_EQ(TVexorUDPListener::Running(), 0);
    }
}

} // namespace

#include "appmodule_test.moc"
