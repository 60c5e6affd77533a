/*
 * Runs the work inside a TransactionScope and commits on both paths; the inner try keeps a commit
 * error from replacing the work's own.
 */
#include "data/vexdbutils/startedcommit.h"

#include "base/exception.h"
#include "base/trace.h"
#include "fbaccess/transactionscope.h"

void RunCommittingStarted(TIBTransaction* tr, const std::function<void()>& work) {
    TransactionScope scope(tr);
    try {
        work();
    } catch (...) {
        try {
            scope.Commit();
        } catch (const std::exception& e) {
            Trace(tlError, QString::fromUtf8(e.what()));
        }
        throw;
    }
    scope.Commit();
}
