/*
 * Runs LeeDicInterno and the lower-level LeeDicInt against the fixture's database and checks what
 * they leave in the TDicInterno, in the primary key list and in the trace. The typical test starts
 * the fixture's transaction, inserts catalogue rows, gives a dataset its SELECT, loads, and reads
 * the result back through DicOf. The rows have to go in before the load and through the same
 * transaction, because they are never committed: the closing rollback discards them. Tests that
 * never start the transaction check instead that the load closes the one it opens.
 */
#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBSQL.h"
#include "tests/base/printers.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/dsutilsdb.h"

#include <gtest/gtest.h>

namespace {

using LeeDicInternoTest = DsUtilsDbTest;

// Gives null both when the dataset has no dictionary and when the object it holds is of another
// class, so tests that depend on the load having made one assert on the result first.
TDicInterno* DicOf(const TIBCustomDataSet& ds) {
    return qobject_cast<TDicInterno*>(ds.DicInterno());
}

TEST_F(LeeDicInternoTest, FillsTheAnalysisAndTheKeyInKeyOrder) {
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select * from CLIENTES");
    tr->StartTransaction();
    TraceCapture trace;
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    ASSERT_NE(dic, nullptr);
    EXPECT_EQ(dic->SelectedFieldCount(), 7);
    // Index 6 is the last of the seven columns, as selected fields count from 0.
    EXPECT_EQ(dic->GetSelectedField(6)->OutputName, "NOMBRE_PAIS");
    EXPECT_EQ(dic->SelectedTableCount(), 1);
    EXPECT_EQ(dic->Count(), 7); // one entry per selected column
    EXPECT_NE(dic->FindCampo("NOMBRE_PAIS"), nullptr);
    // Compared as lists, so the order of the two key columns counts as well as their names.
    EXPECT_EQ(ds.PrimaryKeyFields()->ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
    const QString text = trace.Text();
    // The inner load has to open after the outer one and close before it. The markers cannot be
    // confused: "LeeDicInt..." does not occur inside "LeeDicInterno...", where "erno" follows, and
    // the closing marker includes its line end for the same reason.
    EXPECT_LT(text.indexOf("LeeDicInterno..."), text.indexOf("LeeDicInt..."));
    EXPECT_LT(text.indexOf("...LeeDicInt\r\n"), text.indexOf("...LeeDicInterno"));
    // The transaction was active on entry, so the load must leave it active; ending it would cut
    // short the caller's own work.
    EXPECT_TRUE(tr->InTransaction());
}

TEST_F(LeeDicInternoTest, EmptiesTheDictionaryItHas) {
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select NOMBRE from PAISES");
    tr->StartTransaction();
    // Old content that the load must clear: a title and an entry for a column the SELECT does not
    // have.
    auto* dic = new TDicInterno;
    dic->Titulo = "viejo";
    dic->Add()->SetCampo("X");
    ds.SetDicInterno(dic);
    LeeDicInterno(&ds, false);
    // The same object is filled again rather than replaced, so pointers to the dictionary itself
    // stay valid over a reload.
    EXPECT_EQ(DicOf(ds), dic);
    EXPECT_EQ(dic->Titulo, QString());
    // One entry, not two: "X" is gone and only the selected column was added.
    ASSERT_EQ(dic->Count(), 1);
    EXPECT_EQ(dic->GetCampo(0)->Campo(), "NOMBRE");
    EXPECT_EQ(dic->SelectedFieldCount(), 1);
    // The key is that of the table, not of the SELECT: PAIS is listed although only NOMBRE is
    // selected.
    EXPECT_EQ(ds.PrimaryKeyFields()->ToQStringList(), QStringList{"PAIS"});
}

TEST_F(LeeDicInternoTest, CatalogueValuesFillTheEntryOnlyWhenNotNull) {
    tr->StartTransaction();
    TIBSQL sql;
    sql.SetDatabase(tr->DefaultDatabase());
    sql.SetTransaction(tr);
    // Three values are converted on the way in. 'S' in VISIBLE turns Visible off, 'DESC:x' is
    // split at the colon into a field name and a width, and -2 digits become a MinScale of 2.
    sql.SQL()->SetText("insert into Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA, "
                       "ANCHURA, POSICION, VISIBLE, OJEAR_DESC, MIN_NRO_DIGITOS) values "
                       "('PAISES', 'NOMBRE', 'Nombre del país', 25, 3, 'S', 'DESC:x', -2)");
    sql.ExecQuery();
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select NOMBRE from PAISES");
    TraceCapture trace;
    LeeDicInterno(&ds, false);
    TCampo* campo = DicOf(ds)->FindCampo("NOMBRE");
    ASSERT_NE(campo, nullptr);
    EXPECT_EQ(campo->Etiqueta, QString::fromUtf8("Nombre del país"));
    EXPECT_EQ(campo->Anchura, 25);
    EXPECT_EQ(campo->Posicion(), 3);
    EXPECT_FALSE(campo->Visible); // "S" hides in the column catalogue
    EXPECT_EQ(campo->OjearDescCampo, "DESC");
    // The part after the colon is "x", which is no number, so the width falls to 0 while the name
    // before it is still taken.
    EXPECT_EQ(campo->OjearDescAnchura, 0);
    EXPECT_EQ(campo->MinScale, 2);
    // The inserted row gives no description, so the entry keeps its empty text.
    EXPECT_EQ(campo->Descripcion, QString());
    EXPECT_TRUE(trace.Text().contains("rf.rdb$field_name in ('NOMBRE') "));
    tr->Rollback();
}

// Runs one statement of test data in the fixture's transaction.
void Exec(TIBTransaction* tr, const QString& text) {
    TIBSQL sql;
    sql.SetDatabase(tr->DefaultDatabase());
    sql.SetTransaction(tr);
    sql.SQL()->SetText(text);
    // Nothing here starts or ends the transaction: the caller must have started it, and decides
    // with its own rollback what happens to the row.
    sql.ExecQuery();
}

TEST_F(LeeDicInternoTest, AJoinGroupsByQualifierAndFiltersOnTheQualifiedColumn) {
    tr->StartTransaction();
    Exec(tr, "insert into Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, NOMBRE_CAMPO, "
             "S_COD_AGRUP_CONSOLIDACION, S_FILTRO_DEL_SISTEMA) values "
             "('PAISES', 'NOMBRE', 'G1', 'Colombia')");
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    // The columns come from two tables under the aliases X and Y, so the catalogue is read once
    // for each alias.
    ds.SelectSQL()->SetText("select X.CODIGO, Y.NOMBRE from CLIENTES X join PAISES Y on "
                            "Y.PAIS = X.PAIS");
    TraceCapture trace;
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    ASSERT_EQ(dic->Count(), 2);
    TCampo* nombre = dic->FindCampo("NOMBRE");
    ASSERT_NE(nombre, nullptr);
    EXPECT_EQ(nombre->NombreTabla, "PAISES");
    EXPECT_EQ(nombre->AgrupConsolidacion, "G1");
    // The filter has to name the column by its alias, since Firebird does not accept the table
    // name PAISES as a qualifier once the table has an alias.
    EXPECT_TRUE(nombre->FiltroDelSistema.contains("Y.NOMBRE"))
        << nombre->FiltroDelSistema.toStdString();
    // Only one column has a filter, so the dictionary's combined filter is the same text as that
    // column's.
    EXPECT_EQ(dic->FiltroDelSistema, nombre->FiltroDelSistema);
    // The extension row belongs to PAISES, so a column from CLIENTES gets nothing from it.
    EXPECT_EQ(dic->FindCampo("CODIGO")->AgrupConsolidacion, QString());
    EXPECT_EQ(trace.Text().count("leer dic. con: "), 2);
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, TheUsersOwnProtectionRowWinsOverPublic) {
    tr->StartTransaction();
    // PAIS: the user's row (write left null) and a PUBLIC row; NOMBRE: PUBLIC only.
    Exec(tr, "insert into Z_CAMPOS_PROTEGIDOS (NOMBRE_TABLA, NOMBRE_CAMPO, USUARIO, LECTURA, "
             "ESCRITURA) select 'PAISES', 'PAIS', CURRENT_USER, 'S', null from RDB$DATABASE");
    Exec(tr, "insert into Z_CAMPOS_PROTEGIDOS (NOMBRE_TABLA, NOMBRE_CAMPO, USUARIO, LECTURA, "
             "ESCRITURA, CONDICION) values ('PAISES', 'PAIS', 'PUBLIC', 'N', 'N', 'X=1')");
    Exec(tr, "insert into Z_CAMPOS_PROTEGIDOS (NOMBRE_TABLA, NOMBRE_CAMPO, USUARIO, LECTURA, "
             "ESCRITURA) values ('PAISES', 'NOMBRE', 'PUBLIC', 'N', 'N')");
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select PAIS, NOMBRE from PAISES");
    LeeDicInterno(&ds, false);
    TCampo* pais = DicOf(ds)->FindCampo("PAIS");
    ASSERT_NE(pais, nullptr);
    // The user's row is taken as a whole, not merged with the PUBLIC one. Its null write value
    // means no protection, although PUBLIC says 'N', and the condition 'X=1' does not come through
    // either.
    EXPECT_FALSE(pais->ProtegerLectura);
    EXPECT_FALSE(pais->ProtegerEscritura);
    EXPECT_EQ(pais->CondProteger, QString());
    EXPECT_FALSE(pais->SoloLectura);
    TCampo* nombre = DicOf(ds)->FindCampo("NOMBRE");
    // With no row of the user's own, the PUBLIC row applies, and 'N' in both columns protects
    // reading and writing.
    EXPECT_TRUE(nombre->ProtegerLectura);
    EXPECT_TRUE(nombre->ProtegerEscritura);
    EXPECT_TRUE(nombre->SoloLectura); // no condition: write protection makes it read-only
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, TheFormCatalogueShowsAgainAndAddsMissingFields) {
    tr->StartTransaction();
    // Ties the current connection to application APP, the code under which the form rows below are
    // stored. RDB$DATABASE has a single row, so exactly one is inserted.
    Exec(tr, "insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) select CURRENT_CONNECTION, "
             "'APP' from RDB$DATABASE");
    Exec(tr, "insert into Z_DIC_CAMPOS (NOMBRE_TABLA, NOMBRE_CAMPO, VISIBLE) values "
             "('PAISES', 'NOMBRE', 'S')");
    Exec(tr, "insert into Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, "
             "VISIBLE, POS_X) values ('APP', 'FORMPAISES', 'CAB', 'NOMBRE', 'S', 7)");
    Exec(tr, "insert into Z_FORM_CAMPO (COD_APLICACION, COD_FORM, COD_TABLA, NOMBRE_CAMPO, "
             "ORDER_BY) values ('APP', 'FORMPAISES', 'CAB', 'FALTA', 0)");
    QObject form;
    // Form rows are found by object names: "FormPaises_2" is looked up as FORMPAISES, in upper
    // case and without its number suffix, and the dataset "Cab" as CAB. The dataset learns its
    // form from its parent, so it must be created under it. Being declared after the form, it is
    // also destroyed first, which keeps the form from deleting a stack object.
    form.setObjectName("FormPaises_2");
    TVexIBDataSet ds(&form);
    ds.setObjectName("Cab");
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select NOMBRE from PAISES");
    TraceCapture trace;
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    TCampo* nombre = dic->FindCampo("NOMBRE");
    ASSERT_NE(nombre, nullptr);
    EXPECT_TRUE(nombre->Visible); // hidden by the column catalogue, shown by the form's
    EXPECT_EQ(nombre->PosX, 7);
    EXPECT_TRUE(dic->ExisteDicPersonal);
    // FALTA is not in the SELECT, yet its form row creates an entry for it, and the load writes a
    // trace line naming the form, the dataset and the field.
    TCampo* falta = dic->FindCampo("FALTA");
    ASSERT_NE(falta, nullptr);
    EXPECT_EQ(falta->OrderByPos, 0);
    EXPECT_TRUE(trace.Text().contains(
        "LeeDicInterno no encuentra el dic. interno para el formulario FORMPAISES, el dataset "
        "CAB y el campo FALTA, que si existe en el dic. del formulario (Z_FORM...)."));
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, DynamicTableColumnsTakeTheirTitles) {
    tr->StartTransaction();
    Exec(tr, "insert into TABLA_DINAMICA_CAB values (0, 'Cuenta', 'Nombre')");
    Exec(tr, "insert into TABLA_DINAMICA_CAB values (1, 'Enero', '2024')");
    Exec(tr, "insert into TABLA_DINAMICA_CAB values (3, 'Marzo', null)");
    // One data row with a value in TITULO_2 is what keeps that column visible.
    Exec(tr, "insert into TABLA_DINAMICA (NRO_LINEA, TITULO_2) values (1, 'x')");
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select * from TABLA_DINAMICA");
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    EXPECT_TRUE(dic->LeerSiempre);
    EXPECT_EQ(dic->FindCampo("TITULO_1")->Etiqueta, "Cuenta");
    EXPECT_EQ(dic->FindCampo("TITULO_2")->Etiqueta, "Nombre");
    EXPECT_TRUE(dic->FindCampo("TITULO_2")->Visible); // second titles exist
    EXPECT_EQ(dic->FindCampo("V1")->Etiqueta, "Enero 2024");
    EXPECT_FALSE(dic->FindCampo("V2")->Visible); // empty line
    EXPECT_EQ(dic->FindCampo("V3")->Etiqueta, "Marzo");
    EXPECT_TRUE(dic->FindCampo("V3")->Visible);
    EXPECT_FALSE(dic->FindCampo("V4")->Visible); // beyond the titles
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, TableLevelCatalogueAndExtensionRow) {
    tr->StartTransaction();
    Exec(tr, "insert into Z_DIC_TABLAS (NOMBRE, DESCRIPCION, GRAN_TABLA, PROTEGER_NO_NULO, "
             "TREE_VIEW, CAMPO_FILTRAR, SEPARAR_PROC) values ('PAISES', 'Países', 'S', 'N', "
             "'TV', 'NOMBRE', 'SP')");
    // NOMBRE_CAMPO is left out, so this row speaks for the table as a whole and not for a column.
    // The line break is built with ascii_char because an SQL literal has no escape for it; the
    // load splits the menu text there into two entries.
    Exec(tr, "insert into Z_DIC_CAMPOS_EXT (NOMBRE_TABLA, S_SELECT_SQL, S_MENU_ADICIONAL) "
             "values ('PAISES', 'select 1', 'Uno' || ascii_char(13) || ascii_char(10) || "
             "'Dos')");
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select NOMBRE from PAISES");
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    EXPECT_EQ(dic->Titulo, QString::fromUtf8("Países"));
    EXPECT_TRUE(dic->GranTabla);
    EXPECT_FALSE(dic->ProtegerNoNulo);
    EXPECT_EQ(dic->TreeView, "TV");
    EXPECT_EQ(dic->CampoFiltrar, "NOMBRE");
    EXPECT_EQ(dic->SepararProc, "SP");
    EXPECT_EQ(dic->SelectSQL, "select 1");
    ASSERT_NE(dic->MenusAdicionales(), nullptr);
    EXPECT_EQ(dic->MenusAdicionales()->ToQStringList(), (QStringList{"Uno", "Dos"}));
    TCampo* nombre = dic->FindCampo("NOMBRE");
    // The table's title and its large-table mark are also copied to the fields that come from it.
    EXPECT_EQ(nombre->TabTitulo, QString::fromUtf8("Países"));
    EXPECT_TRUE(nombre->TabGranTabla);
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, SynchronisedColumnsAreMarkedReadOnly) {
    tr->StartTransaction();
    Exec(tr, "insert into Z_SINC_CAMPOS_RO_DATOS values ('PAISES', 'NOMBRE')");
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    ds.SelectSQL()->SetText("select PAIS, NOMBRE from PAISES");
    LeeDicInterno(&ds, false);
    TDicInterno* dic = DicOf(ds);
    // One listed column is enough to mark the whole dictionary, while the read-only mark stays on
    // that column alone.
    EXPECT_TRUE(dic->SincDest);
    EXPECT_TRUE(dic->FindCampo("NOMBRE")->SoloLecturaSinc);
    EXPECT_FALSE(dic->FindCampo("PAIS")->SoloLecturaSinc);
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, OneTableUnderTwoNamesMakesTwoGroups) {
    tr->StartTransaction();
    TVexIBDataSet ds;
    ds.SetTransaction(tr);
    // Grouping goes by alias, not by table name, so PAISES is read twice, once as A and once as B.
    ds.SelectSQL()->SetText("select A.NOMBRE, B.PAIS from PAISES A, PAISES B");
    TraceCapture trace;
    LeeDicInterno(&ds, false);
    EXPECT_EQ(DicOf(ds)->Count(), 2);
    EXPECT_EQ(trace.Text().count("leer dic. con: "), 2);
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, AnExecutedProcedureLoadsItsParameters) {
    TVexIBQuery query;
    query.SetTransaction(tr);
    query.SQL()->SetText("EXECUTE PROCEDURE P_LISTA");
    tr->StartTransaction();
    TraceCapture trace;
    TStringList keys;
    keys.Add("X");
    // The dictionary is created as a child of the query, which therefore deletes it, and findChild
    // below can get it back.
    LeeDicInt(&query, new TDicInterno(&query), false, &keys);
    auto* dic = query.findChild<TDicInterno*>();
    ASSERT_NE(dic, nullptr);
    EXPECT_NE(dic->FindCampo("DESDE"), nullptr);
    EXPECT_NE(dic->FindCampo("CODIGO"), nullptr);
    EXPECT_TRUE(trace.Text().contains("from rdb$procedure_parameters pp"));
    // A procedure has no primary key, so the caller's list comes back as it was instead of being
    // emptied.
    EXPECT_EQ(keys.ToQStringList(), QStringList{"X"});
    tr->Rollback();
}

TEST_F(LeeDicInternoTest, AProcedureLeavesTheKeyListAlone) {
    TVexIBQuery query;
    query.SetTransaction(tr);
    query.SQL()->SetText("select * from P_LISTA(:DESDE)");
    query.PrimaryKeyFields()->Add("ANTES");
    tr->StartTransaction();
    LeeDicInterno(&query, false);
    // The one parameter is DESDE, from the call's argument list; the two selected fields are the
    // columns the procedure returns.
    EXPECT_EQ(DicOf(query)->ProcParamCount(), 1);
    EXPECT_EQ(DicOf(query)->SelectedFieldCount(), 2);
    EXPECT_EQ(query.PrimaryKeyFields()->ToQStringList(), QStringList{"ANTES"});
}

// Not a SELECT: the main object is the executed procedure, read in a transaction the load
// starts and commits.
TEST_F(LeeDicInternoTest, AnExecutedProcedureIsTheMainObject) {
    TVexIBQuery query;
    query.SetTransaction(tr);
    // Leading blanks, lower case and a line break between the keywords must not keep the statement
    // from being recognised as a procedure call.
    query.SQL()->SetText("  execute\r\n procedure p_calc 1, 2");
    query.PrimaryKeyFields()->Add("ANTES");
    LeeDicInterno(&query, true);
    EXPECT_EQ(DicOf(query)->SelectedFieldCount(), 0);
    EXPECT_EQ(query.PrimaryKeyFields()->ToQStringList(), QStringList{"ANTES"});
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(LeeDicInternoTest, AMemoryTableReadsItsTableInATransactionOfTheLoad) {
    TVexMemoryTable table;
    // A memory table has no SELECT to analyse, so its table name leads to the key, and the count
    // of selected fields stays 0.
    table.SetTableName("CLIENTES");
    table.SetIBTransaction(tr);
    TDicInterno dic;
    TStringList keys;
    LeeDicInt(&table, &dic, false, &keys);
    EXPECT_EQ(keys.ToQStringList(), (QStringList{"CODIGO", "EMPRESA"}));
    EXPECT_EQ(dic.SelectedFieldCount(), 0);
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(LeeDicInternoTest, AnotherClassOrNoDictionaryIsLeftAlone) {
    TraceCapture trace;
    TRxMemoryData memory;
    TDicInterno dic;
    TStringList keys;
    keys.Add("ANTES");
    // First refusal: the dataset is of a class the load does not handle. The second call below has
    // a suitable dataset but no dictionary. Both end with the same trace line, hence the count of
    // 2, and neither touches the key list.
    LeeDicInt(&memory, &dic, false, &keys);
    TVexIBDataSet ds;
    LeeDicInt(&ds, nullptr, false, &keys);
    EXPECT_EQ(trace.Text().count("...LeeDicInt (ibDSet no es de tipo correcto o no se ha "
                                 "asignado dicInterno)"),
              2);
    EXPECT_EQ(keys.ToQStringList(), QStringList{"ANTES"});
}

} // namespace
