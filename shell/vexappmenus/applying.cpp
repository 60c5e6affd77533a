/*
 * Ties the menus and buttons of a window to the menu definitions of a catalogue. AplicarMenus
 * takes the combined menu that the catalogue already keeps under the window's name, or builds one
 * with CombinarMenus and stores it there. Each visible fixed root is then looked up by name among
 * the window's components, and CrearItemsMenu descends from every match through the children,
 * finding or making one menu item per entry. All matched and made controls end in VincularControl,
 * which settles the short-cut between entry and control.
 */
#include "shell/vexappmenus/applying.h"

#include "base/asciicase.h"
#include "base/properties.h"
#include "base/trace.h"
#include "platform/forms/TForm.h"
#include "platform/forms/shortcuttext.h"
#include "shell/vexappmenus/catalogue.h"
#include "shell/vexappmenus/formmenu.h"

#include <QAbstractButton>
#include <QMetaProperty>
#include <QPointer>

TVexDBMenuItem::TVexDBMenuItem(QObject* owner, const QString& codigo)
    : TMenuItem(owner), codigo_(codigo) {}

// A null component gives false, since qobject_cast passes null through.
bool EsMenuItemDeBaseDatos(const QObject* component) {
    return qobject_cast<const TVexDBMenuItem*>(component) != nullptr;
}

namespace {

QString WithoutAmpersands(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

// The component library's ShortCut: a number. Qt's own "shortcut" of a button is a key
// sequence and is not one.
QMetaProperty ShortCutProp(const QObject* control) {
    const QMetaProperty prop = FindPublishedProp(control, QStringLiteral("ShortCut"));
    if (!prop.isValid() || !prop.isWritable())
        return {};
    const int type = prop.metaType().id();
    // VincularControl reads the value with toInt and writes an int back, so a property of another
    // type is treated as no ShortCut.
    const bool number = type == QMetaType::Int || type == QMetaType::UInt ||
                        type == QMetaType::UShort || type == QMetaType::Short;
    return number ? prop : QMetaProperty();
}

// A writable published Caption of type QString is preferred; a QAbstractButton without one gets
// the suffix in its text, and other objects stay as they are.
void AppendToCaption(QObject* control, const QString& suffix) {
    const QMetaProperty caption = FindPublishedProp(control, QStringLiteral("Caption"));
    if (caption.isValid() && caption.isWritable() && caption.metaType().id() == QMetaType::QString)
        caption.write(control, caption.read(control).toString() + suffix);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(button->text() + suffix);
}

// Depth first: an item is tested before its sub-items, and its whole subtree before its next
// sibling, so the first match in that order wins. The caller passes the name already upper-cased.
TMenuItem* FindByName(const QString& upperName, TMenuItemList* list) {
    for (TMenuItem* sub : list->ItemList()) {
        if (UpperCaseAscii(sub->objectName()) == upperName)
            return sub;
        if (TMenuItem* deeper = FindByName(upperName, sub))
            return deeper;
    }
    return nullptr;
}

// Looks at the direct sub-items only and respects case: "&Archivo" matches "Archivo" but not
// "archivo".
TMenuItem* FindByCaption(const QString& caption, TMenuItemList* list) {
    const QString wanted = WithoutAmpersands(caption);
    for (TMenuItem* sub : list->ItemList())
        if (WithoutAmpersands(sub->Caption()) == wanted)
            return sub;
    return nullptr;
}

bool IsQtClass(const QMetaObject* meta) {
    const char* name = meta->className();
    // A class named just "Q" is handled too: name[1] is then the terminating zero, which fails the
    // range test.
    return name[0] == 'Q' && name[1] >= 'A' && name[1] <= 'Z';
}

} // namespace

// A window "Main" of class TMain, derived from TVexFormBase, gives
// "Main;[TMain];[TVexFormBase];[TForm]". The order runs from the particular to the general, and
// CombinarMenus merges in that order. An object that is not a TForm ends at its first Qt class
// instead.
QString GetCodigosVentana(const QObject* ventana) {
    QString codigos = ventana->objectName();
    for (const QMetaObject* meta = ventana->metaObject(); meta && !IsQtClass(meta);
         meta = meta->superClass()) {
        codigos += QStringLiteral(";[") + QString::fromLatin1(meta->className()) + QLatin1Char(']');
        // Tested after the append, so "[TForm]" itself is still part of the codes.
        if (meta == &TForm::staticMetaObject)
            break;
    }
    return codigos;
}

TVexFormMenu* CombinarMenus(TVexAppMenus* catalogo, const QString& codigos) {
    TVexFormMenu* result = nullptr;
    for (const QString& codigo : codigos.split(QLatin1Char(';'))) {
        const TVexFormMenu* menu = catalogo->GetFormMenu(codigo);
        if (!menu)
            continue;
        if (!result) {
            // The menu found by code stays in the catalogue for other windows, so the merge works
            // on a new object and leaves that one unchanged.
            result = new TVexFormMenu(catalogo);
            result->Assign(menu);
        } else {
            result->Combinar(menu);
        }
    }
    if (result) {
        try {
            result->Resolver();
        } catch (...) {
            // Nobody else holds the result yet. As the error passes on, AplicarMenus does not
            // store the menu either, and the next application builds it again.
            delete result;
            throw;
        }
    }
    return result;
}

TVexFormMenu* AplicarMenus(TVexAppMenus* catalogo, QObject* ventana) {
    if (!catalogo || !ventana || ventana->objectName().isEmpty())
        return nullptr;
    const QString nombre = UpperCaseAscii(ventana->objectName());
    TVexFormMenu* menu = catalogo->GetMenuVentana(nombre);
    if (menu) {
        // The kept menu may still list controls from an earlier application under this name; they
        // are dropped before the loop below binds the present ones.
        menu->ClearControles();
    } else {
        menu = CombinarMenus(catalogo, GetCodigosVentana(ventana));
        if (!menu)
            return nullptr;
        // From here the catalogue's list owns the menu, so callers must not delete what this
        // function returns.
        catalogo->AddMenuVentana(nombre, menu);
    }
    TMenuComponentIndex index(ventana);
    for (int i = 0; i < menu->Count(); ++i) {
        TVexFormMenuItem* item = menu->GetItem(i);
        // Only roots start a walk. Entries with a parent are reached through GetHijo, and binding
        // them here as well would handle them twice.
        if (!item->PerteneceA.isEmpty() || !item->Visible || !item->EsFijo)
            continue;
        QList<QObject*> components;
        BuscarComponentes(index, item->Codigo, components);
        // Several components may share the name, and each one receives the full set of children.
        for (QObject* component : components) {
            VincularControl(catalogo, item, component);
            for (int h = 0; h < item->HijosCount(); ++h)
                CrearItemsMenu(catalogo, ventana, component, item->GetHijo(h));
        }
    }
    return menu;
}

// The first call builds the index, so a menu without a usable root never lists the components. An
// unknown name gives an empty list.
QList<QObject*> TMenuComponentIndex::Find(const QString& codigo) {
    if (!built_)
        Build();
    return byName_.value(UpperCaseAscii(codigo));
}

void TMenuComponentIndex::Build() {
    built_ = true;
    // Names that differ only in ASCII case fall under one key. Components added after this point
    // are not found, which is why the index lives for a single application.
    for (QObject* component : FormMenusAndButtons(ventana_))
        byName_[UpperCaseAscii(component->objectName())].append(component);
}

void BuscarComponentes(TMenuComponentIndex& index, const QString& codigo, QList<QObject*>& lista) {
    lista.append(index.Find(codigo));
}

TMenuItem* BuscarItemMenu(const QString& texto, QObject* padre) {
    TMenuItemList* list = MenuItemList(padre);
    if (!list)
        return nullptr;
    // "[mnuFile]" has 9 characters, so mid(1, 7) yields "mnuFile", which is searched as "MNUFILE".
    if (texto.size() >= 2 && texto.startsWith(QLatin1Char('[')) && texto.endsWith(QLatin1Char(']')))
        return FindByName(UpperCaseAscii(texto.mid(1, texto.size() - 2)), list);
    return FindByCaption(texto, list);
}

void CrearItemsMenu(TVexAppMenus* catalogo, QObject* ventana, QObject* padre,
                    TVexFormMenuItem* item) {
    TMenuItemList* list = MenuItemList(padre);
    // A hidden entry ends the walk here, so its children are neither bound nor created, even the
    // visible ones.
    if (!list || !item->Visible)
        return;
    TMenuItem* menuItem = nullptr;
    if (item->EsFijo)
        menuItem = BuscarItemMenu(QLatin1Char('[') + item->Codigo + QLatin1Char(']'), padre);
    // Serves both kinds of entry: a fixed one whose name was not found, and a database-defined one
    // whose caption is already in the menu and so need not be made.
    if (!menuItem)
        menuItem = FindByCaption(item->Etiqueta, list);
    if (!menuItem && !item->EsFijo) {
        auto* made = new TVexDBMenuItem(ventana, item->Codigo);
        // MenuItemClick finds the entry again through this object name and the window through the
        // item's parent, so both must stay as set here.
        made->setObjectName(item->Codigo);
        made->SetCaption(item->Etiqueta);
        // The guarded pointer turns a click into nothing once the catalogue is gone.
        const QPointer<TVexAppMenus> owner(catalogo);
        made->OnClick = [owner](QObject* sender) {
            if (owner)
                owner->MenuItemClick(sender);
        };
        list->Add(made);
        menuItem = made;
    }
    // A fixed entry without a counterpart in the window is not created, and its children are
    // skipped with it.
    if (!menuItem)
        return;
    VincularControl(catalogo, item, menuItem);
    for (int h = 0; h < item->HijosCount(); ++h)
        CrearItemsMenu(catalogo, ventana, menuItem, item->GetHijo(h));
}

void VincularControl(TVexAppMenus* catalogo, TVexFormMenuItem* item, QObject* control) {
    if (!catalogo->UsarAtajos || !control)
        return;
    const QMetaProperty shortCut = ShortCutProp(control);
    // The entry's own short-cut has priority, and the control's is taken only when the entry has
    // none. With entry 0 and control 112 both end at 112; with entry 113 and control 112 both end
    // at 113. A value taken here also goes to the controls bound to this entry later.
    if (item->ShortCut == 0 && shortCut.isValid())
        item->ShortCut = TShortCut(shortCut.read(control).toInt());
    // With no short-cut on either side the control is not added to the entry.
    if (item->ShortCut == 0)
        return;
    if (shortCut.isValid())
        shortCut.write(control, int(item->ShortCut));
    else
        AppendToCaption(control,
                        QStringLiteral(" (") + ShortCutToText(item->ShortCut) + QLatin1Char(')'));
    item->AddControl(control);
}
