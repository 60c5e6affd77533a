#pragma once

// What the data-aware controls' tests share: a dataset over CTL_FICHA that publishes the
// properties the controls read by name, a string field class with the field properties
// they read, a main form that answers the controls' questions and counts them, and a form
// of edits bound to the dataset on a shared database.

#include "base/properties.h"
#include "controls/vexmessages.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBFields.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TForm.h"
#include "tests/support/firebird_fixture.h"

#include <QString>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

class TVexDlgSimpleTextBox;

// Runs the steps on the long-text box once it shows modally.
void WhenBoxShows(const std::function<void(TVexDlgSimpleTextBox*)>& steps);

class CtlStringField : public TIBStringField {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(int HelpContext MEMBER HelpContext)
    Q_PROPERTY(QString Ayuda MEMBER Ayuda)
    Q_PROPERTY(QString OjearMultiSelDelim MEMBER OjearMultiSelDelim)
    Q_PROPERTY(int Salto MEMBER Salto)
    Q_PROPERTY(QString OjearCampo MEMBER OjearCampo)
    Q_PROPERTY(TNotifyEvent OnSeleccionOk READ GetOnSeleccionOk WRITE SetOnSeleccionOk)

public:
    Q_INVOKABLE explicit CtlStringField(QObject* owner = nullptr) : TIBStringField(owner) {}

    bool DelayPost = false;
    int HelpContext = 0;
    QString Ayuda;
    QString OjearMultiSelDelim;
    int Salto = 0;
    QString OjearCampo;
    TNotifyEvent OnSeleccionOk;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnSeleccionOk)
};

// CTL_FICHA with its statements. FailPostWith, when set, is raised by the post instead of
// writing.
class CtlDataSet : public TIBDataSet {
    Q_OBJECT
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)
    Q_PROPERTY(QString CampoCausante MEMBER CampoCausante)
    Q_PROPERTY(bool PProtegerNoNulo MEMBER PProtegerNoNulo)
    Q_PROPERTY(TNotifyEvent OnSiguiente READ GetOnSiguiente WRITE SetOnSiguiente)
    Q_PROPERTY(TNotifyEvent OnAnterior READ GetOnAnterior WRITE SetOnAnterior)
    Q_PROPERTY(bool InsercionManual MEMBER InsercionManual)
    Q_PROPERTY(bool GranTabla MEMBER GranTabla)

public:
    CtlDataSet();
    ~CtlDataSet() override { Close(); }

    QString TableName = QStringLiteral("CTL_FICHA");
    bool DelayPost = false;
    QString CampoCausante;
    bool PProtegerNoNulo = false;
    TNotifyEvent OnSiguiente;
    TNotifyEvent OnAnterior;
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnSiguiente)
    VEX_EVENT_ACCESSORS(TNotifyEvent, OnAnterior)
    QString FailPostWith;
    bool InsercionManual = false;
    bool GranTabla = false;

    TField* F(const char* name) const { return FieldByName(QString::fromLatin1(name)); }

protected:
    const QMetaObject* GetFieldClass(TFieldType type) const override;
    void InternalPost() override;
};

// The main window's services, answering what the test sets and counting the calls.
class FakeMainForm : public TForm, public TVexMainFormServices {
    Q_OBJECT

public:
    FakeMainForm();
    ~FakeMainForm() override;

    int Ojear(QObject* control, bool filtrar) override;
    int TieneOjear(QObject* controlOrField) override;
    int ControlCreado(QObject* control) override;

    int lookUpAnswer = 1;
    int createdAnswer = 0;
    int ojearCalls = 0;
    int tieneOjearCalls = 0;
    int controlCreadoCalls = 0;
    QObject* ojearControl = nullptr;
    bool ojearFiltrar = true;
};

// One database with CTL_FICHA for the whole binary; each test connects anew and rolls
// back what it left.
class CtlDbTest : public ::testing::Test {
protected:
    CtlDbTest();
    ~CtlDbTest() override;

    static const TestDatabase& Database();
    // The value of a column of a row as a statement of another transaction sees it.
    QString Stored(const QString& select) const;

    std::unique_ptr<TIBDatabase> db;
    std::unique_ptr<TIBTransaction> tr;
    CtlDataSet ds;
    TDataSource source;
};
