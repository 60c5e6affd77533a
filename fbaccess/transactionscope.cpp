/*
 * Starts the given transaction only when it finds it inactive and records that in one flag, which
 * Commit, Rollback and the destructor consult before they end anything.
 */
#include "fbaccess/transactionscope.h"

#include "base/exception.h"
#include "base/trace.h"
#include "fbaccess/IBDatabase.h"

TransactionScope::TransactionScope(TIBTransaction* tr) : tr_(tr) {
    if (tr_ && !tr_->InTransaction()) {
        tr_->StartTransaction();
        started_ = true;
    }
}

TransactionScope::~TransactionScope() {
    // The flag is tested first: it stays false for a null tr_, which is then never dereferenced.
    // The second test covers a transaction the routine ended directly on tr_.
    if (!started_ || !tr_->InTransaction())
        return;
    try {
        tr_->Rollback();
        return;
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("TransactionScope: ") + e.Message());
    } catch (...) {
        Trace(tlError, "TransactionScope: rollback failed");
    }
    // A forced end always leaves it inactive, so nothing stays open behind the caller.
    try {
        if (tr_->InTransaction())
            tr_->EndTransaction(TARollback, true);
    } catch (...) {
    }
}

void TransactionScope::Commit() {
    if (!started_)
        return;
    tr_->Commit();
    started_ = false;
}

void TransactionScope::Rollback() {
    if (!started_)
        return;
    tr_->Rollback();
    started_ = false;
}
