/*
 * Ties two handlers to the lifetime of one object: the exception handler is copied into
 * Application(), the idle handler is called from the main thread's event dispatcher.
 */
#include "platform/forms/TApplicationProperties.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

TApplicationProperties::TApplicationProperties(QObject* owner) : QObject(owner) {}

TApplicationProperties::~TApplicationProperties() {
    SetOnIdle({});
    SetOnException({});
}

void TApplicationProperties::SetOnException(const TApplication::TExceptionEvent& handler) {
    onException_ = handler;
    Application()->OnException = handler;
}

void TApplicationProperties::SetOnIdle(const TIdleEvent& handler) {
    onIdle_ = handler;
    QObject::disconnect(idleConnection_);
    if (!onIdle_)
        return;
    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance()
            ? QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())
            : nullptr;
    // With no application or dispatcher yet, the handler is stored but not connected.
    if (dispatcher)
        idleConnection_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                  &TApplicationProperties::RunIdle);
}

void TApplicationProperties::RunIdle() {
    // A handler that runs an event loop of its own comes back here; the flag stops it from
    // nesting.
    if (inIdle_ || !onIdle_)
        return;
    inIdle_ = true;
    bool done = true;
    Guard(this, [&] { onIdle_(this, done); });
    inIdle_ = false;
}
