#pragma once

#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <ibase.h>

// Reaching a database without a form: the name split into its parts, the trio of
// connection, transaction and query made (or completed) and freed again, and the
// client's status vector raised as the access layer's error.

// host[/service]:path, or a bare path. True when the name has no host ("localhost" is
// given); the service is "gds_db" when none is named; the folder is "." when the path has
// no separator ("/" counts before "\").
bool SplitDatabaseName(const QString& name, QString& host, QString& service, QString& folder,
                       QString& fileName, QString& path);

// The choices CreateDBComponents makes, apart from any database.
// The name as the client opens it: a bare name kept for an embedded client, otherwise
// host/service:path ("localhost/gds_db:" + path for a bare name).
QString DBConnectionString(const QString& name, bool embedded);
// The DPB lines: user, password, the role when given, and "lc_ctype=WIN1252" for Firebird
// 2.5 and later.
QStringList DBConnectionParams(const QString& user, const QString& password, const QString& role,
                               int serverType, int major, int minor);
// The TPB lines of a read-only or read-write, snapshot or read-committed transaction.
QStringList DBTransactionParams(bool readWrite, bool snapshot);

// Raises EIBError "message : lines" with the vector's SQL code and error code when the
// vector holds an error; returns otherwise.
void RaiseStatusError(const QString& message, const ISC_STATUS* status);

// Fills the missing pieces of the trio, connecting and starting as asked. Given objects
// are used as they are (only a given query's missing database/transaction link is set);
// created ones have no owner and belong to the caller. On failure what this call created
// is freed, its variables are null again, and the error propagates. With a connection tag,
// a database connected here records it through Z_SET_CONEXION when the procedure exists.
// True when the transaction was active on entry.
bool CreateDBComponents(const QString& dbName, const QString& user, const QString& role,
                        const QString& password, TIBDatabase*& database,
                        TIBTransaction*& transaction, TIBQuery*& query, bool start, bool readWrite,
                        bool snapshot, const QString& connectionTag = {});

// Ends what the object has open as its class requires (services detach, databases
// disconnect, transactions roll back, an open SELECT query closes), swallowing errors;
// anything else is left as it is.
void CloseDBComponent(QObject* object) noexcept;

// Closes, frees and nulls the variable; null is accepted.
template <class T> void FreeDBComponent(T*& object) noexcept {
    if (!object)
        return;
    CloseDBComponent(object);
    delete object;
    object = nullptr;
}

// The variables of a trio that CreateDBComponents fills, freed at scope exit in the order
// query, transaction, database. Leave a variable null for an object the caller owns.
class DBComponentsScope {
public:
    DBComponentsScope() = default;
    ~DBComponentsScope() {
        FreeDBComponent(Query);
        FreeDBComponent(Transaction);
        FreeDBComponent(Database);
    }
    DBComponentsScope(const DBComponentsScope&) = delete;
    DBComponentsScope& operator=(const DBComponentsScope&) = delete;

    TIBDatabase* Database = nullptr;
    TIBTransaction* Transaction = nullptr;
    TIBQuery* Query = nullptr;
};

// Whether the stored procedure exists (packaged ones excepted). The name is compared as
// the catalogue stores it. Raises "WRONG_PARAMETER" without a database.
bool ProcedureExists(TIBDatabase* Database, const QString& Name);
