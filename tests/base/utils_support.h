#pragma once

#include "base/exception.h"
#include "base/trace.h"
#include "tests/support/errors.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Sends the trace into a temporary file while it lives and reads the messages back (the
// text after each line's "): "). The trace is switched off again at the end.
class TraceCapture {
public:
    explicit TraceCapture(TTraceLevel level = tlAll) {
        ConfigureTrace(level, dir_.filePath(QStringLiteral("t.log")), QStringLiteral(".old%"), 0,
                       false, false);
    }
    ~TraceCapture() { ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    QStringList Messages() const {
        QFile file(dir_.filePath(QStringLiteral("t.log")));
        QStringList messages;
        if (!file.open(QIODevice::ReadOnly))
            return messages;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype at = line.indexOf("): ");
            if (at >= 0)
                messages << QString::fromUtf8(line.mid(at + 3)).chopped(1); // CR
        }
        return messages;
    }

private:
    QTemporaryDir dir_;
};
