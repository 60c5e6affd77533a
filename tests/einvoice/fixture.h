#pragma once

#include "einvoice/unitdmkuz.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/lockservice_at.h"
#include "tests/support/widgets/widgettest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The start-up whose hooks show their dialogs even offscreen once Dialogos is set (after
// the start-up, which must not ask), for tests that answer them.
class TInitAppConDialogos : public TInitApp {
    Q_OBJECT

public:
    bool PuedeMostrarDialogos() const override { return Dialogos; }
    bool Dialogos = false;
};

// The e-invoicing start-up (T, a TInitApp) over folders of a temporary folder, with a base
// options file of the given elements under CONFIG; set as the program's InitApp while it
// lives.
class KuzStartUp {
public:
    template <class T = TInitApp>
    static std::unique_ptr<KuzStartUp> Crear(const QByteArray& elementos = {}) {
        std::unique_ptr<KuzStartUp> startUp(new KuzStartUp(elementos));
        startUp->app_.reset(TInitAppBase::Crear<T>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOptKuz::staticMetaObject,
            &TVexAppOptKuz::staticMetaObject, false, false, startUp->env_));
        InitApp = startUp->app_.get();
        return startUp;
    }
    ~KuzStartUp();
    KuzStartUp(const KuzStartUp&) = delete;
    KuzStartUp& operator=(const KuzStartUp&) = delete;

    TInitApp* App() const { return static_cast<TInitApp*>(app_.get()); }
    TVexAppOptKuz* Opciones() const { return OpcionesKuz(app_->PrgOpt()); }
    QString Path(const QString& relative) const { return dir_.filePath(relative); }

private:
    explicit KuzStartUp(const QByteArray& elementos);

    QTemporaryDir dir_;
    LockServiceAt closed_;
    StartEnvironment env_;
    std::unique_ptr<TInitAppBase> app_;
};

// A company database with the e-invoicing schema and the demo data (and the extra
// scripts), a start-up whose options name it, and the application module built on demand.
class KuzModuleTest : public ::testing::Test {
protected:
    explicit KuzModuleTest(const QStringList& extra = {});
    ~KuzModuleTest() override;

    // The application module over Conexion and CodDatosAcceso (the test database when
    // Conexion is empty); setUp runs before its creation.
    TDMPrincipalKuz* CrearPrincipal(const QString& conexion = {},
                                    const QString& codDatosAcceso = QStringLiteral("DEMO"));
    // The company module of the k-th line.
    TDMKuz* Modulo(int k = 0) const;

    TestDatabase db_;
    std::unique_ptr<KuzStartUp> startUp_;
    CaughtErrors caught_;
    TDMPrincipalKuz* principal_ = nullptr;
};
