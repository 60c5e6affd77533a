#pragma once

#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// Reading and setting published properties (Q_PROPERTY) by name. Names match without
// regard to case, so "SiNo" and "Sino" meet. An absent property reads as an invalid
// QVariant (typed readers: "", 0, false, nullptr); setting an absent or read-only one
// returns false. Dynamic properties are never created or read.
// A value set is converted to the property's type by the variant rules (variants.h): text
// that is not a number, Null for a number, or a number the property cannot hold (nothing
// wraps to 32 or 16 bits) raises EVariantError and leaves the property as it was.
// Unassigned and Null clear object and event properties. GetOrdProp reads True as 1 and a
// character as its code.

QMetaProperty FindPublishedProp(const QObject* obj, const QString& name);
bool IsPublishedProp(const QObject* obj, const QString& name);
QVariant GetPropValue(const QObject* obj, const QString& name);
bool SetPropValue(QObject* obj, const QString& name, const QVariant& value);

// The same through a property found before (FindPublishedProp on an object of the same
// class), for work repeated over many objects: nothing is looked up by name.
QVariant GetPropValue(const QObject* obj, const QMetaProperty& prop);
bool SetPropValue(QObject* obj, const QMetaProperty& prop, const QVariant& value);

QString GetStrProp(const QObject* obj, const QString& name);
qint64 GetOrdProp(const QObject* obj, const QString& name);
bool GetBoolProp(const QObject* obj, const QString& name);
QObject* GetObjectProp(const QObject* obj, const QString& name);

// Events are std::function members exposed as properties of a registered metatype:
//     using TKeyEvent = std::function<void(QObject* Sender, int& Key)>;
//     Q_DECLARE_METATYPE(TKeyEvent)                    // once, in a header
//     Q_PROPERTY(TKeyEvent OnKey READ ... WRITE ...)   // not MEMBER: functions do not compare
//     RegisterEventType<TKeyEvent>();                  // once, before by-name use
// TNotifyEvent, below, is registered from the start.
// "Assigned" means the function is not empty.

namespace detail {
using EventTest = bool (*)(const QVariant&);
void RegisterEventTest(int metaTypeId, EventTest test);
template <class E> bool EventAssigned(const QVariant& v) {
    return static_cast<bool>(v.value<E>());
}
} // namespace detail

template <class E> void RegisterEventType() {
    detail::RegisterEventTest(QMetaType::fromType<E>().id(), &detail::EventAssigned<E>);
}

// True when the object has an event property of that name of a registered event type
// and the function in it is not empty.
bool IsEventAssigned(const QObject* obj, const QString& name);

// The event of that name, or an empty function when it is absent or of another type.
template <class E> E GetEventProp(const QObject* obj, const QString& name) {
    const QVariant v = GetPropValue(obj, name);
    return v.metaType() == QMetaType::fromType<E>() ? v.value<E>() : E();
}

template <class E> bool SetEventProp(QObject* obj, const QString& name, E handler) {
    const QMetaProperty p = FindPublishedProp(obj, name);
    if (!p.isValid() || p.metaType() != QMetaType::fromType<E>())
        return false;
    return SetPropValue(obj, name, QVariant::fromValue(std::move(handler)));
}

// True for a registered event type.
bool IsEventType(QMetaType type);

// The run time's refusal of an assignment between unrelated classes (EConvertError
// "Cannot assign a TSource to a TDest.").
[[noreturn]] void RaiseAssignError(const QObject* source, const QObject* dest);

// The common event type: Sender only.
using TNotifyEvent = std::function<void(QObject* Sender)>;
Q_DECLARE_METATYPE(TNotifyEvent)
