/*
 * Sets up what the registration tests share: a window with known menus and buttons, a seeded
 * database, and a company module connected to it. A test registers a window through Registrar and
 * then reads the outcome back over a second connection, or captures the statements run meanwhile
 * through the SQL monitor. The start-up object, which carries the program's version, is made
 * before the module and released after it. The database is kept from test to test and its rows are
 * put back before each one.
 */
#include "tests/protocolizar/fixture.h"

#include "controls/vexbuttons.h"
#include "data/vexdb.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TScreen.h"
#include "shell/unitprotocolizar.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

// The catalogue codes are these object names in upper case, and the removal statement lists the
// components in the order they are made here. A change of name or order therefore changes the rows
// and statements the tests expect.
TFormX::TFormX(QWidget* owner, QObject* module) : TFormBase(owner) {
    DataModule = module;
    // The number at the end is dropped on registration: the tests find this window in the
    // catalogue as FormX, with the code FORMX.
    setObjectName(QStringLiteral("FormX_2"));
    mainMenu = new TMainMenu(this);
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));
    archivo = AddItem(mainMenu, QStringLiteral("MnuArchivo"), QStringLiteral("&Archivo"));
    AddItem(archivo, QStringLiteral("MnuAbrir"), QStringLiteral("&Abrir..."));
    AddItem(archivo, QStringLiteral("MnuSalir"), QStringLiteral("&Salir"));
    ayuda = AddItem(mainMenu, QStringLiteral("MnuAyuda"), QStringLiteral("A&yuda"));
    aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("BtnAceptar"));
    cancelar = new TVexBitBtn(this);
    cancelar->setObjectName(QStringLiteral("BtnCancelar"));
    cancelar->setText(QStringLiteral("&Cancelar"));
    rapido = new TVexSpeedButton(this);
    rapido->setObjectName(QStringLiteral("BtnRapido"));
    rapido->SetCaption(QStringLiteral("&Rápido"));
    auto* activo = new QCheckBox(QStringLiteral("&Activo"), this);
    activo->setObjectName(QStringLiteral("ChkActivo"));
    auto* panel = new TPanel(this);
    panel->setObjectName(QStringLiteral("PanelBotones"));
    // Its parent is the panel, yet it is registered with no parent, like the buttons placed
    // straight on the window.
    auto* dentro = new QPushButton(QStringLiteral("&Dentro"), panel);
    dentro->setObjectName(QStringLiteral("BtnDentro"));
    popup = new TPopupMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    AddItem(popup, QStringLiteral("MnuCopiar"), QStringLiteral("&Copiar"));
    AddItem(popup, QStringLiteral("MnuPegar"), QStringLiteral("&Pegar"));
}

// The item is owned by the window, and Add only places it in the menu. The parent may be the main
// menu, a pop-up menu or another item.
TMenuItem* TFormX::AddItem(TMenuItemList* parent, const QString& name, const QString& caption) {
    auto* item = new TMenuItem(this);
    item->setObjectName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
}

void ProtocolizarTest::SetUpTestSuite() {
    // The pointer is static, so the database is made once and reused, and only its rows are
    // renewed by SetUp.
    if (!testDb)
        testDb = new TestDatabase(
            {QStringLiteral("framework.sql"), QStringLiteral("protocolizar_test.sql")});
}

void ProtocolizarTest::SetUp() {
    // The commit makes the seeded rows visible to the other connections, the module's and the one
    // used by Filas.
    testDb->Isql(QStringLiteral("execute procedure PRUEBA_SEMBRAR; commit;"));
    Version("1.0");
    module = std::make_unique<TDM>();
    module->CodAplicacion = QStringLiteral("KUZ");
    module->IBDBProd->SetDatabaseName(testDb->Path());
    module->IBDBProd->Params()->AddStrings(TestDatabase::ConnectParams());
    module->IBDBProd->Open();
    module->VexDB = new TVexDB(module->IBDBProd, module->IBTrProdRO, module->IBTrProdRW, QString());
}

void ProtocolizarTest::TearDown() {
    // Deleting a form changes the screen's list and may take other forms with it, so the loop runs
    // over a copy of guarded pointers; one that is already gone reads as null and its delete does
    // nothing.
    QList<QPointer<TForm>> forms;
    for (TForm* form : Screen()->Forms())
        forms << form;
    for (const QPointer<TForm>& form : forms)
        delete form.data();
    // The windows are gone by now, so neither the main form pointer nor the module is released
    // while a window still uses it.
    Application()->SetMainForm(nullptr);
    module.reset();
    start.reset();
}

void ProtocolizarTest::Registrar(QObject* window) {
    ProtocolizarFormulario(module.get(), window);
}

void ProtocolizarTest::Version(const QByteArray& version) {
    // The old object goes first. With the assignment alone the new one would be built while the
    // old one was still alive.
    start.reset();
    start = std::make_unique<TestStartUp>(version);
}

QStringList ProtocolizarTest::Filas(const QString& select) const {
    TIBDatabase db;
    db.LoginPrompt = false;
    db.SetDatabaseName(testDb->Path());
    db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
    db.Open();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    TIBSQL query;
    query.SetTransaction(&tr);
    query.SQL()->SetText(select);
    QStringList rows;
    // ExecQuery already stands on the first row, so the test for the end comes before the first
    // read; a select without rows gives an empty list.
    for (query.ExecQuery(); !query.GetEOF(); query.Next()) {
        QStringList columns;
        for (int i = 0; i < query.GetFieldCount(); ++i) {
            const TIBSQLVAR* field = query.GetFields(i);
            columns << (field->IsNull() ? QStringLiteral("<null>") : field->AsString());
        }
        rows << columns.join(QLatin1Char('|'));
    }
    query.Close();
    // Nothing was changed, so the transaction is simply dropped.
    tr.Rollback();
    return rows;
}

QStringList ProtocolizarTest::Componentes() const {
    return Filas(QStringLiteral(
        "select CODIGO, NOMBRE, PERTENECE_A, COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA from "
        "Z_FORM_COMPONENT where COD_APLICACION = 'KUZ' and COD_FORM = 'FORMX' order by CODIGO"));
}

QString ProtocolizarTest::VersionRegistrada() const {
    const QStringList rows = Filas(QStringLiteral(
        "select VAL_STRING from Z_REG_VALORES where CLAVE_ROOT = 'HDBKEY_ROOT' and CLAVE = "
        "'KUZ\\Formularios\\FormX' and NOMBRE_VALOR = 'VersionComponentes'"));
    // Should the value be stored twice, both come out joined by ";", and a comparison with one
    // version fails.
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.join(QLatin1Char(';'));
}

QStringList ProtocolizarTest::Ejecutadas(const std::function<void()>& work) {
    QStringList reports;
    // The writer fills a local list by reference, so it must be taken off again before this
    // function returns. All kinds of trace are switched on below, but just the executions are
    // kept.
    GetMonitorHook()->SetWriter([&reports](TTraceFlag flag, const QString& text) {
        if (flag == tfQExecute)
            reports << text;
    });
    module->IBDBProd->SetTraceFlags(AllTraceFlags);
    GetMonitorHook()->SetEnabled(true);
    work();
    GetMonitorHook()->SetEnabled(false);
    GetMonitorHook()->SetWriter(nullptr);
    return reports;
}

QString Sentencia(const QString& report) {
    const QString marker = QStringLiteral(": [Execute] ");
    const QString text = report.mid(report.indexOf(marker) + marker.size());
    // Cuts at the first line feed and drops the carriage return before it. Without a line feed the
    // position is -1, for which left() gives the whole text.
    return text.left(text.indexOf(QLatin1Char('\n'))).remove(QLatin1Char('\r'));
}
