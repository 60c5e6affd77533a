/*
 * Works out where a speed button's glyph and caption go and how large the button needs to be. The
 * calculation keeps no state: it sizes the caption through the measure callback, then the glyph,
 * divides the room when the two sit side by side, and derives the result rectangle and last the
 * positions. Later steps depend on a missing part having size 0 x 0, which Normalised provides.
 */
#include "controls/vexbuttons/speedbuttonlayout.h"

#include <algorithm>

namespace {

// A box without room in one dimension becomes 0 x 0, so negative remainders do not spread and
// testing one dimension is enough.
QSize Normalised(int w, int h) {
    return w > 0 && h > 0 ? QSize(w, h) : QSize(0, 0);
}

int NotMinusOne(int v) {
    return v == -1 ? 0 : v;
}

// The measured caption in a box, each dimension kept at the box's where it is fixed and the
// caption would not fit.
QSize Fitted(const TSpeedButtonLayoutInput& in, QSize box) {
    const QSize m = in.measure(QSize(box.width(), box.height()));
    int w = box.width(), h = box.height();
    // For a box 60 wide and a caption 80 wide, a fixed width keeps 60 and a free one grows to 80.
    if (!(m.width() > w && in.fixedWidth))
        w = m.width();
    if (!(m.height() > h && in.fixedHeight))
        h = m.height();
    return Normalised(w, h);
}

// The widest caption box up to 90 % of the room, widened 10 pixels at a time while the
// caption is too high.
QSize SearchCaptionBox(const TSpeedButtonLayoutInput& in, int room, int maxH) {
    const int maxW = room * 90 / 100;
    QSize box(room * 50 / 100, 0);
    // Room 100 with maxH 30 offers a width of 50 first. If the caption measures 60 x 40 it is too
    // high, so 70 is offered; 70 x 30 then fits and is returned. A caption narrower than the width
    // offered ends the search. Otherwise each round widens the box, at most to maxW, so the loop
    // ends.
    do {
        const int previousWidth = box.width();
        const QSize m = in.measure(box);
        box = m;
        if (m.width() < previousWidth)
            break;
        if (m.height() > maxH) {
            if (m.width() >= maxW) {
                box = QSize(maxW, maxH);
                break;
            }
            box.setWidth(m.width() + std::min(10, maxW - m.width()));
        } else if (m.width() >= maxW) {
            box = QSize(maxW, m.height());
            break;
        }
    } while (box.width() > maxW || box.height() > maxH);
    return box;
}

} // namespace

TSpeedButtonLayout CalcularDistribucion(const TSpeedButtonLayoutInput& in) {
    const bool center = in.layoutGlyphCenter;
    const bool horizontal = in.layout == blGlyphLeft || in.layout == blGlyphRight;
    const int W = in.rect.width(), H = in.rect.height();
    const int cells = std::max(1, in.numGlyphs);
    const int nw = in.sourceSize.width() / cells, nh = in.sourceSize.height();
    const bool hasGlyph = in.sourceSize.width() > 0 && in.sourceSize.height() > 0;
    const bool hasCaption = in.hasCaption;

    int mg = NotMinusOne(in.margin);
    int sp = NotMinusOne(in.spacing);
    int tm = center ? 0 : NotMinusOne(in.titleMargin);
    // Spacing separates two parts that sit side by side; in centred mode they overlap and need
    // none.
    if (!(hasGlyph && hasCaption && !center))
        sp = 0;
    if (!hasCaption)
        tm = 0;

    const QSize inner = Normalised(W - 2 * mg, H - 2 * mg);
    const int iw = inner.width(), ih = inner.height();

    QSize text(0, 0);
    if (hasCaption)
        text = Fitted(in, Normalised(iw - 2 * tm, ih - 2 * tm));
    int tw = text.width(), th = text.height();

    int gw = 0, gh = 0;
    if (hasGlyph) {
        gw = iw;
        gh = ih;
        if (in.glyphStyle == gsNone) {
            if (!(nw > gw && in.fixedWidth))
                gw = nw;
            if (!(nh > gh && in.fixedHeight))
                gh = nh;
        }
        const QSize g = Normalised(gw, gh);
        gw = g.width();
        gh = g.height();
    }

    if (tw > 0 && gw > 0 && !center) {
        if (in.glyphStyle == gsNone) {
            if (horizontal) {
                // The unscaled glyph takes its room first: without a title margin, 100 inside, a
                // glyph 32 wide and spacing 4 leave the caption 64.
                text = Fitted(in, Normalised(iw - gw - sp - 2 * tm, ih - 2 * tm));
            } else {
                text = QSize(tw, std::min(th, ih - gh - sp - 2 * tm));
            }
            text = Normalised(text.width(), text.height());
        } else if (horizontal) {
            text = SearchCaptionBox(in, iw - sp - 2 * tm, ih - 2 * tm);
            text = Normalised(text.width(), text.height());
            const QSize g = Normalised(iw - text.width() - sp - 2 * tm, ih);
            gw = g.width();
            gh = g.height();
        } else {
            const int maxW = iw - 2 * tm;
            const int maxH = (ih - sp - 2 * tm) * 90 / 100;
            // A height of 0 lets the caption be as high as it needs before it is cut to maxH. With
            // 64 inside, spacing 4 and no title margin, maxH is 54, and a caption 16 high leaves
            // the glyph 44.
            const QSize m = in.measure(QSize(maxW, 0));
            text = Normalised(std::min(m.width(), maxW), std::min(m.height(), maxH));
            const QSize g = Normalised(iw, ih - text.height() - sp - 2 * tm);
            gw = g.width();
            gh = g.height();
        }
        tw = text.width();
        th = text.height();
    }

    if (gw > 0) {
        if (in.glyphStyle == gsCrop) {
            gw = std::min(gw, nw);
            gh = std::min(gh, nh);
        } else if (in.glyphStyle == gsShrink) {
            // A picture narrower than its cell count has no proportion to keep: no glyph.
            if (nw <= 0 || nh <= 0) {
                gw = gh = 0;
            } else if (double(gh) / nh > double(gw) / nw) {
                gh = gw * nh / nw;
            } else {
                // The tighter dimension decides: room 64 x 40 for a 16 x 16 cell gives ratios of 4
                // and 2.5, so the height stays 40 and the width becomes 40.
                gw = gh * nw / nh;
            }
        }
        const QSize g = Normalised(gw, gh);
        gw = g.width();
        gh = g.height();
    }

    TSpeedButtonLayout out;
    out.margin = mg;
    out.spacing = sp;
    out.titleMargin = tm;
    const int left = in.rect.left(), top = in.rect.top();
    // Both edges lie one past the last pixel, unlike QRect's own inclusive ones, hence the - 1
    // when the result is built.
    int right, bottom;
    if (in.fixedWidth)
        right = in.rect.right() + 1;
    else if (horizontal && !center)
        right = left + 2 * mg + gw + sp + 2 * tm + tw;
    else
        right = left + 2 * mg + (gw > tw ? gw : tw + 2 * tm);
    if (in.fixedHeight)
        bottom = in.rect.bottom() + 1;
    else if (!horizontal && !center)
        bottom = top + 2 * mg + gh + sp + 2 * tm + th;
    else
        bottom = top + 2 * mg + (gh > th ? gh : th + 2 * tm);
    out.result = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));

    int gx = 0, gy = 0, cx = 0, cy = 0;
    if (horizontal || center) {
        gy = (H - gh + 1) / 2;
        cy = (H - th + 1) / 2;
    }
    if (!horizontal || center) {
        gx = (W - gw + 1) / 2;
        cx = (W - tw + 1) / 2;
    }
    if (!center) {
        // The pair is centred along the layout: with W 100, glyph 32, caption 40, spacing 4 and no
        // title margin, m is 12, putting the glyph at 12 and the caption at 48, or at 56 and 12
        // for blGlyphRight.
        int m = horizontal ? (W - (gw + tw + sp)) / 2 : (H - (gh + th + sp)) / 2;
        // A pair larger than the rectangle starts at the glyph's edge instead of outside it.
        m = std::max(m, 0);
        switch (in.layout) {
        case blGlyphLeft:
            gx = m;
            cx = m + gw + sp + tm;
            break;
        case blGlyphRight:
            gx = W - m - gw;
            cx = gx - sp - tm - tw;
            break;
        case blGlyphTop:
            gy = m;
            cy = m + gh + sp + tm;
            break;
        case blGlyphBottom:
            gy = H - m - gh;
            cy = gy - sp - tm - th;
            break;
        }
    }
    out.glyph = QRect(left + gx, top + gy, gw, gh);
    out.caption = QRect(left + cx, top + cy, tw, th);
    return out;
}
