/*
 * Answers whether a port can be bound here and whether a server name leads back to this machine.
 * IsFreePort makes a trial bind and closes the socket at once, so its answer describes that moment
 * and reserves nothing. IsLocalIP compares loopback names first, then resolves the name and looks
 * for the result among the machine's own addresses.
 */
#include "base/vexutils/localhost.h"

#include "base/trace.h"
#include "base/vexutils/oserror.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Binds a socket of the given type to 0.0.0.0:port; 0 or the errno of the failure.
int BindError(int port, int type) {
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0)
        return errno;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // The cast keeps 16 bits, so 65616 would turn into 80; the range check below refuses such a
    // number before the bind.
    address.sin_port = htons(static_cast<uint16_t>(port));
    int error = 0;
    if (port < 0 || port > 65535)
        error = EINVAL;
    else if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        error = errno;
    // The failure code is already saved, since close may change errno.
    close(fd);
    return error;
}

bool IsLoopbackName(const QString& name) {
    return name.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 ||
           name == QStringLiteral("127.0.0.1") || name == QStringLiteral("::1");
}

QStringList LocalAddresses(const QString& localName) {
    QStringList addresses;
    for (const QHostAddress& a : QHostInfo::fromName(localName).addresses())
        addresses << a.toString();
    // Interface addresses are added only when the lookup of the host name has not already given
    // them.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (!addresses.contains(a.toString()))
            addresses << a.toString();
    return addresses;
}

} // namespace

bool IsFreePort(int Port, int Protocol) {
    const QString port = QString::number(Port);
    Trace(tlTrace, QStringLiteral("IsFreePort(") + port + QStringLiteral(")..."));
    bool free = false;
    // Any other protocol number skips the probe and leaves the answer false.
    if (Protocol == 6 || Protocol == 17) {
        const int error = BindError(Port, Protocol == 6 ? SOCK_STREAM : SOCK_DGRAM);
        if (error != 0)
            Trace(tlTrace, QStringLiteral("IsFreePort bind error for port ") + port +
                               QStringLiteral(" (") + QString::number(error) +
                               QStringLiteral("): ") + SystemErrorText(error));
        free = error == 0;
    }
    Trace(tlTrace, QStringLiteral("...IsFreePort(") + port + QStringLiteral("): ") +
                       (free ? QStringLiteral("1") : QStringLiteral("0")));
    return free;
}

bool IsLocalIP(const QString& ServerName) {
    Trace(tlTrace, QStringLiteral("IsLocalIP (") + ServerName + QStringLiteral(")..."));
    if (IsLoopbackName(ServerName))
        return true;
    const QList<QHostAddress> found = QHostInfo::fromName(ServerName).addresses();
    // Only the first address found is compared. A name that does not resolve gives an empty text,
    // which is traced and then answered with false.
    const QString address = found.isEmpty() ? QString() : found.first().toString();
    const QString localName = QHostInfo::localHostName();
    const QStringList local = LocalAddresses(localName);
    Trace(tlTrace, QStringLiteral("...IsLocalIP: Server-IP: ") + address +
                       QStringLiteral(" / LocalName: ") + localName + QStringLiteral(" = ") +
                       local.join(QLatin1Char(',')));
    if (address.isEmpty())
        return false;
    return local.contains(address) || IsLoopbackName(address);
}
