/*
 * Checks the sort and export actions of the query window, and the ordering window that sorting can
 * open. The focus decides the path: from a parameter of a report with an ordering field,
 * Ordenarasc1 opens TFormProcOrdenacion; otherwise it runs DBOrdenarASC, which the principal's log
 * shows. The ordering window is also tested alone, through its data set Cab over the table
 * Z_PROC_ORDENACION. The rows of that table are shared, so a case that changes one must restore
 * it.
 */
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "data/vexibdataset.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TScreen.h"
#include "shell/unitformprincipal.h"
#include "shell/unitformprocordenacion.h"
#include "tests/formconsulta/fixture.h"

#include <QApplication>
#include <QTest>

namespace {

const QString kVentas2024 =
    QStringLiteral("NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/01/2024;P_HASTA=31/12/2024");

class SortingTest : public ConsultaTest {
protected:
    // The input field of the parameter, focused.
    void FocusParam(TFormConsulta* form, const QString& name) {
        // Input fields are matched by the parameter they are bound to, and the first match is
        // taken.
        for (auto* edit : form->PCCab->findChildren<TVexDBEdit*>())
            if (edit->DataField() == name) {
                edit->setFocus();
                // The focus may arrive later than setFocus, hence the wait. ASSERT_TRUE needs a
                // function that returns void, and a failure leaves this helper but not its caller.
                ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }));
                return;
            }
        ADD_FAILURE() << "no input field " << name.toStdString();
    }
    // The 2024 sales' window shown, its query closed, the first parameter focused.
    TFormConsulta* ClosedFromAParameter() {
        auto* form = Shown(kVentas2024);
        // Closed by hand, so that a query found open after an action was opened by that action.
        QueryDataSet(form)->Close();
        FocusParam(form, QStringLiteral("P_DESDE"));
        return form;
    }
    // The action returns no window, so it is looked for among the open forms. Null is a valid
    // answer, which the cases that expect no ordering window rely on.
    static TFormProcOrdenacion* OrderingWindow() {
        for (TForm* form : Screen()->Forms())
            if (auto* found = qobject_cast<TFormProcOrdenacion*>(form))
                return found;
        return nullptr;
    }
    // Lists the rows in the data set's current order, so the result also proves the sorting. It
    // leaves the data set at its end.
    static QStringList Descriptions(TDataSet* dataSet) {
        QStringList texts;
        for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
            texts << dataSet->FieldByName(QStringLiteral("DESCRIPCION"))->AsString();
        return texts;
    }
};

TEST_F(SortingTest, FromAParameterOfAReportWithOrderingTheOrderingWindowOpens) {
    auto* form = ClosedFromAParameter();
    TDataSet* query = QueryDataSet(form);
    // Calls the menu item's handler directly, with the item as sender, so no menu has to be
    // opened.
    form->Ordenarasc1->OnClick(form->Ordenarasc1);
    TFormProcOrdenacion* ordering = OrderingWindow();
    ASSERT_NE(ordering, nullptr);
    EXPECT_EQ(principal->Runs(QStringLiteral("DBOrdenarASC")), 0);
    // The whole parameter text "a;b" reached it: its two rows, in their order.
    EXPECT_EQ(ordering->ParesCodigo.Values(QStringLiteral("STRID_PARAMS")), QStringLiteral("a;b"));
    EXPECT_EQ(ordering->ParesCodigo.Values(QStringLiteral("NOMBRE_PROC")),
              QStringLiteral("CO_VENTAS"));
    EXPECT_EQ(Descriptions(ordering->Cab),
              (QStringList{QStringLiteral("Devoluciones"), QStringLiteral("Ventas")}));
    // The query was opened for the text, then closed for the next run to show the order.
    EXPECT_FALSE(query->Active());
    // The query window is disabled while the ordering window is open. It may be enabled again some
    // time after close(), so the test waits for it.
    EXPECT_FALSE(form->isEnabled());
    ordering->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->isEnabled(); }));
}

TEST_F(SortingTest, ElsewhereTheSortActionRunsOnTheFocusedControl) {
    // Each row lacks one of the two conditions for the ordering window: the first has an ordering
    // field but starts from the grid, the second starts from a parameter but has no ordering
    // field.
    const struct {
        const char* code;
        bool fromGrid;
    } cases[] = {
        {"NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/01/2024;P_HASTA=31/12/2024", true},
        {"NOMBRE_TABLA=CO_SIM", false}, // no ordering field
    };
    for (const auto& c : cases) {
        auto* form = Shown(QString::fromLatin1(c.code));
        QWidget* focused = form->GridLinGeneral;
        if (c.fromGrid) {
            form->GridLinGeneral->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == focused; }));
        } else {
            FocusParam(form, QStringLiteral("SIMULACION"));
            // Replaces the grid set above with the input field that FocusParam has just focused.
            focused = QApplication::focusWidget();
        }
        // Whatever the opening logged is dropped, so the comparison sees just the effect of the
        // click.
        principal->ClearLog();
        form->Ordenarasc1->OnClick(form->Ordenarasc1);
        EXPECT_EQ(principal->Log(), QStringList{QStringLiteral("DBOrdenarASC")}) << c.code;
        // The action works on the focused control, so the focus must not have moved on the way.
        EXPECT_EQ(QApplication::focusWidget(), focused) << c.code;
        EXPECT_EQ(OrderingWindow(), nullptr) << c.code;
        delete form;
    }
}

TEST_F(SortingTest, ExportRunsTheSpreadsheetExportOnceOnTheQueryRows) {
    // Starts with the query closed and the focus on a parameter. The export has to open the query
    // and move to the grid, as the last two checks show.
    auto* form = ClosedFromAParameter();
    TDataSet* query = QueryDataSet(form);
    principal->ClearLog();
    form->Exportar1->OnClick(form->Exportar1);
    EXPECT_EQ(principal->Log(), QStringList{QStringLiteral("DBExportarExcel")});
    EXPECT_TRUE(query->Active());
    EXPECT_EQ(QApplication::focusWidget(), form->GridLinGeneral);
}

// ---- the ordering window ----

using OrderingTest = SortingTest;

TEST_F(OrderingTest, OnlyBothPairsSelectRows) {
    const QString ab = ParCodigo(QStringLiteral("STRID_PARAMS"), QStringLiteral("a;b"));
    // One pair alone selects nothing. The quotes keep the semicolon of "a;b" inside the value
    // instead of starting a new pair. In the last row x exists, but for CO_VENTAS and not for
    // OTRO.
    const struct {
        QString code;
        QStringList rows;
    } cases[] = {
        {QStringLiteral("NOMBRE_PROC=CO_VENTAS"), {}},
        {QStringLiteral("STRID_PARAMS=x"), {}},
        {QStringLiteral("NOMBRE_PROC=CO_VENTAS;STRID_PARAMS=x"), {QStringLiteral("Solo x")}},
        {QStringLiteral("NOMBRE_PROC=CO_VENTAS;STRID_PARAMS=\"a;b\""),
         {QStringLiteral("Devoluciones"), QStringLiteral("Ventas")}},
        {QStringLiteral("NOMBRE_PROC=OTRO;STRID_PARAMS=x"), {}},
    };
    for (const auto& c : cases) {
        auto* form = new TFormProcOrdenacion(nullptr);
        Prepare(form);
        form->SetCode(c.code);
        Settle();
        // Without matching rows the data set is still open, just empty.
        ASSERT_TRUE(form->Cab->Active()) << c.code.toStdString();
        EXPECT_EQ(Descriptions(form->Cab), c.rows) << c.code.toStdString();
        delete form;
    }
}

TEST_F(OrderingTest, ANewOrderShowsAtOnceOnTheSameRowAndIsStored) {
    auto* form = new TFormProcOrdenacion(nullptr);
    Prepare(form);
    form->SetCode(QStringLiteral("NOMBRE_PROC=CO_VENTAS;STRID_PARAMS=\"a;b\""));
    TDataSet* cab = form->Cab;
    cab->First();
    ASSERT_EQ(cab->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    cab->Edit();
    // The row with ID 2, Devoluciones, comes first with order 10; 30 moves it behind Ventas.
    cab->FieldByName(QStringLiteral("ORDEN"))->SetAsInteger(30);
    cab->Post();
    // Checked before Descriptions is called, since that walk moves the current row.
    EXPECT_EQ(cab->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(Descriptions(cab),
              (QStringList{QStringLiteral("Ventas"), QStringLiteral("Devoluciones")}));
    // Committed first, because the value is then read through testDb and not through the form.
    form->IBT->Commit();
    EXPECT_EQ(testDb->Scalar(QStringLiteral("select ORDEN from Z_PROC_ORDENACION where ID = 2")),
              QStringLiteral("30"));
    delete form;
    // Restores the order of 10, on which the cases that expect Devoluciones first depend.
    testDb->Isql(QStringLiteral("update Z_PROC_ORDENACION set ORDEN = 10 where ID = 2; commit;"));
}

TEST_F(OrderingTest, OnlyTheOrderCanBeChanged) {
    auto* form = Shown<TFormProcOrdenacion>(QStringLiteral("NOMBRE_PROC=CO_VENTAS;STRID_PARAMS=x"));
    TDataSet* cab = form->Cab;
    // Both sides are true for a read-only field other than ORDEN, and both are false for ORDEN, so
    // one comparison covers the two rules.
    for (TField* field : cab->Fields())
        EXPECT_EQ(field->ReadOnly(), field->FieldName() != QLatin1String("ORDEN"))
            << field->FieldName().toStdString();
    EXPECT_ANY_THROW({
        cab->Insert();
        cab->Post();
    });
    // Drops a new row that the refused insert may have left pending, so that Delete is tried on a
    // stored row.
    cab->Cancel();
    EXPECT_ANY_THROW(cab->Delete());
    // Counts in the database itself, to show that neither attempt changed the stored rows.
    EXPECT_EQ(testDb->Scalar(QStringLiteral("select count(*) from Z_PROC_ORDENACION")),
              QStringLiteral("4"));
    EXPECT_EQ(Descriptions(cab), QStringList{QStringLiteral("Solo x")});
}

} // namespace
