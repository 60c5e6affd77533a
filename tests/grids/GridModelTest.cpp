// The grid over a memory table: rows read on demand, the cursor following the current
// cell, insert/append/cancel/post/delete through the keys, refused values.

#include "GridTable.h"
#include "platform/dataset/TField.h"

#include <gtest/gtest.h>

#include <functional>

#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>

// Each test builds its own GridFixture, drives it by clicks, keys or direct table calls, and then
// checks both sides: the table's state and cursor, and the grid's current index and text. Show()
// opens the table, binds the source and activates the grid, so that key presses have a focused
// target. Grid rows count from 0 while RecNo and the seeded ids count from 1, so row 5 holds
// record 6. Where the grid reacts only once events are processed, the test runs the event loop
// before it looks.
TEST(GridModel, FirstScreenReadsOnlyTheVisibleRows) {
    GridFixture f(100000);
    f.table.Open();
    // Seeding and opening are over, so the count from here covers only reads caused by binding,
    // showing and painting the grid.
    f.table.rowReads = 0;
    f.grid.SetDataSource(&f.source);
    f.grid.resize(500, 300);
    ASSERT_TRUE(ShowActive(&f.grid));
    QTest::qWait(20);
    // The division rounds down, and the 1 added covers a last row that shows only in part: a
    // viewport 270 high with rows of 24 gives 11 + 1 = 12.
    const int visible =
        f.grid.viewport()->height() / f.grid.verticalHeader()->defaultSectionSize() + 1;
    EXPECT_EQ(f.Rows(), 100000);
    EXPECT_GT(f.table.rowReads, 0);
    EXPECT_LE(f.table.rowReads, 4 * visible) << "a few paints of the visible rows";
    f.table.rowReads = 0;
    // repaint() paints at once, without the event loop, so the count holds exactly one paint.
    f.grid.viewport()->repaint();
    // The lower bound matters as well: with no paint at all, the upper bound would pass with a
    // count of 0.
    EXPECT_GT(f.table.rowReads, 0);
    EXPECT_LE(f.table.rowReads, visible) << "one read per painted row";
}

TEST(GridModel, CurrentCellAndCursorFollowEachOther) {
    GridFixture f(50);
    ASSERT_TRUE(f.Show());
    f.Click(5, 1);
    EXPECT_EQ(f.table.RecNo(), 6);
    EXPECT_EQ(f.table.Id(), 6);
    // Moving the table instead of the grid tests the other direction: record 7 is row 6, and the
    // column chosen by the click stays.
    f.table.Next();
    EXPECT_EQ(f.grid.currentIndex().row(), 6);
    EXPECT_EQ(f.grid.currentIndex().column(), 1);
    // A walk moves the current cell row by row and scrolls once, when the event loop comes.
    QSignalSpy scrolled(f.grid.verticalScrollBar(), &QScrollBar::valueChanged);
    // Forty steps from row 6 end on row 46, record 47 of 50, so the walk never runs into the end
    // of the table.
    for (int i = 0; i < 40; ++i)
        f.table.Next();
    EXPECT_EQ(f.grid.currentIndex().row(), 46);
    EXPECT_EQ(scrolled.count(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(scrolled.count(), 1);
    // CellRect takes the column before the row. Intersecting is enough, so a row cut off by the
    // edge still counts as shown.
    EXPECT_TRUE(f.grid.viewport()->rect().intersects(f.grid.CellRect(1, 46)));
    QTest::keyClick(&f.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(f.table.RecNo(), 50);
    EXPECT_EQ(f.grid.currentIndex().row(), 49);
    QTest::keyClick(&f.grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.grid.currentIndex().row(), 0);
    // Scrolling moves the view only.
    f.grid.verticalScrollBar()->setValue(30);
    // Ctrl+Home left the cursor on record 1, and moving the bar to 30 must not change that.
    EXPECT_EQ(f.table.RecNo(), 1);
}

TEST(GridModel, EditingACellKeepsTheTopRowAndTheCurrentCell) {
    GridFixture f(10000);
    ASSERT_TRUE(f.Show());
    // A row far from the start makes a lost position visible: a grid that jumped back to the top
    // would report another TopRow.
    f.table.SetRecNo(5001);
    f.grid.SetSelectedIndex(1);
    const int top = f.grid.TopRow();
    const QModelIndex current = f.grid.currentIndex();
    ASSERT_EQ(current.row(), 5000);
    // The spy starts after the positioning, so it counts only resets caused by the edit and the
    // post.
    QSignalSpy resets(f.grid.Model(), &QAbstractItemModel::modelReset);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    // The editor opened by F2 takes the focus, which is how the test gets hold of it.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Cambiado"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
    // The field already gives the new text while the record is still being edited; Post comes
    // afterwards.
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Cambiado"));
    f.table.Post();
    EXPECT_EQ(f.Text(5000, 1), QStringLiteral("Cambiado"));
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(f.grid.TopRow(), top);
    EXPECT_EQ(f.grid.currentIndex(), current);
}

// A reopen under disabled controls (a header/lines window reopening its lines) gives new
// field objects; columns over fields that look the same stay as they are, with what was set
// on them, and nothing is laid out again.
TEST(GridModel, AReopenWithTheSameFieldsKeepsTheColumns) {
    GridFixture f(10);
    ASSERT_TRUE(f.Show());
    // The pointer is kept to check identity later: the same column object has to survive the
    // reopen, not an equal one.
    TRxColumn* name = f.grid.Columns().at(1);
    name->ButtonStyle = cbsEllipsis;
    f.grid.horizontalHeader()->resizeSection(1, 150);
    QSignalSpy resets(f.grid.Model(), &QAbstractItemModel::modelReset);
    // The change runs after Open, because it must act on the new field objects, and before the
    // controls are enabled again, so the grid meets the close, open, change and move as one step.
    // Record 3 becomes row 2.
    const auto reopen = [&f](const std::function<void()>& change) {
        f.table.WithControlsDisabled([&] {
            f.table.Close();
            f.table.Open();
            change();
            f.table.SetRecNo(3);
        });
    };
    reopen([] {});
    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(f.grid.Columns().size(), 3);
    EXPECT_EQ(f.grid.Columns().at(1), name);
    EXPECT_EQ(name->ButtonStyle, cbsEllipsis);
    // The lookup happens after the reopen, so this shows that the kept column now points to the
    // new field object.
    EXPECT_EQ(name->Field(), f.table.FieldByName(QStringLiteral("NAME")));
    EXPECT_EQ(f.grid.columnWidth(1), 150);
    EXPECT_EQ(f.Text(2, 1), GridTable::Name(3));
    EXPECT_EQ(f.grid.currentIndex().row(), 2);

    // A field that shows wider is laid out again on the same columns.
    reopen([&f] { f.table.FieldByName(QStringLiteral("ID"))->SetDisplayWidth(40); });
    // The spy counts over all reopens so far: none from the first, one from the wider field.
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(f.grid.Columns().at(1), name);
    EXPECT_GE(f.grid.columnWidth(0), 40 * TRxColumn::CharWidth());

    // A field hidden meanwhile gives other columns.
    reopen([&f] { f.table.FieldByName(QStringLiteral("ACTIVE"))->SetVisible(false); });
    // ID and NAME remain, so NAME is still column 1 for the text check below.
    EXPECT_EQ(f.grid.Columns().size(), 2);
    EXPECT_EQ(f.Text(2, 1), GridTable::Name(3));
}

TEST(GridModel, InsertCancelAndPostThroughTheKeys) {
    GridFixture f(10);
    ASSERT_TRUE(f.Show());
    f.Click(2, 0);
    QTest::keyClick(&f.grid, Qt::Key_Insert);
    ASSERT_EQ(f.table.State(), dsInsert);
    // The record being inserted counts as a row before it is posted: 10 stored plus 1.
    EXPECT_EQ(f.Rows(), 11);
    EXPECT_EQ(f.grid.currentIndex().row(), 2);
    EXPECT_EQ(f.Text(2, 1), QString());
    EXPECT_EQ(f.Text(3, 1), GridTable::Name(3)) << "stored rows one line lower";
    QTest::keyClick(&f.grid, Qt::Key_Escape);
    EXPECT_EQ(f.table.State(), dsBrowse);
    EXPECT_EQ(f.Rows(), 10);
    EXPECT_EQ(f.Text(2, 1), GridTable::Name(3));
    // The row is compared with the table's own, since it is the table that decides where the
    // cursor lands after a cancel.
    EXPECT_EQ(f.grid.currentIndex().row(), f.table.CurrentRow());

    f.Click(2, 0);
    QTest::keyClick(&f.grid, Qt::Key_Insert);
    f.table.FieldByName(QStringLiteral("ID"))->SetAsInteger(99);
    f.table.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Nuevo"));
    EXPECT_EQ(f.Text(2, 1), QStringLiteral("Nuevo"));
    // Down leaves a record with entered values, so it is posted, and the cursor goes on to the
    // next one. The order is now 1, 2, 99, 3, which is why Id() gives 3 below.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    EXPECT_EQ(f.table.State(), dsBrowse);
    EXPECT_EQ(f.Rows(), 11);
    EXPECT_EQ(f.Text(2, 1), QStringLiteral("Nuevo")) << "posted where the table put it";
    EXPECT_EQ(f.table.Id(), 3);
}

TEST(GridModel, DownPastTheLastRowAppendsAndUpCancelsTheUntouchedRecord) {
    GridFixture f(5);
    ASSERT_TRUE(f.Show());
    QTest::keyClick(&f.grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    ASSERT_EQ(f.table.State(), dsInsert);
    EXPECT_EQ(f.Rows(), 6);
    EXPECT_EQ(f.grid.currentIndex().row(), 5);
    // Nothing was entered in the appended record, so Up drops it instead of posting an empty row.
    QTest::keyClick(&f.grid, Qt::Key_Up);
    EXPECT_EQ(f.table.State(), dsBrowse);
    EXPECT_EQ(f.Rows(), 5);
    EXPECT_EQ(f.grid.currentIndex().row(), 4);
}

TEST(GridModel, DisableInsertKeepsInsertAndDownFromAddingARecord) {
    GridFixture f(5);
    // The flag is added to the present options, so the others, dgEditing among them, stay set.
    f.grid.SetOptions(f.grid.Options() | dgDisableInsert);
    ASSERT_TRUE(f.Show());
    f.Click(2, 0);
    QTest::keyClick(&f.grid, Qt::Key_Insert);
    EXPECT_EQ(f.table.State(), dsBrowse);
    QTest::keyClick(&f.grid, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    EXPECT_EQ(f.table.State(), dsBrowse);
    EXPECT_EQ(f.Rows(), 5);
    EXPECT_EQ(f.grid.currentIndex().row(), 4);
    // Editing the rows stays possible.
    EXPECT_TRUE(f.grid.HasOption(dgEditing));
}

TEST(GridModel, CtrlDeleteAsksFirst) {
    GridFixture f(5);
    ASSERT_TRUE(f.Show());
    CaughtErrors caught;
    f.Click(1, 0);
    // No answer has been set yet and the question counts as declined, so all 5 rows stay.
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(caught.Questions(), QStringList{QStringLiteral("¿Eliminar el registro?")});
    EXPECT_EQ(f.Rows(), 5);
    caught.SetAnswer(true);
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(f.Rows(), 4);
    // Record 2 is gone, so row 1 shows record 3.
    EXPECT_EQ(f.Text(1, 1), GridTable::Name(3));
    EXPECT_EQ(f.grid.currentIndex().row(), f.table.CurrentRow());
}

TEST(GridModel, ARefusedValueReachesTheHookAndKeepsItsEditor) {
    GridFixture f(5);
    ASSERT_TRUE(f.Show());
    CaughtErrors caught;
    f.Click(0, 0);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    // QPointer becomes null if the editor is deleted, so the check after the commit can tell a
    // closed editor from an open one.
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits queued
    ASSERT_EQ(caught.Errors().size(), 1);
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(editor->text(), QStringLiteral("abc"));
    // The refused text never reached the record, which keeps its seeded id.
    EXPECT_EQ(f.table.Id(), 1);
}

TEST(GridModel, SelectedRowsGiveBookmarksOfTheMarkedRecords) {
    GridFixture f(20);
    ASSERT_TRUE(f.Show());
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    for (int row : {2, 5, 9})
        f.Click(row, 0, Qt::ControlModifier);
    TBookmarkList& marked = f.grid.SelectedRows();
    ASSERT_EQ(marked.Count(), 3);
    QList<int> ids;
    for (int i = 0; i < marked.Count(); ++i) {
        // Going to a bookmark moves the cursor but must not clear the marks, or the loop would end
        // early. Rows 2, 5 and 9 give ids 3, 6 and 10.
        f.table.GotoBookmark(marked.Items(i));
        ids.append(f.table.Id());
    }
    EXPECT_EQ(ids, (QList<int>{3, 6, 10}));
    // The loop ended on record 10, which is one of the marked ones.
    EXPECT_TRUE(marked.CurrentRowSelected());
    marked.Clear();
    EXPECT_EQ(marked.Count(), 0);
}

TEST(GridModel, CheckBoxImageAndDefaultColumns) {
    GridFixture f(4);
    ASSERT_TRUE(f.Show());
    EXPECT_EQ(f.grid.Columns().size(), 3) << "one per visible field";
    TImageList images;
    QPixmap yes(12, 12), no(12, 12);
    yes.fill(Qt::green);
    no.fill(Qt::red);
    // The order of adding gives the image index and must match KeyList below: "S" is first and
    // green, "N" second and red.
    images.Add(yes);
    images.Add(no);
    // Columns added by hand take the place of the default ones, so NAME is 0, the check box 1 and
    // the image 2.
    f.grid.AddColumn(QStringLiteral("NAME"));
    TRxColumn* check = f.grid.AddColumn(QStringLiteral("ACTIVE"));
    check->ButtonStyle = cbsCheckBox;
    check->ValueChecked = QStringLiteral("S");
    check->ValueUnchecked = QStringLiteral("N");
    TRxColumn* image = f.grid.AddColumn(QStringLiteral("ACTIVE"));
    image->ImageList = &images;
    image->KeyList = {QStringLiteral("S"), QStringLiteral("N")};
    // The column members are assigned directly, so the grid is told here, once they are all set
    // and before the model is read.
    f.grid.ColumnsChanged();
    TDataSetTableModel* model = f.grid.Model();
    EXPECT_EQ(model->index(0, 1).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(1, 1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // A check box column shows its state only, never the "N" behind it.
    EXPECT_EQ(model->index(1, 1).data().toString(), QString());
    EXPECT_EQ(
        model->index(0, 2).data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(1, 1),
        QColor(Qt::green));
    EXPECT_EQ(
        model->index(1, 2).data(Qt::DecorationRole).value<QPixmap>().toImage().pixelColor(1, 1),
        QColor(Qt::red));
    // Clicking the check box writes the unchecked value.
    f.Click(0, 1);
    // The column turns Qt::Unchecked into its ValueUnchecked, and the field gives it back without
    // a Post.
    model->setData(model->index(0, 1), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("ACTIVE"))->AsString(), QStringLiteral("N"));
}
