/*
 * Pictures of the selection window with its quick filter, of the same window with several rows
 * marked, and of a calendar beneath a date edit. The two selection scenes go through Seleccion,
 * which asks the shared world for a newly opened table and hands its data source to the window.
 * The calendar scene needs no database.
 */
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdatasource.h"
#include "data/vexibtable.h"
#include "platform/grids/TCalendarPicker.h"
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitdm.h"
#include "shell/unitformseltab.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The look-ups' test database, a company module and the look-up tables, made once.
struct SelWorld {
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("formsel_test.sql")}};
    // Declared after db because it connects to it, and so released before it.
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(db);

    // A table of the database behind a data source; both live with the run.
    TVexDataSource* Fuente(const QString& tabla) {
        // Each call makes another table and source owned by the module, so one scene's cursor and
        // marks don't carry over to the next.
        auto* table = new TVexIBTable(modulo.get());
        table->setObjectName(tabla);
        table->SetTransaction(modulo->IBTrProdRO);
        table->SetTableName(tabla);
        table->SetTitulo(tabla == QLatin1String("SL_CLIENTE") ? QStringLiteral("Clientes")
                                                              : QStringLiteral("Categorías"));
        // Opened only after the transaction and the table name are set, which the query needs.
        table->Open();
        auto* source = new TVexDataSource(modulo.get());
        source->SetDataSet(table);
        return source;
    }
};

SelWorld& World() {
    return SceneWorld<SelWorld>();
}

TFormSelTab* Seleccion(const QString& tabla) {
    TFormSelTab* sel = TFormSelTab::CreateSel(nullptr, World().Fuente(tabla));
    sel->DataModule = World().modulo.get();
    sel->resize(780, 520);
    // The title is set once the window has its source and data module.
    sel->PonerTitulo();
    return sel;
}

QWidget* Clientes() {
    TFormSelTab* sel = Seleccion(QStringLiteral("SL_CLIENTE"));
    sel->GridSel->MostrarFiltroRapido();
    return sel;
}

QWidget* CategoriasMarcadas() {
    TFormSelTab* sel = Seleccion(QStringLiteral("SL_CATEGORIA"));
    // Multiple selection is added to the options already set, and before any row is marked.
    sel->GridSel->SetOptions(sel->GridSel->Options() | dgMultiSelect);
    TDataSet* dataSet = sel->GridSel->DataSet();
    // Locate moves the cursor and the mark goes on the cursor's row, so a code that isn't found is
    // skipped instead of marking the previous row again. The cursor ends on the last code found.
    for (const char* code : {"A", "C", "R2"})
        if (dataSet->Locate(QStringLiteral("CODIGO"), QString::fromLatin1(code)))
            sel->GridSel->SelectedRows().SetCurrentRowSelected(true);
    QCoreApplication::processEvents();
    // The window may have no tree or keep it hidden; the scene then shows the grid alone.
    // Otherwise the tree is brought in line with the grid after the marks are made.
    if (TVexDBTreeView* tree = sel->Arbol(); tree && !tree->isHidden())
        tree->SincronizarDesdeGrid();
    return sel;
}

// The calendar as it opens under a date edit.
QWidget* CalendarioBajoEdit() {
    auto* host = new QWidget;
    host->setWindowTitle(QStringLiteral("Fecha"));
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    // The text and the picker's date are set separately and nothing links them, so both must be
    // changed together to keep the picture consistent.
    auto* edit = new QLineEdit(QStringLiteral("14/03/2026"), host);
    edit->setFixedWidth(120);
    layout->addWidget(edit);
    auto* picker = new TCalendarPicker(host);
    picker->setWindowFlags(Qt::Widget); // drawn inside the scene, where the popup would open
    picker->SetDate(QDate(2026, 3, 14));
    layout->addWidget(picker);
    // The stretch takes the spare height, which keeps the calendar directly against the edit.
    layout->addStretch();
    return host;
}

} // namespace

QList<Scene> FormSelScenes() {
    return {
        {QStringLiteral("formsel_customers_filter"), Clientes},
        {QStringLiteral("formsel_categories_tree_selected"), CategoriasMarcadas},
        {QStringLiteral("formsel_calendar_under_edit"), CalendarioBajoEdit},
    };
}
