#include "tests/support/widgets/widgettest.h"

#include "base/exception.h"

#include <QTest>

bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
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
