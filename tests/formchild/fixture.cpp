/*
 * Builds what the child window tests share: a window whose grid reads a dataset through a data
 * source, and a fixture that makes the two modules it works with. SetUp makes both modules before
 * a test calls Abrir, which hands them to the window as raw pointers, so TearDown must free the
 * windows before it resets the modules. The database is made once and kept, so rows one test
 * commits are there for the next.
 */
#include "tests/formchild/fixture.h"

#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"

#include <QCoreApplication>

QStringList ChildActionNames() {
    return {"DBInsertar",
            "DBInsertarHijo",
            "DBLista",
            "DBBorrar",
            "Abrir",
            "Guardar",
            "GuardarComo",
            "Exportar",
            "Importar",
            "Preliminar",
            "Imprimir",
            "Copiar",
            "Cortar",
            "Pegar",
            "DBOjear",
            "DBFicha",
            "GridBuscar",
            "DBFiltrar",
            "GridFiltrarRapido",
            "DBMostrarTodo",
            "DBOrdenarASC",
            "DBOrdenarDESC",
            "DBOrdenarCLEAR",
            "GridColumnas",
            "DBCopiarAnterior",
            "DBInfoRegistro",
            "DBTotales"};
}

TFormArticulos::TFormArticulos(QWidget* owner, TDM* modulo, TDMPrincipal* principal,
                               const QString& select)
    : TFormChild(owner) {
    DataModule = modulo;
    DMPrincipal = principal;
    Articulos = new TVexIBDataSet(this);
    Articulos->setObjectName(QStringLiteral("Articulos"));
    Articulos->SetTransaction(IBT);
    Articulos->SelectSQL()->SetText(select);
    // A select over another table gets no update or refresh statement here. The update finds its
    // row by :OLD_ID, the key before the edit.
    if (select.contains(QStringLiteral("CH_ARTICULO"))) {
        Articulos->ModifySQL()->SetText(
            QStringLiteral("update CH_ARTICULO set NOMBRE = :NOMBRE where ID = :OLD_ID"));
        Articulos->RefreshSQL()->SetText(
            QStringLiteral("select * from CH_ARTICULO where ID = :ID"));
    }
    Articulos->AfterOpen = [this](TDataSet*) { ++Aperturas; };
    Fuente = new TVexDataSource(this);
    Fuente->setObjectName(QStringLiteral("Fuente"));
    Fuente->SetDataSet(Articulos);
    Grid = new TVexDBGrid(PanelCenter);
    Grid->setObjectName(QStringLiteral("Grid"));
    SetAlign(Grid, alClient);
    Grid->SetDataSource(Fuente);
}

void TFormArticulos::DoAbrirDatasets() {
    Articulos->Open();
    AbrirDataset(Articulos);
    ConfigurarPanelFiltro(Grid);
}

void FreeWindows() {
    FreeForms();
    // Carries out the deletions queued by deleteLater at once, so no window outlives this call and
    // still points at a module.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FormChildDbTest::SetUpTestSuite() {
    // The pointer is static in the base fixture, so a later suite derived from it reuses the
    // database.
    if (!testDb)
        testDb = new TestDatabase(
            {QStringLiteral("framework.sql"), QStringLiteral("formchild_test.sql")});
}

void FormChildDbTest::SetUp() {
    modulo = ConnectedCompanyModule(*testDb);
    principal = std::make_unique<TestApplicationModule>(ChildActionNames());
    principal->CodAplicacion = QStringLiteral("KUZ");
}

void FormChildDbTest::TearDown() {
    FreeWindows();
    modulo.reset();
    principal.reset();
    // Checked last, so that errors caught while the windows are freed count too.
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}

TFormArticulos* FormChildDbTest::Abrir(const QString& select) {
    return CreateForm<TFormArticulos>(nullptr, modulo.get(), principal.get(), select);
}
