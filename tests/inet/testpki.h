#pragma once

#include <QByteArray>
#include <QString>

typedef struct ssl_ctx_st SSL_CTX;

// A throw-away certificate authority made at test time: a server certificate for
// 127.0.0.1/localhost and client certificates, all signed by it.
struct TestPki {
    QByteArray caPem;
    QByteArray serverCertPem;
    QByteArray serverKeyPem;

    static TestPki Create();
    // A PKCS#12 file (empty password) of a client certificate with that subject CN and,
    // when not empty, that friendly name.
    QByteArray ClientP12(const QString& commonName, const QString& friendlyName) const;
    // An OpenSSL context presents the server certificate, or trusts the authority.
    void UseServerIdentity(SSL_CTX* ctx) const;
    void TrustAuthority(SSL_CTX* ctx) const;

private:
    QByteArray caKeyPem_;
};

// Writes bytes to a file, creating its folder; fails the test when it cannot.
void WriteFile(const QString& path, const QByteArray& bytes);
