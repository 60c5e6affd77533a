#include "platform/reports/exportfilters.h"
#include "scenes.h"
#include "tests/reports/samples.h"

#include <QFileInfo>
#include <QProcess>
#include <QTextStream>

namespace {

// One page of the PDF as <name>.png at 100 dpi.
bool PageToPng(const QString& pdf, int page, const QString& png) {
    QProcess process;
    process.start(QStringLiteral(PDFTOPPM_PROGRAM),
                  {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                   QStringLiteral("-l"), QString::number(page), pdf, png});
    const bool ok = process.waitForFinished(60000) && process.exitCode() == 0 &&
                    QFileInfo::exists(png + QStringLiteral(".png"));
    QTextStream(stdout) << (ok ? "saved " : "FAILED ") << png << ".png\n";
    return ok;
}

} // namespace

bool WriteReportScreens(const QDir& folder) {
    try {
        InvoiceReport invoice;
        invoice.Report().SetTitle(QStringLiteral("Facturas del mes"));
        if (!invoice.Report().PrepareReport())
            return false;
        const QString pdf = folder.filePath(QStringLiteral("report_invoice.pdf"));
        TReportPDFExport filter;
        invoice.Report().ExportTo(filter, pdf);
        const int pages = int(invoice.Report().PreparedPages().size());
        return PageToPng(pdf, 1, folder.filePath(QStringLiteral("report_invoice_first"))) &&
               PageToPng(pdf, pages, folder.filePath(QStringLiteral("report_invoice_last")));
    } catch (const std::exception& e) {
        QTextStream(stdout) << "FAILED report_invoice: " << e.what() << '\n';
        return false;
    }
}
