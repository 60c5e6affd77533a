#pragma once

#include "platform/reports/design.h"

#include <QWidget>

#include <vector>

// Step of the arrow keys and of dragging, in design units (0,5 mm).
constexpr int kDesignStep = 50;
// Smallest side of an object.
constexpr int kMinObjectSide = 50;

// The kind as the designer names it: "Cabecera de página", ...
QString BandKindName(TBandKind kind);

// The object moved by the offsets, kept inside its band (width: the page between margins).
void MoveInBand(TReportObject& object, const TReportBand& band, int contentWidth, int dx, int dy);
// The object's width and height changed by the offsets, kept inside its band.
void ResizeInBand(TReportObject& object, const TReportBand& band, int contentWidth, int dw, int dh);

// The design's bands stacked in print order, each under a strip with its kind and name,
// and their objects as boxes with their text in their font. A click selects an object (on
// no object, the band), dragging moves it, the handle at its lower right corner resizes it;
// arrow keys move the selection, Shift+arrows resize it and Delete removes it.
class TDesignPageView : public QWidget {
    Q_OBJECT

public:
    explicit TDesignPageView(QWidget* parent = nullptr);

    void SetDesign(TReportDesign* design);
    // 50 to 200.
    int Zoom() const { return zoom_; }
    void SetZoom(int percent);
    int SelectedBand() const { return band_; }
    int SelectedObject() const { return object_; }
    // Selects without telling; -1 for none.
    void SetSelection(int band, int object);
    // After the design changed elsewhere: new size, new picture.
    void Refresh();

    // Draws the whole view; the widget's own paint and the benchmark use it.
    void Draw(QPainter& painter) const;
    QSize sizeHint() const override;
    // Where an object is drawn, in the view's pixels.
    QRect ObjectRect(int band, int object) const;

signals:
    void SelectionChanged(int band, int object);
    // An object was moved, resized or removed here.
    void DesignChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Drag { None, Move, Resize };

    double Scale() const;
    int ContentWidth() const;
    std::vector<int> BandTops() const;
    QRectF UnitsToView(int bandTop, const TReportObject& object) const;
    QRect HandleRect(const QRect& objectRect) const;
    void DrawBand(QPainter& painter, const TReportBand& band, int top) const;
    TReportObject* Selected() const;
    void Select(int band, int object);
    void HandleKey(QKeyEvent* event);
    void RemoveSelected();

    TReportDesign* design_ = nullptr;
    int zoom_ = 100;
    int band_ = -1;
    int object_ = -1;
    Drag drag_ = Drag::None;
    QPoint pressAt_;
    QRect startGeometry_; // the dragged object's left, top, width and height at the press
};
