/*
 * Saves prepared pages as a PDF: inside the callback given to SaveFileWhole, one QPainter on a
 * QPdfWriter draws them in order, each at its own page size.
 */
#include "platform/reports/exportfilters.h"

#include "platform/reports/report.h"
#include "platform/xml/savefile.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

QPageLayout LayoutOf(const TPreparedPage& page) {
    // Page sizes are hundredths of a millimetre: 21000 gives 210 mm.
    const QPageSize size(QSizeF(page.Width / 100.0, page.Height / 100.0), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    return QPageLayout(size, QPageLayout::Portrait, QMarginsF());
}

} // namespace

void TReportPDFExport::Export(const TfrReport& report, const QString& fileName) {
    const auto& pages = report.PreparedPages();
    SaveFileWhole(fileName, [&](QIODevice& device) {
        QPdfWriter writer(&device);
        writer.setTitle(report.Title());
        writer.setCreator(QStringLiteral("VexorKuz"));
        if (!pages.empty())
            writer.setPageLayout(LayoutOf(pages.front()));
        QPainter painter(&writer);
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // The layout must be set before newPage, which applies it to the page it starts.
                writer.setPageLayout(LayoutOf(pages[i]));
                writer.newPage();
            }
            report.DrawPreparedPage(int(i), painter);
        }
    });
}
