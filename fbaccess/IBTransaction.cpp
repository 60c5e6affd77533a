/*
 * Runs a Firebird transaction over one or more databases through the client library. Databases are
 * added and connected first; StartTransaction then opens one handle for them together, and
 * EndTransaction commits or rolls back, either ending the handle or retaining it. Around a hard
 * end the attached SQL objects are notified, and after a successful end of either kind the
 * databases' catalogue caches are told. Client results pass through Call, which raises errors and
 * also marks the transaction as busy for the idle timer.
 */
#include "base/codepages.h"
#include "base/trace.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBParamBlocks.h"

#include <QTimer>

#include <utility>
#include <vector>

namespace {

// One entry of the block isc_start_multiple reads per database (the client's own layout;
// ibase.h does not declare it).
struct TransactionExistenceBlock {
    // The address of the connection handle, not its value.
    isc_db_handle* database;
    ISC_LONG tpbLength;
    const ISC_SCHAR* tpb;
};

// A transaction whose connection goes away, or that is destroyed, must really end: a
// retaining default action would leave it open on a detached database.
TTransactionAction FinalAction(TTransactionAction action) {
    if (action == TACommitRetaining)
        return TACommit;
    if (action == TARollbackRetaining)
        return TARollback;
    return action;
}

// Stands in for rethrowing where an exception must not get out: in the destructor and in the
// notices of a forced end.
void TraceCaught(const char* where, const std::exception& e) {
    Trace(tlAll, QString::fromLatin1(where) + QStringLiteral(": ") + QString::fromUtf8(e.what()));
}

} // namespace

TIBTransaction::TIBTransaction(QObject* owner) : QObject(owner) {
    CheckIBLoaded();
    params_ = std::make_unique<TStringList>();
    // ParamsChanging raises an error while a transaction is running. OnChange merely marks the
    // parameter block as stale; StartTransaction rebuilds it.
    params_->OnChanging = [this](QObject*) { ParamsChanging(); };
    params_->OnChange = [this](QObject*) { paramsChanged_ = true; };
    idleTimer_ = new QTimer(this);
    // The timer is not started here. Interval 0 stands for no timeout, as SetIdleTimer starts the
    // timer only for a positive value.
    idleTimer_->setInterval(0);
    connect(idleTimer_, &QTimer::timeout, this, [this] { TimeoutTransaction(); });
}

TIBTransaction::~TIBTransaction() {
    idleTimer_->stop();
    if (InTransaction()) {
        try {
            // An exception leaving a destructor would terminate the program, so a failing end is
            // traced and the clean-up goes on.
            EndTransaction(FinalAction(defaultAction_), true);
        } catch (const std::exception& e) {
            TraceCaught("TIBTransaction.Destroy", e);
        }
    }
    // The objects get their notice while still attached; RemoveSQLObjects clears their pointers to
    // this transaction only afterwards.
    sqlObjects_.ForEach([](TIBBase* object) {
        try {
            object->DoTransactionFree();
        } catch (const std::exception& e) {
            TraceCaught("TIBTransaction.Destroy", e);
        }
    });
    RemoveSQLObjects();
    RemoveDatabases();
    // Both handlers capture this, so they are cut off before the members are destroyed.
    params_->OnChanging = nullptr;
    params_->OnChange = nullptr;
}

// Switching off rolls back, whatever defaultAction_ says. Setting the state that already holds
// does nothing.
void TIBTransaction::SetActive(bool value) {
    if (value && !InTransaction())
        StartTransaction();
    else if (!value && InTransaction())
        Rollback();
}

void TIBTransaction::StartTransaction() {
    CheckNotInTransaction();
    CheckDatabasesInList();
    databases_.ForEach([](TIBDatabase* database) {
        if (!database->Connected())
            IBError(ibeDatabaseClosed);
    });
    // The parameter block is kept between starts and built anew only after the parameters have
    // changed.
    if (paramsChanged_) {
        const TIBDatabase* database = FindDefaultDatabase();
        tpb_ = BuildTPB(params_->ToQStringList(),
                        database ? database->ClientCodePage() : quint16(CP_WIN1252));
        paramsChanged_ = false;
    }
    std::vector<TransactionExistenceBlock> block;
    // Each entry points into the same tpb_, which must stay unchanged until the client call has
    // returned. An empty block is passed as a null pointer with length 0, which gives the server's
    // default transaction settings.
    databases_.ForEach([&](TIBDatabase* database) {
        block.push_back({database->Handle(), ISC_LONG(tpb_.size()),
                         tpb_.isEmpty() ? nullptr : tpb_.constData()});
    });
    const ISC_STATUS status =
        IBClient().isc_start_multiple(StatusVector(), &handle_, short(block.size()), block.data());
    // Has to come before Call, which raises on an error and would leave the handle uncleared.
    if (status)
        handle_ = 0;
    Call("isc_start_multiple", status, true);
    GetMonitorHook()->NotifyStartTransaction(this);
}

void TIBTransaction::EndTransaction(TTransactionAction action, bool force) {
    CheckInTransaction();
    // An SQL object may ask for the end again from within its notice. That nested request is
    // dropped, as the end is already under way.
    if (ending_)
        return;
    ending_ = true;
    try {
        if (action == TACommit || action == TARollback)
            EndHard(action, force);
        else
            EndRetaining(action);
    } catch (...) {
        // Without this reset, a failed end would make later attempts return silently at the check
        // above.
        ending_ = false;
        throw;
    }
    ending_ = false;
    // NoteMetadataChange has already dropped the catalogues once, but they may have been read
    // again before the end. The flag is cleared only on success, so after a failed end it still
    // counts for the next one.
    if (std::exchange(metadataChanged_, false))
        ForgetCatalogues();
    const bool rollback = action == TARollback || action == TARollbackRetaining;
    databases_.ForEach(
        [&](TIBDatabase* database) { database->Catalogue().NoteTransactionEnd(this, rollback); });
}

void TIBTransaction::NoteMetadataChange() {
    metadataChanged_ = true;
    ForgetCatalogues();
}

void TIBTransaction::ForgetCatalogues() {
    databases_.ForEach([](TIBDatabase* database) { database->ForgetCatalogue(); });
}

// Without force, a failed call leaves the handle in place and raises, so the after-notices are not
// sent and the end can be tried again. With force, a failed commit is followed by a rollback, the
// handle is dropped whatever that returns, and the after-notices go out.
void TIBTransaction::EndHard(TTransactionAction action, bool force) {
    // A forced end must end: an object that fails its notice does not stop it.
    NotifySQLObjects(&TIBBase::DoBeforeTransactionEnd, !force);
    const TIBClientAPI& api = IBClient();
    const bool commit = action == TACommit;
    const char* entryPoint = commit ? "isc_commit_transaction" : "isc_rollback_transaction";
    ISC_STATUS status = 0;
    // The handle is tested again after the notices; if there is none left, status stays 0 and the
    // end counts as done.
    if (InTransaction())
        status = Call(entryPoint,
                      commit ? api.isc_commit_transaction(StatusVector(), &handle_)
                             : api.isc_rollback_transaction(StatusVector(), &handle_),
                      false);
    if (force && status > 0)
        status = Call("isc_rollback_transaction",
                      api.isc_rollback_transaction(StatusVector(), &handle_), false);
    if (force || status == 0)
        handle_ = 0;
    else
        Call(entryPoint, status, true);
    NotifySQLObjects(&TIBBase::DoAfterTransactionEnd, !force);
    if (commit)
        GetMonitorHook()->NotifyCommit(this);
    else
        GetMonitorHook()->NotifyRollback(this);
}

// The transaction goes on under the same handle, so the SQL objects get no notices. Force has no
// influence here: a failure raises.
void TIBTransaction::EndRetaining(TTransactionAction action) {
    const TIBClientAPI& api = IBClient();
    if (action == TACommitRetaining) {
        Call("isc_commit_retaining", api.isc_commit_retaining(StatusVector(), &handle_), true);
        GetMonitorHook()->NotifyCommitRetaining(this);
    } else {
        Call("isc_rollback_retaining", api.isc_rollback_retaining(StatusVector(), &handle_), true);
        GetMonitorHook()->NotifyRollbackRetaining(this);
    }
}

// With propagate set, the first failing object stops the round and those after it are not
// notified. Otherwise the failure is traced and the rest still get their notice.
void TIBTransaction::NotifySQLObjects(void (TIBBase::*hook)(), bool propagate) {
    sqlObjects_.ForEach([&](TIBBase* object) {
        try {
            (object->*hook)();
        } catch (const std::exception& e) {
            if (propagate)
                throw;
            TraceCaught("TIBTransaction.EndTransaction", e);
        }
    });
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
    TIBDatabase* old = defaultDatabase_;
    if (old && old != database)
        old->RemoveTransaction(old->FindTransaction(this));
    if (database && database != old) {
        database->AddTransaction(this);
        AddDatabase(database);
        // By index: a component that takes the database may bind or unbind others.
        sqlObjects_.ForEach([&](TIBBase* object) {
            // An object that already has a database keeps it. The value is set on the owning
            // component by property name, not on the object itself.
            if (!object->Database() && object->Owner())
                SetPropValue(object->Owner(), QStringLiteral("Database"),
                             QVariant::fromValue(database));
        });
    }
    // Set last, so code run by the loop above does not find the new default here yet.
    defaultDatabase_ = database;
}

int TIBTransaction::IdleTimer() const {
    return idleTimer_->interval();
}

void TIBTransaction::SetIdleTimer(int milliseconds) {
    if (milliseconds < 0)
        IBError(ibeTimeoutNegative);
    // Stopping first makes a new interval count from now; with 0 the timer simply stays off.
    idleTimer_->stop();
    idleTimer_->setInterval(milliseconds);
    if (milliseconds > 0)
        idleTimer_->start();
}

void TIBTransaction::SetParams(const TStringList& params) {
    params_->Assign(params);
}

// Each client call counts as activity: it clears canTimeout_ here and on the databases. Only a
// positive status is raised, and only on request; otherwise the status goes back to the caller.
ISC_STATUS TIBTransaction::Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError) {
    databases_.ForEach([](TIBDatabase* database) { database->canTimeout_ = false; });
    canTimeout_ = false;
    if (raiseError && errCode > 0) {
        // Without a default database there is no client code page to read the message with, hence
        // CP_NONE.
        if (!defaultDatabase_)
            IBDataBaseError(CP_NONE, entryPoint);
        defaultDatabase_->Call(entryPoint, errCode, true); // with its code page
    }
    return errCode;
}

void TIBTransaction::CheckInTransaction() const {
    if (!InTransaction())
        IBError(ibeNotInTransaction);
}

void TIBTransaction::CheckNotInTransaction() const {
    if (InTransaction())
        IBError(ibeInTransaction);
}

void TIBTransaction::CheckDatabasesInList() const {
    if (GetDatabaseCount() == 0)
        IBError(ibeNoDatabasesInTransaction);
}

// The transaction spans its databases as a unit, so it ends as a whole whichever of them
// disconnects.
void TIBTransaction::BeforeDatabaseDisconnect(TIBDatabase*) {
    if (InTransaction())
        EndTransaction(FinalAction(defaultAction_), true);
}

void TIBTransaction::TimeoutTransaction() {
    if (!InTransaction())
        return;
    // It takes two ticks without a Call in between: the first arms, the second ends. With an
    // interval of 1000 ms and the last call at 1500, the tick at 2000 arms and the one at 3000
    // ends the transaction, after 1500 ms of idling.
    if (!canTimeout_) {
        canTimeout_ = true;
        return;
    }
    // FinalAction is not applied, since the connections stay open: a retaining default action
    // keeps the transaction running, and its Call starts the idle count afresh.
    EndTransaction(defaultAction_, true);
    if (OnIdleTimer)
        OnIdleTimer(this);
}

void TIBTransaction::ParamsChanging() {
    CheckNotInTransaction();
}

// ---- lists

int TIBTransaction::AddDatabase(TIBDatabase* database) {
    // Adding a database again returns its present index and registers nothing twice.
    const int found = FindDatabase(database);
    if (found >= 0)
        return found;
    // Both sides know each other, so a closing connection ends this transaction first.
    database->AddTransaction(this);
    return databases_.Add(database);
}

void TIBTransaction::RemoveDatabase(int index) {
    TIBDatabase* database = databases_.Take(index);
    // An empty slot gives null, so removing the same index again does no harm.
    if (!database)
        return;
    database->RemoveTransaction(database->FindTransaction(this));
    if (defaultDatabase_ == database)
        defaultDatabase_ = nullptr;
}

void TIBTransaction::RemoveDatabases() {
    // Runs over the slots rather than the count, because slots may be empty; RemoveDatabase passes
    // over those.
    for (int i = 0; i < databases_.Slots(); ++i)
        RemoveDatabase(i);
}

int TIBTransaction::FindDatabase(const TIBDatabase* database) const {
    return databases_.Find(database);
}

TIBDatabase* TIBTransaction::Databases(int index) const {
    return databases_.At(index);
}

int TIBTransaction::GetDatabaseCount() const {
    return databases_.Count();
}

// Falls back to the first database that has this transaction as its own default. Null is a valid
// result, and StartTransaction then uses code page 1252.
TIBDatabase* TIBTransaction::FindDefaultDatabase() const {
    if (defaultDatabase_)
        return defaultDatabase_;
    for (int i = 0; i < databases_.Slots(); ++i) {
        TIBDatabase* database = databases_.At(i);
        if (database && database->DefaultTransaction() == this)
            return database;
    }
    return nullptr;
}

int TIBTransaction::AddSQLObject(TIBBase* object) {
    return sqlObjects_.Add(object);
}

void TIBTransaction::RemoveSQLObject(int index) {
    TIBBase* object = sqlObjects_.Take(index);
    if (!object)
        return;
    // The object's link back is cleared too, so it doesn't keep pointing at a transaction that no
    // longer lists it.
    object->transaction_ = nullptr;
    object->indexInTransaction_ = -1;
}

void TIBTransaction::RemoveSQLObjects() {
    for (int i = 0; i < sqlObjects_.Slots(); ++i)
        RemoveSQLObject(i);
}

TIBBase* TIBTransaction::SQLObjects(int index) const {
    return sqlObjects_.At(index);
}

int TIBTransaction::GetSQLObjectCount() const {
    return sqlObjects_.Count();
}
