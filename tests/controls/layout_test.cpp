/*
 * Tests the code that creates and places entry controls for the fields of a dataset, and the code
 * that measures how much room a container's content needs. Table supplies an open memory dataset,
 * Lay runs the layout with a column height of 240, and the tests compare the resulting children
 * with worked positions. The content-size test builds its own form of aligned panels and pages
 * instead.
 */
#include "controls/VexorUtilsWin.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"

#include "base/exception.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/controlfacts.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// A memory table of text fields F1 .. Fn and, when asked, a memo NOTAS labelled "Notas".
struct Table {
    // The definitions go in before Open, and the label is set after it, once the field can be
    // looked up. Tests declare the Table before the form, so the controls bound to it are
    // destroyed first.
    explicit Table(int fields, bool memo = false) {
        for (int i = 1; i <= fields; ++i)
            table.FieldDefs().Add(QStringLiteral("F%1").arg(i), ftString, 20);
        if (memo)
            table.FieldDefs().Add(QStringLiteral("NOTAS"), ftMemo);
        table.Open();
        if (memo)
            table.FieldByName("NOTAS")->SetDisplayLabel("Notas");
        source.SetDataSet(&table);
    }
    ~Table() { table.Close(); }
    TRxMemoryData table;
    TDataSource source;
};

void EightPoints(QWidget* w) {
    QFont f = w->font();
    f.setPointSize(8);
    w->setFont(f);
}

template <class T> QList<T*> Direct(QWidget* parent) {
    // findChildren searches the whole tree by default. Limiting it to direct children lets a test
    // tell on which page or panel a control was put.
    return parent->findChildren<T*>(Qt::FindDirectChildrenOnly);
}

struct Created {
    // Starting at -1 shows that the call really writes both values, since 0 is a valid result
    // meaning that no room is missing.
    int extraW = -1, extraH = -1;
};

Created Lay(Table& t, QWidget* container, bool asGrid = false) {
    Created c;
    CrearCamposFromDataset(&t.source, container, asGrid, 240, c.extraW, c.extraH);
    return c;
}

} // namespace

TEST(FieldLayout, FirstFieldOfAnEmptyContainer) {
    Table t(1);
    TForm form;
    auto* panel = new TPanel(&form);
    panel->setGeometry(0, 0, 400, 300);
    EightPoints(panel);
    const Created c = Lay(t, panel);
    const auto edits = Direct<TVexDBEdit>(panel);
    ASSERT_EQ(edits.size(), 1);
    // The label runs from 6 to 126 and the edit starts 3 further on, at 129.
    EXPECT_EQ(edits[0]->geometry(), QRect(129, 4, 120, 20));
    EXPECT_EQ(edits[0]->DataField(), "F1");
    EXPECT_EQ(edits[0]->ReadOnlyColor(), clBtnFace);
    const auto labels = Direct<TVexLabel>(panel);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->pos(), QPoint(6, 10));
    EXPECT_EQ(labels[0]->width(), 120);
    // The label takes over the 8 points set on the panel.
    EXPECT_EQ(labels[0]->font().pointSize(), 8);
    EXPECT_EQ(labels[0]->text().left(2), "F1");
    EXPECT_EQ(c.extraW, 0);
    EXPECT_EQ(c.extraH, 0);
}

TEST(FieldLayout, FreePlaceAndColumns) {
    QWidget c;
    auto* low = new QWidget(&c);
    low->setGeometry(129, 210, 120, 20); // the column ends at 230
    auto* label = new QLabel(&c);
    label->setGeometry(266, 4, 120, 14); // labels take no place
    struct Case {
        int height;
        QPoint place;
        int column;
    } cases[] = {
        {20, QPoint(266, 4), 1},    // 234 + 20 + 4 > 240: a new column
        {300, QPoint(129, 234), 0}, // too high for any column: stays
    };
    for (const Case& k : cases) {
        const TFieldPlace p = BuscarHuecoCampo(&c, 123, 120, 240, k.height);
        EXPECT_EQ(QPoint(p.left, p.top), k.place) << k.height;
        EXPECT_EQ(p.column, k.column);
        // The right edge never falls below that of column 0. For the place at 266 it is 266 + 126
        // = 392; for the one at 129 both terms give 255.
        EXPECT_EQ(p.right, std::max(129 + 126, p.left + 126));
    }
    // A control in the way pushes the field below it, label area included.
    auto* blocker = new QWidget(&c);
    blocker->setGeometry(150, 4, 100, 30);
    // With both hidden, low no longer ends the column at 230, yet the blocker still takes its
    // place: 4 + 30 + 4 = 38.
    blocker->hide();
    low->hide();
    const TFieldPlace p = BuscarHuecoCampo(&c, 123, 120, 240, 20);
    EXPECT_EQ(QPoint(p.left, p.top), QPoint(129, 38));
}

TEST(FieldLayout, TwoColumnsAndTheMissingRoom) {
    Table t(14);
    TForm form;
    auto* panel = new TPanel(&form);
    panel->setGeometry(0, 0, 300, 200);
    EightPoints(panel);
    const Created c = Lay(t, panel);
    const auto edits = Direct<TVexDBEdit>(panel);
    ASSERT_EQ(edits.size(), 14);
    EXPECT_EQ(edits[8]->pos(), QPoint(129, 196)); // nine fit: 196 + 20 + 4 = 220
    // 220 + 20 + 4 > 240: a new column. Column 1 (266) would put the label area (from 143)
    // over column 0's edits (to 249), so the field goes on to column 2.
    EXPECT_EQ(edits[9]->pos(), QPoint(403, 4));
    // Fields are 24 apart (20 high plus a gap of 4). This is the fifth of its column: 4 + 4 * 24 =
    // 100.
    EXPECT_EQ(edits[13]->pos(), QPoint(403, 100));
    const QSize client = ClientSize(panel);
    // The missing room is the far edge of the content plus its margin, less the client area. For a
    // client of 300 by 200 it would be 529 - 300 = 229 across and 220 - 200 = 20 down. The real
    // client size is used so that a border of the panel does not upset the sums.
    EXPECT_EQ(c.extraW, 403 + 120 + 6 - client.width());
    EXPECT_EQ(c.extraH, 196 + 20 + 4 - client.height());
}

TEST(FieldLayout, MemoGetsAPageOfItsOwnAndInvisibleFieldsNothing) {
    Table t(2, true);
    // Must be set before Lay, which decides then which fields get a control.
    t.table.FieldByName("F2")->SetVisible(false);
    TForm form;
    form.resize(500, 400);
    auto* pages = new TPageControl(&form);
    pages->setGeometry(0, 0, 500, 400);
    EightPoints(pages);
    Lay(t, pages);
    ASSERT_EQ(pages->PageCount(), 2);
    EXPECT_EQ(pages->Pages(0)->Caption(), "General");
    // The page for the ordinary fields is created, but its tab is not shown.
    EXPECT_FALSE(pages->Pages(0)->TabVisible());
    EXPECT_EQ(Direct<TVexDBEdit>(pages->Pages(0)).size(), 1) << "F2 is not visible";
    TTabSheet* notes = pages->Pages(1);
    EXPECT_EQ(notes->Caption(), "Notas");
    const auto memos = Direct<TVexDBMemo>(notes);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(Align(memos[0]), alClient);
    EXPECT_EQ(memos[0]->DataField(), "NOTAS");
}

TEST(FieldLayout, AsGridOneGridFillsTheContainer) {
    Table t(3);
    TForm form;
    auto* panel = new TPanel(&form);
    // The second pass meets the grid of the first one and must not add another.
    for (int i = 0; i < 2; ++i)
        Lay(t, panel, true);
    const auto grids = Direct<TVexDBGrid>(panel);
    ASSERT_EQ(grids.size(), 1);
    EXPECT_EQ(Align(grids[0]), alClient);
    EXPECT_TRUE(grids[0]->Options() & dgAlwaysShowEditor);
    EXPECT_EQ(grids[0]->DataSource(), &t.source);
    EXPECT_EQ(grids[0]->objectName(), "VexDBGrid0");
    EXPECT_TRUE(Direct<TVexDBEdit>(panel).isEmpty());
}

TEST(FieldLayout, Errors) {
    Table t(1);
    TForm form;
    // The class name of the refused container appears in the message, so this has to be a bare
    // QWidget.
    auto* plain = new QWidget(&form);
    int w = 0, h = 0;
    try {
        CrearCamposFromDataset(&t.source, plain, false, 240, w, h);
        // Reached only if the call above did not throw; otherwise the test would pass without
        // having checked anything.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "No se puede usar controles de tipo QWidget en la función GetInsWinCtl");
    }
    // Closed only now, so that the first case fails for its container alone and this one for its
    // dataset alone.
    t.table.Close();
    auto* panel = new TPanel(&form);
    try {
        CrearCamposFromDataset(&t.source, panel, false, 240, w, h);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Solo se puede crear los campos de introducida desde un dataset "
                               "abierto (VexorUtilsWin.CrearCamposFromDataset)");
    }
}

TEST(FieldLayout, FreeComponentName) {
    TForm form;
    auto* first = new TVexDBGrid(&form);
    first->setObjectName("VexDBGrid0");
    auto* second = new TVexDBGrid(&form);
    // The name is the class name without its T plus the first free number. VexDBGrid0 is taken by
    // another child of the same form, so 1 follows.
    EXPECT_EQ(NombreLibreComponente(second), "VexDBGrid1");
    EXPECT_EQ(NombreLibreComponente(nullptr), "");
    TVexDBGrid loose;
    // Without an owner there are no names to compare with, and the result is empty, as for null.
    EXPECT_EQ(NombreLibreComponente(&loose), "");
}

TEST(ContentSize, BarsSidesClientAndPages) {
    TForm form;
    form.resize(600, 400);
    auto* top = new TPanel(&form);
    top->resize(600, 30);
    SetAlign(top, alTop);
    auto* left = new TPanel(&form);
    left->resize(50, 100);
    SetAlign(left, alLeft);
    auto* grid = new TVexDBGrid(&form);
    SetAlign(grid, alClient);
    auto* pages = new TPageControl(&form);
    pages->resize(600, 100);
    SetAlign(pages, alBottom);
    auto* page = new TTabSheet(pages);
    auto* edit = new TVexDBEdit(page);
    edit->setGeometry(129, 4, 120, 20);
    // Hidden controls measure 0 by 0, as the last check shows, so the form has to be visible
    // before anything is measured.
    form.show();

    // The page holds the edit (129 + 120 by 4 + 20); tabs add 30.
    EXPECT_EQ(CalcularTamanoContenido(pages, true), QSize(249, 54));
    // Bars: 30 + the page control's own 100; the side panel's 50 beside the empty client.
    EXPECT_EQ(CalcularTamanoContenido(&form, true), QSize(249, 130));
    // With false the current size comes back, whatever the content needs.
    EXPECT_EQ(CalcularTamanoContenido(&form, false), QSize(600, 400));

    // A page of no height: the page control's frame instead of the tabs.
    page->resize(200, 0);
    // The frame is what the page control has beyond its page: 600 - 200 = 400 across and 100 - 0 =
    // 100 down. Added to the edit's 249 by 24 this gives 649 by 124.
    EXPECT_EQ(CalcularTamanoContenido(pages, true), QSize(249 + 600 - 200, 24 + 100));

    left->hide();
    EXPECT_EQ(CalcularTamanoContenido(left, false), QSize(0, 0));
}
