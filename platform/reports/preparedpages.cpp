/*
 * Paints prepared pages and searches their text. DrawPage scales the painter to hundredths of a
 * millimetre and draws the items in their stored order, so a later one covers an earlier one. Pen
 * and font carry over from item to item and are put back at the end. FindPreparedText walks the
 * items in that same order.
 */
#include "platform/reports/preparedpages.h"

#include "platform/reports/barcodes.h"
#include "platform/reports/design.h"

#include <QPaintDevice>
#include <QPainter>

namespace {

constexpr qreal kUnitsPerInch = 2540.0;

// Keeping the picture's aspect, centred.
void DrawPicture(QPainter& painter, const TPreparedItem& item) {
    if (item.Image.isNull() || item.Rect.isEmpty())
        return;
    // A 200 by 100 picture in a 1000 by 1000 box becomes 1000 by 500, the spare height shared
    // above and below.
    QSizeF size = item.Image.size();
    size.scale(item.Rect.size(), Qt::KeepAspectRatio);
    const QRectF target(item.Rect.center().x() + 0.5 - size.width() / 2,
                        item.Rect.center().y() + 0.5 - size.height() / 2, size.width(),
                        size.height());
    painter.drawImage(target, item.Image);
}

void DrawItem(QPainter& painter, const TPreparedItem& item) {
    switch (item.Kind) {
    case TItemKind::Fill:
        painter.fillRect(item.Rect, item.Color);
        break;
    case TItemKind::Text:
        // Setting the same font or pen again is not free.
        if (painter.font() != *item.Font)
            painter.setFont(*item.Font);
        if (painter.pen().color() != item.Color)
            painter.setPen(item.Color);
        painter.drawText(QPointF(item.Rect.left(), item.Rect.top() + item.Ascent), item.Text);
        break;
    case TItemKind::Picture:
        DrawPicture(painter, item);
        break;
    case TItemKind::BarCode:
        if (item.Symbol)
            DrawBarcode(painter, *item.Symbol, item.Rect);
        break;
    case TItemKind::Frame:
        DrawFrame(painter, QRectF(item.Rect), item.Sides, item.FrameWidth);
        break;
    }
}

} // namespace

void DrawFrame(QPainter& painter, const QRectF& box, int sides, qreal width) {
    // The square cap lengthens each line by half the pen's width, which fills the corners where
    // two sides meet. The pen stays set on the painter afterwards.
    painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap));
    if (sides & fsLeft)
        painter.drawLine(box.topLeft(), box.bottomLeft());
    if (sides & fsTop)
        painter.drawLine(box.topLeft(), box.topRight());
    if (sides & fsRight)
        painter.drawLine(box.topRight(), box.bottomRight());
    if (sides & fsBottom)
        painter.drawLine(box.bottomLeft(), box.bottomRight());
}

void DrawPage(const TPreparedPage& page, QPainter& painter) {
    const QPaintDevice* device = painter.device();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // At 96 dpi a page 21000 wide comes out at 21000 * 96 / 2540, about 794 pixels.
    painter.scale(device->logicalDpiX() / kUnitsPerInch, device->logicalDpiY() / kUnitsPerInch);
    for (const TPreparedItem& item : page.Items)
        DrawItem(painter, item);
    painter.restore();
}

TItemPosition FindPreparedText(const std::vector<TPreparedPage>& pages, const QString& text,
                               TItemPosition after) {
    // The search starts just after the given item: {2, 4} begins at item 5 of page 2, and {2, -1}
    // at that page's first item. Later pages start from item 0, and the search stops after the
    // last page without wrapping round.
    int item = after.Page < 0 ? 0 : after.Item + 1;
    for (int page = std::max(after.Page, 0); page < int(pages.size()); ++page, item = 0) {
        const std::vector<TPreparedItem>& items = pages[size_t(page)].Items;
        for (; item < int(items.size()); ++item) {
            const TPreparedItem& candidate = items[size_t(item)];
            if (candidate.Kind == TItemKind::Text &&
                candidate.Text.contains(text, Qt::CaseInsensitive))
                return {page, item};
        }
    }
    return {};
}
