/*
 * Tests TVexCert, which describes where a certificate comes from, and the lookup functions that
 * search a store made of folders. The first group sets alias, file name and parameters and checks
 * what else changes with them: store kind, parameter lines and the loaded flag. The second group
 * fills a folder named MY with PKCS#12 files from TestPki and searches it by name, both directly
 * and through a descriptor's alias. The failure texts are compared whole, including the system's
 * error number and message.
 */
#include "base/exception.h"
#include "base/properties.h"
#include "base/vexcert.h"

#include "inettestsupport.h"
#include "testpki.h"

#include <QDir>

#include <gtest/gtest.h>

// --- the descriptor -------------------------------------------------------------------------

TEST(TVexCert, FiltroAliasBecomesOneFilterLine) {
    // The prefix is recognised in either letter case. The rest moves to Params as a FILTER line
    // and the alias stays empty; a second filter replaces the first line instead of adding
    // another.
    TVexCert cert;
    cert.SetAliasName(QStringLiteral("filtro=CN=Test"));
    EXPECT_TRUE(cert.AliasName().isEmpty());
    EXPECT_EQ(cert.Params()->Text(), QStringLiteral("FILTER=CN=Test\r\n"));
    cert.SetAliasName(QStringLiteral("FILTRO=CN=Other"));
    EXPECT_EQ(cert.Params()->Text(), QStringLiteral("FILTER=CN=Other\r\n"));
    cert.SetAliasName(QStringLiteral("Acme"));
    EXPECT_EQ(cert.AliasName(), QStringLiteral("Acme"));
}

TEST(TVexCert, FileNameChoosesTheStoreKind) {
    // The extension is compared with its case: "a.p12" is a PKCS#12 file, but "a.P12" falls to
    // csFileP11 like the library name "pkcs11.dll". An empty name gives csAuto.
    const QList<QPair<QString, TVexCertStore>> cases = {{QStringLiteral("/c/a.pfx"), csFileP12},
                                                        {QStringLiteral("a.p12"), csFileP12},
                                                        {QStringLiteral("a.P12"), csFileP11},
                                                        {QStringLiteral("pkcs11.dll"), csFileP11},
                                                        {QString(), csAuto}};
    // One object goes through all the cases, so each name has to overwrite the kind left by the
    // one before; the last takes csFileP11 back to csAuto.
    TVexCert cert;
    cert.SetFileName(QStringLiteral("first.pfx"));
    for (const auto& [name, store] : cases) {
        cert.SetFileName(name);
        EXPECT_EQ(cert.Store, store) << name.toStdString();
    }
}

TEST(TVexCert, PublishedPropertiesAreReachableByName) {
    TVexCert cert;
    // Property names are found whatever their case. Writing FileName by name also runs its side
    // effect, so Store reads csFileP12 afterwards.
    EXPECT_TRUE(SetPropValue(&cert, QStringLiteral("aliasname"), QStringLiteral("Acme")));
    EXPECT_TRUE(SetPropValue(&cert, QStringLiteral("FileName"), QStringLiteral("x.p12")));
    EXPECT_EQ(cert.AliasName(), QStringLiteral("Acme"));
    EXPECT_EQ(GetPropValue(&cert, QStringLiteral("Store")).toInt(), int(csFileP12));
}

TEST(TVexCert, EmptinessAssignAndAssignNotEmpty) {
    TVexCert blank;
    // A parameter line of blanks does not count as content.
    blank.Params()->Add(QStringLiteral("  "));
    EXPECT_TRUE(blank.IsEmpty());

    // The last argument separates parameters with semicolons; they come out below as two lines,
    // "A=1" and "B=2".
    TVexCert source(QStringLiteral("C1"), QStringLiteral("Firma"), QStringLiteral("d"), QString(),
                    true, QStringLiteral("f.pfx"), QStringLiteral("pw"), csFileP12,
                    QStringLiteral("Acme"), QStringLiteral("A=1;B=2"));
    TVexCert target;
    // Neither an empty source nor a null one may change the target.
    target.AssignNotEmpty(&blank);
    target.AssignNotEmpty(nullptr);
    EXPECT_TRUE(target.IsEmpty());
    target.AssignNotEmpty(&source);
    EXPECT_EQ(target.Codigo, QStringLiteral("C1"));
    EXPECT_TRUE(target.Sealed);
    EXPECT_EQ(target.FileName(), QStringLiteral("f.pfx"));
    EXPECT_EQ(target.AliasName(), QStringLiteral("Acme"));
    EXPECT_EQ(target.Params()->Text(), QStringLiteral("A=1\r\nB=2\r\n"));

    // A plain QObject is no certificate descriptor; the message names the classes of both sides.
    QObject other;
    try {
        target.Assign(&other);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a QObject to a TVexCert."));
    }
}

TEST(TVexCert, ChangingParamsClearsTheLoadedFlag) {
    TVexCert cert;
    // With no file name set, LoadPFX takes its data from the Cert text.
    cert.Cert = QStringLiteral("raw bytes");
    cert.LoadPFX();
    EXPECT_TRUE(cert.Loaded());
    EXPECT_EQ(cert.PFX().Data, QByteArray("raw bytes"));
    // The change goes through the list that Params returns, not through a setter of cert, and
    // still resets the flag.
    cert.Params()->Add(QStringLiteral("X=1"));
    EXPECT_FALSE(cert.Loaded());
    cert.SetFileName(QStringLiteral("/c/f.p12"));
    // The flag is down, so this loads again. With a file name set, the result carries that name
    // and no data, and the file need not exist.
    cert.LoadPFXIfNeeded();
    EXPECT_EQ(cert.PFX().FileName, QStringLiteral("/c/f.p12"));
    EXPECT_TRUE(cert.PFX().Data.isEmpty());
}

// --- the folder store -----------------------------------------------------------------------

class CertStore : public ::testing::Test {
protected:
    // The numbers in the file names fix the search order. The unreadable file comes first, so a
    // search that stopped at it would find nothing.
    void SetUp() override {
        const QString my = store_.Folder(QStringLiteral("MY"));
        WriteFile(my + QStringLiteral("/01-broken.p12"), "not a certificate");
        acme_ = pki_.ClientP12(QStringLiteral("900123456"), QStringLiteral("Empresa Acme SAS"));
        WriteFile(my + QStringLiteral("/02-acme.pfx"), acme_);
        // No friendly name here, so only the subject CN is left to match.
        WriteFile(my + QStringLiteral("/03-two.p12"),
                  pki_.ClientP12(QStringLiteral("Acme Dos Ltda"), QString()));
    }

    TestPki pki_ = TestPki::Create();
    CertStoreScope store_;
    // Kept because ClientP12 makes a new key on each call: a second call would not give the same
    // bytes to compare with.
    QByteArray acme_;
};

TEST_F(CertStore, FindsByPartOfTheFriendlyOrSimpleNameInFileOrder) {
    TraceCapture trace;
    // "Acme" matches both 02-acme.pfx and 03-two.p12; the first in file order wins.
    const auto acme = GetCertificateByName(QStringLiteral("Acme"), QStringLiteral("MY"));
    ASSERT_TRUE(acme);
    EXPECT_EQ(acme->FriendlyName(), QStringLiteral("Empresa Acme SAS"));
    EXPECT_EQ(acme->SimpleName(), QStringLiteral("900123456"));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral(
        "GetCertificateByName(FRIENDLY_NAME) - certificate in store MY: Empresa Acme SAS")));

    const auto two = GetCertificateByName(QStringLiteral("Dos"), QStringLiteral("MY"));
    ASSERT_TRUE(two);
    // Without a friendly name in the file, FriendlyName falls back to the CN.
    EXPECT_EQ(two->FriendlyName(), QStringLiteral("Acme Dos Ltda"));
    // A part of the CN is enough even when the certificate has a friendly name. The next line
    // shows that letter case counts.
    EXPECT_TRUE(GetCertificateByName(QStringLiteral("900123"), QStringLiteral("MY")));
    EXPECT_FALSE(GetCertificateByName(QStringLiteral("acme"), QStringLiteral("MY")));
}

TEST_F(CertStore, ExportsThePfxBytes) {
    TSSLData pfx;
    EXPECT_TRUE(GetCertificatePFX(pfx, QStringLiteral("Empresa"), QStringLiteral("MY")));
    // The export is the file's content byte for byte, not a newly encoded PKCS#12.
    EXPECT_EQ(pfx.Data, acme_);

    TVexCert cert;
    // An alias alone sends LoadPFX to the store, with the same result as the direct call.
    cert.SetAliasName(QStringLiteral("Empresa Acme"));
    cert.LoadPFX();
    EXPECT_EQ(cert.PFX().Data, acme_);
}

TEST_F(CertStore, FailuresCarryTheSystemText) {
    // The number in brackets is the system error: 22 for an empty name, 2 both for a store whose
    // folder was not created (SetUp only fills MY) and for a name that matches nothing. The file
    // function fails with a fixed text and no number.
    const QList<QPair<std::function<void()>, QString>> cases = {
        {[] { GetCertificateByName(QString(), QStringLiteral("MY")); },
         QStringLiteral("GetCertificateByName - No se ha pasado ningún nombre de certificado a "
                        "buscar. (22): Invalid argument")},
        {[] { GetCertificateByName(QStringLiteral("x"), QStringLiteral("CA")); },
         QStringLiteral("GetCertificateByName - No se puede abrir el almacén de certificados CA "
                        "(2): No such file or directory")},
        {[] {
             TSSLData pfx;
             GetCertificatePFX(pfx, QStringLiteral("Nadie"), QStringLiteral("MY"));
         },
         QStringLiteral("GetCertificatePFX - No se ha encontrado el certificado Nadie (2): No "
                        "such file or directory")},
        {[] { GetCertificateFromFile(QStringLiteral("a.pfx"), QStringLiteral("pw")); },
         QStringLiteral("GetCertificateFromFile no está implementado para Windows. Añade el "
                        "certificado al almacén de certificados de Windows y use su nombre alias "
                        "para accerderlo.")}};
    for (const auto& [action, text] : cases) {
        try {
            action();
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << text.toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), text);
        }
    }
}
