/*
 * Builds the surroundings a window test runs in and opens windows inside them. One database serves
 * the whole suite, while SetUp makes new modules for every test and TearDown hands them over to
 * EndWindowTest. A window needs Prepare before SetCode, because Prepare gives it its modules.
 */
#include "tests/formcablindet/fixture.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "fbaccess/IBCustomDataSet.h"
#include "shell/unitdlgmsg.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

void CabLinDetTest::SetUpTestSuite() {
    // testDb is static, so a further suite derived from this class finds it set and keeps the same
    // database.
    if (!testDb)
        testDb = new TestDatabase(
            {QStringLiteral("framework.sql"), QStringLiteral("formcablindet_test.sql")});
}

void CabLinDetTest::SetUp() {
    modulo = ConnectedCompanyModule(*testDb);
    vexDB = std::make_unique<ModuleVexDB>(*modulo);
    principal = std::make_unique<TestApplicationModule>(QStringList{});
}

void CabLinDetTest::TearDown() {
    EndWindowTest(std::move(vexDB), std::move(modulo), std::move(principal), caught);
}

void CabLinDetTest::Prepare(TFormCabLinDet* form) {
    form->DataModule = modulo.get();
    form->DMPrincipal = principal.get();
    FinishFormCreation(form);
}

TFormCabLinDet* CabLinDetTest::AbrirVisible(const QString& code) {
    auto* form = new TFormCabLinDet(nullptr);
    Prepare(form);
    form->SetCode(code);
    EXPECT_TRUE(ShowActive(form));
    Settle(form);
    QCoreApplication::processEvents();
    return form;
}

int Rows(TDataSet* dataSet) {
    // Leaves the dataset on its last row, so a caller that needs its place must move back.
    dataSet->Last();
    return dataSet->RecordCount();
}

ModalWatch CabLinDetTest::Answer(bool yes, QString& asked) {
    return AnswerBox(yes, asked);
}

void CabLinDetTest::Settle(TFormCabLinDet* form) {
    SettleLevels(form);
}

TIBCustomDataSet* DataSetNamed(TFormCabLinDet* form, const QString& name) {
    return form->findChild<TIBCustomDataSet*>(name, Qt::FindDirectChildrenOnly);
}
