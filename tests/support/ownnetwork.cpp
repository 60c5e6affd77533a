#include "tests/support/ownnetwork.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString SystemReason(const char* what) {
    return QLatin1String(what) + QStringLiteral(": ") +
           QString::fromLocal8Bit(std::strerror(errno));
}

// A new namespace has its loopback down.
QString LoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return SystemReason("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString problem;
    if (::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        problem = SystemReason("reading the loopback's flags");
    } else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            problem = SystemReason("bringing the loopback up");
    }
    ::close(fd);
    return problem;
}

} // namespace

QString RunInOwnNetwork(const std::function<void()>& work) {
    QString problem;
    // The namespace is the thread's: the rest of the process keeps the machine's network.
    std::thread thread([&] {
        if (::unshare(CLONE_NEWNET) != 0) {
            problem = SystemReason("a network namespace of its own");
            return;
        }
        problem = LoopbackUp();
        if (!problem.isEmpty())
            return;
        // Nothing may unwind out of the thread: a raise fails the test.
        try {
            work();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "Raised in the network of its own: " << e.what();
        }
    });
    thread.join();
    return problem;
}
