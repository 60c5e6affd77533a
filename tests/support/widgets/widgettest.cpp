#include "tests/support/widgets/widgettest.h"

#include "base/exception.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TScreen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTest>

bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return WaitActive(window);
}

bool WaitActive(QWidget* widget) {
    QWidget* window = widget->window();
    return QTest::qWaitFor([window] {
        return window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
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
