#pragma once

#include "base/variants.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBFields.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/DBError.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformbase.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/widgets/widgettest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMap>
#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

// The module the next test window binds to in its constructor, as a window made by a
// bound window would.
inline QPointer<QObject>& NextModule() {
    static QPointer<QObject> module;
    return module;
}

// A text field that may wait for its record's post, as the framework's fields may.
class TCampoPrueba : public TIBStringField {
    Q_OBJECT
    Q_PROPERTY(bool DelayPost MEMBER DelayPost)

public:
    Q_INVOKABLE explicit TCampoPrueba(QObject* owner = nullptr) : TIBStringField(owner) {}
    bool DelayPost = false;
};

// A dataset over one table of the test database that counts its openings; it publishes
// InsercionManual as the framework's dataset does.
class TDataSetPrueba : public TIBDataSet {
    Q_OBJECT
    Q_PROPERTY(bool InsercionManual MEMBER InsercionManual)

public:
    TDataSetPrueba(QObject* owner, const QString& table) : TIBDataSet(owner) {
        setObjectName(table);
        SelectSQL()->SetText(QStringLiteral("select * from %1 order by ID").arg(table));
        PrimaryKeyFields()->Add(QStringLiteral("ID"));
        SetAfterOpen([this](TDataSet*) { ++openings; });
    }
    ~TDataSetPrueba() override { Close(); }

    bool InsercionManual = false;
    int openings = 0;
    QString failPostWith; // raised by the post instead of writing when set

protected:
    const QMetaObject* GetFieldClass(TFieldType type) const override {
        return type == ftString ? &TCampoPrueba::staticMetaObject : TIBDataSet::GetFieldClass(type);
    }
    void InternalPost() override {
        if (!failPostWith.isEmpty())
            throw EDatabaseError(failPostWith);
        TIBDataSet::InternalPost();
    }
};

// A framework window over FB_PRUEBA (the header) and FB_LINEAS, both on its transaction,
// with an edit and a grid; it records the refreshes asked and its hooks.
class TFormFB : public TFormBase {
    Q_OBJECT

public:
    explicit TFormFB(QWidget* owner = nullptr);

    void DoAbrirDatasets() override;
    void RefrescarDataset(TDataSet* DataSet, const QString& Tabla, TStringList* Claves) override;
    void DespuesDeRestaurar() override { ++despuesDeRestaurar; }
    void Notificar(quint8 Codigo, qint64 Valor) override { notices << qMakePair(Codigo, Valor); }

    TDataSetPrueba* cab;
    TDataSetPrueba* lineas;
    TDataSource* cabSource;
    TDataSource* lineasSource;
    QLineEdit* edit;
    QWidget* grid;
    QStringList refreshes; // "table|keys" per call
    int despuesDeRestaurar = 0;
    QList<QPair<quint8, qint64>> notices;
};

// The embedded test database of the binary, two connections to it (the second sees only
// committed rows) and a thin company module over the first.
class FrameworkFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A company module connected to the test database.
    std::unique_ptr<TDM> ConnectedModule();
    // A value read through the second connection.
    QString Elsewhere(const QString& sql);
    static void ProcessEvents();

    static inline TestDatabase* testDb = nullptr;
    std::unique_ptr<TIBDatabase> other;
    CaughtErrors caught;
};
