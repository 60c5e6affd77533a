/*
 * Checks the data modules and the window base by themselves, with no database connection opened.
 * The tests cover the settings a new company module starts with, the choice of the current module
 * by index, the running of actions by name and the icons and transaction of a bare window.
 * EjecutarAccion looks a name up in VexActions, runs the handler and answers with the
 * AccionEjecutada flag, so a handler has to set that flag for the call to return true.
 */
#include "platform/forms/TActionList.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/vexicons.h"
#include "tests/frameworkform/fixture.h"

namespace {

// Copies the list so that a whole list, order included, is compared in one expectation.
QStringList Lines(const TStringList* list) {
    QStringList lines;
    for (int i = 0; i < list->Count(); ++i)
        lines << list->Strings(i);
    return lines;
}

TEST(ThinModules, TheCompanyModuleComesWithItsConnectionSettings) {
    TDM module;
    EXPECT_FALSE(module.IBDBProd->LoginPrompt);
    EXPECT_EQ(Lines(module.IBDBProd->Params()), QStringList{"lc_ctype=WIN1252"});
    EXPECT_EQ(module.IBDBProd->DefaultTransaction(), module.IBTrProdRO);
    EXPECT_EQ(module.IBDBProd->IdleTimer(), 0);
    EXPECT_EQ(module.IBTrProdRO->DefaultDatabase(), module.IBDBProd);
    // The outer parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(Lines(module.IBTrProdRO->Params()),
              (QStringList{"read", "read_committed", "rec_version", "nowait"}));
    EXPECT_EQ(module.IBTrProdRW->DefaultDatabase(), module.IBDBProd);
    EXPECT_EQ(Lines(module.IBTrProdRW->Params()),
              (QStringList{"write", "read_committed", "rec_version", "nowait"}));
    module.Variables->SetValues(QStringLiteral("EmpresaNombre"), QStringLiteral("Vexor"));
    module.Variables->SetValues(QStringLiteral("CodAplicacion"), QStringLiteral("KUZ"));
    // Names are found whatever their case, and the list is sorted: CodAplicacion was added second
    // and comes first below.
    EXPECT_EQ(module.Variables->Values(QStringLiteral("EMPRESANOMBRE")), "Vexor");
    EXPECT_EQ(Lines(module.Variables), (QStringList{"CodAplicacion=KUZ", "EmpresaNombre=Vexor"}));
    EXPECT_EQ(module.PuertoUDP, -1);
    EXPECT_EQ(module.IdConexion, -1);
    EXPECT_EQ(module.VersionBD, -1);
}

TEST(ThinModules, TheCurrentModuleIsTheOneAtTheIndex) {
    TDMPrincipal principal;
    TDM module;
    EXPECT_EQ(principal.GetDMActual(), nullptr);
    principal.ListaDM->AddObject(QStringLiteral("/datos/a.fdb=A"), &module);
    // Adding a module does not select it; the index has to be set as well.
    EXPECT_EQ(principal.GetDMActual(), nullptr);
    principal.IdxDMActual = 0;
    EXPECT_EQ(principal.GetDMActual(), &module);
    // The list has one entry, so index 1 is past its end and gives null, not an error.
    principal.IdxDMActual = 1;
    EXPECT_EQ(principal.GetDMActual(), nullptr);
}

TEST(ThinModules, AnActionRunsByNameAndAnswersWhetherItsHandlerActed) {
    TDMPrincipal principal;
    // Recording actions in place of the module's own.
    for (const char* name : {"DBEscape", "NavAbajo"})
        principal.VexActions->FindAction(QString::fromLatin1(name))->SetActionList(nullptr);
    int runs = 0;
    // The handler reads this through a reference, so the test can change the expected sender
    // between runs: first the action itself, later the item passed by the caller.
    QObject* expectedSender = nullptr;
    auto* acts = new TAction(&principal);
    expectedSender = acts;
    acts->SetName(QStringLiteral("DBEscape"));
    acts->OnExecute = [&](QObject* sender) {
        EXPECT_EQ(sender, expectedSender);
        ++runs;
        principal.AccionEjecutada = true;
    };
    acts->SetActionList(principal.VexActions);
    auto* passes = new TAction(&principal);
    passes->SetName(QStringLiteral("NavAbajo"));
    // Counts its run but leaves the flag alone, so the action runs and EjecutarAccion still
    // answers false.
    passes->OnExecute = [&](QObject*) { ++runs; };
    passes->SetActionList(principal.VexActions);

    // The lower-case name finds DBEscape, so the search ignores case.
    EXPECT_TRUE(principal.EjecutarAccion(QStringLiteral("dbescape")));
    EXPECT_FALSE(principal.EjecutarAccion(QStringLiteral("NavAbajo")));
    EXPECT_EQ(runs, 2);
    // Leaves a stale true in the flag: an unknown name must answer false and not repeat the last
    // result.
    principal.AccionEjecutada = true;
    EXPECT_FALSE(principal.EjecutarAccion(QStringLiteral("NoExiste")));
    EXPECT_EQ(runs, 2);
    // The caller names the sender; the flag is reset before each run.
    QObject item;
    expectedSender = &item;
    EXPECT_TRUE(principal.EjecutarAccion(QStringLiteral("DBEscape"), &item));
    principal.AccionEjecutada = true;
    EXPECT_FALSE(principal.EjecutarAccion(QStringLiteral("NavAbajo"), &item));
    EXPECT_FALSE(principal.EjecutarAccion(QStringLiteral("NoExiste"), &item));
    // Two runs from before, one of DBEscape and one of NavAbajo; the unknown name adds none.
    EXPECT_EQ(runs, 4);
    acts->Enabled = false;
    EXPECT_FALSE(principal.EjecutarAccion(QStringLiteral("DBEscape")));
    EXPECT_FALSE(principal.EjecutarAccion(QStringLiteral("DBEscape"), &item));
    EXPECT_EQ(runs, 4);

    const int count = principal.VexActions->Count();
    // A deleted action leaves the list by itself, and one that is only detached can no longer be
    // found by name.
    delete passes;
    EXPECT_EQ(principal.VexActions->Count(), count - 1);
    acts->SetActionList(nullptr);
    EXPECT_EQ(principal.VexActions->FindAction(QStringLiteral("DBEscape")), nullptr);
}

TEST(ThinModules, EveryFrameworkWindowHoldsTheFrameworksIcons) {
    TFormBase form;
    // Fatal, because the loop below asks for every index up to viCount.
    ASSERT_EQ(form.VexIcons->Count(), viCount);
    for (int i = 0; i < viCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(form.VexIcons->Image(i).size(), QSize(16, 16));
    }
    // Without a company module the transaction has no database and is not started, yet its
    // parameters are already set.
    EXPECT_EQ(form.IBT->DefaultDatabase(), nullptr);
    EXPECT_FALSE(form.IBT->InTransaction());
    EXPECT_EQ(Lines(form.IBT->Params()),
              (QStringList{"write", "read_committed", "rec_version", "nowait"}));
    EXPECT_EQ(form.IBTransaction(), form.IBT);
}

} // namespace
