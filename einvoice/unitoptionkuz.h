#pragma once

#include "shell/vexoption.h"

#include <QString>

// The BASE_DE_DATOS section with the e-invoicing keys.
class TVexAppOptBDKuz : public TVexAppOptBaseDeDatos {
    Q_OBJECT
    Q_PROPERTY(QString Certificados MEMBER Certificados)
    Q_PROPERTY(QString CodDatosAcceso MEMBER CodDatosAcceso)

public:
    // The options tree makes its sections by their meta-object.
    Q_INVOKABLE TVexAppOptBDKuz() = default;

    // Kept in the file; nothing reads it.
    QString Certificados;
    // The codes of KUZ_DATOS_ACCESO rows, ";"-separated, one per unbracketed entry of
    // Conexion; entries may be empty.
    QString CodDatosAcceso;
};

// The e-invoicing options tree: its BASE_DE_DATOS section is a TVexAppOptBDKuz.
class TVexAppOptKuz : public TVexAppOpt {
    Q_OBJECT

public:
    Q_INVOKABLE TVexAppOptKuz() = default;

    const QMetaObject* GetClaseOpcion(const QMetaObject* Clase) const override;

    // The section as the e-invoicing class; raises, naming both classes, when it is not.
    virtual TVexAppOptBDKuz* BaseDeDatosKuz() const;
};

// The tree as the e-invoicing class; raises, naming both classes, when it is not.
TVexAppOptKuz* OpcionesKuz(TVexAppOpt* Opciones);
