/*
 * Reads table definitions back from a live test database and compares them with the tables the
 * tests expect there, such as IBE_CLIENTES and IBE_LINEAS. Each test passes the fixture's db
 * connection to a reader, which returns plain structs for columns, indexes or the relation itself.
 * The readers work in the connection's internal transaction, so the tests also check that it ends
 * in the state the caller left it in.
 */
#include "fbaccess/IBTableCatalog.h"
#include "tests/ibediting/ibetest.h"

namespace {

using TableCatalog = IBETest;

// Returns a reference into defs, so the vector must outlive the result. A missing column throws,
// which fails the test at once.
const TIBTableFieldDef& Find(const std::vector<TIBTableFieldDef>& defs, const QString& name) {
    for (const TIBTableFieldDef& def : defs)
        if (def.name == name)
            return def;
    throw std::runtime_error("no such column");
}

TEST_F(TableCatalog, ColumnsInPositionOrderWithTheirTypes) {
    const auto defs = ReadTableFieldDefs(db.get(), "IBE_CLIENTES");
    QStringList names;
    for (const TIBTableFieldDef& def : defs)
        names << def.name;
    EXPECT_EQ(names, (QStringList{"ID", "CODIGO", "NOMBRE", "CIUDAD", "SALDO", "ALTA", "NOTAS",
                                  "FOTO", "NOMBRE_MAY", "VERSION"}));
    EXPECT_EQ(Find(defs, "CODIGO").type, ftString);
    EXPECT_EQ(Find(defs, "CODIGO").size, 4);
    EXPECT_EQ(Find(defs, "SALDO").type, ftBCD);
    EXPECT_EQ(Find(defs, "SALDO").precision, 18);
    EXPECT_EQ(Find(defs, "ALTA").type, ftDate);
    EXPECT_EQ(Find(defs, "NOTAS").type, ftMemo);
    EXPECT_EQ(Find(defs, "FOTO").type, ftBlob);
    EXPECT_TRUE(Find(defs, "NOMBRE_MAY").readOnly && Find(defs, "NOMBRE_MAY").internalCalc);
    EXPECT_FALSE(Find(defs, "NOMBRE").readOnly);
    // NOT NULL on the column without a default makes it required; a default (here the
    // column's own) lifts that.
    EXPECT_TRUE(Find(defs, "ID").required);
    EXPECT_FALSE(Find(defs, "SALDO").required);
    EXPECT_FALSE(Find(defs, "NOMBRE").required);
    // The internal transaction was started for the reading and committed again.
    EXPECT_FALSE(db->InternalTransaction()->InTransaction());
}

TEST_F(TableCatalog, NamesAreSearchedAsTheDialectStoresThem) {
    EXPECT_EQ(ReadTableFieldDefs(db.get(), "ibe_minusculas").size(), 2u);
    // A name that matches nothing gives an empty list, not an error.
    EXPECT_TRUE(ReadTableFieldDefs(db.get(), "ibe_clientes").empty());
    // The dialect is changed while the connection is closed. After reopening in dialect 1, the
    // lower-case name that found nothing above reaches the ten columns of IBE_CLIENTES.
    db->SetConnected(false);
    db->SetSQLDialect(1);
    db->SetConnected(true);
    EXPECT_EQ(ReadTableFieldDefs(db.get(), "ibe_clientes").size(), 10u);
}

TEST_F(TableCatalog, IndexesWithTheirSegmentsAndThePrimaryKey) {
    const auto indexes = ReadTableIndexes(db.get(), "IBE_CLIENTES");
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[0].name, "IDX_IBE_CLIENTES_ALTA");
    EXPECT_EQ(indexes[1].name, "IDX_IBE_CLIENTES_NOMBRE");
    EXPECT_EQ(indexes[1].fields, "NOMBRE;ID");
    EXPECT_EQ(indexes[2].name, "PK_IBE_CLIENTES");
    EXPECT_EQ(indexes[2].fields, "ID");
    EXPECT_TRUE(indexes[2].primary && indexes[2].unique);
    EXPECT_FALSE(indexes[1].primary || indexes[1].unique);

    const auto lines = ReadTableIndexes(db.get(), "IBE_LINEAS");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].fields, "SERIE;NUMERO;LINEA");
}

TEST_F(TableCatalog, RelationKindAndDBKeyLength) {
    const TIBTableRelation table = ReadTableRelation(db.get(), "IBE_CLIENTES");
    EXPECT_TRUE(table.found);
    EXPECT_FALSE(table.system);
    EXPECT_EQ(table.dbKeyLength, 8);
    // In Firebird a view's key joins the 8-byte keys of its base tables, so 16 stands for two of
    // them.
    EXPECT_EQ(ReadTableRelation(db.get(), "IBE_VISTA").dbKeyLength, 16);
    EXPECT_TRUE(ReadTableRelation(db.get(), "RDB$RELATIONS").system);
    EXPECT_FALSE(ReadTableRelation(db.get(), "NO_EXISTE").found);
}

TEST_F(TableCatalog, AnActiveInternalTransactionIsLeftActive) {
    // The caller owns this transaction: a reader that committed it would end the caller's work
    // too.
    db->InternalTransaction()->StartTransaction();
    ReadTableIndexes(db.get(), "IBE_CLIENTES");
    EXPECT_TRUE(db->InternalTransaction()->InTransaction());
    db->InternalTransaction()->Commit();
}

} // namespace
