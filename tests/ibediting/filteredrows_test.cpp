/*
 * Checks that the row index used for reading by row number stays true to the filter while records
 * are inserted, edited, deleted, refreshed or reverted. After each step ExpectRowsMatchAWalk reads
 * the rows through row scopes, walks the same dataset with the cursor, and compares the two lists,
 * the current row and the total. Tests adjust recordCount by hand first, because the total also
 * counts records the filter hides.
 */
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TFields.h"
#include "tests/ibediting/ibetest.h"

#include <algorithm>
#include <vector>

namespace {

// A dataset over IBE_CLIENTES whose filter hides every name starting with "x": the rows a
// grid reads (kept in an index) must match a walk with the cursor after every change.
class FilteredRows : public IBETest {
protected:
    FilteredRows() {
        // Adds IDs 10 to 29: ten even ones named 'par' and ten odd ones the filter hides. With the
        // four clients already there that makes 24 records, 14 of them visible.
        ExecElsewhere("execute block as declare i int = 10; begin while (i < 30) do begin "
                      "insert into IBE_CLIENTES (ID, CODIGO, NOMBRE) values (:i, 'K', "
                      "iif(mod(:i, 2) = 0, 'par', 'x-impar')); i = i + 1; end end");
        ds.SetDatabase(db.get());
        ds.SetTransaction(tr.get());
        ds.SelectSQL()->SetText("select ID, NOMBRE from IBE_CLIENTES order by ID");
        ds.InsertSQL()->SetText("insert into IBE_CLIENTES (ID, CODIGO, NOMBRE) "
                                "values (:ID, 'K', :NOMBRE)");
        ds.ModifySQL()->SetText("update IBE_CLIENTES set NOMBRE = :NOMBRE where ID = :OLD_ID");
        ds.DeleteSQL()->SetText("delete from IBE_CLIENTES where ID = :OLD_ID");
        ds.RefreshSQL()->SetText("select ID, NOMBRE from IBE_CLIENTES where ID = :ID");
        ds.SetOnFilterRecord([](TDataSet* d, bool& accept) {
            accept = !d->FieldByName("NOMBRE")->AsString().startsWith('x');
        });
        ds.SetFiltered(true);
    }

    int Id() { return ds.FieldByName("ID")->AsInteger(); }

    void Go(int id) { ASSERT_TRUE(ds.Locate("ID", id)) << id; }

    void Append(int id, const QString& name) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(id);
        ds.FieldByName("NOMBRE")->SetAsString(name);
        ds.Post();
    }

    void Rename(int id, const QString& name) {
        Go(id);
        ds.Edit();
        ds.FieldByName("NOMBRE")->SetAsString(name);
        ds.Post();
    }

    // Rows read through row scopes (before anything walks), the current row and the
    // bookmark, all against a walk from the first record.
    void ExpectRowsMatchAWalk(const char* step) {
        SCOPED_TRACE(step);
        // All of this is taken before the walk moves the cursor; an empty dataset has no ID to
        // compare, hence -1.
        const bool onRecord = !ds.IsEmpty();
        const TBookmark here = ds.GetBookmark();
        const int recNo = ds.RecNo();
        const int current = onRecord ? Id() : -1;
        const int currentRow = ds.CurrentRow();
        std::vector<int> rows;
        for (int row = 0;; ++row) {
            const TRowScope scope(&ds, row);
            if (!scope.Valid())
                break;
            rows.push_back(ds.FieldByName("ID")->AsInteger());
        }
        const int fetchedRows = ds.FetchedRowCount();

        std::vector<int> walked;
        for (ds.First(); !ds.Eof(); ds.Next())
            walked.push_back(Id());
        EXPECT_EQ(rows, walked);
        EXPECT_EQ(fetchedRows, static_cast<int>(walked.size()));
        if (onRecord) {
            const auto at = std::find(walked.begin(), walked.end(), current);
            // CurrentRow counts visible rows from zero: on ID 12 just after opening, the rows
            // before it are 1, 2, 3, 4 and 10, so it is 5.
            EXPECT_EQ(currentRow, at - walked.begin());
        }
        EXPECT_EQ(ds.RecordCount(), recordCount);
        // The walk ended past the last record, so the caller's position is put back for its next
        // step.
        ds.GotoBookmark(here);
        EXPECT_EQ(ds.RecNo(), recNo);
        if (onRecord) {
            EXPECT_EQ(Id(), current);
        }
    }

    TIBDataSet ds;
    int recordCount = 24; // records cached and not deleted, hidden by the filter or not
};

TEST_F(FilteredRows, RowsFollowRecordsLeavingAndEnteringTheFilter) {
    ds.Open();
    Go(12);
    ExpectRowsMatchAWalk("opened");

    Append(40, "nuevo");
    Append(41, "x-oculto");
    // Both new records are counted, though only 40 passes the filter.
    recordCount += 2;
    ExpectRowsMatchAWalk("inserted");

    Rename(14, "x-editado");
    // Record 14 is hidden now, so the check starts from a visible one.
    Go(16);
    ExpectRowsMatchAWalk("edited out of the filter");

    ds.Delete();
    --recordCount;
    ExpectRowsMatchAWalk("deleted");

    // The row is changed behind the dataset's back; its cache keeps the old name until Refresh.
    // recordCount stays, as a hidden record is not a deleted one.
    TIBSQL update;
    update.SetDatabase(db.get());
    update.SetTransaction(tr.get());
    update.SQL()->SetText("update IBE_CLIENTES set NOMBRE = 'x-fuera' where ID = 18");
    update.ExecQuery();
    Go(18);
    ds.Refresh();
    ExpectRowsMatchAWalk("refreshed out of the filter");
}

TEST_F(FilteredRows, CancelledCachedChangesBringRecordsBack) {
    ds.SetCachedUpdates(true);
    ds.Open();
    Rename(12, "x-cambiado");
    Rename(20, "x-cambiado");
    Append(40, "x-nuevo");
    ++recordCount;
    Go(22);
    ExpectRowsMatchAWalk("changed in the cache");

    ds.CancelUpdates();
    // The cached insert is gone, while 12 and 20 have their old names and are visible again.
    --recordCount;
    ExpectRowsMatchAWalk("changes cancelled");
}

} // namespace
