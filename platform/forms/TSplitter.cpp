/*
 * Resizes the neighbouring child while the bar is dragged. A press records the neighbour, the
 * mouse position and the neighbour's size; moves and the release compute a new size from those
 * starting values, so rounding or clamping in one step does not carry over to the next. The
 * parent's layout decides who the neighbour is.
 */
#include "platform/forms/TSplitter.h"

#include "platform/forms/TApplication.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

TSplitter::TSplitter(QWidget* parent, TAlign align) : QWidget(parent) {
    resize(5, 5);
    SetAlign(this, align);
    // Needs the alignment set just before, since Vertical() reads it.
    setCursor(Vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
}

TAlign TSplitter::Align() const {
    return ::Align(this);
}

bool TSplitter::Vertical() const {
    return Align() == alTop || Align() == alBottom;
}

QWidget* TSplitter::Neighbour() const {
    const QWidget* parent = parentWidget();
    const auto* layout = parent ? qobject_cast<const TAlignLayout*>(parent->layout()) : nullptr;
    return layout ? layout->PlacedBefore(this) : nullptr;
}

void TSplitter::mousePressEvent(QMouseEvent* event) {
    Guard(this, [&] {
        // A press of another button, or one without a neighbour, clears the drag, and Drag then
        // does nothing.
        dragged_ = event->button() == Qt::LeftButton ? Neighbour() : nullptr;
        if (!dragged_)
            return;
        // Global coordinates, because the bar itself can move under the mouse during the drag.
        start_ = event->globalPosition().toPoint();
        startSize_ = Vertical() ? dragged_->height() : dragged_->width();
    });
}

void TSplitter::mouseMoveEvent(QMouseEvent* event) {
    Guard(this, [&] { Drag(event->globalPosition().toPoint()); });
}

void TSplitter::mouseReleaseEvent(QMouseEvent* event) {
    Guard(this, [&] {
        Drag(event->globalPosition().toPoint());
        dragged_ = nullptr;
    });
}

// Moving towards the neighbour's side shrinks it; moving away grows it.
void TSplitter::Drag(const QPoint& globalPos) {
    // Also ends the drag when the neighbour is destroyed meanwhile: the QPointer becomes null.
    if (!dragged_)
        return;
    const QPoint moved = globalPos - start_;
    const TAlign align = Align();
    const int delta = Vertical() ? moved.y() : moved.x();
    // For a bar aligned right, 30 pixels to the left is a delta of -30 and a growth of 30, so a
    // neighbour that started at 200 becomes 230.
    const int grow = (align == alTop || align == alLeft) ? delta : -delta;
    const int size = qMax(MinSize, startSize_ + grow);
    if (Vertical())
        dragged_->resize(dragged_->width(), size);
    else
        dragged_->resize(size, dragged_->height());
}

void TSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
}
