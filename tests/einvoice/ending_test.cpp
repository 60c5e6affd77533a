#include "data/vexibdataset.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformnumdian.h"
#include "einvoice/unitformprincipalkuz.h"
#include "platform/forms/TMenus.h"
#include "tests/einvoice/demoprogram.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/widgets/xdisplay.h"

#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

// Waits on the window manager are given this long: the machine may be busy.
constexpr int kEspera = 20000;

// The windows open besides the main window when the program is asked to end.
enum class Abiertas { Documentos, DocumentosMaximizada, DocumentosYNumeraciones, CambioSinGuardar };
// How the user, or the desktop, asks.
enum class Fin { Teclado, Raton, Sigterm };

const struct Estado {
    const char* nombre;
    Abiertas abiertas;
    const char* guardadas; // the windows whose places the saved options hold
} kEstados[] = {
    {"documentos", Abiertas::Documentos, "FormKuz"},
    {"documentos maximizada", Abiertas::DocumentosMaximizada, "FormKuz"},
    {"documentos y numeraciones", Abiertas::DocumentosYNumeraciones, "FormKuz FormNumDian"},
    {"numeraciones con un cambio sin guardar", Abiertas::CambioSinGuardar, "FormNumDian"},
};
const struct Modo {
    const char* nombre;
    Fin fin;
} kModos[] = {{"Archivo > Salir con el teclado", Fin::Teclado},
              {"Archivo > Salir con el ratón", Fin::Raton},
              {"SIGTERM", Fin::Sigterm}};

// Each case runs this many times a run: whether Salir ended the program depended on the
// order in which Qt asked the windows to close.
constexpr int kVeces = 2;

// The program on the demo database, on a display with a window manager, with windows open
// as a user opens them from the menus, asked to end from the main window's menu or by a
// signal.
class KuzEndingOnDisplay : public KuzDemo {
protected:
    void SetUp() override {
        if (!OnDisplay())
            GTEST_SKIP() << "runs on the display of KuzEnding.CasesRunOnADisplayOfTheirOwn";
    }

    // Runs the program with the steps once the main window is up, until it ends by itself;
    // after a minute the windows still shown land in seguian_ and the loop is ended. The
    // program's exit status.
    int Correr(const std::function<void(TFormPrincipalKuz*)>& pasos) {
        QTimer plazo;
        plazo.setSingleShot(true);
        QObject::connect(&plazo, &QTimer::timeout, [this] {
            seguian_ = Visibles();
            QCoreApplication::exit(1);
        });
        seguian_.clear();
        bool dados = false;
        const int rc = Start([&](TFormPrincipal* ventana) {
            auto* principal = qobject_cast<TFormPrincipalKuz*>(ventana);
            ASSERT_NE(principal, nullptr);
            plazo.start(60000);
            pasos(principal);
            dados = true;
        });
        plazo.stop();
        EXPECT_TRUE(dados);
        EXPECT_EQ(seguian_.toStdString(), "") << "the program did not end";
        return rc;
    }

    // With the windows of the state open, asks the program to end: it ends with 0 and saves
    // the options, with the places of the windows that closed. True when it ended.
    bool Terminar(const Estado& estado, Fin fin, const QString& clave) {
        QFile::remove(Opciones());
        const int rc = Correr([&](TFormPrincipalKuz* ventana) {
            Abrir(ventana, estado.abiertas, clave);
            Pedir(ventana, fin);
        });
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(errors_, QStringList());
        EXPECT_EQ(caught_.Errors(), QStringList());
        const QByteArray opciones = Leer(Opciones());
        for (const QString& nombre : QString::fromLatin1(estado.guardadas).split(' '))
            EXPECT_TRUE(opciones.contains('<' + nombre.toLatin1() + ' ')) << opciones.constData();
        EXPECT_TRUE(opciones.contains("<FormPrincipalKuz ")) << opciones.constData();
        return seguian_.isEmpty() && rc == 0;
    }

    // Opens the windows from the menus and waits until the window manager shows them.
    static void Abrir(TFormPrincipalKuz* ventana, Abiertas abiertas, const QString& clave) {
        if (abiertas == Abiertas::CambioSinGuardar) {
            auto* form = Mostrar<TFormNumDian>(ventana->Numeracionesdian);
            ASSERT_NE(form, nullptr);
            form->Cab->Edit();
            form->Cab->FieldByName(QStringLiteral("CLAVE_TECNICA"))->SetAsString(clave);
            return;
        }
        auto* documentos = Mostrar<TFormKuz>(ventana->Documentos);
        ASSERT_NE(documentos, nullptr);
        if (abiertas == Abiertas::DocumentosMaximizada) {
            documentos->showMaximized();
            const int ancho = documentos->screen()->availableGeometry().width();
            // Openbox draws no side borders on a maximized window, so its client area spans
            // the screen. Not its frame: Qt's frame margins can lag behind the window manager's.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return documentos->isMaximized() && documentos->width() == ancho; },
                kEspera));
        }
        if (abiertas == Abiertas::DocumentosYNumeraciones) {
            ASSERT_NE(Mostrar<TFormNumDian>(ventana->Numeracionesdian), nullptr);
        }
    }

    template <class T> static T* Mostrar(TMenuItem* item) {
        item->trigger();
        T* form = ShownWindow<T>();
        if (!form || !QTest::qWaitForWindowExposed(form, kEspera))
            return nullptr;
        SettleLevels(form);
        const auto enmarcada = [form] { return form->frameGeometry() != form->geometry(); };
        return QTest::qWaitFor(enmarcada, kEspera) ? form : nullptr;
    }

    // Asks the program to end. On the menu the keys and the clicks go through the X server
    // as a user's do; each step waits for the menu to show what the user would see.
    static void Pedir(TFormPrincipalKuz* ventana, Fin fin) {
        if (fin == Fin::Sigterm) {
            ::kill(::getpid(), SIGTERM);
            return;
        }
        ventana->activateWindow();
        ASSERT_TRUE(WaitActive(ventana));
        QMenu* archivo = ventana->Archivo->SubMenu();
        const auto enSalir = [archivo, ventana] {
            return archivo->activeAction() == ventana->Salir;
        };
        if (fin == Fin::Teclado) {
            Xdotool({QStringLiteral("key"), QStringLiteral("alt+a")});
            ASSERT_TRUE(QTest::qWaitFor([archivo] { return archivo->isVisible(); }, kEspera));
            Xdotool({QStringLiteral("key"), QStringLiteral("Up")});
            ASSERT_TRUE(QTest::qWaitFor(enSalir, kEspera));
            Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            return;
        }
        TMainMenu* barra = ventana->MainMenu;
        Apuntar(barra->mapToGlobal(barra->actionGeometry(ventana->Archivo).center()));
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        ASSERT_TRUE(QTest::qWaitFor([archivo] { return archivo->isVisible(); }, kEspera));
        Apuntar(archivo->mapToGlobal(archivo->actionGeometry(ventana->Salir).center()));
        ASSERT_TRUE(QTest::qWaitFor(enSalir, kEspera));
        Xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    static void Apuntar(const QPoint& punto) {
        Xdotool(
            {QStringLiteral("mousemove"), QString::number(punto.x()), QString::number(punto.y())});
    }

    static void Xdotool(const QStringList& args) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), args);
        ASSERT_TRUE(xdotool.waitForFinished(30000));
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    // The classes of the top-level windows on screen.
    static QString Visibles() {
        QStringList visibles;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                visibles << QString::fromLatin1(widget->metaObject()->className());
        return visibles.join(' ');
    }

    // The user's options file of the installation.
    QString Opciones() const {
        return dir_.filePath(QStringLiteral("home/.config/vexorkuz/DEMO/vexorkuz.xml"));
    }

    static QByteArray Leer(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString seguian_;
};

// Mended: Salir asked Qt to quit, which asked the windows to close in no set order and gave
// up at the first one that was not the main window: that one closed and the program ran
// on. The pending change of a window is posted on the way out, whichever way it goes.
TEST_F(KuzEndingOnDisplay, SalirAndSigtermEndTheProgramWhateverIsOpen) {
    int vez = 0;
    for (const Estado& estado : kEstados)
        for (const Modo& modo : kModos)
            for (int i = 1; i <= kVeces; ++i) {
                SCOPED_TRACE(std::string(modo.nombre) + ", " + estado.nombre + ", vez " +
                             std::to_string(i));
                const QString clave = QStringLiteral("clave %1").arg(++vez);
                if (Terminar(estado, modo.fin, clave) &&
                    estado.abiertas == Abiertas::CambioSinGuardar) {
                    EXPECT_EQ(
                        db_.Scalar(QStringLiteral("select CLAVE_TECNICA from KUZ_NUMERACION_DIAN")),
                        clave);
                }
            }
}

// A change the database refuses keeps its window, and with it the program, open, as when
// the main window is closed; corrected, the same request ends the program with it stored.
TEST_F(KuzEndingOnDisplay, ARefusedChangeKeepsTheProgramOpenUntilCorrected) {
    db_.Isql(QStringLiteral(
        "CREATE EXCEPTION CLAVE_RECHAZADA 'clave rechazada';\nSET TERM ^ ;\n"
        "CREATE TRIGGER RECHAZAR_CLAVE FOR KUZ_NUMERACION_DIAN BEFORE UPDATE AS BEGIN\n"
        "  IF (NEW.CLAVE_TECNICA = 'rechazada') THEN EXCEPTION CLAVE_RECHAZADA;\nEND^\n"
        "SET TERM ; ^\nCOMMIT;"));
    for (const Modo& modo : kModos) {
        SCOPED_TRACE(modo.nombre);
        errors_.clear();
        const QString clave = QStringLiteral("corregida con ") + QString::fromUtf8(modo.nombre);
        bool seguia = false;
        const int rc = Correr([&](TFormPrincipalKuz* ventana) {
            auto* form = Mostrar<TFormNumDian>(ventana->Numeracionesdian);
            ASSERT_NE(form, nullptr);
            form->Cab->Edit();
            TField* campo = form->Cab->FieldByName(QStringLiteral("CLAVE_TECNICA"));
            campo->SetAsString(QStringLiteral("rechazada"));
            Pedir(ventana, modo.fin);
            ASSERT_TRUE(QTest::qWaitFor([this] { return !errors_.isEmpty(); }, kEspera));
            EXPECT_TRUE(errors_.join(' ').contains(QStringLiteral("clave rechazada")))
                << errors_.join(' ').toStdString();
            seguia = ventana->isVisible() && form->isVisible() && form->Cab->State() == dsEdit;
            campo->SetAsString(clave);
            Pedir(ventana, modo.fin);
        });
        EXPECT_TRUE(seguia);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(errors_.size(), 1);
        EXPECT_EQ(db_.Scalar(QStringLiteral("select CLAVE_TECNICA from KUZ_NUMERACION_DIAN")),
                  clave);
    }
}

// Starts the display (Xvfb with openbox) and runs the cases above on it.
TEST(KuzEnding, CasesRunOnADisplayOfTheirOwn) {
    RunCasesOnADisplayOfTheirOwn(QStringLiteral("KuzEndingOnDisplay.*"), 2);
}

} // namespace
