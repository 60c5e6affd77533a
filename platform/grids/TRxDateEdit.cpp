/*
 * Joins a masked line edit, a button and a popup calendar into one date editor. The text of the
 * line edit is the only place the date is kept: Date and IsEmpty read it, and SetDate and a picked
 * calendar day write it. Each change of that text, whether typed, picked or set by code, reaches
 * OnChange through one connection. A date of 0 stands for an empty box in both directions.
 */
#include "platform/grids/TRxDateEdit.h"

#include "platform/forms/TApplication.h"
#include "platform/grids/TCalendarPicker.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

TCustomRxDateEdit::TCustomRxDateEdit(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), button_(new QToolButton(this)),
      popup_(new QFrame(this, Qt::Popup)), calendar_(new QCalendarWidget(popup_)) {
    edit_->setObjectName(QStringLiteral("DateText"));
    // Each 9 takes an optional digit, so the box can be left partly filled. text() drops the
    // blanks but keeps the slashes, and an empty box therefore reads as "//".
    edit_->setInputMask(QStringLiteral("99/99/9999;_"));
    button_->setObjectName(QStringLiteral("CalendarButton"));
    button_->setText(QStringLiteral("▾"));
    // The button takes no focus, so clicking it does not pull the focus out of the text box.
    button_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    popup_->setFrameShape(QFrame::Box);
    auto* popupLayout = new QVBoxLayout(popup_);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    popupLayout->addWidget(calendar_);
    calendar_->setObjectName(QStringLiteral("Calendar"));
    SetUpCalendar(calendar_);
    connect(button_, &QToolButton::clicked, this,
            [this] { Guard(this, [this] { PopupCalendar(); }); });
    connect(calendar_, &QCalendarWidget::clicked, this,
            [this](QDate date) { Guard(this, [&] { Pick(date); }); });
    // clicked answers the mouse and activated the Return key, so both ways of choosing a day end
    // in Pick.
    connect(calendar_, &QCalendarWidget::activated, this,
            [this](QDate date) { Guard(this, [&] { Pick(date); }); });
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (OnChange)
            Guard(this, [this] { OnChange(this); });
    });
}

// Gives an empty string for an empty box instead of the bare "//" of the mask.
QString TCustomRxDateEdit::Text() const {
    return IsEmpty() ? QString() : edit_->text();
}

void TCustomRxDateEdit::SetText(const QString& text) {
    edit_->setText(text);
}

// Adds up the text, the style's line edit frame and the button. The layout has no margins or
// spacing, so nothing is added for them. If the digits take 70 pixels and there are no text
// margins, the style is asked to frame a content 75 wide.
int TCustomRxDateEdit::WholeDateWidth() const {
    // A line edit keeps two pixels on each side of its text and one for the cursor.
    constexpr int kLineEditPadding = 2 * 2 + 1;
    const QMargins margins = edit_->textMargins();
    const QFontMetrics metrics(edit_->font());
    const QSize text(metrics.horizontalAdvance(QStringLiteral("00/00/0000")) + kLineEditPadding +
                         margins.left() + margins.right(),
                     metrics.height());
    QStyleOptionFrame option;
    option.initFrom(edit_);
    option.lineWidth = edit_->hasFrame() ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                       &option, edit_)
                                         : 0;
    const int line =
        edit_->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit_).width();
    const QMargins own = contentsMargins();
    return line + button_->sizeHint().width() + own.left() + own.right();
}

int WholeDateWidthIn(const QFont& font) {
    static QHash<QString, int> measured;
    // The width depends on the font, the style and the style sheet, so a change in one of them
    // gives a new key and a new measurement. A stale width is never returned for the new look.
    const QString key =
        font.key() + u'|' + QApplication::style()->name() + u'|' + qApp->styleSheet();
    const auto found = measured.constFind(key);
    if (found != measured.cend())
        return *found;
    TCustomRxDateEdit probe;
    probe.setFont(font);
    return *measured.insert(key, probe.WholeDateWidth());
}

// Only the slashes and blanks are discounted: "//" is empty, but "12//" is not, and Date passes it
// to StrToDate.
bool TCustomRxDateEdit::IsEmpty() const {
    return edit_->text().remove(QLatin1Char('/')).trimmed().isEmpty();
}

TDateTime TCustomRxDateEdit::Date() const {
    return IsEmpty() ? 0 : StrToDate(edit_->text());
}

void TCustomRxDateEdit::SetDate(TDateTime date) {
    // Two-digit days and months fill the mask exactly: 5 March 2024 becomes 05/03/2024.
    edit_->setText(date == 0 ? QString() : FormatDateTime(QStringLiteral("dd/mm/yyyy"), date));
}

void TCustomRxDateEdit::PopupCalendar() {
    TDateTime shown = 0;
    // TryStrToDate is used instead of Date() so that a half-typed text opens the calendar on
    // today's date. The global ::Date() must be qualified, because the member of that name hides
    // it.
    if (!IsEmpty() && TryStrToDate(edit_->text(), &shown))
        calendar_->setSelectedDate(QDateFromDateTime(shown));
    else
        calendar_->setSelectedDate(QDateFromDateTime(::Date()));
    popup_->adjustSize();
    // The popup is a window of its own, so the point under the editor's lower left corner has to
    // be given in screen coordinates.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
    calendar_->setFocus();
}

void TCustomRxDateEdit::CloseUp() {
    popup_->hide();
}

bool TCustomRxDateEdit::CalendarVisible() const {
    return popup_->isVisible();
}

void TCustomRxDateEdit::Pick(const QDate& date) {
    // If the day differs from the text, OnChange runs here, while the calendar is still open.
    SetDate(DateTimeFromQDate(date));
    CloseUp();
    edit_->setFocus();
}
