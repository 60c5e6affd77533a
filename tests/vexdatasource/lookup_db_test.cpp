/*
 * Checks the look-ups a field offers for its value. A test opens the customers, gives a field a
 * table, a select or a value list, and calls Ask, which has the field prepare a dataset, with a
 * data source over it, for the current record. Results are read from lookup and source, both
 * overwritten by the next Ask. A field keeps its look-up table and the source between calls, so
 * filters added to source are still there when the field is asked again.
 */
#include "base/exception.h"
#include "base/stringlist.h"
#include "data/vexdatasource.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TParams.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdatasource/dbfixture.h"

namespace {

class LookupDb : public DataSourceDb {
protected:
    // The customers of company 1, open on Ana.
    void OpenClientes(const QString& where = QStringLiteral(" where EMPRESA = 1 order by CODIGO")) {
        ds = Clientes(where);
        ds->Open();
    }
    // Null for a field that is not a string one; the test of the integer field casts it itself.
    TVexIBStringField* Field(const char* name) const {
        return qobject_cast<TVexIBStringField*>(ds->FieldByName(QString::fromLatin1(name)));
    }
    bool Ask(TVexIBStringField* field, bool allRows = false,
             const TOjearParamCallback& callback = {}) {
        // Cleared first, so a refused look-up can't be confused with the one before.
        lookup = nullptr;
        source = nullptr;
        return field->GetOjearDataSet(lookup, source, callback, allRows);
    }

    std::unique_ptr<TVexIBDataSet> ds;
    TDataSet* lookup = nullptr;
    TVexDataSource* source = nullptr;
};

TEST_F(LookupDb, TableLookUpIsNamedAfterItsTable) {
    OpenClientes();
    TVexIBStringField* pais = Field("PAIS");
    EXPECT_FALSE(Ask(pais)); // no look-up
    pais->SetOjearTabla(QStringLiteral("PAISES"));
    TraceCapture trace(tlAll);
    ASSERT_TRUE(Ask(pais)) << trace.Text().toStdString();
    auto* table = qobject_cast<TVexIBTable*>(lookup);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->objectName(), QStringLiteral("PAISES"));
    EXPECT_EQ(table->TableName(), QStringLiteral("PAISES"));
    EXPECT_EQ(Column(*table, "CODIGO"), QStringLiteral("CO,ES,PE"));
    EXPECT_EQ(source->DataSet(), table);
    EXPECT_EQ(table->parent(), pais);

    // The integer field's look-up is a table whenever it has no SELECT.
    auto* empresa = qobject_cast<TVexIntegerField*>(ds->FieldByName(QStringLiteral("EMPRESA")));
    ASSERT_NE(empresa, nullptr);
    empresa->SetOjearTabla(QStringLiteral("PAISES"));
    // Called directly, as Ask takes string fields only.
    ASSERT_TRUE(empresa->GetOjearDataSet(lookup, source));
    EXPECT_EQ(lookup->objectName(), QStringLiteral("PAISES"));
    empresa->SetOjearTabla(QString());
    empresa->OjearSQL()->SetText(QStringLiteral("1=Uno")); // no value list for numbers
    EXPECT_FALSE(empresa->GetOjearDataSet(lookup, source));

    TVexIBStringField* ciudad = Field("CIUDAD");
    ciudad->SetOjearTabla(QStringLiteral("TIPO$DOC"));
    ASSERT_TRUE(Ask(ciudad));
    // The $ becomes _ in the object name, while the rows still come from the table under its real
    // name.
    EXPECT_EQ(lookup->objectName(), QStringLiteral("TIPO_DOC"));
    EXPECT_EQ(Column(*lookup, "CODIGO"), QStringLiteral("CC"));
}

TEST_F(LookupDb, TableLookUpIsRestrictedByTheRecord) {
    OpenClientes();
    TVexIBStringField* codigo = Field("CODIGO");
    codigo->SetOjearTabla(QStringLiteral("CLIENTES"));
    // Excluir names columns of the look-up table, Datos the fields of the current record that give
    // their values, paired by position. On Ana that is EMPRESA = 1 and PAIS = CO, which leaves B2
    // out.
    codigo->SetOjearExcluir(QStringLiteral("EMPRESA;PAIS"));
    codigo->SetOjearDatos(QStringLiteral("EMPRESA;PAIS"));
    ASSERT_TRUE(Ask(codigo));
    auto* table = qobject_cast<TVexIBTable*>(lookup);
    EXPECT_EQ(table->ExcluirCampos(), QStringLiteral("EMPRESA;PAIS"));
    EXPECT_EQ(table->ExcluirValores(), QStringLiteral("1;CO"));
    EXPECT_EQ(Column(*table, "CODIGO"), QStringLiteral("A1,C3"));

    // All rows with no exclusion of its own: the data fields, and the table left closed.
    codigo->SetOjearExcluir(QString());
    codigo->SetOjearDatos(QStringLiteral("EMPRESA"));
    // With allRows the restriction falls back on the names in OjearDatos. table is still valid,
    // since the field prepares the same one again.
    ASSERT_TRUE(Ask(codigo, true));
    EXPECT_EQ(table->ExcluirCampos(), QStringLiteral("EMPRESA"));
    EXPECT_EQ(table->ExcluirValores(), QStringLiteral("1"));
    EXPECT_FALSE(table->Active());

    // A failure while preparing the table gives no look-up, and the trace says why.
    codigo->SetOjearDatos(QStringLiteral("NO_EXISTE"));
    codigo->SetOjearExcluir(QStringLiteral("EMPRESA"));
    TraceCapture trace(tlWarning);
    // The record has no field NO_EXISTE to give EMPRESA its value. The error doesn't reach the
    // caller, who only gets false.
    EXPECT_FALSE(Ask(codigo));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("GetOjearDataSet CODIGO: ")))
        << trace.Text().toStdString();
}

TEST_F(LookupDb, SelectLookUpFillsItsParameters) {
    OpenClientes();
    TVexIBStringField* nombre = Field("NOMBRE");
    // Beside a select the table does not provide the rows; it names the query and fills its
    // TableName.
    nombre->SetOjearTabla(QStringLiteral("TIPO$DOC"));
    nombre->SetOjearTitulo(QStringLiteral("Prueba"));
    // EMPRESA is filled from the record, NOMBRE_CAMPO with the field's own name, and SIMULACION
    // with 1 unless a program variable gives another value. EXTRA matches none of these, so the
    // caller is asked.
    nombre->OjearSQL()->SetText(QStringLiteral(
        "select * from OJEAR_CLIENTES(:EMPRESA, :NOMBRE_CAMPO, :SIMULACION, :EXTRA)"));
    QStringList asked;
    ASSERT_TRUE(Ask(nombre, false, [&](TParam* param) {
        asked << param->Name();
        param->SetAsString(QStringLiteral("del llamador"));
    }));
    auto* query = qobject_cast<TVexIBQuery*>(lookup);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(asked, QStringList{QStringLiteral("EXTRA")});
    EXPECT_EQ(query->FieldByName(QStringLiteral("S_EMPRESA"))->AsInteger(), 1);
    EXPECT_EQ(query->FieldByName(QStringLiteral("S_NOMBRE_CAMPO"))->AsString(),
              QStringLiteral("NOMBRE"));
    EXPECT_EQ(query->FieldByName(QStringLiteral("S_SIMULACION"))->AsInteger(), 1);
    EXPECT_EQ(query->FieldByName(QStringLiteral("S_EXTRA"))->AsString(),
              QStringLiteral("del llamador"));
    EXPECT_EQ(query->objectName(), QStringLiteral("TIPO_DOC"));
    EXPECT_EQ(query->TableName(), QStringLiteral("TIPO$DOC"));
    EXPECT_EQ(query->Titulo(), QStringLiteral("Prueba"));

    SetVariable(QStringLiteral("SIMULACION"), QStringLiteral("3"));
    // Without a callback EXTRA goes unanswered, and the look-up is still given.
    ASSERT_TRUE(Ask(nombre));
    EXPECT_EQ(lookup->FieldByName(QStringLiteral("S_SIMULACION"))->AsInteger(), 3);
}

TEST_F(LookupDb, OptionsColumnListsItsOptions) {
    OpenClientes();
    TVexIBStringField* ciudad = Field("CIUDAD");
    ciudad->SetOjearTabla(QStringLiteral("OPCIONES"));
    // The column holds the options as one list, and the look-up gives a row for each. O'Brien
    // checks that a quote inside an option is kept.
    ciudad->OjearSQL()->SetText(
        QStringLiteral("select OPCIONES_F6 from OPCIONES where CODIGO = 'ENVIO'"));
    ASSERT_TRUE(Ask(ciudad));
    EXPECT_EQ(Column(*lookup, "Opciones"), QStringLiteral("Correo,O'Brien,Mensajero"));
}

TEST_F(LookupDb, ValueListIsEditedInAMemoryTable) {
    OpenClientes();
    TVexIBStringField* ciudad = Field("CIUDAD");
    // A line is code=description; 2 has no =, so its description is empty.
    ciudad->OjearSQL()->SetText(QStringLiteral("1=Uno\r\n2"));
    ASSERT_TRUE(Ask(ciudad));
    auto* table = qobject_cast<TVexMemoryTable*>(lookup);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Column(*table, "CODIGO"), QStringLiteral("1,2"));
    EXPECT_EQ(Column(*table, "DESCRIPCION"), QStringLiteral("Uno,"));
    TField* codigo = table->FieldByName(QStringLiteral("CODIGO"));
    TField* descripcion = table->FieldByName(QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(codigo->DisplayLabel(), QString::fromUtf8("Código"));
    EXPECT_EQ(descripcion->DisplayLabel(), QString::fromUtf8("Descripción"));
    // Widths follow the longest value: 1 for the codes, 3 for Uno.
    EXPECT_EQ(codigo->DisplayWidth(), 1);
    EXPECT_EQ(descripcion->DisplayWidth(), 3);

    // Column left the table at its end, so it goes back to the row of code 1. The deletion must
    // then reach the field's list.
    table->First();
    table->Delete();
    EXPECT_EQ(ciudad->OjearSQL()->Count(), 1);
    EXPECT_EQ(ciudad->OjearSQL()->Strings(0), QStringLiteral("2"));
    table->Edit();
    descripcion->SetAsString(QStringLiteral("Dos"));
    table->Post();
    EXPECT_EQ(ciudad->OjearSQL()->Strings(0), QStringLiteral("2=Dos"));

    ASSERT_TRUE(Ask(ciudad)); // again: the same table, filled anew
    EXPECT_EQ(lookup, table);
    EXPECT_EQ(Column(*table, "DESCRIPCION"), QStringLiteral("Dos"));
    // Filled anew means fields made anew.
    codigo = table->FieldByName(QStringLiteral("CODIGO"));
    descripcion = table->FieldByName(QStringLiteral("DESCRIPCION"));

    // Rows a filter of the look-up hides stay in the list.
    table->Append();
    codigo->SetAsString(QStringLiteral("3"));
    table->Post();
    // Hides code 2, so writing back only the visible rows would lose 2=Dos.
    source->AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("=3"));
    EXPECT_EQ(Column(*table, "CODIGO"), QStringLiteral("3"));
    table->Edit();
    descripcion->SetAsString(QStringLiteral("Tres"));
    table->Post();
    EXPECT_EQ(ciudad->OjearSQL()->Text(), QStringLiteral("2=Dos\r\n3=Tres\r\n"));
    EXPECT_EQ(Column(*table, "CODIGO"), QStringLiteral("3"));
}

TEST_F(LookupDb, EmptyBrowsingDataSetStartsARecord) {
    OpenClientes(QStringLiteral(" where EMPRESA = 99"));
    TVexIBStringField* pais = Field("PAIS");
    pais->SetOjearTabla(QStringLiteral("PAISES"));
    ASSERT_TRUE(Ask(pais));
    // With no row to browse, asking puts the dataset in insert state, so that there is a record to
    // look up for.
    EXPECT_EQ(ds->State(), dsInsert);
    ds->Cancel();
}

TEST_F(LookupDb, DataSourceAppliesItsFiltersOrClearsThem) {
    OpenClientes();
    TVexIBStringField* pais = Field("PAIS");
    pais->SetOjearTabla(QStringLiteral("PAISES"));
    ASSERT_TRUE(Ask(pais));
    // Stored without being applied; the next Ask applies it.
    source->AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("Col"), false, true);
    ASSERT_TRUE(Ask(pais));
    EXPECT_EQ(Column(*lookup, "CODIGO"), QStringLiteral("CO"));

    // Stored without an error although there is no such column; the failure only arises when Ask
    // applies the lines.
    source->AddFiltro(QStringLiteral("NO_EXISTE"), QStringLiteral("x"), false, true);
    ASSERT_TRUE(Ask(pais));
    // The valid NOMBRE filter goes with the wrong one: the list is emptied and the table gives all
    // its rows.
    EXPECT_EQ(source->FiltroList()->Count(), 0);
    EXPECT_TRUE(lookup->Active());
    EXPECT_EQ(Column(*lookup, "CODIGO"), QStringLiteral("CO,ES,PE"));
}

} // namespace
