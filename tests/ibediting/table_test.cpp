/*
 * Runs TIBTable against the fixture's database and checks the statements it builds from the
 * catalogue, editing, ordering, filtering, master links, refresh and error texts. The tests share
 * one table on IBE_CLIENTES and bind further ones with the same helper. The chosen order and
 * filter become part of the select, and changing them on an open table runs it again while keeping
 * the current record. Updates, deletes and the refresh of a row find it by RDB$DB_KEY, which the
 * select returns under an alias.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "tests/ibediting/ibetest.h"
#include "tests/support/errors.h"

namespace {

// The part that the generated select and refresh statements have in common. RDB$DB_KEY is not
// included in .*, so it has to be named, and the alias is what the parameter :IB_INTERNAL_DBKEY
// refers to.
const QString kHead = QStringLiteral(
    R"(select "IBE_CLIENTES".*, RDB$DB_KEY as IB_INTERNAL_DBKEY from "IBE_CLIENTES")");

class Table : public IBETest {
protected:
    Table() { Bind(t, "IBE_CLIENTES"); }
    void Bind(TIBTable& table, const QString& name) {
        table.SetDatabase(db.get());
        table.SetTransaction(tr.get());
        table.SetTableName(name);
    }
    // Walks from the first record to the end and leaves the table there, so a test that needs a
    // certain record must move to it afterwards.
    QStringList Column(TIBTable& table, const QString& field) {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next())
            values << table.FieldByName(field)->AsString();
        return values;
    }
    QString Stored(const QString& select) { return testDb.Scalar(select).trimmed(); }

    // IBE_LINEAS as the detail of IBE_DOCS on SERIE;NUMERO.
    struct DocsAndLines {
        // Members are destroyed from last to first, so lines goes before the source it points to,
        // and the source before docs.
        TIBTable docs;
        TDataSource source;
        TIBTable lines;
    };
    void Link(DocsAndLines& m) {
        Bind(m.docs, "IBE_DOCS");
        m.source.SetDataSet(&m.docs);
        Bind(m.lines, "IBE_LINEAS");
        m.lines.SetMasterSource(&m.source);
        m.lines.SetMasterFields("SERIE;NUMERO");
    }

    TIBTable t;
};

TEST_F(Table, GeneratesItsStatementsFromTheCatalogue) {
    t.Open();
    EXPECT_EQ(t.QSelect()->SQL()->Text(), kHead + R"( order by "ID")" + "\r\n");
    EXPECT_EQ(t.QInsert()->SQL()->Text(),
              R"(insert into "IBE_CLIENTES" ("ID", "CODIGO", "NOMBRE", "CIUDAD", "SALDO", )"
              R"("ALTA", "NOTAS", "FOTO", "VERSION") values (:"ID", :"CODIGO", :"NOMBRE", )"
              R"(:"CIUDAD", :"SALDO", :"ALTA", :"NOTAS", :"FOTO", :"VERSION"))"
              "\r\n");
    EXPECT_EQ(t.QModify()->SQL()->Text(),
              R"(update "IBE_CLIENTES" set "ID" = :"ID", "CODIGO" = :"CODIGO", )"
              R"("NOMBRE" = :"NOMBRE", "CIUDAD" = :"CIUDAD", "SALDO" = :"SALDO", )"
              R"("ALTA" = :"ALTA", "NOTAS" = :"NOTAS", "FOTO" = :"FOTO", "VERSION" = :"VERSION")"
              " where RDB$DB_KEY = :IB_INTERNAL_DBKEY\r\n");
    EXPECT_EQ(t.QDelete()->SQL()->Text(),
              R"(delete from "IBE_CLIENTES" where RDB$DB_KEY = :IB_INTERNAL_DBKEY)"
              "\r\n");
    EXPECT_EQ(t.QRefresh()->SQL()->Text(), kHead + " where RDB$DB_KEY = :IB_INTERNAL_DBKEY\r\n");
    EXPECT_FALSE(t.ReadOnly());
    // The column is computed by the server, so it is read-only and missing from the insert and
    // update above, although the table itself can be edited.
    EXPECT_TRUE(t.FieldByName("NOMBRE_MAY")->ReadOnly());
}

TEST_F(Table, InsertEditDeleteRoundTrip) {
    t.Open();
    t.Last();
    t.Append();
    t.FieldByName("ID")->SetAsInteger(20);
    t.FieldByName("NOMBRE")->SetAsString("Zoe");
    t.FieldByName("SALDO")->SetAsFloat(1.5);
    t.Post();
    // Computed and trigger-set columns come back with the row.
    EXPECT_EQ(t.FieldByName("NOMBRE_MAY")->AsString(), "ZOE");
    EXPECT_EQ(t.FieldByName("VERSION")->AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("CIUDAD")->AsString(), ""); // the insert sent its null
    // Makes the row visible to other connections but keeps the transaction's context, so the table
    // stays open on the new row for the edit that follows.
    tr->CommitRetaining();
    EXPECT_EQ(Stored("select NOMBRE from IBE_CLIENTES where ID = 20"), "Zoe");

    t.Edit();
    t.FieldByName("NOMBRE")->SetAsString("Zoé");
    t.Post();
    // The test never writes VERSION: the trigger raised it from 1 to 2, and Post read it back.
    EXPECT_EQ(t.FieldByName("VERSION")->AsInteger(), 2);
    t.Delete();
    tr->CommitRetaining();
    EXPECT_EQ(Stored("select count(*) from IBE_CLIENTES where ID = 20"), "0");
}

TEST_F(Table, OrdersByTheChosenIndex) {
    // The index is given by name, but the select orders by its columns.
    t.SetIndexName("IDX_IBE_CLIENTES_NOMBRE");
    t.Open();
    EXPECT_EQ(t.QSelect()->SQL()->Text(), kHead + R"( order by "NOMBRE", "ID")" + "\r\n");
    t.SetRecNo(3);
    ASSERT_EQ(t.FieldByName("NOMBRE")->AsString(), "Carla");
    t.SetIndexFieldNames("SALDO");
    EXPECT_EQ(t.FieldByName("NOMBRE")->AsString(), "Carla"); // still on the same record
    EXPECT_EQ(Column(t, "NOMBRE"), (QStringList{"Bruno", "Diego", "Carla", "Ana"}));
    t.Close();
    t.SetIndexFieldNames("");
    // With no index chosen the table orders by its primary key as long as DefaultIndex is set;
    // without it the select has no order by.
    t.DefaultIndex = false;
    t.Open();
    EXPECT_EQ(t.QSelect()->SQL()->Text(), kHead + "\r\n");
}

TEST_F(Table, FiltersOnTheServer) {
    t.SetFilterText("SALDO > 5");
    t.Open();
    EXPECT_EQ(Column(t, "ID").size(), 4); // not filtered yet
    t.SetFiltered(true);
    EXPECT_EQ(Column(t, "ID"), (QStringList{"1", "3"}));
    t.SetRecNo(2);
    // The new text runs the select again and the table goes back to its record: ID 3 was the
    // second of 1, 3 and is now the third of 1, 2, 3.
    t.SetFilterText("SALDO > 5 or ID = 2");
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(t.QSelect()->SQL()->Text(),
              kHead + R"( where SALDO > 5 or ID = 2 order by "ID")" + "\r\n");
    EXPECT_EQ(Column(t, "ID"), (QStringList{"1", "2", "3"}));
    // The filter is plain SQL in the where clause, and the table refuses an option that would
    // change how it compares.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { t.SetFilterOptions(foCaseInsensitive); }),
              "Unsupported feature");
}

TEST_F(Table, AViewOverTwoTablesOpensReadOnly) {
    TIBTable view;
    Bind(view, "IBE_VISTA");
    view.Open();
    EXPECT_TRUE(view.ReadOnly());
    EXPECT_FALSE(view.CanModify());
    // The server cannot write through a join by itself, so no statements are generated. The view
    // can still be read.
    EXPECT_TRUE(view.QInsert()->SQL()->Text().isEmpty());
    EXPECT_TRUE(view.QModify()->SQL()->Text().isEmpty());
    EXPECT_TRUE(view.QDelete()->SQL()->Text().isEmpty());
    EXPECT_EQ(Column(view, "NOMBRE"), (QStringList{"Ana", "Bruno"}));
}

TEST_F(Table, ALowerCaseNameKeepsItsCase) {
    TIBTable lower;
    // Generated statements quote the name, so the server does not fold it to upper case and it
    // must be given exactly as it is stored.
    Bind(lower, "ibe_minusculas");
    lower.Open();
    EXPECT_EQ(lower.FieldByName("texto")->AsString(), "uno");
    EXPECT_EQ(lower.QSelect()->SQL()->Text(),
              R"(select "ibe_minusculas".*, RDB$DB_KEY as IB_INTERNAL_DBKEY from "ibe_minusculas")"
              R"( order by "id")"
              "\r\n");
}

TEST_F(Table, FollowsItsMaster) {
    DocsAndLines m;
    Link(m);
    m.docs.Open();
    m.lines.Open();
    EXPECT_EQ(Column(m.lines, "ARTICULO"), (QStringList{"Mesa", "Silla"}));
    // Moving the master is enough: the detail selects its lines again for the new key, here FA and
    // 2.
    m.docs.Next();
    EXPECT_EQ(Column(m.lines, "ARTICULO"), (QStringList{"Lámpara"}));
    // A new line takes the master's key.
    m.lines.Append();
    EXPECT_EQ(m.lines.FieldByName("SERIE")->AsString(), "FA");
    EXPECT_EQ(m.lines.FieldByName("NUMERO")->AsInteger(), 2);
    // Leaves the insert state without sending the unfinished line.
    m.lines.Cancel();
}

TEST_F(Table, RefreshRunsTheSelectAgainAndStaysOnTheRecord) {
    // Under read_committed the transaction sees what others commit after it started; a snapshot
    // would keep showing the old name. The parameters have to be set before Open, which starts the
    // transaction.
    tr->Params()->AddStrings(QStringList{"read_committed", "rec_version", "nowait"});
    t.Open();
    t.SetRecNo(3);
    ExecElsewhere("update IBE_CLIENTES set NOMBRE = 'Clara' where ID = 3");
    t.Refresh();
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("NOMBRE")->AsString(), "Clara");
}

TEST_F(Table, RefreshAfterTheRowWasDeletedElsewhereGoesToTheFirstRecord) {
    tr->Params()->AddStrings(QStringList{"read_committed", "rec_version", "nowait"});
    t.Open();
    t.SetRecNo(3);
    ExecElsewhere("delete from IBE_CLIENTES where ID = 3");
    t.Refresh();
    // The record to return to is gone, so the table falls back to the first one instead of
    // raising.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(t.FieldByName("ID")->AsInteger(), 1);
}

TEST_F(Table, ErrorTexts) {
    TIBTable unnamed;
    unnamed.SetDatabase(db.get());
    unnamed.SetTransaction(tr.get());
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { unnamed.Open(); }), "No Table Name assigned");

    t.SetIndexFieldNames("NO_EXISTE");
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { t.IndexField(0); }), "Index Field Missing");
    t.SetIndexFieldNames("");
    t.Open();
    // Clearing the names leaves no chosen index, and the default order by the primary key does not
    // count as one.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { t.IndexField(0); }), "Index Field Missing");

    TDataSource own;
    own.SetDataSet(&t);
    // The source shows t itself, so t would become its own master. This is refused on assignment,
    // not only on Open.
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { t.SetMasterSource(&own); }),
              "Circular DataLink Reference");

    DocsAndLines m;
    Link(m);
    // The master fields SERIE and NUMERO need two index fields to pair with, and this index gives
    // just one, so Open raises.
    m.lines.SetIndexFieldNames("SERIE");
    m.docs.Open();
    EXPECT_EQ(ErrorOf<EIBClientError>([&] { m.lines.Open(); }), "Unknown error");
}

} // namespace
