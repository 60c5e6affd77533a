/*
 * Keeps one database connection with a read-only and a read-write transaction and hands out
 * queries that run on them. The constructors split the database name and set defaults; OpenDB then
 * makes whichever connection, transactions and default queries do not exist yet. Pool queries
 * share the two transactions, which start when a query is asked for, while the Tr methods wrap a
 * query in a TVexQueryObj that does its own commit. Ownership flags decide what Release frees, and
 * a dying query empties its slot through ForgetQuery. Opening, closing and reading the connection
 * number share one recursive lock; the pool methods take no lock.
 */
#include "data/vexdb.h"

#include "base/exception.h"
#include "base/trace.h"
#include "base/vexutils/localhost.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/serverprobes.h"

#include <QMutexLocker>
#include <QRecursiveMutex>

namespace {

// Shared by every TVexDB. Recursive: a list getter opens the database from inside.
QRecursiveMutex& VexDBLock() {
    // Built on first use, so the lock exists even for a caller that runs while other static
    // objects are still being constructed.
    static QRecursiveMutex lock;
    return lock;
}

const QString kStartRW = QStringLiteral("Start RWTransaction");

} // namespace

// --- TVexDB: life ---

TVexDB::TVexDB(const QString& dbName, const QString& user, const QString& role,
               const QString& password, const QString& appText, bool aOpen)
    : dbFullName_(dbName), userName_(user), roleName_(role), userPwd_(password), appText_(appText) {
    // Must come first: it fills the name parts and the two flags that ProtocolUseLocal combines.
    // With server "srv", service "3050" and file "/d/a.fdb" the full name becomes
    // "srv/3050:/d/a.fdb", or just "/d/a.fdb" for the local protocol.
    SplitName();
    if (ProtocolUseLocal())
        dbFullName_ = dbFolderAndFile_;
    else
        dbFullName_ = serverName_ + "/" + serviceName_ + ":" + dbFolderAndFile_;
    InitDefaults();
    if (aOpen)
        OpenDB();
}

TVexDB::TVexDB(TIBDatabase* database, TIBTransaction* roTransaction, TIBTransaction* rwTransaction,
               const QString& appText)
    : appText_(appText) {
    dbFullName_ = database->DatabaseName();
    TStringList* params = database->Params();
    userName_ = params->Values(QStringLiteral("user_name"));
    roleName_ = params->Values(QStringLiteral("sql_role_name"));
    if (roleName_.isEmpty())
        roleName_ = params->Values(QStringLiteral("role_name"));
    userPwd_ = params->Values(QStringLiteral("password"));
    SplitName();
    InitDefaults();
    // The character set is a connection parameter, so changing it makes sense only before the
    // database connects; a connection that is already open keeps its own.
    if (!database->Connected())
        ChooseClientCharset(params, DBType(), DBMayorVer(), DBMinorVer(), DBVersion());
    // Assigned after InitDefaults, which sets these three pointers to null. OpenDB finds them
    // filled and leaves them to the caller; a transaction passed as null is made there and owned
    // by this object.
    connection_ = database;
    roTransaction_ = roTransaction;
    rwTransaction_ = rwTransaction;
    // A database that cannot be opened leaves no destructor to run: what the opening made
    // is freed here.
    try {
        OpenDB();
    } catch (...) {
        Release();
        throw;
    }
}

TVexDB::~TVexDB() {
    Release();
}

void TVexDB::Release() noexcept {
    // Set before anything is freed: from here on the default queries may go, and ForgetQuery no
    // longer reports their loss as an error.
    destroying_ = true;
    try {
        CloseDB();
    } catch (const Exception& e) {
        Trace(tlError, e.Message());
    }
    // Queries go before the transactions and the connection they use. Each slot is emptied before
    // its query is freed, so the query's destructor, which calls ForgetQuery, no longer finds
    // itself in the pool.
    for (QList<TVexQuery*>* pool : {&rwPool_, &roPool_})
        for (int i = 0; i < pool->size(); ++i) {
            TVexQuery* query = (*pool)[i];
            (*pool)[i] = nullptr;
            FreeDBComponent(query);
        }
    for (QList<TVexQueryObj*>* list : {&roTrList_, &rwTrList_}) {
        for (TVexQueryObj* obj : *list)
            delete obj;
        list->clear();
    }
    // Only what OpenDB made is freed; a connection or transaction given to the constructor stays
    // with its caller. The connection goes last because the transactions run on it.
    if (ownsROTransaction_)
        FreeDBComponent(roTransaction_);
    if (ownsRWTransaction_)
        FreeDBComponent(rwTransaction_);
    if (ownsConnection_)
        FreeDBComponent(connection_);
}

void TVexDB::SplitName() {
    protocolPreferLocal_ = SplitDatabaseName(dbFullName_, serverName_, serviceName_, dbFolder_,
                                             dbFile_, dbFolderAndFile_);
    dbClientIsEmbedded_ = IsEmbeddedClient();
}

void TVexDB::InitDefaults() {
    // Forgets pointers without freeing them, so it must run while the pools and lists hold nothing
    // and no owned connection exists; otherwise those objects would be lost. It also needs
    // SplitName to have run, since dbIsLocal_ is worked out from serverName_.
    revision_ = -3;
    AutoCommit = true;
    Retry = true;
    instalationName_ = QStringLiteral("UNSET");
    grantStrategy_ = 0;
    connection_ = nullptr;
    connectionID_ = -1;
    ownsConnection_ = ownsROTransaction_ = ownsRWTransaction_ = false;
    roTransaction_ = rwTransaction_ = nullptr;
    rwPool_.clear();
    roPool_.clear();
    rwTrList_.clear();
    roTrList_.clear();
    for (auto* list : {&tableList_, &userTableList_, &sysTableList_, &userViewList_, &sysViewList_,
                       &procedureList_, &triggerList_, &triggerTableList_, &connectedUsers_})
        *list = std::make_unique<TStringList>();
    // Unlike the lists above, these two start as null and not as empty lists.
    indexList_.reset();
    constraintList_.reset();
    dbType_ = 0;
    dbVersion_.clear();
    dbMayorVer_ = dbMinorVer_ = 0;
    dbSO_.clear();
    dbLocation_.clear();
    pageCount_ = pageSize_ = -1;
    dbIsLocal_ = IsLocalIP(serverName_);
    dbIsSyncClient_ = dbIsSyncServer_ = false;
    tpvFlag_ = forcedWritesFlag_ = -1;
    securityDB_.clear();
    vexorSecDB_.clear();
    securityDBChanged_ = false;
    VexorControlIsActive = false;
}

void TVexDB::SetUserPwd(const QString& value) {
    if (value == userPwd_)
        return;
    // The member is what OpenDB passes on at the next opening. The parameter of an existing
    // connection is changed only while it is closed.
    userPwd_ = value;
    if (connection_ && !connection_->Connected())
        connection_->Params()->SetValues(QStringLiteral("password"), value);
}

// --- opening and closing ---

void TVexDB::OpenDB() {
    Trace(tlTrace, "OpenDB ...");
    {
        QMutexLocker lock(&VexDBLock());
        if (roPool_.isEmpty())
            roPool_.append(new TVexQuery(this));
        else if (!roPool_[0])
            roPool_[0] = new TVexQuery(this);
        // Decided before CreateDBComponents fills in the null pointers: what is null now will be
        // made here and so is owned. The old flag is kept by the "or", because on a second opening
        // the pointers are no longer null although this object still owns them.
        ownsConnection_ = ownsConnection_ || !connection_;
        ownsROTransaction_ = ownsROTransaction_ || !roTransaction_;
        ownsRWTransaction_ = ownsRWTransaction_ || !rwTransaction_;
        Trace(tlTrace, "...OpenDB crear RO componentes...");
        TIBQuery* roQuery = roPool_[0];
        CreateDBComponents(dbFullName_, userName_, roleName_, userPwd_, connection_, roTransaction_,
                           roQuery, false, false, false, appText_);
        // ReadConnectionID runs a select, so the transaction must be active; it commits
        // afterwards, and opening ends with the read-only transaction idle.
        if (!roTransaction_->InTransaction())
            roTransaction_->StartTransaction();
        ReadConnectionID(roQuery);

        if (rwPool_.isEmpty())
            rwPool_.append(new TVexQuery(this));
        else if (!rwPool_[0])
            rwPool_[0] = new TVexQuery(this);
        Trace(tlTrace, "...OpenDB crear RW componentes...");
        TIBQuery* rwQuery = rwPool_[0];
        CreateDBComponents(dbFullName_, userName_, roleName_, userPwd_, connection_, rwTransaction_,
                           rwQuery, false, true, false);
    }
    Trace(tlTrace, "...opened");
}

// Asks the server for the number of this connection. The transaction is ended on both paths, so a
// failing select does not leave it open; the exception still reaches the caller of OpenDB.
void TVexDB::ReadConnectionID(TIBQuery* query) {
    try {
        query->SQL()->SetText(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE"));
        query->Open();
        connectionID_ = query->Fields()[0]->AsLargeInt();
        query->Close();
    } catch (...) {
        if (roTransaction_->InTransaction())
            roTransaction_->Commit();
        throw;
    }
    roTransaction_->Commit();
}

void TVexDB::CloseDB() {
    Trace(tlTrace, "CloseDB ...");
    {
        QMutexLocker lock(&VexDBLock());
        // Open queries are closed before their transactions end. Slots may be null, since freed
        // queries leave gaps in the pools.
        for (QList<TVexQuery*>* pool : {&roPool_, &rwPool_})
            for (TVexQuery* query : *pool)
                if (query && query->Active())
                    query->Close();
        // Pending work is treated differently by kind: the read-only transaction is committed,
        // while changes still uncommitted in the read-write one are discarded and a warning is
        // traced.
        if (roTransaction_ && roTransaction_->InTransaction())
            roTransaction_->Commit();
        if (rwTransaction_ && rwTransaction_->InTransaction()) {
            Trace(tlWarning, "Rollback of RWTransaction. Probably you are using AUTOCOMMIT OFF "
                             "and has forgotten to put a COMMIT at the end.");
            rwTransaction_->Rollback();
        }
        if (connection_ && connection_->Connected()) {
            Trace(tlTrace, "...CloseDB cerrando conexión...");
            connection_->Close();
            connectionID_ = -1;
            Trace(tlTrace, "...CloseDB conexión cerrado...");
        }
        connectedUsers_->Clear();
    }
    Trace(tlTrace, "...closed");
}

bool TVexDB::CheckConnection() {
    if (IsConnected())
        return true;
    OpenDB();
    return false;
}

bool TVexDB::IsConnected() const {
    return connection_ && connection_->Connected();
}

qint64 TVexDB::ConnectionID() const {
    // OpenDB and CloseDB change the number under the same lock. It is -1 until the first opening
    // and after closing a connected database.
    QMutexLocker lock(&VexDBLock());
    return connectionID_;
}

// --- pools ---

void TVexDB::StartPoolTransaction(TIBTransaction* transaction, bool rw) {
    // Without a connection this does nothing, so a query can be fetched from a closed database but
    // comes without an active transaction. A running transaction is joined, not restarted.
    if (!IsConnected() || !transaction || transaction->InTransaction())
        return;
    if (rw)
        Trace(tlTrace, kStartRW);
    transaction->StartTransaction();
}

TVexQuery* TVexDB::DefaultQuery(QList<TVexQuery*>& pool, TIBTransaction* transaction, bool rw) {
    // Entry 0 is made by OpenDB, so asking for a default query before the first opening ends here.
    if (pool.isEmpty() || !pool[0])
        throw Exception(QStringLiteral("Internal error"));
    StartPoolTransaction(transaction, rw);
    return pool[0];
}

TVexQuery* TVexDB::DefaultRWQuery() {
    return DefaultQuery(rwPool_, rwTransaction_, true);
}
TVexQuery* TVexDB::DefaultROQuery() {
    return DefaultQuery(roPool_, roTransaction_, false);
}

TVexQuery* TVexDB::PoolQuery(QList<TVexQuery*>& pool, int index, TIBTransaction* transaction,
                             bool rw, const char* error) {
    // An index equal to the size is allowed and appends. With 3 entries, 0 to 2 fetch or refill a
    // slot, 3 adds a fourth and 4 raises, so the pool grows one step at a time.
    if (index < 0 || index > pool.size())
        throw Exception(QString::fromLatin1(error));
    if (index == pool.size() || !pool[index]) {
        auto* query = new TVexQuery(this);
        if (connection_)
            query->SetDatabase(connection_);
        if (transaction)
            query->SetTransaction(transaction);
        if (index == pool.size())
            pool.append(query);
        else
            pool[index] = query;
    }
    StartPoolTransaction(transaction, rw);
    return pool[index];
}

TVexQuery* TVexDB::GetRWQuery(int index) {
    return PoolQuery(rwPool_, index, rwTransaction_, true,
                     "Index out of bounds in TVexDB.GetRWQuery");
}

TVexQuery* TVexDB::GetROQuery(int index) {
    return PoolQuery(roPool_, index, roTransaction_, false,
                     "Index out of bounds in TVexDB.GetROQuery");
}

void TVexDB::SetROQuery(int index, TVexQuery* query) {
    // Index 0 is refused, which protects the default query from being replaced. FreeROQuery relies
    // on this check too when it is handed the default query.
    if (index <= 0 || index > roPool_.size())
        throw Exception(QStringLiteral("Index out of bounds in TVexDB.SetROQuery"));
    if (index == roPool_.size()) {
        if (!query)
            throw Exception(QStringLiteral("Cannot add an empty query"));
        roPool_.append(query);
        return;
    }
    TVexQuery* old = roPool_[index];
    // Freeing the old query empties this slot through ForgetQuery, and the new value is stored
    // afterwards. Passing the query already held there must not free it.
    if (old && old != query)
        old->Free();
    roPool_[index] = query;
}

TVexQuery* TVexDB::GetFreeROQuery() {
    // Starts at 1 because slot 0 belongs to the default query. With slots {default, used, null} it
    // refills index 2; without a gap it appends at the end.
    for (int i = 1; i < roPool_.size(); ++i)
        if (!roPool_[i])
            return GetROQuery(i);
    return GetROQuery(int(roPool_.size()));
}

void TVexDB::FreeROQuery(TVexQuery* query) {
    const int index = int(roPool_.indexOf(query));
    if (!query || index < 0)
        throw Exception(QStringLiteral("FreeROQuery: The query seems not to belong to the array"));
    SetROQuery(index, nullptr);
}

void TVexDB::ForgetQuery(TVexQuery* query) {
    // The slot is set to null and not removed, so the indexes of the other queries stay the same.
    for (QList<TVexQuery*>* pool : {&roPool_, &rwPool_}) {
        const qsizetype index = pool->indexOf(query);
        if (index < 0)
            continue;
        if (index == 0 && !destroying_)
            Trace(tlError, QStringLiteral("TVexQuery freed while it is a default query of its "
                                          "TVexDB"));
        (*pool)[index] = nullptr;
    }
}

bool TVexDB::IsDefaultROQuery(const TVexQuery* query) const {
    return !roPool_.isEmpty() && roPool_[0] == query;
}

bool TVexDB::IsDefaultRWQuery(const TVexQuery* query) const {
    return !rwPool_.isEmpty() && rwPool_[0] == query;
}

TIBQuery* TVexDB::AddQueryObj(QList<TVexQueryObj*>& list, TIBTransaction*& transaction, bool rw) {
    // The reference goes through to TVexQueryObj, so a transaction made there appears in the
    // caller's variable. That one is freed together with the query, and the caller must not use it
    // afterwards. The object is built before the list changes, so a failing constructor leaves the
    // list as it was.
    auto* obj = new TVexQueryObj(connection_, transaction, rw);
    for (int i = 1; i < list.size(); ++i)
        if (!list[i]) {
            list[i] = obj;
            return obj->Query;
        }
    list.append(obj);
    return obj->Query;
}

TIBQuery* TVexDB::GetRWQueryTr(TIBTransaction*& transaction) {
    return AddQueryObj(rwTrList_, transaction, true);
}

TIBQuery* TVexDB::GetROQueryTr(TIBTransaction*& transaction) {
    return AddQueryObj(roTrList_, transaction, false);
}

void TVexDB::FreeQueryObj(QList<TVexQueryObj*>& list, TIBQuery* query, const char* error) {
    for (int i = 0; i < list.size(); ++i) {
        TVexQueryObj* obj = list[i];
        if (!obj || obj->Query != query)
            continue;
        // The slot is emptied and the object held by a smart pointer before the commit. If Finish
        // raises, the caller gets the exception, yet the object is still deleted and cannot be
        // found in the list again.
        list[i] = nullptr;
        std::unique_ptr<TVexQueryObj> owned(obj);
        owned->Finish();
        return;
    }
    throw Exception(QString::fromLatin1(error));
}

void TVexDB::FreeRWQueryTr(TIBQuery* query) {
    FreeQueryObj(rwTrList_, query, "FreeRWQueryTr: The query seems not to belong to the array");
}

void TVexDB::FreeROQueryTr(TIBQuery* query) {
    FreeQueryObj(roTrList_, query, "FreeROQueryTr: The query seems not to belong to the array");
}

// --- TVexQuery ---

TVexQuery::TVexQuery(TVexDB* vexDB, QObject* owner) : TIBQuery(owner), vexDB_(vexDB) {}

TVexQuery::~TVexQuery() {
    // The TVexDB must outlive the query, or be detached with SetVexDB(nullptr) first.
    if (vexDB_)
        vexDB_->ForgetQuery(this);
}

void TVexQuery::Free() {
    if (vexDB_ && !vexDB_->Destroying()) {
        if (vexDB_->IsDefaultROQuery(this))
            throw Exception(QStringLiteral("You are not allowed to free the default ro query"));
        if (vexDB_->IsDefaultRWQuery(this))
            throw Exception(QStringLiteral("You are not allowed to free the default rw query"));
    }
    TVexQuery* self = this;
    FreeDBComponent(self);
}

QString TVexQuery::Description() const {
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    // For a prepared, unopened query with parameter ID = 5 the text is "Parameters:", then "
    // ID=5", then the statement.
    if (Prepared()) {
        text += "Parameters:" + crlf;
        for (int i = 0; i < Params()->Count(); ++i) {
            const TParam* param = Params()->Items(i);
            text += "  " + param->Name() + "=" + param->AsString() + crlf;
        }
    }
    if (Active()) {
        text += "Fields:" + crlf;
        for (int i = 0; i < Fields().Count(); ++i) {
            const TField* field = Fields()[i];
            text += "  " + field->FieldName() + "=" + field->AsString() + crlf;
        }
    }
    return text + SQL()->Text();
}

// --- TVexQueryObj ---

TVexQueryObj::TVexQueryObj(TIBDatabase* aCon, TIBTransaction*& transaction, bool writable) {
    if (!aCon)
        throw Exception(QStringLiteral("TVexQueryObj.Create: aCon not assigned"));
    // Both flags must be taken before CreateDBComponents changes the transaction. No transaction
    // given: it is made, committed and freed here. An idle one: started and committed here, but
    // not freed. An active one: left alone entirely, for its starter to end.
    OwnsTransaction = !transaction;
    WasActive = transaction && transaction->InTransaction();
    if (!WasActive)
        Trace(tlTrace, kStartRW);
    TIBDatabase* database = aCon;
    CreateDBComponents({}, {}, {}, {}, database, transaction, Query, true, writable, false);
    Transaction = transaction;
}

void TVexQueryObj::Finish() {
    // After a successful commit the transaction is no longer active, so the second call, made by
    // the destructor, does nothing.
    if (WasActive || !Transaction || !Transaction->InTransaction())
        return;
    Trace(tlTrace, "Commit RWTransaction");
    Transaction->Commit();
}

TVexQueryObj::~TVexQueryObj() {
    // A destructor must not raise, so a commit that fails here is only traced. Callers that need
    // to know of the failure go through Finish first, as FreeQueryObj does.
    try {
        Finish();
    } catch (const Exception& e) {
        Trace(tlError, e.Message());
    }
    FreeDBComponent(Query);
    if (OwnsTransaction)
        FreeDBComponent(Transaction);
}

// --- client character set ---

void ChooseClientCharset(TStringList* params, int dbType, int major, int minor,
                         const QString& version) {
    // Version 2.5 passes by its minor number, 3.0 by its major number alone; 2.1 fails both tests
    // and goes on to the removal below.
    if (dbType == stFirebird && (major > 2 || (major == 2 && minor > 4))) {
        params->SetValues(QStringLiteral("lc_ctype"), QStringLiteral("WIN1252"));
        return;
    }
    Trace(tlWarning, "TVexDB.Create: quitar lc_ctype!");
    if (version == QLatin1String("undefined"))
        return;
    // The parameter may be missing, in which case the index is negative and there is nothing to
    // delete.
    const int index = params->IndexOfName(QStringLiteral("lc_ctype"));
    if (index >= 0)
        params->Delete(index);
}
