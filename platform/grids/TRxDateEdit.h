#pragma once

#include "base/datetime.h"

#include <QWidget>

#include <functional>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

// A date edit: a masked text box in the date format (dd/mm/yyyy) and a button that opens
// a calendar under it. The text converts through the fixed date settings; an empty or
// incomplete text is no date (0).
class TCustomRxDateEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText USER true)

public:
    explicit TCustomRxDateEdit(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    // The date shown (0: none); raises EConvertError for a complete text that is no date.
    TDateTime Date() const;
    void SetDate(TDateTime date);
    bool IsEmpty() const;

    void PopupCalendar();
    void CloseUp();
    bool CalendarVisible() const;
    QCalendarWidget* Calendar() const { return calendar_; }
    QLineEdit* Edit() const { return edit_; }
    QToolButton* Button() const { return button_; }
    // The width that shows a whole date ("00/00/0000") in the current font, frame and
    // button included.
    int WholeDateWidth() const;

    std::function<void(QObject* Sender)> OnChange;

private:
    void Pick(const QDate& date);

    QLineEdit* edit_;
    QToolButton* button_;
    QFrame* popup_;
    QCalendarWidget* calendar_;
};

// WholeDateWidth of an editor in this font and the program's style. Measured once per font and
// style: an editor is a dozen widgets, a calendar included, too many to build for a number.
int WholeDateWidthIn(const QFont& font);

class TRxDateEdit : public TCustomRxDateEdit {
    Q_OBJECT

public:
    using TCustomRxDateEdit::TCustomRxDateEdit;
};
