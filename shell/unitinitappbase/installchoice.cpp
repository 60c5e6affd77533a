/*
 * Settles which installation key the program works with: it brings an old single-database file
 * into list form, tries the command line, the stored option and the question in turn, and falls
 * back to one default entry. The options passed in are changed on the way.
 */
#include "shell/unitinitappbase/installchoice.h"

#include "base/exception.h"
#include "shell/vexoption/appoptions.h"
#include "shell/vexoption/installations.h"

namespace {

// An older file names its one database in BASE_DE_DATOS only.
void MigrarConexion(TVexAppOpt& Opciones) {
    TVexInstalaciones& lista = *Opciones.Instalacion->Lista();
    QString& conexion = Opciones.BaseDeDatos->Conexion;
    if (lista.Count() > 0 || conexion.isEmpty())
        return;
    Opciones.Instalacion->SetInstalaciones(conexion);
    conexion.clear();
}

// The default entry keeps the database a migrated list already names, so that a
// configured database is never dropped for the default path.
void PonerEntradaPorDefecto(TVexInstalaciones& lista, const QString& rutaPorDefecto) {
    QString baseDeDatos = rutaPorDefecto;
    if (lista.Count() > 0 && !lista.Items(0)->BaseDeDatos.isEmpty())
        baseDeDatos = lista.Items(0)->BaseDeDatos;
    // Clear drops the entries, so the database kept from the first one is copied beforehand.
    lista.Clear();
    TVexInstalacion* entrada = lista.Add();
    entrada->Clave = QStringLiteral("INS");
    entrada->BaseDeDatos = baseDeDatos;
    entrada->Nombre = QStringLiteral("Empresa");
}

} // namespace

QString ElegirInstalacion(TVexAppOpt& Opciones, const TEleccionInstalacion& Eleccion) {
    // Must come first: the command-line key is looked up in the list, which is empty until an old
    // file is migrated.
    MigrarConexion(Opciones);
    TVexInstalaciones& lista = *Opciones.Instalacion->Lista();
    QString clave = Eleccion.ClaveLinea;
    // An unknown command-line key is dropped without an error; a key from the options or the
    // question is checked at the end, where a missing entry raises.
    if (!clave.isEmpty() && !lista.BuscarClave(clave))
        clave.clear();
    if (clave.isEmpty())
        clave = Opciones.BaseDeDatos->ClaveInstalacion;
    if (clave.isEmpty() && Eleccion.Preguntar)
        clave = Eleccion.Preguntar();
    if (clave.isEmpty()) {
        if (Eleccion.EnCarpetaInstalacion && lista.Count() == 0)
            throw Exception(QStringLiteral("Error de instalación: No se ha definido ninguna "
                                           "empresa en el fichero de configuración."));
        PonerEntradaPorDefecto(lista, Eleccion.RutaPorDefecto);
        clave = QStringLiteral("INS");
    }
    ComprobarClaveInstalacion(clave);
    if (!lista.BuscarClave(clave))
        throw Exception(QStringLiteral("Error interno: No existe ninguna entrada en "
                                       "FPrgOpt.INSTALACION para la clave ") +
                        clave);
    return clave;
}
