/*
 * Drives the form designer window on the test database: the fixture opens it, and the tests move
 * its header or table cursor and check the levels below through the window's datasets. Edits are
 * posted and committed in the window's transaction, then read back with SQL through Fuera. After a
 * cursor move the lower levels have to be settled before they are read or appended to, because
 * their rows depend on the row above.
 */
#include "controls/vexdbmemo.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TPageControl.h"
#include "shell/unitformdesigner.h"
#include "tests/toolwindows/tooldbtest.h"

#include <algorithm>

namespace {

class Disenador : public ToolDbTest {
protected:
    void SetUp() override {
        ToolDbTest::SetUp();
        form = Abrir<TFormDesigner>();
        ASSERT_TRUE(form);
        DejarLista(form);
    }
    // The header on the window code, its lower levels reopened.
    void IrA(const QString& codigo) {
        // A failed assertion leaves only this helper; the calling test records the failure and
        // goes on.
        ASSERT_TRUE(form->Cab->Locate(QStringLiteral("CODIGO"), codigo));
        SettleLevels(form);
    }
    // The caller must have called Append or Edit on the dataset first; the values are then set in
    // list order.
    void Guardar(TDataSet* dataSet, const QList<QPair<const char*, const char*>>& valores) {
        for (const auto& [campo, valor] : valores)
            dataSet->FieldByName(QLatin1String(campo))->SetAsString(QString::fromUtf8(valor));
        dataSet->Post();
        // Committing makes the row visible to other transactions, while retaining the context
        // keeps the window's datasets open for the next step.
        form->IBT->CommitRetaining();
    }

    TFormDesigner* form = nullptr;
};

// Without a code the company module's application is listed: the forms of KUZ only.
TEST_F(Disenador, ListsTheFormsOfTheApplication) {
    // Sorted, so the check does not depend on the order in which the window lists the forms.
    QStringList codigos = Columna(form->Cab, QStringLiteral("CODIGO"));
    std::sort(codigos.begin(), codigos.end());
    EXPECT_EQ(codigos, QStringList({"CLIENTES", "FACTURAS"}));
    EXPECT_EQ(Columna(form->Cab, QStringLiteral("COD_APLICACION")), QStringList({"KUZ", "KUZ"}));
    EXPECT_EQ(form->Caption(), QStringLiteral("Formularios"));
}

// "Tablas" lists the header window's datasets; the statement pages follow the chosen one,
// "SQL Print" in front.
TEST_F(Disenador, TablesOfTheHeadersWindowAndTheirStatements) {
    IrA(QStringLiteral("FACTURAS"));
    EXPECT_EQ(Columna(form->LinTabla, QStringLiteral("CODIGO")), QStringList({"CAB", "LIN"}));
    EXPECT_EQ(Columna(form->Lin, QStringLiteral("ETIQUETA")), QStringList{"General"});
    EXPECT_EQ(form->PCDet->ActivePage(), form->TSDetSQLPrint);
    const struct {
        const char* tabla;
        const char* print;
        QStringList campos;
    } cases[] = {{"CAB", "select * from KUZ_X order by ID", {"ID"}},
                 {"LIN", "select * from KUZ_V order by ID", {"NOMBRE"}}};
    // Moving from CAB to LIN must change both the statement and the field list, from ID to NOMBRE,
    // so contents left over from CAB would fail the second pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabla);
        ASSERT_TRUE(form->LinTabla->Locate(QStringLiteral("CODIGO"), QLatin1String(c.tabla)));
        SettleLevels(form);
        EXPECT_EQ(form->MemoSQLPrint->toPlainText(), QLatin1String(c.print));
        EXPECT_EQ(Columna(form->Det, QStringLiteral("NOMBRE_CAMPO")), c.campos);
    }
}

// New rows at every level take their keys from the row above and are stored; the header's
// name and title pattern are stored too.
TEST_F(Disenador, NewRowsTakeTheirKeysFromAboveAndEditsAreStored) {
    // Only the code and the name are given here; the KUZ read back shows that the application was
    // filled in without the test.
    form->Cab->Append();
    Guardar(form->Cab, {{"CODIGO", "PEDIDOS"}, {"NOMBRE", "Pedidos"}});
    EXPECT_EQ(Fuera(QStringLiteral("select COD_APLICACION || '/' || NOMBRE from Z_FORM "
                                   "where CODIGO = 'PEDIDOS'")),
              QStringLiteral("KUZ/Pedidos"));

    // Leaves the new PEDIDOS row, because the rows appended below are expected under FACTURAS.
    IrA(QStringLiteral("FACTURAS"));
    form->Cab->Edit();
    Guardar(form->Cab, {{"NOMBRE", "Facturas emitidas"}, {"TITULO_PATRON", "Factura nº %s"}});
    EXPECT_EQ(Fuera(QStringLiteral("select NOMBRE || '/' || TITULO_PATRON from Z_FORM "
                                   "where COD_APLICACION = 'KUZ' and CODIGO = 'FACTURAS'")),
              QString::fromUtf8("Facturas emitidas/Factura nº %s"));

    form->Lin->Append();
    Guardar(form->Lin, {{"CODIGO", "OTRA"}, {"ETIQUETA", "Otra"}});
    form->LinTabla->Append();
    Guardar(form->LinTabla, {{"CODIGO", "DET"}, {"DESCRIPCION", "Detalle"}});
    // DET is the current table now; settling brings the field level under it, so that the field
    // appended next takes DET as its COD_TABLA.
    SettleLevels(form);
    form->Det->Append();
    Guardar(form->Det, {{"NOMBRE_CAMPO", "ID"}, {"ETIQUETA", "Id"}});
    const struct {
        const char* select;
        const char* esperado;
    } cases[] = {
        {"select COD_APLICACION || '/' || COD_FORM || '/' || ETIQUETA from Z_FORM_PESTANA "
         "where CODIGO = 'OTRA'",
         "KUZ/FACTURAS/Otra"},
        {"select COD_APLICACION || '/' || COD_FORM || '/' || DESCRIPCION from Z_FORM_TABLA "
         "where CODIGO = 'DET'",
         "KUZ/FACTURAS/Detalle"},
        {"select COD_APLICACION || '/' || COD_FORM || '/' || COD_TABLA || '/' || ETIQUETA "
         "from Z_FORM_CAMPO where COD_TABLA = 'DET'",
         "KUZ/FACTURAS/DET/Id"},
    };
    // A null part makes a whole SQL concatenation null, so a parent key left unset cannot pass
    // unnoticed.
    for (const auto& c : cases)
        EXPECT_EQ(Fuera(QLatin1String(c.select)), QLatin1String(c.esperado)) << c.select;
}

// Changing the code or the form type waits for the record's post.
TEST_F(Disenador, CodeAndTypeDelayThePost) {
    // NOMBRE is the counterexample: its property must read false, which an unset property does
    // too.
    for (const char* campo : {"CODIGO", "COD_FORM_TIPO", "NOMBRE"})
        EXPECT_EQ(form->Cab->FieldByName(QLatin1String(campo))->property("DelayPost").toBool(),
                  QLatin1String(campo) != QLatin1String("NOMBRE"))
            << campo;
}

} // namespace
