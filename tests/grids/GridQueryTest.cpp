// The grid over a Firebird query of 100 000 rows: rows are fetched only as they come into
// view, a walk of the cursor is shown once, and Ctrl+End fetches the rest.

#include "controls/ibgridsort.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/grids/TRxDBGrid.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/widgets/widgettest.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

TEST(GridQuery, FetchesAsRowsComeIntoView) {
    TestDatabase testDb({QStringLiteral("ibdataset_bench.sql")});
    TIBDatabase db;
    db.LoginPrompt = false;
    db.SetDatabaseName(testDb.Path());
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    TIBQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    query.SQL()->SetText(
        QStringLiteral("select ID, NAME, AMOUNT, CREATED from IBD_BENCH order by ID"));
    TDataSource source;
    source.SetDataSet(&query);
    {
        TRxDBGrid grid;
        grid.SetDataSource(&source);
        grid.resize(600, 300);
        query.Open();
        ASSERT_TRUE(ShowActive(&grid));
        QTest::qWait(20);
        const int visible =
            grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1;
        const int opened = query.FetchedRowCount();
        EXPECT_LE(opened, visible + TDataSetTableModel::kFetchStep);
        EXPECT_FALSE(query.AllRowsFetched());

        // Dragging the bar to the bottom fetches one more step each time the end shows.
        QScrollBar* bar = grid.verticalScrollBar();
        int fetched = opened;
        for (int i = 0; i < 3; ++i) {
            bar->setValue(bar->maximum());
            QTest::qWait(10);
            EXPECT_GT(query.FetchedRowCount(), fetched);
            EXPECT_LE(query.FetchedRowCount(), fetched + 2 * TDataSetTableModel::kFetchStep);
            fetched = query.FetchedRowCount();
        }
        EXPECT_EQ(query.RecNo(), 1) << "scrolling leaves the cursor";

        // A walk of the cursor over rows not shown yet: the grid keeps up when the event loop
        // comes round, announcing the walked rows in one step and scrolling once.
        QSignalSpy inserted(grid.Model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy scrolled(bar, &QScrollBar::valueChanged);
        const int walked = query.FetchedRowCount() + 2000;
        while (query.RecNo() < walked)
            query.Next();
        EXPECT_EQ(inserted.count(), 0);
        EXPECT_EQ(scrolled.count(), 0);
        QCoreApplication::processEvents();
        ASSERT_GE(inserted.count(), 1);
        EXPECT_GE(inserted.first().at(2).toInt(), walked - 1) << "the walked rows at once";
        EXPECT_EQ(scrolled.count(), 1);
        EXPECT_EQ(grid.currentIndex().row(), walked - 1);
        EXPECT_TRUE(grid.selectionModel()->isSelected(grid.currentIndex()));
        EXPECT_TRUE(grid.viewport()->rect().intersects(grid.CellRect(0, walked - 1)));

        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        EXPECT_TRUE(query.AllRowsFetched());
        EXPECT_EQ(grid.Model()->rowCount(), 100000);
        EXPECT_EQ(grid.currentIndex().row(), 99999);
        EXPECT_EQ(grid.Model()->index(99999, 0).data().toString(), QStringLiteral("100000"));
        EXPECT_TRUE(grid.viewport()->rect().intersects(grid.CellRect(0, 99999)));
    }
    query.Close();

    // The Firebird sort engine: an ORDER BY entry of the grid's name, replaced each time.
    RegisterIBGridSortEngine();
    query.SQL()->SetText(QStringLiteral("select ID, NAME from IBD_BENCH where ID <= 12"));
    query.Open();
    TRxDBGrid grid;
    grid.setObjectName(QStringLiteral("GridClientes"));
    grid.SetDataSource(&source);
    ASSERT_TRUE(grid.Sortable());
    grid.SortBy({{QStringLiteral("ID"), true}});
    EXPECT_EQ(grid.Model()->index(0, 0).data().toString(), QStringLiteral("12"));
    grid.SortBy({{QStringLiteral("NAME"), false}});
    while (grid.Model()->canFetchMore(QModelIndex())) // unshown: nothing asks for rows
        grid.Model()->fetchMore(QModelIndex());
    EXPECT_EQ(grid.Model()->index(1, 0).data().toString(), QStringLiteral("10"));
    EXPECT_EQ(grid.Model()->rowCount(), 12);
    grid.SetDataSource(nullptr);
    query.Close();
    tr.Commit();
}
