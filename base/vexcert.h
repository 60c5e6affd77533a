#pragma once

#include "base/stringlist.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// Client certificates. The user's certificate store "MY" is a folder of PKCS#12 files
// (.p12/.pfx, readable with an empty password) under the store root, and the folder
// "ROOT" beside it holds PEM certificates of further trusted authorities. The root is the
// environment variable VEXOR_CERT_STORE, else <generic data folder>/VexorKuz/certs.

QString CertStoreRoot();
QString CertStoreFolder(const QString& StoreName);

// "text (code): description", the form of errors that carry the system's own reason.
QString WithSystemText(const QString& text, qint64 code, const QString& description);

// The PFX data of a certificate: a file that holds it, or its bytes.
struct TSSLData {
    QString FileName;
    QByteArray Data;
};

// A certificate found in a store: the certificate, its private key and the chain that came
// with it, plus the PKCS#12 bytes it was read from. Owns its OpenSSL objects.
class TCertContext {
public:
    TCertContext();
    ~TCertContext();
    TCertContext(const TCertContext&) = delete;
    TCertContext& operator=(const TCertContext&) = delete;

    // Reads a PKCS#12 file's bytes; false when they cannot be parsed.
    bool Load(const QByteArray& pkcs12, const QString& fileName);
    QString FriendlyName() const; // the friendlyName attribute, else SimpleName
    QString SimpleName() const;   // subject CN, else OU, else O, else e-mail, else subject
    const QString& FileName() const { return fileName_; }
    const QByteArray& Pkcs12() const { return pkcs12_; }
    // Puts certificate, key and chain into an OpenSSL SSL_CTX; false when it refuses them.
    bool UseIn(void* sslContext) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    QString fileName_;
    QByteArray pkcs12_;
};

// Adds the certificates of the store folder "ROOT" to an OpenSSL SSL_CTX's trust.
void AddTrustedRoots(void* sslContext);

class TVexCert : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Codigo MEMBER Codigo)
    Q_PROPERTY(QString Nombre MEMBER Nombre)
    Q_PROPERTY(QString Descripcion MEMBER Descripcion)
    Q_PROPERTY(QString Cert MEMBER Cert)
    Q_PROPERTY(bool Sealed MEMBER Sealed)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(TVexCertStore Store MEMBER Store)
    Q_PROPERTY(QString AliasName READ AliasName WRITE SetAliasName)
    Q_PROPERTY(TStringList* Params READ Params)

public:
    enum TVexCertStore { csAuto, csWindows, csMac, csMozilla, csDni, csFileP12, csFileP11 };
    Q_ENUM(TVexCertStore)

    explicit TVexCert(QObject* parent = nullptr);
    TVexCert(const QString& Codigo, const QString& Nombre, const QString& Descripcion,
             const QString& Cert, bool Sealed, const QString& FileName, const QString& Password,
             TVexCertStore Store, const QString& AliasName, const QString& ParamsText,
             QObject* parent = nullptr);
    ~TVexCert() override;

    QString Codigo;
    QString Nombre;
    QString Descripcion;
    QString Cert;
    bool Sealed = false;
    QString Password;
    TVexCertStore Store = csAuto;

    const QString& FileName() const { return fileName_; }
    void SetFileName(const QString& value);
    const QString& AliasName() const { return aliasName_; }
    void SetAliasName(const QString& value);
    TStringList* Params() const { return params_.get(); }

    const TSSLData& PFX() const { return pfx_; }
    bool Loaded() const { return loaded_; }

    virtual void Clear();
    virtual void ResetLoaded();
    virtual bool IsEmpty() const;
    virtual void LoadPFX();
    void LoadPFXIfNeeded(); // LoadPFX unless already loaded
    // Copies every published property from another TVexCert; raises for other sources.
    virtual void Assign(const QObject* Source);
    virtual void AssignNotEmpty(const TVexCert* Source);

private:
    void AddParamsText(const QString& text);

    QString fileName_;
    QString aliasName_;
    std::unique_ptr<TStringList> params_;
    TSSLData pfx_;
    bool loaded_ = false;
};

using TVexCertStore = TVexCert::TVexCertStore;
using enum TVexCert::TVexCertStore;

// The first certificate of the store whose friendly or simple name contains Name
// (case-sensitive), in file-name order; null when none does.
std::unique_ptr<TCertContext> GetCertificateByName(const QString& Name, const QString& StoreName);
// Fills Pfx with the PKCS#12 bytes of that certificate; raises when it is not found.
bool GetCertificatePFX(TSSLData& Pfx, const QString& Name, const QString& StoreName);
// Certificates are taken from the store only: always raises.
[[noreturn]] void GetCertificateFromFile(const QString& FileName, const QString& Password);
