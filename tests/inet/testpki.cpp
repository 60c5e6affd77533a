/*
 * Builds a small certificate authority in memory with OpenSSL and hands it out as PEM and PKCS#12
 * bytes. Create makes the CA and the server pair once and keeps them as PEM text; ClientP12 later
 * parses the CA pair back from that text to sign a new client certificate, so clients and server
 * of one TestPki share an issuer. The two SSL_CTX functions also parse the stored PEM on each
 * call. No OpenSSL object outlives the call that made it, except through references an SSL_CTX
 * takes.
 */
#include "testpki.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

// Throws instead of returning a code, so the unique_ptr owners in the callers release their
// objects on the way out.
void Check(bool ok, const char* what) {
    if (!ok)
        throw std::runtime_error(what);
}

Key NewKey() {
    return Key(EVP_EC_gen("P-256"), EVP_PKEY_free);
}

// The certificate must already hold its public key, because "hash" derives the subject key
// identifier from it.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext && X509_add_ext(cert, ext, -1) == 1, "extension");
    // X509_add_ext stores a duplicate, so this object still has to be freed here.
    X509_EXTENSION_free(ext);
}

// A certificate for the key, signed by the issuer (self-signed when issuer is null).
Cert NewCert(EVP_PKEY* key, const QString& cn, X509* issuer, EVP_PKEY* issuerKey, bool ca,
             const char* altNames) {
    // Runs on across all authorities of the process: their CAs share one subject name, and issuer
    // plus serial must still identify one certificate.
    static long serial = 1;
    Cert cert(X509_new(), X509_free);
    // The field stores the version minus one: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Valid from one hour ago until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    const QByteArray cnBytes = cn.toUtf8();
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("VexorKuz tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cnBytes.constData()), -1, -1,
                               0);
    // Copies the name as it stands, so O and CN have to be added before this point.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert.get();
    AddExtension(cert.get(), signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "CA:FALSE");
    AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    // "keyid:always" copies the issuer's subject key identifier and fails if the issuer has none;
    // a CA made here has one.
    if (issuer)
        AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (ca)
        AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (altNames)
        AddExtension(cert.get(), signer, NID_subject_alt_name, altNames);
    // Signing comes last because the signature covers all the fields and extensions above.
    // X509_sign returns the signature's length, or 0 on failure.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

QByteArray CertPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own buffer, so the bytes are copied before the BIO is
    // freed.
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

QByteArray KeyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, size);
    BIO_free(bio);
    return pem;
}

Key ReadKey(const QByteArray& pem) {
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    Key key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr), EVP_PKEY_free);
    BIO_free(bio);
    return key;
}

Cert ReadCert(const QByteArray& pem) {
    BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    Cert cert(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
    BIO_free(bio);
    return cert;
}

} // namespace

TestPki TestPki::Create() {
    TestPki pki;
    Key caKey = NewKey();
    Cert ca =
        NewCert(caKey.get(), QStringLiteral("VexorKuz Test CA"), nullptr, nullptr, true, nullptr);
    Key serverKey = NewKey();
    Cert server = NewCert(serverKey.get(), QStringLiteral("127.0.0.1"), ca.get(), caKey.get(),
                          false, "IP:127.0.0.1,DNS:localhost");
    pki.caPem = CertPem(ca.get());
    pki.caKeyPem_ = KeyPem(caKey.get());
    pki.serverCertPem = CertPem(server.get());
    pki.serverKeyPem = KeyPem(serverKey.get());
    return pki;
}

QByteArray TestPki::ClientP12(const QString& commonName, const QString& friendlyName) const {
    Key caKey = ReadKey(caKeyPem_);
    Cert ca = ReadCert(caPem);
    Key key = NewKey();
    Cert cert = NewCert(key.get(), commonName, ca.get(), caKey.get(), false, nullptr);
    const QByteArray friendly = friendlyName.toUtf8();
    // A null friendly name leaves the attribute out of the file; the zeros pick OpenSSL's default
    // algorithms and iteration counts.
    PKCS12* p12 = PKCS12_create("", friendly.isEmpty() ? nullptr : friendly.constData(), key.get(),
                                cert.get(), nullptr, 0, 0, 0, 0, 0);
    Check(p12 != nullptr, "PKCS12_create");
    unsigned char* der = nullptr;
    // With der null, i2d_PKCS12 allocates the buffer itself, hence the OPENSSL_free after copying.
    const int size = i2d_PKCS12(p12, &der);
    QByteArray bytes(reinterpret_cast<const char*>(der), size);
    OPENSSL_free(der);
    PKCS12_free(p12);
    return bytes;
}

void TestPki::UseServerIdentity(SSL_CTX* ctx) const {
    // The context takes its own reference, so the temporary certificate may go at the end of the
    // statement.
    SSL_CTX_use_certificate(ctx, ReadCert(serverCertPem).get());
    SSL_CTX_use_PrivateKey(ctx, ReadKey(serverKeyPem).get());
}

void TestPki::TrustAuthority(SSL_CTX* ctx) const {
    X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ReadCert(caPem).get());
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // ASSERT_TRUE returns from this function only: the test is marked as failed, but the caller
    // carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}
