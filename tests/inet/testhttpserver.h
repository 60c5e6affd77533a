#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

struct TestPki;
typedef struct ssl_ctx_st SSL_CTX;

// A tiny HTTP(S) server on 127.0.0.1 and a free port, serving one connection at a time on
// its own thread: it reads a whole request (headers and Content-Length body), records its
// bytes, sends the raw response it was given and closes. In hang mode it answers nothing
// until it is stopped. Stopped and joined by its destructor.
class TestHttpServer {
public:
    TestHttpServer();
    // HTTPS with the PKI's server certificate; with requireClientCert, the client must
    // present a certificate signed by the PKI's authority.
    TestHttpServer(const TestPki& pki, bool requireClientCert);
    ~TestHttpServer();

    quint16 Port() const { return port_; }
    QString Url(const QString& path) const;

    void SetResponse(const QByteArray& raw) { SetResponses({raw}); }
    // One response per connection, in order; the last one serves every further connection.
    void SetResponses(const QList<QByteArray>& raws);
    void SetHang(bool hang) { hang_ = hang; }

    int RequestCount() const;
    QByteArray LastRequest() const;
    QByteArray LastBody() const;        // the body of the last request
    QString LastClientCertName() const; // CN of the last client certificate, if any

private:
    void Listen();
    void Serve();
    void Handle(int fd);
    bool ReadRequest(struct ConnectionIo& io, QByteArray& request);

    int listenFd_ = -1;
    quint16 port_ = 0;
    SSL_CTX* tls_ = nullptr;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hang_{false};
    mutable std::mutex lock_;
    QList<QByteArray> responses_;
    QByteArray lastRequest_;
    QString lastClientCert_;
    int requests_ = 0;
    std::thread thread_;
};
