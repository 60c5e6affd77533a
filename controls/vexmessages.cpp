/*
 * Queues framework messages and passes the controls' immediate questions to the main form. An
 * empty answer means no main form offers the services, which differs from an answer of 0.
 */
#include "controls/vexmessages.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"

#include <QCoreApplication>

void PostVexMessage(QObject* receiver, TVexMessageEvent* event) {
    // The event must be heap-allocated and left alone after this call, since Qt deletes it after
    // delivery.
    QCoreApplication::postEvent(receiver, event);
}

TVexMainFormServices* MainFormServices() {
    // Gives null when the main form is null or does not implement the interface.
    return dynamic_cast<TVexMainFormServices*>(Application()->MainForm());
}

std::optional<int> SendOjear(QObject* control, bool filtrar) {
    if (TVexMainFormServices* services = MainFormServices())
        return services->Ojear(control, filtrar);
    return std::nullopt;
}

std::optional<int> SendTieneOjear(QObject* controlOrField) {
    if (TVexMainFormServices* services = MainFormServices())
        return services->TieneOjear(controlOrField);
    return std::nullopt;
}

std::optional<int> SendControlCreado(QObject* control) {
    if (TVexMainFormServices* services = MainFormServices())
        return services->ControlCreado(control);
    return std::nullopt;
}
