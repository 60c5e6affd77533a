/*
 * Keeps the items of menu bars, pop-ups and sub-menus as the actions of a Qt widget, with no
 * second list beside them. Add, Insert and Remove change those actions together with the item's
 * parentList_ and then its radio group, so the three must be kept in step. The group is looked up
 * again when an item is checked or its radio flag is set. Choosing an item reaches OnClick through
 * the action's triggered signal.
 */
#include "platform/forms/TMenus.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/controlfacts.h"

#include <QAbstractButton>
#include <QActionGroup>

namespace {

// Radio items of one group index under one menu share an exclusive action group, which
// also makes the menu draw them as radio buttons. The group belongs to the menu.
void JoinRadioGroup(TMenuItem* item, QObject* list) {
    if (!item->RadioItem() || !list) {
        item->setActionGroup(nullptr);
        return;
    }
    const QString name = QStringLiteral("RadioGroup%1").arg(item->GroupIndex());
    // Direct children only: an item owned by this menu may hold a group of the same name for its
    // own sub-items.
    auto* group = list->findChild<QActionGroup*>(name, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(list);
        group->setObjectName(name);
        group->setExclusive(true);
    }
    item->setActionGroup(group);
}

} // namespace

int TMenuItemList::Count() const {
    return static_cast<int>(ItemList().size());
}

TMenuItem* TMenuItemList::Items(int index) const {
    const QList<TMenuItem*> items = ItemList();
    return index >= 0 && index < items.size() ? items[index] : nullptr;
}

QList<TMenuItem*> TMenuItemList::ItemList() const {
    QList<TMenuItem*> items;
    // Actions that are not menu items are passed over, so an index here need not match one in
    // host->actions().
    if (const QWidget* host = ItemHost())
        for (QAction* action : host->actions())
            if (auto* item = qobject_cast<TMenuItem*>(action))
                items.append(item);
    return items;
}

int TMenuItemList::IndexOf(const TMenuItem* item) const {
    return static_cast<int>(ItemList().indexOf(const_cast<TMenuItem*>(item)));
}

void TMenuItemList::Add(TMenuItem* item) {
    if (!item)
        return;
    // This also holds for the same list: adding an item again moves it to the end.
    if (TMenuItemList* old = MenuItemList(item->parentList_))
        old->Remove(item);
    MakeItemHost()->addAction(item);
    item->parentList_ = ListObject();
    JoinRadioGroup(item, item->parentList_);
}

void TMenuItemList::Insert(int index, TMenuItem* item) {
    if (!item)
        return;
    if (TMenuItemList* old = MenuItemList(item->parentList_))
        old->Remove(item);
    // Looked up after the removal, so the index counts without the item. In a, b, c, moving a to 1
    // gives b, a, c; moving it to 2 finds nothing and appends it. A negative index appends too.
    TMenuItem* before = Items(index);
    MakeItemHost()->insertAction(before, item);
    item->parentList_ = ListObject();
    JoinRadioGroup(item, item->parentList_);
}

void TMenuItemList::Remove(TMenuItem* item) {
    QWidget* host = ItemHost();
    // An item of another list is left alone, or it would lose its parentList_ while still shown
    // there.
    if (!item || !host || !host->actions().contains(item))
        return;
    host->removeAction(item);
    item->parentList_ = nullptr;
    JoinRadioGroup(item, nullptr);
}

TMenuItemList* MenuItemList(QObject* object) {
    // A cross-cast, since the list class is not a QObject; null gives null.
    return dynamic_cast<TMenuItemList*>(object);
}

QList<QObject*> FormMenusAndButtons(QObject* window) {
    QList<QObject*> out;
    auto* form = qobject_cast<TForm*>(window);
    if (!form)
        return out;
    for (QObject* component : OwnedComponents(form))
        if (qobject_cast<TMainMenu*>(component) || qobject_cast<QAbstractButton*>(component))
            out.append(component);
    // The search also goes down into nested forms, so each pop-up is kept only when its ParentForm
    // is this one.
    for (TPopupMenu* popup : form->findChildren<TPopupMenu*>())
        if (ParentForm(popup) == form)
            out.append(popup);
    return out;
}

TMenuItem::TMenuItem(QObject* owner) : QAction(owner) {
    // Qt emits triggered for a choice or a short-cut but not for setChecked, so SetChecked does
    // not run OnClick.
    connect(this, &QAction::triggered, this, [this] { Guard(this, [this] { Click(); }); });
}

TMenuItem::~TMenuItem() {
    // The action lets go of its menu before the menu goes.
    if (subMenu_)
        setMenu(static_cast<QMenu*>(nullptr));
}

void TMenuItem::SetCaption(const QString& caption) {
    caption_ = caption;
    // A separator's "-" is its kind, not text to draw beside the line.
    const bool separator = caption == QStringLiteral("-");
    setSeparator(separator);
    setText(separator ? QString() : caption);
    if (subMenu_)
        subMenu_->setTitle(caption);
}

void TMenuItem::SetShortCut(int shortCut) {
    shortCut_ = shortCut & 0xFFFF;
    setShortcut(KeySequenceFromShortCut(TShortCut(shortCut_)));
}

void TMenuItem::SetBitmap(const QPixmap& bitmap) {
    bitmap_ = bitmap;
    setIcon(bitmap.isNull() ? QIcon() : QIcon(bitmap));
}

void TMenuItem::SetRadioItem(bool radioItem) {
    radioItem_ = radioItem;
    // Clearing the flag leaves the item checkable, so a check mark it has remains.
    if (radioItem)
        setCheckable(true);
    JoinRadioGroup(this, parentList_);
}

void TMenuItem::SetChecked(bool checked) {
    if (checked)
        setCheckable(true);
    // The group index may have changed since the item joined its menu.
    JoinRadioGroup(this, parentList_);
    setChecked(checked);
    if (!checked || !radioItem_)
        return;
    // The exclusive group is not enough: SetGroupIndex does not regroup. An item that joined with
    // index 1 and was then given 2 still sits in RadioGroup1, and only this walk by index unchecks
    // it.
    if (const TMenuItemList* list = MenuItemList(parentList_))
        for (TMenuItem* other : list->ItemList())
            if (other != this && other->radioItem_ && other->groupIndex_ == groupIndex_)
                other->setChecked(false);
}

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

QWidget* TMenuItem::MakeItemHost() {
    if (!subMenu_) {
        // Made without a Qt parent, so subMenu_ is its only owner.
        subMenu_ = std::make_unique<QMenu>(caption_);
        setMenu(subMenu_.get());
    }
    return subMenu_.get();
}

TMainMenu::TMainMenu(QWidget* parent) : QMenuBar(parent) {
    // Our bar stays inside the window on every platform, as the screens show it.
    setNativeMenuBar(false);
}

TPopupMenu::TPopupMenu(QWidget* parent) : QMenu(parent) {}
