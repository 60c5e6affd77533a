/*
 * Provides the calling window and the database fixture for the look-up tests. SetUpTestSuite
 * creates the database, SetUp puts the document row into a known state and builds the modules, and
 * Abrir opens the window on them. The tests then move the focus, work the selection windows
 * through the static helpers and read stored values back. TearDown checks the error messages, then
 * frees windows before modules.
 */
#include "tests/formsel/fixture.h"

#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"

#include <QApplication>
#include <QTest>

// Only prepares the dataset and controls; the query runs when DoAbrirDatasets opens it. The edit
// is left without a field until FocusEdit binds one.
TFormDocumento::TFormDocumento(QWidget* owner, TDM* modulo, TDMPrincipal* principal)
    : TFormChild(owner) {
    DataModule = modulo;
    DMPrincipal = principal;
    Documento = new TVexIBDataSet(this);
    Documento->setObjectName(QStringLiteral("Documento"));
    Documento->SetTransaction(IBT);
    Documento->SelectSQL()->SetText(QStringLiteral("select * from SL_DOCUMENTO where ID = 1"));
    Documento->RefreshSQL()->SetText(QStringLiteral("select * from SL_DOCUMENTO where ID = :ID"));
    // ID is not among the updated columns; the row is found through OLD_ID.
    Documento->ModifySQL()->SetText(QStringLiteral(
        "update SL_DOCUMENTO set CLIENTE = :CLIENTE, CLIENTES = :CLIENTES, CATEGORIA = "
        ":CATEGORIA, CLIENTE_NUM = :CLIENTE_NUM, COLORFONDO = :COLORFONDO, NOTAS = :NOTAS, "
        "FOTO = :FOTO, CONSULTA_SQL = :CONSULTA_SQL, FECHA = :FECHA, HORA = :HORA, TEXTO60 = "
        ":TEXTO60, TEXTO59 = :TEXTO59 where ID = :OLD_ID"));
    Documento->AfterPost = [this](TDataSet*) { ++Posts; };
    Fuente = new TVexDataSource(this);
    Fuente->setObjectName(QStringLiteral("Fuente"));
    Fuente->SetDataSet(Documento);
    Edit = new TVexDBEdit(PanelCenter);
    Edit->setObjectName(QStringLiteral("Edit"));
    SetAlign(Edit, alTop);
    Edit->SetDataSource(Fuente);
    Grid = new TVexDBGrid(PanelCenter);
    Grid->setObjectName(QStringLiteral("Grid"));
    SetAlign(Grid, alClient);
    Grid->SetDataSource(Fuente);
}

void TFormDocumento::DoAbrirDatasets() {
    Documento->Open();
}

TVexIBStringField* TFormDocumento::Texto(const QString& name) const {
    // Gives null when the field is of another class, so callers may use it only for string fields.
    return qobject_cast<TVexIBStringField*>(Documento->FieldByName(name));
}

void TFormDocumento::FocusGrid(const QString& fieldName) {
    Grid->setFocus();
    // The field's index doubles as the column index, which holds while the grid shows one column
    // per field in dataset order.
    const int index = Documento->FieldByName(fieldName)->Index();
    Grid->SetSelectedIndex(index);
    QApplication::processEvents();
}

void TFormDocumento::FocusEdit(const QString& fieldName) {
    Edit->SetDataField(fieldName);
    Edit->setFocus();
    QApplication::processEvents();
}

void FreeWindows() {
    FreeForms();
    // Forms released with a deferred delete are still alive until these events are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void FormSelDbTest::SetUpTestSuite() {
    // The pointer is shared with the suites derived from this fixture, and each suite calls this
    // function; the check keeps them on one database.
    if (!testDb)
        testDb =
            new TestDatabase({QStringLiteral("framework.sql"), QStringLiteral("formsel_test.sql")});
}

void FormSelDbTest::SetUp() {
    // The database outlives each test, so values written by the previous one are wiped here. The
    // COMMIT makes the reset visible to the module's own connection, opened next.
    testDb->Isql(QStringLiteral(
        "UPDATE SL_DOCUMENTO SET CLIENTE = NULL, CLIENTES = NULL, CATEGORIA = NULL, CLIENTE_NUM "
        "= NULL, COLORFONDO = '00FF00FF', NOTAS = NULL, FOTO = NULL, CONSULTA_SQL = NULL, "
        "FECHA = NULL, HORA = NULL, TEXTO60 = NULL, TEXTO59 = NULL;\nCOMMIT;\n"));
    modulo = ConnectedCompanyModule(*testDb);
    principal = std::make_unique<TestApplicationModule>(QStringList{QStringLiteral("DBFiltrar")});
    principal->CodAplicacion = QStringLiteral("KUZ");
}

void FormSelDbTest::TearDown() {
    // A test that provokes messages must raise mensajesEsperados to match; both missing and extra
    // messages fail here.
    EXPECT_EQ(caught.Messages().size(), mensajesEsperados)
        << caught.Messages().join('\n').toStdString();
    // The windows hold plain pointers to both modules, so they must be gone before the modules are
    // reset.
    FreeWindows();
    modulo.reset();
    principal.reset();
}

TFormDocumento* FormSelDbTest::Abrir() {
    auto* form = CreateForm<TFormDocumento>(nullptr, modulo.get(), principal.get());
    form->show();
    form->activateWindow();
    EXPECT_TRUE(WaitActive(form));
    return form;
}

QList<TFormSelTab*> FormSelDbTest::Selecciones() {
    QList<TFormSelTab*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* sel = qobject_cast<TFormSelTab*>(widget); sel && sel->isVisible())
            found << sel;
    return found;
}

TFormSelTab* FormSelDbTest::UnicaSeleccion() {
    const QList<TFormSelTab*> found = Selecciones();
    EXPECT_EQ(found.size(), 1);
    // value(0) answers null for an empty list, where indexing would be out of range; callers can
    // get null after the recorded failure.
    return found.value(0);
}

void FormSelDbTest::IrA(TFormSelTab* sel, const QString& codigo) {
    // A fatal assertion returns from this helper only, so the calling test carries on with the
    // failure recorded.
    ASSERT_TRUE(sel->GridSel->DataSet()->Locate(QStringLiteral("CODIGO"), codigo))
        << codigo.toStdString();
}

QString FormSelDbTest::CodigoActual(TFormSelTab* sel) {
    return sel->GridSel->DataSet()->FieldByName(QStringLiteral("CODIGO"))->AsString();
}

void FormSelDbTest::Marcar(TFormSelTab* sel, const QStringList& codigos) {
    // Starts from an empty selection, so exactly the given codes end up marked.
    sel->GridSel->SelectedRows().Clear();
    for (const QString& codigo : codigos) {
        IrA(sel, codigo);
        // Marks whichever row is current, hence the move to the code first.
        sel->GridSel->SelectedRows().SetCurrentRowSelected(true);
    }
}

QString FormSelDbTest::Guardado(const QString& column) const {
    // The column name is put into the statement text, as a name cannot be passed as a parameter.
    return testDb->Scalar(QStringLiteral("select %1 from SL_DOCUMENTO where ID = 1").arg(column));
}
