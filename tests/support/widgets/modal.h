#pragma once

#include "platform/forms/TForm.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// Drives the modal dialogs that the routines under test make themselves: while the watch
// lives, the step runs on the first window of class T shown modally and not yet answered,
// once it is active. A
// window the step leaves open is ended with mrAbort after three seconds, so nothing blocks.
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
            QTimer::singleShot(3000, form, [form] {
                if (form->ShownModally())
                    form->SetModalResult(mrAbort);
            });
            EXPECT_TRUE(QTest::qWaitForWindowActive(form));
            step(form);
            return;
        }
    });
    poll->start(10);
    return ModalWatch(poll);
}

// Shows the window modally and runs the step inside its loop; the modal result.
inline TModalResult RunModal(TForm* form, const std::function<void()>& step) {
    QTimer::singleShot(0, form, [form, step] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        step();
    });
    QTimer::singleShot(3000, form, [form] { form->SetModalResult(mrAbort); });
    return form->ShowModal();
}

// The widget a key typed now goes to: the focused one, else the window.
inline QWidget* KeyTarget(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    return focus && focus->window() == window ? focus : window;
}
