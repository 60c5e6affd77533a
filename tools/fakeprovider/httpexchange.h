#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// One HTTP/1.1 request as it arrived: its raw bytes and its parts.
struct HttpRequest {
    QByteArray Raw;
    QByteArray Method;
    QByteArray Target;
    QList<QPair<QByteArray, QByteArray>> Headers; // in the order sent
    QByteArray Body;

    // The value of the first header of exactly this name; nothing when absent.
    std::optional<QByteArray> Header(const QByteArray& name) const;
    // The position of the first header of exactly this name; -1 when absent.
    qsizetype IndexOf(const QByteArray& name) const;
};

// Reads one request (headers and a Content-Length body) from the socket; nothing when the
// peer left or sent what is not a request.
std::optional<HttpRequest> ReadRequest(int socket);

struct HttpResponse {
    int Status = 200;
    QByteArray ContentType = "application/json";
    QByteArray Body;
};
// The response with its status line and headers; extraHeaders are whole lines, each ended
// by CR LF.
QByteArray FormatResponse(const HttpResponse& response, const QByteArray& extraHeaders = {});

// False when the peer is gone.
bool SendAll(int socket, const QByteArray& bytes);
