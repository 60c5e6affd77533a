/*
 * Builds two kinds of helper controls around a window's grids: a tree of categories that stands
 * beside a grid or in its place, and a filter panel above it that narrows its rows. The controls
 * are direct children of the grid's parent and are found again by a prefix plus the grid's name,
 * so a repeated call reuses them. A row chosen in a panel restarts a short timer, whose end turns
 * that row into filters on the main grid's data source. The flag filtroGuard_ is shared by these
 * steps and keeps changes made by the code from counting as the user's.
 */
#include "base/exception.h"
#include "base/vexutilsbase/texthelpers.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdatasource.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils/defaultvalues.h"
#include "data/vexdbutils/recordhelpers.h"
#include "data/vexdbutils/registry.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibtable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformchild.h"
#include "shell/unitformchild/filterpanel.h"
#include "shell/unitformchild/storageactive.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QTimer>

// Category trees beside grids and filter panels above them.

namespace {

// Separates the words in the dictionary's field, column and value lists, which are matched by
// position.
const TCharSet kWordDelims(";");
const QString kShowTreeValue = QStringLiteral("MostrarArbolCategorias");
// Milliseconds, counted from the latest scroll in the filter grid, because a new scroll restarts
// the timer.
constexpr int kFilterDelay = 300;
// The sizes of a new tree and filter panel until the window state stores others.
constexpr int kTreeWidth = 160;
constexpr int kPanelHeight = 140;

// Null when the grid has no data source, when its dataset is of another class, or when the dataset
// is closed. Callers take null as "leave the controls as they are".
TIBCustomDataSet* OpenFirebirdDataSet(const TVexDBGrid* grid) {
    TDataSet* dataSet = grid->DataSource() ? grid->DataSource()->DataSet() : nullptr;
    auto* ib = qobject_cast<TIBCustomDataSet*>(dataSet);
    return ib && ib->Active() ? ib : nullptr;
}

// The parents in which a tree may be made. A null parent fails both casts and gives false.
bool HoldsControls(const QWidget* parent) {
    return qobject_cast<const TPanel*>(parent) || qobject_cast<const TTabSheet*>(parent);
}

// The search stops at direct children, so a control of the same name inside a nested panel is not
// mistaken for the one beside the grid. A null parent gives null.
template <class T> T* ChildNamed(QWidget* parent, const QString& name) {
    return parent ? parent->findChild<T*>(name, Qt::FindDirectChildrenOnly) : nullptr;
}

// Entering the tree shows the item, leaving it hides it.
class FocusShows : public QObject {
public:
    // The owner frees the filter. The item is held by a QPointer, so a menu item destroyed earlier
    // turns the filter into a no-op.
    FocusShows(QObject* owner, TMenuItem* item) : QObject(owner), item_(item) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (item_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            item_->SetVisible(event->type() == QEvent::FocusIn);
        // The base class returns false here, so the tree still receives its focus events.
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<TMenuItem> item_;
};

// A drop with no modifier moves the node under the target, with Ctrl alone beside it.
void DropOnTree(TVexDBTreeView* tree, int x, int y) {
    // The modifiers must match exactly: Shift, or Ctrl together with Shift, moves nothing.
    const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    if (modifiers == Qt::NoModifier)
        tree->MoveNode(x, y, false);
    else if (modifiers == Qt::ControlModifier)
        tree->MoveNode(x, y, true);
}

// The length of firstPart decides its meaning: two or more characters name a field, and a single
// one, such as ".", is the separator between node levels. When it is empty neither setter is
// called and the tree keeps what it had.
void SetTreeFields(TVexDBTreeView* tree, TDataSet* dataSet, const QString& keyField,
                   const QString& firstPart, const QString& secondPart) {
    if (firstPart.size() >= 2)
        tree->SetRefFieldName(firstPart);
    else if (firstPart.size() == 1)
        tree->SetNodeSeparator(firstPart);
    tree->SetKeyFieldName(keyField);
    QString label = secondPart;
    // An explicit secondPart wins. Otherwise the first of these fields present in the dataset
    // gives the label: with RAZON_SOCIAL and DESCRIPCION present but no NOMBRE, the label is
    // RAZON_SOCIAL. With none of them it stays empty.
    for (const char* fallback : {"NOMBRE", "RAZON_SOCIAL", "DESCRIPCION"})
        if (label.isEmpty() && dataSet->FindField(QLatin1String(fallback)))
            label = QLatin1String(fallback);
    tree->SetLabelFieldName(label);
}

// Copies a table's fixed column values into the tree's default values. A dataset that is not a
// TVexIBTable leaves the defaults untouched.
void SetTableDefaults(TVexDBTreeView* tree, TDataSet* dataSet) {
    const auto* table = qobject_cast<TVexIBTable*>(dataSet);
    if (!table)
        return;
    TIBFBDefaultValues* values = tree->DefaultValues();
    // The tree may be a reused one, so the pairs of an earlier call must go before new ones are
    // added.
    values->Clear();
    // Words count from 1, and the field and value of a pair share the same position: "A;B" with
    // "1;2" and a count of 2 gives A=1 and B=2.
    for (int i = 1; i <= table->NroExcluir(); ++i) {
        TIBFBDefaultValue* value = values->Add();
        value->SetFieldName(ExtractWord(table->ExcluirCampos(), i, kWordDelims, false));
        value->SetFieldValue(ExtractWord(table->ExcluirValores(), i, kWordDelims, false));
    }
}

} // namespace

// ---- category trees ----

TVexDBTreeView* TFormChild::CrearArbolCategorias(TVexDBGrid* Grid) {
    // Returns the tree, or null when none is to be used. A closed or foreign dataset returns
    // before HideTree, so a tree that already exists stays as it is.
    TIBCustomDataSet* dataSet = OpenFirebirdDataSet(Grid);
    if (!dataSet)
        return nullptr;
    QString key, first, second;
    bool beside = false, join = false;
    if (GetTreeViewFields(dataSet, key, first, second, beside, join))
        try {
            // Under another kind of parent BuildTree has never made a tree, so there is nothing to
            // hide and the grid keeps its state.
            if (!HoldsControls(Grid->parentWidget()))
                return nullptr;
            TVexDBTreeView* tree = BuildTree(Grid);
            tree->SetJoinIdAndLabel(join);
            tree->SetReadOnly(Grid->ReadOnly());
            SetTableDefaults(tree, dataSet);
            SetTreeFields(tree, dataSet, key, first, second);
            // Attached after the defaults and fields are set, so that a new tree is not bound to
            // data while its settings are incomplete.
            tree->SetDataSource(Grid->DataSource());
            // Not null at this point, because BuildTree has just found or made a splitter of this
            // name under the same parent.
            auto* splitter = ChildNamed<TSplitter>(
                Grid->parentWidget(), QStringLiteral("SplitterTV") + Grid->objectName());
            // With beside set, the tree docks left and grid and splitter stay visible. Without it
            // the tree fills the parent in place of the grid, and the splitter has nothing to
            // divide.
            SetAlign(tree, beside ? alLeft : alClient);
            Grid->setVisible(beside);
            splitter->setVisible(beside);
            tree->show();
            return tree;
        } catch (const std::exception& e) {
            // After the message, control falls through to HideTree, which brings back a grid that
            // the tree had replaced.
            Application()->ShowMessage(MessageOf(e));
        }
    HideTree(Grid);
    return nullptr;
}

// Tells from the dictionary alone whether the dataset has a tree setting, without building
// anything. A null dataset, one of another class or one without a dictionary gives false.
bool TFormChild::HasTreeSetting(const TDataSet* dataSet) {
    const auto* ib = qobject_cast<const TIBCustomDataSet*>(dataSet);
    const auto* dictionary = ib ? qobject_cast<const TDicInterno*>(ib->DicInterno()) : nullptr;
    return dictionary && !dictionary->TreeView.isEmpty();
}

// The grid's tree and its splitter, found by their names or made.
TVexDBTreeView* TFormChild::BuildTree(TVexDBGrid* grid) {
    QWidget* parent = grid->parentWidget();
    const QString name = QStringLiteral("TV") + grid->objectName();
    auto* tree = ChildNamed<TVexDBTreeView>(parent, name);
    if (!tree) {
        // Set only when a tree is really created, not when an existing one is found by name.
        treeMade_ = true;
        tree = new TVexDBTreeView(parent);
        tree->resize(kTreeWidth, tree->height());
        tree->setObjectName(name);
        if (!XMLPropStorage->FileName.isEmpty()) {
            StorageActive active(XMLPropStorage);
            // The width just set, kTreeWidth, is passed as the fallback. The storage key is built
            // from the tree's name, for example "TVGrid1.Width" for a grid named Grid1.
            tree->resize(StoredSize(name + QStringLiteral(".Width"), tree->width()),
                         tree->height());
        }
        SetAlign(tree, alLeft);
        tree->OnDragDrop = [tree](QObject*, QObject*, int x, int y) { DropOnTree(tree, x, y); };
        tree->OnDragOver = [tree](QObject*, QObject* source, int, int, bool& accept) {
            // Accepts only nodes dragged from this same tree, since DropOnTree moves a node within
            // it by coordinates and does not look at the source.
            accept = source == tree;
        };
        // The filter object is a child of the tree and is destroyed with it.
        tree->installEventFilter(new FocusShows(tree, Nuevohijo1));
    }
    const QString splitterName = QStringLiteral("SplitterTV") + grid->objectName();
    // Checked apart from the tree, so a missing splitter is made even when the tree was found.
    if (!ChildNamed<TSplitter>(parent, splitterName)) {
        auto* splitter = new TSplitter(parent, alLeft);
        splitter->setObjectName(splitterName);
        splitter->resize(8, splitter->height());
    }
    return tree;
}

// Undoes what CrearArbolCategorias showed, but keeps the controls so that BuildTree can find them
// later.
void TFormChild::HideTree(TVexDBGrid* grid) {
    QWidget* parent = grid->parentWidget();
    if (auto* tree =
            ChildNamed<TVexDBTreeView>(parent, QStringLiteral("TV") + grid->objectName())) {
        // Detached from the data first, so a hidden tree no longer follows the grid's dataset.
        tree->SetDataSource(nullptr);
        tree->hide();
        // Inside the test because only a tree could have replaced the grid. A grid without one
        // keeps its own visibility.
        grid->show();
    }
    if (auto* splitter =
            ChildNamed<TSplitter>(parent, QStringLiteral("SplitterTV") + grid->objectName()))
        splitter->hide();
}

// ---- filter panels ----

QString TFormChild::RegistryKey() const {
    // The numeric suffix of the window's name is dropped, so windows whose names differ only in
    // that suffix share one stored setting. Without DMPrincipal the key starts at "\Formularios\".
    const QString application = DMPrincipal ? DMPrincipal->CodAplicacion : QString();
    return application + QStringLiteral("\\Formularios\\") +
           StripNumericSuffix(objectName(), QStringLiteral("_"));
}

// The registry value, read on a short transaction of its own: the window's transaction
// may hold the user's posted edits, which a commit there would make final.
bool TFormChild::ShowTreeOption() {
    // The tree option counts as on when there is no connection or no stored value. Once a value
    // exists, only the exact text "S" means on.
    TIBDatabase* database = IBT->DefaultDatabase();
    if (!database || !database->Connected())
        return true;
    TIBTransaction transaction;
    transaction.SetDefaultDatabase(database);
    QVariant value;
    if (!GetDBRegistryValue(1, RegistryKey(), kShowTreeValue, value, &transaction))
        return true;
    return value.toString() == QLatin1String("S");
}

// Toggles the option, stores it as "S" or "N" where a connection exists, and applies it at once.
// Without a connection the new state lives only in the menu item.
void TFormChild::Arboldecategorias1Click(QObject*) {
    Arboldecategorias1->SetChecked(!Arboldecategorias1->Checked());
    if (TIBDatabase* database = IBT->DefaultDatabase(); database && database->Connected()) {
        TIBTransaction transaction;
        transaction.SetDefaultDatabase(database);
        SetDBRegistryValue(1, RegistryKey(), kShowTreeValue,
                           Arboldecategorias1->Checked() ? QStringLiteral("S")
                                                         : QStringLiteral("N"),
                           &transaction);
    }
    // The item toggles the panel: every grid that has one shows or hides it now.
    for (auto* grid : findChildren<TVexDBGrid*>())
        if (ChildNamed<TPanel>(grid->parentWidget(),
                               QStringLiteral("PanelFiltro") + grid->objectName()))
            ConfigurarPanelFiltro(grid);
}

void TFormChild::ConfigurarPanelFiltro(TVexDBGrid* Grid) {
    // Changing filters or moving the filter dataset may lead back here, and the flag cuts such
    // nested calls short. The rollback restores it even when an exception leaves the method.
    if (filtroGuard_)
        return;
    const QScopedValueRollback guard(filtroGuard_, true);
    ConfigureFilterPanel(Grid);
}

// Decides whether the grid should have a panel, then builds, positions and shows it, or hides it.
// It expects filtroGuard_ to be set by ConfigurarPanelFiltro.
void TFormChild::ConfigureFilterPanel(TVexDBGrid* grid) {
    TIBCustomDataSet* dataSet = OpenFirebirdDataSet(grid);
    if (!dataSet)
        return;
    const TFiltroLookUp lookUp = LookUpOf(dataSet);
    bool wanted = !lookUp.tabla.isEmpty();
    // The menu's visibility marks the first use: the stored option is read when the menu first
    // appears, and later calls keep the state the user has toggled since.
    if (wanted && !Opciones1->Visible()) {
        Opciones1->SetVisible(true);
        Archivo1N2->SetVisible(true);
        Arboldecategorias1->SetChecked(ShowTreeOption());
    }
    wanted = wanted && Arboldecategorias1->Checked();
    QWidget* parent = grid->parentWidget();
    const QString panelName = QStringLiteral("PanelFiltro") + grid->objectName();
    const QString splitterName = QStringLiteral("SplitterFiltro") + grid->objectName();
    auto* panel = ChildNamed<TPanel>(parent, panelName);
    auto* splitter = ChildNamed<TSplitter>(parent, splitterName);
    // The controls are hidden and not destroyed, so switching the option back on finds the panel
    // with its table.
    if (!wanted) {
        if (splitter)
            splitter->hide();
        if (panel)
            panel->hide();
        return;
    }
    if (!panel)
        panel = BuildFilterPanel(grid, lookUp.tabla);
    // Needs the panel to exist already, and runs before it is shown so that the panel appears on
    // the right row.
    PositionFilter(grid, dataSet, lookUp);
    if (!splitter) {
        splitter = new TSplitter(parent, alTop);
        splitter->setObjectName(splitterName);
        splitter->resize(splitter->width(), 6);
    }
    panel->show();
    splitter->show();
}

// Makes the panel with a read-only grid on the look-up table, the timer that delays filtering and,
// if the table has tree settings, a tree for that inner grid. The pieces have different owners,
// which the scroll handler and FilterTimerFired depend on.
TPanel* TFormChild::BuildFilterPanel(TVexDBGrid* grid, const QString& tabla) {
    QWidget* parent = grid->parentWidget();
    auto* panel = new TPanel(parent);
    panel->resize(panel->width(), kPanelHeight);
    panel->setObjectName(QStringLiteral("PanelFiltro") + grid->objectName());
    panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    if (!XMLPropStorage->FileName.isEmpty()) {
        StorageActive active(XMLPropStorage);
        // The default height is passed as the fallback, under the panel's own name plus ".Height".
        panel->resize(panel->width(),
                      StoredSize(panel->objectName() + QStringLiteral(".Height"), panel->height()));
    }
    SetAlign(panel, alTop);
    auto* filterGrid = new TVexDBGrid(panel);
    filterGrid->setObjectName(QStringLiteral("GridFiltro") + grid->objectName());
    SetAlign(filterGrid, alClient);
    filterGrid->SetReadOnly(true);
    filterGrid->SetOptions(filterGrid->Options() & ~TDBGridOptions(dgAlwaysShowSelection));
    auto* timer = new TFiltroTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kFilterDelay);
    connect(timer, &QTimer::timeout, this,
            [this, timer] { Guard(this, [this, timer] { FilterTimerFired(timer); }); });
    // The main grid's data source is the table's parent on purpose: FilterTimerFired follows this
    // link to learn which source to filter.
    auto* table = new TVexIBTable(grid->DataSource());
    table->SetDatabase(IBT->DefaultDatabase());
    table->SetTransaction(IBT);
    table->SetFiltered(false);
    table->SetTableName(tabla);
    table->Open();
    // Installed after Open, so opening the table cannot start the timer. The timer belongs to the
    // window and the table to the data source, hence the QPointer for the case that the timer goes
    // first.
    table->AfterScroll = [this, link = QPointer<TFiltroTimer>(timer)](TDataSet* ds) {
        if (filtroGuard_ || !link || link->Working)
            return;
        // Restarting makes a run of quick scrolls count as one: scrolls at 0, 100 and 200 ms lead
        // to a single filtering at about 500 ms.
        link->DataSet = ds;
        link->stop();
        link->start();
    };
    auto* source = new TVexDataSource(panel);
    source->SetDataSet(table);
    filterGrid->SetDataSource(source);
    // Possible only now, because CrearArbolCategorias needs a grid with an open dataset. The
    // grid's parent is the new panel, which HoldsControls accepts.
    if (TVexDBTreeView* tree = CrearArbolCategorias(filterGrid))
        tree->SetReadOnly(true);
    return panel;
}

// Puts the filter dataset on the row of the record's values, then filters by it.
void TFormChild::PositionFilter(TVexDBGrid* grid, TDataSet* dataSet, const TFiltroLookUp& lookUp) {
    // The panel is dereferenced without a test, so it must have been built before this call.
    auto* filterGrid =
        ChildNamed<TPanel>(grid->parentWidget(), QStringLiteral("PanelFiltro") + grid->objectName())
            ->findChild<TVexDBGrid*>(QStringLiteral("GridFiltro") + grid->objectName());
    TDataSet* filter =
        filterGrid && filterGrid->DataSource() ? filterGrid->DataSource()->DataSet() : nullptr;
    // Without a column for every field there is no row to go to and nothing to filter.
    if (!filter || !lookUp.SameWordCounts())
        return;
    QStringList keys;
    QVariantList values;
    // Pairs the table's columns with the values of this record. With datos "A;B", excluir "X;Y"
    // and campo "C", the keys become X, Y, C and the values are those of A, B and the filter
    // field. A field that is not found gives an invalid QVariant.
    for (int i = 1, n = WordCount(lookUp.datos, kWordDelims, false); i <= n; ++i) {
        keys << ExtractWord(lookUp.excluir, i, kWordDelims, false);
        const TField* field = dataSet->FindField(ExtractWord(lookUp.datos, i, kWordDelims, false));
        values << (field ? field->Value() : QVariant());
    }
    keys << lookUp.campo;
    values << (lookUp.field ? lookUp.field->Value() : QVariant());
    // Locate is skipped when the filter dataset already stands on the wanted row. A missing column
    // counts as a difference.
    bool differs = false;
    for (int i = 0; i < keys.size(); ++i) {
        const TField* column = filter->FindField(keys[i]);
        differs = differs || !column || column->Value() != values[i];
    }
    if (differs) {
        // Positioning is no choice of the user's: it must not arm the filter timer.
        const QScopedValueRollback detached(filter->AfterScroll, TDataSetNotifyEvent());
        // A single key takes a plain value, several keys take a list in the same order as the
        // names.
        filter->Locate(keys.join(u';'), values.size() == 1 ? values[0] : QVariant(values));
    }
    // The scroll handler is back in place by now, and ApplyPanelFilter sets filtroGuard_ itself.
    if (auto* source = qobject_cast<TVexDataSource*>(grid->DataSource()))
        ApplyPanelFilter(source, lookUp, filter);
}

// Runs once scrolling has paused and filters the main dataset by the row on which the filter
// dataset stands. It gives up quietly if that dataset has been destroyed or its source no longer
// leads to a Firebird dataset.
void TFormChild::FilterTimerFired(TFiltroTimer* timer) {
    timer->stop();
    const QPointer<TDataSet> filter = timer->DataSet;
    if (!filter)
        return;
    auto* source = qobject_cast<TVexDataSource*>(filter->parent());
    auto* dataSet = source ? qobject_cast<TIBCustomDataSet*>(source->DataSet()) : nullptr;
    if (!dataSet)
        return;
    // Read afresh from the dictionary, as the timer remembers only the dataset.
    const TFiltroLookUp lookUp = LookUpOf(dataSet);
    if (!lookUp.field)
        return;
    // Scrolls of the filter dataset caused by the filtering itself must not restart the timer, or
    // it could keep firing.
    const QScopedValueRollback working(timer->Working, true);
    ApplyPanelFilter(source, lookUp, filter);
}

// Literal filters: a chosen code filters exactly its rows, whatever notation it holds.
void TFormChild::ApplyPanelFilter(TVexDataSource* source, const TFiltroLookUp& lookUp,
                                  TDataSet* filter) {
    // Tested before anything is cleared, so incomplete settings leave the present filters in
    // place.
    if (!lookUp.field || lookUp.campo.isEmpty() || !lookUp.SameWordCounts())
        return;
    const QScopedValueRollback guard(filtroGuard_, true);
    source->ClearFiltros(true);
    // Filters each field in datos by the column at the same position in excluir. A column that is
    // not found filters by empty text.
    for (int i = 1, n = WordCount(lookUp.datos, kWordDelims, false); i <= n; ++i) {
        const TField* column =
            filter->FindField(ExtractWord(lookUp.excluir, i, kWordDelims, false));
        source->AddFiltroLiteral(ExtractWord(lookUp.datos, i, kWordDelims, false),
                                 column ? column->AsString() : QString(), true);
    }
    // A row with a null or empty key adds no condition on the filter field, so the rows are
    // narrowed by the paired fields alone.
    if (const TField* key = filter->FindField(lookUp.campo);
        key && !key->IsNull() && !key->AsString().isEmpty())
        source->AddFiltroLiteral(lookUp.field->FieldName(), key->AsString(), true);
    source->ApplyFiltros();
}
