/*
 * Builds the pictures of the shell's tool windows. Herramienta makes the windows that need data:
 * it attaches a new form to the modules of the shared ToolWorld, shows it and lets the event loop
 * run. The message list and the window list are made without that world. ToolWorld is created at
 * the first call of World() and kept for the rest of the run, so a change one scene makes to its
 * database or modules is there for the scenes after it.
 */
#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TScreen.h"
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitdm.h"
#include "shell/unitformconsultasql.h"
#include "shell/unitformdesigner.h"
#include "shell/unitformdicinterno.h"
#include "shell/unitformnumeracion.h"
#include "shell/unitformprincipal.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// The tool windows' test database and company module, made once for the run.
struct ToolWorld {
    // The order of these fields matters: modulo connects to db and vexDB is built on modulo. Each
    // is made after what it uses and destroyed before it.
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("toolwindows_test.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(db);
    ModuleVexDB vexDB{*modulo};
    TestApplicationModule principal{{}};
    ToolWorld() {
        RegisterShellForms();
        // The flag is set twice: here in the module and below in the database row of this
        // connection. CURRENT_CONNECTION is the server's number for the connection that runs the
        // statement, and "matching" replaces a row with that number instead of adding a second.
        modulo->SimulacionConexion = 1;
        TIBTransaction* propia = nullptr;
        TIBQuery* query = modulo->VexDB->GetRWQueryTr(propia);
        query->SQL()->SetText(
            QStringLiteral("update or insert into TPV_DATOS_CONEXION (ID_CONEXION, "
                           "SIMULACION) values (CURRENT_CONNECTION, 1) matching "
                           "(ID_CONEXION)"));
        query->ExecSQL();
        modulo->VexDB->FreeRWQueryTr(query);
        modulo->Variables->SetValues(QStringLiteral("CodAplicacion"), QStringLiteral("KUZ"));
    }
};

ToolWorld& World() {
    return SceneWorld<ToolWorld>();
}

// A tool window on the test company, shown, its levels opened and its record list left.
template <class T> T* Herramienta(const QString& code = {}, QSize size = {860, 560}) {
    auto* form = new T(nullptr);
    // Both modules are set before FinishFormCreation, so they are in place when the form completes
    // itself.
    form->DataModule = World().modulo.get();
    form->DMPrincipal = &World().principal;
    FinishFormCreation(form);
    // Cleared before show, or the window would open on its record list.
    form->ListaAlAbrir = false;
    form->resize(size);
    if (!code.isEmpty())
        form->SetCode(code);
    form->show();
    WaitScene(800);
    return form;
}

TFormConsultaSQL* ConsolaConSelect() {
    auto* consola = Herramienta<TFormConsultaSQL>({}, {620, 360});
    // The semicolon in 'a;b' is inside a string literal, so the whole text is a single statement.
    consola->MemoSql->setPlainText(
        QStringLiteral("select ID, NOMBRE\nfrom KUZ_X\nwhere NOMBRE <> 'a;b'\norder by ID"));
    return consola;
}

// The grid window the console's SELECT opened.
QWidget* RejillaDeLaConsola() {
    TFormConsultaSQL* consola = ConsolaConSelect();
    consola->BtnAceptar->click();
    WaitScene(800);
    TForm* rejilla = nullptr;
    // The click does not return the window it opens, so it is looked up by its exact class name
    // among the open forms. If several match, the last in the list is taken.
    for (TForm* form : Screen()->Forms())
        if (QLatin1String(form->metaObject()->className()) == QLatin1String("TFormCabLinDet"))
            rejilla = form;
    // With no grid window open, the console itself becomes the picture.
    if (!rejilla)
        return consola;
    // A grid that is a child of the console would be deleted along with it, so then the console
    // stays. Otherwise nothing else refers to the console, and it is freed here.
    if (rejilla->parentWidget() != consola)
        delete consola;
    rejilla->resize(620, 360);
    return rejilla;
}

QWidget* Disenador() {
    auto* form = Herramienta<TFormDesigner>({}, {860, 640});
    form->Cab->Locate(QStringLiteral("CODIGO"), QStringLiteral("FACTURAS"));
    // Lets work posted by the move to FACTURAS run before the page is switched.
    WaitScene(800);
    form->PCLin->SetActivePage(form->TSLinTabla);
    return form;
}

QWidget* Numeraciones() {
    return Herramienta<TFormNumeracion>(
        ParCodigo(QStringLiteral("TABLA"), QStringLiteral("FACTURA")), {620, 420});
}

// The messages of a morning's work, one of them with the company's title.
QWidget* MensajesDelDia() {
    auto* mensajes = CreateForm<TDlgMensajes>(nullptr);
    // The first message reads 08:13, FE-1001 and ends in 01; the last reads 08:43, FE-1011 and
    // ends in 11. The minutes, 10 + 3i, stay below 60 up to i = 16.
    for (int i = 1; i <= 11; ++i)
        mensajes->AnadirMensaje(
            QStringLiteral("08:%1 Factura FE-%2 validada por la DIAN (CUFE 3f9a…%3).")
                .arg(10 + i * 3)
                .arg(1000 + i)
                .arg(i, 2, 10, QLatin1Char('0')));
    mensajes->AnadirMensaje(QStringLiteral("*** Ñandú Café S.A.S. ***\r\nResolución de "
                                           "facturación 18764000001 vence en 15 días."));
    return mensajes;
}

// The window list over three windows of one company; the first owns the others.
QWidget* ListaDeVentanas() {
    auto* facturas = CreateForm<TVexFormBase>(nullptr);
    facturas->SetCaption(QStringLiteral("Facturas de venta"));
    // The module is a child of the first window, as are the other windows and the dialog, so
    // freeing that window frees the whole scene.
    facturas->SetDataModule(new TDM(facturas));
    for (const char* titulo : {"Clientes", "Ñandú Café S.A.S. - Notas crédito"})
        CreateForm<TVexFormBase>(facturas)->SetCaption(QString::fromUtf8(titulo));
    return CreateForm<TDlgSelVentana>(facturas);
}

} // namespace

QList<Scene> ToolWindowScenes() {
    return {{QStringLiteral("dlgmensajes"), MensajesDelDia},
            {QStringLiteral("dlgselventana"), ListaDeVentanas},
            {QStringLiteral("formconsultasql"), ConsolaConSelect},
            {QStringLiteral("formconsultasql_rejilla"), RejillaDeLaConsola},
            {QStringLiteral("formdicinterno"), [] { return Herramienta<TFormDicInterno>(); }},
            {QStringLiteral("formdesigner"), Disenador},
            {QStringLiteral("formnumeracion"), Numeraciones}};
}
