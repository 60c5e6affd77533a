#include "base/trace.h"
#include "data/vexdbutils/connection.h"
#include "shell/unitinitappbase.h"
#include "shell/vexoption.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

namespace {

const char kUso[] =
    "Uso: vexorkuz [opciones] [fichero.xml] [fichero.vkx]\n"
    "  -t, -d        escribir la traza desde el arranque, con todos los detalles\n"
    "  -x            arrancado por la actualización del programa\n"
    "  -o            guardar junto a las opciones una copia _patron con todas las claves\n"
    "  -c CLAVE      trabajar con la instalación (empresa) de esa clave\n"
    "  FICHERO.xml   fichero de opciones base, en lugar del vexorkuz.xml por defecto\n"
    "  FICHERO.vkx   como último argumento: fichero de opciones cargado al final\n"
    "  -h, --help    mostrar esta ayuda y salir\n";

// Asked before anything is started, so that asking for help creates no folder or file.
bool PideAyuda(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

void Escribir(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fputc('\n', stream);
}

void MostrarResumen(const TInitAppBase& app) {
    for (const auto& [label, value] : app.Resumen())
        Escribir(stdout, label + value);
    Escribir(stdout, QStringLiteral("ClaveInstalacion: ") + app.ClaveInstalacion());
    Escribir(stdout, QStringLiteral("DBConnected: ") +
                         (app.DBConnected() ? QStringLiteral("Si") : QStringLiteral("No")));
}

// Opens the installation's database once, read-only, to show that it can be reached.
void AbrirBaseDeDatos(const TVexAppOptBaseDeDatos& bd) {
    DBComponentsScope db;
    CreateDBComponents(bd.Conexion, bd.Usuario, bd.Grupo, bd.Contrasena, db.Database,
                       db.Transaction, db.Query, false, false, false);
}

} // namespace

int main(int argc, char** argv) {
    if (PideAyuda(argc, argv)) {
        std::fputs(kUso, stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VexorKuz"));
    try {
        InitApp = TInitAppBase::Crear<TInitAppBase>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOpt::staticMetaObject,
            &TVexAppOpt::staticMetaObject, false);
    } catch (const std::exception& e) {
        Escribir(stderr, QString::fromUtf8(e.what()));
        return 1;
    }
    const std::unique_ptr<TInitAppBase> inicio(InitApp);
    try {
        if (inicio->ActualizarPrograma(true)) {
            if (TraceEnabled(tlTrace))
                Trace(tlTrace, QStringLiteral(
                                   "Cerrar, porque hemos arrancado otra instancia del programa."));
            return 0;
        }
    } catch (const std::exception& e) {
        Escribir(stderr, QString::fromUtf8(e.what()));
        return 1;
    }
    MostrarResumen(*inicio);
    if (inicio->DBConnected()) {
        try {
            AbrirBaseDeDatos(*inicio->PrgOpt()->BaseDeDatos);
        } catch (const std::exception& e) {
            Escribir(stderr, QString::fromUtf8(e.what()));
            return 2;
        }
        Escribir(stdout, QStringLiteral("Base de datos abierta."));
    }
    return 0;
}
