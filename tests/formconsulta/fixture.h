#pragma once

#include "shell/unitdm.h"
#include "shell/unitformconsulta.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/shell/testmodules.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

class TVexMemoryTable;

// Counts the runs the window asks of itself once every parameter has a value, and records
// its prints (true) and previews (false) instead of making them.
class RecordingConsulta : public TFormConsulta {
    Q_OBJECT

public:
    using TFormConsulta::TFormConsulta;
    int runs = 0;
    QList<bool> prints;
    void AccionDiferida(TVexMessageEvent* message) override;
    void Imprimir(bool Directo) override { prints << Directo; }
};

// The report procedures and forms over the framework's tables, a company module of
// application KUZ (short name "EMP") on them, and an application module with counting
// sort and export actions. The shell's windows are registered.
class ConsultaTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A window made as the menus make it: the class, then its code.
    template <class T = TFormConsulta>
    T* Abrir(const QString& code, const QList<QVariant>& values = {}) {
        auto* form = new T(nullptr);
        Prepare(form);
        if constexpr (std::is_base_of_v<TFormConsulta, T>)
            form->SetValoresParametros(values);
        form->SetCode(code);
        Settle();
        return form;
    }
    void Prepare(TFormCabLinDet* form);
    // Shown and active, its after-creation step run.
    template <class T = TFormConsulta> T* Shown(const QString& code) {
        T* form = Abrir<T>(code);
        EXPECT_TRUE(ShowActive(form));
        Settle();
        return form;
    }
    // A framework window bound to the company module, to open query windows from.
    TFormBase* Opener();
    // Runs the posted messages and waits for the level timers.
    static void Settle();

    static inline TestDatabase* testDb = nullptr;
    TestStartUp startUp;
    std::unique_ptr<TDM> modulo;
    std::unique_ptr<ModuleVexDB> vexDB;
    std::unique_ptr<TestApplicationModule> principal;
    CaughtErrors caught;
};

TVexMemoryTable* ParamTable(TFormConsulta* form, int index = 0);
TDataSet* QueryDataSet(TFormConsulta* form, int index = 0);
// Every row of the dataset, fetched.
int Rows(TDataSet* dataSet);
