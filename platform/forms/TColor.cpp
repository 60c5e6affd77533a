/*
 * Translates between stored colour numbers and Qt colours, and paints a widget's background with
 * one.
 */
#include "platform/forms/TColor.h"

#include <QWidget>

namespace {

// The whole top byte counts: clBtnFace (0x8000000F) passes, clDefault (0x20000000) does not.
bool IsSystemColor(TColor color) {
    return (std::uint32_t(color) & 0xFF000000u) == 0x80000000u;
}

} // namespace

QColor ColorToQColor(TColor color, const QPalette& palette) {
    if (IsSystemColor(color)) {
        switch (color) {
        case clWindow:
            return palette.color(QPalette::Active, QPalette::Base);
        case clBtnFace:
            return palette.color(QPalette::Active, QPalette::Button);
        case clActiveBorder:
            return palette.color(QPalette::Active, QPalette::Midlight);
        case clInactiveBorder:
            return palette.color(QPalette::Inactive, QPalette::Midlight);
        default:
            return QColor();
        }
    }
    // Unsigned, so that negative values also fail the test along with clNone and clDefault.
    if (std::uint32_t(color) > 0xFFFFFFu)
        return QColor();
    // Red is the low byte: clRed, 0x0000FF, gives (255, 0, 0).
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void SetWindowColor(QWidget* widget, TColor color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ColorToQColor(color, palette));
    widget->setPalette(palette);
    // Without this a child widget does not fill itself with its Window colour.
    widget->setAutoFillBackground(true);
}

TColor ColorFromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}
