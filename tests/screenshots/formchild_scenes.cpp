/*
 * Pictures a child window with a grid of articles, its filter panel, its buttons and an open menu.
 * The sample class connects itself to the modules of a shared world and builds its dataset and
 * grid; Ventana then sets what differs between scenes. That world outlives a single scene, so any
 * state changed in it carries over to the next.
 */
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "openmenu.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "scenes.h"
#include "sceneworld.h"
#include "shell/unitformchild.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCoreApplication>

namespace {

// The child window's test database and modules, made once for the run.
struct ChildWorld {
    // Declared in order of dependence: the module connects to the database above it, and
    // destruction in reverse order lets go of the module first.
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("formchild_test.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(db);
    TestApplicationModule principal{{}};
};

ChildWorld& World() {
    return SceneWorld<ChildWorld>();
}

// The articles in a grid, the category tree beside it and the filter panel above.
class TFormArticulosEscena : public TFormChild {
    Q_OBJECT

public:
    // Wires the dataset, source and grid together but opens nothing; the query only runs in
    // DoAbrirDatasets. The dataset works in the window's own transaction, and the query sorts by
    // ID so that the rows come out in the same order each time.
    explicit TFormArticulosEscena(QWidget* owner) : TFormChild(owner) {
        DataModule = World().modulo.get();
        DMPrincipal = &World().principal;
        Articulos = new TVexIBDataSet(this);
        Articulos->setObjectName(QStringLiteral("Articulos"));
        Articulos->SetTransaction(IBT);
        Articulos->SelectSQL()->SetText(QStringLiteral("select * from CH_ARTICULO order by ID"));
        auto* fuente = new TVexDataSource(this);
        fuente->SetDataSet(Articulos);
        Grid = new TVexDBGrid(PanelCenter);
        Grid->setObjectName(QStringLiteral("Grid"));
        SetAlign(Grid, alClient);
        Grid->SetDataSource(fuente);
    }
    void DoAbrirDatasets() override {
        // The dataset is opened first, so its fields are known when the filter panel is set up
        // from the grid.
        Articulos->Open();
        ConfigurarPanelFiltro(Grid);
    }

    TVexIBDataSet* Articulos;
    TVexDBGrid* Grid;
};

TFormArticulosEscena* Ventana(bool conBotones) {
    // The application module is shared by the scenes, so the mode is written on each call, also
    // when it is false. Otherwise a window built after the test mode scene would inherit its
    // setting. It is set before the window is created, so it already holds during construction.
    World().principal.ModoPrueba = conBotones;
    auto* form = CreateForm<TFormArticulosEscena>(nullptr);
    form->SetCaption(QStringLiteral("Artículos"));
    form->resize(760, 520);
    form->PanelBottom->setVisible(conBotones);
    form->SetStatusText(conBotones ? QStringLiteral("Simulación") : QString());
    // Comes after the caption and the mode are in place, so the title is composed from their final
    // values.
    form->PonerTitulo();
    return form;
}

// The Editar menu open below its entry.
QWidget* ConMenuEditar() {
    TFormArticulosEscena* form = Ventana(false);
    // The menu is drawn on the finished window, with its size and title already settled.
    DrawOpenMenu(form, form->ChildMenu, form->Editar1);
    return form;
}

} // namespace

QList<Scene> FormChildScenes() {
    return {
        {QStringLiteral("formchild_tree_filter"), [] { return Ventana(false); }},
        {QStringLiteral("formchild_buttons_test_mode"), [] { return Ventana(true); }},
        {QStringLiteral("formchild_menu_editar"), ConMenuEditar},
    };
}

#include "formchild_scenes.moc"
