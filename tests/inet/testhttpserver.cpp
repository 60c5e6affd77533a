/*
 * A small blocking HTTP server on plain sockets, with OpenSSL on top when a PKI is given. The
 * constructors bind the port and start one thread, which accepts a connection, reads its request,
 * records it and writes back the prepared bytes unchanged, so the test decides on status, headers
 * and body. What the two threads share is guarded by lock_ or atomic.
 */
#include "testhttpserver.h"

#include "testpki.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <QRegularExpression>

#include <chrono>
#include <stdexcept>

// Reads and writes one connection, through TLS when there is a session.
struct ConnectionIo {
    // Borrowed, like the session: Serve closes the descriptor and Handle frees the session.
    int fd = -1;
    SSL* ssl = nullptr;

    qint64 Read(char* buffer, int size) {
        return ssl ? SSL_read(ssl, buffer, size) : ::recv(fd, buffer, size, 0);
    }
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL keeps a client that has
    // already gone from ending the test program with SIGPIPE; on an error the rest is dropped.
    void WriteAll(const QByteArray& bytes) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const int chunk = static_cast<int>(bytes.size() - done);
            const qint64 n = ssl ? SSL_write(ssl, bytes.constData() + done, chunk)
                                 : ::send(fd, bytes.constData() + done, chunk, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            done += n;
        }
    }
};

namespace {

// The line break in the pattern ties the match to the start of a header line. Without the header
// the body length is 0.
qint64 ContentLength(const QByteArray& head) {
    static const QRegularExpression re(QStringLiteral("\\r\\ncontent-length:\\s*(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(QString::fromLatin1(head));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

TestHttpServer::TestHttpServer() {
    // Listening comes first, so the port is known when the constructor returns and a failure
    // throws before there is a thread to join.
    Listen();
    thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::TestHttpServer(const TestPki& pki, bool requireClientCert) {
    tls_ = SSL_CTX_new(TLS_server_method());
    pki.UseServerIdentity(tls_);
    if (requireClientCert) {
        pki.TrustAuthority(tls_);
        SSL_CTX_set_verify(tls_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    Listen();
    thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
    // The thread uses the listening socket and the TLS context, so both are released only after
    // the join.
    stop_ = true;
    thread_.join();
    ::close(listenFd_);
    if (tls_)
        SSL_CTX_free(tls_);
}

QString TestHttpServer::Url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(tls_ ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_)
        .arg(path);
}

void TestHttpServer::Listen() {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the zeroed address is 0, so the system picks a free one and getsockname reads it
    // back.
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test server cannot listen");
    port_ = ntohs(address.sin_port);
}

void TestHttpServer::SetResponses(const QList<QByteArray>& raws) {
    std::lock_guard<std::mutex> guard(lock_);
    responses_ = raws;
}

int TestHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

QByteArray TestHttpServer::LastRequest() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastRequest_;
}

QByteArray TestHttpServer::LastBody() const {
    const QByteArray request = LastRequest();
    const qsizetype end = request.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : request.mid(end + 4);
}

QString TestHttpServer::LastClientCertName() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastClientCert_;
}

void TestHttpServer::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 50 ms limit lets the loop notice stop_; a plain accept would block and the
        // destructor's join with it.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Keeps a silent client from holding the only thread for good.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        Handle(fd);
        ::close(fd);
    }
}

bool TestHttpServer::ReadRequest(ConnectionIo& io, QByteArray& request) {
    char buffer[4096];
    qsizetype headEnd = -1;
    while (headEnd < 0) {
        const qint64 n = io.Read(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        request.append(buffer, n);
        // Searches everything received so far, because the blank line may be split between two
        // reads.
        headEnd = request.indexOf("\r\n\r\n");
    }
    // With the header end at 40 and a Content-Length of 5, 40 + 4 + 5 = 49 bytes are wanted; body
    // bytes that came with the headers already count.
    const qint64 wanted = headEnd + 4 + ContentLength(request.left(headEnd + 2));
    while (request.size() < wanted) {
        const qint64 n = io.Read(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        request.append(buffer, n);
    }
    return true;
}

void TestHttpServer::Handle(int fd) {
    ConnectionIo io{fd, nullptr};
    QString clientCert;
    if (tls_) {
        io.ssl = SSL_new(tls_);
        SSL_set_fd(io.ssl, fd);
        // A failed handshake is not recorded, so RequestCount stays unchanged. The error queue is
        // cleared so that old errors do not disturb later TLS calls on this thread.
        if (SSL_accept(io.ssl) != 1) {
            ERR_clear_error();
            SSL_free(io.ssl);
            return;
        }
        if (X509* peer = SSL_get1_peer_certificate(io.ssl)) {
            char name[256] = {};
            X509_NAME_get_text_by_NID(X509_get_subject_name(peer), NID_commonName, name,
                                      sizeof name);
            clientCert = QString::fromUtf8(name);
            X509_free(peer);
        }
    }
    QByteArray request;
    const bool complete = ReadRequest(io, request);
    QByteArray response;
    {
        // Recorded before the reply is sent, so a client that has its answer can rely on finding
        // its request here. Incomplete requests count too and use up a response.
        std::lock_guard<std::mutex> guard(lock_);
        ++requests_;
        lastRequest_ = request;
        lastClientCert_ = clientCert;
        // From A, B the first connection takes A and the later ones all get B. An empty list gives
        // empty bytes.
        response = responses_.size() > 1 ? responses_.takeFirst() : responses_.value(0);
    }
    if (complete) {
        // The lock is already released, so the test can read the recorded request while the client
        // is kept waiting.
        while (hang_ && !stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        io.WriteAll(response);
    }
    if (io.ssl) {
        SSL_shutdown(io.ssl);
        SSL_free(io.ssl);
    }
}
