#pragma once

#include "tools/fakeprovider/httpexchange.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The accepted credentials (by default those of the demo's access row) and stage settings.
struct FakeProviderSettings {
    QString Key = QStringLiteral("demo-clave-emision"); // x-Who
    QString User = QStringLiteral("demo");
    QString Password = QStringLiteral("demo-clave");
    QString Tenant = QStringLiteral("demo-tenant");
    int AsksToAccept = 2;   // the ask that first answers ACCEPTED (or REJECTED)
    QSet<QString> Rejected; // document numbers that end REJECTED
};

// How the next requests of a path go wrong.
enum class ProviderFault {
    None,
    TimeoutAfterProcessing, // processed, then no answer until the client leaves
    HangBeforeReading,      // the request is never read
    Hold,                   // waits for Release, then is served
    Html500,
    Json503,
    Unauthorized, // 401, every token revoked
    MalformedJson,
    DropAfterReading, // processed, connection closed without an answer
    DropMidAnswer,    // processed, connection closed halfway through the answer
    Canned,           // processed, then answered with the response given (InjectAnswer)
    Declined,         // answered with the response given, not processed (InjectRefusal)
    // 307 to the same path, not processed; the request that follows it on that path is
    // processed and dropped without an answer
    RedirectThenDrop,
};

// A stand-in of the provider's web service on 127.0.0.1, serving each connection on a
// thread of its own. Nothing it logs holds a password or a token.
class FakeProvider {
public:
    explicit FakeProvider(FakeProviderSettings settings = {});
    ~FakeProvider();
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    // Listens on a free port; raises when it cannot.
    void Start();
    void Stop();
    QString BaseUrl() const; // "http://127.0.0.1:<port>"

    // One line per request.
    void SetLog(std::function<void(const QString&)> log);

    void InjectFault(const QByteArray& pathPrefix, ProviderFault fault, int count = 1);
    // The next count requests of the path are processed and then given this answer, for
    // answers the service may send but the fake would not (an empty body, an empty token).
    void InjectAnswer(const QByteArray& pathPrefix, HttpResponse answer, int count = 1);
    // The next count requests of the path are given this answer without being processed: the
    // service's refusals of a document it did not take.
    void InjectRefusal(const QByteArray& pathPrefix, HttpResponse answer, int count = 1);
    void Release(); // lets every held request go on
    // Closes the port for a while; connections meanwhile are refused.
    void RefuseConnections(std::chrono::milliseconds period);

    std::vector<HttpRequest> Requests() const;
    int Receipts(const QString& numero) const;
    QString LdfOf(const QString& numero) const;
    int StatusAsks(const QString& ldf) const;
    void Configure(const std::function<void(FakeProviderSettings&)>& change);
    FakeProviderSettings Settings() const;

private:
    struct Pending {
        QByteArray PathPrefix;
        ProviderFault Fault;
        int Count;
        quint64 Releases;    // Release calls before it was injected
        HttpResponse Answer; // of a canned answer
    };

    void Listen();
    int CurrentListener();
    void AcceptLoop();
    bool Stopping() const;
    void Serve(int socket);
    std::optional<Pending> TakeFault(const QByteArray& path);
    bool WaitForRelease(quint64 generation);
    void WaitForPeerToLeave(int socket) const;
    void Respond(int socket, const HttpRequest& request, const std::optional<Pending>& pending);
    HttpResponse Answer(const HttpRequest& request);
    HttpResponse Login(const HttpRequest& request);
    HttpResponse Issue(const HttpRequest& request);
    HttpResponse Status(const HttpRequest& request);
    bool KnownToken(const HttpRequest& request) const;
    void Log(const QString& line);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    FakeProviderSettings settings_;
    std::function<void(const QString&)> log_;
    int listener_ = -1;
    quint16 port_ = 0;
    bool stopping_ = true;
    quint64 releases_ = 0;
    std::chrono::steady_clock::time_point refuseUntil_;
    std::thread acceptThread_;
    std::vector<std::thread> connections_;
    QSet<int> openSockets_;
    std::vector<Pending> faults_;
    std::vector<HttpRequest> requests_;
    QSet<QString> tokens_;
    QHash<QString, QString> ldfOfNumero_;
    QHash<QString, QString> numeroOfLdf_;
    QHash<QString, int> receipts_;
    QHash<QString, int> asks_;
};
