/*
 * Provides the working parts of the control tests: a dataset with full statements for CTL_FICHA, a
 * form that registers itself as the main form, and a fixture over one static database. The fixture
 * wires database, transaction, dataset and source together when a test starts. When the test ends
 * it closes the dataset and rolls back, so rows posted through ds do not reach the next test.
 */
#include "tests/controls/ctltest.h"

#include "controls/unitvexdlgsimpletextbox.h"
#include "fbaccess/IBClient.h"
#include "platform/dataset/DBError.h"
#include "platform/forms/TApplication.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

// Call this before the code that opens the box: the zero timer fires inside the modal loop, while
// the caller is still blocked in it. The steps are captured by copy because this function has
// returned by then.
void WhenBoxShows(const std::function<void(TVexDlgSimpleTextBox*)>& steps) {
    QTimer::singleShot(0, [steps] {
        auto* box = qobject_cast<TVexDlgSimpleTextBox*>(QApplication::activeModalWidget());
        if (!box) {
            ADD_FAILURE() << "no long-text box";
            return;
        }
        if (!QTest::qWaitForWindowExposed(box))
            ADD_FAILURE() << "the box did not show";
        steps(box);
    });
}

CtlDataSet::CtlDataSet() {
    SelectSQL()->SetText("select ID, CODIGO, NOMBRE, IMPORTE, CANTIDAD, FECHA, NOTAS "
                         "from CTL_FICHA order by ID");
    InsertSQL()->SetText("insert into CTL_FICHA (ID, CODIGO, NOMBRE, IMPORTE, CANTIDAD, FECHA, "
                         "NOTAS) values (:ID, :CODIGO, :NOMBRE, :IMPORTE, :CANTIDAD, :FECHA, "
                         ":NOTAS)");
    // The row is found by :OLD_ID and ID is not in the set list, so a changed ID is not written.
    ModifySQL()->SetText("update CTL_FICHA set CODIGO = :CODIGO, NOMBRE = :NOMBRE, IMPORTE = "
                         ":IMPORTE, CANTIDAD = :CANTIDAD, FECHA = :FECHA, NOTAS = :NOTAS "
                         "where ID = :OLD_ID");
    RefreshSQL()->SetText("select ID, CODIGO, NOMBRE, IMPORTE, CANTIDAD, FECHA, NOTAS "
                          "from CTL_FICHA where ID = :ID");
}

const QMetaObject* CtlDataSet::GetFieldClass(TFieldType type) const {
    if (type == ftString)
        return &CtlStringField::staticMetaObject;
    return TIBDataSet::GetFieldClass(type);
}

void CtlDataSet::InternalPost() {
    // Throws before the base post, so nothing is written. The message stays set, and later posts
    // fail too until it is cleared.
    if (!FailPostWith.isEmpty())
        throw EDatabaseError(FailPostWith);
    TIBDataSet::InternalPost();
}

FakeMainForm::FakeMainForm() {
    Application()->SetMainForm(this);
}

FakeMainForm::~FakeMainForm() {
    // Without this the application would keep a pointer to a destroyed form.
    Application()->SetMainForm(nullptr);
}

int FakeMainForm::Ojear(QObject* control, bool filtrar) {
    ++ojearCalls;
    ojearControl = control;
    ojearFiltrar = filtrar;
    return 1;
}

int FakeMainForm::TieneOjear(QObject* controlOrField) {
    Q_UNUSED(controlOrField);
    ++tieneOjearCalls;
    return lookUpAnswer;
}

int FakeMainForm::ControlCreado(QObject* control) {
    Q_UNUSED(control);
    ++controlCreadoCalls;
    return createdAnswer;
}

const TestDatabase& CtlDbTest::Database() {
    // Built on the first call and kept until the process ends, so the tests share one database.
    static TestDatabase database({QStringLiteral("controls_test.sql")});
    return database;
}

CtlDbTest::CtlDbTest() {
    Database();
    CheckIBLoaded();
    db = std::make_unique<TIBDatabase>();
    db->LoginPrompt = false;
    db->SetDatabaseName(Database().Path());
    db->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    tr = std::make_unique<TIBTransaction>();
    tr->SetDefaultDatabase(db.get());
    tr->SetDefaultAction(TARollback); // every test leaves the shared database as it was
    db->SetDefaultTransaction(tr.get());
    db->SetConnected(true);
    tr->StartTransaction(); // started here: closing a dataset does not commit it
    ds.SetDatabase(db.get());
    ds.SetTransaction(tr.get());
    source.SetDataSet(&ds);
}

CtlDbTest::~CtlDbTest() {
    ds.Close();
    if (tr->InTransaction())
        tr->Rollback();
    // The transaction goes before the database it points to. ds is a member and outlives both,
    // which is why it is closed first.
    tr.reset();
    db.reset();
}

QString CtlDbTest::Stored(const QString& select) const {
    return Database().Scalar(select);
}
