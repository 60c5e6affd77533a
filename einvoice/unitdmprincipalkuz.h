#pragma once

#include "shell/unitdmprincipal.h"

class TVexAppOptKuz;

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
    // Gives every company module the access-data code of its connection entry: the k-th
    // unbracketed entry of Conexion has the k-th module and the k-th code.
    void RepartirDatosAcceso();
};
