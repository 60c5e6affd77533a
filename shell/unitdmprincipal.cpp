#include "shell/unitdmprincipal.h"

#include "shell/unitdm.h"

TDMPrincipal::TDMPrincipal(QObject* owner)
    : QObject(owner), VexActions(new TActionList(this)), ListaDM(new TStringList(this)) {
    VexActions->setObjectName(QStringLiteral("VexActions"));
}

TDMPrincipal::~TDMPrincipal() = default;

TDM* TDMPrincipal::GetDMActual() {
    if (IdxDMActual < 0 || IdxDMActual >= ListaDM->Count())
        return nullptr;
    return qobject_cast<TDM*>(ListaDM->Objects(IdxDMActual));
}

bool TDMPrincipal::EjecutarAccion(const QString& Accion) {
    TAction* action = VexActions->FindAction(Accion);
    if (!action)
        return false;
    AccionEjecutada = false;
    action->Execute();
    return AccionEjecutada;
}

void TDMPrincipal::DataModuleCreate() {}

void TDMPrincipal::DataModuleDestroy() {}
