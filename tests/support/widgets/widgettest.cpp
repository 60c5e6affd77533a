#include "tests/support/widgets/widgettest.h"

#include "base/exception.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TScreen.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWindow>

namespace {

// The window holds the focus of the window system and of the widgets: activated after it last
// showed, its focus widget has the keys.
bool Active(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && window->isVisible() && QGuiApplication::focusWindow() == handle &&
           QApplication::activeWindow() == window &&
           (!window->focusWidget() || QApplication::focusWidget() == window->focusWidget());
}

// The window system still names the window as its focus window from before the window hid,
// while the widgets dropped it with the hide. Showing it again is then no news to the window
// system (offscreen keeps the focus on a hidden window until another window takes it; under X
// the window manager's change may still be on its way), and the window would never turn active.
bool StaleFocus(const QWidget* window) {
    return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle() &&
           QApplication::activeWindow() != window;
}

// Hands the focus to a window of its own until it has left the window, and asks for the window
// again: its activation comes anew.
void ActivateAnew(QWidget* window) {
    {
        QWidget holder(nullptr, Qt::Window | Qt::FramelessWindowHint);
        holder.resize(1, 1);
        holder.show();
        holder.activateWindow();
        // Whatever came of it, the wait after it tells whether the window turned active.
        static_cast<void>(QTest::qWaitFor([window] {
            return QGuiApplication::focusWindow() != window->windowHandle() ||
                   QApplication::activeWindow() == window;
        }));
    }
    window->activateWindow();
}

} // namespace

bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return WaitActive(window);
}

bool WaitActive(QWidget* widget) {
    QWidget* window = widget->window();
    return QTest::qWaitFor([window] {
        if (window->isVisible() && StaleFocus(window))
            ActivateAnew(window);
        return Active(window);
    });
}

void FreeFormsBut(const TForm* kept) {
    QList<QPointer<TForm>> others;
    for (TForm* form : Screen()->Forms())
        if (form != kept)
            others << form;
    for (const QPointer<TForm>& form : others)
        delete form.data();
}

void FreeForms() {
    FreeFormsBut(nullptr);
    Application()->SetMainForm(nullptr);
}

CaughtErrors::CaughtErrors()
    : previousException_(Application()->OnException),
      previousMessage_(Application()->OnShowMessage), previousQuestion_(Application()->OnQuestion) {
    Application()->OnException = [this](QObject*, const std::exception& error) {
        const auto* own = dynamic_cast<const Exception*>(&error);
        errors_.append(own ? own->Message() : QString::fromUtf8(error.what()));
    };
    Application()->OnShowMessage = [this](const QString& text) { messages_.append(text); };
    Application()->OnQuestion = [this](const QString& text) {
        questions_.append(text);
        return answer_;
    };
}

CaughtErrors::~CaughtErrors() {
    Application()->OnException = previousException_;
    Application()->OnShowMessage = previousMessage_;
    Application()->OnQuestion = previousQuestion_;
}
