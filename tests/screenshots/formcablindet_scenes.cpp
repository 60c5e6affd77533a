/*
 * Pictures the header-and-lines window over a test database: invoices, their list and a plain
 * grid. The scenes share one world with the database and its modules, while Ventana creates a new
 * window for each and points it at them. The code string passed to SetCode decides what the window
 * opens.
 */
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitformcablindet.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// The invoices' test database and modules, made once for the run.
struct CabLinDetWorld {
    // The order of these members matters. The module connects to the database and vexDB refers to
    // the module, so each is built after what it uses and destroyed before it.
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("formcablindet_test.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(db);
    ModuleVexDB vexDB{*modulo};
    TestApplicationModule principal{{}};
};

CabLinDetWorld& World() {
    return SceneWorld<CabLinDetWorld>();
}

TFormCabLinDet* Ventana(const QString& code, const QString& caption, bool lista) {
    auto* form = new TFormCabLinDet(nullptr);
    // Both modules are assigned before the creation is finished, so the window already has them
    // when its creation steps run.
    form->DataModule = World().modulo.get();
    form->DMPrincipal = &World().principal;
    FinishFormCreation(form);
    form->ListaAlAbrir = false;
    form->resize(760, 560);
    form->SetCode(code);
    form->SetCaption(caption);
    form->show();
    // Gives the window time to open its data and lay itself out before it goes on or is returned.
    WaitScene(800);
    if (lista) {
        // The step after creation runs twice, first with the list switched off and then with it
        // on, so the list opens over a window that has already been through that step.
        form->DespuesDeCrear();
        form->ListaAlAbrir = true;
        form->DespuesDeCrear();
    }
    return form;
}

} // namespace

QList<Scene> FormCabLinDetScenes() {
    return {
        {QStringLiteral("formcablindet_facturas"),
         [] {
             return Ventana(QStringLiteral("FORM=FACTURAS"), QStringLiteral("Facturas"), false);
         }},
        {QStringLiteral("formcablindet_facturas_lista"),
         [] { return Ventana(QStringLiteral("FORM=FACTURAS"), QStringLiteral("Facturas"), true); }},
        {QStringLiteral("formcablindet_rejilla"),
         [] {
             return Ventana(QStringLiteral("NOMBRE_TABLA=CL_CODIGO;TIPO_FORM=REJILLA"),
                            QStringLiteral("Códigos"), false);
         }},
    };
}
