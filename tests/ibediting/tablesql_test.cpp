/*
 * Compares generated SQL and converted catalogue rows with exact expected values, without opening
 * a database. The first part builds a TIBTableSelect through small helpers and checks the select
 * text; the next checks the insert, update, delete and refresh statements made from a column list.
 * The last part feeds hand-written catalogue rows to the conversion of fields and indexes. Texts
 * are compared whole, so spacing, quoting and keyword case all count.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBTableSQL.h"

#include <gtest/gtest.h>

namespace {

// The select for CLIENTES in dialect 3, shared as the prefix of many expected texts. It fetches
// RDB$DB_KEY under the alias that the update statements later use as a parameter name.
const QString kHead =
    QStringLiteral(R"(select "CLIENTES".*, RDB$DB_KEY as IB_INTERNAL_DBKEY from "CLIENTES")");

// ---- select texts

struct SelectCase {
    const char* label;
    TIBTableSelect select;
    QString expected;
};

// GoogleTest finds this overload by argument type and prints the label when a case fails, instead
// of the raw bytes of the struct.
void PrintTo(const SelectCase& c, std::ostream* os) {
    *os << c.label;
}

// Sets only dialect, table and order. Filtered and Linked take such a value by copy and return the
// changed copy, so the calls can be nested inside one table entry.
TIBTableSelect Select(int dialect, const QString& table, const QString& order) {
    TIBTableSelect s;
    s.dialect = dialect;
    s.tableName = table;
    s.orderFields = order;
    return s;
}

// Passing false for on keeps the filter text but leaves it switched off, which must give the same
// SQL as no filter.
TIBTableSelect Filtered(TIBTableSelect s, const QString& filter, bool on = true) {
    s.filter = filter;
    s.filtered = on;
    return s;
}

// The lists pair up by position: the detail name becomes the column and the master name the
// parameter, as in "GRUPO" = :"ID".
TIBTableSelect Linked(TIBTableSelect s, const QStringList& master, const QStringList& detail) {
    s.masterFields = master;
    s.detailFields = detail;
    return s;
}

class TableSelect : public ::testing::TestWithParam<SelectCase> {};

TEST_P(TableSelect, IsGeneratedExactly) {
    EXPECT_EQ(TableSelectSQL(GetParam().select), GetParam().expected);
}

// The keyword case depends on the path: a filter opens with "where", while a master link without a
// filter opens with "WHERE". The filter gets parentheses only when a link follows, because AND
// binds tighter than OR: "A = 1 or B = 2" would otherwise let rows with A = 1 escape the link.
// Conditions are made per master field, so with one master and two detail fields the second
// detail, SERIE, is ignored. A quote inside a name is doubled in the SQL.
INSTANTIATE_TEST_SUITE_P(
    Texts, TableSelect,
    ::testing::Values(
        SelectCase{"primary key order", Select(3, "CLIENTES", "ID"), kHead + R"( order by "ID")"},
        SelectCase{"no order", Select(3, "CLIENTES", ""), kHead},
        SelectCase{"index of two fields", Select(3, "CLIENTES", "NOMBRE;ID"),
                   kHead + R"( order by "NOMBRE", "ID")"},
        SelectCase{"dialect 1 upper-cases", Select(1, "clientes", "nombre; id"),
                   "select CLIENTES.*, RDB$DB_KEY as IB_INTERNAL_DBKEY from CLIENTES "
                   "order by NOMBRE, ID"},
        SelectCase{"dialect 3 keeps case", Select(3, "clientes", ""),
                   R"(select "clientes".*, RDB$DB_KEY as IB_INTERNAL_DBKEY from "clientes")"},
        SelectCase{"filtered", Filtered(Select(3, "CLIENTES", "ID"), "NOMBRE starting 'A'"),
                   kHead + R"( where NOMBRE starting 'A' order by "ID")"},
        SelectCase{"filter not switched on",
                   Filtered(Select(3, "CLIENTES", "ID"), "NOMBRE starting 'A'", false),
                   kHead + R"( order by "ID")"},
        SelectCase{"empty filter switched on", Filtered(Select(3, "CLIENTES", ""), ""), kHead},
        SelectCase{
            "master link of two fields",
            Linked(Select(3, "CLIENTES", "GRUPO;SERIE"), {"ID", "SERIE"}, {"GRUPO", "SERIE"}),
            kHead + R"( WHERE "GRUPO" = :"ID" AND "SERIE" = :"SERIE")"
                    R"( order by "GRUPO", "SERIE")"},
        SelectCase{"filter with OR and a master link",
                   Linked(Filtered(Select(3, "CLIENTES", ""), "A = 1 or B = 2"), {"ID"},
                          {"GRUPO", "SERIE"}),
                   kHead + R"( where (A = 1 or B = 2) AND "GRUPO" = :"ID")"},
        SelectCase{"quote inside a name", Select(3, R"(MI"TABLA)", ""),
                   R"(select "MI""TABLA".*, RDB$DB_KEY as IB_INTERNAL_DBKEY from "MI""TABLA")"}));

TEST(TableSelectErrors, FewerDetailThanMasterFieldsIsUnknownError) {
    try {
        // The opposite mismatch from the ignored extra detail field: the master field SERIE has no
        // partner here, so no condition can be formed and the call raises.
        TableSelectSQL(Linked(Select(3, "CLIENTES", ""), {"ID", "SERIE"}, {"GRUPO"}));
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.Message(), "Unknown error");
        EXPECT_EQ(e.SQLCode(), int(ibeUnknownError));
    }
}

TEST(TableNames, QuotedAndAsTheCatalogueStoresThem) {
    EXPECT_EQ(TableRefreshByDBKeySQL(3, "CLIENTES"),
              kHead + " where RDB$DB_KEY = :IB_INTERNAL_DBKEY");
    // Dialect 1 trims and upper-cases the name; dialect 3 keeps its case. The result is a value to
    // compare with the catalogue, not SQL text, so the quote inside MI"TABLA stays single.
    EXPECT_EQ(TableMetadataName(1, " clientes "), "CLIENTES");
    EXPECT_EQ(TableMetadataName(3, "clientes"), "clientes");
    EXPECT_EQ(TableMetadataName(3, R"(MI"TABLA)"), R"(MI"TABLA)");
    // Blanks around a name are trimmed and empty parts dropped, so " A ;;B" gives two names and no
    // stray comma.
    EXPECT_EQ(TableOrderByList(3, " A ;;B"), R"("A", "B")");
}

// ---- update statements

std::vector<TIBTableColumn> ClientColumns() {
    // Of these eight columns, TOTAL, FIJO and RARO must never be written: the first two carry
    // flags and the last has no known type. The other five appear in the insert and update in this
    // order.
    return {{"ID", ftInteger, false, false},   {"NOMBRE", ftString, false, false},
            {"TOTAL", ftInteger, true, true},  {"NOTAS", ftMemo, false, false},
            {"FOTO", ftBlob, false, false},    {"FIJO", ftString, false, true},
            {"RARO", ftUnknown, false, false}, {"ALTA", ftDateTime, false, false}};
}

TEST(TableUpdateStatements, LeaveComputedReadOnlyAndUntypedColumnsOut) {
    const TIBTableUpdateSQL sql = TableUpdateSQL(3, "CLIENTES", ClientColumns(), "ID");
    EXPECT_EQ(sql.insertSQL, R"(insert into "CLIENTES" ("ID", "NOMBRE", "NOTAS", "FOTO", "ALTA"))"
                             R"( values (:"ID", :"NOMBRE", :"NOTAS", :"FOTO", :"ALTA"))");
    EXPECT_EQ(sql.modifySQL, R"(update "CLIENTES" set "ID" = :"ID", "NOMBRE" = :"NOMBRE", )"
                             R"("NOTAS" = :"NOTAS", "FOTO" = :"FOTO", "ALTA" = :"ALTA")"
                             " where RDB$DB_KEY = :IB_INTERNAL_DBKEY");
    EXPECT_EQ(sql.deleteSQL, R"(delete from "CLIENTES" where RDB$DB_KEY = :IB_INTERNAL_DBKEY)");
    // NOTAS and FOTO are written by the insert but left out of this search, since it compares by
    // equality and they are blobs. Only ID, NOMBRE and ALTA remain.
    EXPECT_EQ(sql.refreshByAllColumns,
              kHead + R"( where "ID" = :"ID" AND "NOMBRE" = :"NOMBRE" AND "ALTA" = :"ALTA")");
    EXPECT_EQ(sql.refreshByPrimaryKey, kHead + R"( where "ID" = :"ID")");
}

TEST(TableUpdateStatements, DialectOneAndACompoundKey) {
    // The column names come in lower case and the key in upper case; dialect 1 brings both to
    // upper case without quotes. The two key fields are joined with AND.
    const TIBTableUpdateSQL sql =
        TableUpdateSQL(1, "lineas", {{"doc", ftInteger}, {"linea", ftSmallint}}, "DOC;LINEA");
    EXPECT_EQ(sql.insertSQL, "insert into LINEAS (DOC, LINEA) values (:DOC, :LINEA)");
    EXPECT_EQ(sql.modifySQL,
              "update LINEAS set DOC = :DOC, LINEA = :LINEA where RDB$DB_KEY = :IB_INTERNAL_DBKEY");
    EXPECT_EQ(sql.refreshByPrimaryKey,
              "select LINEAS.*, RDB$DB_KEY as IB_INTERNAL_DBKEY from LINEAS "
              "where DOC = :DOC AND LINEA = :LINEA");
    // Without key fields the text is empty rather than a select with no condition, which would
    // fetch the whole table.
    EXPECT_TRUE(
        TableUpdateSQL(1, "lineas", {{"doc", ftInteger}}, "").refreshByPrimaryKey.isEmpty());
}

// ---- catalogue readings

struct FieldTypeCase {
    int fieldType;
    int subType;
    int scale;
    TFieldType type;
    int size;
    int precision;
};

void PrintTo(const FieldTypeCase& c, std::ostream* os) {
    *os << "type " << c.fieldType << " sub " << c.subType << " scale " << c.scale;
}

class TableFieldTypes : public ::testing::TestWithParam<FieldTypeCase> {};

TEST_P(TableFieldTypes, FollowTheCatalogueType) {
    // The length is 30 in every row, so the cases show which types use it: codes 14 and 37 take it
    // as size, while code 9 reports 8 regardless.
    const FieldTypeCase& c = GetParam();
    TIBTableFieldRow row;
    row.name = "C";
    row.fieldType = c.fieldType;
    row.subType = c.subType;
    row.scale = c.scale;
    row.length = 30;
    const TIBTableFieldDef def = TableFieldDef(row);
    EXPECT_EQ(def.type, c.type);
    EXPECT_EQ(def.size, c.size);
    EXPECT_EQ(def.precision, c.precision);
}

// The scale decides between ftBCD and ftFloat: code 8 with scale -4 is ftBCD with precision 9, but
// with -5 it turns into ftFloat. Code 16 changes in the same way between -2 and -8, while code 7
// stays ftBCD even at -6. For code 261 the sub type decides: 1 gives ftMemo and 0 gives ftBlob.
INSTANTIATE_TEST_SUITE_P(
    Types, TableFieldTypes,
    ::testing::Values(
        FieldTypeCase{7, 0, 0, ftSmallint, 0, 0}, FieldTypeCase{7, 0, -6, ftBCD, 0, 4},
        FieldTypeCase{8, 0, 0, ftInteger, 0, 0}, FieldTypeCase{8, 0, -4, ftBCD, 0, 9},
        FieldTypeCase{8, 0, -5, ftFloat, 0, 0}, FieldTypeCase{16, 0, 0, ftLargeint, 0, 0},
        FieldTypeCase{16, 0, -2, ftBCD, 0, 18}, FieldTypeCase{16, 0, -8, ftFloat, 0, 0},
        FieldTypeCase{27, 0, 0, ftFloat, 0, 0}, FieldTypeCase{10, 0, 0, ftFloat, 0, 0},
        FieldTypeCase{12, 0, 0, ftDate, 0, 0}, FieldTypeCase{13, 0, 0, ftTime, 0, 0},
        FieldTypeCase{35, 0, 0, ftDateTime, 0, 0}, FieldTypeCase{14, 0, 0, ftString, 30, 0},
        FieldTypeCase{37, 0, 0, ftString, 30, 0}, FieldTypeCase{261, 1, 0, ftMemo, 0, 0},
        FieldTypeCase{261, 0, 0, ftBlob, 0, 0}, FieldTypeCase{23, 0, 0, ftBoolean, 0, 0},
        FieldTypeCase{9, 0, 0, ftUnknown, 8, 0}, FieldTypeCase{45, 0, 0, ftUnknown, 0, 0}));

TEST(TableFieldFlags, ComputedIsReadOnlyNotNullWithoutDefaultIsRequired) {
    TIBTableFieldRow row;
    row.fieldType = 8;
    // Both flags are set to show that computed wins: the user cannot fill in such a column, so it
    // is not required although it is NOT NULL.
    row.computed = true;
    row.notNull = true;
    TIBTableFieldDef def = TableFieldDef(row);
    EXPECT_TRUE(def.readOnly && def.internalCalc);
    EXPECT_FALSE(def.required);

    row.computed = false;
    def = TableFieldDef(row);
    EXPECT_TRUE(def.required);
    EXPECT_FALSE(def.readOnly || def.internalCalc);

    row.hasDefault = true;
    EXPECT_FALSE(TableFieldDef(row).required);
}

TEST(TableIndexes, SegmentsGatherByIndexInOrder) {
    // Each row is one index segment, so these four rows give three indexes. The two rows of
    // IDX_NOMBRE merge into "NOMBRE;ID", keeping the order in which they arrive.
    const std::vector<TIBTableIndex> indexes = GroupIndexSegments({
        {"IDX_NOMBRE", false, 1, "NOMBRE", ""},
        {"IDX_NOMBRE", false, 1, "ID", ""},
        {"PK_CLIENTES", true, 0, "ID", "PRIMARY KEY"},
        {"UQ_CIF", true, 0, "CIF", "UNIQUE"},
    });
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[0].name, "IDX_NOMBRE");
    EXPECT_EQ(indexes[0].fields, "NOMBRE;ID");
    EXPECT_TRUE(indexes[0].descending);
    EXPECT_FALSE(indexes[0].primary || indexes[0].unique);
    EXPECT_EQ(indexes[1].fields, "ID");
    EXPECT_TRUE(indexes[1].primary && indexes[1].unique);
    // Firebird marks a descending index with 1; 0 (or null) is ascending.
    EXPECT_FALSE(indexes[2].descending);
    // Being unique is not enough to be primary: this row has the same unique flag as PK_CLIENTES,
    // but its constraint is UNIQUE.
    EXPECT_FALSE(indexes[2].primary);
}

} // namespace
