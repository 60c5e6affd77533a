#pragma once

#include "shell/unitdm.h"
#include "shell/unitformcablindet.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/shell/startup.h"
#include "tests/support/shell/testmodules.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <gtest/gtest.h>

#include <memory>

// The invoice tables and the FACTURAS catalogue, a company module of application KUZ on
// them, the start-up object that names the options file, and an application module.
class CabLinDetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A window made as the menus make it: the class, then its code.
    template <class T = TFormCabLinDet> T* Abrir(const QString& code, bool autoConfirmar = false) {
        auto* form = new T(nullptr);
        Prepare(form);
        form->AutoConfirmar = autoConfirmar;
        form->SetCode(code);
        Settle(form);
        return form;
    }
    // Waits until no level is waiting to reopen its next one.
    static void Settle(TFormCabLinDet* form);
    void Prepare(TFormCabLinDet* form);
    // Opened as the menus open it: shown after its code, its after-creation step run.
    TFormCabLinDet* AbrirVisible(const QString& code);
    // The next message box answered with Si (yes) or No; its text lands in asked.
    static ModalWatch Answer(bool yes, QString& asked);
    QString Elsewhere(const QString& select) const { return testDb->Scalar(select); }

    static inline TestDatabase* testDb = nullptr;
    TestStartUp startUp;
    std::unique_ptr<TDM> modulo;
    std::unique_ptr<ModuleVexDB> vexDB;
    std::unique_ptr<TestApplicationModule> principal;
    CaughtErrors caught;
};

TIBCustomDataSet* DataSetNamed(TFormCabLinDet* form, const QString& name);
// Every row of the dataset, fetched.
int Rows(TDataSet* dataSet);
