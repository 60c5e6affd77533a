/*
 * Checks the options tree of the e-invoicing program: its database section is loaded from XML and
 * saved back, its section classes are looked up, and trees or sections of the framework's class
 * are refused. Trees made from a meta-object are owned by an Arbol, the others live on the stack.
 */
#include "einvoice/unitoptionkuz.h"
#include "tests/support/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NoSave {
    void operator()(TVexOption* option) const { delete option; }
};
using Arbol = std::unique_ptr<TVexOption, NoSave>;

// CreateRaiz builds the class that clase describes, so the same helper makes the e-invoicing tree
// and the framework's.
Arbol NuevoArbol(const QMetaObject* clase) {
    return Arbol(TVexOption::CreateRaiz(clase, QStringLiteral("CONFIG"), QStringLiteral("VexorKuz"),
                                        nullptr, QStringLiteral(".vkx")));
}

class KuzOptions : public ::testing::Test {
protected:
    QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    // A file that cannot be opened reads as empty, so the checks on its content fail.
    QByteArray Read(const char* name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(KuzOptions, AccessCodesAndCertificatesLoadAndSaveBack) {
    QFile file(Path("o.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The empty middle code and the bracketed entry must survive loading as written, since the
    // tree keeps both lists as plain text.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG><BASE_DE_DATOS "
               "Conexion=\"db1;[db2];db3\" CodDatosAcceso=\"A;;B\" Certificados=\"x\"/></CONFIG>");
    // Closing flushes the text, which LoadFromFile reads next through the path.
    file.close();
    Arbol arbol = NuevoArbol(&TVexAppOptKuz::staticMetaObject);
    arbol->LoadFromFile(Path("o.xml"));

    TVexAppOptBDKuz* bd = static_cast<TVexAppOptKuz*>(arbol.get())->BaseDeDatosKuz();
    EXPECT_EQ(bd->CodDatosAcceso, "A;;B");
    EXPECT_EQ(bd->Certificados, "x");
    EXPECT_EQ(bd->Conexion, "db1;[db2];db3");

    // Only the code changes, so the saved file must show the new value beside the untouched
    // certificate.
    bd->CodDatosAcceso = QStringLiteral("C");
    arbol->SaveToFile(Path("s.xml"));
    const QByteArray saved = Read("s.xml");
    EXPECT_TRUE(saved.contains("CodDatosAcceso=\"C\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("Certificados=\"x\"")) << saved.constData();
}

TEST_F(KuzOptions, OnlyTheDatabaseSectionTakesTheEinvoicingClass) {
    const TVexAppOptKuz opciones;
    EXPECT_EQ(opciones.GetClaseOpcion(&TVexAppOptBaseDeDatos::staticMetaObject),
              &TVexAppOptBDKuz::staticMetaObject);
    for (const QMetaObject* otra :
         {&TVexAppOptDebug::staticMetaObject, &TVexAppOptCert::staticMetaObject,
          &TVexAppOptBDKuz::staticMetaObject})
        EXPECT_EQ(opciones.GetClaseOpcion(otra), otra) << otra->className();
}

TEST_F(KuzOptions, ATreeOfTheFrameworkClassIsRefusedNamingBothClasses) {
    Arbol arbol = NuevoArbol(&TVexAppOpt::staticMetaObject);
    // The cast compiles for either class; the refusal comes from OpcionesKuz, whose message names
    // the actual class first.
    auto* opciones = static_cast<TVexAppOpt*>(arbol.get());
    EXPECT_EQ(ErrorOf([&] { OpcionesKuz(opciones); }),
              "Conversión de clase no válida: TVexAppOpt no es TVexAppOptKuz.");
    // A section of the framework's class under the e-invoicing root.
    TVexAppOptKuz kuz;
    TVexAppOptBaseDeDatos seccion;
    kuz.BaseDeDatos = &seccion;
    EXPECT_EQ(ErrorOf([&] { kuz.BaseDeDatosKuz(); }),
              "Conversión de clase no válida: TVexAppOptBaseDeDatos no es TVexAppOptBDKuz.");
    // seccion is declared after kuz and so destroyed before it; without this line kuz would be
    // left pointing at a dead section.
    kuz.BaseDeDatos = nullptr;
}

} // namespace
