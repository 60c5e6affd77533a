/*
 * Gives each open company module the access data code that belongs to its connection entry. The
 * options hold two parallel lists, entries and codes; EntradasConCodigo pairs them and
 * RepartirDatosAcceso walks the pairs alongside ListaDM, which must keep the entries' order.
 */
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

QList<TEntradaConexion> EntradasConCodigo(const QString& Conexion, const QString& Codigos) {
    const QStringList codigos = EntradasLista(Codigos);
    QList<TEntradaConexion> entradas;
    qsizetype siguiente = 0;
    // A bracketed entry uses up no code: entries A, [B], C with codes 1, 2 give A 1, [B] none and
    // C 2. Entries beyond the last code get an empty one.
    for (const QString& entrada : EntradasLista(Conexion))
        entradas << TEntradaConexion{entrada, EntreCorchetes(entrada) ? QString()
                                                                      : codigos.value(siguiente++)};
    return entradas;
}

TDMPrincipalKuz::TDMPrincipalKuz(QObject* owner) : TDMPrincipal(owner) {}

void TDMPrincipalKuz::DataModuleCreate() {
    ClaseDM = DMClass<TDMKuz>();
    CodAplicacion = QStringLiteral("KUZ");
    // The "::" reaches the free function, which the member of the same name hides here.
    OpcionesKuz = ::OpcionesKuz(InitApp ? InitApp->PrgOpt() : nullptr);
    TDMPrincipal::DataModuleCreate();
    RepartirDatosAcceso();
}

void TDMPrincipalKuz::RepartirDatosAcceso() {
    const TVexAppOptBDKuz* bd = OpcionesKuz->BaseDeDatosKuz();
    int k = 0;
    for (const TEntradaConexion& e : EntradasConCodigo(bd->Conexion, bd->CodDatosAcceso)) {
        // With entries A, B, C and modules A, C, B is skipped without moving k, and C then matches
        // position 1.
        if (k >= ListaDM->Count() || ListaDM->Names(k) != e.entrada)
            continue; // its database did not open
        auto* modulo = qobject_cast<TDMKuz*>(ListaDM->Objects(k));
        if (!modulo)
            throw Exception(
                QStringLiteral("TDMPrincipalKuz.DataModuleCreate error interno: el datamodule en "
                               "la posición ") +
                QString::number(k) + QStringLiteral(" no es de tipo TDMKuz."));
        modulo->SetCodDatosAcceso(e.codigo);
        ++k;
    }
    // Modules left over were matched by no entry, so the two lists disagree in names or order.
    if (k < ListaDM->Count())
        throw Exception(QStringLiteral(
            "TDMPrincipalKuz.DataModuleCreate error interno: list index fuera del rango."));
}
