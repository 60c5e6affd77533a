#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// The area of the screen the widget is on without the task bars, and the whole desktop.
QRect WorkArea(const QWidget* widget);
QRect Desktop(const QWidget* widget);
// The frame the window manager puts around the window: its own once framed; before that, that
// of another framed window of its kind on screen (the window manager frames them alike); none
// for a frameless window or when no such window shows.
QMargins FrameMargins(const QWidget* window);
