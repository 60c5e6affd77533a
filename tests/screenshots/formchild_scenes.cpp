#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPanel.h"
#include "scenes.h"
#include "shell/unitformchild.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMenu>

namespace {

// The child window's test database and modules, made once for the run.
struct ChildWorld {
    TestDatabase db{{QStringLiteral("framework.sql"), QStringLiteral("formchild_test.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(db);
    TestApplicationModule principal{{}};
};

// Freed with the application, before the client library goes.
ChildWorld& World() {
    static ChildWorld* world = [] {
        auto* made = new ChildWorld;
        qAddPostRoutine([] { delete world; });
        return made;
    }();
    return *world;
}

// The articles in a grid, the category tree beside it and the filter panel above.
class TFormArticulosEscena : public TFormChild {
    Q_OBJECT

public:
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
        Articulos->Open();
        ConfigurarPanelFiltro(Grid);
    }

    TVexIBDataSet* Articulos;
    TVexDBGrid* Grid;
};

TFormArticulosEscena* Ventana(bool conBotones) {
    World().principal.ModoPrueba = conBotones;
    auto* form = CreateForm<TFormArticulosEscena>(nullptr);
    form->SetCaption(QStringLiteral("Artículos"));
    form->resize(760, 520);
    form->PanelBottom->setVisible(conBotones);
    form->SetStatusText(conBotones ? QStringLiteral("Simulación") : QString());
    form->PonerTitulo();
    return form;
}

// The Editar menu open below its entry: a pop-up is a window of its own, so it is grabbed
// apart and drawn over the window.
QWidget* ConMenuEditar() {
    TFormArticulosEscena* form = Ventana(false);
    QMenu* open = form->Editar1->SubMenu();
    open->adjustSize();
    auto* picture = new QLabel(form);
    picture->setPixmap(open->grab());
    picture->adjustSize();
    form->ChildMenu->adjustSize();
    picture->move(form->ChildMenu->actionGeometry(form->Editar1).left(),
                  form->ChildMenu->sizeHint().height());
    picture->raise();
    picture->show();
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
