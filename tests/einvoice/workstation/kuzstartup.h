#pragma once

#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "tests/support/lockservice_at.h"

#include <QTemporaryDir>

#include <memory>

// The e-invoicing start-up (T, a TInitApp) over folders of a temporary folder, with a base
// options file of the given elements under CONFIG; set as the program's InitApp while it
// lives. The lock service is a closed port: nothing waits for one.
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

    // The application module over Conexion as SYSDBA, its company modules given the access
    // codes; the caller frees it (Liberar).
    TDMPrincipalKuz* CrearPrincipal(const QString& conexion, const QString& codDatosAcceso);

private:
    explicit KuzStartUp(const QByteArray& elementos);

    QTemporaryDir dir_;
    LockServiceAt closed_;
    StartEnvironment env_;
    std::unique_ptr<TInitAppBase> app_;
};
