#pragma once

#include <QByteArray>
#include <QString>

// What came back for raw request bytes: the status code (0 when no status line arrived), the
// status and header lines, and the body.
struct RawAnswer {
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
};

// Sends the bytes to 127.0.0.1:port as they are and reads until the server closes.
RawAnswer SendRaw(quint16 port, const QByteArray& request);
