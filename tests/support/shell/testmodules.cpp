/*
 * Builds the modules a window test runs over and takes them down again. A company module is opened
 * on the test database, a TVexDB made from its connection and transactions is attached to it, and
 * an application module puts recording actions in place of the named ones. EndWindowTest takes
 * ownership of all three and releases them in order.
 */
#include "tests/support/shell/testmodules.h"

#include "data/vexdb.h"
#include "platform/forms/TActionList.h"
#include "shell/unitformcablindet.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/widgets/widgettest.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

std::unique_ptr<TDM> ConnectedCompanyModule(const TestDatabase& db) {
    auto module = std::make_unique<TDM>();
    module->IBDBProd->SetDatabaseName(db.Path());
    module->IBDBProd->Params()->AddStrings(TestDatabase::ConnectParams());
    module->IBDBProd->Open();
    return module;
}

ModuleVexDB::ModuleVexDB(TDM& module)
    : module_(module), db_(std::make_unique<TVexDB>(module.IBDBProd, module.IBTrProdRO,
                                                    module.IBTrProdRW, QString())) {
    module_.CodAplicacion = QStringLiteral("KUZ");
    module_.VexDB = db_.get();
}

ModuleVexDB::~ModuleVexDB() {
    // Cleared before db_ is destroyed, so the module is not left with a dangling pointer. The
    // module must outlive this object.
    module_.VexDB = nullptr;
}

TestApplicationModule::TestApplicationModule(const QStringList& actionNames, QObject* owner)
    : TDMPrincipal(owner) {
    for (const QString& name : actionNames) {
        // The module's own action of that name gives way to the counting one.
        if (TAction* real = VexActions->FindAction(name))
            real->SetActionList(nullptr);
        auto* action = new TAction(this);
        action->SetName(name);
        action->OnExecute = [this, name](QObject* sender) {
            ++runs_[name];
            senders_[name] = sender;
            log_ << name;
            AccionEjecutada = true;
        };
        action->SetActionList(VexActions);
    }
}

void TestApplicationModule::ClearLog() {
    runs_.clear();
    senders_.clear();
    log_.clear();
}

void EndWindowTest(std::unique_ptr<ModuleVexDB> vexDB, std::unique_ptr<TDM> module,
                   std::unique_ptr<TDMPrincipal> principal, const CaughtErrors& caught) {
    FreeForms();
    // Delivers the pending deleteLater calls without an event loop, while the modules still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TFormCabLinDet::GenFormConsulta = nullptr;
    // Goes before the module because its destructor writes to it.
    vexDB.reset();
    module.reset();
    principal.reset();
    // Checked last so that errors caught during the teardown count too.
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}
