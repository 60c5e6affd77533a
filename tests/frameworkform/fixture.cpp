/*
 * Builds the form and the database fixture that the framework form tests share: a form with two
 * datasets, their sources, an edit and a grid, plus a second connection for looking at the data
 * from outside. A test that wants its own module sets NextModule() before creating the form, as
 * the constructor reads it. The database is made once and shared by the tests, so TearDown frees
 * the forms first and then restores the row they change.
 */
#include "tests/frameworkform/fixture.h"

#include "controls/vexdbgrid.h"
#include "data/vexdbutils/datasetlookups.h"

TFormFB::TFormFB(QWidget* owner) : TFormBase(owner) {
    if (NextModule())
        DataModule = NextModule();
    resize(400, 300);
    cab = new TDataSetPrueba(this, QStringLiteral("FB_PRUEBA"));
    cab->SetTransaction(IBT);
    // The where clause uses :OLD_ID, the key as it was before the edit.
    cab->ModifySQL()->SetText(
        QStringLiteral("update FB_PRUEBA set NOMBRE = :NOMBRE, NOTA = :NOTA where ID = :OLD_ID"));
    lineas = new TDataSetPrueba(this, QStringLiteral("FB_LINEAS"));
    lineas->SetTransaction(IBT);
    cabSource = new TDataSource(this);
    cabSource->SetDataSet(cab);
    lineasSource = new TDataSource(this);
    lineasSource->SetDataSet(lineas);
    edit = new QLineEdit(this);
    edit->setGeometry(10, 10, 200, 24);
    auto* dbGrid = new TVexDBGrid(this);
    dbGrid->SetDataSource(lineasSource);
    dbGrid->setGeometry(10, 44, 380, 240);
    grid = dbGrid;
}

void TFormFB::DoAbrirDatasets() {
    // Without a connected module the datasets stay closed, so a form can also be created with no
    // database.
    if (!GetDM() || !GetDM()->IBDBProd->Connected())
        return;
    cab->Open();
    lineas->Open();
}

void TFormFB::RefrescarDataset(TDataSet* DataSet, const QString& Tabla, TStringList* Claves) {
    // Recorded before the base method acts, as "dataset table|Tabla|keys".
    refreshes << GetDataSetTableName(DataSet) + QLatin1Char('|') + Tabla + QLatin1Char('|') +
                     Claves->CommaText();
    TFormBase::RefrescarDataset(DataSet, Tabla, Claves);
}

void FrameworkFormTest::SetUpTestSuite() {
    if (!testDb)
        testDb = new TestDatabase({QStringLiteral("formbase_test.sql")});
}

void FrameworkFormTest::SetUp() {
    other = std::make_unique<TIBDatabase>();
    other->LoginPrompt = false;
    other->SetDatabaseName(testDb->Path());
    other->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    other->Open();
    NextModule() = nullptr;
}

void FrameworkFormTest::TearDown() {
    FreeForms();
    NextModule() = nullptr;
    testDb->Isql(QStringLiteral("update FB_PRUEBA set NOTA = 'uno' where ID = 1;"));
}

std::unique_ptr<TDM> FrameworkFormTest::ConnectedModule() {
    auto dm = std::make_unique<TDM>();
    dm->IBDBProd->SetDatabaseName(testDb->Path());
    dm->IBDBProd->Params()->AddStrings(TestDatabase::ConnectParams());
    dm->IBDBProd->Open();
    return dm;
}

QString FrameworkFormTest::Elsewhere(const QString& sql) {
    TIBTransaction tr;
    tr.SetDefaultDatabase(other.get());
    tr.StartTransaction();
    TIBSQL query;
    query.SetTransaction(&tr);
    query.SQL()->SetText(sql);
    query.ExecQuery();
    const QString value =
        query.GetEOF() ? QStringLiteral("<none>") : VarToStr(query.GetFields(0)->GetAsVariant());
    query.Close();
    tr.Rollback();
    return value;
}

void FrameworkFormTest::ProcessEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
