/*
 * Checks when a query window runs its query, what closes it again, and how automatic printing
 * follows a run. Cases open the window with some or all of its dates, change the parameter table
 * directly, and click Aceptar where a manual run is wanted. They judge the result by whether the
 * query is active and by its row count. RecordingConsulta serves the cases that count runs or
 * prints; the others use the plain window.
 */
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TPageControl.h"
#include "tests/formconsulta/fixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// Both dates are given, so opening with this text runs the query at once. Cases add further pairs
// after a semicolon.
const QString kVentas2024 =
    QStringLiteral("NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/01/2024;P_HASTA=31/12/2024");

using RunsTest = ConsultaTest;

TEST_F(RunsTest, EveryValueGivenRunsTheQueryOnce) {
    auto* form = Abrir<RecordingConsulta>(kVentas2024);
    EXPECT_EQ(form->runs, 1);
    TDataSet* query = QueryDataSet(form);
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(Rows(query), 3);
    EXPECT_TRUE(form->prints.isEmpty());
}

TEST_F(RunsTest, TheAutomaticPrintPairsPreviewOrPrintAfterTheRun) {
    // In the expected list true is a print and false a preview. With both pairs there is a single
    // entry, false: the preview wins. The value N asks for neither.
    const struct {
        const char* pairs;
        QList<bool> prints;
    } cases[] = {
        {"AUTO_PRELIMINAR=S", {false}},
        {"AUTO_IMPRIMIR=S", {true}},
        {"AUTO_IMPRIMIR=S;AUTO_PRELIMINAR=S", {false}},
        {"AUTO_IMPRIMIR=N", {}},
    };
    for (const auto& c : cases) {
        auto* form = Abrir<RecordingConsulta>(kVentas2024 + u';' + QString::fromLatin1(c.pairs));
        EXPECT_EQ(form->prints, c.prints) << c.pairs;
        delete form;
    }
}

// Without a command or a report code the window has no report record to print from.
TEST_F(RunsTest, AutomaticPrintingWithoutAReportNamesTheWindow) {
    // Must exist before the window opens, because printing is tried during the opening and its
    // error is collected here instead of reaching the test.
    CaughtErrors printing;
    TFormConsulta* form = Abrir(kVentas2024 + QStringLiteral(";AUTO_IMPRIMIR=S"));
    EXPECT_EQ(printing.Errors(),
              QStringList{"No se ha definido el nombre del informe para el formulario " +
                          form->objectName()});
}

TEST_F(RunsTest, APostedParameterEmptiesTheGridUntilTheNextRun) {
    // Shown, not just opened, since the button is clicked later.
    auto* form = Shown<RecordingConsulta>(kVentas2024);
    TDataSet* query = QueryDataSet(form);
    ASSERT_TRUE(query->Active());
    TVexMemoryTable* params = ParamTable(form);
    params->Edit();
    params->FieldByName(QStringLiteral("P_HASTA"))->SetAsString(QStringLiteral("31/03/2024"));
    params->Post();
    // The post closes the query but leaves the grid attached to it, so the rows come back when the
    // same data set is opened again.
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(form->GridLinGeneral->DataSource()->DataSet(), query);
    // Editing parameters arms no refresh of the lines.
    for (int level = 0; level < 3; ++level) {
        QTimer* timer = form->TimerNivel(0);
        EXPECT_FALSE(timer && timer->isActive()) << level;
    }
    // Gives a delayed refresh time to fire; the query must still be closed afterwards.
    QTest::qWait(400);
    EXPECT_FALSE(query->Active());

    // Aceptar runs the query with the new dates and keeps the window.
    QTest::mouseClick(form->BtnAceptar, Qt::LeftButton);
    Settle();
    ASSERT_TRUE(query->Active());
    // The range now ends on 31 March, which leaves two of the year's three rows.
    EXPECT_EQ(Rows(query), 2);
    EXPECT_TRUE(form->isVisible());
    // Still the one run of the opening: the run started by Aceptar is not added to this count.
    EXPECT_EQ(form->runs, 1);
}

TEST_F(RunsTest, AnEditTypedAndNotPostedIsTakenByAceptar) {
    // P_HASTA is missing, so the query does not run on opening.
    auto* form = Shown(QStringLiteral("NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/01/2024"));
    TDataSet* query = QueryDataSet(form);
    TVexMemoryTable* params = ParamTable(form);
    // There is no Post after this edit. Aceptar has to post the pending value before it runs the
    // query, which the dsBrowse state below confirms.
    params->Edit();
    params->FieldByName(QStringLiteral("P_HASTA"))->SetAsString(QStringLiteral("30/06/2024"));
    QTest::mouseClick(form->BtnAceptar, Qt::LeftButton);
    Settle();
    EXPECT_EQ(params->State(), dsBrowse);
    ASSERT_TRUE(query->Active());
    EXPECT_EQ(Rows(query), 3);
}

TEST_F(RunsTest, TheTitleNamesTheCompanyAndTheReportAndTheFirstParameterHasTheFocus) {
    auto* form = Shown(QStringLiteral("NOMBRE_TABLA=CO_VENTAS"));
    EXPECT_EQ(form->GetTitulo(), QStringLiteral("[EMP] Ventas por fechas"));
    // The cast gives null when the focus is on another kind of control, so the assert stops the
    // test before the field name is read.
    auto* edit = qobject_cast<TVexDBEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->DataField(), QStringLiteral("P_DESDE"));
    EXPECT_TRUE(form->PCCab->isAncestorOf(edit));
}

TEST_F(RunsTest, WithoutADescriptionTheTitleKeepsOnePrefix) {
    for (const char* code : {"NOMBRE_TABLA=CO_SIM", "NOMBRE_TABLA=CO_TODO"}) {
        auto* form = Abrir(QString::fromLatin1(code));
        const QString title = form->GetTitulo();
        EXPECT_TRUE(title.startsWith(QStringLiteral("[EMP] "))) << title.toStdString();
        EXPECT_EQ(title.count(QStringLiteral("[EMP]")), 1) << title.toStdString();
        // GetTitulo reads the short name at each call: clearing it removes the brackets from a
        // window that is already open.
        modulo->EmpresaNombreCorto.clear();
        EXPECT_FALSE(form->GetTitulo().contains(u'[')) << form->GetTitulo().toStdString();
        // Put back because modulo outlives the window, and the next turn expects the prefix again.
        modulo->EmpresaNombreCorto = QStringLiteral("EMP");
    }
}

} // namespace
