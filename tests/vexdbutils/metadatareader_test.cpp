/*
 * Checks that building a TIBFBTable from a name fills it from the database catalogue: columns and
 * their DDL, generated SQL, keys, checks and procedure parameters. Reading happens in the
 * constructor, so a test has its TraceCapture in place before the read whose warnings it examines.
 * The fixture's tests read through the suite's one connection and change nothing, so their order
 * does not matter. The last test builds a database of its own, because it needs a different
 * schema.
 */
#include "base/exception.h"
#include "data/vexdbutils.h"
#include "tests/base/printers.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/metadatadb.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One database for the reading tests: the catalogue is only read.
class MetadataReader : public MetadataDbTest {
protected:
    // Resolves the name afresh for each call: an unquoted one is folded to upper case (mt_clientes
    // gives MT_CLIENTES), a quoted one keeps its case.
    static std::unique_ptr<TIBFBTable> Read(const QString& name) {
        return std::make_unique<TIBFBTable>(session_->Database(), name);
    }
    // A pair reads referencing column=referenced column, whichever table was read: FK_MT_DOCS_CLI
    // seen from MT_CLIENTES still gives CLIENTE=ID, with the column of MT_DOCS first.
    static QStringList Pairs(const TIBFBFK* key) { return key->Pairs; }
};

TEST_F(MetadataReader, ColumnsOfATableAndTheirDDL) {
    const auto t = Read("mt_clientes");
    // TabOProc is 1 for a table, 2 for a procedure and 0 when the name is not found.
    ASSERT_EQ(t->TabOProc, 1);
    EXPECT_EQ(t->TableName(), "MT_CLIENTES");
    ASSERT_EQ(t->FieldCount(), 6);
    EXPECT_EQ(t->SelectSQLText(), "select ID, NOMBRE, VALOR, DOBLE, CUPOS, NOTA from MT_CLIENTES");
    // DOBLE is selected above but left out here, because a computed column cannot be inserted.
    EXPECT_EQ(t->InsertOnlySQLText(),
              "insert into MT_CLIENTES (ID, NOMBRE, VALOR, CUPOS, NOTA) values (:ID, :NOMBRE, "
              ":VALOR, :CUPOS, :NOTA)");
    // A column with a domain shows the domain's name followed by what the column itself adds;
    // VALOR adds nothing, so only D_VALOR is left.
    EXPECT_EQ(t->FieldByName("NOMBRE")->DDLText(),
              "D_NOMBRE DEFAULT 'nuevo' NOT NULL COLLATE PXW_SPAN");
    EXPECT_EQ(t->FieldByName("VALOR")->DDLText(), "D_VALOR");
    EXPECT_EQ(t->FieldByName("ID")->DDLText(), "INTEGER NOT NULL");
    EXPECT_EQ(t->FieldByName("CUPOS")->DDLText(), "INTEGER [1:10]");
    EXPECT_EQ(t->FieldByName("NOTA")->DDLText(),
              "BLOB SUB_TYPE 1 SEGMENT SIZE 100 CHARACTER SET UTF8");
    EXPECT_TRUE(t->FieldByName("DOBLE")->IsComputed());
    ASSERT_EQ(t->PKFieldCount(), 1);
    EXPECT_EQ(t->GetPKField(0), "ID");
    ASSERT_EQ(t->CheckCount(), 1);
    EXPECT_EQ(t->GetCheck(0)->Name, "CHK_MT_VALOR");
    EXPECT_EQ(t->GetCheck(0)->Source, "CHECK (VALOR >= 0)");
}

TEST_F(MetadataReader, DeclaredAndVirtualKeys) {
    TraceCapture trace(tlWarning);
    const auto lineas = Read("MT_LINEAS");
    EXPECT_EQ(lineas->PKFieldCount(), 3);
    EXPECT_EQ(lineas->GetPKField(2), "LINEA");
    ASSERT_EQ(lineas->FKCount(), 1);
    EXPECT_EQ(lineas->GetFK(0)->Name, "FK_MT_LINEAS_DOC");
    EXPECT_EQ(lineas->GetFK(0)->OtherTable, "MT_DOCS");
    EXPECT_EQ(Pairs(lineas->GetFK(0)), (QStringList{"TIPO_DOC=TIPO", "NUM_DOC=NUMERO"}));
    ASSERT_EQ(lineas->VirtualFKCount(), 2); // ID 4 dropped
    EXPECT_EQ(lineas->GetVirtualFK(0)->Name, "1");
    EXPECT_EQ(lineas->GetVirtualFK(0)->OtherTable, "MT_DOCS");
    EXPECT_EQ(Pairs(lineas->GetVirtualFK(0)), (QStringList{"TIPO_DOC=TIPO", "NUM_DOC=NUMERO"}));
    EXPECT_EQ(lineas->GetVirtualFK(0)->Conditions, QStringList{"LINEA > 0"});
    EXPECT_EQ(lineas->GetVirtualFK(1)->Name, "2");
    // The left side of a pair may be a constant instead of a column, here the number 7.
    EXPECT_EQ(Pairs(lineas->GetVirtualFK(1)), QStringList{"7=ID"});
    // The combined index runs through the declared keys first: with one declared key, 2 - 1 gives
    // virtual key 1.
    EXPECT_EQ(lineas->GetAllFK(2), lineas->GetVirtualFK(1));
    // A dropped key must be warned about exactly once, and a valid one such as 1 not at all.
    EXPECT_EQ(trace.Text().count(QStringLiteral("Ignorar FK virtual nº 4")), 1);
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("nº 1")));

    const auto clientes = Read("MT_CLIENTES");
    ASSERT_EQ(clientes->DepFKCount(), 1);
    EXPECT_EQ(clientes->GetDepFK(0)->Name, "FK_MT_DOCS_CLI");
    EXPECT_EQ(clientes->GetDepFK(0)->OtherTable, "MT_DOCS");
    EXPECT_EQ(Pairs(clientes->GetDepFK(0)), QStringList{"CLIENTE=ID"});
    ASSERT_EQ(clientes->VirtualDepFKCount(), 2); // IDs 2 and 3
    EXPECT_EQ(clientes->GetVirtualDepFK(1)->Name, "3");
    EXPECT_EQ(clientes->GetVirtualDepFK(1)->OtherTable, "MT_DOCS");
    // One declared dependent key comes first, so index 2 is virtual key 1, the one named 3.
    EXPECT_EQ(Pairs(clientes->GetAllDepFK(2)), QStringList{"CLIENTE=ID"});
}

TEST_F(MetadataReader, QuotedNamesAndMissingObjects) {
    const auto quoted = Read("\"Cliente\"");
    EXPECT_EQ(quoted->TabOProc, 1);
    EXPECT_EQ(quoted->TableName(), "Cliente");
    EXPECT_EQ(quoted->DeleteSQLText(), "delete from \"Cliente\" where \"Id\" = :\"OLD_Id\"");
    // Without quotes the name becomes CLIENTE, which does not match the table Cliente; the folded
    // name is kept even though nothing is found.
    EXPECT_EQ(Read("cliente")->TableName(), "CLIENTE");

    TraceCapture trace(tlWarning);
    const auto missing = Read("cliente");
    EXPECT_EQ(missing->TabOProc, 0);
    EXPECT_EQ(missing->FieldCount(), 0);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("CLIENTE no existe.")));

    try {
        // A null database must make the constructor throw; ADD_FAILURE is reached only if it
        // returns.
        TIBFBTable table(nullptr, QStringLiteral("X"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TIBFBTable.ReadInfo: error en los parámetros");
    }
}

TEST_F(MetadataReader, ProceduresWithoutTheirPackagedNamesakes) {
    const auto lista = Read("P_LISTA");
    ASSERT_EQ(lista->TabOProc, 2);
    EXPECT_TRUE(lista->Selectable());
    // A selectable procedure is called through a select with its inputs in parentheses; P_CALC
    // below gets execute procedure with a bare list.
    EXPECT_EQ(lista->ProcedureCallSQLText(), "select * from P_LISTA(:A, :B)");
    EXPECT_EQ(lista->SelectSQLText(), "select X, Y from P_LISTA(:A, :B)");
    EXPECT_TRUE(lista->ParamByName("B")->FieldDefaultSource.contains(u'3'));

    const auto calc = Read("P_CALC");
    EXPECT_EQ(calc->TabOProc, 2);
    EXPECT_FALSE(calc->Selectable());
    EXPECT_EQ(calc->ParamCount(), 2);
    EXPECT_EQ(calc->FieldCount(), 1);
    EXPECT_EQ(calc->ProcedureCallSQLText(), "execute procedure P_CALC :A, :B");
    EXPECT_TRUE(calc->ProcedureSource().contains(QStringLiteral("R = A * B")));

    EXPECT_EQ(Read("P_SOLO_PAQUETE")->TabOProc, 0);
}

// Reads both ends, since a virtual key would show as VirtualFK on one table and as VirtualDepFK on
// the other. The database is declared before the session, so it is destroyed after it.
TEST(MetadataReaderNoCondition, NoVirtualKeyWithoutTheConditionColumn) {
    TestDatabase db({QStringLiteral("metadata_nocond_test.sql")});
    DbSession session(db);
    TIBFBTable det(session.Database(), QStringLiteral("MT_DET"));
    EXPECT_EQ(det.TabOProc, 1);
    EXPECT_EQ(det.VirtualFKCount(), 0);
    TIBFBTable cab(session.Database(), QStringLiteral("MT_CAB"));
    EXPECT_EQ(cab.VirtualDepFKCount(), 0);
}

} // namespace
