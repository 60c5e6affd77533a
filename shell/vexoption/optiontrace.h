#pragma once

#include "base/trace.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

// Small pieces the options tree's trace lines share.

inline QString ClassName(const QMetaObject* meta) {
    return meta ? QString::fromLatin1(meta->className()) : QStringLiteral("nil");
}

inline QString ClassName(const QObject* obj) {
    return obj ? ClassName(obj->metaObject()) : QStringLiteral("nil");
}

// The text in double quotes, as the trace shows names and values.
inline QString DoubleQuoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

inline void TraceAll(const QString& text) {
    if (TraceEnabled(tlAll))
        Trace(tlAll, text);
}
