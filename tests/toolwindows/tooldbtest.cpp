/*
 * Builds and takes down what the tool window tests share: one database kept across tests, and for
 * each test a connected company module and a main window bound to it. Free helpers read rows and
 * columns from a dataset.
 */
#include "tests/toolwindows/tooldbtest.h"

#include "data/vexdb.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"

#include <QCoreApplication>

void ToolDbTest::SetUpTestSuite() {
    // Runs once per suite, but testDb is common to all fixtures derived from this one, so the
    // first database is kept, along with whatever tests commit to it.
    if (!testDb)
        testDb = new TestDatabase(
            {QStringLiteral("framework.sql"), QStringLiteral("toolwindows_test.sql")});
}

void ToolDbTest::SetUp() {
    RegisterShellForms();
    // Has to follow RegisterShellForms, which registers the real windows.
    RegisterFormClass(TFormClass{QStringLiteral("TFormConsulta"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<TConsultaPrueba>(owner);
                                 }});
    modulo = ConnectedCompanyModule(*testDb);
    vexDB = std::make_unique<ModuleVexDB>(*modulo);
    modulo->Variables->SetValues(QStringLiteral("CodAplicacion"), QStringLiteral("KUZ"));
    modulo->SimulacionConexion = 1;
    TIBTransaction* propia = nullptr;
    TIBQuery* query = modulo->VexDB->GetRWQueryTr(propia);
    // The row is keyed by CURRENT_CONNECTION, so it has to be written through the module's own
    // connection.
    query->SQL()->SetText(QStringLiteral("update or insert into TPV_DATOS_CONEXION (ID_CONEXION, "
                                         "SIMULACION) values (CURRENT_CONNECTION, 1) matching "
                                         "(ID_CONEXION)"));
    query->ExecSQL();
    modulo->VexDB->FreeRWQueryTr(query);
    ventana = CreateForm<TFormPrincipal>(nullptr);
    Application()->SetMainForm(ventana);
    ventana->SetDataModule(modulo.get());
    ASSERT_TRUE(ShowActive(ventana));
}

void ToolDbTest::TearDown() {
    // Windows go first and deferred deletions are run, so that none outlives the module it uses.
    FreeFormsBut(ventana);
    Application()->SetMainForm(nullptr);
    delete ventana.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vexDB.reset();
    modulo.reset();
    // Back to the real windows for the next test.
    RegisterShellForms();
    EXPECT_EQ(caught.Errors().mid(erroresVistos), QStringList());
}

void ToolDbTest::RegistrarRejillaPrueba() {
    RegisterFormClass(TFormClass{QStringLiteral("TFormCabLinDet"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<TRejillaPrueba>(owner);
                                 }});
}

TForm* ToolDbTest::Ultima(const QString& className) {
    TForm* ultima = nullptr;
    // No stop at the first match: the last one in the screen's order wins. Derived classes do not
    // match.
    for (TForm* form : Screen()->Forms())
        if (QLatin1String(form->metaObject()->className()) == className)
            ultima = form;
    return ultima;
}

int Filas(TDataSet* dataSet) {
    dataSet->Last();
    return dataSet->RecordCount();
}

QStringList Columna(TDataSet* dataSet, const QString& field) {
    QStringList values;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        values << dataSet->FieldByName(field)->AsString();
    return values;
}
