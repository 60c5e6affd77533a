#pragma once

#include <QByteArray>
#include <QString>

class TIBDatabase;
class TIBTransaction;
class TStringList;

// Small administrative questions about the server and the open database. The probes trace
// their failures and report them through their result.

// The security database file of a server type and major version; empty when unknown.
QString SecurityFileName(int serverType, int major);

// Where the server's user database and the framework's own ("vexorsec.fdb" in the
// server's base folder, or where the lock service says) lie. A server that reports its
// user database gives that path; a framework database that cannot be opened with the user
// is given as empty. False when the server cannot be asked; other errors are raised after
// the outputs were emptied.
bool GetSecurityDatabases(const QString& DBName, const QString& User, const QString& Password,
                          QString& SecurityDB, QString& VexorSecDB, bool& UsesUserPw,
                          bool AskLockService);

// The user attachments of the database as user=address entries; their number, or -1 on
// failure. A null list raises.
int GetConnectedUsers(TIBDatabase* Database, TStringList* UserList);

bool GetDatabaseSize(TIBDatabase* Database, int& PageSize, int& Pages);

// Whether the transaction's database writes synchronously.
bool GetForcedWrites(TIBTransaction* Transaction);

// The parameter block StartDatabase attaches with: user, password, forced writes. A user
// or password longer than 255 bytes raises.
QByteArray StartDatabaseDPB(const QString& User, const QString& Password, bool ForcedWrites);
// Switches synchronous writes on or off; only SYSDBA may.
void StartDatabase(const QString& DBName, const QString& User, const QString& Password,
                   bool ForcedWrites);
