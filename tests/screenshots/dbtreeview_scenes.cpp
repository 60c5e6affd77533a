/*
 * Builds forms with a tree over an in-memory account plan: one with coloured nodes, one in the
 * middle of an insertion and one with several nodes selected beside a grid. AccountSource supplies
 * the rows and AccountTree configures, loads and expands the tree, so the scenes only add what
 * sets them apart. The order matters: the tree must be loaded before a scene picks or walks its
 * items.
 */
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TForm.h"
#include "scenes.h"

namespace {

// An account plan in memory whose codes carry their levels, owned by the form.
TDataSource* AccountSource(TForm* form) {
    auto* table = new TRxMemoryData(form);
    table->FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 40);
    table->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 60);
    table->FieldDefs().Add(QStringLiteral("ESTADO"), ftString, 1);
    table->Open();
    // The bar separates the levels of a code: 01|02|05 lies under 01|02, which lies under 01.
    // Parents are listed before their children, except for 07|01, which has no row 07 and shows
    // how the tree treats an account without its group. ESTADO is R, B or null.
    const QList<QVariantList> rows = {
        {QStringLiteral("01"), QStringLiteral("Activos"), QStringLiteral("R")},
        {QStringLiteral("01|02"), QStringLiteral("Ventas"), QVariant()},
        {QStringLiteral("01|02|05"), QStringLiteral("Contado"), QStringLiteral("B")},
        {QStringLiteral("01|02|06"), QStringLiteral("Crédito"), QVariant()},
        {QStringLiteral("03"), QStringLiteral("Pasivos"), QVariant()},
        {QStringLiteral("03|01"), QStringLiteral("Proveedores"), QStringLiteral("R")},
        {QStringLiteral("04"), QStringLiteral("Patrimonio"), QStringLiteral("B")},
        {QStringLiteral("04|01"), QStringLiteral("Capital"), QVariant()},
        {QStringLiteral("07|01"), QStringLiteral("Sin grupo"), QVariant()}};
    for (const QVariantList& row : rows)
        table->AppendRecord(row);
    table->First();
    auto* source = new TDataSource(form);
    source->SetDataSet(table);
    return source;
}

TVexDBTreeView* AccountTree(TForm* form, TDataSource* source, const QRect& geometry) {
    auto* tree = new TVexDBTreeView(form);
    tree->setGeometry(geometry);
    tree->SetKeyFieldName(QStringLiteral("CODIGO"));
    tree->SetLabelFieldName(QStringLiteral("NOMBRE"));
    tree->SetJoinIdAndLabel(true);
    // The condition is written as field=value. With these rows, 01 and 03|01 match red, 01|02|05
    // and 04 match blue, and those with a null ESTADO match neither.
    tree->SetRedFieldNameValue(QStringLiteral("ESTADO=R"));
    tree->SetBlueFieldNameValue(QStringLiteral("ESTADO=B"));
    tree->SetDataSource(source);
    // Expanding acts on the items present at that moment, so it has to follow the reload.
    tree->RecargarArbol();
    tree->expandAll();
    return tree;
}

TForm* TreeForm(const QString& caption, QSize size) {
    auto* form = new TForm;
    form->setWindowTitle(caption);
    form->resize(size);
    return form;
}

QWidget* ColouredTree() {
    TForm* form = TreeForm(QStringLiteral("Plan de cuentas"), QSize(280, 260));
    AccountTree(form, AccountSource(form), QRect(8, 8, 264, 244));
    return form;
}

QWidget* EditingTree() {
    TForm* form = TreeForm(QStringLiteral("Nueva cuenta"), QSize(280, 260));
    TVexDBTreeView* tree = AccountTree(form, AccountSource(form), QRect(8, 8, 264, 244));
    // Makes the second top-level item current before the insertion starts. The form is then
    // returned with the new node still pending.
    tree->setCurrentItem(tree->topLevelItem(1));
    tree->InsertarNodo(-2, -2, true, QVariant::fromValue(nullptr), QString());
    return form;
}

QWidget* MultiSelection() {
    TForm* form = TreeForm(QStringLiteral("Selección"), QSize(560, 260));
    // The grid and the tree share this one source, so both work on the same current record. The
    // tree ends at x 272 and the grid starts at 280, leaving an 8 pixel gap like the margins.
    TDataSource* source = AccountSource(form);
    auto* grid = new TVexDBGrid(form);
    grid->setGeometry(280, 8, 272, 244);
    grid->SetDataSource(source);
    // The flag is added to the options in force, so the grid keeps its others.
    grid->SetOptions(grid->Options() | dgMultiSelect);
    TVexDBTreeView* tree = AccountTree(form, source, QRect(8, 8, 264, 244));
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        // The Id of a node holds the full code, not just its last level, so it can be compared
        // with the codes of the rows. The three chosen nodes lie at levels three, two and one,
        // which puts a selected node at each depth.
        const QString code = TVexDBTreeView::NodeData(*it)->Id.toString();
        if (code == QStringLiteral("01|02|05") || code == QStringLiteral("03|01") ||
            code == QStringLiteral("04"))
            (*it)->setSelected(true);
    }
    return form;
}

} // namespace

QList<Scene> TreeViewScenes() {
    return {{QStringLiteral("controls_treeview_colours"), ColouredTree},
            {QStringLiteral("controls_treeview_editing"), EditingTree},
            {QStringLiteral("controls_treeview_multiselect"), MultiSelection}};
}
