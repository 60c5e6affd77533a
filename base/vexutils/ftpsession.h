#pragma once

#include "base/curleasy.h"
#include "base/vexutils/serverdata.h"

#include <QByteArray>
#include <QString>

// One logged-in FTP or FTPS control connection, kept open between the steps of a fetch.
// Folders and files are relative to the login folder unless they start with "/".
class TFtpSession : public TServerConnection {
public:
    // ImplicitTls speaks TLS from the start; otherwise TryTls upgrades the connection when
    // the server offers it. The server's certificate is verified either way.
    TFtpSession(const QString& host, int port, const QString& userName, const QString& password,
                bool implicitTls, bool tryTls);

    bool Login();
    bool ChangeDir(const QString& folder);
    // The size the server reports for the file of the current folder; -1 when none.
    qint64 FileSize(const QString& fileName);
    bool Retrieve(const QString& fileName, QByteArray& data);

    // The last failure: libcurl's code and text, and the server's last full reply.
    int ErrorCode() const { return errorCode_; }
    const QString& ErrorDescription() const { return errorDescription_; }
    const QString& FullResult() const { return lastReply_; }

private:
    bool Run(const QString& path, bool noBody, QByteArray* data);
    // The path of a file of the current folder.
    QString PathOf(const QString& fileName) const;
    QString UrlOf(const QString& path) const;
    static size_t OnReply(char* data, size_t size, size_t count, void* self);
    static size_t OnData(char* data, size_t size, size_t count, void* target);

    CurlEasy easy_;
    QString base_;
    QString folder_;
    QString pendingReply_;
    QString lastReply_;
    int errorCode_ = 0;
    QString errorDescription_;
};
