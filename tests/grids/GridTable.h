#pragma once

// A memory table for the grid tests: ID integer, NAME string(30) "Nombre <i>", ACTIVE
// "S" for odd ids and "N" for even ones, seeded with `rows` records at every open. Counts
// the rows read by index.

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/grids/TRxDBGrid.h"
#include "tests/support/widgets/widgettest.h"

#include <QTest>

class GridTable : public TRxMemoryData {
public:
    explicit GridTable(int rows) : rows_(rows) {
        FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
        FieldDefs().Add(QStringLiteral("ACTIVE"), ftString, 1);
    }
    ~GridTable() override { Close(); }

    int rowReads = 0;

    static QString Name(int id) { return QStringLiteral("Nombre %1").arg(id); }
    int Id() { return FieldByName(QStringLiteral("ID"))->AsInteger(); }

protected:
    bool GetRow(int row, TRecordBuffer buffer) override {
        ++rowReads;
        return TRxMemoryData::GetRow(row, buffer);
    }
    void InternalOpen() override {
        TRxMemoryData::InternalOpen();
        TRecordBuffer buffer = AcquireBuffer();
        for (int i = 1; i <= rows_; ++i) {
            InternalInitRecord(buffer);
            SetFieldData(FieldByName(QStringLiteral("ID")), buffer, i);
            SetFieldData(FieldByName(QStringLiteral("NAME")), buffer, Name(i));
            SetFieldData(FieldByName(QStringLiteral("ACTIVE")), buffer,
                         i % 2 ? QStringLiteral("S") : QStringLiteral("N"));
            InternalAddRecord(buffer, true);
        }
        ReleaseBuffer(buffer);
    }

private:
    int rows_;
};

// A grid over a fresh table, shown and active.
struct GridFixture {
    explicit GridFixture(int rows) : table(rows) { source.SetDataSet(&table); }

    GridTable table;
    TDataSource source;
    TRxDBGrid grid;

    bool Show() {
        table.Open();
        grid.SetDataSource(&source);
        grid.resize(500, 300);
        return ShowActive(&grid);
    }
    QPoint CellCenter(int row, int column) { return grid.CellRect(column, row).center(); }
    void Click(int row, int column, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, CellCenter(row, column));
    }
    int Rows() { return grid.Model()->rowCount(); }
    QString Text(int row, int column) { return grid.Model()->index(row, column).data().toString(); }
};
