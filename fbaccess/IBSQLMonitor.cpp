/*
 * Turns notifications from connections, transactions, statements and services into trace texts and
 * hands them to one writer function. A notification tests the flags first and builds its text
 * afterwards, so a disabled hook puts no string together. Transactions and services share one
 * helper each, which takes the wording as a literal. Every text ends in WriteSQLData, which puts
 * the application's path in front and calls the writer. The enabled state, the hook's own flags
 * and the writer are the state they share.
 */
#include "fbaccess/IBSQLMonitor.h"

#include "fbaccess/IBDatabase.h"

#include <QCoreApplication>

namespace {
const QString kCRLF = QStringLiteral("\r\n");
}

// Built on the first call and kept until the process ends, so callers share one object and must
// not delete the pointer.
TIBSQLMonitorHook* GetMonitorHook() {
    static TIBSQLMonitorHook hook;
    return &hook;
}

// Both the hook and the object need a bit in accepted, though not the same one: with tfQPrepare
// and tfStmt accepted (1 + 16 = 17), a hook set to tfStmt alone passes an object set to tfQPrepare
// alone.
bool TIBSQLMonitorHook::Passes(TTraceFlags objectFlags, TTraceFlags accepted) const {
    return enabled_ && (traceFlags_ & accepted) && (objectFlags & accepted);
}

bool TIBSQLMonitorHook::PassesTransaction(const TIBTransaction* transaction) const {
    const TTraceFlags transact = TraceFlagBit(tfTransact);
    if (!enabled_ || !(traceFlags_ & transact))
        return false;
    // The flags come from the default database; a transaction without one is judged by the hook's
    // flags alone.
    const TIBDatabase* database = transaction->DefaultDatabase();
    return !database || (database->TraceFlags() & transact);
}

void TIBSQLMonitorHook::NotifyPrepare(const TIBDatabase* database, const QString& name,
                                      const QString& sql, const QString& plan) {
    // The database is read to build the argument, before Passes looks at enabled_, so it must not
    // be null even while the hook is disabled.
    if (!Passes(database->TraceFlags(), TraceFlagBit(tfQPrepare) | TraceFlagBit(tfStmt)))
        return;
    WriteSQLData(name + QStringLiteral(": [Prepare] ") + sql + kCRLF + QStringLiteral("  Plan: ") +
                     plan,
                 tfQPrepare);
}

void TIBSQLMonitorHook::NotifyExecute(const TIBDatabase* database, const QString& name,
                                      const QString& sql, const QStringList& params) {
    if (!Passes(database->TraceFlags(), TraceFlagBit(tfQExecute) | TraceFlagBit(tfStmt)))
        return;
    QString text = name + QStringLiteral(": [Execute] ") + sql;
    for (const QString& param : params)
        text += kCRLF + QStringLiteral("  ") + param;
    WriteSQLData(text, tfQExecute);
}

void TIBSQLMonitorHook::NotifyFetch(const TIBDatabase* database, const QString& name,
                                    const QString& sql, bool eof) {
    if (!Passes(database->TraceFlags(), TraceFlagBit(tfQFetch) | TraceFlagBit(tfStmt)))
        return;
    QString text = name + QStringLiteral(": [Fetch] ") + sql;
    if (eof)
        text += kCRLF + QStringLiteral("  SEOFReached");
    WriteSQLData(text, tfQFetch);
}

void TIBSQLMonitorHook::NotifyConnect(const TIBDatabase* database) {
    if (Passes(database->TraceFlags(), TraceFlagBit(tfConnect)))
        WriteSQLData(database->DatabaseName() + QStringLiteral(": [Connect]"), tfConnect);
}

void TIBSQLMonitorHook::NotifyDisconnect(const TIBDatabase* database) {
    if (Passes(database->TraceFlags(), TraceFlagBit(tfConnect)))
        WriteSQLData(database->DatabaseName() + QStringLiteral(": [Disconnect]"), tfConnect);
}

void TIBSQLMonitorHook::NotifyTransaction(const TIBTransaction* transaction, const char* what) {
    if (PassesTransaction(transaction))
        WriteSQLData(transaction->objectName() + QString::fromLatin1(what), tfTransact);
}

void TIBSQLMonitorHook::NotifyStartTransaction(const TIBTransaction* transaction) {
    NotifyTransaction(transaction, ": [Start transaction]");
}

void TIBSQLMonitorHook::NotifyCommit(const TIBTransaction* transaction) {
    NotifyTransaction(transaction, ": [Commit (Hard commit)]");
}

void TIBSQLMonitorHook::NotifyCommitRetaining(const TIBTransaction* transaction) {
    NotifyTransaction(transaction, ": [Commit retaining (Soft commit)]");
}

void TIBSQLMonitorHook::NotifyRollback(const TIBTransaction* transaction) {
    NotifyTransaction(transaction, ": [Rollback]");
}

void TIBSQLMonitorHook::NotifyRollbackRetaining(const TIBTransaction* transaction) {
    NotifyTransaction(transaction, ": [Rollback retaining (Soft rollback)]");
}

void TIBSQLMonitorHook::NotifyService(const QString& name, TTraceFlags serviceFlags,
                                      const char* what) {
    if (Passes(serviceFlags, TraceFlagBit(tfService)))
        WriteSQLData(name + QString::fromLatin1(what), tfService);
}

void TIBSQLMonitorHook::NotifyServiceAttach(const QString& name, TTraceFlags serviceFlags) {
    NotifyService(name, serviceFlags, ": [Attach]");
}

void TIBSQLMonitorHook::NotifyServiceDetach(const QString& name, TTraceFlags serviceFlags) {
    NotifyService(name, serviceFlags, ": [Detach]");
}

void TIBSQLMonitorHook::NotifyServiceQuery(const QString& name, TTraceFlags serviceFlags) {
    NotifyService(name, serviceFlags, ": [Query]");
}

void TIBSQLMonitorHook::NotifyServiceStart(const QString& name, TTraceFlags serviceFlags) {
    NotifyService(name, serviceFlags, ": [Start]");
}

// Bypasses the trace flags: free text needs just the enabled state.
void TIBSQLMonitorHook::SendText(const QString& text) {
    if (enabled_)
        WriteSQLData(text, tfMisc);
}

void TIBSQLMonitorHook::WriteSQLData(const QString& text, TTraceFlag flag) {
    // Calling an empty std::function would throw, so without a writer the text is dropped.
    if (!writer_)
        return;
    // The leading line break starts each header on a fresh line. Qt needs the application object
    // for the path and gives an empty one without it.
    writer_(flag, kCRLF + QStringLiteral("[Application: ") +
                      QCoreApplication::applicationFilePath() + QStringLiteral("]") + kCRLF + text);
}
