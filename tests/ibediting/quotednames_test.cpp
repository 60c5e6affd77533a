/*
 * Edits a table with lower-case names through TIBTable, which builds its own statements, and
 * through TIBDataSet, which is given them, and compares the stored rows. Both run the same steps
 * in EditInsertDelete and must end with the same rows. The last test uses update statements with a
 * parameter that matches no column and expects Post to raise and the table to stay as it was.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TFields.h"
#include "tests/ibediting/ibetest.h"
#include "tests/support/errors.h"

namespace {

// A dialect-3 table whose table and column names are lower case: its statements name their
// parameters quoted (:"id"), and every one must carry the user's value.
class QuotedNames : public IBETest {
protected:
    // The rows as another connection reads them once ours has committed.
    QString Rows() {
        if (tr->InTransaction())
            tr->Commit();
        // Joins the rows in key order into one text such as 1=a,2=b,3=c. LIST returns a blob,
        // hence the cast to a varchar.
        return testDb.Scalar(R"(select cast(list(r, ',') as varchar(100)) from (select "id" )"
                             R"(|| '=' || "txt" as r from "ibe_hd_lower" order by "id"))");
    }
    // Starting from 1=a,2=b,3=c, record 2 becomes z, 4=d is added and the first record is deleted,
    // which leaves 2=z,3=c,4=d. After the delete the dataset stands on ID 2, where Refresh must
    // still read the z written before.
    void EditInsertDelete(TDataSet& ds) {
        ds.Open();
        ds.SetRecNo(2);
        ds.Edit();
        ds.FieldByName("txt")->SetAsString("z");
        ds.Post();
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(4);
        ds.FieldByName("txt")->SetAsString("d");
        ds.Post();
        ds.First();
        ds.Delete();
        ds.Refresh();
        EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 2);
        EXPECT_EQ(ds.FieldByName("txt")->AsString(), "z");
    }
};

TEST_F(QuotedNames, TheTableWritesExactlyTheUsersValues) {
    TIBTable t;
    t.SetDatabase(db.get());
    t.SetTransaction(tr.get());
    t.SetTableName("ibe_hd_lower");
    EditInsertDelete(t);
    EXPECT_EQ(Rows(), "2=z,3=c,4=d");
}

TEST_F(QuotedNames, TheDataSetWritesExactlyTheUsersValues) {
    TIBDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    ds.SelectSQL()->SetText(R"(select "id", "txt" from "ibe_hd_lower" order by "id")");
    // The OLD_ prefix takes the value the field had before the edit, so the row is found by the
    // key it is stored under.
    ds.ModifySQL()->SetText(R"(update "ibe_hd_lower" set "txt" = :"txt" where "id" = :"OLD_id")");
    ds.InsertSQL()->SetText(R"(insert into "ibe_hd_lower" ("id", "txt") values (:"id", :"txt"))");
    ds.DeleteSQL()->SetText(R"(delete from "ibe_hd_lower" where "id" = :"OLD_id")");
    ds.RefreshSQL()->SetText(R"(select "id", "txt" from "ibe_hd_lower" where "id" = :"id")");
    EditInsertDelete(ds);
    EXPECT_EQ(Rows(), "2=z,3=c,4=d");
}

// A parameter that names no column would be sent with whatever it held before.
TEST_F(QuotedNames, AParameterThatNamesNoColumnIsRefusedBeforeAnythingIsSent) {
    TIBDataSet ds;
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    ds.SelectSQL()->SetText(R"(select "id", "txt" from "ibe_hd_lower" order by "id")");
    // The unknown name stands in turn in the set list, unquoted in the where clause, and behind
    // NEW_ and OLD_. An unquoted name is folded to upper case, so clave is reported as CLAVE, and
    // the message keeps the prefix.
    const struct {
        const char* modify;
        const char* missing;
    } cases[] = {
        {R"(update "ibe_hd_lower" set "txt" = :"texto" where "id" = :"id")", "texto"},
        {R"(update "ibe_hd_lower" set "txt" = :"txt" where "id" = :clave)", "CLAVE"},
        {R"(update "ibe_hd_lower" set "txt" = :"NEW_t" where "id" = :"OLD_id")", "NEW_t"},
        {R"(update "ibe_hd_lower" set "txt" = :"txt" where "id" = :"OLD_clave")", "OLD_clave"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modify);
        ds.ModifySQL()->SetText(c.modify);
        ds.Open();
        ds.Edit();
        ds.FieldByName("txt")->SetAsString("z");
        EXPECT_EQ(ErrorOf<EIBClientError>([&] { ds.Post(); }),
                  QStringLiteral("Field \"%1\" not found").arg(c.missing));
        // Drops the edit that the failed Post left pending, so that the next case starts from a
        // closed dataset without changes.
        ds.Cancel();
        ds.Close();
    }
    EXPECT_EQ(Rows(), "1=a,2=b,3=c");
}

} // namespace
