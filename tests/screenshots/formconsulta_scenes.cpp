/*
 * Pictures of the query form, the order form and the report's preview and designer, run over a
 * test database. Ventana opens a form on the shared world: the modules are set before
 * FinishFormCreation, the code follows, and the form is shown and given time to settle. Muestra
 * builds on it for the two report scenes, hiding the form because only the window over its report
 * is pictured. Those two scenes tie the form's life to the preview or designer that uses its
 * report.
 */
#include "platform/reports/designer.h"
#include "platform/reports/preview.h"
#include "platform/reports/report.h"
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitdm.h"
#include "shell/unitformconsulta.h"
#include "shell/unitformprocordenacion.h"
#include "shell/vexreporthelper.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// The report procedures' test database and modules, made once for the run.
struct ConsultaWorld {
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("formcablindet_test.sql"),
                     QStringLiteral("formconsulta_test.sql")}};
    // The members depend on their order of declaration: this one connects to db, and vexDB below
    // takes a reference to what it points at. Destruction runs in reverse, so the database goes
    // last.
    std::unique_ptr<TDM> modulo = [this] {
        std::unique_ptr<TDM> made = ConnectedCompanyModule(db);
        made->EmpresaNombreCorto = QStringLiteral("EMP");
        return made;
    }();
    ModuleVexDB vexDB{*modulo};
    TestApplicationModule principal{{}};
};

ConsultaWorld& World() {
    return SceneWorld<ConsultaWorld>();
}

template <class T> T* Ventana(const QString& code) {
    auto* form = new T(nullptr);
    form->DataModule = World().modulo.get();
    form->DMPrincipal = &World().principal;
    FinishFormCreation(form);
    form->SetCode(code);
    form->show();
    WaitScene(500);
    return form;
}

// The sales in two copies with the sample design stored in its record, loaded and prepared.
TFormConsulta* Muestra() {
    // Registered before the form loads and prepares its design.
    RegisterReportHelper();
    auto* form = Ventana<TFormConsulta>(QStringLiteral(
        "NOMBRE_TABLA=CO_COPIAS;INFORME=MUESTRA;P_DESDE=01/01/2024;P_HASTA=31/12/2024"));
    form->hide();
    // The datasets are opened before the design is loaded, and the title is taken from the caption
    // once the code has been set.
    form->AbrirDatasetsNivel(1, false);
    form->CargarDiseno();
    form->frReport41->SetTitle(form->Caption());
    return form;
}

} // namespace

QList<Scene> FormConsultaScenes() {
    return {
        {QStringLiteral("formconsulta_ventas"),
         [] {
             return Ventana<TFormConsulta>(
                 QStringLiteral("NOMBRE_TABLA=CO_VENTAS;P_DESDE=01/01/2024;P_HASTA=31/12/2024"));
         }},
        {QStringLiteral("formprocordenacion"),
         [] {
             // The value of STRID_PARAMS is quoted because it contains a semicolon, which also
             // separates the pairs of the code.
             auto* form = Ventana<TFormProcOrdenacion>(
                 QStringLiteral("NOMBRE_PROC=CO_VENTAS;STRID_PARAMS=\"a;b\""));
             form->resize(1100, 300); // the long STRID_PARAMS column before ORDEN
             return form;
         }},
        {QStringLiteral("formconsulta_preliminar"),
         [] {
             TFormConsulta* form = Muestra();
             form->frReport41->SetInitialZoom(TPreviewZoom::PageWidth);
             // A failed preparation is only logged. The preview is still returned, so the run
             // counts a failure only if its picture is blank or can't be saved.
             if (!form->frReport41->PrepareReport())
                 qWarning("%s", qPrintable(form->frReport41->LastError()));
             auto* preview = new TReportPreview(form->frReport41);
             // The form has no parent and the caller frees only the preview, so the form is
             // released through this signal. It is emitted from the QObject destructor, after the
             // preview's own destructor has finished with the report.
             QObject::connect(preview, &QObject::destroyed, form, &QObject::deleteLater);
             preview->resize(900, 700);
             preview->ShowPage(1); // the first copy's rows with their codes
             return preview;
         }},
        {QStringLiteral("formconsulta_diseno"),
         [] {
             TFormConsulta* form = Muestra();
             auto* designer = new TReportDesigner(*form->frReport41);
             QObject::connect(designer, &QObject::destroyed, form, &QObject::deleteLater);
             return designer;
         }},
    };
}
