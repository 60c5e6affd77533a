/*
 * Finds certificates in folders that act as certificate stores, hands them to OpenSSL, and holds
 * the settings that say which certificate to use. A store is a subfolder of CertStoreRoot: trusted
 * roots are read as PEM files from ROOT, and personal certificates as PKCS#12 files from the store
 * the caller names. TCertContext owns one parsed PKCS#12 file; its name and UseIn methods need a
 * successful Load first. TVexCert turns an alias, a file name or inline text into TSSLData on
 * demand, and an alias leads through GetCertificatePFX and GetCertificateByName to the MY store.
 */
#include "base/vexcert.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/properties.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

// --- store folders and error texts --------------------------------------------------------

QString CertStoreRoot() {
    // The variable is read on each call, so a change applies to the next look-up. An unset and an
    // empty variable both select the default folder.
    const QString configured = qEnvironmentVariable("VEXOR_CERT_STORE");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/VexorKuz/certs");
}

QString CertStoreFolder(const QString& StoreName) {
    return CertStoreRoot() + QLatin1Char('/') + StoreName;
}

// Code 2 with description "abc" turns "X" into "X (2): abc"; without a description the result is
// "X (2)".
QString WithSystemText(const QString& text, qint64 code, const QString& description) {
    QString result = text + QStringLiteral(" (") + QString::number(code) + QLatin1Char(')');
    if (!description.isEmpty())
        result += QStringLiteral(": ") + description;
    return result;
}

namespace {

QString ErrnoText(const QString& text, int code) {
    return WithSystemText(text, code, QString::fromLocal8Bit(std::strerror(code)));
}

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
// Frees the certificates in the stack as well as the stack itself.
struct ChainFree {
    void operator()(STACK_OF(X509) * s) const { sk_X509_pop_free(s, X509_free); }
};

QString EntryText(X509_NAME* name, int nid) {
    // The search starts at -1, before the first entry, so the first of several entries of the same
    // kind is used.
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return QString();
    ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    // On success OpenSSL allocates the buffer and the caller must free it; a negative length means
    // there is nothing to free.
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return QString();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
    OPENSSL_free(utf8);
    return text;
}

QString OneLineSubject(X509_NAME* name) {
    // X509_NAME_oneline cuts a longer subject to fit the buffer and keeps the terminating zero.
    char buffer[1024] = {};
    X509_NAME_oneline(name, buffer, sizeof buffer);
    return QString::fromUtf8(buffer);
}

QStringList StoreFiles(const QString& folder, const QStringList& patterns) {
    QDir dir(folder);
    dir.setNameFilters(patterns);
    QStringList files;
    // Sorting by name makes the order repeatable, which matters because GetCertificateByName
    // returns the first match. A missing folder gives an empty list.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
        files << dir.filePath(name);
    return files;
}

} // namespace

// --- TCertContext -------------------------------------------------------------------------

struct TCertContext::Impl {
    // The certificate is null until Load succeeds in reading one; key and chain may stay null even
    // then.
    std::unique_ptr<X509, X509Free> cert;
    std::unique_ptr<EVP_PKEY, KeyFree> key;
    std::unique_ptr<STACK_OF(X509), ChainFree> chain;
};

TCertContext::TCertContext() : d_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, because the unique_ptr needs its full definition to
// delete it.
TCertContext::~TCertContext() = default;

bool TCertContext::Load(const QByteArray& pkcs12, const QString& fileName) {
    // d2i_PKCS12 moves the pointer it is given, so it gets this local one.
    const auto* bytes = reinterpret_cast<const unsigned char*>(pkcs12.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &bytes, static_cast<long>(pkcs12.size()));
    if (!p12)
        return false;
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    STACK_OF(X509)* chain = nullptr;
    // An empty password also opens files written without one.
    const bool parsed = PKCS12_parse(p12, "", &key, &cert, &chain) == 1 && cert;
    PKCS12_free(p12);
    // Whatever the parser returned is taken over even when parsing failed, so that it is freed
    // with this object or by the next Load.
    d_->cert.reset(cert);
    d_->key.reset(key);
    d_->chain.reset(chain);
    fileName_ = fileName;
    pkcs12_ = pkcs12;
    return parsed;
}

// The first non-empty part wins, in the order common name, organizational unit, organization,
// e-mail address. The whole subject on one line is the last resort.
QString TCertContext::SimpleName() const {
    X509_NAME* subject = X509_get_subject_name(d_->cert.get());
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                    NID_pkcs9_emailAddress}) {
        const QString text = EntryText(subject, nid);
        if (!text.isEmpty())
            return text;
    }
    return OneLineSubject(subject);
}

QString TCertContext::FriendlyName() const {
    int length = 0;
    // PKCS12_parse stores the friendly name of the PKCS#12 file as the certificate's alias. The
    // pointer belongs to the certificate and is not freed here.
    const unsigned char* alias = X509_alias_get0(d_->cert.get(), &length);
    if (alias && length > 0)
        return QString::fromUtf8(reinterpret_cast<const char*>(alias), length);
    return SimpleName();
}

// The order matters: the chain is added to the context's current certificate, which the first call
// sets. A PKCS#12 file without a private key yields false, and by then the certificate is already
// set in the context.
bool TCertContext::UseIn(void* sslContext) const {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    if (SSL_CTX_use_certificate(ctx, d_->cert.get()) != 1)
        return false;
    if (!d_->key || SSL_CTX_use_PrivateKey(ctx, d_->key.get()) != 1)
        return false;
    for (int i = 0; d_->chain && i < sk_X509_num(d_->chain.get()); ++i)
        SSL_CTX_add1_chain_cert(ctx, sk_X509_value(d_->chain.get(), i));
    return SSL_CTX_check_private_key(ctx) == 1;
}

// Adds to the roots the context already has; without a ROOT folder nothing changes. The store
// belongs to the context and is not freed here.
void AddTrustedRoots(void* sslContext) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const QStringList patterns = {QStringLiteral("*.pem"), QStringLiteral("*.crt"),
                                  QStringLiteral("*.cer")};
    for (const QString& path : StoreFiles(CertStoreFolder(QStringLiteral("ROOT")), patterns)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pem = file.readAll();
        // The BIO reads straight from the memory of pem, which must therefore outlive it.
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        // One file may hold several certificates. The loop ends at the first failed read, which is
        // also how the end of the file shows up.
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, cert);
            // The store holds its own reference, so the local one is released.
            X509_free(cert);
        }
        BIO_free(bio);
        // The read that ended the loop leaves an error in the thread's OpenSSL queue, where a
        // later TLS call could mistake it for its own.
        ERR_clear_error();
    }
}

// --- store look-ups -----------------------------------------------------------------------

namespace {

// A match is a case-sensitive substring: "Test" finds "My Test 2" but "test" does not. The simple
// name is tried only when the friendly name fails.
bool NameMatches(const TCertContext& cert, const QString& name, const QString& storeName) {
    const QString friendly = cert.FriendlyName();
    Trace(tlTrace, QStringLiteral("GetCertificateByName(FRIENDLY_NAME) - certificate in store ") +
                       storeName + QStringLiteral(": ") + friendly);
    if (friendly.contains(name))
        return true;
    const QString simple = cert.SimpleName();
    Trace(tlTrace, QStringLiteral("GetCertificateByName(SIMPLE_NAME) - certificate in store ") +
                       storeName + QStringLiteral(": ") + simple);
    return simple.contains(name);
}

} // namespace

std::unique_ptr<TCertContext> GetCertificateByName(const QString& Name, const QString& StoreName) {
    // An empty name is contained in any string and would select the first readable certificate.
    if (Name.isEmpty())
        throw Exception(ErrnoText(QStringLiteral("GetCertificateByName - No se ha pasado ningún "
                                                 "nombre de certificado a buscar."),
                                  EINVAL));
    const QString folder = CertStoreFolder(StoreName);
    if (!QFileInfo(folder).isDir())
        throw Exception(ErrnoText(
            QStringLiteral("GetCertificateByName - No se puede abrir el almacén de certificados ") +
                StoreName,
            ENOENT));
    const QStringList patterns = {QStringLiteral("*.p12"), QStringLiteral("*.pfx")};
    for (const QString& path : StoreFiles(folder, patterns)) {
        QFile file(path);
        auto cert = std::make_unique<TCertContext>();
        // Load tries only an empty password, so a file protected by another one is logged and
        // skipped like a damaged one, and the search goes on.
        if (!file.open(QIODevice::ReadOnly) || !cert->Load(file.readAll(), path)) {
            ERR_clear_error();
            Trace(tlWarning,
                  QStringLiteral("GetCertificateByName - no se puede leer el fichero ") + path);
            continue;
        }
        if (NameMatches(*cert, Name, StoreName))
            return cert;
    }
    // No match is a null result, not an exception; GetCertificatePFX turns it into one.
    return nullptr;
}

bool GetCertificatePFX(TSSLData& Pfx, const QString& Name, const QString& StoreName) {
    const std::unique_ptr<TCertContext> cert = GetCertificateByName(Name, StoreName);
    if (!cert)
        throw Exception(ErrnoText(
            QStringLiteral("GetCertificatePFX - No se ha encontrado el certificado ") + Name,
            ENOENT));
    // Passes on the bytes of the file as they were read, not a re-encoded certificate.
    Pfx.Data = cert->Pkcs12();
    return true;
}

void GetCertificateFromFile(const QString&, const QString&) {
    throw Exception(QStringLiteral(
        "GetCertificateFromFile no está implementado para Windows. Añade el certificado al "
        "almacén de certificados de Windows y use su nombre alias para accerderlo."));
}

// --- TVexCert -----------------------------------------------------------------------------

TVexCert::TVexCert(QObject* parent) : QObject(parent), params_(std::make_unique<TStringList>()) {
    // Parameter edits must drop the loaded mark so that the next LoadPFXIfNeeded builds the data
    // again. The list is owned by this object, so the captured pointer does not outlive it.
    params_->OnChange = [this](QObject*) { ResetLoaded(); };
    Clear();
}

TVexCert::TVexCert(const QString& Codigo, const QString& Nombre, const QString& Descripcion,
                   const QString& Cert, bool Sealed, const QString& FileName,
                   const QString& Password, TVexCertStore Store, const QString& AliasName,
                   const QString& ParamsText, QObject* parent)
    : TVexCert(parent) {
    this->Codigo = Codigo;
    this->Nombre = Nombre;
    this->Descripcion = Descripcion;
    this->Cert = Cert;
    this->Sealed = Sealed;
    // The field is set directly because SetFileName would derive Store from the extension and
    // compete with the Store argument. The alias is likewise taken as it is, without the "FILTRO="
    // handling.
    fileName_ = FileName;
    this->Password = Password;
    this->Store = Store;
    aliasName_ = AliasName;
    AddParamsText(ParamsText);
}

TVexCert::~TVexCert() = default;

void TVexCert::SetFileName(const QString& value) {
    if (value == fileName_)
        return;
    // "a.p12" gives ".p12". Without a dot, lastIndexOf returns -1 and mid yields the whole value,
    // which then counts as csFileP11.
    const QString extension = value.mid(value.lastIndexOf(QLatin1Char('.')));
    if (value.isEmpty())
        Store = csAuto;
    else if (extension == QStringLiteral(".p12") || extension == QStringLiteral(".pfx"))
        Store = csFileP12;
    else
        Store = csFileP11;
    fileName_ = value;
}

void TVexCert::SetAliasName(const QString& value) {
    // An alias of the form "FILTRO=abc" is really a filter: it becomes the parameter "FILTER=abc"
    // and the alias is left empty, so LoadPFX does not search the store by name.
    if (UpperCaseAscii(value.left(7)) == QStringLiteral("FILTRO=")) {
        aliasName_.clear();
        AddParamsText(QStringLiteral("FILTER=") + value.mid(7));
    } else if (value != aliasName_) {
        aliasName_ = value;
    }
}

// name=value items separated by line feed, "," or ";", quotes honoured; an item replaces
// the value of a line of the same name.
void TVexCert::AddParamsText(const QString& text) {
    StringToList(text, params_.get(), false, false, TCharSet("\n,;"), TCharSet("\"'"),
                 QLatin1Char('='));
}

void TVexCert::Clear() {
    Codigo.clear();
    Nombre.clear();
    Descripcion.clear();
    Cert.clear();
    Sealed = false;
    fileName_.clear();
    Password.clear();
    Store = csAuto;
    aliasName_.clear();
    params_->Clear();
    pfx_ = TSSLData();
    loaded_ = false;
}

void TVexCert::ResetLoaded() {
    loaded_ = false;
}

// Only what can identify a certificate counts. A code, description or password alone still leaves
// the object empty, as do parameters made of white space.
bool TVexCert::IsEmpty() const {
    return Cert.isEmpty() && fileName_.isEmpty() && aliasName_.isEmpty() &&
           params_->Text().trimmed().isEmpty();
}

// The first source that is set wins: alias, then file name, then inline text. For a file only its
// name is passed on, nothing is read here. With none set, the result is a default TSSLData.
void TVexCert::LoadPFX() {
    loaded_ = true;
    pfx_ = TSSLData();
    if (!aliasName_.isEmpty()) {
        GetCertificatePFX(pfx_, aliasName_, QStringLiteral("MY"));
    } else if (!fileName_.isEmpty()) {
        pfx_.FileName = fileName_;
    } else if (!Cert.isEmpty()) {
        pfx_.Data = Cert.toUtf8();
    }
}

void TVexCert::LoadPFXIfNeeded() {
    if (!loaded_)
        LoadPFX();
}

// The type is checked before Clear, so that a wrong source is refused while the old values are
// still in place. Fields are copied directly, which keeps the source's Store. The loaded data is
// not copied; the copy loads its own when needed.
void TVexCert::Assign(const QObject* Source) {
    const auto* source = qobject_cast<const TVexCert*>(Source);
    if (!source)
        RaiseAssignError(Source, this);
    Clear();
    Codigo = source->Codigo;
    Nombre = source->Nombre;
    Descripcion = source->Descripcion;
    Cert = source->Cert;
    Sealed = source->Sealed;
    fileName_ = source->fileName_;
    Password = source->Password;
    Store = source->Store;
    aliasName_ = source->aliasName_;
    params_->AddStrings(*source->params_);
}

// A null or empty source leaves the current values untouched.
void TVexCert::AssignNotEmpty(const TVexCert* Source) {
    if (Source && !Source->IsEmpty())
        Assign(Source);
}
