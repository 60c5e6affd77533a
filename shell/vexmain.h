#pragma once

#include "platform/forms/TDataModule.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformprincipal.h"
#include "shell/unitinitappbase.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>

// What a program built on the framework gives its main body: its names, its start-up,
// option, main-window and application-module classes.
struct TVexMainClasses {
    QString Titulo;    // the application title
    QString Extension; // the extension of its options files
    const QMetaObject* OptClass = nullptr;
    const QMetaObject* BaseOptClass = nullptr;
    QString CodAplicacion; // the code of this application's catalogue rows
    // Makes the start-up object (raises on a start-up error).
    std::function<TInitAppBase*()> CrearInicio;
    // Makes the main window.
    std::function<TFormPrincipal*()> CrearVentana;
    // Makes the application module with that application code.
    std::function<TDMPrincipal*(const QString& CodAplicacion)> CrearModulo;
    // Run once the main window has handled its after-creation message; may be empty.
    std::function<void(TFormPrincipal* Ventana)> AlCrear;
    // Run after the self-update step, before the main window; may be empty. Null ends the
    // program (exit 0, no window); any other object lives until the program ends.
    std::function<std::unique_ptr<QObject>()> InstanciaUnica;
};

// The classes of a program: TInit a TInitAppBase, TMain a TFormPrincipal, TModulo a
// TDMPrincipal.
template <class TInit, class TMain, class TModulo>
TVexMainClasses VexMainClasses(const QString& titulo, const QString& extension,
                               const QMetaObject* optClass, const QMetaObject* baseOptClass,
                               const QString& codAplicacion) {
    TVexMainClasses clases;
    clases.Titulo = titulo;
    clases.Extension = extension;
    clases.OptClass = optClass;
    clases.BaseOptClass = baseOptClass;
    clases.CodAplicacion = codAplicacion;
    clases.CrearInicio = [titulo, extension, optClass, baseOptClass]() -> TInitAppBase* {
        return TInitAppBase::Crear<TInit>(titulo, extension, optClass, baseOptClass, false);
    };
    clases.CrearVentana = []() -> TFormPrincipal* { return CreateForm<TMain>(nullptr); };
    clases.CrearModulo = [](const QString& codigo) -> TDMPrincipal* {
        return CreateDataModule<TModulo>(
            nullptr,
            std::function<void(TModulo*)>([codigo](TModulo* m) { m->CodAplicacion = codigo; }));
    };
    return clases;
}

// The program's main body: the application object, the start-up and self-update, the main
// window and the application module, the event loop until the main window closes (SIGTERM
// and SIGINT close it as the user would), then the shutdown. Exit codes: 0 ended normally,
// 1 start-up error, 2 the application module could not be created. Inside a running
// application (a test) that application is used and the arguments are not read.
int VexMain(int argc, char** argv, const TVexMainClasses& clases);
