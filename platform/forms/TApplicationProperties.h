#pragma once

#include "platform/forms/TApplication.h"

#include <QMetaObject>
#include <QObject>

#include <functional>

// The application-wide handlers of a data module: OnException becomes the application's
// exception hook while assigned, OnIdle runs each time the main thread's event loop is about
// to wait, once per batch of events. Both are undone when the object goes.
class TApplicationProperties : public QObject {
    Q_OBJECT

public:
    using TIdleEvent = std::function<void(QObject* Sender, bool& Done)>;

    explicit TApplicationProperties(QObject* owner = nullptr);
    ~TApplicationProperties() override;

    TApplication::TExceptionEvent OnException() const { return onException_; }
    void SetOnException(const TApplication::TExceptionEvent& handler);
    TIdleEvent OnIdle() const { return onIdle_; }
    void SetOnIdle(const TIdleEvent& handler);

private:
    void RunIdle();

    TApplication::TExceptionEvent onException_;
    TIdleEvent onIdle_;
    QMetaObject::Connection idleConnection_;
    bool inIdle_ = false;
};
