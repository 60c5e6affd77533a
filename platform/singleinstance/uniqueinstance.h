#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// One running instance per program, user and configuration: the first start listens on a
// local socket, later starts find it answering and end. Nothing is sent over it.
class TUniqueInstance : public QObject {
    Q_OBJECT

public:
    ~TUniqueInstance() override;

    // The socket's path: "tuniqueinstance_" + Identifier, the user id and a short hash of
    // ScopeFolder (so other users and other configurations never meet), in the temporary
    // folder, within the length a local socket's path may have.
    static QString ServerName(const QString& Identifier, const QString& ScopeFolder);

    // This instance's server, or null when another instance answers on the name. A socket
    // that refuses connection was left by a crashed run: it is removed and taken over. Starts
    // that race are serialised by a lock file beside the socket, so the later one finds the
    // earlier one answering. When the server cannot listen, the failure is traced and the
    // instance runs without it.
    static std::unique_ptr<TUniqueInstance> Start(const QString& Identifier,
                                                  const QString& ScopeFolder);

    bool Listening() const;
    QString FullServerName() const;

private:
    TUniqueInstance();
    void Listen(const QString& name);

    QLocalServer* server_;
};
