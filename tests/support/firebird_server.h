#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A Firebird server of the test's own (Debian's firebird3.0-server, run directly, never as
// the system service) on a loopback port, with a root folder of its own: firebird.conf,
// lock and temporary folders, and a security database holding SYSDBA/masterkey that is
// prepared beforehand through the embedded engine. Stopped when the object goes.
//
// Needs the embedded run of firebird_fixture.h (it is set up on first use). When the server
// cannot be prepared or does not answer, Started() is false and Problem() says why, so the
// test can skip.
class LocalFirebirdServer {
public:
    // On the given port; a free one when 0.
    explicit LocalFirebirdServer(quint16 port = 0);
    ~LocalFirebirdServer();
    LocalFirebirdServer(const LocalFirebirdServer&) = delete;
    LocalFirebirdServer& operator=(const LocalFirebirdServer&) = delete;

    bool Started() const { return started_; }
    const QString& Problem() const { return problem_; }
    quint16 Port() const { return port_; }
    // "127.0.0.1/<port>:" + path
    QString RemoteName(const QString& path) const;

private:
    void Prepare();
    void CreateSecurityDatabase() const;
    void Start();
    QProcessEnvironment Environment(const QString& lockFolder) const;

    QTemporaryDir dir_;
    QString root_;
    quint16 port_ = 0;
    QProcess server_;
    bool started_ = false;
    QString problem_;
};
