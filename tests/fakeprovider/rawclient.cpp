/*
 * Sends prepared bytes to a port on the loopback address and splits whatever comes back into
 * status, head and body, leaving the status at 0 when there is no answer.
 */
#include "tests/fakeprovider/rawclient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

RawAnswer SendRaw(quint16 port, const QByteArray& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    RawAnswer answer;
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end the
    // test program.
    if (connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(socket, request.constData(), request.size(), MSG_NOSIGNAL) == request.size()) {
        QByteArray received;
        char buffer[4096];
        // Reads until the other side closes or an error occurs, so the answer's own length is not
        // consulted.
        for (ssize_t got; (got = recv(socket, buffer, sizeof buffer, 0)) > 0;)
            received.append(buffer, got);
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        // In "HTTP/1.1 200 OK" the code takes positions 9 to 11.
        answer.Status = received.mid(9, 3).toInt();
        answer.Head = received.left(headEnd);
        answer.Body = headEnd < 0 ? QByteArray() : received.mid(headEnd + 4);
    }
    close(socket);
    return answer;
}
