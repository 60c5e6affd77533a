#include "scenes.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitdm.h"

namespace {

// The messages of a morning's work, one of them with the company's title.
QWidget* MensajesDelDia() {
    auto* mensajes = CreateForm<TDlgMensajes>(nullptr);
    for (int i = 1; i <= 11; ++i)
        mensajes->AnadirMensaje(
            QStringLiteral("08:%1 Factura FE-%2 validada por la DIAN (CUFE 3f9a…%3).")
                .arg(10 + i * 3)
                .arg(1000 + i)
                .arg(i, 2, 10, QLatin1Char('0')));
    mensajes->AnadirMensaje(QStringLiteral("*** Ñandú Café S.A.S. ***\r\nResolución de "
                                           "facturación 18764000001 vence en 15 días."));
    return mensajes;
}

// The window list over three windows of one company; the first owns the others.
QWidget* ListaDeVentanas() {
    auto* facturas = CreateForm<TVexFormBase>(nullptr);
    facturas->SetCaption(QStringLiteral("Facturas de venta"));
    facturas->SetDataModule(new TDM(facturas));
    for (const char* titulo : {"Clientes", "Ñandú Café S.A.S. - Notas crédito"})
        CreateForm<TVexFormBase>(facturas)->SetCaption(QString::fromUtf8(titulo));
    return CreateForm<TDlgSelVentana>(facturas);
}

} // namespace

QList<Scene> ToolWindowScenes() {
    return {{QStringLiteral("dlgmensajes"), MensajesDelDia},
            {QStringLiteral("dlgselventana"), ListaDeVentanas}};
}
