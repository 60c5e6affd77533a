/*
 * Builds the datasets, data sources and controls that both test windows hold, and sets the stage
 * for each action test. SetUpTestSuite keeps one database for the whole suite; SetUp puts its rows
 * back and then creates the modules that the windows are given. A window's constructor only wires
 * its content, and data arrives later, when DoAbrirDatasets calls TContenidoAcciones::Abrir. Tests
 * then go through Enfocar, since the focused control decides what an action works on, and through
 * Responder for the message boxes.
 */
#include "tests/actions/fixture.h"

#include "controls/vexbuttons/TVexBitBtn.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "shell/unitdlgmsg.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

// Serves as both the select list and the insert column list of ACC_REGISTRO. The insert's values
// follow this order by hand, so a new column must also go into the values and the update below.
const char* const kColumnas = "ID, CODIGO, NOMBRE, IMPORTE, PRECIO, CANTIDAD, NOTAS, FOTO, DATOS";

// The update and delete texts passed here match on an :OLD_ parameter, so a record whose key was
// edited is still found by its stored key while the plain parameter carries the new one.
TVexIBDataSet* DataSetSobre(TFormBase* form, const QString& name, const QString& select,
                            const QString& insert, const QString& modify, const QString& erase,
                            const QString& refresh) {
    auto* ds = new TVexIBDataSet(form);
    ds->setObjectName(name);
    ds->SetTransaction(form->IBT);
    ds->SelectSQL()->SetText(select);
    ds->InsertSQL()->SetText(insert);
    ds->ModifySQL()->SetText(modify);
    ds->DeleteSQL()->SetText(erase);
    ds->RefreshSQL()->SetText(refresh);
    return ds;
}

TVexDataSource* FuenteDe(TFormBase* form, TDataSet* ds, const QString& name) {
    auto* source = new TVexDataSource(form);
    source->setObjectName(name);
    source->SetDataSet(ds);
    return source;
}

template <class T> T* Control(QWidget* parent, const QString& name, const QRect& place) {
    auto* control = new T(parent);
    control->setObjectName(name);
    control->setGeometry(place);
    return control;
}

} // namespace

TContenidoAcciones::TContenidoAcciones(TFormBase* form, QWidget* parent) : QObject(form) {
    const QString cols = QString::fromLatin1(kColumnas);
    Registro = DataSetSobre(
        form, QStringLiteral("Registro"),
        QStringLiteral("select %1 from ACC_REGISTRO order by ID").arg(cols),
        QStringLiteral("insert into ACC_REGISTRO (%1) values (:ID, :CODIGO, :NOMBRE, :IMPORTE, "
                       ":PRECIO, :CANTIDAD, :NOTAS, :FOTO, :DATOS)")
            .arg(cols),
        QStringLiteral("update ACC_REGISTRO set CODIGO = :CODIGO, NOMBRE = :NOMBRE, IMPORTE = "
                       ":IMPORTE, PRECIO = :PRECIO, CANTIDAD = :CANTIDAD, NOTAS = :NOTAS, FOTO = "
                       ":FOTO, DATOS = :DATOS where ID = :OLD_ID"),
        QStringLiteral("delete from ACC_REGISTRO where ID = :OLD_ID"),
        QStringLiteral("select %1 from ACC_REGISTRO where ID = :ID").arg(cols));
    Registro->SetTableName(QStringLiteral("ACC_REGISTRO"));
    Fuente = FuenteDe(form, Registro, QStringLiteral("Fuente"));
    Arbol = DataSetSobre(
        form, QStringLiteral("Arbol"),
        QStringLiteral("select CODIGO, NOMBRE from ACC_ARBOL order by CODIGO"),
        QStringLiteral("insert into ACC_ARBOL (CODIGO, NOMBRE) values (:CODIGO, :NOMBRE)"),
        QStringLiteral("update ACC_ARBOL set CODIGO = :CODIGO, NOMBRE = :NOMBRE where CODIGO = "
                       ":OLD_CODIGO"),
        QStringLiteral("delete from ACC_ARBOL where CODIGO = :OLD_CODIGO"),
        QStringLiteral("select CODIGO, NOMBRE from ACC_ARBOL where CODIGO = :CODIGO"));
    Arbol->SetTableName(QStringLiteral("ACC_ARBOL"));
    FuenteArbol = FuenteDe(form, Arbol, QStringLiteral("FuenteArbol"));
    // The lines can be read and inserted but have no update, delete or refresh statement.
    // NRO_LINEA is set as the CampoInc, and a test expects sorting their grid to fail with the
    // fixed-order message.
    Lineas = DataSetSobre(
        form, QStringLiteral("Lineas"),
        QStringLiteral("select ID, NRO_LINEA, TEXTO from ACC_LINEA order by ID, NRO_LINEA"),
        QStringLiteral("insert into ACC_LINEA (ID, NRO_LINEA, TEXTO) values (:ID, :NRO_LINEA, "
                       ":TEXTO)"),
        QString(), QString(), QString());
    Lineas->SetTableName(QStringLiteral("ACC_LINEA"));
    Lineas->SetCampoInc(QStringLiteral("NRO_LINEA"));
    FuenteLineas = FuenteDe(form, Lineas, QStringLiteral("FuenteLineas"));

    Grid = Control<TVexDBGrid>(parent, QStringLiteral("Grid"), QRect(0, 0, 620, 150));
    Grid->SetDataSource(Fuente);
    Edit = Control<TVexDBEdit>(parent, QStringLiteral("Edit"), QRect(0, 160, 200, 24));
    Edit->SetDataSource(Fuente);
    Edit->SetDataField(QStringLiteral("CODIGO"));
    Memo = Control<TVexDBMemo>(parent, QStringLiteral("Memo"), QRect(210, 160, 200, 60));
    Memo->SetDataSource(Fuente);
    Memo->SetDataField(QStringLiteral("NOTAS"));
    PlainEdit = Control<QLineEdit>(parent, QStringLiteral("PlainEdit"), QRect(420, 160, 200, 24));
    PlainMemo =
        Control<QPlainTextEdit>(parent, QStringLiteral("PlainMemo"), QRect(420, 190, 200, 60));
    Tree = Control<TVexDBTreeView>(parent, QStringLiteral("Tree"), QRect(0, 230, 200, 120));
    Tree->SetKeyFieldName(QStringLiteral("CODIGO"));
    Tree->SetLabelFieldName(QStringLiteral("NOMBRE"));
    Tree->SetDataSource(FuenteArbol);
    GridLineas =
        Control<TVexDBGrid>(parent, QStringLiteral("GridLineas"), QRect(210, 230, 410, 120));
    GridLineas->SetDataSource(FuenteLineas);
}

// The field is looked up once its dataset is open. If CODIGO is not a TVexIBStringField the cast
// gives null and the mark is silently left out.
void TContenidoAcciones::Abrir() {
    Registro->Open();
    Arbol->Open();
    Lineas->Open();
    if (auto* codigo = qobject_cast<TVexIBStringField*>(Registro->FieldByName("CODIGO")))
        codigo->SetCodigo(true);
}

TVentanaAcciones::TVentanaAcciones(QWidget* owner) : TFormBase(owner) {
    setObjectName(QStringLiteral("VentanaAcciones"));
    resize(640, 380);
    C = new TContenidoAcciones(this, this);
}

// The content sits in a widget that fills PanelCenter, while the datasets still take their
// transaction from the form; that is why the form and the parent are separate arguments.
TVentanaHija::TVentanaHija(QWidget* owner) : TFormChild(owner) {
    setObjectName(QStringLiteral("VentanaHija"));
    resize(660, 480);
    auto* content = new QWidget(PanelCenter);
    SetAlign(content, alClient);
    C = new TContenidoAcciones(this, content);
}

void ActionsTest::SetUpTestSuite() {
    // The static pointer outlives a run of the suite, so a repeated run in the same process reuses
    // the database.
    if (!testDb)
        testDb =
            new TestDatabase({QStringLiteral("framework.sql"), QStringLiteral("actions_test.sql")});
}

void ActionsTest::SetUp() {
    // The rows are committed before the module connects, so its transactions can see them. With
    // the generator at 100 the next key is 101, which the generated-key test expects. ACC_LINEA is
    // not reloaded here.
    testDb->Isql(QStringLiteral(
        "DELETE FROM ACC_REGISTRO;\nINSERT INTO ACC_REGISTRO SELECT * FROM ACC_REGISTRO_COPIA;\n"
        "DELETE FROM ACC_ARBOL;\nINSERT INTO ACC_ARBOL SELECT * FROM ACC_ARBOL_COPIA;\n"
        "SET GENERATOR GEN_ACC_REGISTRO_ID TO 100;\nCOMMIT;\n"));
    modulo = ConnectedCompanyModule(*testDb);
    vexDB = std::make_unique<ModuleVexDB>(*modulo);
    principal = std::make_unique<TDMPrincipal>();
    principal->CodAplicacion = QStringLiteral("KUZ");
    RegisterShellForms();
}

void ActionsTest::TearDown() {
    EndWindowTest(std::move(vexDB), std::move(modulo), std::move(principal), caught);
}

// The form gets raw pointers to the modules the fixture owns, and its table through SetCode before
// it is shown. The header dataset may be missing or closed at first, hence the wait of up to five
// seconds; on a timeout the test is marked failed but the form is still returned.
TFormCabLinDet* ActionsTest::AbrirCabLinDet() {
    auto* form = new TFormCabLinDet(nullptr);
    form->DataModule = modulo.get();
    form->DMPrincipal = principal.get();
    FinishFormCreation(form);
    form->SetCode(QStringLiteral("NOMBRE_TABLA=ACC_REGISTRO"));
    EXPECT_TRUE(ShowActive(form));
    EXPECT_TRUE(
        QTest::qWaitFor([form] { return form->GetCab() && form->GetCab()->Active(); }, 5000));
    return form;
}

void ActionsTest::Enfocar(QWidget* control, const QString& campo) {
    // A dialog that just closed may have left no window active.
    control->window()->activateWindow();
    // Qt gives a widget the keyboard focus only in an active window, so this wait has to come
    // before setFocus.
    EXPECT_TRUE(WaitActive(control->window()));
    control->setFocus();
    // The field's position in the dataset is taken as the grid column: NOMBRE, third in kColumnas,
    // selects the third column. For other controls campo is ignored, so callers may pass it
    // regardless.
    if (auto* grid = qobject_cast<TVexDBGrid*>(control); grid && !campo.isEmpty())
        grid->SetSelectedIndex(grid->DataSet()->FieldByName(campo)->Index());
    QApplication::processEvents();
}

// The caller must create the watch before the action that opens the box and keep it while the box
// is due. The string behind asked must live as long; it stays untouched if no box appears.
ModalWatch ActionsTest::Responder(bool yes, QString* asked) {
    return WhenModal<TDlgMsg>([yes, asked](TDlgMsg* box) {
        if (asked)
            *asked = box->LblMsg->text();
        QTest::mouseClick(yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
    });
}
