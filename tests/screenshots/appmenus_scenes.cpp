/*
 * Shows a window whose built-in menus have been combined with entries of the kind a database
 * supplies. The window brings a small menu bar of its own; MenuScene fills a catalogue with a form
 * menu and one command, applies it to the window with AplicarMenus and then has the Archivo menu
 * drawn open. The catalogue must be complete before it is applied, and applied before the menu is
 * drawn.
 */
#include "menuentries.h"
#include "openmenu.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "scenes.h"
#include "shell/vexappmenus.h"

#include <QVBoxLayout>

namespace {

class TVentanaMenus : public TForm {
    Q_OBJECT

public:
    explicit TVentanaMenus(QWidget* parent) : TForm(parent) {
        // The object names correspond, in upper case, to the keys used in MenuScene: VENTANAMENUS,
        // MAINMENU and ARCHIVO. A rename has to be made in both places.
        setObjectName(QStringLiteral("VentanaMenus"));
        mainMenu = new TMainMenu(this);
        mainMenu->setObjectName(QStringLiteral("MainMenu"));
        archivo = AddItem(mainMenu, QStringLiteral("Archivo"), QStringLiteral("&Archivo"));
        AddItem(mainMenu, QStringLiteral("Configuracion"), QStringLiteral("&Configuración"));
        // Salir goes under archivo, which therefore has to exist already.
        AddItem(archivo, QStringLiteral("Salir"), QStringLiteral("&Salir"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setMenuBar(mainMenu);
        layout->addStretch();
    }
    TMenuItem* AddItem(TMenuItemList* parent, const QString& name, const QString& caption) {
        auto* item = new TMenuItem(this);
        item->setObjectName(name);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }
    TMainMenu* mainMenu;
    TMenuItem* archivo;
};

// The window with the database's entries applied, and its Archivo menu drawn open below
// the bar (a pop-up is a window of its own, so it is grabbed apart).
QWidget* MenuScene() {
    // Parent of both the catalogue and the window, so deleting the scene deletes them too.
    auto* scene = new QWidget;
    scene->resize(420, 220);
    auto* catalogue = new TVexAppMenus;
    catalogue->setParent(scene);
    catalogue->UsarAtajos = true;
    auto* command = new TVexComando(catalogue);
    command->SetId(1);
    command->SetNombreTabla(QStringLiteral("KUZ_MEDIO_PAGO"));
    catalogue->AddComando(command);
    auto* menu = new TVexFormMenu(catalogue);
    // Each entry names its parent, and parents are added before their children.
    AddEntry(menu, "MAINMENU", "", 0, QString(), 0, true);
    AddEntry(menu, "ARCHIVO", "MAINMENU", 1, QStringLiteral("&Archivo"), 0, true);
    AddEntry(menu, "MEDIOPAGO", "ARCHIVO", 2, QStringLiteral("Medios de pago"), scCtrl | 'E',
             false);
    // Function key codes are consecutive, so VK_F1 + 2 is F3 and the shortcut is Shift+F3.
    AddEntry(menu, "INFORMES", "ARCHIVO", 3, QStringLiteral("Informe de ventas"),
             scShift | (VK_F1 + 2), false);
    // Starts at 1 to skip the MAINMENU root; the other three entries share the one command.
    for (int i = 1; i < menu->Count(); ++i)
        menu->GetItem(i)->Comando = command;
    catalogue->AddFormMenu(QStringLiteral("VENTANAMENUS"), menu);

    auto* window = new TVentanaMenus(scene);
    window->setGeometry(0, 0, 420, 220);
    AplicarMenus(catalogue, window);
    DrawOpenMenu(scene, window->mainMenu, window->archivo);
    return scene;
}

} // namespace

QList<Scene> AppMenuScenes() {
    return {{QStringLiteral("appmenus_database_menu"), MenuScene}};
}

#include "appmenus_scenes.moc"
