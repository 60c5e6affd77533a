#include "base/properties.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/variants.h"

#include <QHash>
#include <QMetaEnum>
#include <QReadWriteLock>

#include <limits>
#include <type_traits>

namespace {

// The event types whose "assigned" state can be asked by name. The common notify event is
// known from the start; the others register themselves before by-name use.
class EventTypeRegistry {
public:
    static EventTypeRegistry& Instance() {
        static EventTypeRegistry registry;
        return registry;
    }

    void Add(int metaTypeId, detail::EventTest test) {
        QWriteLocker locker(&lock_);
        tests_.insert(metaTypeId, test);
    }

    detail::EventTest Find(int metaTypeId) const {
        QReadLocker locker(&lock_);
        return tests_.value(metaTypeId, nullptr);
    }

private:
    EventTypeRegistry() {
        tests_.insert(QMetaType::fromType<TNotifyEvent>().id(),
                      &detail::EventAssigned<TNotifyEvent>);
    }

    mutable QReadWriteLock lock_;
    QHash<int, detail::EventTest> tests_;
};

template <class T> bool Fits(qint64 i) {
    if constexpr (std::is_signed_v<T>)
        return i >= std::numeric_limits<T>::min() && i <= std::numeric_limits<T>::max();
    else
        return i >= 0 && static_cast<quint64>(i) <= std::numeric_limits<T>::max();
}

// An integer property takes the value only when it fits: nothing wraps.
template <class T> QVariant ToInteger(const QVariant& value, const char* typeName) {
    const qint64 i = VarToInt64(value);
    if (!Fits<T>(i))
        RaiseVarConvertError(value, typeName);
    return QVariant::fromValue(static_cast<T>(i));
}

// An enumeration takes its value or the name of one of its keys.
QVariant ToEnum(const QMetaProperty& prop, const QVariant& value) {
    if (!VarIsStr(value))
        return VarToInt(value);
    const QMetaEnum e = prop.enumerator();
    const QByteArray key = VarToStr(value).toUtf8();
    bool ok = false;
    const int i = e.isFlag() ? e.keysToValue(key.constData(), &ok) : e.keyToValue(key, &ok);
    if (!ok)
        RaiseVarConvertError(value, e.name());
    return i;
}

// A value of another type in the property's own type, by the variant rules for the plain types
// (text that is not a number raises, Null is not a number, a number must fit) and by Qt's
// conversions for the rest. Unassigned and Null clear the other types (no object, no handler).
QVariant ToPropertyType(const QMetaProperty& prop, const QVariant& value) {
    const QMetaType type = prop.metaType();
    switch (type.id()) {
    case QMetaType::QString:
        return VarToStr(value);
    case QMetaType::Bool:
        return VarToBool(value);
    case QMetaType::Double:
        return VarToDouble(value);
    case QMetaType::Float:
        return static_cast<float>(VarToDouble(value));
    case QMetaType::Short:
        return ToInteger<short>(value, "SmallInt");
    case QMetaType::UShort:
        return ToInteger<ushort>(value, "Word");
    case QMetaType::Int:
        return ToInteger<int>(value, "Integer");
    case QMetaType::UInt:
        return ToInteger<uint>(value, "Cardinal");
    case QMetaType::LongLong:
        return VarToInt64(value);
    case QMetaType::ULongLong:
        return ToInteger<qulonglong>(value, "QWord");
    case QMetaType::QChar:
        return QChar(ToInteger<char16_t>(value, "WideChar").value<char16_t>());
    default:
        break;
    }
    if (VarIsClear(value))
        return QVariant(type);
    if (prop.isEnumType())
        return ToEnum(prop, value);
    QVariant converted = value;
    if (!converted.convert(type))
        RaiseVarConvertError(value, type.name());
    return converted;
}

} // namespace

void detail::RegisterEventTest(int metaTypeId, EventTest test) {
    EventTypeRegistry::Instance().Add(metaTypeId, test);
}

namespace {

// The property indexes of each class by upper-cased name, built on the first look-up of the
// class: a walk over the properties on every look-up costs more than the work done by name.
// The most derived declaration wins, so that a redeclared property hides its ancestor's.
class PropertyIndex {
public:
    static int Find(const QMetaObject* meta, const QString& name) {
        static PropertyIndex instance;
        return instance.Lookup(meta, name);
    }

private:
    // A name as declared is found without upper-casing it (which costs an allocation); it
    // maps to what its upper-cased form gives, so both ways find the same property.
    static int InIndex(const QHash<QString, int>& names, const QString& name) {
        const auto exact = names.constFind(name);
        return exact != names.constEnd() ? *exact : names.value(UpperCaseAscii(name), -1);
    }

    int Lookup(const QMetaObject* meta, const QString& name) {
        {
            QReadLocker read(&lock_);
            const auto found = classes_.constFind(meta);
            if (found != classes_.constEnd())
                return InIndex(*found, name);
        }
        QHash<QString, int> names;
        for (int i = 0; i < meta->propertyCount(); ++i)
            names.insert(UpperCaseAscii(QString::fromLatin1(meta->property(i).name())), i);
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QString declared = QString::fromLatin1(meta->property(i).name());
            names.insert(declared, names.value(UpperCaseAscii(declared)));
        }
        QWriteLocker write(&lock_);
        return InIndex(*classes_.insert(meta, std::move(names)), name);
    }

    QReadWriteLock lock_;
    QHash<const QMetaObject*, QHash<QString, int>> classes_;
};

} // namespace

QMetaProperty FindPublishedProp(const QObject* obj, const QString& name) {
    if (!obj)
        return {};
    const QMetaObject* meta = obj->metaObject();
    const int index = PropertyIndex::Find(meta, name);
    return index < 0 ? QMetaProperty() : meta->property(index);
}

bool IsPublishedProp(const QObject* obj, const QString& name) {
    return FindPublishedProp(obj, name).isValid();
}

QVariant GetPropValue(const QObject* obj, const QString& name) {
    return GetPropValue(obj, FindPublishedProp(obj, name));
}

bool SetPropValue(QObject* obj, const QString& name, const QVariant& value) {
    return SetPropValue(obj, FindPublishedProp(obj, name), value);
}

QVariant GetPropValue(const QObject* obj, const QMetaProperty& prop) {
    return prop.isReadable() ? prop.read(obj) : QVariant();
}

namespace {

// A value already of the property's type goes straight to the class's setter, which only reads
// it: the generic write copies and checks the variant again, and the dictionary writes some
// fifty settings at every open of a dataset.
bool WriteOwnType(QObject* obj, const QMetaProperty& prop, const QVariant& value) {
    int status = -1;
    int flags = 0;
    void* argv[] = {const_cast<void*>(value.constData()), const_cast<QVariant*>(&value), &status,
                    &flags};
    QMetaObject::metacall(obj, QMetaObject::WriteProperty, prop.propertyIndex(), argv);
    return status != 0;
}

} // namespace

bool SetPropValue(QObject* obj, const QMetaProperty& prop, const QVariant& value) {
    if (!obj || !prop.isWritable())
        return false;
    const QMetaType type = prop.metaType();
    if (type == QMetaType::fromType<QVariant>())
        return prop.write(obj, value);
    if (value.metaType() == type)
        return WriteOwnType(obj, prop, value);
    return prop.write(obj, ToPropertyType(prop, value));
}

QString GetStrProp(const QObject* obj, const QString& name) {
    return VarToStr(GetPropValue(obj, name));
}

qint64 GetOrdProp(const QObject* obj, const QString& name) {
    const QVariant v = GetPropValue(obj, name);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0; // the ordinal of True, not the variant's -1
    if (v.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return v.toLongLong();
    if (v.typeId() == QMetaType::QChar)
        return v.toChar().unicode();
    return VarToInt64(v);
}

bool GetBoolProp(const QObject* obj, const QString& name) {
    return VarToBool(GetPropValue(obj, name));
}

QObject* GetObjectProp(const QObject* obj, const QString& name) {
    const QMetaProperty prop = FindPublishedProp(obj, name);
    if (!prop.isReadable() || !prop.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return nullptr;
    return prop.read(obj).value<QObject*>();
}

bool IsEventType(QMetaType type) {
    return EventTypeRegistry::Instance().Find(type.id()) != nullptr;
}

void RaiseAssignError(const QObject* source, const QObject* dest) {
    const QString from =
        source ? QString::fromLatin1(source->metaObject()->className()) : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2.")
                            .arg(from, QString::fromLatin1(dest->metaObject()->className())));
}

bool IsEventAssigned(const QObject* obj, const QString& name) {
    const QMetaProperty prop = FindPublishedProp(obj, name);
    if (!prop.isReadable())
        return false;
    const detail::EventTest test = EventTypeRegistry::Instance().Find(prop.metaType().id());
    return test && test(prop.read(obj));
}
