#pragma once

#include <QString>

class TVexInstalaciones;

// The installation to open: with one entry its key, with none empty, with more the one
// the user chooses (empty when cancelled).
void SeleccionarEmpresa(TVexInstalaciones* Instalaciones, const QString& NombreApp, QString& Clave);
