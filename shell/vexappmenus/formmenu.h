#pragma once

#include "base/collection.h"
#include "platform/forms/keycodes.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class TVexAppMenus;
class TVexComando;
class TVexFormMenu;

// One menu entry of a window as the catalogue defines it: the component it stands for
// (Codigo), its place (PerteneceA, Orden), caption, short-cut and command. Children and
// bound controls are not owned; a bound control that is freed drops out of Controles.
class TVexFormMenuItem : public TCollectionItem {
    Q_OBJECT

public:
    explicit TVexFormMenuItem(TVexFormMenu* menu);

    TVexAppMenus* Menus() const;

    QString Codigo;
    QString Tipo; // stored only
    QString PerteneceA;
    QString Raiz; // stored only
    qint16 Orden = 0;
    QString Etiqueta;
    TShortCut ShortCut = 0;
    bool AtajoPropio = true;
    int IdComando = -1;
    TVexComando* Comando = nullptr;
    bool EsFijo = false;
    bool Visible = false;

    // Raises "GetHijos index fuera del rango (n)".
    TVexFormMenuItem* GetHijo(int index) const;
    int HijosCount() const { return static_cast<int>(hijos_.size()); }
    // The live bound controls. Raises "GetControls index fuera del rango (n)".
    QObject* GetControl(int index) const;
    int ControlesCount() const;
    void AddControl(QObject* control);
    void ClearControles() { controles_.clear(); }
    // Before the first child with a greater Orden; equal ones keep their arrival order.
    void AddHijo(TVexFormMenuItem* item);
    void ClearHijos() { hijos_.clear(); }

    void Assign(const TCollectionItem* source) override;

private:
    QList<QObject*> LiveControls() const;

    QList<TVexFormMenuItem*> hijos_;
    QList<QPointer<QObject>> controles_;
};

// The menu definitions of one window code, or the combination of several.
class TVexFormMenu : public TCollection {
    Q_OBJECT

public:
    explicit TVexFormMenu(TVexAppMenus* menus);

    TVexAppMenus* Menus() const { return menus_; }

    TVexFormMenuItem* Add() { return static_cast<TVexFormMenuItem*>(TCollection::Add()); }
    // Null out of range.
    TVexFormMenuItem* GetItem(int index) const;
    void SetItem(int index, const TVexFormMenuItem* item);
    // The last item of that code (upper-cased); null when none.
    TVexFormMenuItem* GetItemPorCodigo(const QString& codigo) const;
    // Every item of the code takes the item's values, or a copy is appended. Raises when
    // the item's code is another.
    void SetItemPorCodigo(const QString& codigo, const TVexFormMenuItem* item);
    // Appends copies of the other's items whose code this menu lacks.
    void Combinar(const TVexFormMenu* otro);
    // Links children to parents and hides what leads nowhere. Raises on a parent cycle.
    void Resolver();
    void Assign(const TCollection* source) override;

    // The first visible control of the last item with that short-cut and AtajoPropio.
    QObject* BuscarPorAtajo(TShortCut shortCut, bool propio);
    // Drops the short-cut cache and the bound controls (the window is built again).
    void ClearControles();

protected:
    TCollectionItem* CreateItem() override { return new TVexFormMenuItem(this); }

private:
    bool VisibilityPass(TVexFormMenuItem* item, int depth, QSet<const TVexFormMenuItem*>& visited);

    TVexAppMenus* menus_;
    QList<TVexFormMenuItem*> cacheAtajos_;
    bool cacheBuilt_ = false;
};
