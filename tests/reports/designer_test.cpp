/*
 * Drives the report designer as a user would, with simulated clicks, keys and drags, and checks
 * what ends up in the report. The fixture's Design() arms a watch for the modal window, calls
 * DesignReport() and runs a test's step while the dialog is open. The step works on the designer's
 * own copy of the design, which reaches the report when "Aceptar" goes through. Most results are
 * therefore checked after the dialog closes, by writing the report to XML and reading it back with
 * ReadDesign(), so an edit has to survive the file as well. Error texts and questions land in
 * CaughtErrors, which also supplies the answers.
 */
#include "platform/forms/choosers.h"
#include "platform/reports/designer.h"
#include "platform/reports/designobjecttable.h"
#include "platform/reports/designpageview.h"
#include "platform/reports/designtextlists.h"
#include "platform/reports/designxml.h"
#include "platform/reports/functions.h"
#include "platform/reports/preview.h"
#include "tests/reports/samples.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A library of two functions, registered for every report of the test program (beside the
// one of the expression tests).
class DesignerTestLibrary : public TfrFunctionLibrary {
public:
    // The order of the AddFunction calls sets the numbers Evaluate gets: TRIPLE is 0 and SALUDO is
    // 1. In the descriptions, the part before the slash becomes the first column of the designer's
    // function list and the part after it the second.
    DesignerTestLibrary() {
        AddFunction(QStringLiteral("TRIPLE"));
        AddFunction(QStringLiteral("SALUDO"));
        Describe(QStringLiteral("TRIPLE"), QStringLiteral("Diseño"),
                 QStringLiteral("TRIPLE(<Número>)/El triple del número."));
        Describe(QStringLiteral("SALUDO"), QStringLiteral("Diseño"),
                 QStringLiteral("SALUDO(<Nombre>)/Un saludo al nombre."));
    }
    // Parameters arrive as expression text, so p1 has to go through EvaluateArgument before use.
    // Number 0 is TRIPLE and any other number is treated as SALUDO, so a third function would need
    // its own branch here.
    void Evaluate(int number, const QString& p1, const QString&, const QString&,
                  QVariant& value) override {
        // An argument that evaluates to 4 gives 12 from TRIPLE; one that evaluates to "Ana" gives
        // "Hola Ana" from SALUDO.
        const QVariant argument = EvaluateArgument(p1);
        value = number == 0 ? QVariant(argument.toDouble() * 3)
                            : QVariant(QStringLiteral("Hola ") + argument.toString());
    }
};

// The invoice sample with a second link, "frDSFacturas", over the same rows.
struct DesignerReport : InvoiceReport {
    // The registration runs with each report built, so once per test and again for each case of
    // AcceptChecksEveryExpression. The title set here is what the designer's caption ends with.
    DesignerReport() {
        frRegisterFunctionLibrary<DesignerTestLibrary>();
        AddTable(QStringLiteral("frDSFacturas"), InvoiceFields(), InvoiceRows());
        Report().SetTitle(QStringLiteral("Facturas"));
    }
};

class ReportDesigner : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the report and the error catcher still
    // exist while the forms are freed.
    void TearDown() override { FreeForms(); }

    // Opens the designer on the report and runs the step inside it; whether it applied.
    bool Design(const std::function<void(TReportDesigner*)>& step) {
        // Without this flag a designer that never opened would leave the step's checks unrun and
        // the test could pass for nothing. An ASSERT inside the step leaves just the step, so the
        // flag is set in that case too.
        bool ran = false;
        // Armed before DesignReport(), which does not return until the dialog is closed. The watch
        // needs a name so that it lives through that call, and the step has to close the designer
        // itself.
        const ModalWatch watch = WhenModal<TReportDesigner>([&](TReportDesigner* designer) {
            step(designer);
            ran = true;
        });
        const bool applied = report.Report().DesignReport();
        EXPECT_TRUE(ran);
        return applied;
    }

    DesignerReport report;
    CaughtErrors caught;
};

// findChild matches object names, so this relies on the designer's buttons carrying their caption
// as object name. Changing a caption without its object name, or the reverse, matters here.
QPushButton* ButtonOf(QWidget* window, const QString& caption) {
    auto* button = window->findChild<QPushButton*>(caption);
    EXPECT_NE(button, nullptr) << caption.toStdString();
    return button;
}

// The click is handled before the call returns, so its effects can be checked on the next line. A
// button that opens a modal window, such as "Vista previa", holds the call until that window
// closes.
void Click(QWidget* window, const QString& caption) {
    QTest::mouseClick(ButtonOf(window, caption), Qt::LeftButton);
}

// Cancels, discarding whatever was changed.
void Discard(TReportDesigner* designer, CaughtErrors& caught) {
    // The answer has to be in place before the click, because the question comes up while the
    // click is being handled.
    caught.SetAnswer(true);
    Click(designer, QStringLiteral("Cancelar"));
}

// A click, then a double-click: QTest takes a lone double-click's first press as the second
// click of the click before it.
void DoubleClickAt(QAbstractItemView* view, QPoint at) {
    // Item views take their mouse input on the viewport, and the point is in viewport coordinates,
    // the same ones visualItemRect gives.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    // Scrolling to an item also expands its collapsed parents, so items inside closed groups can
    // be reached.
    tree->scrollToItem(item);
    QCoreApplication::processEvents(); // the tree lays its items out late
    // Read after the scrolling and the late layout, since both move the row. A row 900 pixels wide
    // in a viewport of 300 is clicked at left + 150, not at left + 450, which would be out of
    // sight.
    const QRect rect = tree->visualItemRect(item);
    // The middle of the part in sight: a wide row goes on beyond the viewport.
    const QPoint at(rect.left() + std::min(rect.width(), tree->viewport()->width()) / 2,
                    rect.center().y());
    // These two checks make a badly aimed click fail here, instead of later as a puzzling
    // difference in some editor's text.
    ASSERT_TRUE(tree->viewport()->rect().contains(at));
    ASSERT_EQ(tree->itemAt(at), item);
    DoubleClickAt(tree, at);
}

// The parent has to match in full, while the child matches by its beginning, so "TRIPLE" finds
// "TRIPLE(<Número>)". The first match in tree order wins, which matters if one function name
// begins with another.
QTreeWidgetItem* Child(QTreeWidget* tree, const QString& parent, const QString& child) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        if (top->text(0) != parent)
            continue;
        for (int j = 0; j < top->childCount(); ++j)
            if (top->child(j)->text(0).startsWith(child))
                return top->child(j);
    }
    // Null stands for "not found"; DoubleClick turns it into a test failure.
    return nullptr;
}

// Types key by key and ends with Return because setText would not emit editingFinished, the signal
// that a line edit sends when an entry is completed. Selecting everything first makes the typing
// replace the old value.
void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// The edits of the main case: a page header after the title with a text object bound to a
// field, bold, right aligned, moved by keys and by dragging, widened with Shift+Right.
void MakeEdits(TReportDesigner* designer) {
    // A new band goes in below the selected one and becomes current, so starting from band 0 the
    // page header ends up as band 1.
    designer->SelectBand(0);
    auto* kind = designer->findChild<QComboBox*>(QStringLiteral("TipoNuevaBanda"));
    kind->setCurrentIndex(kind->findText(QStringLiteral("Cabecera de página")));
    Click(designer, QStringLiteral("Añadir banda"));
    ASSERT_EQ(designer->CurrentBand(), 1);
    Click(designer, QStringLiteral("Añadir texto"));
    ASSERT_EQ(designer->CurrentObject(), 0);

    // A double-click in the lists inserts into the editor that had the focus beforehand, so the
    // focus is set before the field is chosen.
    designer->TextEditor()->setFocus();
    QTreeWidget* fields = designer->Lists()->Fields();
    DoubleClick(fields, Child(fields, QStringLiteral("frDSFacturas"), QStringLiteral("CLIENTE")));
    EXPECT_EQ(designer->TextEditor()->toPlainText(), QStringLiteral("[frDSFacturas.CLIENTE]"));

    TDesignObjectTable* table = designer->Objects();
    table->item(0, TDesignObjectTable::cBold)->setCheckState(Qt::Checked);
    // The combo box is set by the enum's value, so its entries have to stay in the order of
    // THAlign.
    qobject_cast<QComboBox*>(table->cellWidget(0, TDesignObjectTable::cHAlign))
        ->setCurrentIndex(int(THAlign::Right));

    // The zoom is fixed because the drag below is given in pixels: at another zoom the same 19
    // pixels would be another distance on paper.
    auto* zoom = designer->findChild<QComboBox*>(QStringLiteral("Zoom"));
    zoom->setCurrentIndex(zoom->findText(QStringLiteral("100 %")));
    TDesignPageView* view = designer->PageView();
    ASSERT_EQ(view->Zoom(), 100);
    QTest::mouseClick(view, Qt::LeftButton, {}, view->ObjectRect(1, 0).center());
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(view, Qt::Key_Right);
    // Taken after the key presses, which have already shifted the object by 2 mm, about 8 pixels
    // at this zoom.
    const QPoint from = view->ObjectRect(1, 0).center();
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, from + QPoint(10, 0));
    QTest::mouseMove(view, from + QPoint(19, 0)); // 5 mm at 96 dpi
    QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(19, 0));
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
}

} // namespace

// The XML taken before the dialog is compared while the edits are pending, which shows that they
// stay in the designer's copy; after accepting, the read-back design has to hold all of MakeEdits'
// changes.
TEST_F(ReportDesigner, EditsReachTheReportOnlyOnAccept) {
    const QString before = report.Report().SaveToXMLStream();
    ASSERT_TRUE(Design([&](TReportDesigner* designer) {
        EXPECT_EQ(designer->Caption(), QStringLiteral("Diseño de informe - Facturas"));
        MakeEdits(designer);
        EXPECT_EQ(report.Report().SaveToXMLStream(), before);
        Click(designer, QStringLiteral("Aceptar"));
    }));
    const TReportDesign saved = ReadDesign(report.Report().SaveToXMLStream());
    // The references below point into `saved`, which has to stay alive as long as they are used.
    const TReportBand& band = *saved.Page().Bands()[1];
    EXPECT_EQ(band.Kind(), TBandKind::PageHeader);
    // Names of new bands and objects are made from a word and a number starting at 1, as with
    // "Texto1" below.
    EXPECT_EQ(band.Name, QStringLiteral("Banda1"));
    ASSERT_EQ(band.Objects().size(), 1u);
    // A cast to a reference throws when the object is of another type, so a wrong kind of object
    // fails the test at this line.
    const auto& text = dynamic_cast<const TReportText&>(*band.Objects()[0]);
    EXPECT_EQ(text.Name, QStringLiteral("Texto1"));
    EXPECT_EQ(text.Lines(), QStringList{QStringLiteral("[frDSFacturas.CLIENTE]")});
    EXPECT_TRUE(text.Bold);
    EXPECT_EQ(text.HAlign, THAlign::Right);
    // Measures are in hundredths of a millimetre. Four presses of Right give 4 × 50 = 200; the
    // drag of 19 pixels at 96 dpi is 19 × 25.4 / 96 = 5.03 mm and comes out as 500.
    EXPECT_EQ(text.Left, 200 + 500);
    EXPECT_EQ(text.Top, 0);
    // The width of a new text, 5000, plus one step of 50 from Shift+Right.
    EXPECT_EQ(text.Width, 5000 + 50);
    EXPECT_EQ(text.Height, 500);
    // Compares the file with the accepted design in memory, so a band lost in writing or reading
    // shows up.
    EXPECT_EQ(saved.Page().Bands().size(), report.Report().Design().Page().Bands().size());
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
    EXPECT_TRUE(caught.Questions().isEmpty());
}

TEST_F(ReportDesigner, CancelAsksOnlyAfterChangesAndKeepsTheDesign) {
    const QString before = report.Report().SaveToXMLStream();
    EXPECT_FALSE(Design([&](TReportDesigner* designer) {
        MakeEdits(designer);
        // Answering no has to leave the designer open with its changes still pending, which the
        // next checks confirm.
        caught.SetAnswer(false);
        Click(designer, QStringLiteral("Cancelar"));
        EXPECT_TRUE(designer->isVisible());
        EXPECT_TRUE(designer->Changed());
        EXPECT_EQ(caught.Questions(),
                  QStringList{QStringLiteral("¿Descartar los cambios del diseño?")});
        caught.SetAnswer(true);
        // Escape pressed in the page view takes the same way out as the button, question included,
        // which brings the count to 2.
        QTest::keyClick(designer->PageView(), Qt::Key_Escape);
    }));
    EXPECT_EQ(caught.Questions().size(), 2);
    EXPECT_EQ(report.Report().SaveToXMLStream(), before);

    // A second session on the same report, without edits: the count staying at 2 proves that the
    // question depends on changes and not on the button.
    EXPECT_FALSE(
        Design([&](TReportDesigner* designer) { Click(designer, QStringLiteral("Cancelar")); }));
    EXPECT_EQ(caught.Questions().size(), 2) << "nothing changed, nothing asked";
}

// Each case enters one text, moves the selection elsewhere and accepts. A bad expression has to
// keep the dialog open and lead back to its place; a good one has to close it without an error.
TEST_F(ReportDesigner, AcceptChecksEveryExpression) {
    struct Case {
        const char* band; // a band of the sample
        bool condition;   // the text goes to the band's group condition, else to a new object
        const char* text;
        const char* reason; // empty when accepted
    };
    // Errors quote the failing expression and not the whole text, as "Total: [SUM(" shows. In the
    // IF case the condition 1 = 1 is true, so evaluating would not need NOEXISTE(2), yet it is
    // reported: the check covers the branch not taken too. The last three are accepted and cover a
    // variable, a library function beside a built-in one in the same text, and a group condition
    // without outer brackets.
    const Case cases[] = {
        {"Cabecera", false, "Total: [SUM(", "Error de sintaxis en la expresión «SUM(»"},
        {"GrupoCliente", true, "[CLIENTE", "Error de sintaxis en la expresión «[CLIENTE»"},
        {"Cabecera", false, "[NOEXISTE(1)]", "Función desconocida en el informe: NOEXISTE."},
        {"Cabecera", false, "[IF(1 = 1, 'a', NOEXISTE(2))]",
         "Función desconocida en el informe: NOEXISTE."},
        {"Cabecera", false, "Sin cerrar [PAGE#", "Falta el «]» que cierra «[PAGE#»."},
        {"Cabecera", false, "Pág. [PAGEDOC#]", ""},
        {"Cabecera", false, "[TRIPLE([frDSFacturas.IMPORTE])] [UPPERCASE('x')]", ""},
        {"GrupoCliente", true, "UPPERCASE([frDSFacturas.CLIENTE])", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new report and a new catcher per case, because an accepted design changes its report
        // and the check below expects exactly one error.
        DesignerReport fresh;
        CaughtErrors errors;
        const QString reason = QString::fromUtf8(c.reason);
        bool applied = false;
        const ModalWatch watch = WhenModal<TReportDesigner>([&](TReportDesigner* designer) {
            const int band = BandIndex(designer->Design(), QString::fromUtf8(c.band));
            designer->SelectBand(band);
            if (c.condition) {
                designer->ConditionEdit()->setText(QString::fromUtf8(c.text));
            } else {
                Click(designer, QStringLiteral("Añadir texto"));
                designer->TextEditor()->setPlainText(QString::fromUtf8(c.text));
            }
            // Noted before the selection moves, to be compared once the designer has refused.
            const int object = designer->CurrentObject();
            // The bands in the table are not band 0, so finding them selected again after
            // "Aceptar" proves that the designer went back to the faulty one, and did not merely
            // stay there.
            designer->SelectBand(0);
            Click(designer, QStringLiteral("Aceptar"));
            // The design was accepted and the dialog is on its way out, so there is nothing to
            // cancel.
            if (reason.isEmpty())
                return;
            ASSERT_EQ(errors.Errors().size(), 1);
            const QString message = errors.Errors()[0];
            EXPECT_TRUE(message.contains(reason)) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("«%1»").arg(c.band)));
            // A condition belongs to the band itself, so there an object's name is not expected in
            // the message.
            if (!c.condition) {
                EXPECT_TRUE(message.contains(QStringLiteral("«Texto1»")));
            }
            EXPECT_TRUE(designer->isVisible());
            EXPECT_EQ(designer->CurrentBand(), band);
            EXPECT_EQ(designer->CurrentObject(), object);
            // The refused designer is still open with changes pending. It has to be cancelled with
            // a yes, or DesignReport() below would not return.
            errors.SetAnswer(true);
            Click(designer, QStringLiteral("Cancelar"));
        });
        applied = fresh.Report().DesignReport();
        EXPECT_EQ(applied, reason.isEmpty());
        if (reason.isEmpty()) {
            EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join('\n').toStdString();
        }
    }
}

TEST_F(ReportDesigner, FunctionListShowsLibrariesAndInsertsInsideBrackets) {
    Design([&](TReportDesigner* designer) {
        QTreeWidget* functions = designer->Lists()->Functions();
        // The group "Diseño" comes from the category that the test library gives in its Describe
        // calls.
        QTreeWidgetItem* triple =
            Child(functions, QStringLiteral("Diseño"), QStringLiteral("TRIPLE"));
        QTreeWidgetItem* saludo =
            Child(functions, QStringLiteral("Diseño"), QStringLiteral("SALUDO"));
        ASSERT_TRUE(triple && saludo);
        EXPECT_EQ(triple->text(0), QStringLiteral("TRIPLE(<Número>)"));
        EXPECT_EQ(triple->text(1), QStringLiteral("El triple del número."));
        EXPECT_EQ(saludo->text(1), QStringLiteral("Un saludo al nombre."));
        QTreeWidgetItem* upper =
            Child(functions, QStringLiteral("Texto"), QStringLiteral("UPPERCASE"));
        ASSERT_NE(upper, nullptr);
        EXPECT_EQ(upper->text(0), QStringLiteral("UPPERCASE(<Texto>)"));
        EXPECT_EQ(upper->text(1), QStringLiteral("Devuelve el texto en mayúsculas."));
        EXPECT_NE(Child(functions, QStringLiteral("Agregados"), QStringLiteral("SUM")), nullptr);

        designer->SelectBand(1);
        Click(designer, QStringLiteral("Añadir texto"));
        QPlainTextEdit* editor = designer->TextEditor();
        editor->setPlainText(QStringLiteral("Total: "));
        // setPlainText leaves the cursor at the start, so without this the function would go in
        // before "Total: ".
        editor->moveCursor(QTextCursor::End);
        editor->setFocus();
        DoubleClick(functions, triple);
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("Total: [TRIPLE(<Número>)]"));
        // Position 1 lies between "[" and " + 1]", already inside an expression, so the function
        // goes in without brackets of its own. At the end of "Total: " it was outside and got
        // them.
        editor->setPlainText(QStringLiteral("[ + 1]"));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(1);
        editor->setTextCursor(cursor);
        DoubleClick(functions, upper);
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("[UPPERCASE(<Texto>) + 1]"));

        // The variables, and the group condition edited the same way.
        designer->SelectBand(BandIndex(designer->Design(), QStringLiteral("GrupoCliente")));
        QLineEdit* condition = designer->ConditionEdit();
        // Starting empty, the first insertion is outside any brackets and gets its own pair. The
        // cursor then stands behind the closing "]", so the variable gets a pair as well.
        condition->clear();
        condition->setFocus();
        DoubleClick(functions, upper);
        QListWidget* variables = designer->Lists()->Variables();
        condition->setFocus();
        // The variable is picked by its position: the third entry has to be LINE# for the expected
        // text below to hold.
        const QRect line = variables->visualItemRect(variables->item(2));
        DoubleClickAt(variables, line.center());
        EXPECT_EQ(condition->text(), QStringLiteral("[UPPERCASE(<Texto>)][LINE#]"));
        Discard(designer, caught);
    });
}

TEST_F(ReportDesigner, BandListEditsSaveAndReload) {
    ASSERT_TRUE(Design([&](TReportDesigner* designer) {
        // "Cabecera" above "Titulo"; the summary goes with its objects.
        designer->SelectBand(1);
        Click(designer, QStringLiteral("Subir"));
        EXPECT_EQ(designer->CurrentBand(), 0);
        // Looked up by name, since moving and removing bands shifts the indexes.
        designer->SelectBand(BandIndex(designer->Design(), QStringLiteral("Resumen")));
        Click(designer, QStringLiteral("Quitar banda"));

        auto* kind = designer->findChild<QComboBox*>(QStringLiteral("TipoNuevaBanda"));
        kind->setCurrentIndex(kind->findText(QStringLiteral("Datos de detalle")));
        Click(designer, QStringLiteral("Añadir banda"));
        auto* link = designer->findChild<QComboBox*>(QStringLiteral("Enlace"));
        link->setCurrentIndex(link->findText(QStringLiteral("frDSFacturas")));

        // The kind chosen above still stands in the combo box. This band gets no link, just a
        // record count, and the later checks tell the two apart as "Banda1" and "Banda2".
        Click(designer, QStringLiteral("Añadir banda"));
        designer->findChild<QSpinBox*>(QStringLiteral("Registros"))->setValue(7);

        designer->SelectBand(BandIndex(designer->Design(), QStringLiteral("GrupoCliente")));
        designer->ConditionEdit()->setText(QStringLiteral("[frDSFacturas.TIPO]"));
        designer->findChild<QCheckBox*>(QStringLiteral("NuevaPagina"))->setChecked(true);
        designer->findChild<QCheckBox*>(QStringLiteral("EstirarBanda"))->setChecked(true);
        Click(designer, QStringLiteral("Aceptar"));
    }));
    const QString text = report.Report().SaveToXMLStream();
    const TReportDesign saved = ReadDesign(text);
    const auto& bands = saved.Page().Bands();
    EXPECT_EQ(bands[0]->Name, QStringLiteral("Cabecera"));
    EXPECT_EQ(bands[1]->Name, QStringLiteral("Titulo"));
    // The order is checked in the raw text as well, so the file itself has to list the bands in
    // their new order.
    EXPECT_LT(text.indexOf(QStringLiteral("name=\"Cabecera\"")),
              text.indexOf(QStringLiteral("name=\"Titulo\"")));
    EXPECT_EQ(BandIndex(saved, QStringLiteral("Resumen")), -1);
    // Looks for the name of an object from the removed summary: taking a band out must not leave
    // its objects behind in the file.
    EXPECT_FALSE(text.contains(QStringLiteral("TextoCondiciones")));
    const TReportBand& data = *bands[size_t(BandIndex(saved, QStringLiteral("Banda1")))];
    EXPECT_EQ(data.Kind(), TBandKind::DetailData);
    EXPECT_EQ(data.DataSet, QStringLiteral("frDSFacturas"));
    const TReportBand& copies = *bands[size_t(BandIndex(saved, QStringLiteral("Banda2")))];
    EXPECT_EQ(copies.DataSet, QString());
    EXPECT_EQ(copies.RecordCount, 7);
    const TReportBand& group = *bands[size_t(BandIndex(saved, QStringLiteral("GrupoCliente")))];
    EXPECT_EQ(group.GroupCondition(), QStringLiteral("[frDSFacturas.TIPO]"));
    EXPECT_TRUE(group.NewPageAfter());
    EXPECT_TRUE(group.Stretch);
}

// Mended: the designer took texts its file cannot carry, and saving dropped them or wrote a
// design that no longer read. Each is refused as it is entered, the field showing what was
// kept; a carriage return is taken and reads back.
TEST_F(ReportDesigner, TextsTheFileCannotCarryAreRefusedAsTheyAreEntered) {
    // XML 1.0 has no way to carry U+0001, not even as a character reference.
    const QString control = QStringLiteral("mal\x01");
    const QString surrogate = QStringLiteral("mal") + QChar(0xD800);
    QString bandName;
    ASSERT_TRUE(Design([&](TReportDesigner* designer) {
        designer->SelectBand(0);
        auto* name = designer->findChild<QLineEdit*>(QStringLiteral("NombreBanda"));
        bandName = name->text();
        name->setText(surrogate);
        // The band's name is taken when editing finishes, a signal that setText does not send. The
        // condition, the text editor and the table cells below need no such help: they refuse as
        // soon as their text changes.
        emit name->editingFinished();
        EXPECT_EQ(name->text(), bandName);
        designer->ConditionEdit()->setText(control);
        EXPECT_EQ(designer->ConditionEdit()->text(), QString());

        Click(designer, QStringLiteral("Añadir texto"));
        const QString lines = designer->TextEditor()->toPlainText();
        designer->TextEditor()->setPlainText(control);
        EXPECT_EQ(designer->TextEditor()->toPlainText(), lines);
        TDesignObjectTable* table = designer->Objects();
        const int row = designer->CurrentObject();
        const QString objectName = table->item(row, TDesignObjectTable::cName)->text();
        table->item(row, TDesignObjectTable::cName)->setText(surrogate);
        EXPECT_EQ(table->item(row, TDesignObjectTable::cName)->text(), objectName);
        // A lone carriage return is not a line break here: the object is expected to keep it
        // inside a single line.
        table->item(row, TDesignObjectTable::cText)->setText(QStringLiteral("retorno\rde carro"));
        Click(designer, QStringLiteral("Aceptar"));
    }));
    const auto refusal = [](const char* code) {
        return QStringLiteral("El texto tiene el carácter %1, que no se puede guardar.")
            .arg(QLatin1String(code));
    };
    // One error per refusal, in the order of entry: band name, condition, text editor, object
    // name. The carriage return adds none.
    EXPECT_EQ(caught.Errors(), (QStringList{refusal("U+D800"), refusal("U+0001"), refusal("U+0001"),
                                            refusal("U+D800")}));
    const TReportDesign saved = ReadDesign(report.Report().SaveToXMLStream());
    const TReportBand& band = *saved.Page().Bands()[0];
    EXPECT_EQ(band.Name, bandName);
    EXPECT_EQ(band.Objects().back()->Lines(), QStringList{QStringLiteral("retorno\rde carro")});
}

TEST_F(ReportDesigner, PageSettingsRefuseMarginsWithoutRoom) {
    ASSERT_TRUE(Design([&](TReportDesigner* designer) {
        auto* size = designer->findChild<QComboBox*>(QStringLiteral("Tamano"));
        size->setCurrentIndex(size->findText(QStringLiteral("Carta")));
        // setCurrentIndex does not emit activated, which QComboBox keeps for a user's choice, so
        // it is sent by hand for the designer to take the value.
        emit size->activated(size->currentIndex());
        auto* orientation = designer->findChild<QComboBox*>(QStringLiteral("Orientacion"));
        orientation->setCurrentIndex(1);
        emit orientation->activated(1);
        for (const char* name : {"Izquierdo", "Superior", "Derecho", "Inferior"})
            TypeInto(designer->findChild<QLineEdit*>(QString::fromUtf8(name)),
                     QStringLiteral("15"));
        EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();

        auto* left = designer->findChild<QLineEdit*>(QStringLiteral("Izquierdo"));
        // Carta in landscape is 279.4 mm across. With the right margin at 15 mm, 264.4 mm remain,
        // so a left margin of 265,4 overshoots by 1 mm. The decimal comma is part of what is
        // tested.
        TypeInto(left, QStringLiteral("265,4"));
        ASSERT_EQ(caught.Errors().size(), 1);
        EXPECT_EQ(caught.Errors()[0], QStringLiteral("El margen izquierdo de 265,4 mm deja la "
                                                     "página sin espacio para imprimir."));
        EXPECT_EQ(left->text(), QStringLiteral("15"));
        TypeInto(left, QStringLiteral("quince"));
        // value(1) gives an empty string when there is no second error, so the comparison fails
        // without reading past the list's end.
        EXPECT_EQ(caught.Errors().value(1),
                  QStringLiteral("«quince» no es una medida en milímetros."));
        EXPECT_EQ(left->text(), QStringLiteral("15"));
        Click(designer, QStringLiteral("Aceptar"));
    }));
    const TReportDesign saved = ReadDesign(report.Report().SaveToXMLStream());
    const TReportPage& page = saved.Page();
    // Width and height stay those of the upright sheet; landscape is kept in Orientation alone and
    // does not swap them.
    EXPECT_EQ(page.Width, 21590);
    EXPECT_EQ(page.Height, 27940);
    EXPECT_EQ(page.Orientation, TPageOrientation::Landscape);
    EXPECT_EQ(page.LeftMargin, 1500);
    EXPECT_EQ(page.TopMargin, 1500);
    EXPECT_EQ(page.RightMargin, 1500);
    EXPECT_EQ(page.BottomMargin, 1500);
}

TEST_F(ReportDesigner, PicturesLoadClearAndKeepTheirCommand) {
    QTemporaryDir dir;
    // The single red pixel off the centre makes a flipped or shifted picture differ, which a plain
    // fill would not show.
    QImage image(12, 8, QImage::Format_ARGB32);
    image.fill(QColor(10, 120, 200));
    image.setPixelColor(3, 4, Qt::red);
    const QString png = dir.path() + QStringLiteral("/logo.png");
    ASSERT_TRUE(image.save(png));
    // Stands in for the file dialog, which would otherwise wait for a user. The earlier procedure
    // is kept and put back once the designer has closed.
    const TChooseFileProc previous =
        SetChooseOpenFileProc([&](QWidget*, const TFileChoice& choice) {
            EXPECT_TRUE(choice.Filter.contains(QStringLiteral("*.png")));
            return png;
        });
    ASSERT_TRUE(Design([&](TReportDesigner* designer) {
        designer->SelectBand(0);
        // Three pictures are added: one loaded, one loaded and then cleared, and one with a
        // command in its text and no file. Each button acts on the picture just added.
        Click(designer, QStringLiteral("Añadir imagen"));
        Click(designer, QStringLiteral("Cargar imagen..."));
        Click(designer, QStringLiteral("Añadir imagen"));
        Click(designer, QStringLiteral("Cargar imagen..."));
        Click(designer, QStringLiteral("Quitar imagen"));
        Click(designer, QStringLiteral("Añadir imagen"));
        designer->TextEditor()->setPlainText(
            QStringLiteral("CODIGOBARRA:[frDSFacturas.CODIGO];QR"));
        Click(designer, QStringLiteral("Aceptar"));
    }));
    SetChooseOpenFileProc(previous);
    const TReportDesign saved = ReadDesign(report.Report().SaveToXMLStream());
    const auto& objects = saved.Page().Bands()[0]->Objects();
    // The band already had one object, so the new pictures are objects 1 to 3.
    ASSERT_EQ(objects.size(), 4u);
    const auto& loaded = dynamic_cast<const TfrPictureView&>(*objects[1]);
    // PNG keeps the pixels exactly, but reading one back may give another image format, so both
    // sides are brought to the same format first.
    EXPECT_EQ(loaded.Picture.convertToFormat(QImage::Format_ARGB32), image);
    EXPECT_TRUE(dynamic_cast<const TfrPictureView&>(*objects[2]).Picture.isNull());
    EXPECT_EQ(objects[3]->Lines(),
              QStringList{QStringLiteral("CODIGOBARRA:[frDSFacturas.CODIGO];QR")});
}

TEST_F(ReportDesigner, PreviewShowsTheUnappliedCopyWithTheReportsHandlers) {
    const QString before = report.Report().SaveToXMLStream();
    int entered = 0;
    // Copied before it is replaced, so that the counting handler can still pass each call on to
    // the sample's own.
    const auto sampleHandler = report.Report().OnEnterRect;
    report.Report().OnEnterRect = [&](QStringList& lines, TReportObject* view) {
        ++entered;
        sampleHandler(lines, view);
    };
    QStringList shown;
    // The texts of the pages the preview shows, read before it closes.
    const auto readPreview = [&] {
        return WhenModal<TReportPreview>([&](TReportPreview* preview) {
            shown = AllTexts(report.Report());
            preview->SetModalResult(mrOk);
        });
    };
    EXPECT_FALSE(Design([&](TReportDesigner* designer) {
        designer->SelectBand(0);
        designer->Objects()
            ->item(0, TDesignObjectTable::cText)
            ->setText(QStringLiteral("Vista nueva"));
        {
            const ModalWatch watch = readPreview();
            Click(designer, QStringLiteral("Vista previa"));
        }
        EXPECT_TRUE(shown.contains(QStringLiteral("Vista nueva")));
        EXPECT_GT(entered, 0);
        // The preview has just shown the new text, yet the report's own design is unchanged:
        // previewing applies nothing.
        EXPECT_EQ(report.Report().SaveToXMLStream(), before);

        const int lines = BandIndex(designer->Design(), QStringLiteral("Lineas"));
        designer->SelectBand(lines);
        // Written straight into the designer's copy, to give the band a link that has no table
        // behind it.
        designer->Design().Page().Bands()[size_t(lines)]->DataSet = QStringLiteral("frNoExiste");
        // Emptied so that a preview opening in spite of the bad link would be noticed below.
        shown.clear();
        {
            const ModalWatch watch = readPreview();
            Click(designer, QStringLiteral("Vista previa"));
        }
        EXPECT_TRUE(shown.isEmpty());
        ASSERT_EQ(caught.Messages().size(), 1);
        EXPECT_EQ(caught.Messages()[0], report.Report().LastError());
        EXPECT_TRUE(caught.Messages()[0].contains(QStringLiteral("frNoExiste")));
        Discard(designer, caught);
    }));
    EXPECT_EQ(report.Report().SaveToXMLStream(), before);
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}

TEST_F(ReportDesigner, PageViewAndTableFollowEachOtherAndKeepObjectsInTheirBand) {
    Design([&](TReportDesigner* designer) {
        TDesignPageView* view = designer->PageView();
        const int lines = BandIndex(designer->Design(), QStringLiteral("Lineas"));
        designer->SelectBand(lines);
        // From the table to the page view first; the click further down tests the opposite
        // direction.
        designer->Objects()->setCurrentCell(2, TDesignObjectTable::cName);
        EXPECT_EQ(view->SelectedBand(), lines);
        EXPECT_EQ(view->SelectedObject(), 2);

        QTest::mouseClick(view, Qt::LeftButton, {}, view->ObjectRect(0, 0).center());
        EXPECT_EQ(designer->CurrentBand(), 0);
        EXPECT_EQ(designer->Objects()->currentRow(), 0);
        EXPECT_EQ(designer->TextEditor()->toPlainText(), QStringLiteral("Facturas del mes"));

        // An empty spot of a band selects the band.
        const QRect product = view->ObjectRect(lines, 0);
        // The point lies 40 pixels below the first object's lower edge, still within the band's
        // height, so it hits the band and no object. That leaves the current object at -1.
        QTest::mouseClick(view, Qt::LeftButton, {}, product.bottomLeft() + QPoint(5, 40));
        EXPECT_EQ(designer->CurrentBand(), lines);
        EXPECT_EQ(designer->CurrentObject(), -1);

        // The amount (110 mm wide 40) stops at the right margin, 190 mm from the left one,
        // and grows no lower than its band (32 mm).
        QTest::mouseClick(view, Qt::LeftButton, {}, view->ObjectRect(lines, 1).center());
        // Each press is a step of 0.5 mm, so 100 of them would go 50 mm in both directions. The
        // move reaches its limit after 80, at 190 - 40 = 150 mm, and the rest must change nothing.
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        }
        // Refers to an object in the designer's copy, which Delete below removes, so it is read
        // before that and not after.
        const TReportObject& amount =
            *designer->Design().Page().Bands()[size_t(lines)]->Objects()[1];
        EXPECT_EQ(amount.Left, 15000);
        EXPECT_EQ(amount.Height, 3200);
        // The table shows millimetres, so the 15000 of the design reads 150 there.
        EXPECT_EQ(designer->Objects()->item(1, TDesignObjectTable::cLeft)->text(),
                  QStringLiteral("150"));

        // The band had three objects. Removing one has to reach the design and the table alike,
        // and no neighbour is selected in its place.
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_EQ(designer->Design().Page().Bands()[size_t(lines)]->Objects().size(), 2u);
        EXPECT_EQ(designer->Objects()->rowCount(), 2);
        EXPECT_EQ(designer->CurrentObject(), -1);
        Discard(designer, caught);
    });
}
