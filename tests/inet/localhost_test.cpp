/*
 * Checks the port, address and process helpers against the running machine: sockets are really
 * bound, the host's own interfaces are listed and a shell script is started. Several checks pair
 * the returned value with the text gathered by a TraceCapture, so the wording of the trace is
 * pinned down too. A capture has to exist before the call whose trace is read.
 */
#include "base/vexutils/execprogram.h"
#include "base/vexutils/localhost.h"

#include "inettestsupport.h"
#include "testpki.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

TEST(IsFreePort, TakenPortsAnswerFalseWithTheBindErrorTraced) {
    QTcpServer tcp;
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    const int port = tcp.serverPort();
    TraceCapture trace;
    // 6 and 17 are the IP protocol numbers of TCP and UDP. The listener still holds the port, so
    // the bind fails with 98, EADDRINUSE on Linux.
    EXPECT_FALSE(IsFreePort(port, 6));
    EXPECT_TRUE(trace.Text().contains(
        QStringLiteral("IsFreePort bind error for port %1 (98): ").arg(port)));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("...IsFreePort(%1): 0").arg(port)));

    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::Any, 0));
    EXPECT_FALSE(IsFreePort(udp.localPort(), 17));
    // Closing the listener is what turns the same question from false to true.
    tcp.close();
    EXPECT_TRUE(IsFreePort(port, 6));
}

TEST(IsFreePort, OtherProtocolsAnswerFalseWithoutASocket) {
    TraceCapture trace;
    EXPECT_FALSE(IsFreePort(40000, 1));
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("bind error")));
}

TEST(IsLocalIP, LoopbackNamesAnswerAtOnceAndOtherAddressesAreCompared) {
    TraceCapture trace;
    EXPECT_TRUE(IsLocalIP(QStringLiteral("LOCALHOST")));
    EXPECT_TRUE(IsLocalIP(QStringLiteral("::1")));
    EXPECT_FALSE(trace.Text().contains(QStringLiteral("Server-IP")));
    EXPECT_TRUE(IsLocalIP(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(IsLocalIP(QStringLiteral("192.0.2.77"))); // documentation range, never ours
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("...IsLocalIP: Server-IP: 192.0.2.77 / ")));
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) {
            EXPECT_TRUE(IsLocalIP(address.toString())) << address.toString().toStdString();
        }
    }
}

TEST(ExecProgram, StartsTheProgramWithItsArgumentsInItsFolder) {
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("args.sh"));
    // The script writes under another name and renames at the end, so out.txt only ever appears
    // complete. Using $PWD shows which folder it was started in.
    WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$PWD/out.tmp\"\n"
                      "mv \"$PWD/out.tmp\" \"$PWD/out.txt\"\n");
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QVariant parameters = QVariantList{QStringLiteral("uno"), QStringLiteral("dos tres")};
    EXPECT_EQ(ExecParametersText(parameters), QStringLiteral("uno \"dos tres\""));
    EXPECT_EQ(ExecParametersText(QStringLiteral("not a list")), QString());

    TraceCapture trace;
    ASSERT_TRUE(ExecProgram(QStringLiteral("args.sh"), dir.path(), parameters, true, true));
    EXPECT_TRUE(trace.Text().contains(
        QStringLiteral("ExecProgram(%1, %2/, uno \"dos tres\")").arg(script, dir.path())));
    QFile out(dir.filePath(QStringLiteral("out.txt")));
    // The script may still be running when ExecProgram returns, so its result is polled for up to
    // ten seconds; if it never appears, the open below fails the test.
    QElapsedTimer timer;
    timer.start();
    while (!out.exists() && timer.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("uno\ndos tres\n"));
}

TEST(ExecProgram, MissingProgramAnswersFalse) {
    EXPECT_FALSE(
        ExecProgram(QStringLiteral("/nonexistent/program"), QString(), QVariant(), false, false));
    EXPECT_FALSE(
        ExecProgram(QStringLiteral("no-such-program-here"), QString(), QVariant(), false, false));
}
