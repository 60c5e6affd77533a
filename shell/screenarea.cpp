/*
 * Gives the screen geometry that placing a window needs: work area, whole desktop and frame
 * margins. The areas come from the widget's screen or else the primary one, and are empty
 * rectangles without any screen. FrameMargins tries the window itself, then other windows like it,
 * then settles for zero.
 */
#include "shell/screenarea.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QScreen* ScreenOf(const QWidget* widget) {
    return widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
}

// Frame minus client on each side: a client left of 108 in a frame starting at 100 gives a left
// margin of 8.
QMargins MarginsOf(const QWidget* window) {
    const QRect client = window->geometry();
    const QRect frame = window->frameGeometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// A window on screen whose frame shows as a normal window's: a maximized one may lose its
// borders.
bool FramedLike(const QWidget* other, const QWidget* window) {
    return other != window && other->isVisible() && other->windowType() == window->windowType() &&
           !(other->windowFlags() & Qt::FramelessWindowHint) &&
           !(other->windowState() &
             (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

QRect WorkArea(const QWidget* widget) {
    const QScreen* screen = ScreenOf(widget);
    return screen ? screen->availableGeometry() : QRect();
}

QRect Desktop(const QWidget* widget) {
    const QScreen* screen = ScreenOf(widget);
    return screen ? screen->virtualGeometry() : QRect();
}

QMargins FrameMargins(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    // Until the window manager has framed the window, both rectangles are equal and the margins
    // are all zero.
    if (const QMargins own = MarginsOf(window); !own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (FramedLike(other, window))
            if (const QMargins margins = MarginsOf(other); !margins.isNull())
                return margins;
    return {};
}
