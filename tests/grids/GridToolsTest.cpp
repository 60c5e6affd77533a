// The filter row, the find, column and sort dialogs, title-click sorting and the date edit,
// driven through their widgets.

#include "GridTable.h"
#include "platform/dataset/TField.h"
#include "platform/grids/TFilterHeader.h"
#include "platform/grids/TGridDialogs.h"
#include "platform/grids/TRxDateEdit.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The ids a plain loop accepts for the same condition as the filter row.
int Expected(int rows, const QString& name, const QString& active, bool evenOnly) {
    // An empty text is contained in every string, so an empty box restricts nothing. For 1000
    // rows, "7" alone gives 271, "7" with "s" gives 176 odd ids, and "7" with evenOnly gives 95.
    int count = 0;
    for (int id = 1; id <= rows; ++id) {
        // This repeats the rule by which GridTable seeds ACTIVE; the two have to change together.
        const QString activeText = id % 2 ? QStringLiteral("S") : QStringLiteral("N");
        if (GridTable::Name(id).contains(name, Qt::CaseInsensitive) &&
            activeText.contains(active, Qt::CaseInsensitive) && (!evenOnly || id % 2 == 0))
            ++count;
    }
    return count;
}

void Type(QLineEdit* box, const QString& text) {
    // Clearing first and then sending single keys makes the box report changes as it would for a
    // user.
    box->clear();
    QTest::keyClicks(box, text);
}

} // namespace

TEST(GridFilterRow, FiltersByTheBoxesInFrontOfTheDataSetsHandler) {
    struct Case {
        // The texts go into the NAME and ACTIVE boxes; handler tells whether the table has its own
        // filter, which accepts even ids.
        QString name, active;
        bool handler;
    };
    const Case cases[] = {
        {QStringLiteral("7"), QString(), false},
        {QStringLiteral("nombre 7"), QString(), false},
        {QStringLiteral("7"), QStringLiteral("s"), false},
        {QStringLiteral("7"), QString(), true},
        {QString(), QString(), true},
        {QStringLiteral("no such"), QString(), false},
    };
    for (const Case& c : cases) {
        // The loop runs several cases through the same checks, so a failure message has to name
        // its case.
        SCOPED_TRACE(qPrintable(c.name + QLatin1Char('|') + c.active + (c.handler ? "|even" : "")));
        GridFixture f(1000);
        // The handler is set before the filter row appears, so the row finds it in place and both
        // conditions must hold for a record.
        if (c.handler)
            f.table.SetOnFilterRecord([](TDataSet* ds, bool& accept) {
                accept = ds->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
            });
        ASSERT_TRUE(f.Show());
        f.grid.ShowFilterRow();
        EXPECT_TRUE(f.table.Filtered());
        EXPECT_EQ(f.Rows(), c.handler ? 500 : 1000) << "empty boxes accept every record";
        TFilterHeader* header = f.grid.FilterHeader();
        // Boxes are addressed by column: 1 is NAME, 2 is ACTIVE.
        ASSERT_NE(header->FilterBox(1), nullptr);
        EXPECT_TRUE(header->FilterBox(1)->isVisible());
        Type(header->FilterBox(1), c.name);
        Type(header->FilterBox(2), c.active);
        EXPECT_EQ(f.Rows(), Expected(1000, c.name, c.active, c.handler));
        // Five rows are enough as a sample, and with no match the loop does not run.
        for (int row = 0; row < std::min(f.Rows(), 5); ++row)
            EXPECT_TRUE(f.Text(row, 1).contains(c.name, Qt::CaseInsensitive));
        f.grid.HideFilterRow();
        EXPECT_FALSE(f.table.Filtered());
        // Filtering is off now, so all rows return even when the handler is set again.
        EXPECT_EQ(f.Rows(), 1000);
        EXPECT_EQ(static_cast<bool>(f.table.OnFilterRecord()), c.handler) << "the handler is back";
        if (c.handler) {
            // Switching the filter on by hand shows that the handler given back still works: 500
            // even ids out of 1000.
            f.table.SetFiltered(true);
            EXPECT_EQ(f.Rows(), 500);
        }
    }
}

TEST(GridFilterRow, OptionAndCommandsShowAndHideIt) {
    GridFixture f(10);
    ASSERT_TRUE(f.Show());
    f.grid.SetOptionsRx(rdgFilter);
    EXPECT_TRUE(f.grid.FilterRowShown());
    EXPECT_TRUE(f.table.Filtered());
    // SetOptionsRx replaces the whole set, so leaving out rdgFilter hides the row while the
    // shortcut is allowed.
    f.grid.SetOptionsRx(rdgAllowQuickFilter);
    EXPECT_FALSE(f.grid.FilterRowShown());
    QTest::keyClick(&f.grid, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(f.grid.FilterRowShown());
    // The key command also sets the option, so the flag and the visible row agree.
    EXPECT_TRUE(f.grid.OptionsRx() & rdgFilter);
    QTest::keyClick(&f.grid, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(f.grid.FilterRowShown());
    f.grid.KeyStrokes().DisableAll();
    // The same key showed the row earlier; with the key strokes disabled it does nothing.
    QTest::keyClick(&f.grid, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(f.grid.FilterRowShown());
}

TEST(GridRows, GrowAndShrinkWithTheFont) {
    GridFixture f(10);
    ASSERT_TRUE(f.Show());
    const int normal = f.grid.rowHeight(0);
    QFont font = f.grid.font();
    // Doubling and then halving a whole point size gives the same number back, so the row height
    // must return exactly to normal.
    font.setPointSize(font.pointSize() * 2);
    f.grid.setFont(font);
    EXPECT_GE(f.grid.rowHeight(0), QFontMetrics(font).height());
    font.setPointSize(font.pointSize() / 2);
    f.grid.setFont(font);
    EXPECT_EQ(f.grid.rowHeight(0), normal);
}

TEST(GridDialogs, FindSearchesAfterTheCurrentRecordAndWrapsOnce) {
    GridFixture f(300);
    ASSERT_TRUE(f.Show());
    CaughtErrors caught;
    f.Click(0, 0);
    TGridFindDialog dialog(&f.grid);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buscar"));
    // The entry's data holds the column number, here 0 from the click on the first cell.
    EXPECT_EQ(dialog.ColumnBox()->currentData().toInt(), 0) << "the current column proposed";
    dialog.ColumnBox()->setCurrentIndex(1);
    // Among 300 names, 11 start with this text when case is ignored: 25 and 250 to 259.
    dialog.TextEdit()->setText(QStringLiteral("NOMBRE 25"));
    dialog.AtStartButton()->setChecked(true);
    auto* find = dialog.findChild<QPushButton*>(QStringLiteral("FindButton"));
    find->click();
    EXPECT_EQ(f.table.Id(), 25);
    find->click();
    EXPECT_EQ(f.table.Id(), 250);
    find->click();
    EXPECT_EQ(f.table.Id(), 251);
    // After 251, eight clicks reach 259 and the ninth finds nothing further down, so it starts
    // again and stops at 25.
    for (int i = 0; i < 9; ++i)
        find->click();
    EXPECT_EQ(f.table.Id(), 25) << "wrapped to the start";
    EXPECT_EQ(f.grid.currentIndex().column(), 1);
    // "Nombre 3" contains this text but does not start with it, so the search fails and the cursor
    // stays.
    dialog.TextEdit()->setText(QStringLiteral("bre 3"));
    find->click();
    EXPECT_EQ(f.table.Id(), 25) << "at the start only";
    // The one message comes from the failed search; wrapping round showed none.
    EXPECT_EQ(caught.Messages().size(), 1);
}

TEST(GridDialogs, ColumnsDialogSetsVisibilityAndOrder) {
    GridFixture f(5);
    ASSERT_TRUE(f.Show());
    TGridColumnsDialog dialog(&f.grid);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Columnas"));
    QListWidget* list = dialog.List();
    ASSERT_EQ(list->count(), 3);
    list->item(1)->setCheckState(Qt::Unchecked); // NAME
    list->setCurrentRow(2);                      // ACTIVE up to the top
    // Each click moves the current entry up one place, so two take ACTIVE from 2 to 0, and ID and
    // NAME follow.
    dialog.findChild<QPushButton*>(QStringLiteral("UpButton"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("UpButton"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    QStringList order;
    for (TRxColumn* column : f.grid.Columns())
        order.append(column->FieldName);
    EXPECT_EQ(order, (QStringList{QStringLiteral("ACTIVE"), QStringLiteral("ID"),
                                  QStringLiteral("NAME")}));
    // A hidden column stays in Columns() and keeps its place; NAME is now the last one.
    EXPECT_TRUE(f.grid.isColumnHidden(2));
    EXPECT_FALSE(f.grid.isColumnHidden(0));
    EXPECT_EQ(f.Text(0, 0), QStringLiteral("S"));
}

TEST(GridDialogs, SortDialogAndTitleClickSortTheMemoryTable) {
    GridFixture f(30);
    ASSERT_TRUE(f.Show());
    ASSERT_TRUE(f.grid.Sortable());
    TGridSortDialog dialog(&f.grid);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Ordenar"));
    QTreeWidget* list = dialog.List();
    list->topLevelItem(2)->setCheckState(0, Qt::Checked); // ACTIVE ascending
    list->topLevelItem(0)->setCheckState(0, Qt::Checked); // then ID descending
    list->topLevelItem(0)->setCheckState(1, Qt::Checked);
    // The order of the list gives the order of the sort keys, so ACTIVE has to stand above ID.
    list->setCurrentItem(list->topLevelItem(2));
    dialog.findChild<QPushButton*>(QStringLiteral("UpButton"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("UpButton"))->click();
    dialog.findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    EXPECT_EQ(f.Text(0, 0), QStringLiteral("30"));
    // "N" sorts before "S", so the 15 even ids fill rows 0 to 14 from 30 down to 2, and row 15
    // starts the odd ones with 29.
    EXPECT_EQ(f.Text(15, 0), QStringLiteral("29"));

    // Titles sort on a click only with these options, so they are set before the first one.
    f.grid.SetOptionsRx(rdgTitleButtons | rdgAutoSort);
    // The click lands 5 pixels inside the section and halfway down; the position is taken from the
    // viewport, so it also holds for a scrolled header.
    auto clickTitle = [&](int column) {
        QHeaderView* header = f.grid.horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickTitle(1);
    EXPECT_EQ(f.Text(0, 1), GridTable::Name(1));
    EXPECT_EQ(f.Text(1, 1), GridTable::Name(10)) << "text order";
    // A second click on the same title reverses the order; as text, "Nombre 9" is the greatest of
    // the 30 names.
    clickTitle(1);
    EXPECT_EQ(f.Text(0, 1), GridTable::Name(9));
}

TEST(GridDialogs, DatasetsWithoutAnEngineAreNotSortable) {
    GridFixture f(3);
    ASSERT_TRUE(f.Show());
    f.source.SetDataSet(nullptr);
    EXPECT_FALSE(f.grid.Sortable());
    // The option allows the sort form, yet the command stays disabled while there is no dataset to
    // sort.
    f.grid.SetOptionsRx(rdgAllowSortForm);
    EXPECT_FALSE(f.grid.CommandEnabled(gcSort));
}

TEST(DateEdit, PickingADayInTheCalendar) {
    TRxDateEdit edit;
    edit.resize(140, 24);
    ASSERT_TRUE(ShowActive(&edit));
    edit.SetDate(EncodeDate(2026, 2, 10));
    EXPECT_EQ(edit.Text(), QStringLiteral("10/02/2026"));
    edit.Button()->click();
    ASSERT_TRUE(edit.CalendarVisible());
    EXPECT_EQ(edit.Calendar()->selectedDate(), QDate(2026, 2, 10));
    // This only moves the selection within the calendar; the Return key below is what takes the
    // day over into the edit.
    edit.Calendar()->setSelectedDate(QDate(2026, 3, 5));
    // The calendar shows its days in an inner table view, and that is the widget which has to
    // receive the key.
    auto* days = edit.Calendar()->findChild<QTableView*>();
    ASSERT_NE(days, nullptr);
    QTest::keyClick(days, Qt::Key_Return);
    EXPECT_FALSE(edit.CalendarVisible());
    EXPECT_EQ(edit.Text(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(edit.Date(), EncodeDate(2026, 3, 5));
    edit.SetText(QString());
    EXPECT_TRUE(edit.IsEmpty());
    // An empty edit gives 0 as its date, so callers that must tell it from a real date can ask
    // IsEmpty().
    EXPECT_EQ(edit.Date(), 0);
}
