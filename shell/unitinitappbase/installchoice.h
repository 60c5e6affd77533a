#pragma once

#include <QString>

#include <functional>

class TVexAppOpt;

// How the installation (company) is chosen over the options' INSTALACION and BASE_DE_DATOS.
struct TEleccionInstalacion {
    QString ClaveLinea;                 // the key given on the command line, or empty
    std::function<QString()> Preguntar; // asked when nothing names a key
    bool EnCarpetaInstalacion = false;  // the program runs from its installation folder
    QString RutaPorDefecto;             // database of the default entry when none is known
};

// The key of the chosen installation, whose entry exists in the list afterwards. An older
// single BASE_DE_DATOS Conexion becomes the list first; without any key the list becomes
// one default entry "INS". Raises when nothing can be chosen or the key has no entry.
QString ElegirInstalacion(TVexAppOpt& Opciones, const TEleccionInstalacion& Eleccion);
