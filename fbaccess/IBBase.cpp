/*
 * Binds an owner object to one database and one transaction and keeps it registered with both.
 * Each setter leaves the old partner's list, stores the new pointer and the index it was given
 * there, and fetches the other partner if that one is still unset. The Do methods pass connection
 * and transaction events on to the owner's handlers. The handle getters and text conversions check
 * the binding before they use it.
 */
#include "base/exception.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBDatabase.h"

TIBBase::TIBBase(QObject* owner) : owner_(owner) {}

TIBBase::~TIBBase() {
    TIBBase::SetDatabase(nullptr);
    TIBBase::SetTransaction(nullptr);
}

void TIBBase::SetDatabase(TIBDatabase* database) {
    // The stored index belongs to the old database's list, so the object leaves that list before
    // the pointer and index are replaced.
    if (database_)
        database_->RemoveSQLObject(indexInDatabase_);
    database_ = database;
    if (database) {
        indexInDatabase_ = database->AddSQLObject(this);
        // database_ is already set here, so SetTransaction does not call back into SetDatabase.
        // The same order in SetTransaction ends the recursion from that side.
        if (!transaction_)
            SetTransaction(database->FindDefaultTransaction());
    }
}

void TIBBase::SetTransaction(TIBTransaction* transaction) {
    if (transaction_)
        transaction_->RemoveSQLObject(indexInTransaction_);
    transaction_ = transaction;
    if (transaction) {
        indexInTransaction_ = transaction->AddSQLObject(this);
        if (!database_)
            SetDatabase(transaction->DefaultDatabase());
    }
}

quint16 TIBBase::GetCodePage() const {
    return database_ ? database_->ClientCodePage() : quint16(1252);
}

void TIBBase::Fire(const TNotifyEvent& event) const {
    if (event)
        event(owner_);
}

void TIBBase::DoAfterDatabaseConnect() {
    Fire(OnAfterDatabaseConnect);
}

void TIBBase::DoBeforeDatabaseDisconnect() {
    Fire(OnBeforeDatabaseDisconnect);
}

void TIBBase::DoAfterDatabaseDisconnect() {
    Fire(OnAfterDatabaseDisconnect);
}

void TIBBase::DoDatabaseFree() {
    // The handler runs first, while both bindings are still in place.
    Fire(OnDatabaseFree);
    // Leaving through the setters also takes the object off the transaction's list, so
    // nothing keeps a pointer to it once it is unbound.
    SetDatabase(nullptr);
    SetTransaction(nullptr);
}

void TIBBase::DoBeforeTransactionEnd() {
    Fire(OnBeforeTransactionEnd);
}

void TIBBase::DoAfterTransactionEnd() {
    Fire(OnAfterTransactionEnd);
}

void TIBBase::DoTransactionFree() {
    // The handler still sees the transaction. Afterwards the pointer is simply dropped, without
    // RemoveSQLObject, and the database binding stays.
    Fire(OnTransactionFree);
    transaction_ = nullptr;
    indexInTransaction_ = -1;
}

void TIBBase::CheckDatabase() const {
    if (!database_)
        IBError(ibeDatabaseNotAssigned);
    database_->CheckActive();
}

void TIBBase::CheckTransaction() const {
    if (!transaction_)
        IBError(ibeTransactionNotAssigned);
    transaction_->CheckInTransaction();
}

isc_db_handle* TIBBase::GetDBHandle() const {
    CheckDatabase();
    return database_->Handle();
}

isc_tr_handle* TIBBase::GetTRHandle() const {
    CheckTransaction();
    return transaction_->Handle();
}

void TIBBase::CheckConvertible(const char* routine) const {
    if (database_)
        return;
    // An object without an owner is named TIBBase in the message.
    const QString className =
        owner_ ? QString::fromLatin1(owner_->metaObject()->className()) : QStringLiteral("TIBBase");
    throw Exception(QString::fromLatin1(routine) + QStringLiteral(": El componente ") + className +
                    QStringLiteral(" no tiene base de datos asignado."));
}

QByteArray TIBBase::ConvertFromSys(const QString& text) const {
    CheckConvertible("ConvertFromSys");
    return database_->ConvertFromSys(text);
}

QString TIBBase::ConvertToSys(const QByteArray& bytes) const {
    CheckConvertible("ConvertToSys");
    return database_->ConvertToSys(bytes);
}
