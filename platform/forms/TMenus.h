#pragma once

#include "base/properties.h"
#include "platform/forms/keycodes.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>

class TMenuItem;

// What menus and menu items share: their menu items, in order. The items are the actions
// of one Qt widget (the bar, the pop-up, or an item's own sub-menu); an item is in one
// list at a time, and adding it to another takes it out of the first.
class TMenuItemList {
public:
    virtual ~TMenuItemList() = default;

    int Count() const;
    // Null out of range.
    TMenuItem* Items(int index) const;
    QList<TMenuItem*> ItemList() const;
    int IndexOf(const TMenuItem* item) const;
    void Add(TMenuItem* item);
    // Before the item at the index; appended when the index is past the end.
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);

    // The menu or item itself.
    virtual QObject* ListObject() = 0;

protected:
    // The widget whose actions are the items; null while an item has no sub-items.
    virtual QWidget* ItemHost() const = 0;
    virtual QWidget* MakeItemHost() = 0;
};

// The item list of a main menu, pop-up menu or menu item; null for anything else.
TMenuItemList* MenuItemList(QObject* object);

// The menus and buttons of a form that the database's catalogue knows: its main menus and
// buttons in owner order, then its pop-up menus (windows of their own, which the walk of
// owned components leaves out). Empty for anything but a form.
QList<QObject*> FormMenusAndButtons(QObject* window);

// One entry of a menu. The owner (the QObject parent, usually the form) frees it; the
// menu or item it is shown in is its parent item list. Its sub-items live in a Qt menu of
// its own, made on the first one. Caption keeps the accelerator "&".
class TMenuItem : public QAction, public TMenuItemList {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int ShortCut READ ShortCut WRITE SetShortCut)
    Q_PROPERTY(bool RadioItem READ RadioItem WRITE SetRadioItem)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_PROPERTY(TNotifyEvent OnClick READ onClick WRITE setOnClick)

public:
    explicit TMenuItem(QObject* owner = nullptr);
    ~TMenuItem() override;

    QString Caption() const { return caption_; }
    // "-" makes the item a separator.
    void SetCaption(const QString& caption);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int groupIndex) { groupIndex_ = groupIndex; }
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    // Also the action's key sequence, so a main-menu item fires it as a window short-cut.
    int ShortCut() const { return shortCut_; }
    void SetShortCut(int shortCut);
    // Radio items of one group index under one menu are checked one at a time.
    bool RadioItem() const { return radioItem_; }
    void SetRadioItem(bool radioItem);
    bool Checked() const { return isChecked(); }
    // Checking a radio item unchecks the others of its group.
    void SetChecked(bool checked);
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }
    QPixmap Bitmap() const { return bitmap_; }
    void SetBitmap(const QPixmap& bitmap);

    TNotifyEvent OnClick;
    TNotifyEvent onClick() const { return OnClick; }
    void setOnClick(const TNotifyEvent& handler) { OnClick = handler; }
    // Runs OnClick with the item as sender; the menus call it when the item is chosen.
    void Click();

    // The menu or item that shows this item; null while none does.
    QObject* Parent() const { return parentList_; }
    // The Qt menu of the sub-items; null while there are none.
    QMenu* SubMenu() const { return subMenu_.get(); }

    QObject* ListObject() override { return this; }

protected:
    QWidget* ItemHost() const override { return subMenu_.get(); }
    QWidget* MakeItemHost() override;

private:
    friend class TMenuItemList;

    QString caption_;
    int groupIndex_ = 0;
    int shortCut_ = 0;
    int tag_ = 0;
    bool radioItem_ = false;
    QPixmap bitmap_;
    QPointer<QObject> parentList_;
    std::unique_ptr<QMenu> subMenu_;
};

// The menu bar of a form.
class TMainMenu : public QMenuBar, public TMenuItemList {
    Q_OBJECT

public:
    explicit TMainMenu(QWidget* parent = nullptr);
    QObject* ListObject() override { return this; }

protected:
    QWidget* ItemHost() const override { return const_cast<TMainMenu*>(this); }
    QWidget* MakeItemHost() override { return this; }
};

// A menu that pops up over a control. With a parent it is still a window of its own, so
// the component walks of the form do not list it.
class TPopupMenu : public QMenu, public TMenuItemList {
    Q_OBJECT

public:
    explicit TPopupMenu(QWidget* parent = nullptr);
    QObject* ListObject() override { return this; }

protected:
    QWidget* ItemHost() const override { return const_cast<TPopupMenu*>(this); }
    QWidget* MakeItemHost() override { return this; }
};
