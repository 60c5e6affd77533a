/*
 * Tests the counters window on the test database: the rows it shows, the values a new counter
 * receives and how the counters follow the header. Cab holds the tables and Lin the counters of
 * the current one. Abrir settles the levels before a test reads them, but after moving Cab the
 * test has to call SettleLevels itself.
 */
#include "data/vexibdataset.h"
#include "platform/dataset/TField.h"
#include "shell/unitformnumeracion.h"
#include "tests/toolwindows/tooldbtest.h"

namespace {

using Numeracion = ToolDbTest;

// Opened on a table, the window shows that table and its counters of the connected company
// (EMP1) and simulation level (1) only, without those two columns.
TEST_F(Numeracion, OpenedOnATableShowsItsCountersOfTheConnectedCompanyAndLevel) {
    auto* form =
        Abrir<TFormNumeracion>(ParCodigo(QStringLiteral("TABLA"), QStringLiteral("FACTURA")));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Caption(), QStringLiteral("Numeraciones"));
    // The data also has FACTURA_PROV, so a filter by prefix would list two tables here.
    EXPECT_EQ(Columna(form->Cab, QStringLiteral("TABLA")), QStringList{"FACTURA"});
    EXPECT_EQ(Columna(form->Lin, QStringLiteral("NUMERO")), QStringList({"10", "20"}));
    EXPECT_EQ(Columna(form->Lin, QStringLiteral("TABLA")), QStringList({"FACTURA", "FACTURA"}));
    // The two columns are hidden, not left out: FieldByName still has to find them in the dataset.
    for (const char* oculto : {"SIMULACION", "COD_EMPRESA"})
        EXPECT_FALSE(form->Lin->FieldByName(QLatin1String(oculto))->Visible()) << oculto;
    EXPECT_TRUE(form->Lin->FieldByName(QStringLiteral("NUMERO"))->Visible());
}

// A new counter gets the level, the installation and the header's table, unless a table was
// typed; it is stored.
TEST_F(Numeracion, NewCountersTakeLevelCompanyAndTheHeadersTable) {
    auto* form =
        Abrir<TFormNumeracion>(ParCodigo(QStringLiteral("TABLA"), QStringLiteral("FACTURA")));
    ASSERT_TRUE(form);
    const struct {
        const char* tabla;
        int mes;
        const char* guardada;
    } cases[] = {{"", 3, "FACTURA"}, {"ALBARAN", 4, "ALBARAN"}};
    // MES tells the new rows apart, and an empty tabla leaves the field untouched so that the
    // header's table is filled in.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mes);
        form->Lin->Append();
        if (*c.tabla)
            form->Lin->FieldByName(QStringLiteral("TABLA"))->SetAsString(QLatin1String(c.tabla));
        form->Lin->FieldByName(QStringLiteral("RECTIFICATIVO"))->SetAsString(QStringLiteral("N"));
        form->Lin->FieldByName(QStringLiteral("ANNO"))->SetAsInteger(2026);
        form->Lin->FieldByName(QStringLiteral("MES"))->SetAsInteger(c.mes);
        form->Lin->FieldByName(QStringLiteral("NUMERO"))->SetAsInteger(c.mes * 100);
        form->Lin->Post();
        // Fuera reads through a second attachment, which sees only committed rows. The retaining
        // commit keeps the transaction's context, so the form can append the next case.
        form->IBT->CommitRetaining();
        EXPECT_EQ(Fuera(QStringLiteral("select COD_EMPRESA || '/' || TABLA || '/' || SIMULACION "
                                       "from QTV_NUMERACION_CONTADOR where MES = %1")
                            .arg(c.mes)),
                  QStringLiteral("EMP1/%1/1").arg(QLatin1String(c.guardada)));
    }
    // The database outlives the test. Left in place, the counter of month 3 would show up as
    // NUMERO 300 beside the 10 and 20 that other tests expect for FACTURA.
    testDb->Isql(QStringLiteral("delete from QTV_NUMERACION_CONTADOR where MES > 2; commit;"));
}

// Moving the header reopens the counters for its table; a reopen on the same table keeps the
// current counter.
TEST_F(Numeracion, MovingTheHeaderFiltersTheCountersToItsTable) {
    auto* form = Abrir<TFormNumeracion>();
    ASSERT_TRUE(form);
    DejarLista(form);
    ASSERT_EQ(Columna(form->Cab, QStringLiteral("TABLA")),
              QStringList({"ALBARAN", "FACTURA", "FACTURA_PROV"}));
    const struct {
        const char* tabla;
        QStringList numeros;
    } cases[] = {{"FACTURA", {"10", "20"}}, {"FACTURA_PROV", {"5"}}, {"FACTURA", {"10", "20"}}};
    // FACTURA comes twice, so the last pass shows that its counters return after another table was
    // current.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabla);
        ASSERT_TRUE(form->Cab->Locate(QStringLiteral("TABLA"), QLatin1String(c.tabla)));
        SettleLevels(form);
        EXPECT_EQ(form->Lin->FieldByName(QStringLiteral("TABLA"))->AsString(), c.tabla);
        EXPECT_EQ(Columna(form->Lin, QStringLiteral("NUMERO")), c.numeros);
    }
    // Last puts the cursor on 20; a reopen that lost the place would come back on the first
    // counter, 10.
    form->Lin->Last();
    form->AbrirDatasetsNivel(1, false);
    EXPECT_EQ(form->Lin->FieldByName(QStringLiteral("NUMERO"))->AsString(), QStringLiteral("20"));
}

} // namespace
