#pragma once

#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbmemo.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformbase.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformchild.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/shell/testmodules.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <memory>

// The records of ACC_REGISTRO under a grid, a data-aware edit and memo, the ACC_ARBOL tree,
// the numbered lines of ACC_LINEA under their own grid, and a plain edit and memo: what
// the test windows hold.
class TContenidoAcciones : public QObject {
    Q_OBJECT

public:
    TContenidoAcciones(TFormBase* form, QWidget* parent);
    void Abrir();

    TVexIBDataSet* Registro;
    TVexDataSource* Fuente;
    TVexIBDataSet* Arbol;
    TVexDataSource* FuenteArbol;
    TVexIBDataSet* Lineas;
    TVexDataSource* FuenteLineas;
    TVexDBGrid* Grid;
    TVexDBGrid* GridLineas;
    TVexDBEdit* Edit;
    TVexDBMemo* Memo;
    TVexDBTreeView* Tree;
    QLineEdit* PlainEdit;
    QPlainTextEdit* PlainMemo;
};

// The test window without a main menu: keys reach the actions by their short-cuts.
class TVentanaAcciones : public TFormBase {
    Q_OBJECT

public:
    explicit TVentanaAcciones(QWidget* owner = nullptr);
    void DoAbrirDatasets() override { C->Abrir(); }
    TContenidoAcciones* C;
};

// The same content in a child window, whose menu runs the actions.
class TVentanaHija : public TFormChild {
    Q_OBJECT

public:
    explicit TVentanaHija(QWidget* owner = nullptr);
    void DoAbrirDatasets() override { C->Abrir(); }
    TContenidoAcciones* C;
};

// The test database, a company module on it and the real application module.
class ActionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A window shown and active, over the records, the first one current.
    template <class T = TVentanaAcciones> T* Abrir() {
        auto* form = new T(nullptr);
        form->DataModule = modulo.get();
        form->DMPrincipal = principal.get();
        FinishFormCreation(form);
        EXPECT_TRUE(ShowActive(form));
        return form;
    }
    // The header/lines/detail window over the records, shown and active.
    TFormCabLinDet* AbrirCabLinDet();
    // Focuses the control (the grid on the column of the field, when given).
    static void Enfocar(QWidget* control, const QString& campo = QString());
    bool Ejecutar(const QString& accion) { return principal->EjecutarAccion(accion); }
    // The next message box: its text lands in asked and it is answered Si (yes) or No.
    static ModalWatch Responder(bool yes, QString* asked = nullptr);
    QString Guardado(const QString& select) const { return testDb->Scalar(select); }

    static inline TestDatabase* testDb = nullptr;
    TestStartUp startUp;
    std::unique_ptr<TDM> modulo;
    std::unique_ptr<ModuleVexDB> vexDB;
    std::unique_ptr<TDMPrincipal> principal;
    CaughtErrors caught;
};
