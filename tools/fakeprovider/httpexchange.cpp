/*
 * Turns bytes from a connected socket into one parsed HTTP request, and a response into bytes sent
 * back. ReadRequest collects data up to the blank line, has the head parsed, then reads as many
 * body bytes as Content-Length says. Reads block, so another thread has to shut the socket down to
 * end a wait early.
 */
#include "tools/fakeprovider/httpexchange.h"

#include <sys/socket.h>

namespace {

// Checked before each read while the blank line is missing, so the data can pass it by one read of
// up to 8192 bytes. It does not limit the body.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

const char* ReasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool ReadMore(int socket, QByteArray& into) {
    char buffer[8192];
    const ssize_t got = recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    into.append(buffer, got);
    return true;
}

bool ParseHead(const QByteArray& head, HttpRequest& request) {
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return false;
    request.Method = requestLine[0];
    request.Target = requestLine[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].chopped(lines[i].endsWith('\r') ? 1 : 0);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        request.Headers.append({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return true;
}

} // namespace

std::optional<QByteArray> HttpRequest::Header(const QByteArray& name) const {
    const qsizetype index = IndexOf(name);
    if (index < 0)
        return std::nullopt;
    return Headers[index].second;
}

qsizetype HttpRequest::IndexOf(const QByteArray& name) const {
    for (qsizetype i = 0; i < Headers.size(); ++i) {
        if (Headers[i].first == name)
            return i;
    }
    return -1;
}

std::optional<HttpRequest> ReadRequest(int socket) {
    QByteArray data;
    qsizetype headEnd = -1;
    while ((headEnd = data.indexOf("\r\n\r\n")) < 0) {
        if (data.size() > kMaxHeaderBytes || !ReadMore(socket, data))
            return std::nullopt;
    }
    HttpRequest request;
    if (!ParseHead(data.left(headEnd), request))
        return std::nullopt;
    bool numeric = true;
    const qsizetype length = request.Header("Content-Length").value_or("0").toLongLong(&numeric);
    if (!numeric || length < 0)
        return std::nullopt;
    // The 4 is the blank line's CR LF CR LF: a head of 100 bytes and a length of 20 give 124.
    // Bytes beyond that are dropped, as a connection carries one request.
    const qsizetype total = headEnd + 4 + length;
    while (data.size() < total) {
        if (!ReadMore(socket, data))
            return std::nullopt;
    }
    request.Raw = data.left(total);
    request.Body = data.mid(headEnd + 4, length);
    return request;
}

QByteArray FormatResponse(const HttpResponse& response, const QByteArray& extraHeaders) {
    return "HTTP/1.1 " + QByteArray::number(response.Status) + ' ' + ReasonOf(response.Status) +
           "\r\nContent-Type: " + response.ContentType +
           "\r\nContent-Length: " + QByteArray::number(response.Body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + response.Body;
}

bool SendAll(int socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error instead of a SIGPIPE that could end the process.
        const ssize_t n = send(socket, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}
