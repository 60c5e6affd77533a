#pragma once

#include "shell/unitdmprincipal.h"

class TVexAppOptKuz;

// One entry of the options' connection list and its access-data code.
struct TEntradaConexion {
    QString entrada;
    QString codigo;
};

// The entries of Conexion with their codes: the k-th unbracketed entry has the k-th code of
// Codigos (a missing one is empty); an entry in square brackets has none and takes no code.
QList<TEntradaConexion> EntradasConCodigo(const QString& Conexion, const QString& Codigos);

// The application module of the e-invoicing program: its company modules are TDMKuz under
// the application code "KUZ", each given its access-data code from the options.
class TDMPrincipalKuz : public TDMPrincipal {
    Q_OBJECT

public:
    explicit TDMPrincipalKuz(QObject* owner = nullptr);

    // The program's options tree, taken at creation.
    TVexAppOptKuz* OpcionesKuz = nullptr;

    void DataModuleCreate() override;

protected:
    // Gives every company module the access-data code of its own connection entry. The
    // modules follow the entries in order, but an entry whose database did not open has none,
    // so each module is matched to its entry by the entry's text.
    void RepartirDatosAcceso();
};
