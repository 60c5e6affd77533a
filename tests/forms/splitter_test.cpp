/*
 * Checks that dragging a splitter resizes the panel beside it and that hiding it gives its room
 * back. One body serves the left and the top bar, measuring width or height according to the side.
 * Mouse events drive the drag, and the layout is activated before sizes are read.
 */
#include "platform/forms/TForm.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "tests/support/widgets/widgettest.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drags the bar by the offset with the left button.
void Drag(TSplitter* splitter, const QPoint& offset) {
    const QPoint start = splitter->rect().center();
    QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(splitter, start + offset);
    QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, start + offset);
    // Applies the new sizes at once; otherwise the layout would wait for a posted request and the
    // caller would read old geometry.
    splitter->parentWidget()->layout()->activate();
}

// A left and a top bar resize the panel before them on their side, never below the
// minimum; a hidden bar takes no room.
TEST(Splitter, DraggingResizesTheNeighbourOnItsSide) {
    const struct {
        TAlign align;
        QPoint drag;
        int grown;
    } cases[] = {{alLeft, {40, 0}, 140}, {alTop, {0, 40}, 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.align));
        TForm form;
        form.resize(500, 400);
        auto* other = new TPanel(&form);
        other->resize(60, 60);
        SetAlign(other, c.align);
        auto* neighbour = new TPanel(&form);
        neighbour->resize(100, 100);
        SetAlign(neighbour, c.align);
        auto* splitter = new TSplitter(&form, c.align);
        auto* client = new TPanel(&form);
        SetAlign(client, alClient);
        ASSERT_TRUE(ShowActive(&form));
        const bool vertical = c.align == alTop;
        const auto size = [&] { return vertical ? neighbour->height() : neighbour->width(); };
        // Two panels share the side; the bar must pick the one next to it, not the one at the
        // form's edge.
        EXPECT_EQ(splitter->Neighbour(), neighbour);
        Drag(splitter, c.drag);
        EXPECT_EQ(size(), c.grown);
        // The outer panel's 60 plus the grown 140 put the bar at 200.
        EXPECT_EQ(vertical ? splitter->y() : splitter->x(), 60 + c.grown);
        // Five times 40 is 200 backwards from a size of 140, which would go below zero if MinSize
        // did not stop it.
        Drag(splitter, -c.drag * 5);
        EXPECT_EQ(size(), splitter->MinSize);
        EXPECT_EQ(vertical ? other->height() : other->width(), 60);

        // Read before hiding, so the client's gain can be compared with the bar's thickness.
        const int clientBefore = vertical ? client->height() : client->width();
        splitter->hide();
        form.layout()->activate();
        EXPECT_EQ(vertical ? client->height() : client->width(),
                  clientBefore + (vertical ? splitter->height() : splitter->width()));
    }
}

} // namespace
