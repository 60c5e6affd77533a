#pragma once

#include "base/stringlist.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TVexQuery;
class TVexQueryObj;

// One opened company database: its connection, a read-only and a read-write transaction,
// pools of queries on them (entry 0 of each is the default query), queries with
// transactions of their own, and facts about the database read once and kept.
class TVexDB : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString DBFullName READ DBFullName)
    Q_PROPERTY(QString UserName READ UserName)
    Q_PROPERTY(QString RoleName READ RoleName)
    Q_PROPERTY(QString UserPwd READ UserPwd WRITE SetUserPwd)
    Q_PROPERTY(QString ServerName READ ServerName)
    Q_PROPERTY(QString ServiceName READ ServiceName)
    Q_PROPERTY(QString DBFolder READ DBFolder)
    Q_PROPERTY(QString DBFile READ DBFile)
    Q_PROPERTY(QString DBFolderAndFile READ DBFolderAndFile)
    Q_PROPERTY(bool AutoCommit MEMBER AutoCommit)
    Q_PROPERTY(bool Retry MEMBER Retry)
    Q_PROPERTY(int DatabaseRevision READ DatabaseRevision)
    Q_PROPERTY(int GrantStrategy READ GrantStrategy)
    Q_PROPERTY(TIBDatabase* Connection READ Connection)
    Q_PROPERTY(TIBTransaction* RWTransaction READ RWTransaction)
    Q_PROPERTY(TIBTransaction* ROTransaction READ ROTransaction)
    Q_PROPERTY(qint64 ConnectionID READ ConnectionID)
    Q_PROPERTY(int DBType READ DBType)
    Q_PROPERTY(QString DBVersion READ DBVersion)
    Q_PROPERTY(int DBMayorVer READ DBMayorVer)
    Q_PROPERTY(int DBMinorVer READ DBMinorVer)
    Q_PROPERTY(QString DBSO READ DBSO)
    Q_PROPERTY(QString DBLocation READ DBLocation)
    Q_PROPERTY(QString SecurityDB READ SecurityDB)
    Q_PROPERTY(bool SecurityDBChanged READ SecurityDBChanged)
    Q_PROPERTY(QString VexorSecDB READ VexorSecDB)
    Q_PROPERTY(qint64 DBSize READ DBSize)
    Q_PROPERTY(bool DBIsLocal READ DBIsLocal)
    Q_PROPERTY(bool DBClientIsEmbedded READ DBClientIsEmbedded)
    Q_PROPERTY(bool ProtocolPreferLocal READ ProtocolPreferLocal)
    Q_PROPERTY(bool ProtocolUseLocal READ ProtocolUseLocal)
    Q_PROPERTY(bool DBIsSyncClient READ DBIsSyncClient)
    Q_PROPERTY(bool DBIsSyncServer READ DBIsSyncServer)
    Q_PROPERTY(bool DBIsTPV READ DBIsTPV)
    Q_PROPERTY(bool DBForcedWrites READ DBForcedWrites WRITE SetDBForcedWrites)
    Q_PROPERTY(bool VexorControlIsActive MEMBER VexorControlIsActive)

public:
    TVexDB(const QString& dbName, const QString& user, const QString& role, const QString& password,
           const QString& appText, bool aOpen);
    TVexDB(TIBDatabase* database, TIBTransaction* roTransaction, TIBTransaction* rwTransaction,
           const QString& appText);
    ~TVexDB() override;
    TVexDB(const TVexDB&) = delete;
    TVexDB& operator=(const TVexDB&) = delete;

    virtual void OpenDB();
    virtual void CloseDB();
    // True when connected; otherwise opens and gives false.
    virtual bool CheckConnection();
    virtual void InitDefaults();
    virtual void ReadServerInfo();
    virtual void ReadSyncFlags();
    virtual void Reconnect();
    bool IsConnected() const;

    // The default queries: entry 0 of each pool, with its transaction started.
    TVexQuery* DefaultRWQuery();
    TVexQuery* DefaultROQuery();
    TVexQuery* GetRWQuery(int index);
    TVexQuery* GetROQuery(int index);
    void SetROQuery(int index, TVexQuery* query);
    int ROQueryCount() const { return int(roPool_.size()); }
    TVexQuery* GetFreeROQuery();
    void FreeROQuery(TVexQuery* query);
    // A query in a transaction of its own: the given one, or one made (and committed when
    // the query is freed) when none is given.
    TIBQuery* GetRWQueryTr(TIBTransaction*& transaction);
    TIBQuery* GetROQueryTr(TIBTransaction*& transaction);
    void FreeRWQueryTr(TIBQuery* query);
    void FreeROQueryTr(TIBQuery* query);

    void GetEmpresaValue(const QString& name, QVariant& value);
    void TranslateFKViolation(const QString& errorText, QString& message);

    const QString& DBFullName() const { return dbFullName_; }
    const QString& UserName() const { return userName_; }
    const QString& RoleName() const { return roleName_; }
    const QString& UserPwd() const { return userPwd_; }
    void SetUserPwd(const QString& value);
    const QString& ServerName() const { return serverName_; }
    const QString& ServiceName() const { return serviceName_; }
    const QString& DBFolder() const { return dbFolder_; }
    const QString& DBFile() const { return dbFile_; }
    const QString& DBFolderAndFile() const { return dbFolderAndFile_; }

    int DatabaseRevision();
    QString InstalationName();
    QString InstalationGroup();
    QString EmpNombre();
    QString EmpNombreCorto();
    int GrantStrategy();

    TIBDatabase* Connection() const { return connection_; }
    TIBTransaction* RWTransaction() const { return rwTransaction_; }
    TIBTransaction* ROTransaction() const { return roTransaction_; }
    qint64 ConnectionID() const;

    TStringList* TableList();
    TStringList* UserTableList();
    TStringList* SysTableList();
    TStringList* UserViewList();
    TStringList* SysViewList();
    TStringList* ProcedureList();
    TStringList* TriggerList();
    // trigger=table lines, filled with the trigger list.
    TStringList* TriggerTableList();
    TStringList* IndexList();
    TStringList* ConstraintList();

    int DBType();
    QString DBVersion();
    int DBMayorVer();
    int DBMinorVer();
    QString DBSO();
    QString DBLocation();
    QString SecurityDB();
    bool SecurityDBChanged();
    QString VexorSecDB();
    TStringList* DBConnectedUsers();
    qint64 DBSize();
    bool DBIsLocal() const { return dbIsLocal_; }
    bool DBClientIsEmbedded() const { return dbClientIsEmbedded_; }
    bool ProtocolPreferLocal() const { return protocolPreferLocal_; }
    bool ProtocolUseLocal() const { return dbClientIsEmbedded_ && protocolPreferLocal_; }
    bool DBIsSyncClient();
    bool DBIsSyncServer();
    bool DBIsTPV();
    bool DBForcedWrites();
    void SetDBForcedWrites(bool value);

    bool AutoCommit = true;
    bool Retry = true;
    bool VexorControlIsActive = false;

    // Whether the destructor runs (the default queries may be freed then).
    bool Destroying() const { return destroying_; }
    // Empties the pool slot that holds the query; the query's destructor calls it.
    void ForgetQuery(TVexQuery* query);
    bool IsDefaultROQuery(const TVexQuery* query) const;
    bool IsDefaultRWQuery(const TVexQuery* query) const;

private:
    // Closes and frees what the object made; the destructor's body, also run when the
    // constructor's opening fails.
    void Release() noexcept;
    void SplitName();
    TVexQuery* DefaultQuery(QList<TVexQuery*>& pool, TIBTransaction* transaction, bool rw);
    TVexQuery* PoolQuery(QList<TVexQuery*>& pool, int index, TIBTransaction* transaction, bool rw,
                         const char* error);
    void StartPoolTransaction(TIBTransaction* transaction, bool rw);
    void ReadConnectionID(TIBQuery* query);
    TIBQuery* AddQueryObj(QList<TVexQueryObj*>& list, TIBTransaction*& transaction, bool rw);
    void FreeQueryObj(QList<TVexQueryObj*>& list, TIBQuery* query, const char* error);
    // Runs the work on the default RO query; commits the transaction only when it was
    // started for the work.
    void WithDefaultRO(const std::function<void(TVexQuery*)>& work);
    bool HasTable(const QString& name);
    void ReadEmpresa();
    void ReadSchemaLists();
    void ReadOneList(const std::function<void()>& read);

    QString dbFullName_, userName_, roleName_, userPwd_, appText_;
    QString serverName_, serviceName_, dbFolder_, dbFile_, dbFolderAndFile_;
    int revision_ = -3;
    QString instalationName_, instalationGroup_, empNombre_, empNombreCorto_;
    int grantStrategy_ = 0;
    TIBDatabase* connection_ = nullptr;
    qint64 connectionID_ = -1;
    TIBTransaction* rwTransaction_ = nullptr;
    TIBTransaction* roTransaction_ = nullptr;
    QList<TVexQuery*> rwPool_, roPool_;
    QList<TVexQueryObj*> rwTrList_, roTrList_;
    std::unique_ptr<TStringList> tableList_, userTableList_, sysTableList_, userViewList_,
        sysViewList_, procedureList_, triggerList_, triggerTableList_, indexList_, constraintList_,
        connectedUsers_;
    int dbType_ = 0;
    QString dbVersion_;
    int dbMayorVer_ = 0, dbMinorVer_ = 0;
    QString dbSO_, dbLocation_;
    int pageCount_ = -1, pageSize_ = -1;
    bool dbIsLocal_ = false;
    bool dbIsSyncClient_ = false, dbIsSyncServer_ = false;
    qint16 tpvFlag_ = -1;
    qint16 forcedWritesFlag_ = -1;
    QString securityDB_, vexorSecDB_;
    bool securityDBChanged_ = false;
    bool dbClientIsEmbedded_ = false;
    bool protocolPreferLocal_ = false;
    bool destroying_ = false;
    bool ownsConnection_ = false, ownsROTransaction_ = false, ownsRWTransaction_ = false;
};

// The query of the pools: it knows its TVexDB and leaves its pool slot when freed.
class TVexQuery : public TIBQuery {
    Q_OBJECT
    Q_PROPERTY(TVexDB* VexDB READ VexDB WRITE SetVexDB)
    Q_PROPERTY(QString Description READ Description)

public:
    explicit TVexQuery(TVexDB* vexDB, QObject* owner = nullptr);
    ~TVexQuery() override;

    TVexDB* VexDB() const { return vexDB_; }
    void SetVexDB(TVexDB* value) { vexDB_ = value; }
    // Parameters when prepared, fields when open, then the statement; CR LF lines.
    QString Description() const;
    // The checked way to free a pool query: the default queries may go only while their
    // TVexDB is destroyed.
    void Free();

private:
    TVexDB* vexDB_;
};

// A query with a transaction of its own, which it commits when it started it.
class TVexQueryObj {
public:
    TVexQueryObj(TIBDatabase* aCon, TIBTransaction*& transaction, bool writable);
    // Commits a transaction this object started (best effort) and frees what it owns.
    ~TVexQueryObj();
    TVexQueryObj(const TVexQueryObj&) = delete;
    TVexQueryObj& operator=(const TVexQueryObj&) = delete;

    // Commits a transaction this object started; a failing commit raises.
    void Finish();

    TIBQuery* Query = nullptr;
    TIBTransaction* Transaction = nullptr;
    bool OwnsTransaction = false;
    bool WasActive = false;
};

// How the client character set of a connection is chosen before it connects: set to
// WIN1252 for Firebird 2.5 and later, removed for an older or other server, left as it
// is when the version could not be read ("undefined"); the two latter trace a warning.
void ChooseClientCharset(TStringList* params, int dbType, int major, int minor,
                         const QString& version);
