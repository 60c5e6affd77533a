#include "shell/unitdlgselempresa.h"

#include "base/exception.h"

void SeleccionarEmpresa(TVexInstalaciones*, const QString&, QString&) {
    throw Exception(QStringLiteral("SeleccionarEmpresa sin construir"));
}
