/*
 * Runs the program's whole main body against a test database and checks what a user would meet:
 * menus, title, status bar, catalogue windows, dialogs and the exit code. Clases writes a
 * configuration into the temporary folder and builds the class set that points at it; Run hangs a
 * hook on that set and calls VexMain. A test hands its checks to Run as a lambda, which executes
 * inside VexMain while the main window exists. Once Run returns, the test looks at what remains,
 * such as the exit code, the collected errors, the stderr text or the database rows.
 */
#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbgrid.h"
#include "fbaccess/IBSQL.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/TStatusBar.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitdm.h"
#include "shell/unitformcablindet.h"
#include "shell/vexmain.h"
#include "shell/vexoption.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/redirect.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The accented letters and the comma are part of the check: the name goes into the configuration
// as UTF-8 and must come back unchanged in the window title.
const QString kEmpresa = QStringLiteral("Cañas y Tapas de Málaga, S.L.");

// The visible items of a menu, by caption.
QStringList Visibles(TMenuItemList* menu) {
    // Looks at one level only and keeps menu order, so a submenu counts as one caption and its own
    // items need a second call.
    QStringList captions;
    for (TMenuItem* item : menu->ItemList())
        if (item->Visible())
            captions << item->Caption();
    return captions;
}

// The match is exact, accelerator mark included: "&Opciones" is not found as "Opciones". Hidden
// items are found too, and the first of several equal captions wins.
TMenuItem* PorCaption(TMenuItemList* menu, const QString& caption) {
    for (TMenuItem* item : menu->ItemList())
        if (item->Caption() == caption)
            return item;
    return nullptr;
}

// The program's main body on a copy of the demo database, with the options in a temporary
// folder; the test's checks run in the body's hook, which then closes the main window.
class Demo : public ::testing::Test {
protected:
    Demo()
        : db({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
              QStringLiteral("demo.sql")}) {}

    QString Path(const QString& relative) const { return dir.filePath(relative); }
    // A file that cannot be opened reads as empty, just like one with no content.
    static QByteArray ReadAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TVexMainClasses Clases(const QString& usuario = QStringLiteral("SYSDBA")) {
        // Each run starts from the base file alone.
        QDir(Path(QStringLiteral("home"))).removeRecursively();
        // QFile creates the file but not its folder, so the folder has to exist before the open
        // below.
        QDir().mkpath(Path(QStringLiteral("prog")));
        QFile base(Path(QStringLiteral("prog/vexorkuz.xml")));
        EXPECT_TRUE(base.open(QIODevice::WriteOnly));
        // The values go in without XML escaping, so path, company and user must not contain
        // characters special to XML, nor the bar that separates the three parts of Instalaciones.
        // Opening with WriteOnly truncates, so a second call in the same test replaces the earlier
        // user.
        base.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG>\n"
                   "  <INSTALACION Instalaciones=\"DEMO|" +
                   db.Path().toUtf8() + "|" + kEmpresa.toUtf8() +
                   "\"/>\n  <BASE_DE_DATOS Usuario=\"" + usuario.toUtf8() +
                   "\" Contrasena=\"masterkey\"/>\n</CONFIG>\n");
        base.close();
        StartEnvironment env;
        env.ProgramFile = Path(QStringLiteral("prog/vexorkuz"));
        // DEMO must equal the first part of the Instalaciones value written above.
        env.Arguments = QStringList{base.fileName(), QStringLiteral("-c"), QStringLiteral("DEMO")};
        env.CommandLine = env.Arguments.join(QLatin1Char(' '));
        // The folders given here all lie under the temporary one, which keeps the run apart from
        // the real user's settings. Clases creates only prog.
        env.UserConfigRoot = Path(QStringLiteral("home/.config"));
        env.SystemConfigRoot = Path(QStringLiteral("etc/xdg"));
        env.ProfileFolder = Path(QStringLiteral("home"));
        env.CurrentFolder = Path(QStringLiteral("cwd"));
        TVexMainClasses clases = VexMainClasses<TInitAppBase, TFormPrincipal, TDMPrincipal>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
            &TVexAppOpt::staticMetaObject, QStringLiteral("KUZ"));
        // Captures env by copy because the function is called from VexMain, after Clases has
        // returned and its local is gone.
        clases.CrearInicio = [env]() -> TInitAppBase* {
            return TInitAppBase::Crear<TInitAppBase>(
                QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
                &TVexAppOpt::staticMetaObject, false, false, env);
        };
        return clases;
    }

    // Takes the class set by value, so the hook set here does not reach the caller's copy.
    int Run(TVexMainClasses clases, const std::function<void(TFormPrincipal*)>& checks) {
        clases.AlCrear = [this, checks](TFormPrincipal* ventana) {
            // The application module put its dialogs in place: collect instead.
            if (ventana->DMPrincipal)
                ventana->DMPrincipal->SetOnExcepcion([this](QObject*, const std::exception& e) {
                    errors << QString::fromUtf8(e.what());
                });
            Application()->OnShowMessage = [this](const QString& texto) { messages << texto; };
            checks(ventana);
            // A failed ASSERT inside checks returns from that lambda only, so this close is still
            // reached and VexMain can end.
            ventana->Close();
        };
        char name[] = "vexorkuz";
        char* argv[] = {name, nullptr};
        // Needs a name: an unnamed temporary would be destroyed at the end of this statement,
        // before VexMain writes anything.
        const RedirectedFd err(STDERR_FILENO, Path(QStringLiteral("stderr.txt")));
        return VexMain(1, argv, clases);
    }

    TestDatabase db;
    QTemporaryDir dir;
    CaughtErrors caught;
    QStringList errors;
    QStringList messages;
};

TEST_F(Demo, MainWindowShowsTheCompanyAndTheDatabaseMenus) {
    // Without this flag, a hook that was never called would skip the checks inside the lambda and
    // the test would still pass.
    bool ran = false;
    const int rc = Run(Clases(), [&](TFormPrincipal* ventana) {
        ran = true;
        TDMPrincipal* modulo = ventana->DMPrincipal;
        ASSERT_NE(modulo, nullptr);
        ASSERT_EQ(modulo->ListaDM->Count(), 1);
        TDM* dm = qobject_cast<TDM*>(modulo->ListaDM->Objects(0));
        EXPECT_EQ(ventana->GetDM(), dm); // mended: the only company is current
        ventana->PonerTitulo();
        EXPECT_EQ(ventana->Caption(), "VexorKuz - " + kEmpresa);
        EXPECT_EQ(ventana->StatusBar->Panels(0)->Text(), "SYSDBA");
        EXPECT_EQ(ventana->StatusBar->Panels(1)->Text(), "");
        modulo->SetModoPrueba(true);
        ventana->PonerTitulo();
        EXPECT_EQ(ventana->StatusBar->Panels(1)->Text(), "PRUEBAS");

        EXPECT_EQ(Visibles(ventana->Archivo), QStringList({"&Opciones", "-", "Salir"}));
        EXPECT_EQ(Visibles(ventana->Configuracion), QStringList({"Empresas", "Usuarios"}));
        TMenuItem* empresas = PorCaption(ventana->Configuracion, QStringLiteral("Empresas"));
        ASSERT_NE(empresas, nullptr);
        EXPECT_EQ(empresas->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
        // The text the menu shows, through the program's translations.
        EXPECT_EQ(empresas->shortcut().toString(QKeySequence::NativeText), "Ctrl+E");
        EXPECT_EQ(Visibles(ventana->Formularios), QStringList({"Catálogo", "Acerca de VexorKuz"}));
        TMenuItem* catalogo = PorCaption(ventana->Formularios, QStringLiteral("Catálogo"));
        ASSERT_NE(catalogo, nullptr);
        EXPECT_EQ(Visibles(catalogo), QStringList({"Comandos", "Ventanas", "Comandos (ficha)"}));
        EXPECT_TRUE(ventana->Herramientas->Visible());

        // Counts the rows for this very connection, so the query must go through the module's own
        // database object. One row is expected while the program runs and, after Run, none in the
        // whole table.
        TIBSQL filas(nullptr);
        filas.SetDatabase(dm->IBDBProd);
        filas.SetTransaction(dm->IBTrProdRO);
        filas.SQL()->SetText(QStringLiteral(
            "select count(*) from TPV_DATOS_CONEXION where ID_CONEXION = CURRENT_CONNECTION"));
        if (!dm->IBTrProdRO->InTransaction())
            dm->IBTrProdRO->StartTransaction();
        filas.ExecQuery();
        EXPECT_EQ(filas.Fields(0)->GetAsLong(), 1);
        filas.Close();
    });
    EXPECT_TRUE(ran);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(caught.Errors(), QStringList());
    EXPECT_EQ(db.Scalar(QStringLiteral("select count(*) from TPV_DATOS_CONEXION")), "0");
}

// The header/lines/detail window among the forms on screen; null when none is open.
TFormCabLinDet* VentanaCabLinDet() {
    // Returns the first match, so a test must delete one such window before it opens and looks for
    // the next.
    for (TForm* form : Screen()->Forms())
        if (auto* ventana = qobject_cast<TFormCabLinDet*>(form))
            return ventana;
    return nullptr;
}

TEST_F(Demo, CatalogueItemsOpenTheirTablesInHeaderLinesDetailWindows) {
    const int rc = Run(Clases(), [&](TFormPrincipal* ventana) {
        PorCaption(ventana->Configuracion, QStringLiteral("Empresas"))->Click();
        QCoreApplication::processEvents();
        TFormCabLinDet* empresas = VentanaCabLinDet();
        ASSERT_NE(empresas, nullptr) << errors.join(' ').toStdString();
        TDataSet* empresa = empresas->GetCab();
        ASSERT_NE(empresa, nullptr);
        EXPECT_EQ(empresa->objectName(), QStringLiteral("EMPRESA"));
        EXPECT_TRUE(empresa->Active());
        EXPECT_FALSE(empresas->GetListaVisible()) << "a grid shows the rows";
        delete empresas;

        TMenuItem* catalogo = PorCaption(ventana->Formularios, QStringLiteral("Catálogo"));
        PorCaption(catalogo, QStringLiteral("Comandos (ficha)"))->Click();
        TFormCabLinDet* ficha = VentanaCabLinDet();
        ASSERT_NE(ficha, nullptr) << errors.join(' ').toStdString();
        // The list need not be visible right after the click; this keeps processing events until
        // it is, for three seconds at most.
        ASSERT_TRUE(QTest::qWaitFor([&] { return ficha->GetListaVisible(); }, 3000));
        QTest::keyClick(ficha->GridLista, Qt::Key_Return);
        EXPECT_FALSE(ficha->GetListaVisible());
        EXPECT_FALSE(ficha->PanelCab->findChildren<TVexDBEdit*>().isEmpty());
        // The exception is caught here and never reaches the application's handler, so errors can
        // still be expected empty at the end.
        EXPECT_ANY_THROW(ficha->GetCab()->Edit());
        delete ficha;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(errors, QStringList());
}

TEST_F(Demo, ASaveRefusedAtTheEndIsReportedAndTheProgramStillEnds) {
    QString folder;
    const int rc = Run(Clases(), [&](TFormPrincipal*) {
        // The installation's folder turns into a file: nothing can be written into it.
        folder = QFileInfo(InitApp->IniFileName()).path();
        ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral(".aparte")));
        QFile tapon(folder);
        ASSERT_TRUE(tapon.open(QIODevice::WriteOnly));
        // Marks the options as changed, so that the program has something to save when it ends.
        InitApp->PrgOpt()->SetModificado(true);
    });
    EXPECT_EQ(rc, 0);
    // Read only after Run has returned, when the redirection is over.
    const QString err = QString::fromUtf8(ReadAll(Path(QStringLiteral("stderr.txt"))));
    EXPECT_TRUE(err.contains(QStringLiteral("No se puede escribir el fichero ") + folder +
                             QStringLiteral("/vexorkuz.xml: no es una carpeta")))
        << err.toStdString();
}

TEST_F(Demo, HerramientasFollowsTheOptionsUserExactly) {
    for (const char* usuario : {"sysdba", "SYSDBA"}) {
        // Starts as the opposite of the expected result: true for "sysdba", where false is
        // expected, and false for "SYSDBA", where true is. If the lambda never ran, the comparison
        // below would fail.
        bool visible = !std::strcmp(usuario, "sysdba");
        const int rc = Run(Clases(QLatin1String(usuario)), [&](TFormPrincipal* ventana) {
            visible = ventana->Herramientas->Visible();
        });
        EXPECT_EQ(rc, 0) << usuario;
        EXPECT_EQ(visible, !std::strcmp(usuario, "SYSDBA")) << usuario;
    }
}

TEST_F(Demo, AyudaOpensTheMessagesWindowAndTheWindowList) {
    bool listada = false;
    const int rc = Run(Clases(), [&](TFormPrincipal* ventana) {
        ventana->Mensajes->Click();
        TForm* mensajes = nullptr;
        for (TForm* form : Screen()->Forms())
            if (qobject_cast<TDlgMensajes*>(form))
                mensajes = form;
        ASSERT_NE(mensajes, nullptr);
        EXPECT_TRUE(mensajes->isVisible());
        // Shown, it would take the main window's first close: it only hides itself.
        mensajes->Close();
        // Must be in place before the click, because a modal dialog holds up Click until it
        // closes, and Escape is what closes it. The named object keeps the watch alive through
        // that call.
        const ModalWatch watch = WhenModal<TDlgSelVentana>([&](TDlgSelVentana* dlg) {
            listada = true;
            QTest::keyClick(KeyTarget(dlg), Qt::Key_Escape);
        });
        ventana->Listadeventanas->Click();
    });
    EXPECT_EQ(rc, 0);
    // Proves that the dialog really appeared, since the handler alone sets the flag.
    EXPECT_TRUE(listada);
    EXPECT_EQ(errors, QStringList());
    EXPECT_EQ(caught.Errors(), QStringList());
}

} // namespace
