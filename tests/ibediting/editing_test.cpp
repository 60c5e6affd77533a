/*
 * Drives a dataset with hand-written statements against a real database and compares two views of
 * a change: what the fields and cache show, and what a separate query finds in the table. Post and
 * Delete run the matching statement at once, unless cached updates are on, when changes wait in
 * the cache. After a post the refresh statement can read the row back, which is how values set by
 * a trigger reach the fields. The last test needs no database and checks which settings can be
 * reached by name.
 */
#include "base/properties.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TFields.h"
#include "tests/ibediting/ibetest.h"
#include "tests/support/errors.h"

namespace {

// A TIBDataSet over IBE_CLIENTES with hand-written statements.
class Editing : public IBETest {
protected:
    // A parameter named after a column takes the field's new value, and the OLD_ prefix takes the
    // value from before the edit. VERSION is selected but not written by the insert or the update,
    // so a change in it comes from the database.
    Editing() {
        ds.SetDatabase(db.get());
        ds.SetTransaction(tr.get());
        ds.SelectSQL()->SetText(
            "select ID, CODIGO, NOMBRE, SALDO, ALTA, NOTAS, VERSION from IBE_CLIENTES order by ID");
        ds.InsertSQL()->SetText("insert into IBE_CLIENTES (ID, CODIGO, NOMBRE, SALDO, ALTA, NOTAS) "
                                "values (:ID, :CODIGO, :NOMBRE, :SALDO, :ALTA, :NOTAS)");
        ds.ModifySQL()->SetText("update IBE_CLIENTES set ID = :ID, CODIGO = :CODIGO, NOMBRE = "
                                ":NOMBRE, SALDO = :SALDO, ALTA = :ALTA, NOTAS = :NOTAS "
                                "where ID = :OLD_ID");
        ds.DeleteSQL()->SetText("delete from IBE_CLIENTES where ID = :OLD_ID");
        ds.RefreshSQL()->SetText("select ID, CODIGO, NOMBRE, SALDO, ALTA, NOTAS, VERSION "
                                 "from IBE_CLIENTES where ID = :ID");
    }
    // What the database holds, seen through a statement of the dataset's own transaction.
    QString Stored(const QString& select) {
        TIBSQL q;
        q.SetDatabase(db.get());
        q.SetTransaction(tr.get());
        q.SQL()->SetText(select);
        q.ExecQuery();
        const QString value =
            q.GetEOF() ? "<none>" : (q.Fields(0)->IsNull() ? "<null>" : q.Fields(0)->AsString());
        q.Close();
        return value;
    }

    TIBDataSet ds;
};

TEST_F(Editing, InsertEditDeleteRoundTrip) {
    ds.Open();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(10);
    ds.FieldByName("CODIGO")->SetAsString("E1");
    ds.FieldByName("NOMBRE")->SetAsString("Elena");
    ds.FieldByName("SALDO")->SetAsFloat(12.34);
    ds.Post();
    EXPECT_EQ(Stored("select NOMBRE from IBE_CLIENTES where ID = 10"), "Elena");
    // The number's text form uses a decimal comma here.
    EXPECT_EQ(Stored("select SALDO from IBE_CLIENTES where ID = 10"), "12,34");
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 10);

    // The key itself changes: OLD_ID addresses the row as it was.
    ds.Edit();
    ds.FieldByName("ID")->SetAsInteger(11);
    ds.FieldByName("NOMBRE")->SetAsString("Elena M.");
    ds.Post();
    EXPECT_EQ(Stored("select NOMBRE from IBE_CLIENTES where ID = 11"), "Elena M.");
    EXPECT_EQ(Stored("select count(*) from IBE_CLIENTES where ID = 10"), "0");

    ds.Delete();
    EXPECT_EQ(Stored("select count(*) from IBE_CLIENTES where ID = 11"), "0");
    // Last reads the remaining rows into the cache before they are counted: four at the start, one
    // added, one deleted.
    ds.Last();
    EXPECT_EQ(ds.RecordCount(), 4);
}

// The generator fills the key when the record is made or only when it is posted; a key
// the user typed is kept.
TEST_F(Editing, TheGeneratorFillsANullKeyWhenItsEventComes) {
    TIBGenerator* gen = ds.GeneratorField();
    gen->SetGenerator("IBE_GEN_CLIENTES");
    gen->SetField("ID");
    struct Case {
        TIBGeneratorApplyOnEvent event;
        int typed; // 0: none
        const char* onNew;
        const char* posted;
    } cases[] = {
        {gaeOnNewRecord, 0, "101", "101"},
        {gaeOnPostRecord, 0, "<null>", "102"},
        {gaeOnPostRecord, 50, "<null>", "50"},
    };
    // The cases share one open dataset and one generator, so their order matters: the first draws
    // 101, the second 102, and the third keeps the typed 50.
    ds.Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posted);
        gen->SetApplyOnEvent(c.event);
        ds.Append();
        TField* id = ds.FieldByName("ID");
        // gaeOnNewRecord has filled the key by now; gaeOnPostRecord leaves it null until Post.
        EXPECT_EQ(id->IsNull() ? QString("<null>") : id->AsString(), c.onNew);
        if (c.typed)
            id->SetAsInteger(c.typed);
        ds.FieldByName("NOMBRE")->SetAsString("Nuevo");
        ds.FieldByName("SALDO")->SetAsFloat(0);
        ds.Post();
        EXPECT_EQ(id->AsString(), c.posted);
        EXPECT_EQ(Stored(QString("select NOMBRE from IBE_CLIENTES where ID = %1").arg(c.posted)),
                  "Nuevo");
    }
}

TEST_F(Editing, EmptyTextIsNullUnlessTheFieldSaysOtherwise) {
    ds.Open();
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("");
    ds.Post();
    EXPECT_EQ(Stored("select NOMBRE from IBE_CLIENTES where ID = 1"), "<null>");

    // The setting belongs to the field object and takes effect on the next edit, with no
    // reopening.
    qobject_cast<TIBStringField*>(ds.FieldByName("NOMBRE"))->SetEmptyStrIsNull(false);
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("");
    ds.Post();
    // A null would come back as "<null>|"; a stored empty string leaves only the bar.
    EXPECT_EQ(Stored("select coalesce(NOMBRE, '<null>') || '|' from IBE_CLIENTES where ID = 1"),
              "|");
}

TEST_F(Editing, ValuesATriggerSetAreReadBackAfterPost) {
    ds.Open();
    ASSERT_EQ(ds.FieldByName("VERSION")->AsInteger(), 1);
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("Ana María");
    ds.Post();
    // No assignment here touches VERSION, so the 2 shows that Post ran the refresh statement and
    // stored its row.
    EXPECT_EQ(ds.FieldByName("VERSION")->AsInteger(), 2);
}

TEST_F(Editing, ARefreshThatTypesColumnsOtherwiseStoresThemInTheSelectsForm) {
    // Wider types than the select's: stored as they were, the neighbouring columns intact.
    ds.RefreshSQL()->SetText("select ID, CODIGO, NOMBRE, cast(SALDO as double precision) as "
                             "SALDO, cast(ALTA as timestamp) as ALTA, NOTAS, cast(VERSION as "
                             "bigint) as VERSION from IBE_CLIENTES where ID = :ID");
    ds.Open();
    // Kept to show that a date that comes back as a timestamp still equals the value first read.
    const TDateTime alta = ds.FieldByName("ALTA")->AsDateTime();
    ds.Edit();
    ds.FieldByName("SALDO")->SetAsFloat(12.5);
    ds.FieldByName("NOTAS")->SetAsString("Cliente desde 2024");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("VERSION")->AsInteger(), 2);
    EXPECT_EQ(ds.FieldByName("SALDO")->AsFloat(), 12.5);
    EXPECT_EQ(ds.FieldByName("ALTA")->AsDateTime(), alta);
    EXPECT_EQ(ds.FieldByName("NOTAS")->AsString(), "Cliente desde 2024");

    // A text where the select has a number cannot be stored.
    ds.RefreshSQL()->SetText("select ID, 'x' as VERSION from IBE_CLIENTES where ID = :ID");
    ds.Open();
    ds.Edit();
    // The update is valid; the error comes when Post stores the row read back, whose VERSION is
    // the text 'x'.
    ds.FieldByName("SALDO")->SetAsFloat(13);
    EXPECT_EQ(ErrorOf([&] { ds.Post(); }), IBClientErrorText(ibeInvalidDataConversion));
}

TEST_F(Editing, WithoutItsStatementEachOperationIsRefused) {
    const TStringList none;
    struct Case {
        std::function<void(TIBDataSet&)> drop;
        std::function<void(TIBDataSet&)> operation;
        const char* message;
    };
    // Each case removes one statement and then tries the operation that depends on it; the other
    // statements stay, so the message can only concern the missing one.
    const Case cases[] = {
        {[&](TIBDataSet& d) { d.SetModifySQL(none); }, [](TIBDataSet& d) { d.Edit(); },
         "Cannot update. (No update query)"},
        {[&](TIBDataSet& d) { d.SetInsertSQL(none); }, [](TIBDataSet& d) { d.Insert(); },
         "Cannot insert into dataset. (No insert query)"},
        {[&](TIBDataSet& d) { d.SetDeleteSQL(none); }, [](TIBDataSet& d) { d.Delete(); },
         "Cannot delete from dataset. (No delete query)"},
        {[&](TIBDataSet& d) { d.SetRefreshSQL(none); }, [](TIBDataSet& d) { d.Refresh(); },
         "Cannot refresh row. (No refresh query)"},
    };
    for (const Case& c : cases) {
        // A new dataset for each case, so that a statement removed in one is present in the next.
        TIBDataSet d;
        d.SetDatabase(db.get());
        d.SetTransaction(tr.get());
        for (auto [to, from] : {std::pair{d.SelectSQL(), ds.SelectSQL()},
                                {d.InsertSQL(), ds.InsertSQL()},
                                {d.ModifySQL(), ds.ModifySQL()},
                                {d.DeleteSQL(), ds.DeleteSQL()},
                                {d.RefreshSQL(), ds.RefreshSQL()}})
            to->Assign(*from);
        c.drop(d);
        d.Open();
        EXPECT_EQ(ErrorOf<EIBClientError>([&] { c.operation(d); }), c.message);
        // Edit and Insert are refused before the state changes, so the dataset is still browsing.
        EXPECT_EQ(d.State(), dsBrowse);
    }
}

TEST_F(Editing, ABlobWrittenThroughItsStreamIsStoredOnPost) {
    ds.Open();
    ds.Edit();
    {
        auto stream = ds.CreateBlobStream(ds.FieldByName("NOTAS"), bmWrite);
        stream->WriteBytes("nota larga");
    }
    EXPECT_EQ(ds.FieldByName("NOTAS")->AsString(), "nota larga");
    ds.Post();
    EXPECT_EQ(Stored("select NOTAS from IBE_CLIENTES where ID = 1"), "nota larga");

    // A stream emptied on post makes the column null.
    ds.Edit();
    // bmWrite empties the blob on opening, so nothing has to be written to clear the ten bytes
    // stored above.
    ds.CreateBlobStream(ds.FieldByName("NOTAS"), bmWrite);
    ds.Post();
    EXPECT_EQ(Stored("select NOTAS from IBE_CLIENTES where ID = 1"), "<null>");
}

TEST_F(Editing, CancelPutsTheRecordBack) {
    ds.Open();
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("Otra");
    ds.FieldByName("NOTAS")->SetAsString("memo");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), "Ana");
    EXPECT_TRUE(ds.FieldByName("NOTAS")->IsNull());
    // Append begins on the last record, so cancelling it has to lead back to ID 4 with the count
    // unchanged.
    ds.Last();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(50);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 4);
}

TEST_F(Editing, AFailingStatementLeavesTheCacheAsItWas) {
    ds.Open();
    ds.Last();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(1); // the key exists
    ds.FieldByName("SALDO")->SetAsInteger(0);
    EXPECT_THROW(ds.Post(), EIBInterBaseError);
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(ds.RecordCount(), 4);
    // The failed post left the new record open with its values, so correcting the key is enough
    // for a second Post; only then does the count go from 4 to 5.
    ds.FieldByName("ID")->SetAsInteger(60);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 5);
}

TEST_F(Editing, OldValuesOfTheEditedRecord) {
    ds.Open();
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("Nueva");
    EXPECT_EQ(ds.FieldByName("NOMBRE")->OldValue().toString(), "Ana");
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), "Nueva");
    ds.Cancel();
}

TEST_F(Editing, CachedChangesStayInTheCacheUntilUndone) {
    ds.SetCachedUpdates(true);
    ds.Open();
    // Setting the value it already has is accepted on an open dataset; a real change is refused,
    // as the end of this test shows.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { ds.SetCachedUpdates(true); }), "<no error>");
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("Ana C.");
    ds.Post();
    EXPECT_TRUE(ds.UpdatesPending());
    EXPECT_EQ(ds.UpdateStatus(), usModified);
    // The query runs in the same transaction and still finds the old name, so Post sent nothing to
    // the database.
    EXPECT_EQ(Stored("select NOMBRE from IBE_CLIENTES where ID = 1"), "Ana");

    // RevertRecord acts on the current record; CancelUpdates below drops the pending edit and
    // delete together.
    ds.RevertRecord();
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), "Ana");
    ds.Next();
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString("Bruno C.");
    ds.Post();
    ds.Delete(); // Carla
    ds.CancelUpdates();
    EXPECT_FALSE(ds.UpdatesPending());
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds.FieldByName("NOMBRE")->AsString();
    EXPECT_EQ(names, (QStringList{"Ana", "Bruno", "Carla", "Diego"}));
    ds.Close();
    ds.SetCachedUpdates(false);
    ds.Open();
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { ds.SetCachedUpdates(true); }), "Dataset open");
}

TEST_F(Editing, OnlyADifferentStatementTextClosesTheDataSet) {
    ds.Open();
    TStringList same;
    same.SetText(ds.SelectSQL()->Text());
    // Compared by text: a different list object with equal text changes nothing.
    ds.SetSelectSQL(same);
    EXPECT_TRUE(ds.Active());
    TStringList other;
    other.SetText("select ID, NOMBRE from IBE_CLIENTES");
    ds.SetSelectSQL(other);
    EXPECT_FALSE(ds.Active());
    EXPECT_FALSE(ds.Prepared());
}

// The settings the framework copies and the windows read by name are published on each
// concrete dataset; names match without regard to case.
TEST(PublishedSettings, EachDataSetPublishesItsSettings) {
    TIBDataSet dataSet;
    TIBQuery query;
    TIBTable table;
    const QStringList common{"BufferChunks", "CachedUpdates",  "UniDirectional", "Filtered",
                             "Active",       "AutoCalcFields", "ForcedRefresh",  "GridFiltered"};
    struct Case {
        TIBCustomDataSet* ds;
        QStringList own;
    } cases[] = {
        {&dataSet,
         {"SelectSQL", "InsertSQL", "ModifySQL", "DeleteSQL", "RefreshSQL", "PrintSQL",
          "GeneratorField", "ParamCheck", "DataSource"}},
        {&query, {"SQL", "Params", "GeneratorField", "ParamCheck", "DataSource", "UpdateObject"}},
        {&table, {"TableName", "ReadOnly", "IndexName", "MasterSource", "UpdateObject"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ds->metaObject()->className());
        for (const QString& name : common + c.own)
            EXPECT_TRUE(IsPublishedProp(c.ds, name)) << name.toStdString();
        // The datasets are closed and have no database, so the setters can be tried by name alone.
        // The getters confirm that the value reached the property, whatever case the name was
        // written in.
        EXPECT_TRUE(SetPropValue(c.ds, "bufferchunks", 25));
        EXPECT_EQ(c.ds->BufferChunks(), 25);
        EXPECT_TRUE(SetPropValue(c.ds, "CACHEDUPDATES", true));
        EXPECT_TRUE(c.ds->CachedUpdates());
        EXPECT_TRUE(SetPropValue(c.ds, "UniDirectional", true));
        EXPECT_TRUE(c.ds->UniDirectional());
    }
    // The named property yields the same generator object the accessor returns, not a copy.
    EXPECT_EQ(GetObjectProp(&dataSet, "GeneratorField"), dataSet.GeneratorField());
    EXPECT_EQ(GetObjectProp(&query, "GeneratorField"), query.GeneratorField());
}

} // namespace
