#include "shell/unitdlgabrirbd.h"

#include "base/exception.h"

bool AbrirBaseDeDatos(QString&, QString&, QString&, QString&, bool, int) {
    throw Exception(QStringLiteral("AbrirBaseDeDatos sin construir"));
}
