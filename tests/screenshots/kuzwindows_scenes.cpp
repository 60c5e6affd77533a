#include "base/streams.h"
#include "base/variants.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset.h"
#include "einvoice/providercalls.h"
#include "einvoice/senddocument.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "kuzcompany.h"
#include "platform/forms/TPageControl.h"
#include "scenes.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformseltab.h"
#include "tests/support/widgets/widgettest.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

namespace {

// A copy of the demo database with its documents imported, the fake provider behind its
// access row, document 1 sent and document 2 refused by the provider; made once for the
// run, after the other e-invoicing scenes have freed their start-up.
struct KuzWorld : KuzCompany {
    KuzWorld() {
        ExecuteProcedure(dm->IBTrProdRW, QStringLiteral("KUZ_ACT_DOCUMENTOS"),
                         QVariantList{Null(), Null(), QStringLiteral("S")}, true);
        ExecuteProcedure(dm->IBTrProdRW, QStringLiteral("KUZ_FACTURA_CONF"), QStringLiteral("1"),
                         true);
        enviado = SendDocument(*dm, QStringLiteral("1"), QStringLiteral("FA"), std::nullopt,
                               Xml(QStringLiteral("1")), [](const QString&) { return false; })
                      .Id;
        rechazado = IssueDocument(*dm, QStringLiteral("2"), QStringLiteral("XX"), std::nullopt,
                                  Xml(QStringLiteral("2")))
                        .Id;
        if (dm->VexDB->RWTransaction()->InTransaction())
            dm->VexDB->RWTransaction()->Commit();
    }
    QByteArray Xml(const QString& nroDoc) {
        TMemoryStream xml;
        dm->GenerarXML(dm->IBTrProdRW, nroDoc, &xml);
        return xml.Bytes();
    }

    qint64 enviado = 0;
    qint64 rechazado = 0;
};

KuzWorld& World() {
    return SceneWorld<KuzWorld>();
}

template <class T> T* Ventana(const QString& code) {
    return World().Open<T>(code);
}

TFormKuz* Documentos(bool resultado) {
    TFormKuz* form = Ventana<TFormKuz>(QString());
    form->Cab->Locate(QStringLiteral("NRO_DOC"), QStringLiteral("1"), {});
    if (resultado)
        form->PCCab->SetActivePage(form->TSCabResultado);
    WaitScene(800);
    form->PonerTitulo();
    return form;
}

// The window at the size it takes for itself the first time it opens.
TFormKuz* PrimeraApertura() {
    TFormKuz* form = World().Open<TFormKuz>(QString(), QSize());
    form->Cab->Locate(QStringLiteral("NRO_DOC"), QStringLiteral("1"), {});
    WaitScene(800);
    form->PonerTitulo();
    return form;
}

// F6 on Forma de pago, then "ta" typed: the selection window on the row found (freed with
// the documents window that opened it).
QWidget* FormaDePago() {
    TFormKuz* form = Documentos(false);
    auto* edit = form->findChild<QWidget*>(QStringLiteral("EditFORMA_DE_PAGO"));
    if (!edit || !WaitActive(form))
        return form;
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F6);
    TFormSelTab* sel = ShownWindow<TFormSelTab>();
    if (!sel || !WaitActive(sel))
        return form;
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ta"));
    WaitScene(500);
    return sel;
}

TFormResultado* Resultados(qint64 id, bool enviados) {
    TFormResultado* form = Ventana<TFormResultado>(QStringLiteral("ID=") + QString::number(id));
    if (enviados)
        form->PCCab->SetActivePage(form->TSCabDatosEnviados);
    return form;
}

// Formularios > Resultados: on every exchange the window opens on its list; the list button
// then shows the newest exchange, the refused one with its error.
TFormResultado* ResultadosTrasLaLista() {
    TFormResultado* form = World().Open<TFormResultado>(QString(), {980, 640}, true);
    form->SetListaVisible(false);
    WaitScene(800);
    return form;
}

} // namespace

QList<Scene> KuzWindowScenes() {
    return {
        {QStringLiteral("kuzdocs_lineas"), [] { return Documentos(false); }},
        {QStringLiteral("kuzdocs_resultado"), [] { return Documentos(true); }},
        {QStringLiteral("kuzdocs_primera_apertura"), PrimeraApertura},
        {QStringLiteral("kuzdocs_f6_forma_de_pago"), FormaDePago},
        {QStringLiteral("kuzdocs_envio_prueba"),
         [] {
             return CrearDlgMsg(
                 QStringLiteral("¡Envío de PRUEBA!\r\n¿Enviar datos al servidor de pruebas?"),
                 kMsgConfirmar);
         }},
        {QStringLiteral("kuzresultados_enviados"),
         [] { return Resultados(World().enviado, true); }},
        {QStringLiteral("kuzresultados_errores"),
         [] { return Resultados(World().rechazado, false); }},
        {QStringLiteral("kuzresultados_ficha_tras_lista"), ResultadosTrasLaLista},
    };
}
