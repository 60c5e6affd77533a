#include "shell/unitdlgmsg.h"

#include "base/exception.h"

void DlgAviso(const QString&) {
    throw Exception(QStringLiteral("DlgAviso sin construir"));
}

void DlgMensaje(const QString&) {
    throw Exception(QStringLiteral("DlgMensaje sin construir"));
}

bool DlgConfirmar(const QString&) {
    throw Exception(QStringLiteral("DlgConfirmar sin construir"));
}
