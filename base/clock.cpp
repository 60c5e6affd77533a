/*
 * Keeps the program's replaceable clock behind a mutex; without a replacement, the system's local
 * date and time are relabelled as UTC, digits unchanged.
 */
#include "base/clock.h"

#include <QMutex>

namespace {
QMutex clockLock;
ClockFunction& Clock() {
    static ClockFunction clock;
    return clock;
}
} // namespace

void SetClock(ClockFunction clock) {
    QMutexLocker lock(&clockLock);
    Clock() = std::move(clock);
}

QDateTime CurrentDateTime() {
    {
        QMutexLocker lock(&clockLock);
        // The replacement runs with the lock held, so it must not call SetClock or
        // CurrentDateTime: QMutex is not recursive.
        if (Clock())
            return Clock()();
    }
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}
