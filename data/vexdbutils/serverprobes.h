#pragma once

#include <QString>

// What decides how a connection is built: facts about the loaded client library and the
// server's type and version as its services manager reports them.

// The client library's facts, read once per process by ReadIBClientInfo.
struct TIBClientInfo {
    QString LibraryName; // symbolic links resolved
    QString Version;
    qint64 Size = 0; // 0 until read
};

// Reads and traces the facts on the first call after a client library was loaded; without
// a loaded library nothing is kept and the next call tries again.
void ReadIBClientInfo();
const TIBClientInfo& IBClientInfo();
// Forgets the facts, so that the next call reads them again (tests).
void ResetIBClientInfo();

// Whether the client opens a bare database path in this process: the setting
// VEXOR_FB_EMBEDDED (1 or 0) when given, else whether the embedded engine
// (plugins/libEngine12.so) lies in the loaded client's Firebird root.
bool IsEmbeddedClient();

// Server types.
inline constexpr int stUnknown = 0;
inline constexpr int stInterBase = 1;
inline constexpr int stFirebird = 2;

// The server type from the implementation text the services manager gives.
int ServerTypeFromImplementation(const QString& implementation);

// What a version text such as "LI-V3.0.11.33637" says: the system of its platform code
// and the major and minor numbers. A text without "-" says nothing; a part that is not a
// number ends the reading and what was read stays.
struct TServerVersionParts {
    QString SystemName;
    int Major = 0;
    int Minor = 0;
};
TServerVersionParts ParseServerVersion(const QString& version);

// The outputs of GetServerTypeVersion. BaseLocation and SecurityDatabase are read only for
// SYSDBA (the server configuration needs an administrator).
struct TServerTypeVersion {
    int ServerType = stUnknown;
    QString Version;
    QString SystemName;
    int Major = 0;
    int Minor = 0;
    QString BaseLocation;
    QString SecurityDatabase; // the user database the server reports; empty when none
};

// Asks the services manager of the database's server (the local engine for a bare name on
// an embedded client). True when the version could be read; never raises: failures are
// traced.
bool GetServerTypeVersion(const QString& DBName, const QString& User, const QString& Password,
                          TServerTypeVersion& info);
