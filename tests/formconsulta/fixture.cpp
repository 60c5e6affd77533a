/*
 * Gives each test a company module and an application module over one test database shared by the
 * suite, and binds both to the windows through Prepare or Opener. Windows hold plain pointers to
 * the modules, so TearDown frees the windows first. It also fails the test if an error was caught
 * and not expected.
 */
#include "tests/formconsulta/fixture.h"

#include "controls/vexmessages.h"
#include "data/vexmemorytable.h"
#include "shell/unitvexformbase.h"

#include <QCoreApplication>
#include <QTest>

void RecordingConsulta::AccionDiferida(TVexMessageEvent* message) {
    if (message->WParam == 1)
        ++runs;
    TFormConsulta::AccionDiferida(message);
}

void ConsultaTest::SetUpTestSuite() {
    // The pointer is static and shared by derived fixtures, so the database is built only for the
    // first suite that needs it.
    if (!testDb)
        testDb = new TestDatabase({QStringLiteral("framework.sql"),
                                   QStringLiteral("formcablindet_test.sql"),
                                   QStringLiteral("formconsulta_test.sql")});
}

void ConsultaTest::SetUp() {
    RegisterShellForms();
    modulo = ConnectedCompanyModule(*testDb);
    modulo->EmpresaNombreCorto = QStringLiteral("EMP");
    vexDB = std::make_unique<ModuleVexDB>(*modulo);
    principal = std::make_unique<TestApplicationModule>(
        QStringList{QStringLiteral("DBOrdenarASC"), QStringLiteral("DBExportarExcel"),
                    QStringLiteral("Exportar")});
}

void ConsultaTest::TearDown() {
    FreeForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Made from a reference to the company module, so it has to go before the module does.
    vexDB.reset();
    modulo.reset();
    principal.reset();
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}

void ConsultaTest::Prepare(TFormCabLinDet* form) {
    form->DataModule = modulo.get();
    form->DMPrincipal = principal.get();
    FinishFormCreation(form);
}

TFormBase* ConsultaTest::Opener() {
    auto* opener = new TFormCabLinDet(nullptr);
    opener->DataModule = modulo.get();
    opener->DMPrincipal = principal.get();
    FinishFormCreation(opener);
    return opener;
}

void ConsultaTest::Settle() {
    QCoreApplication::processEvents();
    // Flushes what the first round posted; the second round then handles what follows from that.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TVexMemoryTable* ParamTable(TFormConsulta* form, int index) {
    const auto& tables = form->TablasParametros();
    return index < tables.size() ? tables[index].data() : nullptr;
}

TDataSet* QueryDataSet(TFormConsulta* form, int index) {
    TDatasetArray level1;
    form->GetDatasets(1, level1);
    return index < level1.size() ? level1[index] : nullptr;
}

int Rows(TDataSet* dataSet) {
    // Going to the last row fetches them all, as RecordCount covers fetched rows only. The cursor
    // stays there.
    dataSet->Last();
    return dataSet->RecordCount();
}
