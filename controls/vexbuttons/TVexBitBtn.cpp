/*
 * Draws a push button with a glyph next to its caption and passes its clicks on to the form's
 * modal result. For Enter and Esc the button installs itself as an event filter on its window; a
 * matching key becomes a click and so takes the same path as the mouse. The size hint and the
 * painting each work out the glyph, gap and caption sizes, so a change to the arrangement must be
 * made in both.
 */
#include "controls/vexbuttons/TVexBitBtn.h"

#include "base/trace.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/controlfacts.h"
#include "platform/forms/keycodes.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// The key data of a key-down: a repeat count of 1, bit 29 when Alt is held.
quint32 KeyData(const QKeyEvent* event) {
    return 1u | (event->modifiers() & Qt::AltModifier ? 1u << 29 : 0u);
}

QString Hex8(quint32 v) {
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

TVexBitBtn::TVexBitBtn(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(true); // Enter clicks the focused button, as Space does
    connect(this, &QPushButton::clicked, this, [this] { Guard(this, [this] { Clicked(); }); });
}

void TVexBitBtn::Clicked() {
    if (modalResult_ == mrNone)
        return;
    if (TForm* form = ParentForm(this))
        form->SetModalResult(modalResult_);
}

void TVexBitBtn::SetDefault(bool on) {
    // Qt's own default flag works in dialogs, so a separate one is kept for the filter, which
    // serves other windows too.
    default_ = on;
    setDefault(on);
    WatchWindow();
}

void TVexBitBtn::SetCancel(bool on) {
    cancel_ = on;
    WatchWindow();
}

// The size hint depends on the glyph, as it does on layout, spacing, margin and cell count, so
// these setters ask for a new layout as well as a repaint.
void TVexBitBtn::SetGlyph(const QImage& glyph) {
    glyph_ = glyph;
    updateGeometry();
    update();
}

void TVexBitBtn::SetLayout(TButtonLayout layout) {
    layout_ = layout;
    updateGeometry();
    update();
}

void TVexBitBtn::SetSpacing(int spacing) {
    spacing_ = spacing;
    updateGeometry();
    update();
}

void TVexBitBtn::SetMargin(int margin) {
    margin_ = margin;
    updateGeometry();
    update();
}

void TVexBitBtn::SetNumGlyphs(int count) {
    // GlyphCell divides by this count, so it must not fall below 1.
    numGlyphs_ = std::max(1, count);
    updateGeometry();
    update();
}

// Moves the filter from the window last watched to the present one. A button that is its own
// window is remembered but not filtered. The filter stays when both flags are switched off again,
// and eventFilter then matches no key.
void TVexBitBtn::WatchWindow() {
    QWidget* top = window();
    if (top == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = top;
    if (top != this)
        top->installEventFilter(this);
}

void TVexBitBtn::showEvent(QShowEvent* event) {
    // The button may have moved to another window since its flags were set, so the window is
    // looked up again.
    if (default_ || cancel_)
        WatchWindow();
    QPushButton::showEvent(event);
}

// Enter and Esc that no control of the window took reach the window: the Default and
// Cancel buttons answer them.
bool TVexBitBtn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::KeyPress && isVisible() && isEnabled()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored so that the keypad's Enter counts as well.
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (plain && ((default_ && enter) || (cancel_ && key->key() == Qt::Key_Escape))) {
            click();
            return true;
        }
    }
    return QPushButton::eventFilter(watched, event);
}

void TVexBitBtn::keyPressEvent(QKeyEvent* event) {
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("BTN CN_KEYDOWN(") +
                           Hex8(quint32(VirtualKeyFromQt(event->key()))) + QLatin1Char(',') +
                           Hex8(KeyData(event)) + QLatin1Char(')'));
    Guard(this, [&] { QPushButton::keyPressEvent(event); });
}

QImage TVexBitBtn::GlyphCell(int cell) const {
    if (glyph_.isNull())
        return QImage();
    // A strip 48 wide with 3 cells has cells of 16, so cell 1 starts at x = 16. A cell past the
    // count falls back to the first, which is how a one-cell glyph serves the disabled state.
    const int w = glyph_.width() / numGlyphs_;
    if (cell >= numGlyphs_)
        cell = 0;
    return glyph_.copy(cell * w, 0, w, glyph_.height());
}

QSize TVexBitBtn::sizeHint() const {
    const QSize base = QPushButton::sizeHint();
    const QImage g = GlyphCell(0);
    if (g.isNull())
        return base;
    const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
    const QSize t = fontMetrics().size(Qt::TextShowMnemonic, text());
    const int gap = text().isEmpty() ? 0 : spacing_;
    // At least 8 is kept on each side, also for the margin of -1 that means centred. A glyph of
    // 16, a gap of 4 and a caption of 40 then need 16 + 4 + 40 + 16 = 76.
    const int extra = 2 * std::max(margin_, 8);
    if (horizontal)
        return QSize(std::max(base.width(), g.width() + gap + t.width() + extra),
                     std::max(base.height(), g.height() + 8));
    return QSize(std::max(base.width(), std::max(g.width(), t.width()) + extra),
                 std::max(base.height(), g.height() + gap + t.height() + 8));
}

// The face from the style; glyph and caption placed by Layout, Spacing and Margin.
void TVexBitBtn::paintEvent(QPaintEvent* event) {
    if (glyph_.isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    Guard(this, [&] {
        QPainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // The style gets neither caption nor icon here, because both are drawn separately below.
        option.text.clear();
        option.icon = QIcon();
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
        const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
        const QImage g = GlyphCell(isEnabled() ? 0 : 1);
        const QSize t =
            text().isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, text());
        const int gap = text().isEmpty() ? 0 : spacing_;
        const bool horizontal = layout_ == blGlyphLeft || layout_ == blGlyphRight;
        const int total = horizontal ? g.width() + gap + t.width() : g.height() + gap + t.height();
        const int room = horizontal ? content.width() : content.height();
        // A negative margin centres glyph and caption as one block: with 100 of room and a total
        // of 60 they start at 20. Otherwise the block starts at the margin, measured from the left
        // or top edge whichever part comes first.
        const int start = margin_ >= 0 ? margin_ : (room - total) / 2;
        QPoint gp, tp;
        if (horizontal) {
            const int gy = content.top() + (content.height() - g.height()) / 2;
            const int ty = content.top() + (content.height() - t.height()) / 2;
            const int first = content.left() + start;
            const bool glyphFirst = layout_ == blGlyphLeft;
            gp = QPoint(glyphFirst ? first : first + t.width() + gap, gy);
            tp = QPoint(glyphFirst ? first + g.width() + gap : first, ty);
        } else {
            const int gx = content.left() + (content.width() - g.width()) / 2;
            const int tx = content.left() + (content.width() - t.width()) / 2;
            const int first = content.top() + start;
            const bool glyphFirst = layout_ == blGlyphTop;
            gp = QPoint(gx, glyphFirst ? first : first + t.height() + gap);
            tp = QPoint(tx, glyphFirst ? first + g.height() + gap : first);
        }
        // With no cell for the disabled state the first one is drawn faded; the opacity is
        // restored before the caption is drawn.
        if (!isEnabled() && numGlyphs_ < 2)
            painter.setOpacity(0.4);
        painter.drawImage(gp, g);
        painter.setOpacity(1.0);
        if (!t.isEmpty())
            style()->drawItemText(&painter, QRect(tp, t), Qt::AlignCenter | Qt::TextShowMnemonic,
                                  option.palette, isEnabled(), text(), QPalette::ButtonText);
    });
}
