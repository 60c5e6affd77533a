/*
 * Starts the running test binary again as a child process with a gtest filter and judges it by how
 * it ends.
 */
#include "tests/support/owncases.h"

#include <QCoreApplication>
#include <QProcess>

bool RunOwnCases(const QString& filter, const QProcessEnvironment& env, int timeoutMs,
                 QString& output) {
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = run.waitForFinished(timeoutMs);
    if (!ended) {
        run.kill();
        // Waits for the killed child to end, so that what it printed can then be read.
        run.waitForFinished();
    }
    output = QString::fromUtf8(run.readAll());
    return ended && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}
