/*
 * Runs the reports of query windows through preview, printer and export, and checks what comes
 * out: pages recorded by test printers, texts read back from PDF and CSV files, and bar codes
 * decoded from page images. Dialogs and previews are modal, so the watch that answers them is made
 * before the call that opens them; the file chooser is replaced in the same way. Failing
 * preparations are checked too, for the messages they give and the state they leave behind.
 */
#include "tests/formconsulta/informefixture.h"

#include "data/vexdb.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/choosers.h"
#include "platform/reports/barcodes.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/preview.h"
#include "platform/reports/printform.h"
#include "platform/reports/report.h"
#include "tests/reports/testprinters.h"
#include "tests/support/errors.h"

#include "controls/vexbuttons/TVexBitBtn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kOficina = QStringLiteral("PDF Oficina");

// Which prepared page each printed page is, by its texts.
std::vector<int> PrintedPages(const TfrReport& report, const TestPrinters& printers) {
    // A page is identified by its texts joined together, and the result counts from 1. A printed
    // page that matches no prepared one gives 0, since indexOf returns -1. Two prepared pages with
    // equal texts would both be reported as the first, so the reports used here need pages that
    // differ.
    QStringList prepared;
    for (size_t i = 0; i < report.PreparedPages().size(); ++i)
        prepared << PageTexts(report, int(i)).join('|');
    std::vector<int> out;
    for (const PrintedPage& page : printers.Printed) {
        QStringList texts;
        for (const RecordingDevice::TextRun& run : page.Texts)
            texts << run.Text;
        out.push_back(int(prepared.indexOf(texts.join('|'))) + 1);
    }
    return out;
}

// Every bar code of the prepared pages, module by module.
QStringList Symbols(const TfrReport& report) {
    // Each code becomes one string, row after row with no break between rows: a symbol of two by
    // two with only its diagonal set gives "1001". That is enough to compare two preparations with
    // each other.
    QStringList out;
    for (const TPreparedPage& page : report.PreparedPages())
        for (const TPreparedItem& item : page.Items)
            if (item.Kind == TItemKind::BarCode) {
                QString modules;
                for (int r = 0; r < item.Symbol->Rows(); ++r)
                    for (int c = 0; c < item.Symbol->Columns(); ++c)
                        modules += item.Symbol->Module(r, c) ? u'1' : u'0';
                out << modules;
            }
    return out;
}

QString RunTool(const QString& program, const QStringList& arguments) {
    // The wait also fails when the program cannot be started. Failures are recorded without ending
    // the test, so the caller goes on with whatever output there is.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// ---- preview and automatic printing ----

TEST_F(InformeTest, ThePreviewShowsTheWindowsCaption) {
    TFormConsulta* form = Copias();
    QString caption;
    {
        // The caption is read and the preview closed inside the handler, because Imprimir does not
        // return while the preview is open.
        const ModalWatch preview = WhenModal<TReportPreview>([&](TReportPreview* p) {
            caption = p->windowTitle();
            p->Close();
        });
        form->Imprimir(false);
    }
    EXPECT_FALSE(form->Caption().isEmpty());
    EXPECT_EQ(caption, "Vista preliminar - " + form->Caption());
    EXPECT_EQ(form->frReport41->Title(), form->Caption());
}

// The window's printer is taken only when its name is exactly one of the list; otherwise the
// print dialog is shown.
TEST_F(InformeTest, AutomaticPrintingOnTheNamedPrinter) {
    const struct {
        QString impresora;
        bool dialog;
    } cases[] = {{kOficina, false}, {"pdf oficina", true}, {"PDF Oficina ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.impresora.toStdString());
        TestPrinters printers({"Primera", kOficina});
        bool shown = false;
        // Has to be in place before the window is made, since the window prints during its own
        // opening. For the exact name it must never fire, which leaves the flag false.
        const ModalWatch dialog = WhenModal<TfrPrintForm>([&](TfrPrintForm* form) {
            shown = true;
            QTest::mouseClick(form->BtnCancelar, Qt::LeftButton);
        });
        // Every parameter is given: the query runs, and prints, by itself.
        TFormConsulta* form = Copias("AUTO_IMPRIMIR=S;IMPRESORA=" + c.impresora);
        EXPECT_EQ(shown, c.dialog);
        if (c.dialog) {
            EXPECT_TRUE(printers.Printed.empty());
            continue;
        }
        // A size that differs ends the test here. The page order, the printer and the document
        // name are then checked for every page printed.
        ASSERT_EQ(printers.Printed.size(), form->frReport41->PreparedPages().size());
        EXPECT_EQ(PrintedPages(*form->frReport41, printers), std::vector<int>({1, 2, 3}));
        for (const PrintedPage& page : printers.Printed) {
            EXPECT_EQ(page.Printer, kOficina);
            EXPECT_EQ(page.Document, form->Caption());
        }
    }
}

TEST_F(InformeTest, ThePrintDialogChoosesCopiesAndPages) {
    // The first case accepts the dialog as it opens, so its 0 copies are never entered. The second
    // shows that copies come out as whole sets: pages 2-3 twice print as 2, 3, 2, 3 and not as 2,
    // 2, 3, 3.
    const struct {
        QString pages; // empty: every page
        int copies;
        std::vector<int> printed;
    } cases[] = {{"", 0, {1, 2, 3}}, {"2-3", 2, {2, 3, 2, 3}}};
    TestPrinters printers;
    TFormConsulta* form = Copias();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages.toStdString());
        // The printers keep recording across both cases, so the pages of the first would otherwise
        // be counted in the second.
        printers.Printed.clear();
        int shownCopies = -1;
        const ModalWatch dialog = WhenModal<TfrPrintForm>([&](TfrPrintForm* box) {
            shownCopies = box->E1->value();
            if (!c.pages.isEmpty()) {
                box->RBPages->setChecked(true);
                box->E2->setText(c.pages);
                box->E1->setValue(c.copies);
            }
            QTest::mouseClick(box->BtnAceptar, Qt::LeftButton);
        });
        form->Imprimir(true);
        EXPECT_EQ(shownCopies, 1); // the window's default of 0 copies shows one
        EXPECT_EQ(PrintedPages(*form->frReport41, printers), c.printed);
    }
}

TEST_F(InformeTest, ACancelledDialogStillClosesAWindowThatClosesItself) {
    TestPrinters printers;
    const ModalWatch dialog = WhenModal<TfrPrintForm>(
        [](TfrPrintForm* box) { QTest::mouseClick(box->BtnCancelar, Qt::LeftButton); });
    // The window goes while its query runs by itself: it is held by a guarded pointer.
    QPointer<TFormConsulta> form = new TFormConsulta(nullptr);
    Prepare(form);
    // All parameters are given, so the query runs by itself and asks to print. Cancelling the
    // dialog must not stop the closing that follows. The window may delete itself during Settle or
    // with the deferred deletions after it, and the guarded pointer then turns null.
    form->SetCode("ID_COMANDO=59;P_DESDE=01/01/2024;P_HASTA=31/12/2024;AUTO_IMPRIMIR=S;"
                  "AUTO_CIERRE=S");
    Settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(printers.Printed.empty());
}

// ---- export ----

// The window's export prepares the query as it stands, as printing does; the preview's own
// export keeps the pages it shows, whatever the parameters became meanwhile.
TEST_F(InformeTest, TheWindowsExportPreparesAgainAndThePreviewsKeepsItsPages) {
    QTemporaryDir dir;
    TFormConsulta* form = Ventas("INFORME=EXPORTA");
    DesignAs(form, RowsDesign("Venta [frDSLinDatos.CODIGO]"));
    TVexMemoryTable* params = ParamTable(form);
    // Changes the end date in the window's parameter table as an edit and a post. With 31/01/2024
    // only sale 1 is left, with 31/12/2024 all three are, so the sales in a file tell which dates
    // its pages were prepared with.
    auto hasta = [&](const QString& date) {
        params->Edit();
        params->FieldByName("P_HASTA")->SetAsString(date);
        params->Post();
    };
    auto sales = [&](const QString& pdf) {
        // The "-" makes the tool write the text to its standard output, where RunTool picks it up.
        // Sales are listed in a fixed order, whatever their order on the page.
        const QString text = RunTool(PDFTOTEXT_PROGRAM, {pdf, "-"});
        QStringList out;
        for (const char* sale : {"Venta 1", "Venta 2", "Venta 3"})
            if (text.contains(sale))
                out << sale;
        return out;
    };
    {
        const ModalWatch preview = WhenModal<TReportPreview>([](TReportPreview* p) { p->Close(); });
        form->Imprimir(false);
    }
    ASSERT_EQ(PageTexts(*form->frReport41, 0).filter("Venta").size(), 3);
    hasta("31/01/2024");
    const QString fromWindow = dir.filePath("ventana.pdf");
    form->ExportarInforme(*form->frTNPDFExport1, fromWindow);
    EXPECT_EQ(sales(fromWindow), QStringList{"Venta 1"});

    // Saved from the open preview after the dates changed back: the January pages it shows.
    const QString fromPreview = dir.filePath("preliminar.pdf");
    // The chooser is set for the whole program and the replacement refers to a local string, so
    // the previous one has to be put back before the test ends.
    const TChooseFileProc previous =
        SetChooseSaveFileProc([&](QWidget*, const TFileChoice&) { return fromPreview; });
    {
        const ModalWatch preview = WhenModal<TReportPreview>([&](TReportPreview* p) {
            // The date is widened while the preview is open and before it saves. If saving
            // prepared the report again, the file would hold three sales instead of the one on
            // show.
            hasta("31/12/2024");
            p->Save();
            p->Close();
        });
        form->Imprimir(false);
    }
    SetChooseSaveFileProc(previous);
    EXPECT_EQ(sales(fromPreview), QStringList{"Venta 1"});
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}

// ---- failures ----

TEST_F(InformeTest, PreparationFailuresLeaveTheWindowOpen) {
    TFormConsulta* form = Ventas("INFORME=DESCONOCIDO;AUTO_CIERRE=S");
    // The design names a field that the query does not have, so preparing fails. AUTO_CIERRE would
    // close the window after a print, yet it must survive a failure: the lines below go on using
    // it.
    DesignAs(form, RowsDesign("[NADA]"));
    EXPECT_EQ(ErrorOf([&] { form->Imprimir(false); }),
              "Error al preparar el informe. Revise por favor el diseño.");
    // The dataset's controls are held still while the report walks its rows. They must be released
    // on the failing path too, or the window's grid would stop following the data.
    EXPECT_FALSE(QueryDataSet(form)->ControlsDisabled());
    EXPECT_TRUE(form->frReport41->LastError().contains("NADA"));

    // The helper's own messages reach the exception handler as they are.
    CaughtErrors errors;
    TFormConsulta* codes = Ventas("INFORME=AYUDANTE;AUTO_PRELIMINAR=S");
    DesignAs(codes, RowsDesign("CODIGOBARRA:[frDSLinDatos.CODIGO];EAN13", true));
    // Started from the button and not by a direct call, so the errors end in the application's
    // handler and can be read from there.
    QTest::mouseClick(codes->BtnAceptar, Qt::LeftButton);
    EXPECT_EQ(
        errors.Errors(),
        QStringList({QString::fromUtf8("No se ha definido ningún diseño para el informe actual."),
                     "Tipo de código de barra desconocido (EAN13). Valores permitidos: QR, "
                     "MICROQR, AZTEC o DATAMATRIX."}));
    EXPECT_FALSE(QueryDataSet(codes)->ControlsDisabled());
}

// ---- export ----

// Texts of the database wider than their column are wrapped on the page; the CSV file holds
// each as the database does, its own line breaks kept.
TEST_F(InformeTest, TheCsvExportHoldsTheDatabasesTextsUnwrapped) {
    // Three kinds of text that wrapping could damage: a long sentence, one with a line break of
    // its own, and a single word wider than the column followed by double blanks. N numbers the
    // rows, so that each can be matched with its stored text later. The select has no order of its
    // own because it is used again as a subquery.
    const QString select = QStringLiteral(
        "select cast('valor largo que se parte en varias lineas de su columna' as "
        "varchar(200)) as TEXTO, 1 as N from RDB$DATABASE union all "
        "select 'primera linea' || ascii_char(13) || ascii_char(10) || 'segunda linea que "
        "tambien se parte', 2 from RDB$DATABASE union all "
        "select 'UnaPalabraMasAnchaQueSuColumna  y  blancos', 3 from RDB$DATABASE");
    TIBTransaction* transaction = nullptr;
    TIBQuery* query = modulo->VexDB->GetROQueryTr(transaction);
    // Declared before the owner of the report and its links, so it runs after they are gone and
    // the query is not freed beneath them.
    const auto free = qScopeGuard([&] { modulo->VexDB->FreeROQueryTr(query); });
    query->SQL()->SetText(select + QStringLiteral(" order by 2"));
    query->Open();
    QObject owner;
    // Lives on the stack although it has a parent. It is declared after the owner and so destroyed
    // first, taking itself off the owner's list; in the other order the owner would try to delete
    // it.
    TDataSource source(&owner);
    source.SetDataSet(query);
    auto* link = new TfrDBDataSet(&owner);
    // The band below finds its data by this object name, so the two strings must agree.
    link->setObjectName(QStringLiteral("frTextos"));
    link->SetDataSource(&source);
    auto* report = new TfrReport(&owner);
    TReportBand* band = report->Page().AddBand(TBandKind::MasterData, "Filas", 500);
    band->DataSet = QStringLiteral("frTextos");
    band->Stretch = true;
    auto* text = band->Add<TReportText>();
    text->Width = 2000;
    text->Height = 500;
    text->Stretch = true;
    text->Lines() << QStringLiteral("[TEXTO]");
    ASSERT_TRUE(report->PrepareReport()) << report->LastError().toStdString();
    // Makes sure the page really wrapped the texts. Without that, a CSV file with whole texts
    // would prove nothing about the export.
    ASSERT_GT(AllTexts(*report).size(), 6) << "the texts were not wrapped";

    QTemporaryDir dir;
    TReportCSVExport csv;
    report->ExportTo(csv, dir.filePath("textos.csv"));
    QFile file(dir.filePath("textos.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::vector<QStringList> rows = CsvRows(file.readAll());
    ASSERT_EQ(rows.size(), 3u);
    // Each row is compared with what the database returns for the same N, not with a literal, so
    // blanks and line breaks are checked exactly as stored.
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(
            rows[size_t(n - 1)],
            QStringList{
                Stored(QStringLiteral("select TEXTO from (%1) where N = %2").arg(select).arg(n))
                    .toString()})
            << n;
}

// ---- the sample design ----

// Loaded from its record and saved from the preview as PDF: its texts, the page number that
// starts again with every copy, the functions, and a code per row that reads back.
TEST_F(InformeTest, TheSampleDesignPrintsToPDF) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath("muestra.pdf");
    const TChooseFileProc previous =
        SetChooseSaveFileProc([&](QWidget*, const TFileChoice&) { return pdf; });
    TFormConsulta* form = Copias();
    QStringList symbols;
    // Only the first preview is saved. The second prepares the same report again, to show that the
    // codes come out the same each time.
    for (int run = 0; run < 2; ++run) {
        const ModalWatch preview = WhenModal<TReportPreview>([&](TReportPreview* p) {
            if (run == 0)
                p->Save();
            p->Close();
        });
        form->Imprimir(false);
        if (run == 0)
            symbols = Symbols(*form->frReport41);
    }
    SetChooseSaveFileProc(previous);
    EXPECT_EQ(Symbols(*form->frReport41), symbols);
    // Three rows in each of two copies make six codes.
    ASSERT_EQ(symbols.size(), 6);

    const QString text = RunTool(PDFTOTEXT_PROGRAM, {pdf, "-"});
    EXPECT_EQ(text.count(QString::fromUtf8("Página 1")), 3) << text.toStdString();
    EXPECT_EQ(text.count("Venta 2 del"), 2);
    EXPECT_TRUE(text.contains("Funciones: A 65"));

    const QString screens = QCoreApplication::applicationDirPath() + "/../../screens";
    QDir().mkpath(screens);
    // The tool writes one numbered image for each page at 100 dots per inch. Sorting by name puts
    // the images in page order, and the size check below guards the indexing by page.
    RunTool(PDFTOPPM_PROGRAM, {"-r", "100", "-png", pdf, screens + "/formconsulta-muestra"});
    const QStringList images =
        QDir(screens).entryList({"formconsulta-muestra*.png"}, QDir::Files, QDir::Name);
    const auto& pages = form->frReport41->PreparedPages();
    ASSERT_EQ(size_t(images.size()), pages.size());
    QStringList decoded;
    for (size_t page = 0; page < pages.size(); ++page) {
        const QImage image(screens + '/' + images[int(page)]);
        // Page positions are in hundredths of a millimetre, 2540 to the inch, and the image has
        // 100 pixels to the inch: a code 2540 units wide covers 100 pixels. Ten pixels are added
        // on every side so that the decoder gets the blank margin around the code. A code that
        // cannot be read gives an empty entry, which then shows in the comparison.
        for (const TPreparedItem& item : pages[page].Items)
            if (item.Kind == TItemKind::BarCode)
                decoded << DecodeAll(image.copy(QRectF(item.Rect.topLeft() * 100 / 2540.0,
                                                       item.Rect.size() * 100 / 2540.0)
                                                    .toAlignedRect()
                                                    .adjusted(-10, -10, 10, 10)))
                               .value(0);
    }
    EXPECT_EQ(decoded, QStringList({"1", "2", "3", "1", "2", "3"}));
}

} // namespace
