#include "base/streams.h"
#include "base/trace.h"
#include "base/variants.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "data/vexibdataset.h"
#include "einvoice/providercalls.h"
#include "einvoice/senddocument.h"
#include "einvoice/unitdmkuz.h"
#include "einvoice/unitdmprincipalkuz.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "einvoice/unitinitapp.h"
#include "einvoice/unitoptionkuz.h"
#include "platform/forms/TPageControl.h"
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitdlgmsg.h"
#include "tests/einvoice/demoinstallation.h"
#include "tests/support/firebird_fixture.h"
#include "tools/fakeprovider/fakeprovider.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// A copy of the demo database with its documents imported, the fake provider behind its
// access row, document 1 sent and document 2 refused by the provider; made once for the
// run, after the other e-invoicing scenes have freed their start-up.
struct KuzWorld {
    KuzWorld() {
        provider.Start();
        db.Isql(QStringLiteral("update KUZ_DATOS_ACCESO set URL_BASE = '%1/' where CODIGO = "
                               "'DEMO';\ncommit;")
                    .arg(provider.BaseUrl()));
        inicio.reset(TInitAppBase::Crear<TInitApp>(
            QStringLiteral("VexorKuz"), QStringLiteral(".vkx"), &TVexAppOptKuz::staticMetaObject,
            &TVexAppOptKuz::staticMetaObject, false, false, DemoInstallation(dir, db.Path())));
        InitApp = inicio.get();
        principal = CreateDataModule<TDMPrincipalKuz>(
            nullptr, std::function<void(TDMPrincipalKuz*)>(
                         [](TDMPrincipalKuz* m) { m->EsperaAlLiberar = 0; }));
        dm = qobject_cast<TDMKuz*>(principal->ListaDM->Objects(0));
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
    ~KuzWorld() {
        Liberar(principal);
        inicio.reset();
        InitApp = nullptr;
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }
    QByteArray Xml(const QString& nroDoc) {
        TMemoryStream xml;
        dm->GenerarXML(dm->IBTrProdRW, nroDoc, &xml);
        return xml.Bytes();
    }

    QTemporaryDir dir;
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                     QStringLiteral("demo.sql")}};
    FakeProvider provider;
    std::unique_ptr<TInitAppBase> inicio;
    TDMPrincipalKuz* principal = nullptr;
    TDMKuz* dm = nullptr;
    qint64 enviado = 0;
    qint64 rechazado = 0;
};

KuzWorld& World() {
    return SceneWorld<KuzWorld>();
}

template <class T> T* Ventana(const QString& code) {
    auto* form = new T(nullptr);
    form->DataModule = World().dm;
    form->DMPrincipal = World().principal;
    FinishFormCreation(form);
    form->ListaAlAbrir = false;
    form->resize(980, 640);
    if (!code.isEmpty())
        form->SetCode(code);
    form->show();
    WaitScene(800);
    return form;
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

TFormResultado* Resultados(qint64 id, bool enviados) {
    TFormResultado* form = Ventana<TFormResultado>(QStringLiteral("ID=") + QString::number(id));
    if (enviados)
        form->PCCab->SetActivePage(form->TSCabDatosEnviados);
    return form;
}

} // namespace

QList<Scene> KuzWindowScenes() {
    return {
        {QStringLiteral("kuzdocs_lineas"), [] { return Documentos(false); }},
        {QStringLiteral("kuzdocs_resultado"), [] { return Documentos(true); }},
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
    };
}
