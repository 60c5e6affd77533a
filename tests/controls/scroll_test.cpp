/*
 * Checks how HacerVisibleEnScroll moves a scroll box until a given control is in view. A form
 * holds one box with oversized content, each test places a control in it, and the scroll bar
 * values are compared with amounts worked out from the control's geometry. Some tests also read
 * the trace the routine writes, so its wording is part of what is checked.
 */
#include "controls/VexorUtilsWin.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScrollBox.h"
#include "platform/forms/controlfacts.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/widgettest.h"

#include <QLineEdit>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

class ScrollFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form.resize(400, 300);
        box = new TScrollBox(&form);
        box->setObjectName(QStringLiteral("Box"));
        box->setGeometry(0, 0, 200, 120);
        // A far corner that makes the content larger than anything the tests scroll to.
        Edit(box->Content(), "Corner", QRect(900, 900, 50, 20));
        onForm = Edit(&form, "OnForm", QRect(250, 10, 80, 20));
    }
    // The parent owns the new edit, so tests keep plain pointers and delete nothing.
    QLineEdit* Edit(QWidget* parent, const char* name, const QRect& geometry) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setGeometry(geometry);
        return edit;
    }
    int H() const { return box->horizontalScrollBar()->value(); }
    int V() const { return box->verticalScrollBar()->value(); }
    // The expected values use the measured client area instead of the box's 200 x 120, because
    // frame and scroll bars take a share that depends on the style.
    QSize Client() const { return ClientSize(box); }

    TForm form;
    TScrollBox* box = nullptr;
    QLineEdit* onForm = nullptr;
};

TEST_F(ScrollFixture, AControlBelowAndRightScrollsExactlyTheMissingAmount) {
    QLineEdit* edit = Edit(box->Content(), "Importe", QRect(300, 250, 60, 20));
    ASSERT_TRUE(ShowActive(&form));
    TraceCapture trace;
    HacerVisibleEnScroll(edit);
    // The right edge is 300 + 60 = 360 and the bottom 250 + 20 = 270. With a client area of 180 x
    // 100, for example, the bars would stop at 180 and 170, where the far edges just touch the
    // view's.
    EXPECT_EQ(H(), 360 - Client().width());
    EXPECT_EQ(V(), 270 - Client().height());
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("Scrollbars pos antes   (v/h): 0/0")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Scrollbars pos despues (v/h): %1/%2").arg(V()).arg(H())));
    EXPECT_TRUE(text.contains(QStringLiteral("pDyn (X/Y): 300/250")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("Control Importe dentro de Box L/T/W/H: 300/250/60/20")));

    // Back up and left: the control's edges go to the view's edges.
    QLineEdit* home = Edit(box->Content(), "Home", QRect(20, 30, 60, 20));
    // A child added to a parent already on screen stays hidden until shown.
    home->show();
    HacerVisibleEnScroll(home);
    EXPECT_EQ(H(), 20);
    EXPECT_EQ(V(), 30);
}

TEST_F(ScrollFixture, AControlWiderThanTheViewAlignsItsLeftEdge) {
    QLineEdit* wide = Edit(box->Content(), "Wide", QRect(400, 10, 500, 20));
    ASSERT_TRUE(ShowActive(&form));
    HacerVisibleEnScroll(wide);
    // At 500 wide the edit can't fit, so the left edge wins over the right one. Vertically it ends
    // at 30, already in view, and that bar stays at 0.
    EXPECT_EQ(H(), 400);
    EXPECT_EQ(V(), 0);
}

TEST_F(ScrollFixture, APanelsOffsetsCountOnTheWayUp) {
    auto* panel = new TPanel(box->Content());
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setGeometry(100, 400, 200, 100);
    QLineEdit* inner = Edit(panel, "Inner", QRect(10, 10, 60, 20));
    ASSERT_TRUE(ShowActive(&form));
    TraceCapture trace;
    HacerVisibleEnScroll(inner);
    // The extra 1 is the panel's border, which shifts its children and makes the traced position
    // 11/11 instead of 10/10. The bottom is therefore at 431. Across, the edit ends at 100 + 1 +
    // 10 + 60 = 171, which already fits.
    EXPECT_EQ(V(), 400 + 1 + 10 + 20 - Client().height());
    EXPECT_EQ(H(), 0);
    EXPECT_TRUE(
        trace.Text().contains(QStringLiteral("Position de Inner dentro de Panel (L/T): 11/11")));
}

// With no scroll box among the parents, or no control at all, the bars stay put and no scroll
// positions are traced.
TEST_F(ScrollFixture, AControlDirectlyOnTheFormDoesNothing) {
    ASSERT_TRUE(ShowActive(&form));
    TraceCapture trace;
    HacerVisibleEnScroll(onForm);
    HacerVisibleEnScroll(nullptr);
    EXPECT_EQ(H(), 0);
    EXPECT_EQ(V(), 0);
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("Scrollbars pos")));
}

} // namespace
