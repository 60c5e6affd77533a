/*
 * Reaches option properties through Qt's meta-object system, listing them and moving object
 * pointers and pointer lists in and out, so callers need not know the static types.
 */
#include "shell/vexoption/objectprops.h"

#include <QSequentialIterable>
#include <QVariant>

QList<QMetaProperty> OptionProperties(const QMetaObject* meta) {
    QList<QMetaProperty> props;
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        props << meta->property(i);
    return props;
}

QMetaProperty PropertyOf(const QObject* obj, const char* name) {
    const QMetaObject* meta = obj->metaObject();
    return meta->property(meta->indexOfProperty(name));
}

void SetObjectProp(QObject* obj, const QMetaProperty& prop, QObject* value) {
    // The variant carries the pointer as the property's own pointer type.
    prop.write(obj, QVariant(prop.metaType(), &value));
}

QList<QObject*> ReadObjectList(const QObject* obj, const QMetaProperty& prop) {
    QList<QObject*> items;
    const QVariant list = prop.read(obj);
    for (const QVariant& item : list.value<QSequentialIterable>())
        items << item.value<QObject*>();
    return items;
}

void WriteObjectList(QObject* obj, const QMetaProperty& prop, const QList<QObject*>& items) {
    // An empty list of the property's exact type, so the write needs no conversion.
    QVariant list(prop.metaType());
    const QMetaSequence sequence = list.value<QSequentialIterable>().metaContainer();
    // addValueAtEnd takes the address of an element; the element is itself a pointer, hence &item.
    // Null items are added too and keep their position.
    for (QObject* item : items)
        sequence.addValueAtEnd(list.data(), &item);
    prop.write(obj, list);
}
