#pragma once

#include <QProcess>

// Ends the process: asked first, killed when it has not ended within the patience.
inline void EndProcess(QProcess& process, int patienceMs = 5000) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(patienceMs)) {
        process.kill();
        process.waitForFinished();
    }
}
