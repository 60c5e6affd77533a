/*
 * Turns an errno value into readable text and into an EOSError that carries both the text and the
 * code.
 */
#include "base/vexutils/oserror.h"

#include "base/exception.h"

#include <cerrno>
#include <cstring>

QString SystemErrorText(int code) {
    char buffer[256] = {};
    // The GNU strerror_r gives its own text or fills the buffer, and is thread-safe.
    const char* description = strerror_r(code, buffer, sizeof buffer);
    return description ? QString::fromLocal8Bit(description) : QString();
}

void RaiseOSError(const QString& msg) {
    // errno is read here, before the calls that build the text in the other form can change it.
    RaiseOSError(msg, errno);
}

void RaiseOSError(const QString& msg, int code) {
    const QString description = SystemErrorText(code);
    QString text = msg + QStringLiteral(" (") + QString::number(static_cast<unsigned>(code)) +
                   QLatin1Char(')');
    if (!description.isEmpty())
        text += QStringLiteral(": ") + description;
    throw EOSError(text, code);
}
