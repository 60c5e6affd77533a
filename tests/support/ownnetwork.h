#pragma once

#include <QString>

#include <functional>

// Runs work on a thread of its own inside a network namespace of its own whose loopback is
// up, so that a stand-in may listen on a fixed port (the lock service's 15000) without
// meeting the machine's. Servers and processes started from that thread share the
// namespace. Gives an empty text when the work ran, otherwise why the namespace could not
// be made (it needs CAP_SYS_ADMIN: the tests run as root here), and the work did not run.
QString RunInOwnNetwork(const std::function<void()>& work);
