#pragma once

#include <QString>

// The system's description of an error code (errno).
QString SystemErrorText(int code);

// Raises EOSError with the message, " (" + the code + ")" and, when the system describes the
// code, ": " + its description. The one-argument form takes the last error (errno).
[[noreturn]] void RaiseOSError(const QString& msg);
[[noreturn]] void RaiseOSError(const QString& msg, int code);
