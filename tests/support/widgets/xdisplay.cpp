/*
 * Starts a window manager on a private X server and reruns chosen cases of the test binary there.
 * The display's name is published only once the manager has reported in, so an empty name tells
 * the caller to skip.
 */
#include "tests/support/widgets/xdisplay.h"

#include "tests/support/endprocess.h"
#include "tests/support/owncases.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace {

// Whether the process prints the line within 20 seconds (it may print others first).
bool Prints(QProcess& process, const QByteArray& line) {
    // At most 200 waits of 100 ms make up the 20 seconds. Whole lines are drained before each
    // wait, so a half-received line stays buffered until its end arrives.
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
    if (server_.Display().isEmpty())
        return;
    // Openbox runs its start-up command once it manages the screen.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), server_.Display());
    manager_.setProcessEnvironment(env);
    manager_.start(QStringLiteral("openbox"),
                   {QStringLiteral("--startup"), QStringLiteral("echo managing")});
    if (manager_.waitForStarted(10000) && Prints(manager_, "managing"))
        display_ = server_.Display();
}

XDisplay::~XDisplay() {
    EndProcess(manager_);
}

bool XDisplay::RunTests(const QString& filter, QString& output) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return RunOwnCases(filter, env, 300000, output);
}

bool OnDisplay() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

void RunCasesOnADisplayOfTheirOwn(const QString& filter, int cases) {
    if (OnDisplay())
        GTEST_SKIP() << "already on the display";
    const XDisplay x;
    if (x.Display().isEmpty())
        GTEST_SKIP() << "Xvfb or openbox is missing";
    QString output;
    EXPECT_TRUE(x.RunTests(filter, output)) << output.toStdString();
    // For 3 cases the text sought is "[  PASSED  ] 3 tests."; the exit code alone would not show
    // that the filter matched fewer cases or that some were skipped.
    const QString passed = QStringLiteral("[  PASSED  ] %1 tests.").arg(cases);
    EXPECT_TRUE(output.contains(passed)) << output.toStdString();
}
