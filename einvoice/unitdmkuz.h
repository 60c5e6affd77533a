#pragma once

#include "base/datetime.h"
#include "einvoice/kuzexchange/requests.h"
#include "shell/unitdm.h"

#include <QString>

class TIBQuery;
class TIBTransaction;
class TStream;

// The company module of the e-invoicing application: besides the company connection it holds
// the access data of the provider's web service (a KUZ_DATOS_ACCESO row), the service's
// token, and has the database render a document's XML.
//
// Seams for what builds on it: LogIn (the provider's login) is virtual, as are
// SetCodDatosAcceso and SetAccessToken; GenerarXML takes the caller's transaction and stream.
class TDMKuz : public TDM {
    Q_OBJECT

public:
    explicit TDMKuz(QObject* owner = nullptr);

    // The access data, read by LeerDatosAcceso. The login password and the keys never reach
    // the trace.
    QString CodDatosAcceso; // '' = none
    bool EsPrueba = false;  // the provider's test service
    QString EmisionClavePrincipal;
    QString EmisionClaveSecundaria;
    QString RecepcionClavePrincipal;
    QString RecepcionClaveSecundaria;
    QString CtoUsuario;
    QString CtoNombre;
    QString CtoClave;
    QString CtoTenantId;
    QString UrlBase; // without a trailing "/"
    QString CorreoEPruebas;
    qint16 Simulacion = 1;
    // The service's bearer token, in memory only, and when it was set (0 = none).
    QString AccessToken;
    QString RenewalToken;
    TDateTime TokenTime = 0;

    // Unlike TDM's, a ":" at the fourth character and an empty title still show.
    void MostrarMensaje(QObject* Sender, const QString& Titulo, const QString& Texto) override;

    // A different code is stored and its row read.
    virtual void SetCodDatosAcceso(const QString& Codigo);
    // A different token is stored; TokenTime becomes now, or 0 for no token.
    virtual void SetAccessToken(const QString& Token);

    // Clears the access data and the token (not RenewalToken) and reads the row of
    // CodDatosAcceso, through the transaction when given (one that saved it sees its own
    // row); without a row everything stays cleared.
    void LeerDatosAcceso(TIBTransaction* Transaccion = nullptr);
    // The access data window saved the row of Codigo through the transaction: when it is
    // this module's, the row is read again and a token obtained with other credentials
    // (user, password, tenant, keys, address or test service) is dropped with its renewal.
    void DatosAccesoGuardados(const QString& Codigo, TIBTransaction* Transaccion);
    // A usable AccessToken: the one set less than 2 hours ago is kept unless Forzar; else a
    // login. A clock set back before TokenTime counts as expired.
    void LeerORefrescarToken(const QString& NroDoc, bool Forzar);
    // The document's XML as KUZ_XML_GEN_FICHERO_DOC renders it, written into Destino as
    // UTF-8 (nothing for a null stream), on a query of Transaccion.
    void GenerarXML(TIBTransaction* Transaccion, const QString& NroDoc, TStream* Destino);

    // The current time is still within the token's 2 hours.
    bool TokenVigente() const;
    // What the provider's calls need of the access data and the token.
    ProviderAccess Acceso() const;

protected:
    // The provider's login for NroDoc: on success SetAccessToken and RenewalToken; on failure
    // the exchange is recorded, the token left as it was, and an exception raised. Without a
    // connection to record on, the login is not available.
    virtual void LogIn(const QString& NroDoc);

private:
    void BorrarDatosAcceso();
    void LeerFilaDatosAcceso(TIBQuery* query);
};
