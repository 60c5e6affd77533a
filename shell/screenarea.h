#pragma once

#include <QRect>

class QWidget;

// The area of the screen the widget is on without the task bars, and the whole desktop.
QRect WorkArea(const QWidget* widget);
QRect Desktop(const QWidget* widget);
