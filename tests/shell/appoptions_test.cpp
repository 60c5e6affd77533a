/*
 * Checks the application options through their XML file: what loading converts, replaces or
 * refuses, and what saving writes. Load puts a CONFIG body into a file in the test's temporary
 * folder and reads it into a new TVexAppOpt, while Saved writes an options object to a second file
 * and returns its bytes. Tests start from one of these, or from NuevasOpciones for untouched
 * defaults, and look at the option groups or at the saved text.
 */
#include "base/trace.h"
#include "base/vexcert.h"
#include "shell/vexoption.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Used both to build input files and as the expected start of a saved file, which is compared byte
// for byte.
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Deleter for the unique_ptr below: a plain delete is the whole release, and writing a file is
// left to Saved.
struct NoSave {
    void operator()(TVexOption* option) const { delete option; }
};
using Opciones = std::unique_ptr<TVexAppOpt, NoSave>;

Opciones NuevasOpciones() {
    // The cast is unchecked; it holds because the meta-object passed to CreateRaiz is that of
    // TVexAppOpt.
    return Opciones(static_cast<TVexAppOpt*>(
        TVexOption::CreateRaiz(&TVexAppOpt::staticMetaObject, QStringLiteral("CONFIG"),
                               QStringLiteral("VexorKuz"), nullptr, QStringLiteral(".vkx"))));
}

class AppOptions : public ::testing::Test {
protected:
    QString Write(const QByteArray& body) const {
        // One fixed name, truncated on each write, so a test can load several bodies in turn. The
        // QFile is closed when this method returns, which puts the content on disk before
        // LoadFromFile reads it.
        const QString path = dir_.filePath(QStringLiteral("o.xml"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kDeclaration + "<CONFIG>" + body + "</CONFIG>");
        return path;
    }
    Opciones Load(const QByteArray& body) const {
        auto options = NuevasOpciones();
        options->LoadFromFile(Write(body));
        return options;
    }
    QByteArray Saved(TVexAppOpt& options) const {
        const QString path = dir_.filePath(QStringLiteral("s.xml"));
        // Without the removal, a SaveToFile that wrote nothing would hand back the bytes of an
        // earlier save; this way the result is empty.
        QFile::remove(path);
        options.SaveToFile(path);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(AppOptions, NivelDebugReadByEitherNameAndSavedInEnglish) {
    // Spanish and English words are both accepted in any letter case. Note that "verbose" stands
    // for tlNone, not for a high level.
    const struct {
        const char* stored;
        TTraceLevel level;
    } cases[] = {{"TODOS", tlAll},     {"todos", tlAll},    {"all", tlAll},
                 {"Aviso", tlWarning}, {"verbose", tlNone}, {"ignorar", tlIgnore}};
    for (const auto& c : cases) {
        auto options = Load("<DEBUG NivelDebug=\"" + QByteArray(c.stored) + "\"/>");
        EXPECT_EQ(options->Debug->Nivel(), c.level) << c.stored;
    }
    // The capture has to exist before Load, because the message about the conversion is traced
    // while the file is being read.
    TraceCapture trace(tlAll);
    auto options = Load("<DEBUG NivelDebug=\"verbose\"/>");
    EXPECT_TRUE(
        trace.Text().contains("TVexAppOptDebug.BeforeLoadProp(NivelDebug, verbose): tlNone"));
    options->Debug->SetNivel(tlWarning);
    EXPECT_TRUE(Saved(*options).contains("<DEBUG NivelDebug=\"warning\"/>"));
    EXPECT_TRUE(
        trace.Text().contains("TVexAppOptDebug.BeforeSaveProp(NivelDebug, tlWarning): warning"));
}

TEST_F(AppOptions, ChangedNivelDebugIsAllThatIsWritten) {
    auto options = NuevasOpciones();
    options->Debug->SetNivel(tlAll);
    // Groups left at their defaults are written as empty elements without attributes, in this
    // fixed order.
    EXPECT_EQ(Saved(*options), kDeclaration + "<CONFIG>\n"
                                              "  <INSTALACION/>\n"
                                              "  <BASE_DE_DATOS/>\n"
                                              "  <CERT/>\n"
                                              "  <AUTOSTART/>\n"
                                              "  <DEBUG NivelDebug=\"all\"/>\n"
                                              "  <INTERFAZ/>\n"
                                              "  <EMAIL/>\n"
                                              "  <CARPETA/>\n"
                                              "  <SERVICIO/>\n"
                                              "</CONFIG>\n");
}

TEST_F(AppOptions, OlderCertificateSettingMovesIntoEmptyGroups) {
    auto options = Load("<BASE_DE_DATOS CertNombre=\"filtro=CN=Ana\" CertConSello=\"Si\" "
                        "CertContrasena=\"pw\"/><CERT/>");
    const TVexAppOptCert& cert = *options->Cert;
    EXPECT_EQ(cert.AutCertAlias, "");
    EXPECT_EQ(cert.FirmaCertAlias, "");
    // The old name starts with "filtro=", so it is a filter and not an alias: it arrives as
    // FILTER=CN=Ana in the parameters of both groups, and both aliases stay empty.
    EXPECT_EQ(cert.AutCertParams, "FILTER=CN=Ana");
    EXPECT_EQ(cert.FirmaCertParams, "FILTER=CN=Ana");
    EXPECT_TRUE(cert.AutCertConSello && cert.FirmaCertConSello);
    EXPECT_EQ(cert.FirmaCertContrasena, "pw");
    EXPECT_EQ(options->BaseDeDatos->CertNombre, "filtro=CN=Ana"); // kept

    // A group with an alias, a file or parameters of its own is left alone.
    for (const char* own : {"AutCertAlias=\"Mio\"", "AutCertNombreFichero=\"/c.p12\"",
                            "AutCertParams=\"ISSUER=X\""}) {
        // Only the AutCert side gets a setting of its own. The FirmaCert side is empty and still
        // takes the old alias and file, so the two sides are decided separately.
        auto other = Load("<BASE_DE_DATOS CertNombre=\"Viejo\" CertNombreFichero=\"/v.p12\"/>"
                          "<CERT " +
                          QByteArray(own) + "/>");
        EXPECT_NE(other->Cert->AutCertAlias, "Viejo") << own;
        EXPECT_NE(other->Cert->AutCertNombreFichero, "/v.p12") << own;
        EXPECT_EQ(other->Cert->FirmaCertAlias, "Viejo") << own;
        EXPECT_EQ(other->Cert->FirmaCertNombreFichero, "/v.p12") << own;
    }
}

TEST_F(AppOptions, CertificateParametersKeepTheirLines) {
    for (const QString& text : {QStringLiteral("A=1\r\nB=2\r\nC=3"),
                                QStringLiteral("A=1\nB=2\nC=3"), QStringLiteral("A=1\rB=2\nC=3")}) {
        auto options = NuevasOpciones();
        options->Cert->AutCertParams = text;
        const QByteArray saved = Saved(*options);
        // The file holds a backslash followed by the letter n for each line end, whichever of the
        // three line ends the text came with.
        EXPECT_TRUE(saved.contains("<CERT AutCertParams=\"A=1\\nB=2\\nC=3\"/>")) << saved.data();
        auto back = NuevasOpciones();
        back->LoadFromFile(dir_.filePath(QStringLiteral("s.xml")));
        // Reading turns each line end into CR LF, so a text set with plain LF does not come back
        // identical. No line end is added after the last line.
        EXPECT_EQ(back->Cert->AutCertParams, "A=1\r\nB=2\r\nC=3");
        EXPECT_EQ(back->Cert->GetAutCert()->Params()->Count(), 3);
    }
}

TEST_F(AppOptions, GetAutCertFilledFromTheKeys) {
    auto options = Load("<CERT AutCertAlias=\"Ana\" AutCertConSello=\"Si\" "
                        "AutCertNombreFichero=\"/c/ana.p12\" AutCertContrasena=\"x\" "
                        "AutCertParams=\"ISSUER=Y\\nSERIAL=2\"/>");
    // Codigo has no key in the options, so a value left from an earlier call would stay unless
    // GetAutCert cleared the certificate before filling it. Changes made to the returned object
    // are therefore lost at the next call.
    options->Cert->GetAutCert()->Codigo = QStringLiteral("viejo");
    const TVexCert* cert = options->Cert->GetAutCert();
    EXPECT_EQ(cert->Codigo, ""); // cleared first
    EXPECT_EQ(cert->AliasName(), "Ana");
    EXPECT_EQ(cert->FileName(), "/c/ana.p12");
    EXPECT_EQ(cert->Password, "x");
    EXPECT_TRUE(cert->Sealed);
    // Text() ends every line with CR LF, the last one too, unlike the stored AutCertParams.
    EXPECT_EQ(cert->Params()->Text(), "ISSUER=Y\r\nSERIAL=2\r\n");
    EXPECT_TRUE(options->Cert->GetFirmaCert()->IsEmpty());
}

TEST_F(AppOptions, MaxRegistrosClampedAndNumbersChecked) {
    // The accepted range is 1 to 10000. A number outside it gives the default 1000 and not the
    // nearest limit: 10001 reads as 1000, not as 10000.
    const struct {
        const char* stored;
        int value;
    } cases[] = {{"0", 1000},     {"-5", 1000}, {"20000", 1000},
                 {"10001", 1000}, {"1", 1},     {"10000", 10000}};
    for (const auto& c : cases)
        EXPECT_EQ(Load("<BASE_DE_DATOS MaxRegistros=\"" + QByteArray(c.stored) + "\"/>")
                      ->BaseDeDatos->MaxRegistros(),
                  c.value)
            << c.stored;

    // These fail instead of falling back to a default: 5000000000 does not fit a 32-bit int, abc
    // is no number and 70000 is above 65535, the highest port.
    const char* bad[] = {"<BASE_DE_DATOS MaxRegistros=\"5000000000\"/>",
                         "<SERVICIO Puerto=\"abc\"/>", "<SERVICIO Puerto=\"70000\"/>"};
    for (const char* body : bad) {
        const QString error = ErrorOf([&] { Load(body); });
        EXPECT_TRUE(error.contains("Error al convertir el valor")) << error.toStdString();
    }
}

TEST_F(AppOptions, CarpetaDefaultsComputedWhenRead) {
    QTemporaryDir bin;
    // PATH belongs to the process, so it is kept here and put back below. The last ASSERT that
    // could leave the test early comes before PATH is changed.
    const QByteArray oldPath = qgetenv("PATH");
    const QString tool = bin.filePath(QStringLiteral("autofirma"));
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", bin.path().toLocal8Bit());
    auto options = NuevasOpciones();
    EXPECT_EQ(options->Carpeta->AutoFirma(), tool);
    qputenv("PATH", "/nonexistent-folder");
    // The first reading is remembered in the object, so the new PATH has no effect on it; an
    // object created afterwards searches again and finds nothing.
    EXPECT_EQ(options->Carpeta->AutoFirma(), tool); // stored
    auto other = NuevasOpciones();
    EXPECT_EQ(other->Carpeta->AutoFirma(), "");
    qputenv("PATH", oldPath);

    // The home folder is the answer until SetExport gives another.
    EXPECT_EQ(options->Carpeta->Export(), QDir::homePath());
    options->Carpeta->SetExport(QStringLiteral("/srv/exportes"));
    EXPECT_EQ(options->Carpeta->Export(), "/srv/exportes");
}

TEST_F(AppOptions, InstalacionesGoThroughTheList) {
    auto options = Load("<INSTALACION Instalaciones=\"EMP1|srv:/d/e1.fdb|Empresa 1;"
                        "EMP2|srv:/d/e2.fdb|Empresa 2\"/>");
    // Installations are separated by semicolons and their three fields by bars, so this text holds
    // two; saving has to produce the same text again.
    EXPECT_EQ(options->Instalacion->Lista()->Count(), 2);
    EXPECT_TRUE(Saved(*options).contains(
        "<INSTALACION Instalaciones=\"EMP1|srv:/d/e1.fdb|Empresa 1;EMP2|srv:/d/e2.fdb|Empresa "
        "2\"/>"));
}

} // namespace
