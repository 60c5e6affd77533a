#pragma once

#include <QString>

// Probes of this machine; they trace what they find and never raise.

// Whether a TCP (protocol 6) or UDP (17) port can be bound on every address of this
// machine; any other protocol number answers false.
bool IsFreePort(int Port, int Protocol);
// Whether the server name denotes this machine: localhost, a loopback address, or an
// address of this machine's host name or of one of its network interfaces.
bool IsLocalIP(const QString& ServerName);
