/*
 * Runs system programs for the tests, finds Python and points the certificate store at a scoped
 * directory. Proxy variables are cleared during static initialisation, before main.
 */
#include "inettestsupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The test servers live on loopback: no proxy of the machine may stand in between.
const bool kNoProxy = [] {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "ftp_proxy", "FTP_PROXY"})
        qunsetenv(name);
    return true;
}();

} // namespace

QByteArray RunTool(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    // Failures are recorded in the running test, and the caller gets an empty array instead of an
    // exception.
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return QByteArray();
    }
    process.write(input);
    // Closing the channel signals the end of input; a tool that reads to the end would otherwise
    // wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

QString Python() {
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo(debian).isExecutable() ? debian : QStringLiteral("python3");
}

CertStoreScope::CertStoreScope() {
    qputenv("VEXOR_CERT_STORE", dir_.path().toUtf8());
}

CertStoreScope::~CertStoreScope() {
    // The variable is removed, not restored, so these scopes must not be nested.
    qunsetenv("VEXOR_CERT_STORE");
}
