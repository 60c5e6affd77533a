/*
 * Turns a database name, login and server version into connection settings, and assembles a
 * database, transaction and query that work together. CreateDBComponents builds them in that
 * order, because the transaction needs the database and the query needs both; cleanup runs the
 * other way. ProcedureExists uses CreateDBComponents for its own query, and CreateDBComponents
 * calls ProcedureExists when it has a connection tag to record. That inner call passes no tag, so
 * the recursion stops there.
 */
#include "data/vexdbutils/connection.h"

#include "base/codepages.h"
#include "base/format.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexdbutils/serverprobes.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBServices.h"
#include "fbaccess/transactionscope.h"
#include "platform/dataset/TParams.h"

namespace {

// What one call of CreateDBComponents made, so that a failure frees exactly that.
struct CreatedHere {
    // A flag is raised only after its step has succeeded, so a step that throws is not undone. The
    // connected flag decides whether the tag is recorded and plays no part in cleanup.
    bool database = false;
    bool connected = false;
    bool transaction = false;
    bool query = false;
};

// The server is probed before the database object exists, because the parameter lines depend on
// its type and version. The result is not yet connected and belongs to the caller.
TIBDatabase* NewDatabase(const QString& dbName, const QString& user, const QString& role,
                         const QString& password) {
    QString host, service, folder, fileName, path;
    const bool local = SplitDatabaseName(dbName, host, service, folder, fileName, path);
    const QString connection = DBConnectionString(dbName, local && IsEmbeddedClient());
    TServerTypeVersion server;
    GetServerTypeVersion(connection, user, password, server);
    auto* database = new TIBDatabase();
    database->SetDatabaseName(connection);
    Trace(tlAll, QStringLiteral("CreateDBComponents new.DB(") + connection + QLatin1Char(')'));
    database->LoginPrompt = false;
    database->Params()->Clear();
    // This function takes role before password, DBConnectionParams password before role. All are
    // QString, so a swap would compile unnoticed.
    database->Params()->AddStrings(
        DBConnectionParams(user, password, role, server.ServerType, server.Major, server.Minor));
    return database;
}

TIBTransaction* NewTransaction(TIBDatabase* database, bool readWrite, bool snapshot) {
    auto* transaction = new TIBTransaction();
    transaction->Params()->Clear();
    transaction->Params()->AddStrings(DBTransactionParams(readWrite, snapshot));
    transaction->SetDefaultDatabase(database);
    return transaction;
}

} // namespace

// The outputs are cleared before name is read, so name must not be the same variable as one of
// them. For example, srv/3051:/data/a.fdb gives host srv, service 3051, folder /data and file
// a.fdb.
bool SplitDatabaseName(const QString& name, QString& host, QString& service, QString& folder,
                       QString& fileName, QString& path) {
    host.clear();
    service.clear();
    folder.clear();
    fileName.clear();
    path.clear();
    bool result = false;
    // A colon at the second character is a drive letter, not a host's end.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    // Positions -1, 0 and 1 all count as no host, so C:\db\a.fdb stays whole as the path.
    if (colon > 1) {
        host = name.left(colon);
        path = name.mid(colon + 1);
    } else {
        host = QStringLiteral("localhost");
        path = name;
        result = true;
    }
    const qsizetype slash = host.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        service = QStringLiteral("gds_db");
    } else {
        service = host.mid(slash + 1);
        host = host.left(slash);
    }
    // The backslash is tried only when the path has no forward slash: C:/db\a.fdb splits into
    // folder C: and file db\a.fdb.
    qsizetype separator = path.lastIndexOf(QLatin1Char('/'));
    if (separator < 0)
        separator = path.lastIndexOf(QLatin1Char('\\'));
    if (separator < 0) {
        folder = QStringLiteral(".");
        fileName = path;
    } else {
        folder = path.left(separator);
        fileName = path.mid(separator + 1);
    }
    return result;
}

QString DBConnectionString(const QString& name, bool embedded) {
    QString host, service, folder, fileName, path;
    if (SplitDatabaseName(name, host, service, folder, fileName, path) && embedded)
        return name;
    return host + QLatin1Char('/') + service + QLatin1Char(':') + path;
}

QStringList DBConnectionParams(const QString& user, const QString& password, const QString& role,
                               int serverType, int major, int minor) {
    QStringList lines{QStringLiteral("user_name=") + user, QStringLiteral("password=") + password};
    if (!role.isEmpty())
        lines << QStringLiteral("sql_role_name=") + role;
    // Version 2.1 fails both tests, 2.5 passes the second and 3.0 the first, whatever its minor
    // number.
    if (serverType == stFirebird && (major > 2 || (major == 2 && minor >= 5)))
        lines << QStringLiteral("lc_ctype=WIN1252");
    return lines;
}

QStringList DBTransactionParams(bool readWrite, bool snapshot) {
    QStringList lines;
    // Read-write needs no line, being the server's default access mode. With nowait, a lock
    // conflict fails at once instead of blocking the caller.
    if (!readWrite)
        lines << QStringLiteral("read");
    lines << QStringLiteral("nowait");
    if (snapshot)
        lines << QStringLiteral("concurrency");
    else
        lines << QStringLiteral("rec_version") << QStringLiteral("read_committed");
    return lines;
}

void RaiseStatusError(const QString& message, const ISC_STATUS* status) {
    // A vector reports an error only when it starts with 1, the mark of an error code, and the
    // code after it is not zero.
    if (status[0] != 1 || status[1] == 0)
        return;
    const int errorCode = static_cast<int>(status[1]);
    QString text;
    // Each line starts with its own line break, so message X with lines a and b reads "X : ", then
    // " -a" and " -b" on lines of their own.
    for (const QByteArray& line : InterpretStatusLines(status))
        text += QStringLiteral("\r\n -") + DecodeText(line, 1252);
    const int sqlCode = IBClient().isc_sqlcode(status);
    throw EIBError(sqlCode, errorCode,
                   Format(QStringLiteral("%s : %s"), QVariantList{message, text}));
}

bool CreateDBComponents(const QString& dbName, const QString& user, const QString& role,
                        const QString& password, TIBDatabase*& database,
                        TIBTransaction*& transaction, TIBQuery*& query, bool start, bool readWrite,
                        bool snapshot, const QString& connectionTag) {
    CreatedHere created;
    bool result = false;
    try {
        if (!database) {
            database = NewDatabase(dbName, user, role, password);
            created.database = true;
        }
        // A given database that is closed is connected too; name and login matter only when the
        // database is made here.
        if (!database->Connected()) {
            database->SetConnected(true);
            created.connected = true;
        }
        if (!transaction) {
            transaction = NewTransaction(database, readWrite, snapshot);
            created.transaction = true;
        }
        // A database given by the caller keeps its own default transaction.
        if (created.database)
            database->SetDefaultTransaction(transaction);
        // True comes only from a transaction that was already running; one started here leaves the
        // result false, so the caller can tell who has to end it.
        if (transaction->InTransaction())
            result = true;
        else if (start)
            transaction->SetActive(true);
        if (!query) {
            query = new TIBQuery();
            created.query = true;
        }
        // When either link is missing both are set, so that query, transaction and database belong
        // together.
        if (!query->Database() || !query->Transaction()) {
            query->SetDatabase(database);
            query->SetTransaction(transaction);
        }
        // The tag is recorded once per connection, so a database that was already connected is
        // skipped even when a tag is given.
        if (created.connected && !connectionTag.isEmpty() &&
            ProcedureExists(database, QStringLiteral("Z_SET_CONEXION")))
            ExecuteProcedure(database->InternalTransaction(), QStringLiteral("Z_SET_CONEXION"),
                             QVariantList{connectionTag, Null(), Null(), Null(), Null(), Null()},
                             true);
    } catch (...) {
        // Dependents go first: the query uses the transaction, and the transaction uses the
        // database. FreeDBComponent is noexcept, so the error rethrown below is the original one.
        if (created.query)
            FreeDBComponent(query);
        if (created.transaction)
            FreeDBComponent(transaction);
        if (created.database)
            FreeDBComponent(database);
        throw;
    }
    return result;
}

void CloseDBComponent(QObject* object) noexcept {
    // Errors stop here because FreeDBComponent still has to delete the object after this returns,
    // also during the cleanup of another failure.
    try {
        if (auto* service = qobject_cast<TIBCustomService*>(object)) {
            if (service->Active())
                service->SetActive(false);
        } else if (auto* database = qobject_cast<TIBDatabase*>(object)) {
            if (database->Connected())
                database->SetConnected(false);
        } else if (auto* transaction = qobject_cast<TIBTransaction*>(object)) {
            if (transaction->InTransaction())
                transaction->Rollback();
        } else if (auto* query = qobject_cast<TIBQuery*>(object)) {
            if (query->QSelect()->SQLType() == sstSelect && query->Active())
                query->Close();
        }
    } catch (const Exception& e) {
        Trace(tlWarning, QStringLiteral("FreeDBComponent: ") + e.Message());
    } catch (...) {
    }
}

bool ProcedureExists(TIBDatabase* Database, const QString& Name) {
    if (!Database)
        throw Exception(QStringLiteral("WRONG_PARAMETER"));
    TIBDatabase* database = Database;
    TIBTransaction* transaction = Database->DefaultTransaction();
    const bool madeTransaction = !transaction;
    DBComponentsScope made; // the query, and a transaction made for the probe
    // The empty name and login are never used, since the database is not null. Starting is left to
    // the TransactionScope below.
    CreateDBComponents(QString(), QString(), QString(), QString(), database, transaction,
                       made.Query, false, true, false);
    // Only a transaction made here is handed to the scope; handing over the database's default one
    // would delete an object that others use.
    if (madeTransaction)
        made.Transaction = transaction;
    TransactionScope active(transaction); // a transaction started here is rolled back
    made.Query->SQL()->SetText(QStringLiteral("select 1 as EXISTE from RDB$PROCEDURES where "
                                              "RDB$PROCEDURE_NAME = :procedureName and "
                                              "RDB$PACKAGE_NAME is null "));
    made.Query->ParamByName(QStringLiteral("procedureName"))->SetAsString(UnquoteName(Name));
    made.Query->Open();
    // No row is fetched for its value; an empty result alone means that the procedure does not
    // exist.
    const bool found = !made.Query->Eof();
    made.Query->Close();
    active.Rollback();
    return found;
}
