#pragma once

#include "platform/forms/TAlignLayout.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

// A bar aligned to one side of a parent laid out by TAlignLayout. Dragging it resizes its
// neighbour: the visible child aligned on the same side that the layout places just before
// it; the neighbour never gets smaller than MinSize. Hidden, it takes no room.
class TSplitter : public QWidget {
    Q_OBJECT

public:
    // alTop, alBottom, alLeft or alRight; the bar is 5 pixels thick until resized.
    explicit TSplitter(QWidget* parent, TAlign align = alLeft);

    int MinSize = 30;

    TAlign Align() const;
    // The child the bar resizes now; null when none.
    QWidget* Neighbour() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool Vertical() const;
    void Drag(const QPoint& globalPos);

    QPointer<QWidget> dragged_;
    QPoint start_;
    int startSize_ = 0;
};
