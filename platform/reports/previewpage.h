#pragma once

#include "platform/reports/preparedpages.h"

#include <QImage>
#include <QRect>
#include <QWidget>

// The page as the preview shows it: white, drawn at the screen's resolution times the zoom.
QImage PreviewPageImage(const TPreparedPage& page, qreal zoom, int dpi);

// The size in pixels of the page at the zoom.
QSize PreviewPageSize(const TPreparedPage& page, qreal zoom, int dpi);

// The current page of the preview: its picture, kept until the page or the zoom changes,
// and an outline around the item found.
class TPreviewPage : public QWidget {
    Q_OBJECT

public:
    explicit TPreviewPage(QWidget* parent = nullptr);

    // The page to show (none: empty), at the zoom; the outline in page units (empty: none).
    void Show(const TPreparedPage* page, qreal zoom, const QRect& outline);
    qreal Zoom() const { return zoom_; }
    // The outline in the widget's pixels; empty without one.
    QRect OutlinePixels() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const TPreparedPage* page_ = nullptr;
    qreal zoom_ = 1;
    QRect outline_;
    QImage image_;
};
