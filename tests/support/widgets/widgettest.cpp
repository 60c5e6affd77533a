#include "tests/support/widgets/widgettest.h"

#include "base/exception.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TScreen.h"

#include <QPointer>
#include <QTest>

bool ShowActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void FreeForms() {
    QList<QPointer<TForm>> forms;
    for (TForm* form : Screen()->Forms())
        forms << form;
    for (const QPointer<TForm>& form : forms)
        delete form.data();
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
