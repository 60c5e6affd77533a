/*
 * Builds a modal month calendar and runs it either under a control or as a captioned dialog. Both
 * entry points create a picker on the stack and hand it to RunPicker, which sets the starting
 * date, runs the modal loop and copies the choice out. PlaceCalendar is plain arithmetic on
 * rectangles and needs no window.
 */
#include "platform/grids/TCalendarPicker.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

void PaintWeekend(QCalendarWidget* calendar) {
    QTextCharFormat weekend;
    weekend.setForeground(Qt::red);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
}

void SilverDays(QCalendarWidget* calendar) {
    // The day grid is an inner child of QCalendarWidget, found by its type; when there is none,
    // the colours stay as they were.
    if (auto* days = calendar->findChild<QTableView*>()) {
        QPalette palette = days->palette();
        palette.setColor(QPalette::Base, kSilver);
        days->setPalette(palette);
    }
}

// The modal loop of a picker; the date when it was confirmed.
bool RunPicker(TCalendarPicker& picker, QDate& date) {
    picker.SetDate(date);
    // The caller's date is written only after mrOk, so cancelling leaves it as it was.
    if (picker.ShowModal() != mrOk)
        return false;
    date = picker.Date();
    return true;
}

} // namespace

void SetUpCalendar(QCalendarWidget* calendar) {
    calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    // Set after the locale, because a locale change makes the widget take that locale's own first
    // day of the week.
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
}

TCalendarPicker::TCalendarPicker(QWidget* owner) : TForm(owner) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setObjectName(QStringLiteral("CalendarPicker"));
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    SetUpCalendar(Calendar);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    PaintWeekend(Calendar);
    SilverDays(Calendar);
    // No hints on the month and year buttons.
    for (QWidget* child : Calendar->findChildren<QWidget*>())
        child->setToolTip(QString());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    BtnOk = buttons->button(QDialogButtonBox::Ok);
    BtnCancel = buttons->button(QDialogButtonBox::Cancel);
    BtnOk->setText(QStringLiteral("Aceptar"));
    BtnCancel->setText(QStringLiteral("Cancelar"));
    connect(BtnOk, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(Calendar, &QCalendarWidget::activated, this, [this] { SetModalResult(mrOk); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Calendar);
    layout->addWidget(buttons);
    adjustSize();
}

QDate TCalendarPicker::Date() const {
    return Calendar->selectedDate();
}

void TCalendarPicker::SetDate(const QDate& date) {
    Calendar->setSelectedDate(date.isValid() ? date : QDate::currentDate());
}

QPoint PlaceCalendar(const QRect& control, const QSize& calendar, const QRect& screen) {
    int left = control.left();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a control at y 700, 20
    // high, ends at 719 and the calendar starts at 720. If it is 200 high on a screen of 768, 920
    // passes the edge and top becomes 700 - 200 = 500.
    int top = control.bottom() + 1;
    if (top + calendar.height() > screen.bottom() + 1)
        top = control.top() - calendar.height();
    // Lines up the right edges: a control at x 900, 80 wide, with a calendar 250 wide on a screen
    // of 1024 gives 900 - 170 = 730.
    if (left + calendar.width() > screen.right() + 1)
        left -= calendar.width() - control.width();
    left = std::min(left, screen.right() + 1 - calendar.width());
    // Applied last, so the left edge wins when the calendar is wider than the screen.
    left = std::max(left, screen.left());
    return {left, top};
}

bool PopupCalendarAt(QWidget* control, QDate& date) {
    TCalendarPicker picker(control->window());
    // Frameless but not a popup: a popup closed by a click outside would leave the loop
    // without a result.
    picker.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    picker.adjustSize();
    const QRect rect(control->mapToGlobal(QPoint(0, 0)), control->size());
    QScreen* screen = control->screen();
    const QRect available = screen ? screen->availableGeometry() : rect;
    picker.move(PlaceCalendar(rect, picker.frameGeometry().size(), available));
    return RunPicker(picker, date);
}

bool PickDate(QWidget* owner, QDate& date) {
    TCalendarPicker picker(owner);
    picker.SetCaption(QStringLiteral("Seleccionar fecha"));
    return RunPicker(picker, date);
}
