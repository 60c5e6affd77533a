/*
 * Draws a report page as a stack of bands and lets the user select, move, resize and remove the
 * objects on it. Objects are kept in hundredths of a millimetre; Scale and BandTops turn them into
 * pixels for painting and for hit tests alike, so both agree. The selection is a pair of indices,
 * band_ and object_, which Selected looks up anew and checks at each use. A press records the
 * start of a drag, and moves work from that record until the release. Mouse and keys change
 * geometry through MoveInBand and ResizeInBand, and DesignChanged and SelectionChanged tell the
 * outside.
 */
#include "platform/reports/designpageview.h"

#include "platform/forms/TApplication.h"
#include "platform/reports/fonts.h"
#include "platform/reports/preparedpages.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Pixels of a design unit at 100 %: 96 dots per inch.
constexpr double kPixelsPerUnit = 96.0 / 2540.0;
// Height of the strip above each band, and the page's border around the bands.
constexpr int kStrip = 18;
constexpr int kBorder = 8;
// Side of the resize handle in pixels, the same at every zoom.
constexpr int kHandle = 7;
// Texts keep this far from the sides of their box, as when printed.
constexpr int kPadding = 50;

// Indexed by the number of TBandKind, so the order must follow the enum and a new kind needs its
// name at the same place.
const char* const kKindNames[] = {"Título del informe", "Resumen del informe", "Cabecera de página",
                                  "Pie de página",      "Cabecera maestra",    "Datos maestros",
                                  "Pie maestro",        "Cabecera de detalle", "Datos de detalle",
                                  "Pie de detalle",     "Cabecera de grupo",   "Pie de grupo"};

// Nearest multiple of the step, halves away from zero: 74 gives 50, 75 gives 100 and -75 gives
// -100.
int Snap(int units) {
    return int(std::lround(double(units) / kDesignStep)) * kDesignStep;
}

Qt::Alignment Alignment(const TReportText& text) {
    const Qt::Alignment h = text.HAlign == THAlign::Left     ? Qt::AlignLeft
                            : text.HAlign == THAlign::Center ? Qt::AlignHCenter
                                                             : Qt::AlignRight;
    const Qt::Alignment v = text.VAlign == TVAlign::Top      ? Qt::AlignTop
                            : text.VAlign == TVAlign::Center ? Qt::AlignVCenter
                                                             : Qt::AlignBottom;
    return h | v;
}

// One object in design units, on a painter scaled to them.
void DrawObject(QPainter& painter, const TReportObject& object) {
    const QRectF box(object.Left, object.Top, object.Width, object.Height);
    if (object.FillColor.isValid())
        painter.fillRect(box, object.FillColor);
    // A pen of width 0 stays one pixel wide whatever the painter's scale. The dotted outline makes
    // objects without fill or frame visible, and a frame is drawn over it.
    painter.setPen(QPen(QColor(160, 160, 160), 0, Qt::DotLine));
    painter.drawRect(box);
    if (object.FrameSides != fsNone)
        DrawFrame(painter, box, object.FrameSides, object.FrameWidth);
    const QRectF inside = box.adjusted(kPadding, 0, -kPadding, 0);
    if (const auto* text = dynamic_cast<const TReportText*>(&object)) {
        painter.setFont(ReportFont(text->FontFamily, text->FontSize, text->Bold, text->Italic));
        painter.setPen(text->Color);
        const int wrap = text->WordWrap ? int(Qt::TextWordWrap) : 0;
        painter.drawText(inside, int(Alignment(*text)) | wrap, text->Lines().join('\n'));
        return;
    }
    // The cast is unchecked: whatever is not a TReportText is taken for a TfrPictureView. Another
    // kind of object needs a branch of its own before this line.
    const auto& picture = static_cast<const TfrPictureView&>(object);
    if (!picture.Picture.isNull()) {
        // The picture keeps its proportions and is centred: a square one in a box of 4000 by 2000
        // is drawn 2000 by 2000 with 1000 free on each side.
        const QSizeF size = QSizeF(picture.Picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width(), size.height()) / 2, size);
        painter.drawImage(target, picture.Picture);
        return;
    }
    // With no image to show, the object's lines stand in its place.
    painter.setFont(ReportFont(QStringLiteral("DejaVu Sans"), 8, false, true));
    painter.setPen(Qt::darkGray);
    painter.drawText(inside, Qt::AlignCenter | Qt::TextWordWrap, picture.Lines().join('\n'));
}

} // namespace

QString BandKindName(TBandKind kind) {
    return QString::fromUtf8(kKindNames[int(kind)]);
}

// Example: with a content width of 19000, an object 4000 wide at Left 14000 and a dx of 2000 stops
// at 15000. An object larger than its band goes to 0; the inner max is what keeps the upper limit
// from falling below the lower one, which std::clamp does not allow.
void MoveInBand(TReportObject& object, const TReportBand& band, int contentWidth, int dx, int dy) {
    object.Left = std::clamp(object.Left + dx, 0, std::max(0, contentWidth - object.Width));
    object.Top = std::clamp(object.Top + dy, 0, std::max(0, band.Height - object.Height));
}

// The upper left corner stays fixed and the size may grow up to the band's edge. The smallest side
// wins over the edge: at Left 18980 in a width of 19000 only 20 units are free, yet the width
// becomes 50.
void ResizeInBand(TReportObject& object, const TReportBand& band, int contentWidth, int dw,
                  int dh) {
    object.Width = std::clamp(object.Width + dw, kMinObjectSide,
                              std::max(kMinObjectSide, contentWidth - object.Left));
    object.Height = std::clamp(object.Height + dh, kMinObjectSide,
                               std::max(kMinObjectSide, band.Height - object.Top));
}

TDesignPageView::TDesignPageView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole widget itself.
    setAutoFillBackground(false);
}

void TDesignPageView::SetDesign(TReportDesign* design) {
    // The design is not owned; null is allowed and leaves an empty view. The old indices mean
    // nothing in another design, so the selection is dropped, without a signal.
    design_ = design;
    band_ = object_ = -1;
    Refresh();
}

void TDesignPageView::SetZoom(int percent) {
    zoom_ = std::clamp(percent, 50, 200);
    Refresh();
}

void TDesignPageView::SetSelection(int band, int object) {
    band_ = band;
    object_ = object;
    update();
}

void TDesignPageView::Refresh() {
    // The size hint depends on design and zoom, so the widget takes the new size itself and then
    // tells a layout, if there is one, that the hint changed.
    resize(sizeHint());
    updateGeometry();
    update();
}

double TDesignPageView::Scale() const {
    // At 100 % an inch, 2540 units, covers 96 pixels; at 200 % it covers 192.
    return kPixelsPerUnit * zoom_ / 100.0;
}

int TDesignPageView::ContentWidth() const {
    // Needs a design, which the callers check first.
    const TReportPage& page = design_->Page();
    return page.PrintWidth() - page.LeftMargin - page.RightMargin;
}

// Each entry is the y where a band's content begins, just below its strip. At 100 % two bands 2000
// high take 75.6 pixels each, rounded up to 76, so the tops are 26 and 120 and the extra last
// entry is 214. That entry gives the last band a lower end for hit tests and gives sizeHint the
// total height.
std::vector<int> TDesignPageView::BandTops() const {
    std::vector<int> tops;
    int y = kBorder;
    for (const auto& band : design_->Page().Bands()) {
        tops.push_back(y + kStrip);
        y += kStrip + int(std::ceil(band->Height * Scale()));
    }
    tops.push_back(y + kStrip); // where a further band would start
    return tops;
}

QSize TDesignPageView::sizeHint() const {
    if (!design_)
        return QSize(200, 200);
    // The last entry less one strip is the lower edge of the last band: with tops of 26, 120 and
    // 214 the height is 214 - 18 + 8 = 204.
    return QSize(int(design_->Page().PrintWidth() * Scale()) + 2 * kBorder,
                 BandTops().back() - kStrip + kBorder);
}

QRectF TDesignPageView::UnitsToView(int bandTop, const TReportObject& object) const {
    const double s = Scale();
    // Object positions count from the left margin, not from the paper's edge.
    const double left = kBorder + design_->Page().LeftMargin * s;
    return QRectF(left + object.Left * s, bandTop + object.Top * s, object.Width * s,
                  object.Height * s);
}

QRect TDesignPageView::ObjectRect(int band, int object) const {
    const auto& bands = design_->Page().Bands();
    // Rounded outwards to whole pixels, so the rectangle covers the object fully. Both indices
    // must be valid.
    return UnitsToView(BandTops()[size_t(band)], *bands[size_t(band)]->Objects()[size_t(object)])
        .toAlignedRect();
}

QRect TDesignPageView::HandleRect(const QRect& objectRect) const {
    // bottomRight of a QRect is its last pixel inside, hence the -1: for pixels 10 to 29 the
    // handle covers 23 to 29.
    return QRect(objectRect.bottomRight() - QPoint(kHandle - 1, kHandle - 1),
                 QSize(kHandle, kHandle));
}

void TDesignPageView::DrawBand(QPainter& painter, const TReportBand& band, int top) const {
    const double s = Scale();
    const TReportPage& page = design_->Page();
    const QRectF area(kBorder, top, page.PrintWidth() * s, band.Height * s);
    painter.fillRect(QRectF(area.left(), top - kStrip, area.width(), kStrip),
                     QColor(225, 230, 240));
    painter.setPen(QColor(60, 60, 90));
    painter.setFont(font());
    painter.drawText(QRectF(area.left() + 4, top - kStrip, area.width() - 8, kStrip),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     BandKindName(band.Kind()) + QStringLiteral(": ") + band.Name);
    painter.setPen(QColor(200, 200, 210));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.save();
    // The translation comes before the scaling because its offsets are in pixels. Everything after
    // it, the clip included, is in design units, until restore brings back pixels for the next
    // band.
    painter.translate(kBorder + page.LeftMargin * s, top);
    painter.scale(s, s);
    painter.setClipRect(QRectF(0, 0, ContentWidth(), band.Height));
    // Painted in list order, so later objects lie on top.
    for (const auto& object : band.Objects())
        DrawObject(painter, *object);
    painter.restore();
}

void TDesignPageView::Draw(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), sizeHint()), Qt::white);
    if (!design_)
        return;
    const std::vector<int> tops = BandTops();
    const auto& bands = design_->Page().Bands();
    for (size_t i = 0; i < bands.size(); ++i)
        DrawBand(painter, *bands[i], tops[i]);
    // Drawn after all bands, so that no object or strip covers the selection's outline and handle.
    if (Selected()) {
        const QRect box = ObjectRect(band_, object_);
        painter.setPen(QPen(QColor(0, 90, 200), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.fillRect(HandleRect(box), QColor(0, 90, 200));
    }
}

void TDesignPageView::paintEvent(QPaintEvent*) {
    Guard(this, [this] {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        Draw(painter);
    });
}

// The design can change elsewhere while the indices stay, so they are checked against the present
// lists, and an index past the end counts as no selection. The pointer must not be kept once
// objects have been removed.
TReportObject* TDesignPageView::Selected() const {
    if (!design_ || band_ < 0 || object_ < 0)
        return nullptr;
    const auto& bands = design_->Page().Bands();
    if (size_t(band_) >= bands.size() || size_t(object_) >= bands[size_t(band_)]->Objects().size())
        return nullptr;
    return bands[size_t(band_)]->Objects()[size_t(object_)].get();
}

// For selections made by the user: emits only on a real change, whereas SetSelection stays silent.
void TDesignPageView::Select(int band, int object) {
    if (band == band_ && object == object_)
        return;
    SetSelection(band, object);
    emit SelectionChanged(band, object);
}

void TDesignPageView::mousePressEvent(QMouseEvent* event) {
    Guard(this, [this, event] {
        setFocus(Qt::MouseFocusReason);
        if (!design_ || event->button() != Qt::LeftButton)
            return;
        const QPoint at = event->position().toPoint();
        drag_ = Drag::None;
        // The handle is tested first because it lies inside the object's own rectangle, where a
        // press would otherwise start a move.
        if (Selected() && HandleRect(ObjectRect(band_, object_)).contains(at)) {
            drag_ = Drag::Resize;
        } else {
            // The topmost object under the pointer (the last drawn), else the band.
            const auto& bands = design_->Page().Bands();
            const std::vector<int> tops = BandTops();
            // A press outside every band keeps the current band and just drops the object.
            int hitBand = band_;
            int hitObject = -1;
            for (int b = 0; b < int(bands.size()); ++b) {
                // A band owns its strip and its content up to the next strip: with tops of 26 and
                // 120 the first one takes y from 8 to 101.
                if (at.y() >= tops[size_t(b)] - kStrip && at.y() < tops[size_t(b) + 1] - kStrip)
                    hitBand = b;
                for (int o = 0; o < int(bands[size_t(b)]->Objects().size()); ++o)
                    if (ObjectRect(b, o).contains(at)) {
                        hitBand = b;
                        hitObject = o;
                    }
            }
            Select(hitBand, hitObject);
            if (hitObject >= 0)
                drag_ = Drag::Move;
        }
        if (const TReportObject* object = Selected()) {
            pressAt_ = at;
            // The QRect merely holds the four numbers, in design units and not in pixels.
            startGeometry_ = QRect(object->Left, object->Top, object->Width, object->Height);
        }
    });
}

void TDesignPageView::mouseMoveEvent(QMouseEvent* event) {
    Guard(this, [this, event] {
        TReportObject* object = Selected();
        if (drag_ == Drag::None || !object)
            return;
        // The offset is measured from the press, not from the last event, so rounding does not add
        // up. At 100 %, 10 pixels are 265 units and snap to 250. The offset is snapped, not the
        // position: an object at 1013 moves to 1063.
        const QPoint moved = event->position().toPoint() - pressAt_;
        const int dx = Snap(int(std::lround(moved.x() / Scale())));
        const int dy = Snap(int(std::lround(moved.y() / Scale())));
        const TReportBand& band = *design_->Page().Bands()[size_t(band_)];
        const int before[] = {object->Left, object->Top, object->Width, object->Height};
        // Goes back to the geometry at the press before the whole offset is applied. An object
        // held at the band's edge therefore follows again only when the pointer has come back far
        // enough.
        object->Left = startGeometry_.x();
        object->Top = startGeometry_.y();
        object->Width = startGeometry_.width();
        object->Height = startGeometry_.height();
        if (drag_ == Drag::Move)
            MoveInBand(*object, band, ContentWidth(), dx, dy);
        else
            ResizeInBand(*object, band, ContentWidth(), dx, dy);
        const int after[] = {object->Left, object->Top, object->Width, object->Height};
        // Many mouse events fall within one step; those change nothing and cause neither a repaint
        // nor a signal.
        if (!std::equal(std::begin(before), std::end(before), std::begin(after))) {
            update();
            emit DesignChanged();
        }
    });
}

void TDesignPageView::mouseReleaseEvent(QMouseEvent*) {
    drag_ = Drag::None;
}

void TDesignPageView::keyPressEvent(QKeyEvent* event) {
    Guard(this, [this, event] { HandleKey(event); });
}

void TDesignPageView::HandleKey(QKeyEvent* event) {
    TReportObject* object = Selected();
    if (!object) {
        // Ignored events go on to the parent widget, so keys not used here still work there.
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        RemoveSelected();
        // The object is gone now and must not be touched below.
        return;
    }
    int dx = 0;
    int dy = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        dx = -kDesignStep;
        break;
    case Qt::Key_Right:
        dx = kDesignStep;
        break;
    case Qt::Key_Up:
        dy = -kDesignStep;
        break;
    case Qt::Key_Down:
        dy = kDesignStep;
        break;
    default:
        event->ignore();
        return;
    }
    const TReportBand& band = *design_->Page().Bands()[size_t(band_)];
    // With Shift the same offsets change the size: right and down enlarge, left and up shrink.
    if (event->modifiers() & Qt::ShiftModifier)
        ResizeInBand(*object, band, ContentWidth(), dx, dy);
    else
        MoveInBand(*object, band, ContentWidth(), dx, dy);
    update();
    emit DesignChanged();
}

// Needs a valid selection. The index is cleared before any signal, since it would now name the
// object that followed the removed one. The band is copied because a receiver of DesignChanged may
// change the selection before the second signal is sent.
void TDesignPageView::RemoveSelected() {
    auto& objects = design_->Page().Bands()[size_t(band_)]->Objects();
    objects.erase(objects.begin() + object_);
    const int band = band_;
    SetSelection(band, -1);
    emit DesignChanged();
    emit SelectionChanged(band, -1);
}
