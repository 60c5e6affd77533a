/*
 * Checks how ElegirInstalacion settles on one installation key and what it leaves in the options.
 * It tries the key from the command line, then the one stored in the options, then asks through
 * the Preguntar function, and finally falls back on a default entry. A single database from an
 * older file is moved into the list before the question is asked, so the answer can refer to it.
 * Each test builds its own options tree in memory.
 */
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Deletes the tree directly; releasing it through Liberar could write the options to a file.
struct NoSave {
    void operator()(TVexOption* option) const { delete option; }
};

std::unique_ptr<TVexAppOpt, NoSave> Opciones(const QString& instalaciones, const QString& clave,
                                             const QString& conexion) {
    std::unique_ptr<TVexAppOpt, NoSave> options(static_cast<TVexAppOpt*>(
        TVexOption::CreateRaiz(&TVexAppOpt::staticMetaObject, QStringLiteral("CONFIG"),
                               QStringLiteral("VexorKuz"), nullptr, QStringLiteral(".vkx"))));
    options->Instalacion->SetInstalaciones(instalaciones);
    options->BaseDeDatos->ClaveInstalacion = clave;
    options->BaseDeDatos->Conexion = conexion;
    return options;
}

const QString kDosEmpresas = QStringLiteral("EMP1|/d/qdzemp1.fdb|Uno;EMP2|/d/qdzemp2.fdb|Dos");

TEST(InstallationChoice, KeyComesFromLineThenOptionsThenHookThenDefault) {
    // In the second case EMPX is not in the list, so it is passed over and the question decides.
    // In the last one the empty answer leads to a new entry INS on the default path, which is also
    // written into the list.
    const struct {
        const char* name;
        QString lista, claveOpciones, claveLinea, respuesta;
        QString clave, instalaciones;
        bool preguntado;
    } cases[] = {
        {"line key in the list", kDosEmpresas, "EMP1", "EMP2", "", "EMP2", kDosEmpresas, false},
        {"line key not in the list", kDosEmpresas, "", "EMPX", "EMP2", "EMP2", kDosEmpresas, true},
        {"options key", kDosEmpresas, "EMP2", "", "EMP1", "EMP2", kDosEmpresas, false},
        {"hook", kDosEmpresas, "", "", "EMP1", "EMP1", kDosEmpresas, true},
        {"nothing at all", "", "", "", "", "INS", "INS|/u/vexorkuz/empresa.fdb|Empresa", true},
    };
    for (const auto& c : cases) {
        auto options = Opciones(c.lista, c.claveOpciones, QString());
        bool preguntado = false;
        TEleccionInstalacion eleccion;
        eleccion.ClaveLinea = c.claveLinea;
        // Records that it was called, because a key found earlier must not bother the user.
        eleccion.Preguntar = [&] {
            preguntado = true;
            return c.respuesta;
        };
        eleccion.RutaPorDefecto = QStringLiteral("/u/vexorkuz/empresa.fdb");
        EXPECT_EQ(ElegirInstalacion(*options, eleccion), c.clave) << c.name;
        EXPECT_EQ(options->Instalacion->Instalaciones(), c.instalaciones) << c.name;
        EXPECT_EQ(preguntado, c.preguntado) << c.name;
    }
}

// A single database of an older file becomes the list; without a "qdz" key it becomes the
// default entry, which keeps that database rather than the default path.
TEST(InstallationChoice, OlderSingleDatabaseIsMigratedAndKept) {
    const struct {
        QString conexion, clave, instalaciones;
    } cases[] = {
        {"srv:/data/QDZEMP1.FDB", "EMP1", "EMP1|srv:/data/QDZEMP1.FDB|EMP1"},
        {"srv:/data/empresa.fdb", "INS", "INS|srv:/data/empresa.fdb|Empresa"},
    };
    for (const auto& c : cases) {
        auto options = Opciones(QString(), QString(), c.conexion);
        TEleccionInstalacion eleccion;
        // Reads the key from the list itself, which works only if the old database was put there
        // before this is called.
        eleccion.Preguntar = [&] { return options->Instalacion->Lista()->Items(0)->Clave; };
        eleccion.RutaPorDefecto = QStringLiteral("/u/vexorkuz/empresa.fdb");
        EXPECT_EQ(ElegirInstalacion(*options, eleccion), c.clave) << c.conexion.toStdString();
        EXPECT_EQ(options->Instalacion->Instalaciones(), c.instalaciones);
        // The old setting is emptied once its database is in the list, so it cannot be migrated
        // twice.
        EXPECT_EQ(options->BaseDeDatos->Conexion, "");
    }
}

TEST(InstallationChoice, NothingToChooseIsAnError) {
    auto options = Opciones(QString(), QString(), QString());
    TEleccionInstalacion eleccion;
    // With this flag set an empty list is an error, where otherwise the default entry would be
    // created.
    eleccion.EnCarpetaInstalacion = true;
    EXPECT_EQ(ErrorOf([&] { ElegirInstalacion(*options, eleccion); }),
              "Error de instalación: No se ha definido ninguna empresa en el fichero de "
              "configuración.");
    // EMP9 comes from the options but has no entry in the list, and no question function is set,
    // so the error names the key.
    auto named = Opciones(kDosEmpresas, QStringLiteral("EMP9"), QString());
    EXPECT_EQ(ErrorOf([&] { ElegirInstalacion(*named, TEleccionInstalacion()); }),
              "Error interno: No existe ninguna entrada en FPrgOpt.INSTALACION para la clave "
              "EMP9");
}

} // namespace
