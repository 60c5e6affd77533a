/*
 * Drives the documents window against the demo database and checks what it derives from a record:
 * the document's type, the title, the status text, the filtered list and the layout. A test
 * normally imports the demo documents, edits their rows with plain SQL, and then opens the window,
 * which reads the edited rows as it opens. Because of that order, a case that changes rows again
 * deletes its window and opens another. Expected values are read from the window's public members,
 * and from the database where a save has to be proved.
 */
#include "controls/VexorUtilsWin/layout.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "platform/forms/TStatusBar.h"
#include "shell/unitdlginput.h"
#include "tests/kuzwindows/fixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabBar>
#include <QTest>

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class KuzDocumentsTest : public KuzWindowTest {};

// One row of numbers for document 1 and the type they must give: 1 invoice, 2 credit note, 3 debit
// note, 4 support document.
struct KindCase {
    const char* name;
    const char* fc;    // NRO_FC_VEXOR, null when empty
    const char* dian;  // NRO_DOC_DIAN
    const char* vexor; // NRO_FACTURA_VEXOR
    int docType;
};

// The kind comes from NRO_FC_VEXOR first, then the first two characters of NRO_DOC_DIAN, or
// of NRO_FACTURA_VEXOR when those are empty; exact and case-sensitive.
TEST_F(KuzDocumentsTest, KindOfTheDocumentGivesItsTitle) {
    Importar();
    // The numbers contradict each other on purpose, so a wrong order of precedence shows. In the
    // first case FC2001 gives 4 although NC77 alone would give 2. In the last, SETP990000001 is
    // not empty, so NC1 is not looked at and the result is 1, not 2.
    const KindCase cases[] = {
        {"support whatever the DIAN number", "FC2001", "NC77", "FV1", 4},
        {"debit note by the ERP number", nullptr, "", "ND1001", 3},
        {"credit note by the DIAN number", nullptr, "NC5", "FV1", 2},
        {"lower case is an invoice", nullptr, "", "nc1001", 1},
        {"invoice", nullptr, "SETP990000001", "NC1", 1},
    };
    for (const KindCase& c : cases) {
        // A null fc goes in as the bare word null, while an empty dian goes in as ''. ENVIADO and
        // CONFIRMADO are put to 'N' so that the title gets no suffix and can be compared whole.
        Sql(QStringLiteral("update KUZ_FACTURA_CAB set NRO_FC_VEXOR = %1, NRO_DOC_DIAN = '%2', "
                           "NRO_FACTURA_VEXOR = '%3', ENVIADO = 'N', CONFIRMADO = 'N' "
                           "where NRO_DOC = '1';")
                .arg(c.fc ? u'\'' + QString::fromLatin1(c.fc) + u'\'' : QStringLiteral("null"),
                     QString::fromLatin1(c.dian), QString::fromLatin1(c.vexor)));
        TFormKuz* form = Abrir();
        Ir(form, QStringLiteral("1"));
        form->RefrescarDetalles(form->Cab);
        EXPECT_EQ(form->DocType, c.docType) << c.name;
        // The title is built from DocType, so the details are refreshed first. With an empty DIAN
        // number the expected text still ends in the space that follows the kind.
        form->FormPonerTitulo(form);
        EXPECT_EQ(form->Caption(), QStringLiteral("[Cañas y Tapas] ") +
                                       TFormKuz::DocTypeTitles[size_t(c.docType)] + u' ' +
                                       QString::fromLatin1(c.dian))
            << c.name;
        delete form;
    }
}

TEST_F(KuzDocumentsTest, TitleMarksSentOverConfirmedAndNamesNoDocument) {
    // Opened before the import, so the list is empty: the title falls back to the plain window
    // name and DocType stays 0.
    TFormKuz* empty = Abrir();
    empty->FormPonerTitulo(empty);
    EXPECT_EQ(empty->Caption(), QStringLiteral("[Cañas y Tapas] Documentos"));
    EXPECT_EQ(empty->DocType, 0);
    delete empty;

    Importar();
    // Document 1 carries both marks and must show ENVIADO alone; document 2 is confirmed but not
    // sent, so CONFIRMADO shows.
    Sql(QStringLiteral("update KUZ_FACTURA_CAB set NRO_DOC_DIAN = 'SETP1', CONFIRMADO = 'S', "
                       "ENVIADO = 'S' where NRO_DOC = '1';"
                       "update KUZ_FACTURA_CAB set NRO_DOC_DIAN = 'SETP2', CONFIRMADO = 'S' "
                       "where NRO_DOC = '2';"));
    TFormKuz* form = Abrir();
    Ir(form, QStringLiteral("1"));
    form->FormPonerTitulo(form);
    EXPECT_EQ(form->Caption(), QStringLiteral("[Cañas y Tapas] Factura SETP1 (ENVIADO)"));
    Ir(form, QStringLiteral("2"));
    form->FormPonerTitulo(form);
    EXPECT_EQ(form->Caption(), QStringLiteral("[Cañas y Tapas] Factura SETP2 (CONFIRMADO)"));
}

// The status text names the test mode and a simulation level other than 1.
TEST_F(KuzDocumentsTest, StatusTextNamesTestModeAndSimulation) {
    Importar();
    struct Case {
        bool prueba;
        int simulacion;
        const char* status;
    } const cases[] = {
        {true, 3, "PRUEBAS/SIM3"}, {false, 3, "SIM3"}, {true, 1, "PRUEBAS"}, {false, 1, ""}};
    for (const Case& c : cases) {
        // The rows get the same mode and level as the module below. The list filters on both, so a
        // mismatch would leave it empty and HayDocumento would fail.
        Sql(QStringLiteral("update KUZ_FACTURA_CAB set ES_PRUEBA = '%1', SIMULACION = %2;")
                .arg(c.prueba ? "S" : "N")
                .arg(c.simulacion));
        // Set before the window is made, since its list is filtered by these values when it opens.
        dm_->EsPrueba = c.prueba;
        dm_->Simulacion = qint16(c.simulacion);
        TFormKuz* form = Abrir();
        ASSERT_TRUE(form->HayDocumento()) << c.status;
        form->RefrescarDetalles(form->Cab);
        EXPECT_EQ(form->StatusBar->Panels(2)->Text(), QString::fromLatin1(c.status));
        delete form;
    }
}

TEST_F(KuzDocumentsTest, SavingRecomputesTheKindOnlyWhenANumberChanged) {
    Importar();
    Sql(QStringLiteral("update KUZ_FACTURA_CAB set NRO_DOC_DIAN = 'FA100' where NRO_DOC = '1';"));
    TFormKuz* form = Abrir();
    Ir(form, QStringLiteral("1"));
    form->RefrescarDetalles(form->Cab);
    ASSERT_EQ(form->DocType, 1);
    // A type set by hand shows whether the save recomputed it.
    form->DocType = 5;
    // Saves an amount and no number, so the 5 must survive. The second save changes NRO_DOC_DIAN
    // to NC100, whose first two characters make the type 2.
    form->Cab->Edit();
    form->Cab->FieldByName(QStringLiteral("IMPORTE_BRUTO"))->SetAsFloat(1234.5);
    form->Cab->Post();
    EXPECT_EQ(form->DocType, 5);
    form->Cab->Edit();
    form->Cab->FieldByName(QStringLiteral("NRO_DOC_DIAN"))->SetAsString(QStringLiteral("NC100"));
    form->Cab->Post();
    EXPECT_EQ(form->DocType, 2);
    // Read through SQL, not the dataset, to prove that the post reached the database.
    EXPECT_EQ(Cab(QStringLiteral("1"), QStringLiteral("NRO_DOC_DIAN")), QStringLiteral("NC100"));
}

TEST_F(KuzDocumentsTest, ListHoldsOnlyEmptyStateAndTheModulesModeAndLevel) {
    Importar();
    // Each update pushes one document out by a different condition: 1 by its state, 2 by the mode,
    // 3 by the level. Of the seven imported, 4 to 7 remain.
    Sql(QStringLiteral("update KUZ_FACTURA_CAB set ESTADO = 'ACEPTADO' where NRO_DOC = '1';"
                       "update KUZ_FACTURA_CAB set ES_PRUEBA = 'N' where NRO_DOC = '2';"
                       "update KUZ_FACTURA_CAB set SIMULACION = 2 where NRO_DOC = '3';"));
    TFormKuz* form = Abrir();
    QString condition;
    form->DSCab->GetFiltro(QStringLiteral("ESTADO"), condition);
    EXPECT_EQ(condition, QStringLiteral("=''"));
    QStringList docs;
    for (form->Cab->First(); !form->Cab->Eof(); form->Cab->Next())
        docs << form->Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString();
    // The order counts too: the list runs from the highest number down.
    EXPECT_EQ(docs, QStringList({"7", "6", "5", "4"}));
}

// Mended: removing the filters reopened the list on its first document.
TEST_F(KuzDocumentsTest, ShowAllKeepsTheDocumentInView) {
    Importar();
    // FV1002 gets a state, so the default filter on an empty ESTADO hides it. Finding it at the
    // end proves that the filter is gone.
    Sql(QStringLiteral("update KUZ_FACTURA_CAB set ESTADO = 'RECONOCIDO' "
                       "where NRO_FACTURA_VEXOR = 'FV1002';"));
    TFormKuz* form = Abrir();
    ASSERT_TRUE(
        form->Cab->Locate(QStringLiteral("NRO_FACTURA_VEXOR"), QStringLiteral("FV1001"), {}));
    Settle(form);
    // Without this precondition the test would prove nothing: a list reopened on its first record
    // would also land on FV1001.
    ASSERT_GT(form->Cab->RecNo(), 1) << "FV1001 is not where a reopened list starts";
    // The page has to be in front before its editor can take the focus.
    form->PCCab->SetActivePage(form->TSCabControl);
    auto* estadoEdit = form->findChild<QWidget*>(QStringLiteral("EditESTADO"));
    ASSERT_NE(estadoEdit, nullptr);
    estadoEdit->setFocus();
    // Focus arrives through window system events, so it is waited for; the action must run while
    // the ESTADO editor holds it.
    ASSERT_TRUE(QTest::qWaitFor([estadoEdit] { return estadoEdit->hasFocus(); }));
    form->Mostrartodo1->trigger();
    Settle(form);
    EXPECT_EQ(form->DSCab->FiltroList()->Count(), 0);
    EXPECT_EQ(form->Cab->FieldByName(QStringLiteral("NRO_FACTURA_VEXOR"))->AsString(),
              QStringLiteral("FV1001"));
    // NroFacturaVexor is the window's own copy of the number, apart from the dataset's field, and
    // could be left behind when the list reopens.
    EXPECT_EQ(form->NroFacturaVexor, QStringLiteral("FV1001")) << "the window followed the record";
    EXPECT_TRUE(
        form->Cab->Locate(QStringLiteral("NRO_FACTURA_VEXOR"), QStringLiteral("FV1002"), {}))
        << "the whole list is shown";
}

// Mended: at the child windows' 640 x 480 the header took the height and the lines grid was
// not shown; the header's tabs were cut with no way to the last ones.
TEST_F(KuzDocumentsTest, FirstOpeningShowsEveryZoneWithinTheScreen) {
    Importar();
    TFormKuz* form = Abrir();
    // The available geometry leaves out task bars and the like, and frameGeometry includes the
    // title bar and borders, so the whole window has to fit.
    const QRect screen = form->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form->frameGeometry()))
        << form->frameGeometry().x() << "," << form->frameGeometry().y() << " "
        << form->frameGeometry().width() << "x" << form->frameGeometry().height() << " in "
        << screen.width() << "x" << screen.height();
    // The header's fields.
    const QSize header = CalcularTamanoContenido(form->TSCabGeneral, true);
    EXPECT_GE(form->TSCabGeneral->height(), header.height());
    EXPECT_GE(form->TSCabGeneral->width(), header.width());
    // The lines: their titles and rows.
    ASSERT_TRUE(form->GridLinGeneral->isVisible());
    // Room for at least two rows of the default height. The viewport is measured because it leaves
    // out the column titles.
    EXPECT_GE(form->GridLinGeneral->viewport()->height(),
              2 * form->GridLinGeneral->verticalHeader()->defaultSectionSize());
    EXPECT_TRUE(form->PanelDet->isVisible());
    EXPECT_GT(form->PanelDet->height(), 0);
    // Every tab of the header is shown, or the strip scrolls to it.
    QTabBar* tabs = form->PCCab->tabBar();
    // The last tabs may lie outside the strip as long as it can scroll; without scroll buttons
    // this tab has to fit completely.
    const int control = form->PCCab->indexOf(form->TSCabControl);
    EXPECT_TRUE(tabs->usesScrollButtons() || tabs->rect().contains(tabs->tabRect(control)));
    form->PCCab->SetActivePage(form->TSCabResultado);
    // Lets the strip lay itself out and scroll before the tab's rectangle is read.
    QApplication::processEvents();
    const QRect resultado = tabs->tabRect(form->PCCab->indexOf(form->TSCabResultado));
    EXPECT_TRUE(tabs->rect().intersects(resultado)) << "the strip scrolled to the current tab";
}

TEST_F(KuzDocumentsTest, DetailPanelShowsOnlyWithTheLinesPage) {
    Importar();
    TFormKuz* form = Abrir();
    form->PCLin->SetActivePage(form->TSLinImpRet);
    // isHidden tells whether the widget itself was hidden, whatever the state of its parents, so a
    // panel that is merely on a page out of view does not pass.
    EXPECT_TRUE(form->PanelDet->isHidden());
    EXPECT_TRUE(form->SplitterDet->isHidden());
    form->PCLin->SetActivePage(form->TSLinGeneral);
    EXPECT_FALSE(form->PanelDet->isHidden());
    EXPECT_FALSE(form->SplitterDet->isHidden());
    // Hiding and showing must not lose the splitter's alignment, which places it against the
    // panel.
    EXPECT_EQ(Align(form->SplitterDet), alBottom);
}

} // namespace
