#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// A colour as the windows store it: $00BBGGRR for a colour of its own, or a system colour
// (high bit set) that follows the palette, or clDefault for "none of its own".
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clWindow = TColor(0x80000005);
constexpr TColor clActiveBorder = TColor(0x8000000A);
constexpr TColor clInactiveBorder = TColor(0x8000000B);
constexpr TColor clBtnFace = TColor(0x8000000F);

constexpr TColor RGBColor(int r, int g, int b) {
    return TColor((r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16);
}

// The QColor of a colour; system colours read the palette. clDefault and clNone (and an
// unknown system colour) give an invalid QColor: the widget keeps its own.
QColor ColorToQColor(TColor color, const QPalette& palette);
class QWidget;
// Fills the widget's background with the colour.
void SetWindowColor(QWidget* widget, TColor color);
// The $00BBGGRR value of a QColor (alpha dropped).
TColor ColorFromQColor(const QColor& color);
