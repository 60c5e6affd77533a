#pragma once

#include "base/variants.h"
#include "data/vexdbdic.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TScreen.h"
#include "shell/unitvexformbase.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/widgets/widgettest.h"

#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

// What the next TFormPrueba is built with: the database its transaction defaults to and the
// SELECT of its header dataset.
struct PruebaSetup {
    TIBDatabase* database = nullptr;
    QString select = QStringLiteral("select * from FB_PRUEBA order by ID");
    int skipRows = 0; // rows moved past after opening
};
inline PruebaSetup& NextPrueba() {
    static PruebaSetup setup;
    return setup;
}

// An edit-like control with a data source and an exit event run when it loses the focus.
class TEditPrueba : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource MEMBER DataSource)
    Q_PROPERTY(TNotifyEvent OnExit READ onExit WRITE setOnExit)

public:
    using QLineEdit::QLineEdit;
    TDataSource* DataSource = nullptr;
    TNotifyEvent OnExit;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        if (OnExit)
            OnExit(this);
    }

private:
    TNotifyEvent onExit() const { return OnExit; }
    void setOnExit(const TNotifyEvent& e) { OnExit = e; }
};

// A framework window with one header dataset "Cab" over FB_PRUEBA, its data source and two
// edits bound to it (the second with a handler of its own); hooks count their calls.
class TFormPrueba : public TVexFormBase {
    Q_OBJECT

public:
    explicit TFormPrueba(QWidget* owner = nullptr) : TVexFormBase(owner) {
        const PruebaSetup& setup = NextPrueba();
        transaction = new TIBTransaction(this);
        transaction->SetDefaultDatabase(setup.database);
        transaction->SetDefaultAction(TARollback);
        SetIBTransaction(transaction);
        cab = new TIBDataSet(this);
        cab->setObjectName(QStringLiteral("Cab"));
        cab->SetDatabase(setup.database);
        cab->SetTransaction(transaction);
        cab->SelectSQL()->SetText(setup.select);
        cab->InsertSQL()->SetText(QStringLiteral(
            "insert into FB_PRUEBA (ID, NOMBRE, NOTA) values (:ID, :NOMBRE, :NOTA)"));
        cab->ModifySQL()->SetText(QStringLiteral(
            "update FB_PRUEBA set NOMBRE = :NOMBRE, NOTA = :NOTA where ID = :OLD_ID"));
        auto* dictionary = new TDicInterno;
        dictionary->Titulo = QStringLiteral("Prueba");
        cab->SetDicInterno(dictionary);
        cab->PrimaryKeyFields()->Add(QStringLiteral("ID"));
        source = new TDataSource(this);
        source->SetDataSet(cab);
        edit = new TEditPrueba(this);
        edit->DataSource = source;
        edit->setGeometry(10, 10, 150, 24);
        ownExit = new TEditPrueba(this);
        ownExit->DataSource = source;
        ownExit->OnExit = [calls = ownExitCalls](QObject*) { ++*calls; };
        ownExit->setGeometry(10, 40, 150, 24);
        skipRows = setup.skipRows;
    }

    void ParseCode(const QString& text) override {
        ++parseCodeCalls;
        TVexFormBase::ParseCode(text);
    }
    void DoAbrirDatasets() override {
        cab->Open();
        for (int i = 0; i < skipRows; ++i)
            cab->Next();
    }
    void DespuesDeCrear() override { ++despuesDeCrearCalls; }
    void DBControlOnExit(QObject*) override { ++dbControlOnExitCalls; }
    void HijoCerrado(TForm*) override { ++hijoCerradoCalls; }

    TIBTransaction* transaction;
    TIBDataSet* cab;
    TDataSource* source;
    TEditPrueba* edit;
    TEditPrueba* ownExit;
    int skipRows = 0;
    int parseCodeCalls = 0;
    int despuesDeCrearCalls = 0;
    int dbControlOnExitCalls = 0;
    std::shared_ptr<int> ownExitCalls = std::make_shared<int>(0);
    int hijoCerradoCalls = 0;
};

// A second framework window class, with nothing on it.
class TFormVacio : public TVexFormBase {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
};

// One test database for the binary; a connection to it for the windows and a second one
// that sees only committed rows.
class FormBaseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testDb)
            testDb = new TestDatabase({QStringLiteral("formbase_test.sql")});
    }
    static TIBDatabase* Connect() {
        auto* database = new TIBDatabase;
        database->setObjectName(QStringLiteral("BaseDatos"));
        database->LoginPrompt = false;
        database->SetDatabaseName(testDb->Path());
        database->Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
        database->Open();
        return database;
    }
    void SetUp() override {
        database.reset(Connect());
        other.reset(Connect());
        NextPrueba() = PruebaSetup{database.get()};
    }
    void TearDown() override { FreeForms(); }
    // A value from the second connection, in a transaction of its own.
    QString Elsewhere(const QString& sql) {
        TIBTransaction tr;
        tr.SetDefaultDatabase(other.get());
        tr.StartTransaction();
        TIBSQL query;
        query.SetTransaction(&tr);
        query.SQL()->SetText(sql);
        query.ExecQuery();
        const QString value = query.GetEOF() ? QStringLiteral("<none>")
                                             : VarToStr(query.GetFields(0)->GetAsVariant());
        query.Close();
        tr.Rollback();
        return value;
    }
    static void ProcessEvents() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    static inline TestDatabase* testDb = nullptr;
    std::unique_ptr<TIBDatabase> database;
    std::unique_ptr<TIBDatabase> other;
    CaughtErrors caught;
};
