#pragma once

#include "base/exception.h"
#include "base/trace.h"
#include "tests/support/errors.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Its own namespace: test programs that also use tests/support/tracecapture.h would
// otherwise link two different classes of one name.
namespace utilssupport {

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

    // The trace file as written.
    QString Text() const {
        QFile file(dir_.filePath(QStringLiteral("t.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QStringList Messages() const {
        QStringList messages;
        for (const QString& line : Text().split(QLatin1Char('\n'))) {
            const qsizetype at = line.indexOf(QStringLiteral("): "));
            if (at >= 0)
                messages << line.mid(at + 3).chopped(1); // CR
        }
        return messages;
    }

private:
    QTemporaryDir dir_;
};

} // namespace utilssupport

using utilssupport::TraceCapture;
