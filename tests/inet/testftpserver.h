#pragma once

#include <QProcess>
#include <QString>

struct TestPki;

// An FTP server (Debian's pyftpdlib) on 127.0.0.1 and a free port, serving a folder to one
// user; with a PKI it demands explicit TLS on the control and data connections. Stopped by
// its destructor.
class TestFtpServer {
public:
    TestFtpServer(const QString& root, const QString& user, const QString& password,
                  const TestPki* pki = nullptr);
    ~TestFtpServer();

    bool Started() const { return port_ > 0; }
    quint16 Port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};
