/*
 * Plays the lock service over plain sockets and undoes its password cipher with OpenSSL. The
 * constructor binds and listens on the caller's thread, so clients can connect as soon as it
 * returns; a worker thread then walks through the script, one connection at a time. Waits go
 * through WaitReadable, which polls in short slices so that the destructor's stop flag is noticed.
 * Recorded requests pass between the threads under the mutex.
 */
#include "tests/support/lockservice_peer.h"

#include "base/exception.h"

#include <QMutexLocker>
#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/blowfish.h>
#include <openssl/md4.h>

namespace {

constexpr int kPollMs = 50;
constexpr int kStepTimeoutMs = 15000;

// Stricter than toInt alone, which would also accept a sign.
bool AllDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The length announced by the line's last field, 0 when none.
int AnnouncedPayload(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(';');
    // A line ending in ";12" gives 12. A line without a semicolon gives 0 even if it is a number,
    // and so do digits too large for an int.
    return fields.size() > 1 && AllDigits(fields.last()) ? fields.last().toInt() : 0;
}

} // namespace

QByteArray LockServiceDecipher(const QByteArray& cipher) {
    // The literal is split because a hex escape swallows the hex digits after it, and the 4 would
    // become part of it.
    const QByteArray passPhrase("Vex0r\xF1"
                                "4!",
                                8);
    unsigned char digest[MD4_DIGEST_LENGTH];
    BF_KEY key;
    QByteArray plain = cipher;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD4(reinterpret_cast<const unsigned char*>(passPhrase.constData()), 8, digest);
    BF_set_key(&key, MD4_DIGEST_LENGTH, digest);
    // Blocks are deciphered independently, without chaining. Bytes after the last whole block stay
    // as they came: of 20 bytes, 16 are deciphered and 4 are left.
    for (qsizetype i = 0; i + 8 <= plain.size(); i += 8) {
        auto* block = reinterpret_cast<uchar*>(plain.data() + i);
        BF_LONG data[2] = {qFromLittleEndian<quint32>(block),
                           qFromLittleEndian<quint32>(block + 4)};
        BF_decrypt(data, &key);
        qToLittleEndian(static_cast<quint32>(data[0]), block);
        qToLittleEndian(static_cast<quint32>(data[1]), block + 4);
    }
#pragma GCC diagnostic pop
    return plain;
}

FakeLockService::FakeLockService(const QList<Step>& script, quint16 port) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    // A fixed port is taken again by the next case while the last one's connections linger.
    const int reuse = 1;
    if (listener_ >= 0)
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    // The order matters: getsockname writes the port the system chose back into address when 0 was
    // asked for. The descriptor is closed here because a constructor that throws gets no
    // destructor call.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        throw Exception(QStringLiteral("The fake lock service cannot listen"));
    }
    port_ = ntohs(address.sin_port);
    // The script is captured by value, since the thread goes on after the constructor's argument
    // may be gone.
    thread_ = std::thread([this, script] { Serve(script); });
}

FakeLockService::~FakeLockService() {
    // Set before the join, which would otherwise last until the current wait timed out. The
    // listener is closed after it because the thread polls that descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

QList<FakeLockService::Request> FakeLockService::Requests() const {
    QMutexLocker locker(&lock_);
    return requests_;
}

bool FakeLockService::WaitReadable(int fd, int timeoutMs) const {
    for (int waited = 0; waited < timeoutMs && !stop_; waited += kPollMs) {
        pollfd entry{fd, POLLIN, 0};
        // A hang-up or an error also counts as readable, so the recv or accept that follows is
        // what reports it.
        if (::poll(&entry, 1, kPollMs) > 0)
            return true;
    }
    return false;
}

void FakeLockService::Serve(const QList<Step>& script) {
    for (const Step& step : script) {
        // A step that no client reaches in time ends the script, and the later steps are not
        // served.
        if (!WaitReadable(listener_, kStepTimeoutMs))
            return;
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0)
            return;
        Handle(connection, step);
        ::close(connection);
    }
}

void FakeLockService::Handle(int connection, const Step& step) {
    if (step.kind == Kind::Close)
        return;
    QByteArray received;
    qsizetype lineEnd = -1;
    char buffer[512];
    auto readMore = [&] {
        if (!WaitReadable(connection, kStepTimeoutMs))
            return false;
        const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return false;
        received.append(buffer, got);
        return true;
    };
    // The line may arrive in pieces, so the search covers all that was received. A client that
    // leaves before CR LF is not recorded.
    while ((lineEnd = received.indexOf("\r\n")) < 0)
        if (!readMore())
            return;
    Request request{received.left(lineEnd), received.mid(lineEnd + 2)};
    const int payload = AnnouncedPayload(request.line);
    // After "X;5" and CR LF, a payload of "abc" makes it read on for two more bytes. If the client
    // stops early, the short payload is recorded as it is.
    while (request.payload.size() < payload && readMore())
        request.payload = received.mid(lineEnd + 2);
    {
        // Recorded before the answer goes out, so a client that has its reply will find its
        // request in Requests().
        QMutexLocker locker(&lock_);
        requests_ << request;
    }
    if (step.kind == Kind::Reply) {
        ::send(connection, step.reply.constData(), size_t(step.reply.size()), MSG_NOSIGNAL);
        return;
    }
    // Silence: hold the line until the client closes it.
    while (WaitReadable(connection, kStepTimeoutMs))
        if (::recv(connection, buffer, sizeof(buffer), 0) <= 0)
            return;
}
