#pragma once

#include <QByteArray>
#include <QString>

// A blocking UDP socket for one listening thread: bind to a local address, wait a bounded
// time for one datagram, report the sender and the last error as code and description.
// Another thread may call Interrupt to end a wait at once; every later wait then returns
// at once too, so a stopping thread never sleeps out its time-out.
class TUDPSocket {
public:
    TUDPSocket();  // a creation failure is kept as the last error, reported by Bind
    ~TUDPSocket(); // closes quietly
    TUDPSocket(const TUDPSocket&) = delete;
    TUDPSocket& operator=(const TUDPSocket&) = delete;

    // IPv4 address text and port; returns false with the last error set. A port outside
    // 0..65535 is refused as an invalid argument; 0 takes any free port.
    bool Bind(const QString& address, int port);
    // The port actually bound, or -1.
    int LocalPort() const { return localPort_; }

    // Waits at most timeoutMs for one datagram. False on time-out (ETIMEDOUT), interrupt
    // (EINTR) or error, with the last error set.
    bool RecvPacket(int timeoutMs, QByteArray* datagram);
    // The sender of the last datagram received, dotted.
    const QString& GetRemoteSinIP() const { return remoteIP_; }

    int LastError() const { return lastError_; }
    QString LastErrorDesc() const;

    void Interrupt() noexcept; // thread-safe
    void CloseSocket() noexcept;

private:
    bool Fail(int error);

    int fd_ = -1;
    int wakeFd_ = -1;
    int lastError_ = 0;
    int localPort_ = -1;
    QString remoteIP_;
};
