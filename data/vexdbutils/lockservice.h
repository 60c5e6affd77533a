#pragma once

#include <QByteArray>
#include <QString>

// The client of the database lock service: a TCP companion on the database host that
// tells, before the database is opened, whether it is locked, and where the framework's
// own security database lies. One request per connection; the reply ends at ";".

// Where the service listens and how long a connect or a reply may take. One setting for
// the process; tests point it at their own peer.
struct TLockServiceSettings {
    quint16 Port = 15000;
    int WaitMs = 3000;
};
TLockServiceSettings& LockServiceSettings();

// The key of a lock-state request: the file name without its extension, from its fourth
// character on.
QString LockKey(const QString& fileName);
// "LOCK:" + key [";" + service unless gds_db] [";" + argument 2] [";" + cipher length],
// without the line end. A cipher length below 0 means no argument 3.
QString LockStateRequest(const QString& key, const QString& service, const QString& argument2,
                         int cipherLength);

// The lock state of the database: -2 locked for maintenance ("MTO"), -1 locked ("MAL"),
// 0 not locked (any other reply, or none in time), 1 not tested or not reachable (0
// instead of 1 for localhost). Argument 3 travels enciphered (CryptPw). Never raises.
int TestDB(const QString& DBName, const QString& Argument2 = QString(),
           const QString& Argument3 = QString());

// Asks the service where the framework's security database lies: Path is
// host/service:reply, empty for an empty or "ERROR" reply. True when the service could be
// reached. Never raises.
bool GetLockServiceSecDB(const QString& DBName, QString& Path);
