#pragma once

#include "base/properties.h"
#include "base/stringlist.h"
#include "fbaccess/IBSQLMonitor.h"
#include "fbaccess/IBSlotList.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include <ibase.h>

class QTimer;
class IBCatalogueCache;
class TIBDatabase;
class TIBTransaction;

// The ways a transaction ends.
enum TTransactionAction { TARollback, TACommit, TARollbackRetaining, TACommitRetaining };

// The binding of one statement, dataset, blob stream or information object (its owner) to
// a connection and a transaction. The connection and the transaction keep a list of these
// and notify them through the virtual Do... hooks, which fire the matching events; an
// object registers by setting its database or transaction and unregisters when it is
// destroyed, and a connection or transaction that goes first unbinds every object it
// lists, so the three can be destroyed in any order.
class TIBBase {
public:
    explicit TIBBase(QObject* owner);
    virtual ~TIBBase();
    TIBBase(const TIBBase&) = delete;
    TIBBase& operator=(const TIBBase&) = delete;

    QObject* Owner() const { return owner_; }
    TIBDatabase* Database() const { return database_; }
    TIBTransaction* Transaction() const { return transaction_; }
    // Joining a database also takes its default transaction when none is set; joining a
    // transaction also takes its default database when none is set.
    virtual void SetDatabase(TIBDatabase* database);
    virtual void SetTransaction(TIBTransaction* transaction);

    // The database's client code page, 1252 without a database.
    virtual quint16 GetCodePage() const;

    virtual void DoAfterDatabaseConnect();
    virtual void DoBeforeDatabaseDisconnect();
    virtual void DoAfterDatabaseDisconnect();
    virtual void DoDatabaseFree(); // fires, then leaves the database and the transaction
    virtual void DoBeforeTransactionEnd();
    virtual void DoAfterTransactionEnd();
    virtual void DoTransactionFree(); // fires, then forgets the transaction

    // Raise ibeDatabaseNotAssigned / ibeTransactionNotAssigned, or the database's and the
    // transaction's own checks (connected, active).
    void CheckDatabase() const;
    void CheckTransaction() const;
    isc_db_handle* GetDBHandle() const;
    isc_tr_handle* GetTRHandle() const;

    // Text to the database's code page and back; without a database they raise
    // "ConvertFromSys: El componente <class> no tiene base de datos asignado.".
    QByteArray ConvertFromSys(const QString& text) const;
    QString ConvertToSys(const QByteArray& bytes) const;

    TNotifyEvent OnBeforeDatabaseDisconnect;
    TNotifyEvent OnAfterDatabaseDisconnect;
    TNotifyEvent OnAfterDatabaseConnect;
    TNotifyEvent OnDatabaseFree;
    TNotifyEvent OnBeforeTransactionEnd;
    TNotifyEvent OnAfterTransactionEnd;
    TNotifyEvent OnTransactionFree;

private:
    friend class TIBDatabase;
    friend class TIBTransaction;
    void Fire(const TNotifyEvent& event) const;
    void CheckConvertible(const char* routine) const;

    QObject* owner_;
    TIBDatabase* database_ = nullptr;
    int indexInDatabase_ = -1;
    TIBTransaction* transaction_ = nullptr;
    int indexInTransaction_ = -1;
};

// Supplies login parameters: the handler fills the list it is given.
using TIBDatabaseLoginEvent = std::function<void(TIBDatabase* Database, TStringList* LoginParams)>;
Q_DECLARE_METATYPE(TIBDatabaseLoginEvent)

// The connection component: database name and name=value parameters (the DPB), the
// attachment, the client code page taken from "lc_ctype", and the lists of transactions
// and SQL objects that use it. The owner (QObject parent) frees it.
class TIBDatabase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool AllowStreamedConnected MEMBER AllowStreamedConnected)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(TStringList* Params READ Params)
    Q_PROPERTY(bool LoginPrompt MEMBER LoginPrompt)
    Q_PROPERTY(
        TIBTransaction* DefaultTransaction READ DefaultTransaction WRITE SetDefaultTransaction)
    Q_PROPERTY(int IdleTimer READ IdleTimer WRITE SetIdleTimer)
    Q_PROPERTY(int SQLDialect READ SQLDialect WRITE SetSQLDialect)
    Q_PROPERTY(int DBSQLDialect READ DBSQLDialect)
    Q_PROPERTY(int TraceFlags READ TraceFlags WRITE SetTraceFlags)
    Q_PROPERTY(TNotifyEvent AfterConnect READ GetAfterConnect WRITE SetAfterConnect)
    Q_PROPERTY(TNotifyEvent AfterDisconnect READ GetAfterDisconnect WRITE SetAfterDisconnect)
    Q_PROPERTY(TNotifyEvent BeforeConnect READ GetBeforeConnect WRITE SetBeforeConnect)
    Q_PROPERTY(TNotifyEvent BeforeDisconnect READ GetBeforeDisconnect WRITE SetBeforeDisconnect)
    Q_PROPERTY(TIBDatabaseLoginEvent OnLogin READ GetOnLogin WRITE SetOnLogin)
    Q_PROPERTY(TNotifyEvent OnIdleTimer READ GetOnIdleTimer WRITE SetOnIdleTimer)
    Q_PROPERTY(TNotifyEvent OnDialectDowngradeWarning READ GetOnDialectDowngradeWarning WRITE
                   SetOnDialectDowngradeWarning)

public:
    // Loads the client library; a missing client raises here.
    explicit TIBDatabase(QObject* owner = nullptr);
    ~TIBDatabase() override;

    bool Connected() const { return handle_ != 0; }
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // Closes ending the transactions with their default action; errors do not stop it.
    void ForceClose();

    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& name);
    TStringList* Params() const { return params_.get(); }
    void SetParams(const TStringList& params);
    TIBTransaction* DefaultTransaction() const { return defaultTransaction_; }
    void SetDefaultTransaction(TIBTransaction* transaction);
    TIBTransaction* InternalTransaction() const { return internalTransaction_; }
    // The catalogue facts the datasets read of tables, kept while connected.
    IBCatalogueCache& Catalogue();
    // Drops them, so that they are read again (metadata changed).
    void ForgetCatalogue();
    int IdleTimer() const;
    void SetIdleTimer(int milliseconds);
    int SQLDialect() const { return sqlDialect_; }
    void SetSQLDialect(int dialect);
    int DBSQLDialect() const { return dbSQLDialect_; }
    TTraceFlags TraceFlags() const { return traceFlags_; }
    void SetTraceFlags(int flags) { traceFlags_ = TTraceFlags(flags); }

    // 1252 by default, 65535 for NONE.
    quint16 ClientCodePage() const { return codePage_; }
    // Reads "lc_ctype" again; an unknown character set raises.
    void CheckCodePage();
    // Text sent to the database, in the client code page; a character the code page
    // cannot hold raises EConvertError naming it.
    QByteArray ConvertFromSys(const QString& text) const;
    // Text read from the database.
    QString ConvertToSys(const QByteArray& bytes) const;

    // Every client call of the connection passes its status here: it keeps the idle timer
    // from closing an active connection and raises the server's error when asked to.
    ISC_STATUS Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError);
    void CheckActive() const;
    void CheckInactive() const;
    void CheckDatabaseName() const;
    isc_db_handle* Handle() { return &handle_; }

    // SQL objects: slots may be empty; the index is the object's place.
    int AddSQLObject(TIBBase* object);
    void RemoveSQLObject(int index);
    void RemoveSQLObjects();
    int SQLObjectSlots() const { return sqlObjects_.Slots(); }
    TIBBase* SQLObjects(int index) const;
    int GetSQLObjectCount() const;
    // The datasets among the owners of the SQL objects.
    int GetDataSetCount() const { return int(dataSets_.size()); }
    QObject* GetDataset(int index) const;

    // Transactions: slots may be empty.
    int AddTransaction(TIBTransaction* transaction);
    void RemoveTransaction(int index);
    void RemoveTransactions();
    int FindTransaction(const TIBTransaction* transaction) const;
    int TransactionSlots() const { return transactions_.Slots(); }
    TIBTransaction* Transactions(int index) const;
    int GetTransactionCount() const;
    TIBTransaction* FindDefaultTransaction() const;

    bool AllowStreamedConnected = true;
    bool LoginPrompt = true;
    TNotifyEvent AfterConnect;
    TNotifyEvent AfterDisconnect;
    TNotifyEvent BeforeConnect;
    TNotifyEvent BeforeDisconnect;
    TIBDatabaseLoginEvent OnLogin;
    TNotifyEvent OnIdleTimer;
    TNotifyEvent OnDialectDowngradeWarning;
    // Accessors of the published events.
    TNotifyEvent GetAfterConnect() const { return AfterConnect; }
    void SetAfterConnect(TNotifyEvent handler) { AfterConnect = std::move(handler); }
    TNotifyEvent GetAfterDisconnect() const { return AfterDisconnect; }
    void SetAfterDisconnect(TNotifyEvent handler) { AfterDisconnect = std::move(handler); }
    TNotifyEvent GetBeforeConnect() const { return BeforeConnect; }
    void SetBeforeConnect(TNotifyEvent handler) { BeforeConnect = std::move(handler); }
    TNotifyEvent GetBeforeDisconnect() const { return BeforeDisconnect; }
    void SetBeforeDisconnect(TNotifyEvent handler) { BeforeDisconnect = std::move(handler); }
    TIBDatabaseLoginEvent GetOnLogin() const { return OnLogin; }
    void SetOnLogin(TIBDatabaseLoginEvent handler) { OnLogin = std::move(handler); }
    TNotifyEvent GetOnIdleTimer() const { return OnIdleTimer; }
    void SetOnIdleTimer(TNotifyEvent handler) { OnIdleTimer = std::move(handler); }
    TNotifyEvent GetOnDialectDowngradeWarning() const { return OnDialectDowngradeWarning; }
    void SetOnDialectDowngradeWarning(TNotifyEvent handler) {
        OnDialectDowngradeWarning = std::move(handler);
    }

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual bool Login();

private:
    friend class TIBTransaction;
    void InternalClose(bool force);
    void ParamsChanging();
    void ParamsChanged();
    void RebuildDPB();
    void AttachWithAdminRole(isc_db_handle* second);
    void Attach(isc_db_handle* handle, const QByteArray& dpb);
    void DetachQuietly(isc_db_handle* handle);
    void DetachSecond(isc_db_handle* second);
    void ReadDialect();
    void TimeoutConnection();
    void NotifySQLObjects(void (TIBBase::*hook)(), bool propagate);
    QStringList ParamsWithHiddenPassword(QStringList lines) const;

    QString databaseName_;
    std::unique_ptr<TStringList> params_;
    bool paramsChanged_ = true;
    QByteArray dpb_;
    isc_db_handle handle_ = 0;
    QString hiddenPassword_;
    bool loginInProgress_ = false;
    bool canTimeout_ = false;
    int dbSQLDialect_ = 1;
    int sqlDialect_ = 3;
    TTraceFlags traceFlags_ = 0;
    quint16 codePage_ = 1252;
    TSlotList<TIBBase> sqlObjects_;
    TSlotList<TIBTransaction, QPointer<TIBTransaction>> transactions_;
    std::vector<QObject*> dataSets_;
    QPointer<TIBTransaction> defaultTransaction_;
    TIBTransaction* internalTransaction_;
    std::unique_ptr<IBCatalogueCache> catalogue_;
    QTimer* idleTimer_;
};

// The transaction component: the connections it spans, name=value parameters (the TPB),
// start and the four ways of ending, and the SQL objects bound to it.
class TIBTransaction : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ InTransaction WRITE SetActive)
    Q_PROPERTY(TIBDatabase* DefaultDatabase READ DefaultDatabase WRITE SetDefaultDatabase)
    Q_PROPERTY(int IdleTimer READ IdleTimer WRITE SetIdleTimer)
    Q_PROPERTY(int DefaultAction READ DefaultAction WRITE SetDefaultActionValue)
    Q_PROPERTY(TStringList* Params READ Params)
    Q_PROPERTY(TNotifyEvent OnIdleTimer READ GetOnIdleTimer WRITE SetOnIdleTimer)

public:
    // Loads the client library; a missing client raises here.
    explicit TIBTransaction(QObject* owner = nullptr);
    ~TIBTransaction() override;

    bool InTransaction() const { return handle_ != 0; }
    void SetActive(bool value);
    void StartTransaction();
    void Commit() { EndTransaction(TACommit, false); }
    void Rollback() { EndTransaction(TARollback, false); }
    void CommitRetaining() { EndTransaction(TACommitRetaining, false); }
    void RollbackRetaining() { EndTransaction(TARollbackRetaining, false); }
    // A forced end never raises a server error and always leaves the transaction inactive
    // (a failed forced commit is followed by a rollback).
    void EndTransaction(TTransactionAction action, bool force);

    TIBDatabase* DefaultDatabase() const { return defaultDatabase_; }
    void SetDefaultDatabase(TIBDatabase* database);
    TTransactionAction DefaultAction() const { return defaultAction_; }
    void SetDefaultAction(TTransactionAction action) { defaultAction_ = action; }
    int IdleTimer() const;
    void SetIdleTimer(int milliseconds);
    TStringList* Params() const { return params_.get(); }
    void SetParams(const TStringList& params);

    ISC_STATUS Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError);
    void CheckInTransaction() const;
    void CheckNotInTransaction() const;
    void CheckDatabasesInList() const;
    isc_tr_handle* Handle() { return &handle_; }

    // Databases: slots may be empty.
    int AddDatabase(TIBDatabase* database);
    void RemoveDatabase(int index);
    void RemoveDatabases();
    int FindDatabase(const TIBDatabase* database) const;
    int DatabaseSlots() const { return databases_.Slots(); }
    TIBDatabase* Databases(int index) const;
    int GetDatabaseCount() const;
    TIBDatabase* FindDefaultDatabase() const;

    int AddSQLObject(TIBBase* object);
    void RemoveSQLObject(int index);
    void RemoveSQLObjects();
    int SQLObjectSlots() const { return sqlObjects_.Slots(); }
    TIBBase* SQLObjects(int index) const;
    int GetSQLObjectCount() const;

    // A connection of this transaction is closing: an active transaction ends, forced.
    void BeforeDatabaseDisconnect(TIBDatabase* database);
    // A statement changed metadata: the connections forget their catalogue facts now and
    // again when the transaction ends (what other transactions read in between is old).
    void NoteMetadataChange();

    TNotifyEvent OnIdleTimer;
    TNotifyEvent GetOnIdleTimer() const { return OnIdleTimer; }
    void SetOnIdleTimer(TNotifyEvent handler) { OnIdleTimer = std::move(handler); }

private:
    void SetDefaultActionValue(int action) { defaultAction_ = TTransactionAction(action); }
    void EndHard(TTransactionAction action, bool force);
    void EndRetaining(TTransactionAction action);
    void ForgetCatalogues();
    void NotifySQLObjects(void (TIBBase::*hook)(), bool propagate);
    void TimeoutTransaction();
    void ParamsChanging();

    TSlotList<TIBDatabase, QPointer<TIBDatabase>> databases_;
    TSlotList<TIBBase> sqlObjects_;
    QPointer<TIBDatabase> defaultDatabase_;
    isc_tr_handle handle_ = 0;
    QByteArray tpb_;
    bool paramsChanged_ = true;
    std::unique_ptr<TStringList> params_;
    QTimer* idleTimer_;
    TTransactionAction defaultAction_ = TACommit;
    bool canTimeout_ = false;
    bool ending_ = false;
    bool metadataChanged_ = false;
};
