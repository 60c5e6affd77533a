/*
 * Keeps a content widget as large as the view and the children together. An event filter on the
 * content notices children coming and going, and one on each child notices it moving, resizing,
 * showing or hiding; each such event, and a resize of the box, measures everything again.
 */
#include "platform/forms/TScrollBox.h"

#include "platform/forms/TApplication.h"

#include <QChildEvent>
#include <QScrollBar>

TScrollBox::TScrollBox(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(false);
    auto* content = new QWidget;
    // The "qt_" prefix makes the control routines treat this widget as an inner part and look
    // through it.
    content->setObjectName(QStringLiteral("qt_scrollbox_content"));
    setWidget(content);
    content->installEventFilter(this);
}

void TScrollBox::UpdateContentSize() {
    QWidget* content = Content();
    // Starting from the view gives the minimum size. With a 200x100 view, a 100x50 child at (150,
    // 80) makes the content 250x130.
    QRect covered(QPoint(0, 0), viewport()->size());
    for (const QObject* child : content->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && !w->isHidden() && !w->isWindow())
            covered |= w->geometry();
    }
    // A child at a negative position stretches the rectangle up or left; this cuts that part off
    // and keeps the right and bottom edges.
    covered.setTopLeft(QPoint(0, 0));
    content->resize(covered.size());
}

bool TScrollBox::eventFilter(QObject* watched, QEvent* event) {
    bool result = false;
    Guard(this, [&] {
        switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                child->installEventFilter(this);
            UpdateContentSize();
            break;
        case QEvent::ChildRemoved:
            UpdateContentSize();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // The content's own events are left out because UpdateContentSize resizes it and
            // scrolling moves it.
            if (watched != Content())
                UpdateContentSize();
            break;
        default:
            break;
        }
        result = QScrollArea::eventFilter(watched, event);
    });
    return result;
}

void TScrollBox::resizeEvent(QResizeEvent* event) {
    Guard(this, [&] {
        QScrollArea::resizeEvent(event);
        UpdateContentSize();
    });
}
