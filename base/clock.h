#pragma once

#include <QDateTime>

#include <functional>

// The one clock of the program: local wall-clock time as a naive QDateTime (Qt::UTC spec).
// Tests replace it with a fixed or stepping clock; an empty function restores the system's.
using ClockFunction = std::function<QDateTime()>;
void SetClock(ClockFunction clock);
QDateTime CurrentDateTime();
