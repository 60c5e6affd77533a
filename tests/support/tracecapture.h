#pragma once

#include "base/trace.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Traces at the level into a file of a temporary folder while it lives; Text() reads it.
class TraceCapture {
public:
    explicit TraceCapture(TTraceLevel level = tlTrace) {
        ConfigureTrace(level, path(), QStringLiteral(".old%"), 0, false, false);
    }
    ~TraceCapture() { ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    QString Text() const {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString path() const { return dir_.filePath(QStringLiteral("trace.log")); }
    QTemporaryDir dir_;
};
