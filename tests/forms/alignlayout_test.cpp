#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TPanel* Aligned(QWidget* parent, TAlign align, int width, int height) {
    auto* panel = new TPanel(parent);
    panel->resize(width, height);
    SetAlign(panel, align);
    return panel;
}

TEST(AlignLayout, BarsSidesAndClientShareTheFormAndFollowItsSize) {
    TForm form;
    form.resize(400, 300);
    TPanel* top = Aligned(&form, alTop, 10, 30);
    TPanel* bottom = Aligned(&form, alBottom, 10, 20);
    TPanel* left = Aligned(&form, alLeft, 50, 10);
    TPanel* client = Aligned(&form, alClient, 10, 10);
    TPanel* second = Aligned(&form, alTop, 10, 15); // a later top bar goes below the first
    auto* loose = new TPanel(&form);
    loose->setGeometry(5, 6, 7, 8);

    form.layout()->activate();
    EXPECT_EQ(top->geometry(), QRect(0, 0, 400, 30));
    EXPECT_EQ(second->geometry(), QRect(0, 30, 400, 15));
    EXPECT_EQ(bottom->geometry(), QRect(0, 280, 400, 20));
    EXPECT_EQ(left->geometry(), QRect(0, 45, 50, 235));
    EXPECT_EQ(client->geometry(), QRect(50, 45, 350, 235));
    EXPECT_EQ(loose->geometry(), QRect(5, 6, 7, 8));

    ASSERT_TRUE(ShowActive(&form));
    form.resize(500, 200);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 500, 30));
    EXPECT_EQ(bottom->geometry(), QRect(0, 180, 500, 20));
    EXPECT_EQ(left->geometry(), QRect(0, 45, 50, 135));
    EXPECT_EQ(client->geometry(), QRect(50, 45, 450, 135));

    // A bar its owner resizes, or hides, makes the others move.
    top->resize(500, 40);
    second->hide();
    QApplication::processEvents();
    EXPECT_EQ(client->geometry(), QRect(50, 40, 450, 140));
}

// Mended: placing a side or bar in a parent smaller than it shrank its own size for good,
// so a panel made before its window had its size stayed narrow.
TEST(AlignLayout, ATooSmallParentDoesNotShrinkAChildForGood) {
    TForm form;
    form.resize(80, 60);
    TPanel* left = Aligned(&form, alLeft, 200, 10);
    TPanel* bottom = Aligned(&form, alBottom, 10, 90);
    Aligned(&form, alClient, 10, 10);
    form.layout()->activate();
    EXPECT_EQ(left->width(), 80);
    ASSERT_TRUE(ShowActive(&form));
    form.resize(400, 300);
    form.layout()->activate();
    EXPECT_EQ(left->width(), 200);
    EXPECT_EQ(bottom->height(), 90);
    left->resize(150, left->height()); // the owner's own change still counts
    form.layout()->activate();
    EXPECT_EQ(left->width(), 150);
}

TEST(AlignLayout, AlignmentIsReadThroughTheParentsLayout) {
    TForm form;
    TPanel* client = Aligned(&form, alClient, 10, 10);
    EXPECT_EQ(Align(client), alClient);
    SetAlign(client, alNone);
    EXPECT_EQ(Align(client), alNone);

    auto* pages = new TPageControl(&form);
    auto* sheet = new TTabSheet(pages);
    EXPECT_EQ(Align(sheet), alClient);

    auto* boxed = new QWidget(&form);
    new QVBoxLayout(boxed);
    auto* child = new QWidget(boxed);
    SetAlign(child, alTop); // another kind of layout: left alone
    EXPECT_EQ(Align(child), alNone);
    EXPECT_EQ(Align(nullptr), alNone);
}

} // namespace
