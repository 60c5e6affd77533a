/*
 * Wraps an IPv4 datagram socket together with an eventfd that serves as a stop signal. Receiving
 * polls both descriptors, so a write to the eventfd from another thread ends the wait at once.
 * Bind and receive store an error code and return false when they fail, and reset the code to 0
 * when they succeed.
 */
#include "base/vexutils/udpsocket.h"

#include "base/vexutils/oserror.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {
// Larger than any UDP payload, so a datagram is never cut.
constexpr int kMaxDatagram = 65536;
} // namespace

TUDPSocket::TUDPSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        lastError_ = errno;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The first error is kept: a failing eventfd is recorded only if the socket itself was
    // created.
    if (wakeFd_ < 0 && lastError_ == 0)
        lastError_ = errno;
}

TUDPSocket::~TUDPSocket() {
    CloseSocket();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool TUDPSocket::Fail(int error) {
    lastError_ = error;
    return false;
}

bool TUDPSocket::Bind(const QString& address, int port) {
    // Reports the error kept by the constructor, or EBADF when none is recorded.
    if (fd_ < 0 || wakeFd_ < 0)
        return Fail(lastError_ != 0 ? lastError_ : EBADF);
    if (port < 0 || port > 65535)
        return Fail(EINVAL);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<quint16>(port));
    if (::inet_pton(AF_INET, address.toLatin1().constData(), &addr.sin_addr) != 1)
        return Fail(EINVAL);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return Fail(errno);
    // Asks the system for the address really bound, since port 0 lets it choose one.
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return Fail(errno);
    localPort_ = ntohs(addr.sin_port);
    lastError_ = 0;
    return true;
}

bool TUDPSocket::RecvPacket(int timeoutMs, QByteArray* datagram) {
    if (fd_ < 0)
        return Fail(EBADF);
    pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0)
        return Fail(errno);
    if (ready == 0)
        return Fail(ETIMEDOUT);
    // Tested before the data. The counter is never read back, so the descriptor stays readable and
    // later calls also return EINTR, even with a datagram waiting.
    if (fds[1].revents != 0)
        return Fail(EINTR);
    datagram->resize(kMaxDatagram);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, datagram->data(), kMaxDatagram, 0,
                                 reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) {
        datagram->clear();
        return Fail(errno);
    }
    // Cut to the length received. An empty datagram is valid and gives an empty array with a true
    // result.
    datagram->resize(n);
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    remoteIP_ = QString::fromLatin1(ip);
    lastError_ = 0;
    return true;
}

QString TUDPSocket::LastErrorDesc() const {
    return lastError_ == 0 ? QString() : SystemErrorText(lastError_);
}

void TUDPSocket::Interrupt() noexcept {
    if (wakeFd_ >= 0) {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
}

// Leaves wakeFd_ open until the destructor, so Interrupt still has its descriptor after the socket
// is closed. The reset to -1 makes a second call do nothing.
void TUDPSocket::CloseSocket() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}
