#pragma once

#include "shell/unitinitappbase.h"

// The e-invoicing program's start-up: the framework's, with its dialogs in the three hooks.
class TInitApp : public TInitAppBase {
    Q_OBJECT

public:
    // One installation: its key; several: the installation chooser; none: the framework's.
    QString GetClaveInstalacion() override;
    // The credentials dialog, with everything passed through and nothing read-only.
    bool AbrirBaseDeDatos(QString& Conexion, QString& Usuario, QString& Grupo, QString& Contrasena,
                          bool Forzar) override;
    // The message box; start-up goes on.
    void MostrarError(const QString& Texto) override;

    // Whether the hooks may show a window: not on the offscreen platform, where nobody
    // answers. Without windows they fall back to the framework's hooks, and MostrarError
    // writes to the trace and to standard error.
    virtual bool PuedeMostrarDialogos() const;
};
