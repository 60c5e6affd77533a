#include "base/vexutils/oserror.h"

#include "base/exception.h"

#include <cerrno>
#include <cstring>

void RaiseOSError(const QString& msg) {
    RaiseOSError(msg, errno);
}

void RaiseOSError(const QString& msg, int code) {
    char buffer[256] = {};
    // The GNU strerror_r gives its own text or fills the buffer.
    const char* description = strerror_r(code, buffer, sizeof buffer);
    QString text = msg + QStringLiteral(" (") + QString::number(static_cast<unsigned>(code)) +
                   QLatin1Char(')');
    if (description && *description)
        text += QStringLiteral(": ") + QString::fromLocal8Bit(description);
    throw EOSError(text, code);
}
