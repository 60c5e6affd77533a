#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb, one 1024x768 screen, no TCP), ended with the object.
// It does not reset when its last client leaves: a client that connected during the reset (the
// program started right after a look with xdotool) was refused, now and then.
class XServer {
public:
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N" once it takes clients; empty when Xvfb is missing or did not start.
    const QString& Display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};
