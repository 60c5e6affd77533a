#pragma once

#include "platform/forms/TForm.h"

#include <QDate>
#include <QPoint>
#include <QRect>
#include <QSize>

class QCalendarWidget;
class QPushButton;

// The month grid every date choice shows: Spanish names, weeks from Monday, lines drawn.
void SetUpCalendar(QCalendarWidget* calendar);

// A month calendar in a small window of its own, shown modally: weeks from Monday, the
// weekend in red, the day grid on silver. OK (or a double click on a day) gives the date.
class TCalendarPicker : public TForm {
    Q_OBJECT

public:
    explicit TCalendarPicker(QWidget* owner = nullptr);

    QDate Date() const;
    // A null date starts on today.
    void SetDate(const QDate& date);
    QCalendarWidget* Calendar;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};

// Where a calendar of that size goes for a control (both in screen coordinates), inside
// the available geometry of the screen that holds the control: under the control, above
// it when it would pass the bottom, moved left when it would pass the right edge, and
// never past the screen's left edge.
QPoint PlaceCalendar(const QRect& control, const QSize& calendar, const QRect& screen);

// The calendar under the control, shown modally; false when cancelled. The date starts
// the calendar (today when null) and takes the choice.
bool PopupCalendarAt(QWidget* control, QDate& date);

// The modal date picker captioned "Seleccionar fecha", placed by the window system.
bool PickDate(QWidget* owner, QDate& date);
