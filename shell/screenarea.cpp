#include "shell/screenarea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QScreen* ScreenOf(const QWidget* widget) {
    return widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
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
