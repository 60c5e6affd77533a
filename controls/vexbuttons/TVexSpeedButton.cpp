/*
 * Paints and measures a button that shows a picture cell beside a caption. sizeHint and paintEvent
 * both go through PintarOMedir, which gets the rectangles from CalcularDistribucion; the painting
 * path then has PrepararGlyph bring glyphCache_ to the glyph's size before DrawGlyph copies one
 * cell from it. The cache is checked by size alone, so a change that alters its pixels has to drop
 * it. The down state is Qt's own checked state.
 */
#include "controls/vexbuttons/TVexSpeedButton.h"

#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The caption as shown: "&&" is one ampersand, a single "&" marks the accelerator.
QString WithoutAccelerators(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // For "R&&D" the first ampersand steps i onto the second, which is then appended,
            // giving "R&D". In "&Open", or for an ampersand at the very end, nothing is appended.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        out += caption[i];
    }
    return out;
}

// The picture cell to draw for the state: 0 up, 1 disabled, 2 down, 3 exclusive (held
// down), when the picture has that many; else the first.
int CellFor(int cells, bool enabled, bool down, bool held) {
    int cell = 0;
    if (!enabled)
        cell = 1;
    else if (held)
        cell = 3;
    else if (down)
        cell = 2;
    // With two cells a pressed button asks for cell 2, which does not exist, and falls back to
    // cell 0.
    return cell < cells ? cell : 0;
}

} // namespace

TVexSpeedButton::TVexSpeedButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    // A group of its own: raising the button then never searches the parent's children,
    // which fails while the parent frees them.
    auto* ownGroup = new QButtonGroup(this);
    // Button groups are exclusive by default, and Qt refuses to uncheck the checked button of an
    // exclusive group, so this button could not be raised.
    ownGroup->setExclusive(false);
    ownGroup->addButton(this);
    setAttribute(Qt::WA_Hover);
    picture_.OnChange = [this] { PictureChanged(); };
    resize(40, 40);
}

TVexSpeedButton::~TVexSpeedButton() {
    // picture_ is destroyed after this body runs, so its callback is cleared first and cannot call
    // into a half-destroyed button.
    picture_.OnChange = nullptr;
}

void TVexSpeedButton::Changed() {
    updateGeometry();
    update();
}

void TVexSpeedButton::SetBackgroundColor(TColor color) {
    if (color == backgroundColor_)
        return;
    backgroundColor_ = color;
    update();
}

void TVexSpeedButton::SetGlyphStyle(TBtnGlyphStyle style) {
    if (style == glyphStyle_)
        return;
    glyphStyle_ = style;
    // PrepararGlyph compares sizes only, and two styles can give the same glyph size with
    // different pixels.
    glyphCache_ = QImage();
    Changed();
}

void TVexSpeedButton::SetLayoutGlyphCenter(bool on) {
    if (on == layoutGlyphCenter_)
        return;
    layoutGlyphCenter_ = on;
    Changed();
}

void TVexSpeedButton::SetTitleMargin(int margin) {
    // This test also stops a repaint loop: with LayoutGlyphCenter on, every layout calls
    // SetTitleMargin(-1), and without the early return each paint would schedule the next.
    if (margin == titleMargin_)
        return;
    titleMargin_ = margin;
    Changed();
}

void TVexSpeedButton::SetWordWrap(bool on) {
    if (on == wordWrap_)
        return;
    wordWrap_ = on;
    Changed();
}

void TVexSpeedButton::SetCaption(const QString& caption) {
    setText(caption);
    Changed();
}

void TVexSpeedButton::SetDown(bool down) {
    // A button outside a group cannot stay down, so GroupIndex has to be set before Down.
    if (down && groupIndex_ == 0)
        return;
    setChecked(down);
    update();
}

void TVexSpeedButton::SetGroupIndex(int index) {
    groupIndex_ = index;
    setCheckable(index > 0);
}

void TVexSpeedButton::SetFlat(bool on) {
    flat_ = on;
    update();
}

void TVexSpeedButton::SetTransparent(bool on) {
    transparent_ = on;
    update();
}

void TVexSpeedButton::SetShowCaption(bool on) {
    showCaption_ = on;
    Changed();
}

void TVexSpeedButton::SetMargin(int margin) {
    margin_ = margin;
    Changed();
}

void TVexSpeedButton::SetSpacing(int spacing) {
    spacing_ = spacing;
    Changed();
}

void TVexSpeedButton::SetNumGlyphs(int count) {
    numGlyphs_ = count;
    // Two cells 10 wide and one cell 20 wide both make a cache 20 wide, so the size test alone
    // would keep the old image.
    glyphCache_ = QImage();
    Changed();
}

void TVexSpeedButton::SetLayout(TButtonLayout layout) {
    layout_ = layout;
    Changed();
}

void TVexSpeedButton::SetColor(TColor color) {
    color_ = color;
    update();
}

void TVexSpeedButton::PictureChanged() {
    // Layout and painting read source_, not picture_. An empty picture gives a null image of size
    // 0 x 0, which the layout takes as no glyph.
    source_ = picture_.Image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    glyphCache_ = QImage();
    Changed();
}

void TVexSpeedButton::nextCheckState() {
    // Qt calls this for a click. Without a group the button stays a plain push button; in a group
    // a click on the down button raises it only with AllowAllUp.
    if (groupIndex_ == 0)
        return;
    if (isChecked() && !allowAllUp_)
        return;
    setChecked(!isChecked());
}

void TVexSpeedButton::checkStateSet() {
    if (isChecked())
        RaiseGroupSiblings();
}

void TVexSpeedButton::RaiseGroupSiblings() {
    if (!parentWidget())
        return;
    for (auto* other : parentWidget()->findChildren<TVexSpeedButton*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->groupIndex_ == groupIndex_ && other->isChecked()) {
            // The sibling comes up without emitting toggled. Its own checkStateSet finds it
            // unchecked and does nothing, so the calls do not bounce back.
            const QSignalBlocker block(other);
            other->setChecked(false);
            other->update();
        }
}

void TVexSpeedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

QSize TVexSpeedButton::MedirTitulo(const QSize& box) const {
    if (!HasCaption())
        return QSize(0, 0);
    int flags = Qt::AlignCenter;
    if (wordWrap_)
        flags |= Qt::TextWordWrap;
    // The ampersands are stripped because these flags lack TextShowMnemonic; painting passes the
    // raw text with that flag, so both cover the same visible characters.
    const QRect r = fontMetrics().boundingRect(QRect(0, 0, box.width(), box.height()), flags,
                                               WithoutAccelerators(text()));
    return r.size();
}

TSpeedButtonLayout TVexSpeedButton::CalcularDistribucion(const QRect& rect, bool fixedWidth,
                                                         bool fixedHeight) {
    if (layoutGlyphCenter_)
        SetTitleMargin(-1);
    TSpeedButtonLayoutInput in;
    in.rect = rect;
    in.fixedWidth = fixedWidth;
    in.fixedHeight = fixedHeight;
    in.margin = margin_;
    in.spacing = spacing_;
    in.titleMargin = titleMargin_;
    in.layout = layout_;
    in.layoutGlyphCenter = layoutGlyphCenter_;
    in.glyphStyle = glyphStyle_;
    in.numGlyphs = numGlyphs_;
    in.sourceSize = source_.size();
    in.hasCaption = HasCaption();
    in.measure = [this](const QSize& box) { return MedirTitulo(box); };
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return ::CalcularDistribucion(in);
}

void TVexSpeedButton::PrepararGlyph(int w, int h) {
    const int n = std::max(1, numGlyphs_);
    // A hit costs only this comparison. Otherwise the old image goes first, so an empty target
    // leaves a null cache, which DrawGlyph skips.
    if (glyphCache_.width() == n * w && glyphCache_.height() == h)
        return;
    glyphCache_ = QImage();
    if (w <= 0 || h <= 0)
        return;
    ++preparations_;
    const int cw = source_.width() / std::max(1, numGlyphs_);
    const int sh = source_.height();
    glyphCache_ = QImage(n * w, h, QImage::Format_ARGB32_Premultiplied);
    glyphCache_.fill(Qt::transparent);
    QPainter target(&glyphCache_);
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage cell; // one temporary image serves every cell
    for (int i = 0; i < n; ++i) {
        if (glyphStyle_ == gsNone) {
            cell = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
            cell.fill(Qt::transparent);
            // Unscaled and centred: a cell 32 wide in a target 20 wide has dx 6 and loses 6
            // columns on each side; with the widths swapped dx is -6 and the cell is drawn from x
            // 6.
            const int dx = (cw - w) / 2, dy = (sh - h) / 2;
            QPainter p(&cell);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(
                QPoint(std::max(-dx, 0), std::max(-dy, 0)), source_,
                QRect(i * cw + std::max(dx, 0), std::max(dy, 0), std::min(cw, w), std::min(sh, h)));
        } else {
            // The cell is copied out before it is scaled to w x h, so smoothing cannot blend in
            // pixels of the neighbouring cell.
            cell = source_.copy(i * cw, 0, cw, sh);
        }
        target.drawImage(QRect(i * w, 0, w, h), cell);
    }
}

void TVexSpeedButton::InitStyleOption(QStyleOptionButton& option) const {
    option.initFrom(this);
    option.features = flat_ ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (isDown() || isChecked())
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (isChecked())
        option.state |= QStyle::State_On;
}

QRect TVexSpeedButton::PaintBackground(QPainter& painter, const QStyleOptionButton& option) {
    if (!transparent_) {
        const QColor c = ColorToQColor(color_, palette());
        if (c.isValid())
            painter.fillRect(option.rect, c);
    }
    const bool hot = option.state & QStyle::State_MouseOver;
    const bool sunken = option.state & QStyle::State_Sunken;
    if (!flat_ || hot || sunken)
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

void TVexSpeedButton::DrawGlyph(QPainter& painter, const QRect& target) const {
    const int n = std::max(1, numGlyphs_);
    if (glyphCache_.isNull() || target.isEmpty())
        return;
    const int w = glyphCache_.width() / n;
    const int cell = CellFor(n, isEnabled(), isDown(), isChecked());
    // A picture without a disabled cell is faded instead. The opacity goes back to 1.0 afterwards
    // because the caption is drawn with the same painter.
    if (!isEnabled() && n < 2)
        painter.setOpacity(0.4);
    painter.drawImage(target.topLeft(), glyphCache_, QRect(cell * w, 0, w, glyphCache_.height()));
    painter.setOpacity(1.0);
}

void TVexSpeedButton::PintarOMedir(QPainter* painter, bool draw, QRect rect, int& width,
                                   int& height) {
    width = 0;
    height = 0;
    QRect r = rect;
    // An empty dimension stands for the button's own current one; sizeHint passes an empty
    // rectangle and so measures within the present size.
    if (r.height() <= 0) {
        r.setTop(0);
        r.setBottom(this->height() - 1);
    }
    if (r.width() <= 0) {
        r.setLeft(0);
        r.setRight(this->width() - 1);
    }
    bool fixedW = true, fixedH = true;
    QStyleOptionButton option;
    if (draw) {
        InitStyleOption(option);
        option.rect = r;
        r = PaintBackground(*painter, option);
    } else {
        const TAlign align = ::Align(this);
        // Painting treats both dimensions as given. For measuring, only those the alignment
        // dictates are fixed: with alTop the width stays and the height follows the content.
        fixedW = align == alClient || align == alTop || align == alBottom;
        fixedH = align == alClient || align == alLeft || align == alRight;
    }
    const TSpeedButtonLayout layout = CalcularDistribucion(r, fixedW, fixedH);
    r = layout.result;
    // Measuring stops before the glyph cache and the painter are touched, so sizeHint can pass a
    // null painter.
    if (!draw) {
        width = r.width();
        height = r.height();
        return;
    }
    PrepararGlyph(layout.glyph.width(), layout.glyph.height());
    // clBtnFace means no extra fill. Another valid colour covers the whole content area, so this
    // has to come before the glyph and the caption.
    if (backgroundColor_ != clBtnFace) {
        const QColor c = ColorToQColor(backgroundColor_, palette());
        if (c.isValid())
            painter->fillRect(r, c);
    }
    DrawGlyph(*painter, layout.glyph);
    if (HasCaption()) {
        int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (wordWrap_)
            flags |= Qt::TextWordWrap;
        style()->drawItemText(painter, layout.caption, flags, option.palette, isEnabled(), text(),
                              QPalette::ButtonText);
    }
}

void TVexSpeedButton::paintEvent(QPaintEvent*) {
    Guard(this, [&] {
        QPainter painter(this);
        int w = 0, h = 0;
        PintarOMedir(&painter, true, rect(), w, h);
    });
}

QSize TVexSpeedButton::sizeHint() const {
    int w = 0, h = 0;
    // Measuring changes nothing but TitleMargin under LayoutGlyphCenter, as painting does.
    const_cast<TVexSpeedButton*>(this)->PintarOMedir(nullptr, false, QRect(), w, h);
    return QSize(w, h);
}
