/*
 * Checks the menu tree and the text form of shortcuts. Items are created under a form and placed
 * in a main menu or in another item, and the tests follow them as they are inserted, moved,
 * deleted and triggered. The text tests separate the spellings that survive a round trip from
 * those that are only read.
 */
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/shortcuttext.h"

#include <gtest/gtest.h>

namespace {

// The owner becomes the QObject parent, which frees the item, while parent is the list it appears
// in; the two are independent.
TMenuItem* NewItem(QObject* owner, TMenuItemList* parent, const QString& caption) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

QStringList Captions(const TMenuItemList* list) {
    QStringList out;
    for (TMenuItem* item : list->ItemList())
        out << item->Caption();
    return out;
}

} // namespace

TEST(MenuItems, KeepTheirSubItemsInOrderAndMoveBetweenLists) {
    TForm form;
    auto* bar = new TMainMenu(&form);
    TMenuItem* file = NewItem(&form, bar, "&Archivo");
    TMenuItem* open = NewItem(&form, file, "Abrir");
    TMenuItem* close = NewItem(&form, file, "Cerrar");
    auto* first = new TMenuItem(&form);
    first->SetCaption("Nuevo");
    file->Insert(0, first);
    EXPECT_EQ(Captions(file), QStringList({"Nuevo", "Abrir", "Cerrar"}));
    // The Qt submenu has to mirror the item list, one action for each sub-item.
    EXPECT_EQ(file->SubMenu()->actions().size(), 3);
    EXPECT_EQ(open->Parent(), file);
    EXPECT_EQ(file->Parent(), bar);
    // Being placed in a menu does not change the owner: the form is still the QObject parent.
    EXPECT_EQ(open->parent(), &form);

    // Adding an item that already sits in another list moves it, so it leaves file and goes to the
    // end of bar.
    bar->Add(close);
    EXPECT_EQ(Captions(file), QStringList({"Nuevo", "Abrir"}));
    EXPECT_EQ(Captions(bar), QStringList({"&Archivo", "Cerrar"}));
    // The bar holds two items, and an index past the end answers null instead of failing.
    EXPECT_EQ(bar->Items(5), nullptr);
    // A deleted item takes itself out of its list, so no dangling pointer stays behind.
    delete open;
    EXPECT_EQ(Captions(file), QStringList({"Nuevo"}));

    first->SetShortCut(scCtrl | 'E');
    EXPECT_EQ(first->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(GetOrdProp(first, "ShortCut"), scCtrl | 'E');
    int clicks = 0;
    QObject* sender = nullptr;
    first->OnClick = [&](QObject* s) {
        ++clicks;
        sender = s;
    };
    first->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, first);
}

TEST(ShortCutText, ReadsAndWritesTheMenuForm) {
    // Function keys count up from VK_F1, so F3 is VK_F1 + 2. Modifiers are written in the order
    // Ctrl, Shift, Alt, key, as far as the table combines them.
    const std::pair<QString, TShortCut> both[] = {
        {"Ctrl+E", scCtrl | 'E'},
        {"Shift+F3", scShift | (VK_F1 + 2)},
        {"Ctrl+Shift+F8", scCtrl | scShift | (VK_F1 + 7)},
        {"Alt+X", scAlt | 'X'},
        {"F6", VK_F1 + 5},
        {"Ins", VK_INSERT},
        {"Del", VK_DELETE},
        {"Enter", VK_RETURN},
        {"Esc", VK_ESCAPE},
        {"PgUp", VK_PRIOR},
        {"PgDn", VK_NEXT},
        {"Home", VK_HOME},
        {"End", VK_END},
        {"7", '7'},
        {"Ctrl+Alt+F12", scCtrl | scAlt | VK_F12},
    };
    for (const auto& [text, sc] : both) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TextToShortCut(text), sc);
        EXPECT_EQ(ShortCutToText(sc), text);
    }
    // These are read but not written back in the same form: other letter case, Spanish key names,
    // modifiers in another order. Text with a missing or unknown key gives 0 as a whole;
    // "Ctrl+Nada" does not leave a bare scCtrl.
    const std::pair<QString, TShortCut> readOnly[] = {
        {"ctrl+e", scCtrl | 'E'},
        {"Mayús+F3", scShift | (VK_F1 + 2)},
        {"Supr", VK_DELETE},
        {"Intro", VK_RETURN},
        {"Inicio", VK_HOME},
        {"Fin", VK_END},
        {"RePág", VK_PRIOR},
        {"Ctrl+AvPág", scCtrl | VK_NEXT},
        {"Retroceso", VK_BACK},
        {"Espacio", VK_SPACE},
        {"Shift+Ctrl+F8", scCtrl | scShift | (VK_F1 + 7)},
        {"Ctrl+", 0},
        {"Ctrl+Nada", 0},
        {"", 0},
        {"F25", 0},
    };
    for (const auto& [text, sc] : readOnly) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(TextToShortCut(text), sc);
    }
    EXPECT_EQ(ShortCutToText(0), "");
}
