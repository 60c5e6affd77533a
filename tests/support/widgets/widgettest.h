#pragma once

#include "platform/forms/TApplication.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

class TForm;

// Shows a top-level widget and waits until its window is active, so that keys sent with
// QTest reach it. False when it never became active.
[[nodiscard]] bool ShowActive(QWidget* window);
// Waits until the widget's own window is active: the window system's focus window, the
// widgets' active window, and its focus widget has the focus. Qt's own wait also counts a
// dialog active while the window it belongs to is, before the dialog's activation has come,
// and a window shown again while the window system still had it as focus window from before
// its hide: keys typed then would go nowhere. Such a stale focus is handed to another window
// first, so that the activation comes anew.
[[nodiscard]] bool WaitActive(QWidget* widget);

// The first visible top-level window of class T; null when none shows.
template <class T> T* ShownWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<T*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Frees every form on screen and forgets the main form, so that a test leaves no window.
void FreeForms();
// Frees every form on screen but the one kept (none when null).
void FreeFormsBut(const TForm* kept);

// While it lives, errors handed to the application's exception hook, texts given to
// ShowMessage and questions asked are collected instead of shown, so nothing modal blocks a
// headless test. Questions get the answer set with SetAnswer (no by default).
class CaughtErrors {
public:
    CaughtErrors();
    ~CaughtErrors();
    CaughtErrors(const CaughtErrors&) = delete;
    CaughtErrors& operator=(const CaughtErrors&) = delete;

    const QStringList& Errors() const { return errors_; }
    // The errors shown so far, which a test expected: the end of the test sees none of them.
    QStringList TakeErrors() { return std::exchange(errors_, {}); }
    const QStringList& Messages() const { return messages_; }
    const QStringList& Questions() const { return questions_; }
    void SetAnswer(bool yes) { answer_ = yes; }

private:
    TApplication::TExceptionEvent previousException_;
    TApplication::TShowMessageEvent previousMessage_;
    TApplication::TQuestionEvent previousQuestion_;
    QStringList errors_;
    QStringList messages_;
    QStringList questions_;
    bool answer_ = false;
};
