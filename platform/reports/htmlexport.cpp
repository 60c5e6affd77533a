/*
 * Writes a prepared report as one HTML file. HtmlText wraps the prepared pages in a document with
 * a small style sheet, PageElement makes a positioned box of each page, and ItemElement turns its
 * items into absolutely placed div, span or img elements. Positions and sizes go out in
 * millimetres, and pictures and bar codes are embedded as PNG data, so no image files go with it.
 * Nothing is laid out again here: line breaks and places come from the prepared items.
 */
#include "platform/reports/barcodes.h"
#include "platform/reports/design.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/report.h"
#include "platform/xml/savefile.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

constexpr int kBarcodeDpi = 300;
constexpr double kUnitsPerInch = 2540.0;

QString Escaped(const QString& text) {
    // Each character is replaced in a single pass, so the ampersand of an entity is not escaped
    // again. Both kinds of quote are covered because the result also goes into attributes.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Hundredths of a millimetre as a CSS length.
QString Mm(int units) {
    // 21000 units give "210mm". QString::number writes a decimal point in every locale, as CSS
    // needs.
    return QString::number(units / 100.0) + QStringLiteral("mm");
}

QString Box(const QRect& rect) {
    return QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
        .arg(Mm(rect.left()), Mm(rect.top()), Mm(rect.width()), Mm(rect.height()));
}

QString PngData(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// Whole-pixel modules at a resolution fit for printing from the browser.
QImage BarcodeImage(const TPreparedItem& item) {
    // A code 5000 units wide gets 5000 × 300 / 2540 = 591 pixels; the lower limit of 1 avoids an
    // empty image for a very thin one.
    const QSize pixels(qMax(1, qRound(item.Rect.width() * kBarcodeDpi / kUnitsPerInch)),
                       qMax(1, qRound(item.Rect.height() * kBarcodeDpi / kUnitsPerInch)));
    QImage image(pixels, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(qRound(kBarcodeDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kBarcodeDpi / 0.0254));
    QPainter painter(&image);
    DrawBarcode(painter, *item.Symbol, QRectF(QPointF(), QSizeF(pixels)));
    return image;
}

QString TextStyle(const TPreparedItem& item) {
    const QFont& font = *item.Font;
    // No width is set: the item is one line already broken, and white-space:pre in the style sheet
    // keeps it whole. A line-height equal to the item's height makes the line box as tall as the
    // prepared line.
    return QStringLiteral("left:%1;top:%2;line-height:%3;font-family:'%4';font-size:%5;"
                          "font-weight:%6;font-style:%7;color:%8")
        .arg(Mm(item.Rect.left()), Mm(item.Rect.top()), Mm(item.Rect.height()),
             Escaped(font.family()), Mm(font.pixelSize()),
             font.bold() ? QStringLiteral("bold") : QStringLiteral("normal"),
             font.italic() ? QStringLiteral("italic") : QStringLiteral("normal"),
             item.Color.name());
}

QString FrameStyle(const TPreparedItem& item) {
    // Starts at the colon so that it can follow each border name below.
    const QString border = QStringLiteral(":%1 solid #000;").arg(Mm(item.FrameWidth));
    QString style = Box(item.Rect);
    if (item.Sides & fsLeft)
        style += QStringLiteral("border-left") + border;
    if (item.Sides & fsTop)
        style += QStringLiteral("border-top") + border;
    if (item.Sides & fsRight)
        style += QStringLiteral("border-right") + border;
    if (item.Sides & fsBottom)
        style += QStringLiteral("border-bottom") + border;
    return style;
}

QString ImageElement(const TPreparedItem& item, const QImage& image) {
    return QStringLiteral("<img style=\"%1\" src=\"%2\" alt=\"\">\n")
        .arg(Box(item.Rect), PngData(image));
}

QString ItemElement(const TPreparedItem& item) {
    switch (item.Kind) {
    case TItemKind::Fill:
        return QStringLiteral("<div style=\"%1background:%2\"></div>\n")
            .arg(Box(item.Rect), item.Color.name());
    case TItemKind::Text:
        // Both values go in through one arg call, so a "%1" within the text is printed as it is
        // and not taken for a placeholder.
        return QStringLiteral("<span style=\"%1\">%2</span>\n")
            .arg(TextStyle(item), Escaped(item.Text));
    case TItemKind::Picture:
        return item.Image.isNull() ? QString() : ImageElement(item, item.Image);
    case TItemKind::BarCode:
        // BarcodeImage dereferences the symbol, so an item without one yields no element.
        return item.Symbol ? ImageElement(item, BarcodeImage(item)) : QString();
    case TItemKind::Frame:
        return QStringLiteral("<div style=\"%1\"></div>\n").arg(FrameStyle(item));
    }
    return QString();
}

QString PageElement(const TPreparedPage& page) {
    QString html = QStringLiteral("<div class=\"page\" style=\"width:%1;height:%2\">\n")
                       .arg(Mm(page.Width), Mm(page.Height));
    // Items keep their prepared order; they have no z-index, so later ones are painted over
    // earlier ones.
    for (const TPreparedItem& item : page.Items)
        html += ItemElement(item);
    return html + QStringLiteral("</div>\n");
}

QString HtmlText(const TfrReport& report) {
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>%1</title>\n<style>\n"
                       ".page{position:relative;overflow:hidden;background:#fff;"
                       "margin:0 auto 5mm auto;outline:1px solid #999}\n"
                       ".page *{position:absolute;margin:0;padding:0;box-sizing:border-box}\n"
                       ".page span{white-space:pre}\n"
                       ".page img{object-fit:contain}\n"
                       "</style>\n</head>\n<body>\n")
            .arg(Escaped(report.Title()));
    for (const TPreparedPage& page : report.PreparedPages())
        html += PageElement(page);
    return html + QStringLiteral("</body>\n</html>\n");
}

} // namespace

void TReportHTMLExport::Export(const TfrReport& report, const QString& fileName) {
    // The whole text is built before saving starts, so an exception while building it does not
    // reach the file.
    const QByteArray bytes = HtmlText(report).toUtf8();
    SaveFileWhole(fileName, [&](QIODevice& device) { device.write(bytes); });
}
