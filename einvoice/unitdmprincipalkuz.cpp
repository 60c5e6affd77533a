#include "einvoice/unitdmprincipalkuz.h"

#include "base/exception.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitoptionkuz.h"
#include "shell/unitinitappbase.h"

namespace {

// A connection entry written in square brackets has no company module.
bool EntreCorchetes(const QString& entrada) {
    return entrada.startsWith(QLatin1Char('[')) && entrada.endsWith(QLatin1Char(']'));
}

} // namespace

TDMPrincipalKuz::TDMPrincipalKuz(QObject* owner) : TDMPrincipal(owner) {}

void TDMPrincipalKuz::DataModuleCreate() {
    ClaseDM = DMClass<TDMKuz>();
    CodAplicacion = QStringLiteral("KUZ");
    OpcionesKuz = ::OpcionesKuz(InitApp ? InitApp->PrgOpt() : nullptr);
    TDMPrincipal::DataModuleCreate();
    RepartirDatosAcceso();
}

void TDMPrincipalKuz::RepartirDatosAcceso() {
    const TVexAppOptBDKuz* bd = OpcionesKuz->BaseDeDatosKuz();
    const QStringList codigos = EntradasLista(bd->CodDatosAcceso);
    int k = -1;
    for (const QString& entrada : EntradasLista(bd->Conexion)) {
        if (EntreCorchetes(entrada))
            continue;
        ++k;
        if (k >= ListaDM->Count())
            throw Exception(QStringLiteral(
                "TDMPrincipalKuz.DataModuleCreate error interno: list index fuera del rango."));
        auto* modulo = qobject_cast<TDMKuz*>(ListaDM->Objects(k));
        if (!modulo)
            throw Exception(
                QStringLiteral("TDMPrincipalKuz.DataModuleCreate error interno: el datamodule en "
                               "la posición ") +
                QString::number(k) + QStringLiteral(" no es de tipo TDMKuz."));
        modulo->SetCodDatosAcceso(codigos.value(k));
    }
}
