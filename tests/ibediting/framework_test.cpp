/*
 * Covers dataset services beyond plain editing: re-reading rows changed elsewhere by key, adding
 * conditions and orderings to a select, looking at the previous record, and re-reading after a
 * post. Changes made through RenameElsewhere are committed outside the dataset, which shows them
 * only once its refresh or select statement runs again. Names walks the whole dataset, so tests
 * set the record position after calling it when the position matters.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TFields.h"
#include "tests/ibediting/ibetest.h"
#include "tests/support/errors.h"

namespace {

// A TIBDataSet over IBE_CLIENTES with a refresh statement.
class Framework : public IBETest {
protected:
    Framework() {
        // Read committed: what another attachment commits shows at once.
        tr->Params()->AddStrings(QStringList{"read_committed", "rec_version", "nowait"});
        ds.SetDatabase(db.get());
        ds.SetTransaction(tr.get());
        ds.SelectSQL()->SetText("select ID, NOMBRE, SALDO from IBE_CLIENTES order by ID");
        ds.RefreshSQL()->SetText("select ID, NOMBRE, SALDO from IBE_CLIENTES where ID = :ID");
        ds.ModifySQL()->SetText("update IBE_CLIENTES set NOMBRE = :NOMBRE where ID = :OLD_ID");
        ds.InsertSQL()->SetText("insert into IBE_CLIENTES (ID, NOMBRE) values (:ID, :NOMBRE)");
    }
    // The names of the records as the dataset holds them, in order.
    QStringList Names() {
        // The walk also reads every record into the cache and leaves the cursor at the end.
        QStringList names;
        for (ds.First(); !ds.Eof(); ds.Next())
            names << ds.FieldByName("NOMBRE")->AsString();
        return names;
    }
    // Another workstation renames a client and commits.
    void RenameElsewhere(int id, const QString& name) {
        ExecElsewhere(QStringLiteral("update IBE_CLIENTES set NOMBRE = '%1' where ID = %2")
                          .arg(name)
                          .arg(id));
    }
    TIBDataSet ds;
};

// ---- refresh key lists

TEST_F(Framework, ChangedRowsAreReReadByTheirKeys) {
    ds.Open();
    ASSERT_EQ(Names(), (QStringList{"Ana", "Bruno", "Carla", "Diego"}));
    RenameElsewhere(2, "Bea");
    RenameElsewhere(3, "Cora");

    EXPECT_TRUE(ds.AddRefreshKeyList("ID=2"));
    // A key list already waiting is not added twice.
    EXPECT_FALSE(ds.AddRefreshKeyList("ID=2"));
    ds.SetRecNo(4);
    // Only client 2 was registered, so Carla keeps her old name in the cache although Cora is
    // already committed.
    EXPECT_TRUE(ds.RefreshChangedRecords());
    EXPECT_TRUE(ds.RefreshKeyLists().IsEmpty());
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_EQ(Names(), (QStringList{"Ana", "Bea", "Carla", "Diego"}));

    // The empty key list is every record.
    ds.SetRecNo(3);
    EXPECT_TRUE(ds.AddRefreshKeyList(""));
    EXPECT_TRUE(ds.RefreshChangedRecords());
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), "Cora");
}

TEST_F(Framework, KeysNoRecordHasChangeNothing) {
    ds.Open();
    EXPECT_FALSE(ds.RefreshChangedRecords()); // nothing registered
    ds.AddRefreshKeyList("ID=9");
    // False means no record was re-read, yet the waiting list is emptied all the same.
    EXPECT_FALSE(ds.RefreshChangedRecords());
    EXPECT_TRUE(ds.RefreshKeyLists().IsEmpty());
}

TEST_F(Framework, WithoutARefreshStatementTheSelectRunsAgain) {
    const TStringList none;
    ds.SetRefreshSQL(none);
    ds.Open();
    // The select runs anew, and the cursor has to come back to this record number.
    ds.SetRecNo(2);
    RenameElsewhere(2, "Beto");
    ds.AddRefreshKeyList("ID=2");
    EXPECT_TRUE(ds.RefreshChangedRecords());
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), "Beto");
}

// ---- WHERE and ORDER BY additions

TEST_F(Framework, AnAdditionKeepsTheParameterValues) {
    ds.SelectSQL()->SetText("select ID, NOMBRE, SALDO from IBE_CLIENTES where ID >= :DESDE");
    ds.ParamByName("DESDE")->SetAsLong(2);
    ds.Open();
    // ID >= 2 gives Bruno, Carla and Diego; the added condition drops Bruno, and DESDE is still 2
    // afterwards.
    EXPECT_TRUE(ds.SetParsedSQLPart(0, "USR", false, "SALDO > 0"));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.ParamByName("DESDE")->AsLong(), 2);
    EXPECT_EQ(Names(), (QStringList{"Carla", "Diego"}));

    EXPECT_TRUE(ds.SetParsedSQLPart(1, "USR", true, "NOMBRE desc"));
    EXPECT_EQ(Names(), (QStringList{"Diego", "Carla"}));
    // Empty text removes the condition named USR; the ordering added under the same name is a
    // separate part and stays, so Bruno returns in last place.
    EXPECT_TRUE(ds.SetParsedSQLPart(0, "USR", false, ""));
    EXPECT_EQ(Names(), (QStringList{"Diego", "Carla", "Bruno"}));
}

TEST_F(Framework, AnAdditionThatCannotBePreparedIsUndone) {
    ds.SelectSQL()->SetText("select ID, NOMBRE, SALDO from IBE_CLIENTES where ID >= :DESDE");
    ds.ParamByName("DESDE")->SetAsLong(3);
    ds.Open();
    EXPECT_TRUE(ds.SetParsedSQLPart(0, "USR", false, "SALDO > 5"));
    // The same name would replace SALDO > 5; as the new text cannot be prepared, the call returns
    // false and Carla is still the only row from 3 upwards.
    EXPECT_FALSE(ds.SetParsedSQLPart(0, "USR", false, "NO_SUCH_COLUMN = 1"));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.ParamByName("DESDE")->AsLong(), 3);
    EXPECT_EQ(Names(), (QStringList{"Carla"})); // the previous addition stands
}

TEST_F(Framework, AnAdditionNeedsASelect) {
    ds.SelectSQL()->SetText("execute procedure NO_SUCH");
    EXPECT_FALSE(ds.SetParsedSQLPart(0, "USR", false, "X = 1"));
}

// ---- the previous record's value

TEST_F(Framework, PreviousRecordValue) {
    ds.Open();
    QVariant value;
    ds.GetPreviousRecordValue(ds.FieldByName("NOMBRE"), value);
    EXPECT_FALSE(value.isValid()); // the first record has none

    ds.SetRecNo(3);
    ds.GetPreviousRecordValue(ds.FieldByName("NOMBRE"), value);
    EXPECT_EQ(value.toString(), "Bruno");

    ds.Insert(); // before Carla
    // An insert takes the record before its place, here Bruno, not the Carla it was begun on.
    ds.GetPreviousRecordValue(ds.FieldByName("NOMBRE"), value);
    EXPECT_EQ(value.toString(), "Bruno");
    ds.Cancel();

    ds.SetRecNo(2);
    ds.Append(); // begun on Bruno
    // An append takes the record it was begun on, not the last one, which is Diego.
    ds.GetPreviousRecordValue(ds.FieldByName("NOMBRE"), value);
    EXPECT_EQ(value.toString(), "Bruno");
    ds.Cancel();

    ds.First();
    ds.Append(); // begun on the first record: nothing, as an insert there
    ds.GetPreviousRecordValue(ds.FieldByName("NOMBRE"), value);
    // value held Bruno before this call, so it is cleared rather than left alone.
    EXPECT_FALSE(value.isValid());
    ds.Cancel();
}

// ---- refresh after post

// Columns that all have defaults do not ask for a re-read; ForcedRefresh does.
TEST_F(Framework, ForcedRefreshReReadsEveryPost) {
    ds.SelectSQL()->SetText("select CIUDAD, SALDO, RDB$DB_KEY as IB_INTERNAL_DBKEY "
                            "from IBE_CLIENTES order by ID");
    ds.RefreshSQL()->SetText(
        "select SALDO from IBE_CLIENTES where RDB$DB_KEY = :IB_INTERNAL_DBKEY");
    // Adding 1 makes the stored value differ from the typed one, which shows whether a post was
    // re-read: 20 stays 20 in the field while the table has 21, and with ForcedRefresh 30 becomes
    // 31.
    ds.ModifySQL()->SetText(
        "update IBE_CLIENTES set SALDO = :SALDO + 1 where RDB$DB_KEY = :IB_INTERNAL_DBKEY");
    ds.Open();
    ASSERT_FALSE(ds.NeedsRefresh());
    ds.Edit();
    ds.FieldByName("SALDO")->SetAsInteger(20);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("SALDO")->AsInteger(), 20);

    ds.SetForcedRefresh(true);
    ds.Edit();
    ds.FieldByName("SALDO")->SetAsInteger(30);
    ds.Post();
    EXPECT_EQ(ds.FieldByName("SALDO")->AsInteger(), 31);
    EXPECT_EQ(ds.FieldByName("CIUDAD")->AsString(), "Bogotá"); // not in the refresh row
}

TEST_F(Framework, RecordModifiedSetsTheFlag) {
    ds.Open();
    ds.Edit();
    EXPECT_FALSE(ds.Modified());
    // Sets or clears the flag directly, with no field changed.
    ds.RecordModified(true);
    EXPECT_TRUE(ds.Modified());
    ds.RecordModified(false);
    EXPECT_FALSE(ds.Modified());
    ds.Cancel();
}

} // namespace
