/*
 * Runs the print dialog on its own and from the preview's print key, over a set of test printers.
 * RunModal shows a dialog, lets a step act in it and returns its modal result, while WhenModal
 * reacts to a dialog that other code opens. The forms outlive their modal run, so their fields can
 * be read after closing, as a caller would. TestPrinters records the pages printed and
 * CaughtErrors the messages that a refused OK produces.
 */
#include "platform/reports/preview.h"
#include "platform/reports/printform.h"
#include "tests/reports/testprinters.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

TEST(PrintDialog, CopiesRangeAndPrinterAsTheCallerReadsThem) {
    // Comes before the form, whose printer box is filled from this list of three.
    TestPrinters printers;
    const CaughtErrors caught;
    TfrPrintForm form;
    EXPECT_EQ(form.Caption(), "Imprimir");
    EXPECT_EQ(RunModal(&form,
                       [&] {
                           EXPECT_EQ(form.PrinterBox->count(), 3);
                           // The copies box does not go below 1, so a 0 turns into "1".
                           form.E1->setValue(0);
                           EXPECT_EQ(form.E1->text(), "1");
                           EXPECT_TRUE(form.RB1->isChecked());
                           // An empty string stands for the whole report, which is the choice the
                           // dialog opens with.
                           EXPECT_EQ(form.Pages(), "");
                           // Typing a range selects the pages option by itself, so the user need
                           // not click it first.
                           QTest::keyClicks(form.E2, "2-");
                           EXPECT_TRUE(form.RBPages->isChecked());
                           // The choice reaches the printer list at once, before OK is pressed.
                           form.PrinterBox->setCurrentIndex(2);
                           EXPECT_EQ(PrinterList().PrinterIndex(), 2);
                           QTest::mouseClick(form.BtnAceptar, Qt::LeftButton);
                       }),
              mrOk);
    EXPECT_EQ(form.Pages(), "2-");
    EXPECT_TRUE(caught.Errors().isEmpty());

    // A second form, so that the cancel is judged without the input and result of the first.
    TfrPrintForm cancelled;
    EXPECT_EQ(
        RunModal(&cancelled, [&] { QTest::mouseClick(cancelled.BtnCancelar, Qt::LeftButton); }),
        mrCancel);
}

// OK is refused with its message and the dialog stays open.
TEST(PrintDialog, RefusesARangeThatIsNotAListAndAMachineWithoutPrinters) {
    // Range is typed into the dialog, and Message is how the error has to begin. An empty Printers
    // list stands for a machine with no printer.
    struct Case {
        QStringList Printers;
        QString Range;
        QString Message;
    };
    const std::vector<Case> cases = {
        {{"Primera"},
         "3-1",
         "Las páginas «3-1» no son una lista de páginas válida (por ejemplo 1-3,5,8-)."},
        {{"Primera"}, "a", "Las páginas «a» no son una lista de páginas válida"},
        {{}, "", "No hay ninguna impresora instalada."},
    };
    for (const Case& c : cases) {
        TestPrinters printers(c.Printers);
        const CaughtErrors caught;
        TfrPrintForm form;
        bool stayed = false;
        RunModal(&form, [&] {
            // The case without printers types nothing, so the missing printer is the only thing
            // left to refuse.
            if (!c.Range.isEmpty())
                QTest::keyClicks(form.E2, c.Range);
            QTest::mouseClick(form.BtnAceptar, Qt::LeftButton);
            // Read right after the click and before the next line ends the dialog; later the
            // refusal could no longer be told from a normal close.
            stayed = form.ShownModally() && form.ModalResult() == mrNone;
            // OK was refused, so the step has to end the dialog itself for RunModal to return.
            form.SetModalResult(mrCancel);
        });
        EXPECT_TRUE(stayed) << c.Range.toStdString();
        ASSERT_EQ(caught.Errors().size(), 1) << c.Range.toStdString();
        // Comparing the beginning is enough, which lets the second case leave out the example at
        // the end of the message.
        EXPECT_TRUE(caught.Errors().front().startsWith(c.Message))
            << caught.Errors().front().toStdString();
        EXPECT_EQ(form.PrinterBox->isEnabled(), !c.Printers.isEmpty());
    }
}

// The preview's print button: the dialog filled from the report, then its choice printed.
TEST(PrintDialog, ThePreviewPrintsWhatTheDialogSays) {
    // DefaultCopies and Collate are set in the report, Range and Copies are entered in the dialog,
    // and Printed is the resulting order of pages.
    struct Case {
        int DefaultCopies;
        QString Range;
        int Copies; // 0: leave the dialog's
        bool Collate;
        std::vector<int> Printed;
    };
    const std::vector<Case> cases = {
        {1, "2-3", 2, true, {2, 3, 2, 3}},
        {1, "2-3", 2, false, {2, 2, 3, 3}},
        {0, "", 0, true, {1, 2, 3, 4, 5}}, // a default of 0 copies prints once
    };
    FivePages report;
    for (const Case& c : cases) {
        // New for each case, so the record of printed pages starts empty, while the report is
        // shared and gets its defaults set again.
        TestPrinters printers;
        const CaughtErrors caught;
        report.Report().SetDefaultCopies(c.DefaultCopies);
        report.Report().SetDefaultCollate(c.Collate);
        // Both start with values that the checks below reject, so a dialog that never opens makes
        // the case fail.
        int shownCopies = -1;
        bool shownCollate = !c.Collate;
        // Set up before the preview's watch runs, because the dialog opens from inside that step,
        // on top of the preview.
        const ModalWatch dialog = WhenModal<TfrPrintForm>([&](TfrPrintForm* form) {
            shownCopies = form->E1->value();
            shownCollate = form->cbCollate->isChecked();
            if (c.Copies)
                form->E1->setValue(c.Copies);
            if (!c.Range.isEmpty())
                QTest::keyClicks(form->E2, c.Range);
            QTest::mouseClick(form->BtnAceptar, Qt::LeftButton);
        });
        const ModalWatch preview = WhenModal<TReportPreview>([&](TReportPreview* p) {
            QTest::keyClick(KeyTarget(p), Qt::Key_P, Qt::ControlModifier);
            p->Close();
        });
        report.Report().ShowPreparedReport();
        // A default of 0 copies already appears as 1 in the dialog.
        EXPECT_EQ(shownCopies, std::max(c.DefaultCopies, 1));
        EXPECT_EQ(shownCollate, c.Collate);
        // Two copies of "2-3" come out as 2, 3, 2, 3 when collated and as 2, 2, 3, 3 when not.
        EXPECT_EQ(printers.Numbers(), c.Printed) << c.Range.toStdString();
        EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
        ASSERT_FALSE(printers.Printed.empty());
        EXPECT_EQ(printers.Printed.front().Document, "Cinco");
    }
}

} // namespace
