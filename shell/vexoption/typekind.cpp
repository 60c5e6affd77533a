/*
 * Sorts property types into TTypeKind values. PropKind asks the property itself whether it is a
 * flag or an enumeration and leaves the rest to TypeKind, which tries the built-in type ids first,
 * then pointers, event types and lists. ElementType takes a list type one step further, to the
 * type of its elements.
 */
#include "shell/vexoption/typekind.h"

#include "base/properties.h"

#include <QSequentialIterable>
#include <QVariant>

namespace {

// Goes by the type's name, so QList<int> passes and an invalid type, which has no name, does not.
bool IsListType(QMetaType type) {
    const QByteArray name(type.name());
    return name.startsWith("QList<") && name.endsWith('>');
}

} // namespace

TTypeKind TypeKind(QMetaType type) {
    switch (type.id()) {
    case QMetaType::Bool:
        return tkBool;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return tkInteger;
    case QMetaType::LongLong:
        return tkInt64;
    case QMetaType::QChar:
        return tkWChar;
    case QMetaType::Double:
    case QMetaType::Float:
        return tkFloat;
    case QMetaType::QString:
        return tkAString;
    case QMetaType::QVariant:
        return tkVariant;
    default:
        break;
    }
    // A pointer to any class is a class reference; only a QObject class is persistent.
    if (type.flags().testAnyFlags(QMetaType::PointerToQObject | QMetaType::IsPointer))
        return tkClass;
    if (IsEventType(type))
        return tkMethod;
    if (IsListType(type))
        return tkDynArray;
    return tkUnknown;
}

TTypeKind PropKind(const QMetaProperty& prop) {
    // Flags come first because isEnumType is also true for a flag property, which would otherwise
    // end up as tkEnumeration.
    if (prop.isFlagType())
        return tkSet;
    if (prop.isEnumType())
        return tkEnumeration;
    return TypeKind(prop.metaType());
}

QString KindName(TTypeKind kind) {
    // Indexed by the enum value, so the order must follow TTypeKind: tkInt64 is 10 and names[10]
    // is its text.
    static const char* const names[] = {
        "tkUnknown", "tkInteger", "tkWChar",   "tkEnumeration", "tkFloat", "tkSet",     "tkClass",
        "tkMethod",  "tkAString", "tkVariant", "tkInt64",       "tkBool",  "tkDynArray"};
    return QString::fromLatin1(names[kind]);
}

bool IsSimpleKind(TTypeKind kind) {
    switch (kind) {
    case tkInteger:
    case tkWChar:
    case tkEnumeration:
    case tkFloat:
    case tkSet:
    case tkAString:
    case tkInt64:
    case tkBool:
        return true;
    default:
        return false;
    }
}

QMetaType ElementType(QMetaType listType) {
    const QVariant empty(listType);
    if (!QMetaType::canView(listType, QMetaType::fromType<QSequentialIterable>()) &&
        !QMetaType::canConvert(listType, QMetaType::fromType<QSequentialIterable>()))
        return QMetaType();
    // The element type comes from the container's meta data, so the list can be empty.
    return empty.value<QSequentialIterable>().metaContainer().valueMetaType();
}
