#pragma once

#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/forms/TScreen.h"
#include "shell/unitformchild.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/shell/testmodules.h"
#include "tests/support/widgets/widgettest.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

// Every action the child window's menu and tool bar name.
QStringList ChildActionNames();

// A child window over the articles (CH_ARTICULO) with a grid in its centre, or over another
// table given by its select.
class TFormArticulos : public TFormChild {
    Q_OBJECT

public:
    TFormArticulos(QWidget* owner, TDM* modulo, TDMPrincipal* principal,
                   const QString& select = QStringLiteral("select * from CH_ARTICULO order by ID"));
    void DoAbrirDatasets() override;

    TVexIBDataSet* Articulos;
    TVexDataSource* Fuente;
    TVexDBGrid* Grid;
    int Aperturas = 0; // reopenings of the articles, counted by their open event
    // Every article: the filter panel filtered them by the first one's category.
    void Todos() { Fuente->ClearFiltros(); }
};

// The test database of the child window, a company module on it, the start-up object that
// names the options file, and an application module with counting actions.
class FormChildDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    TFormArticulos*
    Abrir(const QString& select = QStringLiteral("select * from CH_ARTICULO order by ID"));
    // A value of the database seen from a second attachment.
    QString Elsewhere(const QString& select) const { return testDb->Scalar(select); }

    static inline TestDatabase* testDb = nullptr;
    TestStartUp startUp;
    std::unique_ptr<TDM> modulo;
    std::unique_ptr<TestApplicationModule> principal;
    CaughtErrors caught;
};

// Frees every window on screen and forgets the main window.
void FreeWindows();
