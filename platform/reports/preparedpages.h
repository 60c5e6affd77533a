#pragma once

#include "platform/reports/design.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class TBarcodeSymbol;

enum class TItemKind { Fill, Text, Picture, BarCode, Frame };

// One positioned item of a prepared page, in hundredths of a millimetre from the page's
// top left corner. It knows the band it came from (its index in the design) and which
// printing of that band (counted from 1 within the pass), never a live design object.
struct TPreparedItem {
    TItemKind Kind = TItemKind::Text;
    QRect Rect;
    int Band = -1;
    int Printing = 0;
    // Text: one laid-out line, drawn from its baseline at Rect.top() + Ascent.
    QString Text;
    std::shared_ptr<const QFont> Font;
    int Ascent = 0;
    QColor Color;
    // Frame: sides and width.
    int Sides = 0;
    int FrameWidth = 0;
    QImage Image;
    std::shared_ptr<const TBarcodeSymbol> Symbol;
    // Which object of its band printing (from 1): the lines of one text share it.
    int Object = 0;
    // The band's kind: exports read it without the design, which a loaded file lacks.
    TBandKind BandKind = TBandKind::MasterData;
    // Text: on the first line of an object only, the object's text before it was laid out,
    // when its lines shown here, joined by line feeds, do not give it back (the text was
    // wrapped, cut short or held a carriage return). Exports of values read it.
    std::optional<QString> Value = std::nullopt;
};

struct TPreparedPage {
    int Width = 0;
    int Height = 0;
    std::vector<TPreparedItem> Items;
};

// Draws the page on the painter at its device's resolution; the painter's own transform
// (a zoom) applies on top.
void DrawPage(const TPreparedPage& page, QPainter& painter);
// The frame sides (TFrameSide, or-ed) of the box, the pen as wide as given.
void DrawFrame(QPainter& painter, const QRectF& box, int sides, qreal width);

// A place among the items of prepared pages; Page -1 is before the first.
struct TItemPosition {
    int Page = -1;
    int Item = -1;
};

// The first text item after the position whose text holds the text, without regard to case;
// Page -1 when there is none.
TItemPosition FindPreparedText(const std::vector<TPreparedPage>& pages, const QString& text,
                               TItemPosition after);
