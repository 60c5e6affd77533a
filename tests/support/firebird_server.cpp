/*
 * Runs a private Firebird server process for a test. The constructor drives the work in a fixed
 * order: a root folder is filled with links, copied files and a configuration, isql creates the
 * security database there, and the server is launched and polled until its port accepts a
 * connection. Failures travel as exceptions thrown by the steps, and the constructor turns them
 * into problem_ with started_ left false. The first step settles root_ and port_, which the later
 * ones rely on.
 */
#include "tests/support/firebird_server.h"

#include "base/exception.h"
#include "tests/support/endprocess.h"
#include "tests/support/firebird_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 30000;
constexpr int kIsqlTimeoutMs = 120000;
const char* const kServerProgram = "/usr/sbin/firebird";

void Require(bool ok, const QString& what) {
    if (!ok)
        throw Exception(what);
}

// Listening without naming a port lets the system choose one. The probe gives it up on return, so
// the number is handed on without being reserved.
quint16 FreeLoopbackPort() {
    QTcpServer probe;
    Require(probe.listen(QHostAddress::LocalHost), QStringLiteral("no free loopback port"));
    return probe.serverPort();
}

void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    // A short or failed write ends in the same exception as a failed open. Leaving the function
    // closes the file, which flushes the text before a process reads it.
    Require(file.open(QIODevice::WriteOnly) && file.write(text) == text.size(),
            QStringLiteral("cannot write ") + path);
}

// The embedded run's links (plugins, messages) and character sets, for the server's root.
void ShareSystemFiles(const QString& run, const QString& root) {
    for (const char* name : {"plugins", "firebird.msg"}) {
        const QFileInfo entry(run + QLatin1Char('/') + QLatin1String(name));
        // An entry that is not a symbolic link is passed over without an error. The new link names
        // the final target, so it does not lead through the run folder.
        if (entry.isSymLink())
            Require(
                QFile::link(entry.symLinkTarget(), root + QLatin1Char('/') + QLatin1String(name)),
                QStringLiteral("cannot link ") + QLatin1String(name));
    }
    Require(QDir(root).mkdir(QStringLiteral("intl")), QStringLiteral("cannot make intl"));
    const QDir intl(run + QStringLiteral("/intl"));
    for (const QString& file : intl.entryList(QDir::Files))
        Require(QFile::copy(intl.filePath(file), root + QStringLiteral("/intl/") + file),
                QStringLiteral("cannot copy ") + file);
}

} // namespace

LocalFirebirdServer::LocalFirebirdServer(quint16 port)
    : dir_(QDir::tempPath() + QStringLiteral("/vex-fbserver-XXXXXX")), port_(port) {
    // Catching here lets construction finish, so the destructor still runs and ends a server that
    // was launched but never answered.
    try {
        Require(QFileInfo(QString::fromLatin1(kServerProgram)).isExecutable(),
                QStringLiteral("firebird3.0-server is not installed (no %1)")
                    .arg(QString::fromLatin1(kServerProgram)));
        Prepare();
        CreateSecurityDatabase();
        Start();
        started_ = true;
    } catch (const Exception& e) {
        problem_ = e.Message();
    }
}

LocalFirebirdServer::~LocalFirebirdServer() {
    // The body runs before the members are destroyed, and dir_, declared first, is destroyed last,
    // so the folder outlasts the process object.
    EndProcess(server_, 10000);
}

QString LocalFirebirdServer::RemoteName(const QString& path) const {
    return QStringLiteral("127.0.0.1/%1:%2").arg(port_).arg(path);
}

void LocalFirebirdServer::Prepare() {
    Require(dir_.isValid(), QStringLiteral("no temporary folder"));
    root_ = dir_.path();
    const QString run = EmbeddedFirebird::Instance().RunFolder();
    // The setup run of isql and the server each get a lock folder of their own, so the embedded
    // engine's lock files stay apart from the server's.
    for (const char* sub : {"lock", "lock-setup", "tmp"})
        Require(QDir(root_).mkdir(QLatin1String(sub)), QStringLiteral("cannot make a folder"));
    ShareSystemFiles(run, root_);
    // The port must be fixed before the configuration is composed, since the file, the probe in
    // Start and RemoteName all have to carry the same number.
    if (port_ == 0)
        port_ = FreeLoopbackPort();
    const QByteArray conf = "# Written by the test support for one server.\n"
                            "RemoteServicePort = " +
                            QByteArray::number(port_) +
                            "\n"
                            "RemoteBindAddress = 127.0.0.1\n"
                            "ServerMode = Super\n"
                            "Providers = Remote, Engine12, Loopback\n"
                            "AuthServer = Srp\n"
                            "UserManager = Srp\n"
                            "SecurityDatabase = " +
                            QFile::encodeName(root_) + "/security3.fdb\n";
    WriteText(root_ + QStringLiteral("/firebird.conf"), conf);
}

// Needs root_, so Prepare must have run. The remaining variables are inherited from the test
// process.
QProcessEnvironment LocalFirebirdServer::Environment(const QString& lockFolder) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root_);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root_ + QLatin1Char('/') + lockFolder);
    env.insert(QStringLiteral("FIREBIRD_TMP"), root_ + QStringLiteral("/tmp"));
    return env;
}

// The security database, made through the embedded engine under the server's root, with
// SYSDBA's password set through the Srp user manager.
void LocalFirebirdServer::CreateSecurityDatabase() const {
    const QString path = root_ + QStringLiteral("/security3.fdb");
    QProcess isql;
    isql.setProcessEnvironment(Environment(QStringLiteral("lock-setup")));
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(EmbeddedFirebird::Instance().IsqlProgram(),
               {QStringLiteral("-b"), QStringLiteral("-q"), QStringLiteral("-user"),
                QStringLiteral("SYSDBA")});
    Require(isql.waitForStarted(kIsqlTimeoutMs), QStringLiteral("isql-fb did not start"));
    isql.write("CREATE DATABASE '" + QFile::encodeName(path) +
               "';\n"
               "CREATE USER SYSDBA PASSWORD 'masterkey' USING PLUGIN Srp;\n"
               "COMMIT;\n");
    // Closing the input tells isql that the script is over. Without it isql would wait for more
    // statements until the time ran out.
    isql.closeWriteChannel();
    const bool finished = isql.waitForFinished(kIsqlTimeoutMs);
    const QString output = QString::fromUtf8(isql.readAll());
    // The exit code counts only once the process has finished. With -b a failing statement makes
    // isql stop and exit with an error, and the merged channels put its message into the
    // exception.
    Require(finished && isql.exitCode() == 0,
            QStringLiteral("cannot make the security database: ") + output);
}

void LocalFirebirdServer::Start() {
    server_.setProcessEnvironment(Environment(QStringLiteral("lock")));
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.start(QString::fromLatin1(kServerProgram), {});
    Require(server_.waitForStarted(kStartTimeoutMs),
            QStringLiteral("the server did not start: ") + server_.errorString());
    // The clock starts after the launch has succeeded, so the two waits add up. It is read between
    // passes, and one pass may take about 600 ms, so the loop can end slightly late.
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        // Checked on each pass so that a server that has ended is reported with its own output at
        // once, instead of after the whole timeout.
        if (server_.state() == QProcess::NotRunning)
            throw Exception(QStringLiteral("the server ended at once: ") +
                            QString::fromUtf8(server_.readAll()));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port_);
        if (probe.waitForConnected(500))
            return;
        QThread::msleep(100);
    }
    throw Exception(QStringLiteral("the server does not answer on port %1").arg(port_));
}
