/*
 * Starts Xvfb, which picks a free display number itself and writes it as a line to standard
 * output, descriptor 1.
 */
#include "tests/support/xserver.h"

#include "tests/support/endprocess.h"

XServer::XServer() {
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!server_.waitForStarted(10000))
        return;
    // It prints the display's number once it takes clients.
    for (int i = 0; i < 200 && !server_.canReadLine(); ++i)
        server_.waitForReadyRead(100);
    // After 20 seconds without a line this is empty and so is the display's name; "99" becomes
    // ":99".
    const QByteArray number = server_.readLine().trimmed();
    if (!number.isEmpty())
        display_ = QLatin1Char(':') + QString::fromLatin1(number);
}

XServer::~XServer() {
    EndProcess(server_);
}
