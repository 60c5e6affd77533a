/*
 * Builds the dialogs shown in the action screenshots, most of them over records of one Firebird
 * test database. The scene functions share a single ActionWorld through World(), but each call to
 * Registros opens a fresh dataset and data source, so filters added for one scene stay off the
 * sources of the others. A scene first sets up its source and filters, then creates the dialog and
 * returns it as the widget to draw.
 */
#include "base/vexutils/programvars.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/grids/TStringGrid.h"
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitdlgexportresultado.h"
#include "shell/unitdlgfiltro.h"
#include "shell/unitdlgfiltros.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitdlgzoom.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// The actions' test database, a company module and its records, made once.
struct ActionWorld {
    // The module uses the database, so db is declared first: it is built before modulo and
    // destroyed after it.
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("actions_test.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(db);

    // The records of ACC_REGISTRO on the one given, behind a data source of the run.
    TVexDataSource* Registros(int id) {
        // Dataset and source are created with the module as owner, not with the dialog, and every
        // call adds a new pair.
        auto* ds = new TVexIBDataSet(modulo.get());
        ds->setObjectName(QStringLiteral("Registro"));
        ds->SetTransaction(modulo->IBTrProdRO);
        ds->SelectSQL()->SetText(
            QStringLiteral("select ID, CODIGO, NOMBRE, IMPORTE, PRECIO, CANTIDAD from "
                           "ACC_REGISTRO order by ID"));
        ds->SetTableName(QStringLiteral("ACC_REGISTRO"));
        ds->Open();
        ds->Locate(QStringLiteral("ID"), id);
        // Labels are set after Open, once the fields can be looked up. The other columns get none
        // here.
        ds->FieldByName("NOMBRE")->SetDisplayLabel(QStringLiteral("Razón social"));
        ds->FieldByName("CODIGO")->SetDisplayLabel(QStringLiteral("Cliente"));
        auto* source = new TVexDataSource(modulo.get());
        source->SetDataSet(ds);
        return source;
    }
};

ActionWorld& World() {
    return SceneWorld<ActionWorld>();
}

QWidget* Zoom() {
    TDlgZoom* dlg = CrearDlgZoom(World().Registros(1)->DataSet());
    dlg->resize(560, 300);
    return dlg;
}

QWidget* TresFiltros() {
    TVexDataSource* source = World().Registros(1);
    // Three fields with three forms of filter value: plain text, one starting with "?" and a
    // comparison. They are added before MostrarFiltrosDe, which is given the source to show.
    source->AddFiltro(QStringLiteral("CODIGO"), QStringLiteral("A"));
    source->AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("?n"));
    source->AddFiltro(QStringLiteral("IMPORTE"), QStringLiteral(">1"));
    auto* dlg = CreateForm<TDlgFiltros>(nullptr);
    dlg->SetCaption(QStringLiteral("Filtros"));
    dlg->MostrarFiltrosDe(source);
    return dlg;
}

// Returns the concrete type so that FiltroConRejilla can call the dialog's own handler. The filter
// and the variable are set before the dialog is created.
TDlgFiltro* Filtro() {
    TVexDataSource* source = World().Registros(1);
    source->AddFiltro(QStringLiteral("NOMBRE"), QStringLiteral("U"));
    SetVariable(QStringLiteral("FILTROS_PUEDEN_IGNORAR_MAYUS_MINUS"), QStringLiteral("S"));
    return CrearDlgFiltro(source, source->DataSet()->FieldByName("NOMBRE"), true);
}

QWidget* FiltroConRejilla() {
    TDlgFiltro* dlg = Filtro();
    // Calls the button's click handler directly, with no sender, to bring the dialog to its second
    // state.
    dlg->VexBitBtn2Click(nullptr);
    return dlg;
}

// No export runs here: the file name and the message are filled in by hand, and no such file is
// needed.
QWidget* ResultadoExportacion() {
    auto* dlg = CreateForm<TDlgExportResultado>(nullptr);
    dlg->Fichero = QStringLiteral("/home/usuario/Exportaciones/ACC_REGISTRO.slk");
    dlg->LblMsg->setText(QStringLiteral("7 registros exportados al fichero ") + dlg->Fichero);
    return dlg;
}

QWidget* Totales() {
    return CrearDlgMsg(TextoTotales(World().Registros(1)->DataSet()), 1);
}

} // namespace

// Listing the scenes builds no dialog; that happens when a scene's function is called. Filtro
// returns a TDlgFiltro pointer, so a lambda converts it to QWidget.
QList<Scene> ActionScenes() {
    return {
        {QStringLiteral("dlgzoom_registro"), Zoom},
        {QStringLiteral("dlgfiltros_tres"), TresFiltros},
        {QStringLiteral("dlgfiltro_edit"), [] { return static_cast<QWidget*>(Filtro()); }},
        {QStringLiteral("dlgfiltro_rejilla"), FiltroConRejilla},
        {QStringLiteral("dlgexportresultado"), ResultadoExportacion},
        {QStringLiteral("totales"), Totales},
    };
}
