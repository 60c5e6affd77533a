/*
 * Merges menus by group index, copies menu items with their sub-items, and finds or builds an item
 * from a path of captions. FusionarMenu makes the top-level copies and leaves their contents to
 * CopiarMenuItem, which calls itself for each deeper level. New items get an owner when
 * constructed and are linked into a list in a separate step.
 */
#include "controls/VexorUtilsWin/menus.h"

#include "base/exception.h"
#include "base/vexutilsbase/texthelpers.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/controlfacts.h"

namespace {

// The item list's owner, which owns the items made for it; the list itself when it has
// none, so nothing made here is left without an owner.
QObject* OwnerForNewItems(TMenuItemList* list) {
    QObject* object = list->ListObject();
    QObject* owner = ComponentOwner(object);
    return owner ? owner : object;
}

// "&Archivo" becomes "Archivo". Only the first ampersand goes, so the doubled one in "A && B"
// leaves "A & B".
QString WithoutFirstAmpersand(const QString& caption) {
    QString s = caption;
    const qsizetype i = s.indexOf(QLatin1Char('&'));
    if (i >= 0)
        s.remove(i, 1);
    return s;
}

} // namespace

void FusionarMenu(TMenuItemList* dest, TMenuItemList* source, int groupIndex) {
    if (!dest || !source)
        return;
    const QList<TMenuItem*> destItems = dest->ItemList();
    int i = 0;
    // Stops behind items of the same group as well. With destination groups 0, 1, 5 and group 3,
    // copies go in from index 2 and the item of group 5 moves back.
    while (i < destItems.size() && destItems[i]->GroupIndex() <= groupIndex)
        ++i;
    const QList<TMenuItem*> sourceItems = source->ItemList();
    int k = 0;
    while (k < sourceItems.size() && sourceItems[k]->GroupIndex() != groupIndex)
        ++k;
    // Only the first unbroken run of the group is taken. Both indexes advance together, which
    // keeps the source's order.
    for (; k < sourceItems.size() && sourceItems[k]->GroupIndex() == groupIndex; ++k, ++i) {
        auto* copy = new TMenuItem(dest->ListObject());
        CopiarMenuItem(copy, sourceItems[k]);
        dest->Insert(i, copy);
    }
}

void CopiarMenuItem(TMenuItem* dest, const TMenuItem* source) {
    if (!dest || !source)
        return;
    dest->setObjectName(source->objectName());
    dest->SetCaption(source->Caption());
    dest->OnClick = source->OnClick;
    dest->SetVisible(source->Visible());
    dest->SetEnabled(source->Enabled());
    dest->SetShortCut(source->ShortCut());
    dest->SetBitmap(source->Bitmap().copy());
    // Sub-items at all depths get this same owner, as each copy hands its own parent on to the
    // next level.
    QObject* owner = dest->parent();
    for (TMenuItem* sub : source->ItemList()) {
        auto* copy = new TMenuItem(owner ? owner : dest);
        CopiarMenuItem(copy, sub);
        dest->Add(copy);
    }
}

TMenuItem* FindCreateMenu(QObject* root, const QString& path, QChar delimiter) {
    TMenuItemList* rootList = MenuItemList(root);
    if (!rootList || delimiter.isNull())
        throw Exception(QStringLiteral(
            "FindCreateMenu error: parámeter \"root\" es nulo o delimitador vacío."));
    TMenuItemList* current = rootList;
    QString rest = path;
    QString name;
    while (GetTokenS(rest, name, QString(delimiter), QChar())) {
        TMenuItem* found = nullptr;
        // The path is compared as written and case counts, so it should hold captions without the
        // accelerator mark.
        for (TMenuItem* item : current->ItemList())
            if (WithoutFirstAmpersand(item->Caption()) == name) {
                found = item;
                break;
            }
        if (!found) {
            found = new TMenuItem(OwnerForNewItems(rootList));
            found->SetCaption(name);
            if (!qobject_cast<TMenuItem*>(current->ListObject()))
                found->SetGroupIndex(3);
            current->Add(found);
        }
        current = found;
    }
    // If no step was taken, this is still the root, and a root that is a menu and not an item
    // gives null.
    return qobject_cast<TMenuItem*>(current->ListObject());
}
