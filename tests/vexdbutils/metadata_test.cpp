/*
 * Checks the SQL and DDL texts that TIBFBTable and TIBFBField write from a description of a table
 * or procedure, and the search for a suspend statement in procedure source. No database is needed:
 * Describe fills the objects by hand with fields, keys and parameters, and the tests compare the
 * texts exactly, line breaks included. An empty text is the answer where no valid statement can be
 * written, so callers have to look for it.
 */
#include "base/exception.h"
#include "data/vexdbutils.h"
#include "tests/base/printers.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Everything but the name has a default, so {"ID"} is enough for a plain column. A non-empty
// computed text makes the column computed.
struct FieldSpec {
    const char* name;
    const char* computed = "";
    const char* fieldDefault = "";
    const char* domainDefault = "";
};

// A hand-built description: fields, key columns and procedure inputs.
std::unique_ptr<TIBFBTable> Describe(const QString& name, std::initializer_list<FieldSpec> fields,
                                     QStringList keys = {}, QStringList params = {}) {
    // The name goes in as given; the constructor takes off quotes or turns an unquoted name into
    // upper case.
    auto table = std::make_unique<TIBFBTable>(name);
    // The value is 2 when there are parameters and 1 otherwise, so a procedure without parameters
    // is not told apart from a table here.
    table->TabOProc = params.isEmpty() ? 1 : 2;
    for (const FieldSpec& spec : fields) {
        TIBFBField* field = table->AddField();
        field->Name = QString::fromUtf8(spec.name);
        field->ComputedSource = QString::fromUtf8(spec.computed);
        field->FieldDefaultSource = QString::fromUtf8(spec.fieldDefault);
        field->DomainDefaultSource = QString::fromUtf8(spec.domainDefault);
    }
    // Keys are held by name beside the fields, so a key column has to appear in both lists.
    for (const QString& key : keys)
        table->AddPKField(key);
    for (const QString& param : params)
        table->AddParam()->Name = param;
    return table;
}

// One key, one plain and one computed column: the smallest table in which reading, writing and
// searching use different columns.
std::unique_ptr<TIBFBTable> Clientes() {
    return Describe("CLIENTES", {{"ID"}, {"NOMBRE"}, {"TOTAL", "(ID * 2)"}}, {"ID"});
}

// TOTAL is computed, so it is selected but not written. Updates leave the key out of the set list
// and look for the row by OLD_ID, the value before the edit. A filter limits the columns and
// ignores case, but an inserted row includes its key even if the filter omits it: "nombre" gives
// ID, NOMBRE.
TEST(TIBFBTableTexts, TableWithKeyAndComputedColumn) {
    const auto t = Clientes();
    const QStringList onlyNombre{"nombre"};
    const QStringList onlyKeyAndTotal{"ID", "TOTAL"};
    const std::pair<QString, const char*> cases[] = {
        {t->SelectSQLText(), "select ID, NOMBRE, TOTAL from CLIENTES"},
        {t->InsertOnlySQLText(), "insert into CLIENTES (ID, NOMBRE) values (:ID, :NOMBRE)"},
        {t->UpdateOrInsertSQLText(),
         "update or insert into CLIENTES (ID, NOMBRE) values (:ID, :NOMBRE)"},
        {t->UpdateSQLText(), "update CLIENTES set \r\n\r\nNOMBRE = :NOMBRE\r\n where ID = :OLD_ID"},
        {t->UpdateSQLText(&onlyNombre),
         "update CLIENTES set \r\n\r\nNOMBRE = :NOMBRE\r\n where ID = :OLD_ID"},
        {t->UpdateSQLText(&onlyKeyAndTotal), ""}, // nothing left to set
        {t->DeleteSQLText(), "delete from CLIENTES where ID = :OLD_ID"},
        {t->InsertRowSQLText(), "insert into CLIENTES (ID, NOMBRE) values (:ID, :NOMBRE)"},
        {t->InsertRowSQLText(&onlyNombre),
         "insert into CLIENTES (ID, NOMBRE) values (:ID, :NOMBRE)"},
        {t->InsertRowSQLText(&onlyKeyAndTotal), "insert into CLIENTES (ID) values (:ID)"},
        {t->RefreshSQLText(),
         "select \r\nID, \r\nNOMBRE, \r\nTOTAL\r\n from CLIENTES\r\n where ID = :ID"},
        {t->RefreshSQLText(&onlyKeyAndTotal),
         "select \r\nID, \r\nTOTAL\r\n from CLIENTES\r\n where ID = :ID"},
        {t->ExecuteProcedureSQLText(), "execute procedure CLIENTES"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, QString::fromUtf8(expected));
}

// Conditions on several key columns are joined with "and", and here just VALOR remains to be set.
TEST(TIBFBTableTexts, KeysOfSeveralColumnsAndQuotedNames) {
    const auto two = Describe("DETALLE", {{"DOC"}, {"LINEA"}, {"VALOR"}}, {"DOC", "LINEA"});
    EXPECT_EQ(two->UpdateSQLText(),
              "update DETALLE set \r\n\r\nVALOR = :VALOR\r\n where DOC = :OLD_DOC and LINEA = "
              ":OLD_LINEA");
    EXPECT_EQ(two->DeleteSQLText(),
              "delete from DETALLE where DOC = :OLD_DOC and LINEA = :OLD_LINEA");
    EXPECT_EQ(two->InsertRowSQLText(),
              "insert into DETALLE (DOC, LINEA, VALOR) values (:DOC, :LINEA, :VALOR)");

    // The catalogue keeps "Cliente" with its case: every text quotes it.
    const auto quoted = Describe("\"Cliente\"", {{"Id"}, {"NOMBRE"}}, {"Id"});
    // The quotes belong to the SQL text, not to the stored name. They are put back wherever a name
    // would otherwise lose its case, while NOMBRE goes without.
    EXPECT_EQ(quoted->TableName(), "Cliente");
    EXPECT_EQ(Describe("cliente", {})->TableName(), "CLIENTE");
    EXPECT_EQ(quoted->SelectSQLText(), "select \"Id\", NOMBRE from \"Cliente\"");
    // The prefix goes inside the quotes, :"OLD_Id", so that the parameter is still a single quoted
    // name.
    EXPECT_EQ(quoted->UpdateSQLText(),
              "update \"Cliente\" set \r\n\r\nNOMBRE = :NOMBRE\r\n where \"Id\" = :\"OLD_Id\"");
    EXPECT_EQ(quoted->DeleteSQLText(), "delete from \"Cliente\" where \"Id\" = :\"OLD_Id\"");
    EXPECT_EQ(quoted->InsertRowSQLText(),
              "insert into \"Cliente\" (\"Id\", NOMBRE) values (:\"Id\", :NOMBRE)");
    EXPECT_EQ(quoted->RefreshSQLText(),
              "select \r\n\"Id\", \r\nNOMBRE\r\n from \"Cliente\"\r\n where \"Id\" = :\"Id\"");
}

// Without a key there is nothing to find a row by. Update, delete and refresh therefore give no
// text, and neither does the insert of a row. The update or insert becomes a plain insert.
TEST(TIBFBTableTexts, TableWithoutKey) {
    const auto t = Describe("BITACORA", {{"FECHA"}, {"TEXTO"}});
    EXPECT_EQ(t->UpdateOrInsertSQLText(),
              "insert into BITACORA (FECHA, TEXTO) values (:FECHA, :TEXTO)");
    for (const QString& text :
         {t->UpdateSQLText(), t->DeleteSQLText(), t->InsertRowSQLText(), t->RefreshSQLText()})
        EXPECT_EQ(text, "");
    // The single column is computed, which leaves nothing to insert.
    EXPECT_EQ(Describe("SOLO", {{"C", "(1)"}})->InsertOnlySQLText(), "");
}

// The columns a generated insert leaves out while empty: those with a default of their own
// or of their domain, never a key nor a computed column, within the filter.
TEST(TIBFBTableTexts, DefaultedFieldsOfTheInsert) {
    // ID has a default but is the key, and DOBLE is computed, so neither counts. ESTADO has its
    // own default and FECHA takes one from its domain; NOTA has none.
    const auto t = Describe("PEDIDO",
                            {{"ID", "", "DEFAULT 0"},
                             {"ESTADO", "", "DEFAULT 'A'"},
                             {"FECHA", "", "", "DEFAULT CURRENT_DATE"},
                             {"NOTA"},
                             {"DOBLE", "(ID * 2)", "", "DEFAULT 0"}},
                            {"ID"});
    EXPECT_EQ(t->DefaultedFields(), (QStringList{"ESTADO", "FECHA"}));
    // The filter leaves out FECHA, and naming ID does not bring the key in. The lower case
    // "estado" matches, and the result carries the field's own spelling.
    const QStringList filter{"ID", "estado", "NOTA"};
    EXPECT_EQ(t->DefaultedFields(&filter), QStringList{"ESTADO"});
}

// A selectable procedure is called with a select and its parameters in parentheses; another is
// executed with the parameters bare. Without parameters there are no empty parentheses.
// ExecuteProcedureSQLText gives the execute form even for a selectable one.
TEST(TIBFBTableTexts, ProcedureCalls) {
    auto selectable = Describe("P_LISTA", {{"X"}, {"Y"}}, {}, {"A", "B"});
    // It is the true that makes the call a select: P_CALC and P_NADA skip this step and are
    // executed.
    selectable->SetProcedure("", true);
    auto executable = Describe("P_CALC", {{"R"}}, {}, {"A", "B"});
    auto bare = Describe("P_SIN", {{"R"}});
    bare->SetProcedure("", true);
    auto bareExec = Describe("P_NADA", {});
    const std::pair<QString, const char*> cases[] = {
        {selectable->ProcedureCallSQLText(), "select * from P_LISTA(:A, :B)"},
        {selectable->ExecuteProcedureSQLText(), "execute procedure P_LISTA :A, :B"},
        {selectable->SelectSQLText(), "select X, Y from P_LISTA(:A, :B)"},
        {executable->ProcedureCallSQLText(), "execute procedure P_CALC :A, :B"},
        {bare->ProcedureCallSQLText(), "select * from P_SIN"},
        {bareExec->ProcedureCallSQLText(), "execute procedure P_NADA"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, QString::fromUtf8(expected));
}

TEST(TIBFBTableTexts, CreateTable) {
    auto t = Describe("T", {{"ID"}, {"NOMBRE"}}, {"ID"});
    // The catalogue's type codes, of which the expected text shows three: 8 is INTEGER, 37 VARCHAR
    // and 7 SMALLINT.
    t->GetField(0)->FieldType = 8;
    t->GetField(0)->FieldNotNull = true;
    t->GetField(1)->FieldType = 37;
    t->GetField(1)->Length = 40; // bytes of 10 UTF8 characters
    // The length in the text has to be this one: VARCHAR counts characters, and 40 would allow
    // four times as many.
    t->GetField(1)->CharacterLength = 10;
    t->GetField(1)->CharacterSet = "UTF8";
    EXPECT_EQ(t->CreateTableSQLText(),
              "create table T(ID INTEGER NOT NULL, NOMBRE VARCHAR(10) CHARACTER SET UTF8, "
              "PRIMARY KEY (ID))");
    // The primary key clause is left out when there is no key, and a table without fields gives no
    // text.
    auto noKey = Describe("S", {{"N"}});
    noKey->GetField(0)->FieldType = 7;
    EXPECT_EQ(noKey->CreateTableSQLText(), "create table S(N SMALLINT)");
    EXPECT_EQ(Describe("E", {})->CreateTableSQLText(), "");
}

// A domain with a name of its own stands in place of the type, followed by default, not null and
// collation in that order, as the SQL grammar requires.
TEST(TIBFBField, DDLTextOfUserAndSystemDomains) {
    TIBFBTable table("T");
    TIBFBField user(&table);
    user.Domain = "D_NOMBRE";
    user.FieldDefaultSource = "DEFAULT 'x'";
    user.FieldNotNull = true;
    user.FieldCollation = "ES_ES";
    EXPECT_EQ(user.DDLText(), "D_NOMBRE DEFAULT 'x' NOT NULL COLLATE ES_ES");

    TIBFBField numeric(&table);
    numeric.Domain = "D_VALOR";
    // Means that there is no collation, so it must not reach the text.
    numeric.FieldCollation = "none";
    EXPECT_EQ(numeric.DDLText(), "D_VALOR");

    TIBFBField array(&table);
    // Names beginning with RDB$ are made up by the server for columns declared without a domain.
    // They mean nothing in another database, so the type itself is written.
    array.Domain = "RDB$12";
    array.FieldType = 8;
    // Lower and upper bound of one dimension, written as [1:10].
    array.Dimensions = {1, 10};
    EXPECT_EQ(array.DDLText(), "INTEGER [1:10]");

    TIBFBField blob(&table);
    blob.Domain = "RDB$13";
    blob.FieldType = 261;
    blob.SubType = 1;
    blob.SegmentLength = 100;
    blob.CharacterSet = "WIN1252";
    EXPECT_EQ(blob.DDLText(), "BLOB SUB_TYPE 1 SEGMENT SIZE 100 CHARACTER SET WIN1252");
    EXPECT_FALSE(blob.IsComputed());
}

// The getters raise an error for an index below 0 or at the count, while a search by name answers
// null.
TEST(TIBFBTable, GettersRaiseOutsideTheirCounts) {
    auto t = Clientes();
    t->AddFK("FK_A", "OTRA");
    auto* virtualKey = new TIBFBFK(t.get(), "7", "OTRA");
    t->AddVirtualFK(virtualKey);
    // The combined list has the real foreign keys first and the virtual ones after them, so index
    // 1 is the first virtual key.
    EXPECT_EQ(t->AllFKCount(), 2);
    EXPECT_EQ(t->GetAllFK(0)->Name, "FK_A");
    EXPECT_EQ(t->GetAllFK(1), virtualKey);
    EXPECT_EQ(t->FieldByName("NOMBRE"), t->GetField(1));
    // Unlike the column filters, this search tells upper from lower case.
    EXPECT_EQ(t->FieldByName("nombre"), nullptr);

    // Mostly the first index past the end: 3 for three fields, 1 for one foreign key, 2 for both
    // kinds together, 0 for lists left empty.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { t->GetField(3); }, "GetField: Index out of bounds."},
        {[&] { t->GetField(-1); }, "GetField: Index out of bounds."},
        {[&] { t->GetParam(0); }, "GetParam: Index out of bounds."},
        {[&] { t->GetFK(1); }, "GetFK: Index out of bounds."},
        {[&] { t->GetVirtualFK(1); }, "GetVirtualFK: Index out of bounds."},
        {[&] { t->GetAllFK(2); }, "GetAllFK: Index out of bounds."},
        {[&] { t->GetDepFK(0); }, "GetDepFK: Index out of bounds."},
        {[&] { t->GetVirtualDepFK(0); }, "GetVirtualDepFK: Index out of bounds."},
        {[&] { t->GetAllDepFK(0); }, "GetAllDepFK: Index out of bounds."},
        {[&] { t->GetPKField(1); }, "GetPKField: Index out of bounds."},
        {[&] { t->GetCheck(0); }, "GetCheck: Index out of bounds."},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            // Reached when the call returns without raising; the expected message then tells which
            // getter it was.
            ADD_FAILURE() << message;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(message));
        }
    }
}

TEST(SourceHasSuspend, FindsTheStatementOutsideComments) {
    const std::pair<const char*, bool> cases[] = {
        {"begin /* suspend; */ x = 1; end", false},
        {"begin for select 1 from t into :x do suspend ; end", true},
        {"begin\r\n  SUSPEND;\r\nend", true},
        {"begin /*/ suspend; */ end", false},
        {"begin /**/ suspend; end", true},
        {"begin x = suspended; end", false},
        {"begin suspend x; end", false},
        {"begin my_suspend; end", false},
        {"", false},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(SourceHasSuspend(QString::fromUtf8(source)), expected) << source;
}

} // namespace
