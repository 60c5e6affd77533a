#include "platform/reports/exportfilters.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The invoice sample with a bar code per row, to PDF: searchable text in order, and every
// code readable on the pages rendered at 100 dpi.
TEST(ReportPdf, InvoiceTextsInOrderAndCodesDecode) {
    InvoiceReport invoice;
    TfrReport& report = invoice.Report();
    report.SetTitle("Facturas");
    ASSERT_TRUE(report.PrepareReport()) << report.LastError().toStdString();
    const int pages = int(report.PreparedPages().size());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("facturas.pdf");
    TReportPDFExport filter;
    report.ExportTo(filter, pdf);

    const QString text = RunTool(PDFTOTEXT_PROGRAM, {pdf, "-"});
    QStringList wanted = {"Cliente: Ana Pérez", "Total Ana Pérez: 1244,75", "Cliente: Bruno Díaz",
                          "Total Bruno Díaz: 345,5", "Total Carla Ruiz: 2"};
    for (int page = 1; page <= pages; ++page)
        wanted << QStringLiteral("Página %1 de %2").arg(page).arg(pages);
    qsizetype at = 0;
    for (const QString& w : wanted) {
        const qsizetype found = text.indexOf(w, at);
        EXPECT_GE(found, at) << w.toStdString();
        at = std::max(at, found);
    }

    // Each code, cut from its place on the page image, reads as its row's value.
    RunTool(PDFTOPPM_PROGRAM, {"-r", "100", "-png", pdf, dir.filePath("pagina")});
    const QStringList images = QDir(dir.path()).entryList({"pagina*.png"}, QDir::Files, QDir::Name);
    ASSERT_EQ(images.size(), pages);
    QStringList decoded;
    for (int page = 0; page < pages; ++page) {
        const QImage image(dir.filePath(images[page]));
        for (const TPreparedItem& item : report.PreparedPages()[size_t(page)].Items) {
            if (item.Kind != TItemKind::BarCode)
                continue;
            const QRect pixels =
                QRectF(item.Rect.topLeft() * 100 / 2540.0, item.Rect.size() * 100 / 2540.0)
                    .toAlignedRect()
                    .adjusted(-10, -10, 10, 10);
            decoded << DecodeAll(image.copy(pixels)).value(0);
        }
    }
    QStringList expected;
    for (const QVariantList& row : InvoiceRows())
        expected << row[3].toString();
    EXPECT_EQ(decoded, expected);

    // A target that cannot be written is reported, and nothing is left behind.
    const QString missing = dir.filePath("no/hay/carpeta.pdf");
    EXPECT_NE(ErrorOf([&] { report.ExportTo(filter, missing); }), "<no error>");
    EXPECT_FALSE(QFile::exists(missing));
}

} // namespace
