#include "platform/grids/TStringGrid.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

// Row 0 is the titles and column 0, when fixed, the row labels; both stay out of the
// editable cells.
TEST(StringGrid, CellsAddressTitlesRowLabelsAndData) {
    TStringGrid grid;
    grid.SetFixedCols(1);
    grid.SetColCount(3);
    grid.SetRowCount(3);
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 2);
    grid.SetCells(1, 0, QStringLiteral("Filtro"));
    grid.SetCells(0, 2, QStringLiteral("Nombre"));
    grid.SetCells(2, 2, QStringLiteral("x"));
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("Filtro"));
    EXPECT_EQ(grid.verticalHeaderItem(1)->text(), QStringLiteral("Nombre"));
    EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("x"));
    EXPECT_EQ(grid.Cells(0, 2), QStringLiteral("Nombre"));
    EXPECT_EQ(grid.Cells(1, 1), QString());
    grid.SetColHidden(2, true);
    EXPECT_TRUE(grid.ColHidden(2));
    EXPECT_FALSE(grid.ColHidden(0));
}

// An edit validates, stores, then reports; the validation may change the text; an edit that
// changes nothing runs nothing; programmatic texts run no event.
TEST(StringGrid, EditsRunTheirEventsInOrder) {
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    QStringList log;
    grid.OnValidateEntry = [&](int col, int row, const QString& old, QString& value) {
        log << QStringLiteral("validate %1,%2 '%3'->'%4'").arg(col).arg(row).arg(old, value);
        value = value.trimmed();
    };
    grid.OnSetEditText = [&](int col, int row, const QString& text) {
        log << QStringLiteral("set %1,%2 '%3' stored '%4'")
                   .arg(col)
                   .arg(row)
                   .arg(text, grid.Cells(col, row));
    };
    grid.SetCells(1, 1, QStringLiteral("a"));
    grid.EditCell(1, 1, QStringLiteral(" b "));
    grid.EditCell(1, 1, QStringLiteral("b"));
    EXPECT_EQ(log, QStringList({"validate 1,1 'a'->' b '", "set 1,1 'b' stored 'b'"}));
}

// The pick list's editor tells which of two equal entries was chosen.
TEST(StringGrid, APickListEditorRemembersTheEntryChosen) {
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    grid.SetPickList(0,
                     {QStringLiteral("Nombre"), QStringLiteral("Nombre"), QStringLiteral("Otro")});
    grid.show();
    grid.setCurrentCell(0, 0);
    grid.edit(grid.model()->index(0, 0));
    auto* combo = grid.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    combo->setCurrentIndex(1);
    grid.setCurrentCell(0, 1); // leaving the cell commits it
    EXPECT_EQ(grid.Cells(0, 1), QStringLiteral("Nombre"));
    EXPECT_EQ(grid.PickIndex(0, 1), 1);
    grid.EditCell(0, 1, QStringLiteral("Nombre"));
    EXPECT_EQ(grid.PickIndex(0, 1), -1);
}
