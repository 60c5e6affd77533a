/*
 * Answers administrative questions about a server and its databases, and can switch synchronous
 * writes. GetSecurityDatabases builds candidate paths from what the server reports, then tests the
 * framework's one by opening it. The user and size probes look in the catalogue for a monitoring
 * table, fall back to TIBDatabaseInfo when there is none, and turn an Exception into -1 or false,
 * whereas GetForcedWrites and StartDatabase raise. StartDatabase bypasses the database components:
 * it attaches through the client library with the block from StartDatabaseDPB, because the attach
 * itself carries the new write mode.
 */
#include "data/vexdbutils/administration.h"

#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/lockservice.h"
#include "data/vexdbutils/serverprobes.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBDatabaseInfo.h"
#include "fbaccess/IBParamBlocks.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/transactionscope.h"
#include "platform/dataset/TFields.h"

namespace {

const QString kVexorSecFile = QStringLiteral("vexorsec.fdb");

// Whether the user can open the database (it is closed again at once).
bool CanConnect(const QString& name, const QString& user, const QString& password) {
    try {
        TIBDatabase database;
        database.SetDatabaseName(name);
        // The login is supplied in Params, so a mere probe must not stop to ask for one.
        database.LoginPrompt = false;
        database.Params()->Clear();
        database.Params()->Add(QStringLiteral("user_name=") + user);
        database.Params()->Add(QStringLiteral("password=") + password);
        database.SetConnected(true);
        database.SetConnected(false);
        return true;
    } catch (const Exception& e) {
        // A wrong password, a missing file and an unreachable server all end here, so a false
        // result does not tell them apart; only the traced message does.
        Trace(tlWarning,
              QStringLiteral("Cannot open ") + name + QStringLiteral(": ") + e.Message());
        return false;
    }
}

// Older servers keep the framework's users in a USER_PW table of their own user database.
bool HoldsUserPwTable(const QString& securityDB, const QString& user, const QString& password) {
    DBComponentsScope scope;
    CreateDBComponents(securityDB, user, QString(), password, scope.Database, scope.Transaction,
                       scope.Query, true, false, false);
    scope.Query->SQL()->SetText(QStringLiteral(
        "select 1 as indic from RDB$RELATIONS where RDB$RELATION_NAME = 'USER_PW' "));
    scope.Query->Open();
    const bool found = !scope.Query->Eof();
    scope.Query->Close();
    scope.Transaction->Commit();
    return found;
}

// The first row's first column of the query (trimmed), or empty without rows.
QString FirstName(TIBQuery* query, const QString& sql) {
    query->SQL()->SetText(sql);
    query->Open();
    // Catalogue names are CHAR columns padded with blanks. Untrimmed, the name would fail the
    // comparison with MON$ATTACHMENTS in ListUsersFromTable and select the wrong query.
    const QString name = query->Eof() ? QString() : query->Fields()[0]->AsString().trimmed();
    query->Close();
    return name;
}

void ListUsersFromInfo(TIBDatabase* database, TStringList* list) {
    Trace(tlTrace, "  using TIBDatabaseInfo to get connected users.");
    TIBDatabaseInfo info;
    info.SetDatabase(database);
    const TStringList* names = info.GetUserNames();
    // Only names are available here, so the address after "=" stays empty while the entry keeps
    // the form ListUsersFromTable gives it.
    for (int i = 0; i < names->Count(); ++i)
        list->Add(names->Strings(i) + QLatin1Char('='));
}

// Adds one entry per attachment rather than per user: two connections of one user are added as two
// entries.
void ListUsersFromTable(TIBQuery* query, const QString& table, TStringList* list) {
    Trace(tlTrace,
          QStringLiteral("  using table ") + table + QStringLiteral(" to get connected users."));
    // User attachments only: the server's own (garbage collector, cache writer) are not users.
    query->SQL()->SetText(
        table == QLatin1String("MON$ATTACHMENTS")
            ? QStringLiteral("select MON$USER, MON$REMOTE_ADDRESS from MON$ATTACHMENTS "
                             "where MON$SYSTEM_FLAG = 0 ")
            : QStringLiteral("select TMP$USER, TMP$USER_IP_ADDR from TMP$ATTACHMENTS "
                             "where TMP$USER <> 'COLLECTOR' "));
    query->Open();
    for (; !query->Eof(); query->Next())
        list->Add(query->Fields()[0]->AsString().trimmed() + QLatin1Char('=') +
                  query->Fields()[1]->AsString().trimmed());
    query->Close();
}

// Encodes one item of the parameter block as item code, length byte, text. The length has a single
// byte, so the text may not exceed 255 bytes once encoded in code page 1252.
QByteArray DPBString(int item, const QString& name, const QString& value) {
    const QByteArray bytes = ParamBlockString(QStringLiteral("DPB"), name, value, 1252);
    return QByteArray(1, char(item)) + char(bytes.size()) + bytes;
}

void FillSecurityDatabases(const QString& DBName, const TServerTypeVersion& server,
                           bool localEmbedded, QString& SecurityDB, QString& VexorSecDB) {
    // The paths are opened on the server's machine, so its system decides the separator, not the
    // one this program runs on.
    const QString separator =
        server.SystemName == QLatin1String("Windows") ? QStringLiteral("\\") : QStringLiteral("/");
    QString base = server.BaseLocation;
    // A base reported with its closing separator would otherwise get a second one when the file
    // name is joined on.
    if (base.endsWith(QLatin1Char('\\')) || base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // Without a base folder both outputs stay as they came in. GetSecurityDatabases relies on
    // that: an empty VexorSecDB is its cue to ask the lock service.
    if (base.isEmpty())
        return;
    QString prefix;
    // A remote path needs the server in front. Host srv, service 3050 and base C:\Firebird on a
    // Windows server with Firebird 2 give srv/3050:C:\Firebird\security2.fdb; an embedded client
    // opens the bare path.
    if (!localEmbedded) {
        QString host, service, folder, fileName, path;
        SplitDatabaseName(DBName, host, service, folder, fileName, path);
        prefix = host + QLatin1Char('/') + service + QLatin1Char(':');
    }
    // The server's own word first: on Linux it keeps its user database outside its base.
    const QString file = SecurityFileName(server.ServerType, server.Major);
    if (!server.SecurityDatabase.isEmpty())
        SecurityDB = prefix + server.SecurityDatabase;
    else if (!file.isEmpty())
        SecurityDB = prefix + base + separator + file;
    VexorSecDB = prefix + base + separator + kVexorSecFile;
}

} // namespace

// The major version alone picks the name within a server type: InterBase 6 gives isc4.gdb and 7
// gives admin.ib, while Firebird 1 gives security.fdb and 2 gives security2.fdb.
QString SecurityFileName(int serverType, int major) {
    if (serverType == stInterBase)
        return major < 7 ? QStringLiteral("isc4.gdb") : QStringLiteral("admin.ib");
    if (serverType == stFirebird) {
        if (major < 2)
            return QStringLiteral("security.fdb");
        return major < 3 ? QStringLiteral("security2.fdb") : QStringLiteral("security3.fdb");
    }
    return QString();
}

bool GetSecurityDatabases(const QString& DBName, const QString& User, const QString& Password,
                          QString& SecurityDB, QString& VexorSecDB, bool& UsesUserPw,
                          bool AskLockService) {
    // Emptied before anything can fail, so a caller who gets false never reads values left over
    // from an earlier call.
    SecurityDB.clear();
    VexorSecDB.clear();
    UsesUserPw = false;
    try {
        QString host, service, folder, fileName, path;
        // The embedded form applies only when both hold: the split of the name returns true and
        // the loaded client is the embedded one. The split must run first in any case, as it is
        // the left operand.
        const bool localEmbedded =
            SplitDatabaseName(DBName, host, service, folder, fileName, path) && IsEmbeddedClient();
        TServerTypeVersion server;
        if (!GetServerTypeVersion(DBName, User, Password, server))
            return false;
        FillSecurityDatabases(DBName, server, localEmbedded, SecurityDB, VexorSecDB);
        // FillSecurityDatabases leaves this path empty only when the server reported no base
        // folder, so the lock service is a substitute for that answer and does not override it.
        if (!localEmbedded && AskLockService && VexorSecDB.isEmpty())
            GetLockServiceSecDB(DBName, VexorSecDB);
        // The path so far is only computed or reported, so it is proved by opening it. This must
        // come before the old-server step, which runs only when no framework database is left.
        if (!VexorSecDB.isEmpty() && !CanConnect(VexorSecDB, User, Password))
            VexorSecDB.clear();
        const bool oldServer = server.ServerType == stInterBase ||
                               (server.ServerType == stFirebird && server.Major < 2);
        // On these servers the user database may itself hold the framework's users. If it has
        // USER_PW, both outputs name the same file and UsesUserPw tells the caller to read that
        // table.
        if (VexorSecDB.isEmpty() && !SecurityDB.isEmpty() && oldServer) {
            try {
                UsesUserPw = HoldsUserPwTable(SecurityDB, User, Password);
                if (UsesUserPw)
                    VexorSecDB = SecurityDB;
            } catch (const Exception& e) {
                Trace(tlWarning, QStringLiteral("Cannot open ") + SecurityDB +
                                     QStringLiteral(": ") + e.Message());
                // A failure here is not raised: the user database cannot be opened with this
                // login, so its path is withdrawn and the call still returns true.
                SecurityDB.clear();
            }
        }
        return true;
    } catch (...) {
        // Half-filled outputs must not survive an error, for instance a user database path without
        // the result of the checks that follow it.
        SecurityDB.clear();
        VexorSecDB.clear();
        UsesUserPw = false;
        throw;
    }
}

int GetConnectedUsers(TIBDatabase* Database, TStringList* UserList) {
    Trace(tlInfo, "Read connected users...");
    // Stands before the try block on purpose of the contract: inside it, the exception would be
    // caught and become -1.
    if (!UserList)
        throw Exception(QStringLiteral("GetConnectedUsers: userList not assigned"));
    UserList->Clear();
    try {
        // CreateDBComponents may write to the pointer it gets, so it works on a local copy.
        // Keeping the caller's database out of scope.Database also keeps the scope from freeing
        // it.
        TIBDatabase* database = Database;
        DBComponentsScope scope;
        CreateDBComponents(QString(), QString(), QString(), QString(), database, scope.Transaction,
                           scope.Query, true, true, false);
        const QString table = FirstName(
            scope.Query, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS where "
                                        "RDB$RELATION_NAME in ('TMP$ATTACHMENTS', "
                                        "'MON$ATTACHMENTS') "));
        if (table.isEmpty())
            ListUsersFromInfo(database, UserList);
        else
            ListUsersFromTable(scope.Query, table, UserList);
        scope.Transaction->Commit();
        Trace(tlInfo, QStringLiteral("  users connected: ") + UserList->CommaText());
        return UserList->Count();
    } catch (const Exception& e) {
        // The list may already hold some entries when reading fails midway, so only the -1 tells
        // that it is incomplete.
        Trace(tlError, QStringLiteral("Could not read connected users: ") + e.Message());
        return -1;
    }
}

// The two outputs multiply to the size in bytes: 8192 and 1000 make 8,192,000. Widen before
// multiplying, since 8192 times 262,144 already exceeds a 32-bit int. Use them only after a true
// result; a failure may leave them untouched.
bool GetDatabaseSize(TIBDatabase* Database, int& PageSize, int& Pages) {
    Trace(tlInfo, "Read database size...");
    try {
        TIBDatabase* database = Database;
        DBComponentsScope scope;
        CreateDBComponents(QString(), QString(), QString(), QString(), database, scope.Transaction,
                           scope.Query, true, true, false);
        bool result = false;
        if (FirstName(scope.Query, QStringLiteral("select RDB$RELATION_NAME from RDB$RELATIONS "
                                                  "where RDB$RELATION_NAME in ('MON$DATABASE') "))
                .isEmpty()) {
            Trace(tlTrace, "  using TIBDatabaseInfo to get database size.");
            TIBDatabaseInfo info;
            info.SetDatabase(database);
            PageSize = info.GetPageSize();
            Pages = info.GetAllocation();
            result = true;
        } else {
            scope.Query->SQL()->SetText(
                QStringLiteral("select MON$PAGE_SIZE, MON$PAGES from MON$DATABASE "));
            scope.Query->Open();
            if (!scope.Query->Eof()) {
                PageSize = scope.Query->Fields()[0]->AsInteger();
                Pages = scope.Query->Fields()[1]->AsInteger();
                result = true;
            }
            scope.Query->Close();
        }
        scope.Transaction->Commit();
        Trace(tlInfo, QStringLiteral("PageSize: %1 / Pages: %2").arg(PageSize).arg(Pages));
        return result;
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("Could not read database size: ") + e.Message());
        return false;
    }
}

// Reads the mode from MON$DATABASE with no fallback, so a server without that table raises. The
// transaction must have a default database that is already open.
bool GetForcedWrites(TIBTransaction* Transaction) {
    Trace(tlInfo, "Leer FORCED_WRITES para la base de datos...");
    if (!Transaction || !Transaction->DefaultDatabase())
        throw Exception(
            QStringLiteral("Transacción no asigndada o no tiene base de datos asignada."));
    if (!Transaction->DefaultDatabase()->Connected())
        throw Exception(QStringLiteral("Base de datos cerrada."));
    // Declared before the query so that, on an exception, the query is destroyed first and the
    // scope ends its transaction afterwards.
    TransactionScope scope(Transaction);
    TIBQuery query;
    query.SetDatabase(Transaction->DefaultDatabase());
    query.SetTransaction(Transaction);
    query.SQL()->SetText(QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE "));
    query.Open();
    if (query.Eof() || query.Fields()[0]->IsNull())
        throw Exception(QStringLiteral("No se puede leer el modo 'forced-writes'."));
    const bool result = query.Fields()[0]->AsInteger() != 0;
    query.Close();
    scope.Commit();
    return result;
}

// Builds a version byte followed by items of code, length and value. For user SYSDBA and no
// password that is 1 byte, then 2 + 6 for the name, then 3 for the write mode: 12 bytes. Empty
// credentials are left out entirely instead of being sent with length zero.
QByteArray StartDatabaseDPB(const QString& User, const QString& Password, bool ForcedWrites) {
    QByteArray dpb(1, char(isc_dpb_version1));
    if (!User.isEmpty())
        dpb += DPBString(isc_dpb_user_name, QStringLiteral("user_name"), User);
    if (!Password.isEmpty())
        dpb += DPBString(isc_dpb_password, QStringLiteral("password"), Password);
    dpb += char(isc_dpb_force_write);
    dpb += char(1);
    dpb += char(ForcedWrites ? 1 : 0);
    return dpb;
}

void StartDatabase(const QString& DBName, const QString& User, const QString& Password,
                   bool ForcedWrites) {
    // The comparison is exact, so "sysdba" in small letters is refused before any connection is
    // tried.
    if (User != QLatin1String("SYSDBA"))
        throw Exception(QStringLiteral("Solo el usuario SYSDBA puede cambiar esta opción."));
    Trace(tlInfo, (ForcedWrites ? QStringLiteral("Encender") : QStringLiteral("Apagar")) +
                      QStringLiteral(" FORCED_WRITES para la base de datos ") + DBName +
                      QStringLiteral("..."));
    const QByteArray dpb = StartDatabaseDPB(User, Password, ForcedWrites);
    CheckIBLoaded();
    const QByteArray name = DBName.toLocal8Bit();
    ISC_STATUS_ARRAY status = {};
    // The client library expects a zero handle on attach and fills it in; the detach then needs
    // that value.
    isc_db_handle handle = 0;
    IBClient().isc_attach_database(status, short(name.size()), name.constData(), &handle,
                                   short(dpb.size()), dpb.constData());
    // Checked before the detach, because a failed attach leaves no handle to release and the
    // detach would overwrite the status that explains the failure.
    RaiseStatusError(QStringLiteral("StartDatabase attach"), status);
    IBClient().isc_detach_database(status, &handle);
    RaiseStatusError(QStringLiteral("StartDatabase detach"), status);
    Trace(tlInfo, "...set FORCED_WRITES OK");
}
