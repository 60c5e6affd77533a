#include "controls/vexbuttons/TVexBitBtn.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "einvoice/unitformkuz.h"
#include "einvoice/unitformresultado.h"
#include "kuzcompany.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "scenes.h"
#include "shell/unitdlginput.h"
#include "tests/support/shell/cablindet.h"
#include "tests/support/widgets/widgettest.h"

namespace {

// The demo's documents not yet imported: the scenes take one invoice down the road, each
// step through the documents window's items with their message boxes answered yes.
struct RoadWorld : KuzCompany {
    QString nroDoc;
};

RoadWorld& World() {
    return SceneWorld<RoadWorld>();
}

void Click(TMenuItem* item) {
    QString asked;
    const ModalWatch yes = AnswerBox(true, asked);
    item->trigger();
}

// The documents window on the road's invoice (once it was imported).
TFormKuz* Documentos() {
    auto* form = World().Open<TFormKuz>();
    if (!World().nroDoc.isEmpty()) {
        form->DSCab->ClearFiltros(); // what Mostrar todo does
        form->Cab->Locate(QStringLiteral("NRO_DOC"), World().nroDoc, {});
    }
    SettleLevels(form);
    return form;
}

QWidget* Calculado() {
    TFormKuz* form = Documentos();
    {
        const ModalWatch dates =
            WhenModal<TDlgInput>([](TDlgInput* dlg) { dlg->BtnAceptar->click(); });
        Click(form->Calcular1);
    }
    form->Cab->Locate(QStringLiteral("NRO_FACTURA_VEXOR"), QStringLiteral("FV1001"), {});
    World().nroDoc = form->Cab->FieldByName(QStringLiteral("NRO_DOC"))->AsString();
    form->SetListaVisible(true);
    WaitScene(500);
    return form;
}

QWidget* Confirmado() {
    TFormKuz* form = Documentos();
    Click(form->Confirmar1);
    form->PCCab->SetActivePage(form->TSCabNumeracion);
    WaitScene(500);
    return form;
}

// The results window over the documents window that opened it (freed with it).
QWidget* Enviado() {
    TFormKuz* form = Documentos();
    Click(form->Enviar1);
    auto* results = ShownWindow<TFormResultado>();
    if (!results)
        return form;
    results->resize(980, 640);
    WaitScene(800);
    return results;
}

QWidget* Aceptado() {
    TFormKuz* form = Documentos();
    for (int ask = 0; ask < 2; ++ask) {
        Click(form->Consultaraceptacion);
        if (auto* results = ShownWindow<TFormResultado>())
            results->close();
        form->Cab->Locate(QStringLiteral("NRO_DOC"), World().nroDoc, {});
    }
    form->PCCab->SetActivePage(form->TSCabControl);
    WaitScene(500);
    return form;
}

} // namespace

QList<Scene> KuzRoadScenes() {
    return {
        {QStringLiteral("kuzroad_1_calculado"), Calculado},
        {QStringLiteral("kuzroad_2_confirmado"), Confirmado},
        {QStringLiteral("kuzroad_3_enviado"), Enviado},
        {QStringLiteral("kuzroad_4_aceptado"), Aceptado},
    };
}
