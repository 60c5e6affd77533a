#pragma once

#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "data/vexibdataset/fields.h"
#include "shell/unitformchild.h"
#include "shell/unitformseltab.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/shell/testmodules.h"
#include "tests/support/widgets/widgettest.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

// A window over the test document (SL_DOCUMENTO, record 1) with a grid and an edit: the
// calling window of the look-ups.
class TFormDocumento : public TFormChild {
    Q_OBJECT

public:
    TFormDocumento(QWidget* owner, TDM* modulo, TDMPrincipal* principal);
    void DoAbrirDatasets() override;

    TVexIBDataSet* Documento;
    TVexDataSource* Fuente;
    TVexDBGrid* Grid;
    TVexDBEdit* Edit;
    int Posts = 0; // after-post events of the document

    TVexIBStringField* Texto(const QString& name) const;
    // Focuses the grid's column of the field, or the edit bound to it.
    void FocusGrid(const QString& fieldName);
    void FocusEdit(const QString& fieldName);
};

// The test database of the look-ups, a company module on it and an application module
// with a counting filter action.
class FormSelDbTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // The document window, shown and active.
    TFormDocumento* Abrir();
    // The separate selection windows on screen.
    static QList<TFormSelTab*> Selecciones();
    static TFormSelTab* UnicaSeleccion();
    // The selection grid on the row whose CODIGO is the code.
    static void IrA(TFormSelTab* sel, const QString& codigo);
    static QString CodigoActual(TFormSelTab* sel);
    // Selection set by clicks would depend on the view; the rows are marked directly.
    static void Marcar(TFormSelTab* sel, const QStringList& codigos);
    // The stored text of a document column, read through a second attachment.
    QString Guardado(const QString& column) const;

    static inline TestDatabase* testDb = nullptr;
    TestStartUp startUp;
    std::unique_ptr<TDM> modulo;
    std::unique_ptr<TestApplicationModule> principal;
    CaughtErrors caught;
    qsizetype mensajesEsperados = 0; // messages a test means to cause
};

void FreeWindows();
