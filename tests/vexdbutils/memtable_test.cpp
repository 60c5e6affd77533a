/*
 * Checks CrearMemTabFromDataset, which builds a memory table from the columns or the parameters of
 * a query, data set or statement and can copy the data too. Tests run a source in the fixture's
 * transaction, have the table built, and compare its definitions, written as one line of text, and
 * then its rows. The trace is read as well, since it shows which description of a field decided
 * its type. Some tests build the same table more than once, so a call has to replace what the
 * previous one left.
 */
#include "base/datetime.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TField.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/dsutilsdb.h"

#include <gtest/gtest.h>

namespace {

// Every test begins inside an open transaction with an empty memory table.
class MemTableTest : public DsUtilsDbTest {
protected:
    // The base has to set up first, because the transaction started here comes from it.
    void SetUp() override {
        DsUtilsDbTest::SetUp();
        tr->StartTransaction();
    }

    // Each definition as NAME type(size)[ fixed].
    QString Definitions() {
        // Gives for example "PAIS ftString(3) fixed". Name and type are filled in by a single
        // call, so a percent sign in a name could not be taken for a later place mark.
        QStringList out;
        for (int i = 0; i < table.FieldDefs().Count(); ++i) {
            const TFieldDef* d = table.FieldDefs()[i];
            out << QStringLiteral("%1 %2(%3)%4")
                       .arg(d->Name(), FieldTypeName(d->DataType()))
                       .arg(d->Size())
                       .arg(d->Attributes().testFlag(faFixed) ? QStringLiteral(" fixed")
                                                              : QString());
        }
        return out.join(QStringLiteral(", "));
    }

    // Leaves the query open on its first row, as a copy of columns refuses a closed source.
    void OpenQuery(TIBQuery& q, const QString& sql) {
        q.SetTransaction(tr);
        q.SQL()->SetText(sql);
        q.Open();
    }

    // Shared by all calls of a test, which is what shows whether definitions or rows pile up.
    TVexMemoryTable table;
};

const char* const kTypes = "select * from DS_TIPOS";
// The types expected both from a query and from a statement. FECHA_ALTA is text in the database
// and becomes a date because of its name; DESDE_X stays text, since DESDE counts just as a whole
// name. HORA ends up as ftDateTime like the other moments.
const char* const kTypesDefinitions =
    "ID ftLargeint(0), FECHA_ALTA ftDateTime(0), DESDE_X ftString(20), ACTIVO ftBoolean(0), "
    "IMPORTE ftFloat(0), HORA ftDateTime(0), MOMENTO ftDateTime(0), CANTIDAD ftInteger(0), "
    "NOTAS ftMemo(8)";

// The arguments after the source ask for parameters instead of columns, ask for the data to be
// copied, and give a dictionary of extra fields. Here columns are taken, with data and without
// extras.
TEST_F(MemTableTest, TypesOfAQueryAreReducedAndNamesMayMakeDates) {
    TIBQuery q;
    OpenQuery(q, kTypes);
    TraceCapture trace;
    CrearMemTabFromDataset(&table, &q, false, true, nullptr);
    EXPECT_EQ(Definitions(), kTypesDefinitions);
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.RecordCount(), 1);
    // Too large for 32 bits, so a field narrowed to ftInteger would be caught here.
    EXPECT_EQ(VarToInt64(table.FieldValues("ID")), 9000000000);
    // The column holds text, so this checks that the value was converted along with the type.
    EXPECT_EQ(table.FieldByName("FECHA_ALTA")->AsDateTime(), EncodeDate(2024, 2, 1));
    EXPECT_EQ(table.FieldValues("DESDE_X").toString(), "x");
    EXPECT_TRUE(table.FieldByName("ACTIVO")->AsBoolean());
    EXPECT_EQ(table.FieldValues("NOTAS").toString(), "nota");
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains("CrearMemTabFromDataset..."));
    EXPECT_TRUE(text.contains("Field ID ftLargeint(0,0) -> ftLargeint(0,0)"));
    EXPECT_TRUE(text.contains("Field FECHA_ALTA ftString(20,0) -> ftDateTime(0,0)"));
    EXPECT_TRUE(text.contains("...cambiar tipo a ftDateTime por el nombre del campo..."));
    EXPECT_TRUE(text.contains("...CrearMemTabFromDataset"));
}

// A statement has no field objects, so its types come from the column descriptions of the server,
// traced as XSQLVAR. The definitions must match those of a query on the same text.
TEST_F(MemTableTest, AStatementGivesTheSameTypesAndIsReadFromItsFirstRow) {
    TIBSQL statement;
    statement.SetTransaction(tr);
    statement.SQL()->SetText(kTypes);
    statement.ExecQuery();
    TraceCapture trace;
    CrearMemTabFromDataset(&table, &statement, false, true, nullptr);
    EXPECT_EQ(Definitions(), kTypesDefinitions);
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_TRUE(trace.Text().contains("XSQLVAR ID 580/0(8,0) -> ftLargeint(0,0)"));
    EXPECT_TRUE(trace.Text().contains("XSQLVAR DESDE_X 448/53(20,0) -> ftString(20,0)"));

    statement.Close();
    statement.SQL()->SetText("select CODIGO, NOMBRE from CLIENTES order by CODIGO");
    statement.ExecQuery();
    statement.Next(); // on the second row: executed again
    CrearMemTabFromDataset(&table, &statement, false, true, nullptr);
    // A statement cannot step back, so copying from the second row would give 2 rows. Running it
    // again gives all 3, starting with code 10.
    EXPECT_EQ(table.RecordCount(), 3);
    table.First();
    EXPECT_EQ(table.FieldValues("CODIGO").toInt(), 10);
}

// Several column types fall together: smallint becomes ftInteger, double precision ftFloat, and
// both date and timestamp ftDateTime. DESDE and HASTA are text columns here and turn into dates by
// name alone. NOMBRE_PAIS keeps its own length of 45.
TEST_F(MemTableTest, ReductionTable) {
    TIBQuery q;
    OpenQuery(q, "select CODIGO, cast(CODIGO as smallint) as PEQUENO, NOMBRE, PAIS, SALDO, ALTA, "
                 "cast(SALDO as double precision) as DOBLE, cast(ALTA as timestamp) as ALTA_TS, "
                 "NOMBRE as DESDE, PAIS as HASTA, NOMBRE_PAIS from "
                 "CLIENTES order by CODIGO");
    CrearMemTabFromDataset(&table, &q, false, false, nullptr);
    EXPECT_EQ(Definitions(),
              "CODIGO ftInteger(0), PEQUENO ftInteger(0), NOMBRE ftString(40), PAIS ftString(2), "
              "SALDO ftFloat(0), ALTA ftDateTime(0), DOBLE ftFloat(0), ALTA_TS ftDateTime(0), "
              "DESDE ftDateTime(0), HASTA ftDateTime(0), NOMBRE_PAIS ftString(45)");
    // Without a request for data the table gets its definitions but is not opened.
    EXPECT_FALSE(table.Active());
}

// The query stands on code 20 when it is copied. All 3 rows must arrive, and the query must be
// back on 20 afterwards, so that a caller showing or editing it does not lose its row.
TEST_F(MemTableTest, CopyingADataSetKeepsItsPosition) {
    TIBQuery q;
    OpenQuery(q, "select CODIGO, NOMBRE from CLIENTES order by CODIGO");
    q.Next();
    CrearMemTabFromDataset(&table, &q, false, true, nullptr);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("CODIGO")->AsInteger(), 20);
}

// With parameters as the source, each one becomes a field and their present values make the single
// row. The data set is prepared but not opened, which is enough in this mode.
TEST_F(MemTableTest, ParametersMakeOneRow) {
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select * from CLIENTES where CODIGO = :CODIGO and ALTA > :FECHA");
    ds.Prepare();
    ds.ParamByName("CODIGO")->SetAsLong(10);
    ds.ParamByName("FECHA")->SetAsDateTime(EncodeDate(2024, 1, 1));
    TraceCapture trace;
    CrearMemTabFromDataset(&table, &ds, true, true, nullptr);
    EXPECT_EQ(Definitions(), "CODIGO ftInteger(0), FECHA ftDateTime(0)");
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldValues("CODIGO").toInt(), 10);
    EXPECT_EQ(table.FieldByName("FECHA")->AsDateTime(), EncodeDate(2024, 1, 1));
    // CODIGO is typed by its dictionary entry; FECHA, a parameter only, by the statement.
    EXPECT_TRUE(trace.Text().contains("XSQLVAR FECHA "));

    // The same table is built again from a query. This time the type comes from the parameter
    // object, hence the "Param" line in the trace.
    TIBQuery q;
    q.SetTransaction(tr);
    q.SQL()->SetText("select * from CLIENTES where NOMBRE = :BUSCADO");
    q.ParamByName("BUSCADO")->SetAsString("Ana");
    q.Prepare();
    CrearMemTabFromDataset(&table, &q, true, true, nullptr);
    EXPECT_EQ(table.FieldValues("BUSCADO").toString(), "Ana");
    EXPECT_TRUE(trace.Text().contains("Param BUSCADO ftString("));
}

// Types may come from three places: the column for CODIGO, the query's own dictionary for PAIS,
// and the extra dictionary for fields the query does not have.
TEST_F(MemTableTest, DictionaryTypesAndExtraFields) {
    TIBQuery q;
    OpenQuery(q, "select CODIGO, PAIS from CLIENTES order by CODIGO");
    auto* sourceDic = new TDicInterno;
    TCampo* pais = sourceDic->Add();
    pais->SetCampo("PAIS");
    pais->RDBFieldType = 14; // CHAR(3) in the dictionary wins over the column
    pais->RDBFieldLength = 3;
    q.SetDicInterno(sourceDic);

    // These entries become fields after those of the query. TOTAL is typed by its catalogue type,
    // FECHA_EXTRA by its name, and NOTA, which has neither, falls back to text of 80.
    TDicInterno extra;
    TCampo* total = extra.Add();
    total->SetCampo("TOTAL");
    total->RDBFieldType = 8;
    total->SetValorDefecto(5);
    TCampo* fecha = extra.Add();
    fecha->SetCampo("FECHA_EXTRA"); // no catalogue type: named as a date
    TCampo* nota = extra.Add();
    nota->SetCampo("NOTA");
    nota->SetValorDefecto("n");

    TraceCapture trace;
    CrearMemTabFromDataset(&table, &q, false, true, &extra);
    EXPECT_EQ(Definitions(), "CODIGO ftInteger(0), PAIS ftString(3) fixed, TOTAL ftInteger(0), "
                             "FECHA_EXTRA ftDateTime(0), NOTA ftString(80)");
    EXPECT_TRUE(trace.Text().contains("UNKNOWN NOTA -> ftString(80,0)"));
    // Asserted because the lines below go through this pointer.
    ASSERT_NE(table.DicInterno(), nullptr);
    EXPECT_TRUE(table.DicLeido());
    // PAIS from the query's dictionary plus the three extras; CODIGO has no entry in either.
    EXPECT_EQ(table.DicInterno()->Count(), 4);
    EXPECT_NE(table.DicInterno()->FindCampo("PAIS"), nullptr);
    EXPECT_EQ(table.RecordCount(), 3);
    // Defaults go into every copied row, not just the first; an extra field without a default
    // stays null.
    for (table.First(); !table.Eof(); table.Next()) {
        EXPECT_EQ(table.FieldValues("TOTAL").toInt(), 5);
        EXPECT_EQ(table.FieldValues("NOTA").toString(), "n");
        EXPECT_TRUE(table.FieldByName("FECHA_EXTRA")->IsNull());
    }
}

// The entry is spelled in lower case and must still be matched to the parameter CODIGO. Otherwise
// the table would get a second field of that name. It adds its label and default but no type, so
// the type stays ftInteger, and NOTA is the one field added.
TEST_F(MemTableTest, AnExtraEntryNamingAParameterDescribesItsField) {
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select * from CLIENTES where CODIGO = :CODIGO and ALTA > :FECHA");
    ds.Prepare();
    TDicInterno extra;
    TCampo* codigo = extra.Add(); // a label and a default for the parameter, no catalogue type
    codigo->SetCampo("codigo");
    codigo->SetValorDefecto(5);
    extra.Add()->SetCampo("NOTA");
    CrearMemTabFromDataset(&table, &ds, true, false, &extra);
    EXPECT_EQ(Definitions(), "CODIGO ftInteger(0), FECHA ftDateTime(0), NOTA ftString(80)");
    EXPECT_NE(table.DicInterno()->FindCampo("CODIGO"), nullptr);
}

// Each refusal has its own message: a source of another class, a closed query, a statement not yet
// prepared when its parameters are wanted, and a table that already has field objects.
TEST_F(MemTableTest, Refusals) {
    TRxMemoryData other;
    EXPECT_EQ(ErrorOf([&] { CrearMemTabFromDataset(&table, &other, false, false, nullptr); }),
              "Solo se puede crear una tabla en memoria desde un TIBSQL, TIBQuery o TIBDataSet y "
              "sus descendentes.");
    TIBQuery closed;
    closed.SetTransaction(tr);
    closed.SQL()->SetText("select * from PAISES");
    EXPECT_EQ(ErrorOf([&] { CrearMemTabFromDataset(&table, &closed, false, false, nullptr); }),
              "Solo se puede crear una tabla en memoria desde un dataset/ibsql abierto");
    TIBSQL statement;
    statement.SetTransaction(tr);
    statement.SQL()->SetText("select * from PAISES where PAIS = :PAIS");
    EXPECT_EQ(ErrorOf([&] { CrearMemTabFromDataset(&table, &statement, true, false, nullptr); }),
              QString::fromUtf8("Solo se puede crear una tabla en memoria para los parametros de "
                                "un dataset si este está preparado"));

    TIBQuery q;
    OpenQuery(q, "select * from PAISES");
    // Clearing definitions does not remove a field object created from them, and new definitions
    // could not be matched to it. This case comes last because the table keeps X, which could
    // disturb other cases.
    table.FieldDefs().Add("X", ftInteger);
    table.FieldDefs()[0]->CreateField(&table);
    EXPECT_EQ(ErrorOf([&] { CrearMemTabFromDataset(&table, &q, false, false, nullptr); }),
              "Existen campos a pesar de haber borrado las definiciones");
}

// The second call must start over: 2 rows and not 4, and each column defined once.
TEST_F(MemTableTest, ATableCanBeMadeAgain) {
    TIBQuery q;
    OpenQuery(q, "select * from PAISES");
    CrearMemTabFromDataset(&table, &q, false, true, nullptr);
    CrearMemTabFromDataset(&table, &q, false, true, nullptr);
    EXPECT_EQ(Definitions(), "PAIS ftString(2), NOMBRE ftString(40)");
    EXPECT_EQ(table.RecordCount(), 2);
}

} // namespace
