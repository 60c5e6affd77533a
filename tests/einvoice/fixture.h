#pragma once

#include "einvoice/unitdmkuz.h"
#include "tests/einvoice/workstation/kuzstartup.h"
#include "tests/support/firebird_fixture.h"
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
