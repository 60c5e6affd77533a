/*
 * Renders a prepared page into an image at the screen's resolution times the zoom and shows it in
 * a widget. Show does the costly drawing and keeps the image. Painting then only copies it and
 * adds the outline, so moving the outline does not draw the page again.
 */
#include "platform/reports/previewpage.h"

#include "platform/forms/TApplication.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr qreal kUnitsPerInch = 2540.0;

// Page units are hundredths of a millimetre, 2540 to the inch: 21000 units at zoom 1 and 96 dpi
// give 793.7, rounded to 794 pixels.
int Pixels(int units, qreal zoom, int dpi) {
    return int(std::lround(units * zoom * dpi / kUnitsPerInch));
}

} // namespace

QSize PreviewPageSize(const TPreparedPage& page, qreal zoom, int dpi) {
    // At least one pixel a side, since QPainter cannot paint on an image of zero size.
    return {std::max(1, Pixels(page.Width, zoom, dpi)),
            std::max(1, Pixels(page.Height, zoom, dpi))};
}

QImage PreviewPageImage(const TPreparedPage& page, qreal zoom, int dpi) {
    QImage image(PreviewPageSize(page, zoom, dpi), QImage::Format_RGB32);
    // The zoom is the image's resolution: the page draws itself at it.
    const int dotsPerMeter = int(std::lround(dpi * zoom / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPage(page, painter);
    return image;
}

TPreviewPage::TPreviewPage(QWidget* parent) : QWidget(parent) {
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPreviewPage::Show(const TPreparedPage* page, qreal zoom, const QRect& outline) {
    // Pages are compared by address, not by content: a page changed in place is drawn again only
    // after a call with null or another page or zoom.
    if (page != page_ || zoom != zoom_ || !page) {
        page_ = page;
        zoom_ = zoom;
        image_ = page ? PreviewPageImage(*page, zoom, logicalDpiX()) : QImage();
        resize(page ? image_.size() : QSize(0, 0));
    }
    outline_ = outline;
    update();
}

QRect TPreviewPage::OutlinePixels() const {
    if (outline_.isEmpty())
        return {};
    const int dpi = logicalDpiX();
    return QRect(
               QPoint(Pixels(outline_.left(), zoom_, dpi), Pixels(outline_.top(), zoom_, dpi)),
               QPoint(Pixels(outline_.right(), zoom_, dpi), Pixels(outline_.bottom(), zoom_, dpi)))
        .adjusted(-2, -2, 2, 2);
}

void TPreviewPage::paintEvent(QPaintEvent* /*event*/) {
    Guard(this, [this] {
        QPainter painter(this);
        painter.fillRect(rect(), palette().dark());
        painter.drawImage(0, 0, image_);
        const QRect outline = OutlinePixels();
        if (!outline.isEmpty()) {
            painter.setPen(QPen(Qt::red, 2));
            painter.drawRect(outline);
        }
    });
}
