/*
 * Makes the pictures of the report tools in two ways. ReportScenes returns live windows (designer,
 * previews, print dialog), while WriteReportScreens prepares the invoice, exports it to PDF and
 * has an external program turn two of its pages into PNG files. A designer or preview only refers
 * to its report, which belongs to a sample object. That sample is therefore made on the heap and
 * deleted when the window signals that it is destroyed, and nothing else may free it.
 */
#include "platform/dataset/TDataSource.h"
#include "platform/grids/TCustomDBGrid.h"
#include "platform/grids/TRxColumn.h"
#include "platform/reports/designer.h"
#include "platform/reports/designtextlists.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/preview.h"
#include "platform/reports/printers.h"
#include "platform/reports/printform.h"
#include "platform/reports/printgrid.h"
#include "scenes.h"
#include "tests/reports/samples.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextStream>
#include <QTreeWidget>

namespace {

// One page of the PDF as <name>.png at 100 dpi.
bool PageToPng(const QString& pdf, int page, const QString& png) {
    QProcess process;
    // With -singlefile pdftoppm adds the extension but no page number, so png is passed without
    // ".png" and the check below appends it. The same page after -f and -l limits the run to that
    // page.
    process.start(QStringLiteral(PDFTOPPM_PROGRAM),
                  {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                   QStringLiteral("-l"), QString::number(page), pdf, png});
    // waitForFinished also returns false when the program could not start or takes more than 60
    // seconds, so the exit code is read only after a finished run.
    const bool ok = process.waitForFinished(60000) && process.exitCode() == 0 &&
                    QFileInfo::exists(png + QStringLiteral(".png"));
    QTextStream(stdout) << (ok ? "saved " : "FAILED ") << png << ".png\n";
    return ok;
}

// The designer on the invoice sample, the amount of the lines band selected and the
// function list scrolled to the string functions.
QWidget* InvoiceDesigner() {
    auto* invoice = new InvoiceReport();
    invoice->Report().SetTitle(QStringLiteral("Facturas del mes"));
    auto* designer = new TReportDesigner(invoice->Report());
    // The sample lives as long as the window.
    QObject::connect(designer, &QObject::destroyed, [invoice] { delete invoice; });
    // BandIndex turns the band's name into the index SelectObject needs. The 1 is the amount's
    // position within the band, so reordering the sample's objects changes what is selected.
    const int lines = BandIndex(designer->Design(), QStringLiteral("Lineas"));
    designer->SelectObject(lines, 1);
    QTreeWidget* functions = designer->Lists()->Functions();
    const auto found = functions->findItems(QStringLiteral("Texto"), Qt::MatchExactly);
    // If the entry is missing, the list simply keeps its scroll position.
    if (!found.isEmpty())
        functions->scrollToItem(found[0], QAbstractItemView::PositionAtTop);
    return designer;
}

} // namespace

bool WriteReportScreens(const QDir& folder) {
    try {
        // No window outlives this function, so here the sample can live on the stack.
        InvoiceReport invoice;
        invoice.Report().SetTitle(QStringLiteral("Facturas del mes"));
        if (!invoice.Report().PrepareReport())
            return false;
        const QString pdf = folder.filePath(QStringLiteral("report_invoice.pdf"));
        TReportPDFExport filter;
        invoice.Report().ExportTo(filter, pdf);
        // pdftoppm counts pages from 1, so the number of prepared pages is also the number of the
        // last one. A report of one page gives two equal pictures.
        const int pages = int(invoice.Report().PreparedPages().size());
        // If the first page fails, the last one is not tried.
        return PageToPng(pdf, 1, folder.filePath(QStringLiteral("report_invoice_first"))) &&
               PageToPng(pdf, pages, folder.filePath(QStringLiteral("report_invoice_last")));
    } catch (const std::exception& e) {
        QTextStream(stdout) << "FAILED report_invoice: " << e.what() << '\n';
        return false;
    }
}

namespace {

// The preview over a report that lives as long as the window.
template <class Sample> TReportPreview* PreviewOf(Sample* sample, TPreviewZoom zoom) {
    // Set on the report before the preview is constructed, as it is the zoom the preview opens
    // with.
    sample->Report().SetInitialZoom(zoom);
    auto* preview = new TReportPreview(&sample->Report());
    // The signal comes from the base class destructor, so the window's own destructor has already
    // run and could still use the report.
    QObject::connect(preview, &QObject::destroyed, [sample] { delete sample; });
    return preview;
}

// The caller takes ownership; PreviewOf passes it on to the window.
InvoiceReport* PreparedInvoice(const std::vector<QVariantList>& rows = InvoiceRows()) {
    auto* invoice = new InvoiceReport(rows);
    invoice->Report().SetTitle(QStringLiteral("Facturas del mes"));
    invoice->Report().PrepareReport();
    return invoice;
}

std::vector<QVariantList> ManyCustomers() {
    std::vector<QVariantList> rows;
    // Forty rows keep the search text of the "found" scene unique: "Cliente 7" is part of one name
    // only, whereas from 70 rows on it would also match "Cliente 70".
    for (int i = 1; i <= 40; ++i)
        rows.push_back({QStringLiteral("Cliente %1").arg(i), QStringLiteral("Pan"), i * 1.0,
                        QString::number(i), QStringLiteral("QR")});
    return rows;
}

// A grid of customers with its grid printer.
struct GridSample : ReportFixture {
    GridSample() {
        std::vector<QVariantList> rows;
        // The codes are padded to three digits, from C001 to C060.
        for (int i = 1; i <= 60; ++i)
            rows.push_back({QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                            QStringLiteral("Cliente %1").arg(i), QStringLiteral("Bogotá")});
        AddTable(
            QStringLiteral("frClientes"),
            {QStringLiteral("CODIGO:s"), QStringLiteral("NOMBRE:s"), QStringLiteral("CIUDAD:s")},
            rows);
        // Has to follow AddTable: findChild looks for a data source under Owner() and returns null
        // if there is none yet.
        Grid.SetDataSource(Owner().findChild<TDataSource*>());
        Grid.AddColumn(QStringLiteral("CODIGO"))->SetWidth(80);
        Grid.AddColumn(QStringLiteral("NOMBRE"))->SetWidth(240);
        Grid.AddColumn(QStringLiteral("CIUDAD"))->Visible = false;
        Printer.Grid = &Grid;
        Printer.Caption = QStringLiteral("Clientes");
    }
    // Each call runs PrepareReport on the printer again, so take the reference once and keep it.
    TfrReport& Report() { return *Printer.PrepareReport(); }
    // Declared before Printer, which points to it, and so destroyed after it.
    TCustomDBGrid Grid;
    TFrPrintGrid Printer;
};

} // namespace

QList<Scene> ReportScenes() {
    return {
        {QStringLiteral("report_designer"), InvoiceDesigner},
        {QStringLiteral("report_preview"),
         [] { return PreviewOf(PreparedInvoice(), TPreviewZoom::Percent100); }},
        {QStringLiteral("report_preview_found"),
         [] {
             TReportPreview* preview =
                 PreviewOf(PreparedInvoice(ManyCustomers()), TPreviewZoom::PageWidth);
             // FindNext works on the text in FindEdit, so the text has to be set first.
             preview->FindEdit->setText(QStringLiteral("Cliente 7"));
             preview->FindNext();
             return preview;
         }},
        {QStringLiteral("report_print_dialog"),
         [] {
             // Two invented names replace the machine's printers, so the picture is the same
             // everywhere. The replacement is not undone here.
             PrinterList().ReplaceForTests(
                 {QStringLiteral("Oficina"), QStringLiteral("Contabilidad")}, {});
             auto* form = new TfrPrintForm;
             form->E1->setValue(2);
             form->RBPages->setChecked(true);
             form->E2->setText(QStringLiteral("1-3,5"));
             return form;
         }},
        {QStringLiteral("report_grid_preview"),
         [] {
             // PreviewOf would call Report() twice, and with this sample that means preparing the
             // report twice.
             auto* sample = new GridSample;
             auto* preview = new TReportPreview(&sample->Report());
             QObject::connect(preview, &QObject::destroyed, [sample] { delete sample; });
             return preview;
         }},
    };
}
