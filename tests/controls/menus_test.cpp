/*
 * Tests two menu helpers on menus built in code. One follows a path of captions and creates the
 * items that are absent; the other copies the items of one group into a second menu, at the place
 * the group numbers give. The results are read back mainly as lists of captions, so both content
 * and order are checked.
 */
#include "base/exception.h"
#include "controls/VexorUtilsWin.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"

#include <gtest/gtest.h>

namespace {

// Owner and place are separate: owner is the QObject parent that deletes the item, parent the list
// in which it appears.
TMenuItem* NewItem(QObject* owner, TMenuItemList* parent, const QString& caption, int group = 0) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    item->SetGroupIndex(group);
    parent->Add(item);
    return item;
}

QStringList Captions(const TMenuItemList* list) {
    QStringList out;
    for (TMenuItem* item : list->ItemList())
        out << item->Caption();
    return out;
}

QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    // A call that does not throw yields this text, so comparing it with the expected message
    // fails.
    return QStringLiteral("<no error>");
}

} // namespace

TEST(FindCreateMenu, FindsCaptionsWithTheirAcceleratorAndCreatesTheRest) {
    TForm form;
    auto* bar = new TMainMenu(&form);
    TMenuItem* file = NewItem(&form, bar, "&Archivo");
    file->SetGroupIndex(0);

    TMenuItem* made = FindCreateMenu(bar, "Archivo/Exportar", QLatin1Char('/'));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Parent(), file);
    EXPECT_EQ(made->Caption(), "Exportar");
    EXPECT_EQ(made->GroupIndex(), 0);
    EXPECT_EQ(made->parent(), &form);
    EXPECT_EQ(bar->Count(), 1);
    // A second call finds the item made by the first instead of adding a twin.
    EXPECT_EQ(FindCreateMenu(bar, "Archivo/Exportar", QLatin1Char('/')), made);

    TMenuItem* tools = FindCreateMenu(bar, "Herramientas", QLatin1Char('/'));
    // A new item directly on the bar gets group 3; those created below another item get 0.
    EXPECT_EQ(tools->GroupIndex(), 3);
    EXPECT_EQ(Captions(bar), QStringList({"&Archivo", "Herramientas"}));
    // An empty path leads nowhere, so the root itself comes back.
    EXPECT_EQ(FindCreateMenu(file, "", QLatin1Char('/')), file);
    EXPECT_EQ(FindCreateMenu(file, "Imprimir", QLatin1Char('/'))->GroupIndex(), 0);

    const QString message = "FindCreateMenu error: parámeter \"root\" es nulo o delimitador vacío.";
    EXPECT_EQ(ErrorOf([] { FindCreateMenu(nullptr, "A", QLatin1Char('/')); }), message);
    EXPECT_EQ(ErrorOf([&] { FindCreateMenu(bar, "A", QChar()); }), message);
}

TEST(FusionarMenu, InsertsTheGroupBeforeTheFirstHigherGroupWithWorkingCopies) {
    TForm form;
    auto* dest = new TMainMenu(&form);
    NewItem(&form, dest, "D0", 0);
    NewItem(&form, dest, "D2", 2);
    NewItem(&form, dest, "D5", 5);
    auto* source = new TPopupMenu(&form);
    NewItem(&form, source, "S1", 1);
    TMenuItem* s3a = NewItem(&form, source, "S3a", 3);
    NewItem(&form, source, "S3b", 3);
    NewItem(&form, source, "S7", 7);
    // It follows an item of group 7 and is left out below: copying stops where the run of group 3
    // ends.
    NewItem(&form, source, "S3late", 3);
    s3a->setObjectName("Consultas");
    s3a->SetEnabled(false);
    s3a->SetShortCut(scShift | (VK_F1 + 2));
    TMenuItem* sub = NewItem(&form, s3a, "Sub");
    int clicks = 0;
    QObject* sender = nullptr;
    sub->OnClick = [&](QObject* s) {
        ++clicks;
        sender = s;
    };

    // D5 is the first item with a group above 3, so the copies go in before it, at positions 2 and
    // 3.
    FusionarMenu(dest, source, 3);
    EXPECT_EQ(Captions(dest), QStringList({"D0", "D2", "S3a", "S3b", "D5"}));
    TMenuItem* copy = dest->Items(2);
    EXPECT_NE(copy, s3a);
    EXPECT_EQ(copy->parent(), dest);
    EXPECT_EQ(copy->objectName(), "Consultas");
    EXPECT_FALSE(copy->Enabled());
    EXPECT_EQ(copy->ShortCut(), scShift | (VK_F1 + 2));
    EXPECT_EQ(copy->GroupIndex(), 0);
    ASSERT_EQ(copy->Count(), 1);
    EXPECT_EQ(copy->Items(0)->parent(), dest);
    // The copy runs the original's handler but passes itself as the sender.
    copy->Items(0)->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, copy->Items(0));

    // No source item has group 9, so nothing changes. For 7 no target group is higher, and S7 goes
    // to the end.
    FusionarMenu(dest, source, 9);
    FusionarMenu(dest, source, 7);
    EXPECT_EQ(Captions(dest), QStringList({"D0", "D2", "S3a", "S3b", "D5", "S7"}));
}
