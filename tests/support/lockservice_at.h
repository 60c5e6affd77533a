#pragma once

#include "data/vexdbutils/lockservice.h"

#include <QHostAddress>
#include <QTcpServer>

// Points the lock-service client at a port for the life of the object.
class LockServiceAt {
public:
    explicit LockServiceAt(quint16 port, int waitMs = 3000) : saved_(LockServiceSettings()) {
        LockServiceSettings().Port = port;
        LockServiceSettings().WaitMs = waitMs;
    }
    ~LockServiceAt() { LockServiceSettings() = saved_; }
    LockServiceAt(const LockServiceAt&) = delete;
    LockServiceAt& operator=(const LockServiceAt&) = delete;

private:
    TLockServiceSettings saved_;
};

// A loopback port nobody listens on.
inline quint16 ClosedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when the server goes
}
