/*
 * Builds the shell's dialogs with sample texts: the base dialog, the input box, the message kinds,
 * the database error and the company choice. Each scene's lambda only creates its dialog and
 * returns it, without running it, so the caller decides when to show and free it. Several texts
 * are chosen to strain the layout, with many lines, a very long word or a long company name.
 */
#include "scenes.h"
#include "shell/unitdlgabrirbd.h"
#include "shell/unitdlgbase.h"
#include "shell/unitdlginput.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdlgselempresa.h"
#include "shell/vexoption/installations.h"

#include <QDateTime>

namespace {

// Makes 40 numbered lines, from FE-1001 to FE-1040, for a message much taller than the usual one.
// Joining them leaves no line break at the end.
QString LongText() {
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("Línea %1: factura FE-%2 enviada a la DIAN.").arg(i).arg(1000 + i);
    return lines.join('\n');
}

// Fills a list with key and name pairs in the order given and builds the selection dialog on it.
// The list starts without a parent and is handed to the dialog afterwards, so both are freed
// together.
TDlgSelEmpresa* SelEmpresa(const QList<std::pair<QString, QString>>& empresas) {
    auto* list = new TVexInstalaciones();
    for (const auto& [clave, nombre] : empresas) {
        TVexInstalacion* entry = list->Add();
        entry->Clave = clave;
        entry->Nombre = nombre;
    }
    TDlgSelEmpresa* dlg = CrearDlgSelEmpresa(list, QStringLiteral("VexorKuz"));
    // The dialog was built on this list, so the list must live as long as it does. As a child it
    // is deleted with the dialog, and the caller has only one pointer to look after.
    list->setParent(dlg);
    return dlg;
}

} // namespace

QList<Scene> DialogScenes() {
    return {
        {QStringLiteral("dlgbase"), [] { return CreateForm<TDlgBase>(nullptr); }},
        {QStringLiteral("vexinputbox_three_fields"),
         [] {
             // The fields are passed as one flat list in groups of three: a label, an initial
             // value and a number. The nine items here make three fields, an integer, a date and a
             // text, so the type of each value differs. Leaving out an item would shift all the
             // groups after it.
             return CrearDlgInput(
                 nullptr, QStringLiteral("Nueva factura"),
                 QStringLiteral("Indique los datos de la factura que desea crear."),
                 QVariantList{QStringLiteral("Número"), 1024, 0, QStringLiteral("Fecha"),
                              QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC), 0,
                              QStringLiteral("Cliente"), QStringLiteral("Ñandú Café"), 40});
         }},
        {QStringLiteral("dlgconfirmar"),
         [] {
             return CrearDlgMsg(QStringLiteral("¿Desea anular la factura FE-1024?"), kMsgConfirmar);
         }},
        {QStringLiteral("dlgmensaje_long"), [] { return CrearDlgMsg(LongText(), kMsgMensaje); }},
        {QStringLiteral("dlgaviso"),
         [] {
             return CrearDlgMsg(QStringLiteral("Tiene que reiniciar la aplicación para que sus "
                                               "cambios tengan efecto."),
                                kMsgAviso);
         }},
        {QStringLiteral("dlgerror_ruta_larga"),
         [] {
             // The 200 letters in a row contain no space, so wrapping at words finds no place to
             // break inside the path. This shows how the dialog copes with a word wider than a
             // normal line.
             return CrearDlgMsg(QStringLiteral("No se puede escribir el fichero /home/usuario/"
                                               ".config/vexorkuz/DEMO/") +
                                    QString(200, QLatin1Char('x')) +
                                    QStringLiteral("/vexorkuz.xml: permiso denegado"),
                                kMsgError);
         }},
        {QStringLiteral("dlgerror_proveedor"),
         [] {
             // A long message with an explicit line break: two paragraphs that each have to wrap
             // on their own.
             return CrearDlgMsg(
                 QStringLiteral("El proveedor rechazó el documento FV1001: el NIT del "
                                "adquiriente no coincide con el registrado en la DIAN para la "
                                "resolución de facturación vigente.\nRegla FAK24: el dígito de "
                                "verificación del adquiriente no corresponde al NIT informado; "
                                "corrija el tercero y vuelva a enviar el documento."),
                 kMsgError);
         }},
        {QStringLiteral("dlgabrirbd_error"),
         [] {
             // The text mixes line ends, a carriage return with line feed after the first sentence
             // and plain line feeds after that, so the picture shows whether both are drawn as
             // simple breaks.
             return CrearDlgAbrirBD(
                 QStringLiteral("Error al abrir la base de datos.\r\nI/O error during \"open\" "
                                "operation for file \"/datos/empresa.fdb\"\n-Error while trying "
                                "to open file\n-No such file or directory"),
                 0, QStringLiteral("/datos/empresa.fdb"), QStringLiteral("SYSDBA"), QString(),
                 QStringLiteral("secreto"));
         }},
        {QStringLiteral("dlgselempresa"),
         [] {
             return SelEmpresa({{QStringLiteral("DEMO"), QStringLiteral("Ñandú Café S.A.S.")},
                                {QStringLiteral("B"), QStringLiteral("Empresa B")}});
         }},
        {QStringLiteral("dlgselempresa_nombre_largo"),
         [] {
             // Puts a very long name above a short one, so the effect of the long row on the list
             // and on its neighbour can be seen.
             return SelEmpresa(
                 {{QStringLiteral("DEMO"),
                   QStringLiteral("Distribuidora de Productos Agrícolas y Pecuarios del Valle "
                                  "del Cauca y el Eje Cafetero Ltda. - Sucursal Palmira")},
                  {QStringLiteral("B"), QStringLiteral("Empresa B")}});
         }},
    };
}
