#include "platform/forms/TStatusBar.h"
#include "tests/support/widgets/widgettest.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

QList<QLabel*> Boxes(const TStatusBar& bar) {
    return bar.findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
}

// The panels keep their widths but the last, which runs to the bar's edge: a mode text such
// as "PRUEBAS" is not cut in a panel of 50 pixels.
TEST(StatusBar, TheLastPanelRunsToTheBarsEdge) {
    const struct {
        QList<int> widths;
        int windowWidth;
    } cases[] = {{{400, 100, 50}, 700}, {{100, 100, 50}, 800}, {{100, 100, 50}, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowWidth);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* bar = new TStatusBar(&window);
        layout->addWidget(bar);
        for (int width : c.widths)
            bar->AddPanel(width);
        bar->Panels(2)->SetText(QStringLiteral("PRUEBAS"));
        window.resize(c.windowWidth, 60);
        ASSERT_TRUE(ShowActive(&window));
        const QList<QLabel*> boxes = Boxes(*bar);
        ASSERT_EQ(boxes.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bar->Panels(i)->Width(), c.widths[i]);
        EXPECT_EQ(boxes[0]->width(), c.widths[0]);
        EXPECT_EQ(boxes[1]->width(), c.widths[1]);
        EXPECT_GE(boxes[2]->width(), 50);
        if (c.windowWidth >= 400 + 100 + 50 + 100) {
            EXPECT_GE(boxes[2]->width(), boxes[2]->sizeHint().width());
            EXPECT_GE(boxes[2]->geometry().right(), bar->contentsRect().right() - 12);
        }
    }
}

// A panel added after the last one makes it an ordinary panel again.
TEST(StatusBar, OnlyThePanelAddedLastGrows) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* bar = new TStatusBar(&window);
    layout->addWidget(bar);
    bar->AddPanel(80);
    bar->AddPanel(60);
    bar->Panels(0)->SetWidth(90);
    window.resize(600, 60);
    ASSERT_TRUE(ShowActive(&window));
    const QList<QLabel*> boxes = Boxes(*bar);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0]->width(), 90);
    EXPECT_GT(boxes[1]->width(), 300);
}

} // namespace
