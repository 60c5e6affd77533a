/*
 * Builds the pictures of the main window: the bare window, two menus drawn open, the company
 * entries of a menu, and the about box. Each builder first makes an EscenaDemo, which starts the
 * application object and sets the global InitApp, and then a main window owned by that scene and
 * fitted with a hand-made menu catalogue. Open menus are grabbed as pixmaps and laid over the
 * window as labels, so they are part of the returned widget. What a builder returns is the window
 * or the box, not the scene, which stays the owner.
 */
#include "base/trace.h"
#include "menuentries.h"
#include "openmenu.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TStatusBar.h"
#include "scenes.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformprincipal.h"
#include "shell/vexappmenus.h"
#include "shell/vexoption.h"
#include "tests/einvoice/demoinstallation.h"

#include <QLabel>

#include <memory>

namespace {

const QString kEmpresa = QStringLiteral("Cañas y Tapas de Málaga, S.L.");

// The demo's catalogue rows of the main window, as db/demo.sql holds them.
void AplicarMenusDemo(TFormPrincipal* ventana, QObject* owner) {
    // Parented to the scene, so the catalogue outlives this call and is freed with the scene.
    auto* catalogo = new TVexAppMenus;
    catalogo->setParent(owner);
    catalogo->UsarAtajos = true;
    // One command is shared by the entries that open something. The entries with a null command
    // are the root and the menus that hold other entries.
    auto* comando = new TVexComando(catalogo);
    comando->SetId(1);
    comando->SetNombreTabla(QStringLiteral("EMPRESA"));
    catalogo->AddComando(comando);
    auto* menu = new TVexFormMenu(catalogo);
    // The codes form the tree: MAINMENU has an empty parent and is the root, CONFIGURACION and
    // FORMULARIOS hang from it, CATALOGO from FORMULARIOS, and COMANDOS and VENTANAS from
    // CATALOGO. The number after the parent code is the order among its siblings.
    AddEntry(menu, "MAINMENU", "", 0, QString(), 0, true, nullptr);
    AddEntry(menu, "CONFIGURACION", "MAINMENU", 1, QStringLiteral("&Configuración"), 0, true,
             nullptr);
    AddEntry(menu, "FORMULARIOS", "MAINMENU", 2, QStringLiteral("F&ormularios"), 0, true, nullptr);
    // The one entry with a shortcut here, Ctrl+E. AddEntry therefore sets its AtajoPropio to
    // false, and to true for those that pass 0.
    AddEntry(menu, "EMPRESAS", "CONFIGURACION", 1, QStringLiteral("Empresas"), scCtrl | 'E', false,
             comando);
    AddEntry(menu, "USUARIOS", "CONFIGURACION", 2, QStringLiteral("Usuarios"), 0, false, comando);
    AddEntry(menu, "CATALOGO", "FORMULARIOS", 1, QStringLiteral("Catálogo"), 0, false, nullptr);
    AddEntry(menu, "COMANDOS", "CATALOGO", 1, QStringLiteral("Comandos"), 0, false, comando);
    AddEntry(menu, "VENTANAS", "CATALOGO", 2, QStringLiteral("Ventanas"), 0, false, comando);
    AddEntry(menu, "ACERCADEKUZ", "FORMULARIOS", 2, QStringLiteral("Acerca de VexorKuz"), 0, false,
             comando);
    catalogo->AddFormMenu(QStringLiteral("[TFORMPRINCIPAL]"), menu);
    AplicarMenus(catalogo, ventana);
}

// Call it only while an EscenaDemo is alive: the status bar text is read through InitApp, which
// that constructor sets.
TFormPrincipal* VentanaDemo(QWidget* scene) {
    auto* ventana = CreateForm<TFormPrincipal>(scene);
    ventana->setGeometry(0, 0, 640, 360);
    AplicarMenusDemo(ventana, scene);
    ventana->SetCaption(QStringLiteral("VexorKuz - ") + kEmpresa);
    ventana->StatusBar->Panels(0)->SetText(InitApp->PrgOpt()->BaseDeDatos->Usuario);
    ventana->show();
    return ventana;
}

// The entry's menu drawn open below it, and an open sub-menu beside it.
void DibujarAbierto(QWidget* scene, TFormPrincipal* ventana, TMenuItem* entrada,
                    TMenuItem* submenu = nullptr) {
    QLabel* picture = DrawOpenMenu(scene, ventana->MainMenu, entrada);
    QMenu* open = entrada->SubMenu();
    // Without a sub-menu the first picture stands alone. This also covers a null from PorCaption
    // when no caption matched.
    if (!submenu || !submenu->SubMenu())
        return;
    QMenu* sub = submenu->SubMenu();
    sub->adjustSize();
    auto* subPicture = new QLabel(scene);
    subPicture->setPixmap(sub->grab());
    subPicture->adjustSize();
    // The sub-menu overlaps the right edge of the first picture by 4 pixels and starts level with
    // the row that opens it: a menu at x 100 and 150 wide puts it at x 246. Both labels share one
    // parent, so their coordinates can be added up directly.
    subPicture->move(picture->x() + picture->width() - 4,
                     picture->y() + open->actionGeometry(submenu).top());
    subPicture->raise();
    subPicture->show();
}

// The program started as the demo starts it (user SYSDBA), without opening its database: the
// menus are those the demo's user sees. The windows go before the start-up.
class EscenaDemo : public QWidget {
public:
    EscenaDemo() {
        resize(640, 360);
        inicio_.reset(TInitAppBase::Crear<TInitAppBase>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
            &TVexAppOpt::staticMetaObject, false, false,
            DemoInstallation(dir_, dir_.filePath(QStringLiteral("demo.fdb")))));
        InitApp = inicio_.get();
    }
    ~EscenaDemo() override {
        // Left to the QWidget destructor, the children would go only after the application object
        // had been freed. The list is read anew on each turn because deleting one child may take
        // others with it.
        while (!children().isEmpty())
            delete children().first();
        inicio_.reset();
        // InitApp is global and does not own the object, so it must not keep pointing at what was
        // just freed. Two scenes cannot overlap either: the end of one clears the pointer for
        // both.
        InitApp = nullptr;
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }
    EscenaDemo(const EscenaDemo&) = delete;
    EscenaDemo& operator=(const EscenaDemo&) = delete;

private:
    // Declared before inicio_, so the folder exists before the application object starts and is
    // removed after it has gone.
    QTemporaryDir dir_;
    std::unique_ptr<TInitAppBase> inicio_;
};

QWidget* Escena() {
    return new EscenaDemo;
}

// The main window is a window of its own, owned by the scene: it is the picture, and the
// open menus are drawn over it.
QWidget* VentanaPrincipal() {
    return VentanaDemo(Escena());
}

TMenuItem* PorCaption(TMenuItem* menu, const QString& caption) {
    // Compares whole captions, case and accents included, without going down into sub-menus. The
    // first match wins.
    for (TMenuItem* item : menu->ItemList())
        if (item->Caption() == caption)
            return item;
    return nullptr;
}

QWidget* ConfiguracionAbierto() {
    QWidget* scene = Escena();
    TFormPrincipal* ventana = VentanaDemo(scene);
    // The window is passed as the scene too, so the label becomes its child and is drawn inside
    // it.
    DibujarAbierto(ventana, ventana, ventana->Configuracion);
    return ventana;
}

QWidget* FormulariosConCatalogo() {
    QWidget* scene = Escena();
    TFormPrincipal* ventana = VentanaDemo(scene);
    DibujarAbierto(ventana, ventana, ventana->Formularios,
                   PorCaption(ventana->Formularios, QStringLiteral("Catálogo")));
    return ventana;
}

// The company items as DespuesDeCrear makes them for three company modules.
QWidget* ArchivoConTresEmpresas() {
    QWidget* scene = Escena();
    TFormPrincipal* ventana = VentanaDemo(scene);
    auto* modulo = new TDMPrincipal(scene);
    const QStringList nombres = {kEmpresa, QStringLiteral("Distribuciones Andinas S.A.S."),
                                 QStringLiteral("Panadería La Candelaria")};
    for (int i = 0; i < nombres.size(); ++i) {
        // Owned by modulo, which the scene owns in turn.
        auto* dm = new TDM(modulo);
        dm->EmpresaNombre = nombres[i];
        modulo->ListaDM->AddObject(QStringLiteral("DEMO%1=").arg(i), dm);
    }
    // The index counts from 0, so the current company is the second one, Distribuciones Andinas
    // S.A.S.
    modulo->IdxDMActual = 1;
    ventana->DMPrincipal = modulo;
    ventana->DespuesDeCrear();
    // The window holds the module only while DespuesDeCrear makes the items; the scene remains its
    // owner.
    ventana->DMPrincipal = nullptr;
    DibujarAbierto(ventana, ventana, ventana->Archivo);
    return ventana;
}

// The about box as its menu command shows it (here without a database).
QWidget* AcercaDe() {
    QWidget* scene = Escena();
    TFormPrincipal* ventana = VentanaDemo(scene);
    QWidget* box = nullptr;
    const TApplication::TShowMessageEvent anterior = Application()->OnShowMessage;
    // For this one click the handler builds the box and keeps it instead of showing it. The click
    // has to call it before returning, because box is captured by reference and used right after.
    Application()->OnShowMessage = [&box](const QString& texto) {
        box = CrearDlgMsg(texto, kMsgMensaje);
    };
    ventana->AcercaDe->Click();
    Application()->OnShowMessage = anterior;
    // Freed with the scene, and the main window with it.
    box->setParent(scene, box->windowFlags());
    return box;
}

} // namespace

QList<Scene> MainWindowScenes() {
    // The builders are stored, not called: a window comes into being only when build is invoked.
    return {{QStringLiteral("mainwindow_demo"), VentanaPrincipal},
            {QStringLiteral("mainwindow_configuracion"), ConfiguracionAbierto},
            {QStringLiteral("mainwindow_formularios_catalogo"), FormulariosConCatalogo},
            {QStringLiteral("mainwindow_archivo_empresas"), ArchivoConTresEmpresas},
            {QStringLiteral("mainwindow_acerca_de"), AcercaDe}};
}
