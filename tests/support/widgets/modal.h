#pragma once

#include "platform/forms/TForm.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// Drives the modal dialogs that the routines under test make themselves: while the watch
// lives, the step runs on the first window of class T shown modally and not yet answered,
// once it is active. A window the step leaves open is ended with mrAbort three seconds after
// the step, so nothing blocks.
class ModalWatch {
public:
    explicit ModalWatch(QTimer* poll) : poll_(poll) {}
    ~ModalWatch() {
        if (poll_) {
            poll_->stop();
            poll_->deleteLater();
        }
    }
    ModalWatch(ModalWatch&& other) noexcept : poll_(std::move(other.poll_)) {
        other.poll_ = nullptr;
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

private:
    QPointer<QTimer> poll_;
};

// Ends a window its step left open. The three seconds count from the end of the step, so a
// slow machine does not close the window under a step still typing into it.
inline void AbortLater(TForm* form) {
    QTimer::singleShot(3000, form, [form] {
        if (form->ShownModally())
            form->SetModalResult(mrAbort);
    });
}

template <class T> [[nodiscard]] ModalWatch WhenModal(std::function<void(T*)> step) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<T*>(widget);
            // A window already answered is on its way out.
            if (!form || !form->isVisible() || !form->ShownModally() ||
                form->ModalResult() != mrNone)
                continue;
            poll->stop();
            poll->deleteLater();
            EXPECT_TRUE(WaitActive(form));
            const QPointer<T> answered = form;
            step(form);
            if (answered)
                AbortLater(answered);
            return;
        }
    });
    poll->start(10);
    return ModalWatch(poll);
}

// Shows the window modally and runs the step inside its loop; the modal result.
inline TModalResult RunModal(TForm* form, const std::function<void()>& step) {
    QTimer::singleShot(0, form, [form, step] {
        EXPECT_TRUE(WaitActive(form));
        const QPointer<TForm> answered = form;
        step();
        if (answered)
            AbortLater(answered);
    });
    return form->ShowModal();
}

// The widget a key typed now goes to: the focused one, else the window.
inline QWidget* KeyTarget(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}
