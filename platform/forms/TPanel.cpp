/*
 * Draws a raised framed box and, inside its frame, a centred caption; setting the caption
 * schedules the repaint that shows it.
 */
#include "platform/forms/TPanel.h"

#include "platform/forms/TApplication.h"

#include <QPainter>

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void TPanel::SetCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void TPanel::paintEvent(QPaintEvent* event) {
    Guard(this, [&] {
        // The frame is drawn first; an empty caption leaves just that.
        QFrame::paintEvent(event);
        if (caption_.isEmpty())
            return;
        QPainter painter(this);
        painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
    });
}
