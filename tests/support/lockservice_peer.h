#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>

#include <atomic>
#include <thread>

// The lock service's side of the password cipher, written apart from the code under test:
// the key is the MD4 digest of the shared pass phrase, each block two little-endian words.
QByteArray LockServiceDecipher(const QByteArray& cipher);

// A stand-in for the database lock service, on loopback at a free port (or the given one).
// It accepts one connection per step of its script, records the request line (without
// CR LF) and the bytes that follow it (as many as the line's last field announces, when
// that field is a number), and answers as the step says.
class FakeLockService {
public:
    enum class Kind { Reply, Silence, Close };
    struct Step {
        Kind kind = Kind::Reply;
        QByteArray reply;
    };
    static Step Reply(const QByteArray& text) { return {Kind::Reply, text}; }
    // Keeps the connection open without a word until the client goes.
    static Step Silence() { return {Kind::Silence, {}}; }
    // Closes the connection as soon as it is accepted.
    static Step CloseAtOnce() { return {Kind::Close, {}}; }

    struct Request {
        QByteArray line;
        QByteArray payload;
    };

    explicit FakeLockService(const QList<Step>& script, quint16 port = 0);
    ~FakeLockService(); // stops waiting and joins
    FakeLockService(const FakeLockService&) = delete;
    FakeLockService& operator=(const FakeLockService&) = delete;

    quint16 Port() const { return port_; }
    // The requests received so far.
    QList<Request> Requests() const;

private:
    void Serve(const QList<Step>& script);
    void Handle(int connection, const Step& step);
    bool WaitReadable(int fd, int timeoutMs) const;

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    mutable QMutex lock_;
    QList<Request> requests_;
    std::thread thread_;
};
