#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The SQL monitor hook: one object per process that the connection, transaction, statement
// and service objects notify of what they do. It is created disabled and nothing in the
// system enables it, so every notification returns at once. Once enabled, a notification
// that passes the flags formats its text and hands it to the writer; no inter-process
// channel is built (no monitor tool exists here), so the writer is an in-process function.

enum TTraceFlag {
    tfQPrepare,
    tfQExecute,
    tfQFetch,
    tfError,
    tfStmt,
    tfConnect,
    tfTransact,
    tfBlob,
    tfService,
    tfMisc
};
// A set of TTraceFlag, one bit per ordinal.
using TTraceFlags = quint16;
constexpr TTraceFlags TraceFlagBit(TTraceFlag flag) {
    return TTraceFlags(1u << flag);
}
constexpr TTraceFlags AllTraceFlags = 0x3FF;

class TIBDatabase;
class TIBTransaction;

class TIBSQLMonitorHook {
public:
    using TWriter = std::function<void(TTraceFlag flag, const QString& text)>;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on) { enabled_ = on; }
    TTraceFlags TraceFlags() const { return traceFlags_; }
    void SetTraceFlags(TTraceFlags flags) { traceFlags_ = flags; }
    // Receives every text sent while enabled (the channel's place).
    void SetWriter(TWriter writer) { writer_ = std::move(writer); }

    // Statements: name is the owning dataset's or the statement's component name.
    void NotifyPrepare(const TIBDatabase* database, const QString& name, const QString& sql,
                       const QString& plan);
    // params: "NAME = value" lines already rendered by the statement ("<NULL>", ...).
    void NotifyExecute(const TIBDatabase* database, const QString& name, const QString& sql,
                       const QStringList& params);
    void NotifyFetch(const TIBDatabase* database, const QString& name, const QString& sql,
                     bool eof);
    void NotifyConnect(const TIBDatabase* database);
    void NotifyDisconnect(const TIBDatabase* database);
    void NotifyStartTransaction(const TIBTransaction* transaction);
    void NotifyCommit(const TIBTransaction* transaction);
    void NotifyCommitRetaining(const TIBTransaction* transaction);
    void NotifyRollback(const TIBTransaction* transaction);
    void NotifyRollbackRetaining(const TIBTransaction* transaction);
    // Services pass their own component name and trace flags.
    void NotifyServiceAttach(const QString& name, TTraceFlags serviceFlags);
    void NotifyServiceDetach(const QString& name, TTraceFlags serviceFlags);
    void NotifyServiceQuery(const QString& name, TTraceFlags serviceFlags);
    void NotifyServiceStart(const QString& name, TTraceFlags serviceFlags);
    void SendText(const QString& text);

private:
    bool Passes(TTraceFlags objectFlags, TTraceFlags accepted) const;
    bool PassesTransaction(const TIBTransaction* transaction) const;
    void NotifyTransaction(const TIBTransaction* transaction, const char* what);
    void NotifyService(const QString& name, TTraceFlags serviceFlags, const char* what);
    void WriteSQLData(const QString& text, TTraceFlag flag);

    bool enabled_ = false;
    TTraceFlags traceFlags_ = AllTraceFlags;
    TWriter writer_;
};

// The process's hook.
TIBSQLMonitorHook* GetMonitorHook();
