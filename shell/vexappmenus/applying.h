#pragma once

#include "platform/forms/TMenus.h"

#include <QHash>
#include <QList>
#include <QString>

class QObject;
class TVexAppMenus;
class TVexFormMenu;
class TVexFormMenuItem;

// A menu item that the catalogue made for a database-defined (non-fixed) entry. It keeps
// the entry's code, never a pointer into the catalogue: the window may outlive it.
class TVexDBMenuItem : public TMenuItem {
    Q_OBJECT

public:
    TVexDBMenuItem(QObject* owner, const QString& codigo);
    QString Codigo() const { return codigo_; }

private:
    QString codigo_;
};

// True for a menu item made from the catalogue's database-defined entries.
bool EsMenuItemDeBaseDatos(const QObject* component);

// Applies the catalogue to a window (or data module): binds its menus and buttons to the
// fixed root items, creates the missing menu items, shows short-cuts. Returns the combined
// menu the window keeps, or null (no name, no definitions). Raises on a parent cycle.
TVexFormMenu* AplicarMenus(TVexAppMenus* catalogo, QObject* ventana);
// The codes that select a window's definitions: its name, then "[class]" for its class and
// each ancestor down to TForm, joined by ";".
QString GetCodigosVentana(const QObject* ventana);
// The menus of the codes, the first copied and the rest merged into it, resolved.
TVexFormMenu* CombinarMenus(TVexAppMenus* catalogo, const QString& codigos);

// The components of a form that menu items bind to (main and pop-up menus, buttons) by
// upper-cased name, built once per application of the menus.
class TMenuComponentIndex {
public:
    explicit TMenuComponentIndex(QObject* ventana) : ventana_(ventana) {}
    QList<QObject*> Find(const QString& codigo);

private:
    void Build();

    QObject* ventana_;
    bool built_ = false;
    QHash<QString, QList<QObject*>> byName_;
};
void BuscarComponentes(TMenuComponentIndex& index, const QString& codigo, QList<QObject*>& lista);

// Binds (or creates) the menu item of Item under a menu or menu item, then its children.
void CrearItemsMenu(TVexAppMenus* catalogo, QObject* ventana, QObject* padre,
                    TVexFormMenuItem* item);
// "[name]": the sub-item of that name at any depth; otherwise the direct sub-item whose
// caption, without "&", is the text without "&". Null when none.
TMenuItem* BuscarItemMenu(const QString& texto, QObject* padre);
// With the catalogue's UsarAtajos: the item and the control share the short-cut (written
// into the control's ShortCut, else shown after its caption) and the control is bound.
void VincularControl(TVexAppMenus* catalogo, TVexFormMenuItem* item, QObject* control);
