/*
 * Converts simple option values between properties and the text stored in XML, and compares them.
 * PropToText and TextToProp switch on the same type kind and mirror each other, so a change to one
 * text form has to be made in both. Ordinals other than Booleans go through SetOrdinal, which
 * turns a refused value into the same EConvertError as unreadable text.
 */
#include "shell/vexoption/optionvalue.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/format.h"
#include "base/properties.h"

#include <QMetaEnum>

namespace {

[[noreturn]] void RaiseOrdinalError(TTypeKind kind, const QString& text, const QString& context) {
    throw EConvertError(context + QStringLiteral(": Error al convertir el valor \"") + text +
                        QStringLiteral("\" a un ") + KindName(kind) + QLatin1Char('.'));
}

bool ReadBoolean(const QString& text) {
    // Only the first character decides, in either case: "Si", "true", "yes" and "1" are true.
    // Everything else is false, the empty text included, so a Boolean never fails to convert.
    return !text.isEmpty() && QStringLiteral("TS1Y").contains(QChar(UpperAscii(text[0].unicode())));
}

// The value of the identifier, matched without regard to case.
bool KeyValue(const QMetaEnum& e, const QString& key, int* value) {
    for (int i = 0; i < e.keyCount(); ++i) {
        if (SameTextAscii(QString::fromLatin1(e.key(i)), key)) {
            *value = e.value(i);
            return true;
        }
    }
    // *value stays as it was when no identifier matches.
    return false;
}

bool ReadSet(const QMetaEnum& e, const QString& text, int* value) {
    *value = 0;
    // Empty parts are skipped, so an empty text gives the empty set and "A, ,B" the same as "A,B".
    // One unknown identifier rejects the whole text.
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString key = part.trimmed();
        int bit = 0;
        if (key.isEmpty())
            continue;
        if (!KeyValue(e, key, &bit))
            return false;
        *value |= bit;
    }
    return true;
}

// Through the by-name routines, which refuse a value the property cannot hold.
void SetOrdinal(QObject* obj, const QMetaProperty& prop, TTypeKind kind, qint64 value,
                const QString& text, const QString& context) {
    // The by-name setter reports a value out of range as a variant error; callers get the message
    // with the context and the original text instead.
    try {
        SetPropValue(obj, QString::fromLatin1(prop.name()), value);
    } catch (const EVariantError&) {
        RaiseOrdinalError(kind, text, context);
    }
}

} // namespace

QString PropToText(const QObject* obj, const QMetaProperty& prop, TTypeKind kind) {
    const QString name = QString::fromLatin1(prop.name());
    switch (kind) {
    case tkBool:
        return GetBoolProp(obj, name) ? QStringLiteral("Si") : QStringLiteral("No");
    case tkEnumeration: {
        // valueToKey gives null for a value without an identifier, which is then written as its
        // number.
        const char* key = prop.enumerator().valueToKey(int(GetOrdProp(obj, name)));
        return key ? QString::fromLatin1(key) : QString::number(GetOrdProp(obj, name));
    }
    case tkSet:
        // Qt joins the identifiers with "|"; ReadSet splits at commas, so "A|B" is stored as
        // "A,B".
        return QString::fromLatin1(prop.enumerator().valueToKeys(int(GetOrdProp(obj, name))))
            .replace(QLatin1Char('|'), QLatin1Char(','));
    case tkInteger:
    case tkInt64:
    case tkWChar:
        return QString::number(GetOrdProp(obj, name));
    case tkFloat:
        return FloatToStr(prop.read(obj).toDouble());
    default:
        return GetStrProp(obj, name);
    }
}

void TextToProp(QObject* obj, const QMetaProperty& prop, TTypeKind kind, const QString& text,
                const QString& context) {
    const QString name = QString::fromLatin1(prop.name());
    switch (kind) {
    case tkBool:
        SetPropValue(obj, name, ReadBoolean(text));
        return;
    case tkEnumeration:
    case tkSet: {
        int value = 0;
        const bool ok = kind == tkSet ? ReadSet(prop.enumerator(), text, &value)
                                      : KeyValue(prop.enumerator(), text, &value);
        if (!ok)
            RaiseOrdinalError(kind, text, context);
        SetOrdinal(obj, prop, kind, value, text, context);
        return;
    }
    case tkInteger:
    case tkInt64:
    case tkWChar: {
        bool ok = false;
        // The whole text has to be a number: "12a" and the empty text fail and raise.
        const qint64 value = text.toLongLong(&ok);
        if (!ok)
            RaiseOrdinalError(kind, text, context);
        SetOrdinal(obj, prop, kind, value, text, context);
        return;
    }
    case tkFloat:
        SetPropValue(obj, name, StrToFloat(text));
        return;
    default:
        SetPropValue(obj, name, text);
        return;
    }
}

bool SamePropValue(const QObject* a, const QObject* b, const char* name) {
    // Looked up separately in each class, since the defaults may be of a base class and property
    // indexes can then differ.
    const QMetaProperty pa = a->metaObject()->property(a->metaObject()->indexOfProperty(name));
    const QMetaProperty pb = b->metaObject()->property(b->metaObject()->indexOfProperty(name));
    return pa.read(a) == pb.read(b);
}

bool IsSecretName(const QString& name) {
    // Upper-casing first makes the search ignore case; the word may stand anywhere in the name, as
    // in "MailPassword".
    const QString upper = UpperCaseAscii(name);
    return upper.contains(QStringLiteral("CONTRASENA")) ||
           upper.contains(QStringLiteral("PASSWORD"));
}
