#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

// The framework's private window messages. Posted ones are TVexMessageEvents (the event
// owns what it carries); the ones the main window answers at once are calls on
// TVexMainFormServices.
enum TVexMessage : int {
    vmDeferredAction = 5120,
    vmCloseRequest = 5121,
    vmLookUp = 5122,
    vmHasLookUp = 5123,
    vmControlCreated = 5125,
    vmNotify = 5126,
    vmPostAfterSelection = 5128,
    vmAfterCreate = 5129,
    vmFieldCard = 5130,
    vmTableRefresh = 5131,
    vmStateRestored = 5132,
    vmDeferredFocus = 5133,
};

inline QEvent::Type VexEventType(TVexMessage message) {
    return QEvent::Type(int(message));
}

class TVexMessageEvent : public QEvent {
public:
    explicit TVexMessageEvent(TVexMessage message, qint64 wParam = 0, qint64 lParam = 0)
        : QEvent(VexEventType(message)), WParam(wParam), LParam(lParam) {}

    TVexMessage Message() const { return TVexMessage(int(type())); }

    qint64 WParam;
    qint64 LParam;
    QPointer<QObject> Object; // a control, dataset or field the message names
    QString Text;             // a text payload (table refresh)
};

// Posts a message event to the receiver; the queue owns it.
void PostVexMessage(QObject* receiver, TVexMessageEvent* event);

// What the main window answers synchronously to the data-aware controls.
class TVexMainFormServices {
public:
    virtual ~TVexMainFormServices() = default;
    // 5122: runs the look-up (with filtering when filtrar) for the control; answers 1.
    virtual int Ojear(QObject* control, bool filtrar) = 0;
    // 5123: 1 when the control's field, or the field, offers a look-up; else 0.
    virtual int TieneOjear(QObject* controlOrField) = 0;
    // 5125: a control's window was created.
    virtual int ControlCreado(QObject* control) = 0;
};

// A framework window, as opposed to a plain form: it closes itself on vmCloseRequest.
class TVexFrameworkWindow {
public:
    virtual ~TVexFrameworkWindow() = default;
    virtual void Aceptar() = 0;
};

// The main form's services when the application has a main form that offers them; the
// controls ask nothing otherwise.
TVexMainFormServices* MainFormServices();
std::optional<int> SendOjear(QObject* control, bool filtrar);
std::optional<int> SendTieneOjear(QObject* controlOrField);
std::optional<int> SendControlCreado(QObject* control);
