/*
 * Runs the FTP server as a child Python process whose script is held in a string here. The
 * constructor passes the folder, the user and any certificate files as arguments, then waits for
 * the one line the script prints, its port number. The destructor kills the process.
 */
#include "testftpserver.h"

#include "inettestsupport.h"
#include "testpki.h"

#include <QDir>

namespace {

// With -c, argv[0] is "-c" itself, so the folder is argv[1] and more than four entries mean TLS.
// The port must be printed and flushed before serve_forever, which does not return.
const char* const kServer = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, password = sys.argv[1:4]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
handler = FTPHandler
if len(sys.argv) > 4:
    from pyftpdlib.handlers import TLS_FTPHandler
    handler = TLS_FTPHandler
    handler.certfile = sys.argv[4]
    handler.keyfile = sys.argv[5]
    handler.tls_control_required = True
    handler.tls_data_required = True
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
print(server.socket.getsockname()[1], flush=True)
server.serve_forever()
)";

} // namespace

TestFtpServer::TestFtpServer(const QString& root, const QString& user, const QString& password,
                             const TestPki* pki) {
    QStringList arguments = {QStringLiteral("-c"), QString::fromUtf8(kServer), root, user,
                             password};
    if (pki) {
        // Kept beside the served folder, so the key never shows up in a listing.
        const QString cert = root + QStringLiteral("/../server.pem");
        const QString key = root + QStringLiteral("/../server.key");
        WriteFile(cert, pki->serverCertPem);
        WriteFile(key, pki->serverKeyPem);
        arguments << QDir::cleanPath(cert) << QDir::cleanPath(key);
    }
    process_.setStandardErrorFile(QProcess::nullDevice()); // its log would fill the pipe
    process_.start(Python(), arguments);
    if (!process_.waitForStarted(10000))
        return;
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    // Without a line this parses to 0, which makes Started() false.
    port_ = static_cast<quint16>(process_.readLine().trimmed().toUInt());
}

TestFtpServer::~TestFtpServer() {
    process_.kill();
    process_.waitForFinished(5000);
}
