/*
 * Holds one client-library attachment and keeps the objects that depend on it in step. Connecting
 * derives the code page and the DPB from Params, attaches, lowers the dialect if the database has
 * a smaller one, and then tells the registered SQL objects. Closing tells transactions and SQL
 * objects first, while the handle is still attached, and detaches afterwards. Call turns error
 * statuses into exceptions and also marks activity for the idle timer.
 */
#include "fbaccess/IBDatabase.h"

#include "base/asciicase.h"
#include "base/codepages.h"
#include "base/trace.h"
#include "base/vexclassesbase.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBCatalogueCache.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabaseInfo.h"
#include "fbaccess/IBParamBlocks.h"

#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

const QString kAdminRole = QStringLiteral("RDB$ADMIN");
const QString kAdminRoleTwice = QStringLiteral("RDB$ADMIN!");

void Fire(const TNotifyEvent& event, QObject* sender) {
    if (event)
        event(sender);
}

// A line without an equals sign has an empty name, so it matches no parameter.
QString NamePart(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

// Splits at the first equals sign only: "password=a=b" gives "a=b".
QString ValuePart(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// The role line: the first whose lower-cased text has the role parameter's name at its
// start or after an 8-character prefix such as "isc_dpb_"; -1 when there is none.
int FindRoleLine(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i) {
        const QString lower = LowerCaseAscii(lines[i]);
        for (QLatin1String name : {QLatin1String("sql_role_name"), QLatin1String("role_name")})
            if (lower.startsWith(name) || lower.mid(8).startsWith(name))
                return i;
    }
    return -1;
}

} // namespace

TIBDatabase::TIBDatabase(QObject* owner) : QObject(owner) {
    CheckIBLoaded();
    params_ = std::make_unique<TStringList>();
    // The hooks make an edit of Params raise while connected, and otherwise mark the DPB as out of
    // date.
    params_->OnChanging = [this](QObject*) { ParamsChanging(); };
    params_->OnChange = [this](QObject*) { ParamsChanged(); };
    idleTimer_ = new QTimer(this);
    idleTimer_->setInterval(0);
    connect(idleTimer_, &QTimer::timeout, this, [this] { TimeoutConnection(); });
    // Created without an owner, so the destructor has to delete it.
    internalTransaction_ = new TIBTransaction();
    internalTransaction_->SetDefaultDatabase(this);
}

TIBDatabase::~TIBDatabase() {
    idleTimer_->stop();
    catalogue_.reset();
    // An exception must not leave a destructor, so failures are traced and the teardown goes on.
    try {
        ForceClose();
    } catch (const std::exception& e) {
        Trace(tlAll, QStringLiteral("TIBDatabase.Destroy: ") + QString::fromUtf8(e.what()));
    }
    // Each object has its own try block, so one that fails does not keep the rest from being told.
    sqlObjects_.ForEach([](TIBBase* object) {
        try {
            object->DoDatabaseFree();
        } catch (const std::exception& e) {
            Trace(tlAll, QStringLiteral("TIBDatabase.Destroy: ") + QString::fromUtf8(e.what()));
        }
    });
    RemoveSQLObjects();
    RemoveTransactions();
    delete internalTransaction_;
    // The hooks capture this object, so they are cut before the members are destroyed.
    params_->OnChanging = nullptr;
    params_->OnChange = nullptr;
}

void TIBDatabase::SetConnected(bool value) {
    if (value == Connected())
        return;
    if (value) {
        Fire(BeforeConnect, this);
        DoConnect();
        // Not reached when DoConnect raises, so AfterConnect means that the attachment exists.
        Fire(AfterConnect, this);
    } else {
        Fire(BeforeDisconnect, this);
        DoDisconnect();
        Fire(AfterDisconnect, this);
    }
}

void TIBDatabase::ForceClose() {
    if (Connected())
        InternalClose(true);
}

void TIBDatabase::SetDatabaseName(const QString& name) {
    if (name == databaseName_)
        return;
    CheckInactive();
    databaseName_ = name;
}

void TIBDatabase::SetParams(const TStringList& params) {
    params_->Assign(params);
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* transaction) {
    TIBTransaction* old = defaultTransaction_;
    // An old default that has this database as its own default stays registered; otherwise it is
    // dropped from the list.
    if (old && old != transaction && old->DefaultDatabase() != this)
        RemoveTransaction(FindTransaction(old));
    if (transaction) {
        transaction->AddDatabase(this);
        AddTransaction(transaction);
    }
    // Set last, because RemoveTransaction clears this field when it drops the old default.
    defaultTransaction_ = transaction;
}

int TIBDatabase::IdleTimer() const {
    return idleTimer_->interval();
}

void TIBDatabase::SetIdleTimer(int milliseconds) {
    if (milliseconds < 0)
        IBError(ibeTimeoutNegative);
    idleTimer_->stop();
    idleTimer_->setInterval(milliseconds);
    // Zero switches the timeout off; a QTimer started with interval 0 would fire on each pass of
    // the event loop.
    if (milliseconds > 0)
        idleTimer_->start();
}

void TIBDatabase::SetSQLDialect(int dialect) {
    // The database's dialect is a ceiling only while connected. With a dialect 1 database, asking
    // for 3 raises when connected, but is accepted when closed and lowered to 1 by ReadDialect at
    // the next connect.
    if (dialect <= 0 || (Connected() && dialect > dbSQLDialect_))
        IBError(ibeSQLDialectInvalid);
    sqlDialect_ = dialect;
}

void TIBDatabase::CheckCodePage() {
    // Upper-casing lets "none" and "NONE" choose the same branch; a missing lc_ctype falls back to
    // CP_WIN1252.
    const QString charset = UpperCaseAscii(params_->Values(QStringLiteral("lc_ctype")));
    if (charset == QLatin1String("NONE"))
        codePage_ = CP_NONE;
    else if (charset.isEmpty())
        codePage_ = CP_WIN1252;
    else
        codePage_ = CodePageFromCharsetName(charset);
    Trace(tlAll, QStringLiteral("TIBDatabase.CheckCodePage(%1, lc_ctype=\"%2\"): Change client "
                                "codepage to %3")
                     .arg(databaseName_, charset, QString::number(codePage_)));
}

QByteArray TIBDatabase::ConvertFromSys(const QString& text) const {
    return EncodeText(text, codePage_, Unmappable::Raise);
}

QString TIBDatabase::ConvertToSys(const QByteArray& bytes) const {
    return DecodeText(bytes, codePage_);
}

// The client function has already run when this is entered; only its status is handled here. With
// raiseError false the caller gets the code back and must look at it itself.
ISC_STATUS TIBDatabase::Call(const char* entryPoint, ISC_STATUS errCode, bool raiseError) {
    canTimeout_ = false;
    if (raiseError && errCode > 0)
        IBDataBaseError(codePage_, entryPoint);
    return errCode;
}

void TIBDatabase::CheckActive() const {
    if (!Connected())
        IBError(ibeDatabaseClosed);
}

void TIBDatabase::CheckInactive() const {
    if (Connected())
        IBError(ibeDatabaseOpen);
}

void TIBDatabase::CheckDatabaseName() const {
    if (databaseName_.isEmpty())
        IBError(ibeDatabaseNameMissing);
}

// ---- connect and disconnect

bool TIBDatabase::Login() {
    // Stops a login handler that tries to connect again from recursing; DoConnect turns the false
    // into ibeOperationCancelled.
    if (loginInProgress_)
        return false;
    if (!OnLogin)
        throw Exception(QStringLiteral("El dialogo de login de ibexpress está desactivado."));
    loginInProgress_ = true;
    try {
        // The handler edits a copy, so Params keeps its old lines if the handler raises.
        TStringList loginParams;
        loginParams.Assign(*params_);
        OnLogin(this, &loginParams);
        // The assignment fires ParamsChanged, which is why DoConnect tests paramsChanged_ only
        // after the login.
        params_->Assign(loginParams);
    } catch (...) {
        loginInProgress_ = false;
        throw;
    }
    loginInProgress_ = false;
    // The password travels only in the DPB, never in Params.
    for (int i = 0; i < params_->Count(); ++i) {
        const QString line = params_->Strings(i);
        if (LowerCaseAscii(NamePart(line).trimmed()).startsWith(QLatin1String("password"))) {
            hiddenPassword_ = ValuePart(line);
            params_->Delete(i);
            break;
        }
    }
    return true;
}

// The lines come by value, so the password is added to a copy that goes into the DPB.
QStringList TIBDatabase::ParamsWithHiddenPassword(QStringList lines) const {
    if (LoginPrompt && !hiddenPassword_.isEmpty())
        lines.append(QStringLiteral("password=") + hiddenPassword_);
    return lines;
}

void TIBDatabase::RebuildDPB() {
    dpb_ = BuildDPB(ParamsWithHiddenPassword(params_->ToQStringList()), codePage_);
    paramsChanged_ = false;
}

void TIBDatabase::Attach(isc_db_handle* handle, const QByteArray& dpb) {
    const QByteArray name = QFile::encodeName(databaseName_);
    const ISC_STATUS status =
        IBClient().isc_attach_database(StatusVector(), short(name.size()), name.constData(), handle,
                                       short(dpb.size()), dpb.constData());
    // Cleared before Call can raise, so later code does not take a failed attach for an open one.
    if (status)
        *handle = 0;
    // A successful attach is a call too: it starts a new quiet interval for the idle timer.
    Call("isc_attach_database", status, true);
}

// Ignores the status because it runs while another exception is on its way to the caller.
void TIBDatabase::DetachQuietly(isc_db_handle* handle) {
    if (*handle)
        IBClient().isc_detach_database(StatusVector(), handle);
    *handle = 0;
}

void TIBDatabase::DetachSecond(isc_db_handle* second) {
    if (!*second)
        return;
    const ISC_STATUS status = IBClient().isc_detach_database(StatusVector(), second);
    *second = 0;
    Call("isc_detach_database", status, true);
}

// RDB$ADMIN is written as the role; RDB$ADMIN! also attaches once without any role first.
void TIBDatabase::AttachWithAdminRole(isc_db_handle* second) {
    QStringList lines = params_->ToQStringList();
    const int roleLine = FindRoleLine(lines);
    if (roleLine < 0)
        return;
    const QString role = ValuePart(lines[roleLine]);
    // Here a line such as "role_name=RDB$ADMIN" is rewritten to "sql_role_name=RDB$ADMIN" and only
    // the main attach follows. With the exclamation mark, the role line is left out for the second
    // attachment, which stays open until the main attach has finished.
    if (role == kAdminRole) {
        lines[roleLine] = QStringLiteral("sql_role_name=") + kAdminRole;
        dpb_ = BuildDPB(ParamsWithHiddenPassword(lines), codePage_);
    } else if (role == kAdminRoleTwice) {
        lines.removeAt(roleLine);
        Attach(second, BuildDPB(ParamsWithHiddenPassword(lines), codePage_));
    }
}

void TIBDatabase::ReadDialect() {
    TIBDatabaseInfo info;
    info.SetDatabase(this);
    dbSQLDialect_ = info.DBSQLDialect();
    // A client dialect of 3 on a dialect 1 database becomes 1 and fires the warning; a client
    // dialect of 1 on a dialect 3 database stays 1.
    if (dbSQLDialect_ < sqlDialect_) {
        sqlDialect_ = dbSQLDialect_;
        Fire(OnDialectDowngradeWarning, this);
    }
}

void TIBDatabase::DoConnect() {
    CheckInactive();
    CheckDatabaseName();
    CheckCodePage();
    // A password kept from an earlier prompted login is dropped once prompting is off. The flag
    // forces a rebuild, as the old DPB would still carry it.
    if (!LoginPrompt && !hiddenPassword_.isEmpty()) {
        hiddenPassword_.clear();
        paramsChanged_ = true;
    }
    if (LoginPrompt && !Login())
        IBError(ibeOperationCancelled);
    if (paramsChanged_)
        RebuildDPB();
    isc_db_handle second = 0;
    try {
        AttachWithAdminRole(&second);
        Attach(&handle_, dpb_);
    } catch (...) {
        DetachQuietly(&second);
        throw;
    }
    DetachSecond(&second);
    Trace(tlAll, QStringLiteral("TIBDatabase.DoConnect(%1): connected").arg(databaseName_));
    // Needs the open handle, and comes before the notices so that SQL objects see the final
    // dialect.
    ReadDialect();
    NotifySQLObjects(&TIBBase::DoAfterDatabaseConnect, true);
    GetMonitorHook()->NotifyConnect(this);
}

void TIBDatabase::DoDisconnect() {
    if (Connected())
        InternalClose(false);
    dbSQLDialect_ = 1;
}

IBCatalogueCache& TIBDatabase::Catalogue() {
    if (!catalogue_)
        catalogue_ = std::make_unique<IBCatalogueCache>(this);
    return *catalogue_;
}

void TIBDatabase::ForgetCatalogue() {
    Catalogue().Forget();
}

void TIBDatabase::InternalClose(bool force) {
    CheckActive();
    ForgetCatalogue();
    for (int i = 0; i < transactions_.Slots(); ++i) {
        TIBTransaction* transaction = transactions_.At(i);
        if (!transaction)
            continue;
        try {
            // Transactions hear of the close before the detach, while their work can still be
            // ended. A forced close swallows their errors and carries on.
            transaction->BeforeDatabaseDisconnect(this);
        } catch (...) {
            if (!force)
                throw;
        }
    }
    NotifySQLObjects(&TIBBase::DoBeforeDatabaseDisconnect, !force);
    // Unforced, an error status raises here and the lines below do not run. Forced, the handle is
    // zeroed whatever the status was.
    const ISC_STATUS status = IBClient().isc_detach_database(StatusVector(), &handle_);
    Call("isc_detach_database", status, !force); // a refused detach keeps the handle
    handle_ = 0;
    Trace(tlAll, QStringLiteral("TIBDatabase.InternalClose(%1): disconnected").arg(databaseName_));
    GetMonitorHook()->NotifyDisconnect(this);
    NotifySQLObjects(&TIBBase::DoAfterDatabaseDisconnect, true);
}

void TIBDatabase::TimeoutConnection() {
    if (!Connected())
        return;
    // Closing takes two ticks with no Call between them. With an interval of 60000 and a last call
    // at 10 s, the tick at 60 s sets the flag and the one at 120 s closes, 110 s after that call.
    if (!canTimeout_) {
        canTimeout_ = true;
        return;
    }
    ForceClose();
    Fire(OnIdleTimer, this);
}

void TIBDatabase::ParamsChanging() {
    CheckInactive();
}

void TIBDatabase::ParamsChanged() {
    paramsChanged_ = true;
    // Recomputed at once, so text conversions follow a new lc_ctype even before the next connect.
    CheckCodePage();
}

void TIBDatabase::NotifySQLObjects(void (TIBBase::*hook)(), bool propagate) {
    // Objects may leave (their slot empties) while they are told; new ones are told too.
    sqlObjects_.ForEach([&](TIBBase* object) {
        try {
            (object->*hook)();
        } catch (...) {
            if (propagate)
                throw;
        }
    });
}

// ---- lists

int TIBDatabase::AddSQLObject(TIBBase* object) {
    QObject* owner = object->Owner();
    // The owner is added once per object, so a dataset owning two objects is listed twice;
    // RemoveSQLObject takes out one entry at a time.
    if (owner && owner->inherits("TIBCustomDataSet"))
        dataSets_.push_back(owner);
    return sqlObjects_.Add(object);
}

void TIBDatabase::RemoveSQLObject(int index) {
    TIBBase* object = sqlObjects_.Take(index);
    if (!object)
        return;
    // Both back references are reset so that the object no longer points at this database or its
    // old slot.
    object->database_ = nullptr;
    object->indexInDatabase_ = -1;
    const auto dataSet = std::find(dataSets_.begin(), dataSets_.end(), object->Owner());
    if (dataSet != dataSets_.end())
        dataSets_.erase(dataSet);
}

void TIBDatabase::RemoveSQLObjects() {
    // Removal empties a slot without shifting the others, so counting upwards skips none.
    for (int i = 0; i < sqlObjects_.Slots(); ++i)
        RemoveSQLObject(i);
}

TIBBase* TIBDatabase::SQLObjects(int index) const {
    return sqlObjects_.At(index);
}

int TIBDatabase::GetSQLObjectCount() const {
    return sqlObjects_.Count();
}

QObject* TIBDatabase::GetDataset(int index) const {
    if (index < 0 || index >= int(dataSets_.size()))
        throw Exception(QStringLiteral("Invalid Index to DataSets"));
    return dataSets_[index];
}

int TIBDatabase::AddTransaction(TIBTransaction* transaction) {
    // A transaction is registered once; -1 here means already present, not a failure.
    if (FindTransaction(transaction) >= 0)
        return -1;
    return transactions_.Add(transaction);
}

void TIBDatabase::RemoveTransaction(int index) {
    // The slot is emptied before the transaction is told, so a nested call for the same index
    // finds nothing and returns.
    TIBTransaction* transaction = transactions_.Take(index);
    if (!transaction)
        return;
    transaction->RemoveDatabase(transaction->FindDatabase(this));
    if (defaultTransaction_ == transaction)
        defaultTransaction_ = nullptr;
}

void TIBDatabase::RemoveTransactions() {
    for (int i = 0; i < transactions_.Slots(); ++i)
        RemoveTransaction(i);
}

int TIBDatabase::FindTransaction(const TIBTransaction* transaction) const {
    return transactions_.Find(transaction);
}

TIBTransaction* TIBDatabase::Transactions(int index) const {
    return transactions_.At(index);
}

int TIBDatabase::GetTransactionCount() const {
    return transactions_.Count();
}

TIBTransaction* TIBDatabase::FindDefaultTransaction() const {
    // An explicit default wins; otherwise the first registered transaction whose own default
    // database is this one, leaving out the internal one. The result is null when neither exists,
    // so callers must test it.
    if (defaultTransaction_)
        return defaultTransaction_;
    for (int i = 0; i < transactions_.Slots(); ++i) {
        TIBTransaction* transaction = transactions_.At(i);
        if (transaction && transaction->DefaultDatabase() == this &&
            transaction != internalTransaction_)
            return transaction;
    }
    return nullptr;
}
