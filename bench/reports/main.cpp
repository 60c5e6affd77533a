// A plain list of 100 000 rows (about a thousand pages) prepared and drawn page by page on
// an image, and exported to PDF, against a bare loop that walks the same memory dataset and
// draws the same texts at the same positions with QPainter; and the report over 10 000
// rows against 100 000. The preview's picture of every page of that report, against the same
// texts drawn on images of the same size; its CSV export, against the same lines written from
// the dataset; and the designer's page view (designview.h). Rounds rotate after a warm-up;
// each figure is the median of the per-round ratios of processor time, with its spread.

#include "bench/common/rounds.h"
#include "bench/reports/designview.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/fonts.h"
#include "platform/reports/previewpage.h"
#include "platform/reports/report.h"
#include "platform/xml/savefile.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRounds = 3;
constexpr int kDpi = 96;

// The list sample over a memory table of the given rows.
class ListReport {
public:
    explicit ListReport(int rows) : report_(new TfrReport(&owner_)) {
        table_ = new TRxMemoryData(&owner_);
        table_->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 40);
        table_->FieldDefs().Add(QStringLiteral("VALOR"), ftFloat);
        table_->Open();
        table_->DisableControls();
        for (int i = 1; i <= rows; ++i)
            table_->AppendRecord({QStringLiteral("Nombre %1").arg(i), i * 1.5});
        table_->EnableControls();
        auto* source = new TDataSource(&owner_);
        source->SetDataSet(table_);
        auto* link = new TfrDBDataSet(&owner_);
        link->setObjectName(QStringLiteral("frLista"));
        link->SetDataSource(source);
        QFile file(QStringLiteral(VEX_SOURCE_DIR "/tests/reports/designs/list.xml"));
        file.open(QIODevice::ReadOnly);
        report_->LoadFromXMLStream(QString::fromUtf8(file.readAll()));
    }

    TfrReport& Report() { return *report_; }
    TRxMemoryData& Table() { return *table_; }

private:
    QObject owner_;
    TfrReport* report_;
    TRxMemoryData* table_;
};

QImage PageImage() {
    QImage image(kDpi * 827 / 100, kDpi * 1169 / 100, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(kDpi / 0.0254));
    image.setDotsPerMeterY(int(kDpi / 0.0254));
    return image;
}

void PrepareAndDraw(ListReport& list) {
    list.Report().PrepareReport();
    QImage image = PageImage();
    for (int i = 0; i < int(list.Report().PreparedPages().size()); ++i) {
        image.fill(Qt::white);
        QPainter painter(&image);
        list.Report().DrawPreparedPage(i, painter);
    }
}

// The list's layout written out by hand: the same fonts, texts and positions, in hundredths
// of a millimetre, drawn page by page on whatever the painter paints.
class BareLoop {
public:
    BareLoop()
        : header_(ReportFont(QStringLiteral("DejaVu Sans"), 9, true, false)),
          mono_(ReportFont(QStringLiteral("DejaVu Sans Mono"), 7, false, false)),
          body_(ReportFont(QStringLiteral("DejaVu Sans"), 7, false, false)), monoMetrics_(mono_),
          bodyMetrics_(body_) {}

    template <class NewPage> void Draw(TRxMemoryData& table, QPainter& painter, NewPage newPage) {
        const qreal scale = painter.device()->logicalDpiX() / 2540.0;
        int line = 0;
        int page = 0;
        int y = kBodyBottom;
        for (table.First(); !table.Eof(); table.Next()) {
            if (y + kRow > kBodyBottom) {
                if (page > 0) {
                    Footer(painter, page);
                    newPage();
                }
                ++page;
                painter.resetTransform();
                painter.scale(scale, scale);
                painter.setFont(header_);
                painter.drawText(QPointF(1050, 1000 + Ascent(header_)),
                                 QStringLiteral("Número, nombre y valor"));
                painter.drawLine(QPointF(1000, 1600), QPointF(20000, 1600));
                y = 1700;
            }
            const QString number = QString::number(++line);
            const QString value = table.FieldByName(QStringLiteral("VALOR"))->DisplayText();
            painter.setFont(mono_);
            painter.drawText(
                QPointF(1050 + 1900 - monoMetrics_.horizontalAdvance(number), y + Ascent(mono_)),
                number);
            painter.setFont(body_);
            painter.drawText(QPointF(3550, y + Ascent(body_)),
                             table.FieldByName(QStringLiteral("NOMBRE"))->DisplayText());
            painter.drawText(
                QPointF(16050 + 3900 - bodyMetrics_.horizontalAdvance(value), y + Ascent(body_)),
                value);
            y += kRow;
        }
        Footer(painter, page);
    }

private:
    static constexpr int kRow = 270;
    static constexpr int kBodyBottom = 29700 - 1000 - 500;

    static qreal Ascent(const QFont& font) { return std::round(QFontMetricsF(font).ascent()); }

    void Footer(QPainter& painter, int page) {
        const QString text = QStringLiteral("Página %1").arg(page);
        painter.setFont(body_);
        painter.drawText(QPointF(1050 + 18900 - bodyMetrics_.horizontalAdvance(text),
                                 kBodyBottom + Ascent(body_)),
                         text);
    }

    QFont header_;
    QFont mono_;
    QFont body_;
    QFontMetricsF monoMetrics_;
    QFontMetricsF bodyMetrics_;
};

void BareOnImages(TRxMemoryData& table) {
    QImage image = PageImage();
    image.fill(Qt::white);
    QPainter painter(&image);
    BareLoop().Draw(table, painter, [&] {
        painter.end();
        image.fill(Qt::white);
        painter.begin(&image);
    });
}

void BareOnPdf(TRxMemoryData& table, const QString& fileName) {
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    BareLoop().Draw(table, painter, [&] { writer.newPage(); });
}

// Every prepared page drawn into the preview's picture at 100 %.
void PreviewEveryPage(const TfrReport& report) {
    for (const TPreparedPage& page : report.PreparedPages())
        PreviewPageImage(page, 1, kDpi);
}

// The texts of the prepared pages, taken out beforehand: what a bare loop draws.
struct BareText {
    const QFont* Font;
    QPointF Position; // in pixels at kDpi
    QString Text;
};

std::vector<std::vector<BareText>> TextsOf(const TfrReport& report) {
    std::vector<std::vector<BareText>> pages;
    const qreal scale = kDpi / 2540.0;
    for (const TPreparedPage& page : report.PreparedPages()) {
        pages.emplace_back();
        for (const TPreparedItem& item : page.Items)
            if (item.Kind == TItemKind::Text)
                pages.back().push_back(
                    {item.Font.get(),
                     QPointF(item.Rect.left(), item.Rect.top() + item.Ascent) * scale, item.Text});
    }
    return pages;
}

// The same texts at the same places, each page on a new white image of the same size.
void BareOnPreviewImages(const std::vector<std::vector<BareText>>& pages, QSize size) {
    for (const std::vector<BareText>& texts : pages) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        const QFont* font = nullptr;
        for (const BareText& text : texts) {
            if (text.Font != font) {
                font = text.Font;
                QFont scaled = *font;
                scaled.setPixelSize(std::max(1, int(font->pixelSize() * kDpi / 2540)));
                painter.setFont(scaled);
            }
            painter.drawText(text.Position, text.Text);
        }
    }
}

// The CSV export's lines written straight from the dataset.
void BareCsv(TRxMemoryData& table, const QString& fileName) {
    QString text;
    int line = 0;
    TField* name = table.FieldByName(QStringLiteral("NOMBRE"));
    TField* value = table.FieldByName(QStringLiteral("VALOR"));
    for (table.First(); !table.Eof(); table.Next())
        text += QString::number(++line) + u';' + name->DisplayText() + u';' + value->DisplayText() +
                QStringLiteral("\r\n");
    const QByteArray bytes = "\xEF\xBB\xBF" + text.toUtf8();
    SaveFileWhole(fileName, [&](QIODevice& device) { device.write(bytes); });
}

QByteArray FileBytes(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the designer's page view is a widget
    bench::KeepFreedMemory();
    ListReport large(100000);
    ListReport small(10000);
    QTemporaryDir dir;
    const QString enginePdf = dir.filePath(QStringLiteral("engine.pdf"));
    const QString barePdf = dir.filePath(QStringLiteral("bare.pdf"));
    TReportPDFExport pdf;
    // Prepared once: the preview and the CSV export read its pages.
    ListReport viewed(100000);
    viewed.Report().PrepareReport();
    const QSize previewSize = PreviewPageSize(viewed.Report().PreparedPages().front(), 1, kDpi);
    const std::vector<std::vector<BareText>> bareTexts = TextsOf(viewed.Report());
    const QString engineCsv = dir.filePath(QStringLiteral("engine.csv"));
    const QString bareCsv = dir.filePath(QStringLiteral("bare.csv"));
    TReportCSVExport csv;

    const auto times = bench::RunRounds(
        {
            {"report, image", [&] { PrepareAndDraw(large); }},
            {"bare loop, image", [&] { BareOnImages(large.Table()); }},
            {"report, PDF",
             [&] {
                 large.Report().PrepareReport();
                 large.Report().ExportTo(pdf, enginePdf);
             }},
            {"bare loop, PDF", [&] { BareOnPdf(large.Table(), barePdf); }},
            {"report 10 000 rows, image", [&] { PrepareAndDraw(small); }},
            {"preview pages", [&] { PreviewEveryPage(viewed.Report()); }},
            {"bare loop, preview-sized images",
             [&] { BareOnPreviewImages(bareTexts, previewSize); }},
            {"CSV export", [&] { viewed.Report().ExportTo(csv, engineCsv); }},
            {"bare loop, CSV", [&] { BareCsv(viewed.Table(), bareCsv); }},
        },
        kRounds, 1, bench::CpuMs);
    std::printf("%d pages from %d rows; processor time, median of %d rounds\n",
                int(large.Report().PreparedPages().size()), large.Table().RecordCount(), kRounds);
    std::printf("%-44s %8.0f ms\n", "report, image (100 000 rows)",
                bench::SpreadOf(times[0]).median);
    std::printf("%-44s %8.0f ms\n", "report, PDF (100 000 rows)", bench::SpreadOf(times[2]).median);
    bench::Report("report / bare loop, image", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.5));
    bench::Report("report / bare loop, PDF", bench::RatioOf(times[2], times[3]),
                  bench::AtMost(1.5));
    bench::Report("100 000 / 10 000 rows", bench::RatioOf(times[0], times[4]), bench::AtMost(11));
    bench::Report("preview page / bare loop, image", bench::RatioOf(times[5], times[6]),
                  bench::AtMost(1.2));
    bench::Report("CSV export / bare loop", bench::RatioOf(times[7], times[8]), bench::AtMost(1.5));
    if (FileBytes(engineCsv) != FileBytes(bareCsv))
        std::printf("warning: the bare CSV loop wrote other lines than the export\n");
    BenchDesignView(bench::Rounds(15));
    return 0;
}
