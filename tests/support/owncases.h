#pragma once

#include <QProcessEnvironment>
#include <QString>

// Runs cases of this test binary in a process of its own, with the environment: a case
// that could hang its process, or that needs another platform. True when it ends with 0
// within the time; what it printed lands in output. Killed past the time.
bool RunOwnCases(const QString& filter, const QProcessEnvironment& env, int timeoutMs,
                 QString& output);
