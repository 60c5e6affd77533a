/*
 * Keeps the menu entries of a window as a flat list, merges such lists and turns them into a tree.
 * Entries come in first, by Add, Combinar or Assign; Resolver then links them to their parents by
 * code and hides branches that hold neither a command nor a fixed entry. BuscarPorAtajo finds a
 * bound control by short-cut, using a list built at its first call from the entries that have a
 * live control by then, so controls must be bound before that call.
 */
#include "shell/vexappmenus/formmenu.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "controls/VexorUtilsWin/queries.h"

#include <QHash>
#include <QSet>

TVexFormMenuItem::TVexFormMenuItem(TVexFormMenu* menu) : TCollectionItem(menu) {}

TVexAppMenus* TVexFormMenuItem::Menus() const {
    const auto* menu = static_cast<const TVexFormMenu*>(Collection());
    return menu ? menu->Menus() : nullptr;
}

TVexFormMenuItem* TVexFormMenuItem::GetHijo(int index) const {
    if (index < 0 || index >= hijos_.size())
        throw Exception(QStringLiteral("GetHijos index fuera del rango (") +
                        QString::number(index) + QLatin1Char(')'));
    return hijos_[index];
}

// Freed controls are skipped, so positions shift: with three bound and the second freed, the count
// is 2 and index 1 gives the third.
QList<QObject*> TVexFormMenuItem::LiveControls() const {
    QList<QObject*> live;
    for (const QPointer<QObject>& control : controles_)
        if (control)
            live.append(control.data());
    return live;
}

QObject* TVexFormMenuItem::GetControl(int index) const {
    const QList<QObject*> live = LiveControls();
    if (index < 0 || index >= live.size())
        throw Exception(QStringLiteral("GetControls index fuera del rango (") +
                        QString::number(index) + QLatin1Char(')'));
    return live[index];
}

int TVexFormMenuItem::ControlesCount() const {
    return static_cast<int>(LiveControls().size());
}

void TVexFormMenuItem::AddControl(QObject* control) {
    if (control)
        controles_.append(control);
}

void TVexFormMenuItem::AddHijo(TVexFormMenuItem* item) {
    qsizetype i = 0;
    while (i < hijos_.size() && hijos_[i]->Orden <= item->Orden)
        ++i;
    hijos_.insert(i, item);
}

// The children are left out, as they belong to the source's menu; a copy gets its own from
// Resolver. Comando and the bound controls are shared with the source.
void TVexFormMenuItem::Assign(const TCollectionItem* source) {
    const auto* other = qobject_cast<const TVexFormMenuItem*>(source);
    if (!other || other == this)
        return;
    Codigo = other->Codigo;
    Tipo = other->Tipo;
    PerteneceA = other->PerteneceA;
    Raiz = other->Raiz;
    Orden = other->Orden;
    Etiqueta = other->Etiqueta;
    // A source without a short-cut leaves the target's in place, along with its AtajoPropio.
    if (other->ShortCut != 0) {
        ShortCut = other->ShortCut;
        AtajoPropio = other->AtajoPropio;
    }
    IdComando = other->IdComando;
    Comando = other->Comando;
    EsFijo = other->EsFijo;
    Visible = other->Visible;
    controles_ = other->controles_;
}

TVexFormMenu::TVexFormMenu(TVexAppMenus* menus) : menus_(menus) {}

TVexFormMenuItem* TVexFormMenu::GetItem(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return static_cast<TVexFormMenuItem*>(Items(index));
}

void TVexFormMenu::SetItem(int index, const TVexFormMenuItem* item) {
    if (TVexFormMenuItem* target = GetItem(index))
        target->Assign(item);
}

TVexFormMenuItem* TVexFormMenu::GetItemPorCodigo(const QString& codigo) const {
    // Only the argument is upper-cased, so an item is found only if its Codigo is stored in upper
    // case.
    const QString code = UpperCaseAscii(codigo);
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Codigo == code)
            return GetItem(i);
    return nullptr;
}

void TVexFormMenu::SetItemPorCodigo(const QString& codigo, const TVexFormMenuItem* item) {
    const QString code = UpperCaseAscii(codigo);
    if (item->Codigo != code)
        throw Exception(QStringLiteral("Error interno en SetItemByCode: No coincide el código "
                                       "dado (") +
                        codigo + QStringLiteral(") con el código del elemento (") + item->Codigo +
                        QLatin1Char(')'));
    bool found = false;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Codigo == code) {
            GetItem(i)->Assign(item);
            found = true;
        }
    if (!found)
        Add()->Assign(item);
}

void TVexFormMenu::Combinar(const TVexFormMenu* otro) {
    if (!otro || otro == this)
        return;
    // The set grows during the copy: with A here and A, B, B in the other menu, just the first B
    // is added.
    QSet<QString> codes;
    for (int i = 0; i < Count(); ++i)
        codes.insert(GetItem(i)->Codigo);
    for (int i = 0; i < otro->Count(); ++i) {
        const TVexFormMenuItem* item = otro->GetItem(i);
        if (codes.contains(item->Codigo))
            continue;
        codes.insert(item->Codigo);
        Add()->Assign(item);
    }
    cacheAtajos_.clear();
    cacheBuilt_ = false;
}

void TVexFormMenu::Resolver() {
    // Walking backwards lets the first item of a code replace the later ones, so children hang on
    // the first, whereas GetItemPorCodigo returns the last.
    QHash<QString, TVexFormMenuItem*> firstByCode;
    for (int i = Count() - 1; i >= 0; --i)
        firstByCode.insert(GetItem(i)->Codigo, GetItem(i));
    QList<TVexFormMenuItem*> children;
    for (int i = 0; i < Count(); ++i) {
        TVexFormMenuItem* item = GetItem(i);
        if (item->PerteneceA.isEmpty())
            continue;
        TVexFormMenuItem* parent = firstByCode.value(item->PerteneceA);
        // An item whose parent code is not in the menu stays unlinked and keeps its own Visible.
        if (!parent)
            continue;
        parent->AddHijo(item);
        children.append(item);
        if (!parent->Visible)
            item->Visible = false;
    }
    QSet<const TVexFormMenuItem*> visited;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PerteneceA.isEmpty())
            VisibilityPass(GetItem(i), 0, visited);
    // Children that no root reaches hang on a parent cycle: walking them finds it.
    for (TVexFormMenuItem* item : children)
        if (!visited.contains(item))
            VisibilityPass(item, 0, visited);
}

// Children are settled before their parent, so a submenu whose entries all turn out hidden can
// hide too. The recursion does not consult visited; the depth stops a cycle: visible A under B
// under A reaches depth 21 and raises, and so does a plain visible chain of 22 levels.
bool TVexFormMenu::VisibilityPass(TVexFormMenuItem* item, int depth,
                                  QSet<const TVexFormMenuItem*>& visited) {
    if (depth >= 21)
        throw Exception(QStringLiteral("Posiblemente hay un búcle en la definición de los menús"));
    visited.insert(item);
    if (!item->Visible)
        return false;
    bool anyVisible = false;
    for (int i = 0; i < item->HijosCount(); ++i)
        if (VisibilityPass(item->GetHijo(i), depth + 1, visited))
            anyVisible = true;
    if (!anyVisible && !item->EsFijo && !item->Comando)
        item->Visible = false;
    return item->Visible;
}

void TVexFormMenu::Assign(const TCollection* source) {
    if (const auto* other = qobject_cast<const TVexFormMenu*>(source))
        menus_ = other->menus_;
    // The list holds plain pointers to this menu's items, so it is emptied before the base class
    // touches them.
    cacheAtajos_.clear();
    cacheBuilt_ = false;
    TCollection::Assign(source);
}

QObject* TVexFormMenu::BuscarPorAtajo(TShortCut shortCut, bool propio) {
    if (!cacheBuilt_) {
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->ShortCut != 0 && GetItem(i)->ControlesCount() > 0)
                cacheAtajos_.append(GetItem(i));
        cacheBuilt_ = true;
    }
    // The last match decides alone: if none of its controls is visible the result is null, even
    // when an earlier item has the same short-cut.
    for (qsizetype i = cacheAtajos_.size() - 1; i >= 0; --i) {
        const TVexFormMenuItem* item = cacheAtajos_[i];
        if (item->ShortCut != shortCut || item->AtajoPropio != propio)
            continue;
        for (int c = 0; c < item->ControlesCount(); ++c)
            if (EsVisible(item->GetControl(c)))
                return item->GetControl(c);
        return nullptr;
    }
    return nullptr;
}

void TVexFormMenu::ClearControles() {
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->ClearControles();
    cacheAtajos_.clear();
    cacheBuilt_ = false;
}
