#pragma once

#include <QRect>
#include <QSize>

#include <functional>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TBtnGlyphStyle { gsNone, gsCrop, gsShrink, gsFit };

// What the speed button's layout depends on. Margin, Spacing and TitleMargin of -1 count
// as 0. Measure gives the caption's size within a box (width and height of the box; 0
// high means any height); it is not called without caption.
struct TSpeedButtonLayoutInput {
    QRect rect;
    bool fixedWidth = true;
    bool fixedHeight = true;
    int margin = -1;
    int spacing = 4;
    int titleMargin = -1;
    TButtonLayout layout = blGlyphLeft;
    bool layoutGlyphCenter = false;
    TBtnGlyphStyle glyphStyle = gsNone;
    int numGlyphs = 1;
    QSize sourceSize; // the whole picture, every cell
    bool hasCaption = false;
    std::function<QSize(const QSize& box)> measure;
};

struct TSpeedButtonLayout {
    QRect result;
    int margin = 0;
    int spacing = 0;
    int titleMargin = 0;
    QRect caption;
    QRect glyph;
};

// Places the glyph and the caption in the rectangle: the room each takes by the glyph
// style, centred as a group along the layout, and the size the button needs where a
// dimension is not fixed.
TSpeedButtonLayout CalcularDistribucion(const TSpeedButtonLayoutInput& in);
