#pragma once

#include "platform/forms/TScreen.h"
#include "shell/unitdm.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformprincipal.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/shell/startup.h"
#include "tests/support/shell/testmodules.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

// Stands in for the query window: it keeps the command it was opened with (its Code).
class TConsultaPrueba : public TVexFormBase {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
};

// Stands in for the generic window in the same way.
class TRejillaPrueba : public TVexFormBase {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
};

// The tool windows' test database, a company module of application KUZ on it (simulation
// level 1, its connection row written), the shell's windows registered with the stand-in
// query window, and a main window bound to the module, shown and active.
class ToolDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A tool window opened as the main window opens it, its levels settled.
    template <class T> T* Abrir(const QString& code = {}) {
        auto* form = qobject_cast<T*>(AbrirFormulario(
            ventana, FindFormClass(QLatin1String(T::staticMetaObject.className())), 0, code));
        EXPECT_TRUE(form);
        if (form) {
            EXPECT_TRUE(ShowActive(form));
            SettleLevels(form);
        }
        return form;
    }
    // The record the list shows opened, as Enter on the list does; the levels settled.
    static void DejarLista(TFormCabLinDet* form) {
        if (form->GetListaVisible())
            form->OcultarLista(false);
        SettleLevels(form);
    }
    // The generic window's stand-in takes its class name (TearDown puts the real one back).
    static void RegistrarRejillaPrueba();
    // The windows the window opened and owns.
    static QList<TVexFormBase*> AbiertasPor(const TForm* window) {
        return window->findChildren<TVexFormBase*>(Qt::FindDirectChildrenOnly);
    }
    // The window of the class opened last; null when none is on screen.
    static TForm* Ultima(const QString& className);
    template <class T> static T* Ultima() {
        return qobject_cast<T*>(Ultima(QLatin1String(T::staticMetaObject.className())));
    }
    // The first column of the first row, as a second attachment sees it.
    QString Fuera(const QString& select) const { return testDb->Scalar(select); }

    static inline TestDatabase* testDb = nullptr;
    // Errors a test has checked; any after them fails the test.
    int erroresVistos = 0;
    TestStartUp startUp;
    CaughtErrors caught;
    std::unique_ptr<TDM> modulo;
    std::unique_ptr<ModuleVexDB> vexDB;
    QPointer<TFormPrincipal> ventana;
};

// Every row of the dataset, fetched.
int Filas(TDataSet* dataSet);
// The values of the field over the dataset's rows, in order.
QStringList Columna(TDataSet* dataSet, const QString& field);
