#pragma once

#include "einvoice/kuzmain.h"
#include "einvoice/registereinvoiceforms.h"
#include "tests/einvoice/demoinstallation.h"
#include "tests/einvoice/fixture.h"

#include <QTemporaryDir>

#include <functional>

// The program's body with the e-invoicing classes on a copy of the demo database, the
// options in a temporary folder; the checks run once the main window is up, then it closes.
class KuzDemo : public ::testing::Test {
protected:
    KuzDemo()
        : db_({QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
               QStringLiteral("demo.sql")}) {}

    int Run(const std::function<void(TFormPrincipal*)>& checks) {
        return Start([checks](TFormPrincipal* ventana) {
            checks(ventana);
            ventana->Close();
        });
    }

    // The body with the steps run once the main window is up; they end the program their
    // own way.
    int Start(const std::function<void(TFormPrincipal*)>& steps) {
        const StartEnvironment env = DemoInstallation(dir_, db_.Path());

        TVexMainClasses clases = KuzMainClasses();
        clases.CrearInicio = [env]() -> TInitAppBase* {
            return TInitAppBase::Crear<TInitApp>(QStringLiteral("VexorKuz"), QStringLiteral(".vkx"),
                                                 &TVexAppOptKuz::staticMetaObject,
                                                 &TVexAppOptKuz::staticMetaObject, false, false,
                                                 env);
        };
        clases.AlCrear = [this, steps](TFormPrincipal* ventana) {
            if (ventana->DMPrincipal)
                ventana->DMPrincipal->SetOnExcepcion([this](QObject*, const std::exception& e) {
                    errors_ << QString::fromUtf8(e.what());
                });
            Application()->OnShowMessage = [this](const QString& texto) { messages_ << texto; };
            steps(ventana);
        };
        RegisterEinvoiceForms();
        char name[] = "vexorkuz";
        char* argv[] = {name, nullptr};
        return VexMain(1, argv, clases);
    }

    TestDatabase db_;
    QTemporaryDir dir_;
    CaughtErrors caught_;
    QStringList errors_;
    QStringList messages_;
};
