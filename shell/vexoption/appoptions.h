/*
 * Declares the sections of the options tree as classes whose settings are Qt properties, so that
 * they can be read and written by name. Most properties map straight to a public field; the rest
 * go through accessors that limit, parse or work out the value. Two sections also override the
 * load and save hooks, because their text in the file differs from the value in memory. The root
 * class holds a pointer to each section and completes a load by carrying older certificate
 * settings over to the CERT section.
 */
#pragma once

#include "base/trace.h"
#include "shell/vexoption/option.h"

#include <QString>

class TVexCert;
class TVexInstalaciones;

// The framework's option sections, one element of the root "CONFIG" each.

class TVexAppOptInstalacion : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString FechaInstalacion MEMBER FechaInstalacion)
    Q_PROPERTY(QString CarpetaFicheros MEMBER CarpetaFicheros)
    Q_PROPERTY(QString FicherosCopiar MEMBER FicherosCopiar)
    Q_PROPERTY(QString Instalaciones READ Instalaciones WRITE SetInstalaciones)

public:
    // Q_INVOKABLE lets the constructor be called through QMetaObject::newInstance; the other
    // sections carry it for the same use.
    Q_INVOKABLE TVexAppOptInstalacion();

    // Built from the list on each call, so changes made through Lista() show up in the property at
    // once.
    QString Instalaciones() const;
    // Replaces the whole list. An unterminated quote raises through this setter.
    void SetInstalaciones(const QString& Value);
    // The list the key Instalaciones reads and writes; owned by the section.
    TVexInstalaciones* Lista() const { return lista_; }

    QString FechaInstalacion;
    QString CarpetaFicheros;
    QString FicherosCopiar;

private:
    // Created with the section as its QObject parent, which deletes it; no destructor is needed
    // here.
    TVexInstalaciones* lista_;
};

// The Cert keys here are the older certificate settings. They stay declared as properties so that
// a file holding them still loads and TVexAppOpt can copy them to CERT.
class TVexAppOptBaseDeDatos : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString ClaveInstalacion MEMBER ClaveInstalacion)
    Q_PROPERTY(QString Conexion MEMBER Conexion)
    Q_PROPERTY(QString Usuario MEMBER Usuario)
    Q_PROPERTY(QString Grupo MEMBER Grupo)
    Q_PROPERTY(QString Contrasena MEMBER Contrasena)
    Q_PROPERTY(bool MostrarLogin MEMBER MostrarLogin)
    Q_PROPERTY(QString CertNombre MEMBER CertNombre)
    Q_PROPERTY(bool CertConSello MEMBER CertConSello)
    Q_PROPERTY(QString CertNombreFichero MEMBER CertNombreFichero)
    Q_PROPERTY(QString CertContrasena MEMBER CertContrasena)
    Q_PROPERTY(int MaxRegistros READ MaxRegistros WRITE SetMaxRegistros)

public:
    Q_INVOKABLE TVexAppOptBaseDeDatos() = default;

    // Returns 0 until the setter has run; the setter itself never stores 0.
    int MaxRegistros() const { return maxRegistros_; }
    // Anything below 1 or above 10000 becomes 1000.
    void SetMaxRegistros(int Value);

    QString ClaveInstalacion;
    QString Conexion;
    QString Usuario;
    QString Grupo;
    QString Contrasena;
    bool MostrarLogin = false;
    // Holds either a certificate alias or, after the prefix "FILTRO=", a filter that ends up in
    // the parameter keys instead of the alias.
    QString CertNombre;
    bool CertConSello = false;
    QString CertNombreFichero;
    QString CertContrasena;

private:
    int maxRegistros_ = 0;
};

// Two parallel groups of five keys, each with its own descriptor. The keys are the stored data; a
// descriptor is only a view filled from them, and changes made to it are not copied back.
class TVexAppOptCert : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString AutCertAlias MEMBER AutCertAlias)
    Q_PROPERTY(bool AutCertConSello MEMBER AutCertConSello)
    Q_PROPERTY(QString AutCertNombreFichero MEMBER AutCertNombreFichero)
    Q_PROPERTY(QString AutCertContrasena MEMBER AutCertContrasena)
    Q_PROPERTY(QString AutCertParams MEMBER AutCertParams)
    Q_PROPERTY(QString FirmaCertAlias MEMBER FirmaCertAlias)
    Q_PROPERTY(bool FirmaCertConSello MEMBER FirmaCertConSello)
    Q_PROPERTY(QString FirmaCertNombreFichero MEMBER FirmaCertNombreFichero)
    Q_PROPERTY(QString FirmaCertContrasena MEMBER FirmaCertContrasena)
    Q_PROPERTY(QString FirmaCertParams MEMBER FirmaCertParams)

public:
    // Creates both descriptors as children of the section; they stay unfilled until their getters
    // are called.
    Q_INVOKABLE TVexAppOptCert();

    // The group's descriptor filled from its keys; owned by the section.
    TVexCert* GetAutCert();
    // Uses a separate descriptor from GetAutCert, so the results of both can be held at the same
    // time.
    TVexCert* GetFirmaCert();

    // The parameter keys hold their line breaks as "\n" in the file.
    QString BeforeLoadProp(const QString& Nombre, const QString& Valor) override;
    // Undoes the load translation for CR LF, lone CR and lone LF alike; other keys are returned
    // unchanged.
    QString BeforeSaveProp(const QString& Nombre, const QString& Valor) override;

    // Alias, file and parameters together decide whether the group is blank; if one of them is
    // filled, the older settings leave the group alone.
    QString AutCertAlias;
    bool AutCertConSello = false;
    QString AutCertNombreFichero;
    QString AutCertContrasena;
    // The hooks recognise this key and FirmaCertParams by their literal names, so renaming the
    // property also means changing IsCertParams.
    QString AutCertParams;
    QString FirmaCertAlias;
    bool FirmaCertConSello = false;
    QString FirmaCertNombreFichero;
    QString FirmaCertContrasena;
    QString FirmaCertParams;

private:
    // Refilled by each GetAutCert call, so a pointer kept from an earlier call sees the new values
    // and loses its own changes.
    TVexCert* autCert_;
    TVexCert* firmaCert_;
};

class TVexAppOptAutoStart : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Formulario MEMBER Formulario)

public:
    Q_INVOKABLE TVexAppOptAutoStart() = default;
    QString Formulario;
};

// The level is held as an enumeration of this class and converted to and from the global trace
// level by plain casts.
class TVexAppOptDebug : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(TNivelDebug NivelDebug MEMBER NivelDebug)
    Q_PROPERTY(bool Desarrollando MEMBER Desarrollando)
    Q_PROPERTY(bool ProtocolarComponentes MEMBER ProtocolarComponentes)
    Q_PROPERTY(bool ImprimirEnPantalla MEMBER ImprimirEnPantalla)

public:
    // The trace levels under their own identifiers, so the tree can store them by name.
    enum TNivelDebug {
        // Each value is taken from the global level of the same name, which is what makes those
        // casts valid. A level added to the global enumeration needs an entry here too, or loading
        // finds no key for it.
        tlIgnore = ::tlIgnore,
        tlAll = ::tlAll,
        tlTrace = ::tlTrace,
        tlInfo = ::tlInfo,
        tlWarning = ::tlWarning,
        tlError = ::tlError,
        tlNone = ::tlNone
    };
    // Registers the enumeration with the meta-object; QMetaEnum::fromType, used by both hooks,
    // does not compile without it.
    Q_ENUM(TNivelDebug)

    Q_INVOKABLE TVexAppOptDebug() = default;

    TTraceLevel Nivel() const { return TTraceLevel(NivelDebug); }
    void SetNivel(TTraceLevel Value) { NivelDebug = TNivelDebug(Value); }

    // NivelDebug is stored by the level's English name and read by either name.
    QString BeforeLoadProp(const QString& Nombre, const QString& Valor) override;
    QString BeforeSaveProp(const QString& Nombre, const QString& Valor) override;

    // The starting value is tlIgnore, whereas an unknown key is saved as tlNone.
    TNivelDebug NivelDebug = tlIgnore;
    bool Desarrollando = false;
    bool ProtocolarComponentes = false;
    bool ImprimirEnPantalla = false;
};

class TVexAppOptInterfaz : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(bool EulaAceptada MEMBER EulaAceptada)
    Q_PROPERTY(bool IgnorarMayusMinus MEMBER IgnorarMayusMinus)
    Q_PROPERTY(QString Entorno MEMBER Entorno)

public:
    Q_INVOKABLE TVexAppOptInterfaz() = default;
    bool EulaAceptada = false;
    bool IgnorarMayusMinus = false;
    QString Entorno;
};

// The MRU keys are single texts; this section gives them no inner structure and does not split
// them.
class TVexAppOptEMail : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString ServidorSmtp MEMBER ServidorSmtp)
    Q_PROPERTY(QString From MEMBER From)
    Q_PROPERTY(QString ToError MEMBER ToError)
    Q_PROPERTY(QString ToMRU MEMBER ToMRU)
    Q_PROPERTY(QString CcMRU MEMBER CcMRU)
    Q_PROPERTY(QString BccMRU MEMBER BccMRU)
    Q_PROPERTY(QString AsuntoMRU MEMBER AsuntoMRU)

public:
    Q_INVOKABLE TVexAppOptEMail() = default;
    QString ServidorSmtp;
    QString From;
    QString ToError;
    QString ToMRU;
    QString CcMRU;
    QString BccMRU;
    QString AsuntoMRU;
};

// The two getters are not const because reading an empty value may fill it in. Reading the
// property therefore changes the section, and a save that reads it writes the value that was
// worked out.
class TVexAppOptCarpeta : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString Export READ Export WRITE SetExport)
    Q_PROPERTY(QString AutoFirma READ AutoFirma WRITE SetAutoFirma)
    Q_PROPERTY(QString AutoFirmaParams MEMBER AutoFirmaParams)

public:
    Q_INVOKABLE TVexAppOptCarpeta() = default;

    // Empty: the user's profile folder, which is stored.
    QString Export();
    // Setting an empty text brings the default back at the next read.
    void SetExport(const QString& Value) { export_ = Value; }
    // Empty: the signing tool found on the PATH, stored only when found.
    QString AutoFirma();
    // An empty text makes the next read search the PATH again; a filled one is taken without
    // checking that the file exists.
    void SetAutoFirma(const QString& Value) { autoFirma_ = Value; }

    QString AutoFirmaParams;

private:
    // May be empty; code inside the class should use the getter to obtain the default.
    QString export_;
    QString autoFirma_;
};

class TVexAppOptServicio : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(QString IP MEMBER IP)
    Q_PROPERTY(qint16 Puerto MEMBER Puerto)
    Q_PROPERTY(int DelaySecs MEMBER DelaySecs)

public:
    Q_INVOKABLE TVexAppOptServicio() = default;
    QString IP;
    qint16 Puerto = 0;
    int DelaySecs = 0;
};

// The root of the framework's options tree.
class TVexAppOpt : public TVexOption {
    Q_OBJECT
    Q_PROPERTY(TVexAppOptInstalacion* INSTALACION MEMBER Instalacion)
    Q_PROPERTY(TVexAppOptBaseDeDatos* BASE_DE_DATOS MEMBER BaseDeDatos)
    Q_PROPERTY(TVexAppOptCert* CERT MEMBER Cert)
    Q_PROPERTY(TVexAppOptAutoStart* AUTOSTART MEMBER AutoStart)
    Q_PROPERTY(TVexAppOptDebug* DEBUG MEMBER Debug)
    Q_PROPERTY(TVexAppOptInterfaz* INTERFAZ MEMBER Interfaz)
    Q_PROPERTY(TVexAppOptEMail* EMAIL MEMBER EMail)
    Q_PROPERTY(TVexAppOptCarpeta* CARPETA MEMBER Carpeta)
    Q_PROPERTY(TVexAppOptServicio* SERVICIO MEMBER Servicio)

public:
    // Leaves all section pointers null; they must be set before LoadXML reaches the certificate
    // move.
    Q_INVOKABLE TVexAppOpt() = default;

    // The inherited load, then the older certificate settings moved into CERT.
    void LoadXML(const QString& FileName) override;

    // The property names, such as BASE_DE_DATOS for BaseDeDatos, differ from the member names, so
    // a lookup by name must use the property's spelling.
    TVexAppOptInstalacion* Instalacion = nullptr;
    TVexAppOptBaseDeDatos* BaseDeDatos = nullptr;
    TVexAppOptCert* Cert = nullptr;
    TVexAppOptAutoStart* AutoStart = nullptr;
    TVexAppOptDebug* Debug = nullptr;
    TVexAppOptInterfaz* Interfaz = nullptr;
    TVexAppOptEMail* EMail = nullptr;
    TVexAppOptCarpeta* Carpeta = nullptr;
    TVexAppOptServicio* Servicio = nullptr;

private:
    // Needs BaseDeDatos and Cert to be set. It copies without clearing the old keys, so it runs
    // again on each load and changes nothing once both groups are filled.
    void MoverCertificado();
};
