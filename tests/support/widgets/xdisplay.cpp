#include "tests/support/widgets/xdisplay.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

void End(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
}

// The first line the process prints, waited for at most 20 seconds.
QByteArray FirstLine(QProcess& process) {
    for (int i = 0; i < 200 && !process.canReadLine(); ++i)
        process.waitForReadyRead(100);
    return process.readLine().trimmed();
}

// Whether the process prints the line within 20 seconds (it may print others first).
bool Prints(QProcess& process, const QByteArray& line) {
    for (int i = 0; i < 200; ++i) {
        while (process.canReadLine())
            if (process.readLine().trimmed() == line)
                return true;
        process.waitForReadyRead(100);
    }
    return false;
}

} // namespace

XDisplay::XDisplay() {
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    if (!server_.waitForStarted(10000))
        return;
    // Xvfb prints the display's number once it takes clients, openbox runs its start-up
    // command once it manages the screen.
    const QByteArray number = FirstLine(server_);
    if (number.isEmpty())
        return;
    const QString display = QLatin1Char(':') + QString::fromLatin1(number);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    manager_.setProcessEnvironment(env);
    manager_.start(QStringLiteral("openbox"),
                   {QStringLiteral("--startup"), QStringLiteral("echo managing")});
    if (manager_.waitForStarted(10000) && Prints(manager_, "managing"))
        display_ = display;
}

XDisplay::~XDisplay() {
    End(manager_);
    End(server_);
}

bool XDisplay::RunTests(const QString& filter, QString& output) const {
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = run.waitForFinished(300000);
    output = QString::fromUtf8(run.readAll());
    if (!ended) {
        run.kill();
        run.waitForFinished();
        return false;
    }
    return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

bool OnDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}
