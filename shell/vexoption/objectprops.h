#pragma once

#include <QList>
#include <QMetaProperty>
#include <QObject>

// Property access the options tree needs beyond the by-name routines of base/properties.h.

// The published properties a class adds to QObject (objectName is never an option),
// ancestors first, in declaration order.
QList<QMetaProperty> OptionProperties(const QMetaObject* meta);
// The object's own property of that exact name; invalid when it has none.
QMetaProperty PropertyOf(const QObject* obj, const char* name);

// Sets a class-typed property; the object must be of the declared class or none.
void SetObjectProp(QObject* obj, const QMetaProperty& prop, QObject* value);

// The elements of a QList<T*> property, and setting it from elements of class T.
QList<QObject*> ReadObjectList(const QObject* obj, const QMetaProperty& prop);
void WriteObjectList(QObject* obj, const QMetaProperty& prop, const QList<QObject*>& items);
