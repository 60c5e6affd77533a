/*
 * Assembles the class set with which the shared start-up code runs this program, and adds the step
 * that looks for an instance already running.
 */
#include "einvoice/kuzmain.h"

#include "base/trace.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitformprincipalkuz.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "platform/singleinstance/uniqueinstance.h"

namespace {

std::unique_ptr<QObject> InstanciaUnica() {
    std::unique_ptr<TUniqueInstance> instancia =
        TUniqueInstance::Start(InitApp->NombreApp(), InitApp->CarpetaConfigUsrOld());
    // A null result is passed on to the caller; otherwise the caller owns the instance object.
    if (!instancia)
        Trace(tlTrace, QStringLiteral("Ya estamos funcionando, cerrar."));
    return instancia;
}

} // namespace

TVexMainClasses KuzMainClasses() {
    TVexMainClasses clases = VexMainClasses<TInitApp, TFormPrincipalKuz, TDMPrincipalKuz>(
        QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOptKuz::staticMetaObject,
        &TVexAppOptKuz::staticMetaObject, QStringLiteral("KUZ"));
    // Stored, not called: InitApp must exist by the time the step runs.
    clases.InstanciaUnica = InstanciaUnica;
    return clases;
}
