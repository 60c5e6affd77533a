#pragma once

#include "tests/support/xserver.h"

#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb) with a window manager (openbox) on it, both ended
// with the object: window frames, placement and stacking show only there. The test binary
// runs its cases for the display again on it (RunTests), where OnDisplay() holds.
class XDisplay {
public:
    XDisplay();
    ~XDisplay();
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    // ":N" once both run; empty when Xvfb or openbox is missing.
    const QString& Display() const { return display_; }
    // Runs this test binary on the display with the tests of the filter only; true when it
    // ends with 0. Its output lands in output.
    bool RunTests(const QString& filter, QString& output) const;

private:
    XServer server_;
    QProcess manager_; // ended before the server
    QString display_;
};

// This run is on such a display (the xcb platform).
bool OnDisplay();

// The body of a test that starts a display of its own and runs there the cases of the
// filter, which must be this many and all pass; skipped on the display itself.
void RunCasesOnADisplayOfTheirOwn(const QString& filter, int cases);
