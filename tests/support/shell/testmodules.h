#pragma once

#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class CaughtErrors;
class TestDatabase;
class TVexDB;

// A company module connected to the test database (its production database open), without
// the module's creation steps.
std::unique_ptr<TDM> ConnectedCompanyModule(const TestDatabase& db);

// The connection object of a company module made by ConnectedCompanyModule, of application
// KUZ: it serves as the module's VexDB (the catalogue reads, procedure lists) while this lives.
class ModuleVexDB {
public:
    explicit ModuleVexDB(TDM& module);
    ~ModuleVexDB();
    ModuleVexDB(const ModuleVexDB&) = delete;
    ModuleVexDB& operator=(const ModuleVexDB&) = delete;

private:
    TDM& module_;
    std::unique_ptr<TVexDB> db_;
};

// An application module whose action list holds one counting action per name: each run
// counts and remembers its sender, and marks the action as having acted.
class TestApplicationModule : public TDMPrincipal {
    Q_OBJECT

public:
    explicit TestApplicationModule(const QStringList& actionNames, QObject* owner = nullptr);

    int Runs(const QString& name) const { return runs_.value(name); }
    QObject* LastSender(const QString& name) const { return senders_.value(name); }
    // Every run, as "name" in order.
    const QStringList& Log() const { return log_; }
    void ClearLog();

private:
    QHash<QString, int> runs_;
    QHash<QString, QPointer<QObject>> senders_;
    QStringList log_;
};

// The end of a window test over these modules: the windows freed with what they left to be
// deleted later, the report-window hook dropped, then the modules, each after what may still
// point at it; no error may have reached the test's exception handler.
void EndWindowTest(std::unique_ptr<ModuleVexDB> vexDB, std::unique_ptr<TDM> module,
                   std::unique_ptr<TDMPrincipal> principal, const CaughtErrors& caught);
