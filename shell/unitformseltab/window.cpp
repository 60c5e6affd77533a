/*
 * Builds a selection window around a grid, with an optional category tree beside it, over either a
 * table of its own or a data source handed in by the caller. FormCreate hooks the window into the
 * dataset's open event and the source's state event, keeping whatever handlers were there, and the
 * destructor puts them back before the data is released. Opening the data leads to IBTabAfterOpen,
 * which sets up the tree and the filter panel. A filter request made while the window is hidden
 * waits in filtrar_ until FormShow applies it.
 */
#include "shell/unitformseltab.h"

#include "base/properties.h"
#include "base/trace.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbgrid.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdatasource.h"
#include "data/vexdbutils/datasetlookups.h"
#include "data/vexibdataset/dataset.h"
#include "data/vexibquery.h"
#include "data/vexibtable.h"
#include "fbaccess/IBCustomDataSet.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "platform/forms/keycodes.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"

namespace {

// A null dataset counts as not editing, so callers need no check of their own.
bool Editing(const TDataSet* dataSet) {
    return dataSet && (dataSet->State() == dsEdit || dataSet->State() == dsInsert);
}

TDBGridOptions SelGridOptions() {
    return dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColumnMove | dgColLines |
           dgRowLines | dgTabs | dgAlwaysShowEditor | dgAlwaysShowSelection | dgConfirmDelete |
           dgCancelOnExit;
}

// The column of a field among the grid's default columns: hidden fields have none.
int ColumnOfField(const TDataSet* dataSet, const TField* field) {
    // Starts from the field's own index and takes one off for each hidden field before it. With
    // fields A, B (hidden) and C, C has index 2 and ends as column 1.
    int column = field->Index();
    for (const TField* other : dataSet->Fields()) {
        if (other == field)
            break;
        if (!other->Visible())
            --column;
    }
    return column;
}

} // namespace

// A look-up dataset may serve several windows at once; each chains its handler in front
// of the one it found. A link whose window is gone only passes the event on, and a window
// puts back what it found only while the link in place is its own.
struct TFormSelTab::AfterOpenChain {
    // The QPointer turns null by itself when the window is destroyed, which is how a link left in
    // the middle of a chain knows to step aside.
    QPointer<TFormSelTab> window;
    TDataSetNotifyEvent previous;
    void operator()(TDataSet* dataSet) const {
        // A live window calls the earlier handler itself, from IBTabAfterOpen through
        // prevAfterOpen_. Calling previous here as well would run it twice.
        if (window)
            window->IBTabAfterOpen(dataSet);
        else if (previous)
            previous(dataSet);
    }
};

// Works like AfterOpenChain, for the data source's state event: DSStateChange passes the event on
// while the window lives, previous does so afterwards.
struct TFormSelTab::StateChangeChain {
    QPointer<TFormSelTab> window;
    TNotifyEvent previous;
    void operator()(QObject* sender) const {
        if (window)
            window->DSStateChange(sender);
        else if (previous)
            previous(sender);
    }
};

TFormSelTab::TFormSelTab(QWidget* owner) : TFormSel(owner) {
    BuildComponents();
    GridSel->SetDataSource(DS);
}

// IBTab and DS are still created here, but the grid shows the caller's source. Only this
// constructor sets dataSourceInit_, so only here does RestoreHandlers have something to undo.
TFormSelTab::TFormSelTab(QWidget* owner, TDataSource* dataSource) : TFormSel(owner) {
    WatchDataSourceInit(dataSource);
    BuildComponents();
    GridSel->SetDataSource(dataSource);
}

TFormSelTab::~TFormSelTab() {
    // The caller's source can outlive this window, so its handlers are put back while the members
    // they were saved in still exist.
    RestoreHandlers();
    ReleaseData(); // IBTab's opening runs into this class
}

void TFormSelTab::BuildComponents() {
    setObjectName(QStringLiteral("FormSelTab"));
    IBTab = new TVexIBTable(this);
    IBTab->setObjectName(QStringLiteral("IBTab"));
    IBTab->SetTransaction(IBT);
    IBTab->SetGranTabla(true);
    IBTab->SetDelayCommit(true);
    IBTab->SetClaveAuto(false);
    // The link is in place from the start with nothing behind it. ChainHandlers recognises it
    // later and does not add a second one.
    IBTab->AfterOpen = AfterOpenChain{this, {}};
    DS = new TVexDataSource(this);
    DS->setObjectName(QStringLiteral("DS"));
    DS->SetDataSet(IBTab);

    SelVexDBTV = new TVexDBTreeView(PanelCenter);
    SelVexDBTV->setObjectName(QStringLiteral("SelVexDBTV"));
    SelVexDBTV->resize(308, SelVexDBTV->height());
    SetAlign(SelVexDBTV, alLeft);
    SelVexDBTV->SetJoinIdAndLabel(true);
    SelVexDBTV->SetIdAndLabelSeparator(QStringLiteral(" - "));
    SelVexDBTV->setIndentation(19);
    SelVexDBTV->setDragDropMode(QAbstractItemView::InternalMove);
    SelVexDBTV->hide();
    SelSplitter = new TSplitter(PanelCenter, alLeft);
    SelSplitter->setObjectName(QStringLiteral("SelSplitter"));
    SelSplitter->hide();

    GridSel = new TVexDBGrid(PanelCenter);
    GridSel->setObjectName(QStringLiteral("GridSel"));
    SetAlign(GridSel, alClient);
    GridSel->SetOptions(SelGridOptions());
    GridSel->SetOptionsRx(rdgAllowColumnsForm | rdgAllowDialogFind | rdgAllowQuickFilter |
                          rdgAutoSort | rdgQuickSearch);
    GridSel->FocusColor = Qt::red;
    GridSel->UsarCheckBox = false;
    GridSel->KeyStrokes().DisableAll();
    GridSel->OnDblClick = [this](QObject* sender) { GridSelDblClick(sender); };
    OnAbrirDatasets = [this](QObject* sender, bool& abrir) { FormAbrirDatasets(sender, abrir); };
}

void TFormSelTab::WatchDataSourceInit(TDataSource* dataSource) {
    dataSourceInit_ = dataSource;
    if (!dataSource)
        return;
    // If the source dies first, the pointer is cleared and RestoreHandlers returns without
    // touching it. Passing this as context drops the connection when the window goes first.
    connect(dataSource, &QObject::destroyed, this, [this] {
        Trace(tlTrace, QStringLiteral("Liberar FDataSourceInit"));
        dataSourceInit_ = nullptr;
    });
}

TFormSelTab* TFormSelTab::CreateSel(QWidget* owner, TDataSource* dataSource) {
    auto* window = new TFormSelTab(owner, dataSource);
    FinishFormCreation(window);
    auto* opener = qobject_cast<TForm*>(owner);
    if (!opener)
        return window;
    window->FormularioPadre = opener;
    // Only an opener that is not modal and has a border, with a window that is no MDI child, gets
    // the window shown here and is itself disabled. Otherwise the window is returned without being
    // shown here.
    if (!opener->ShownModally() && opener->BorderStyle() != bsNone && !window->IsMDIChild()) {
        window->show();
        window->raise();
        window->activateWindow();
        // Remembered before the opener is disabled, because disabling can move the focus away from
        // the control.
        const QPointer<QWidget> focused = window->focusWidget();
        opener->setEnabled(false);
        // A window owned by the opener would be greyed with it, which also takes the focus
        // from its control.
        window->setEnabled(true);
        if (focused)
            focused->setFocus();
    }
    return window;
}

void TFormSelTab::FormCreate() {
    TFormSel::FormCreate();
    GridSeleccion = GridSel;
    TDataSource* source = GridSel->DataSource();
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet)
        return;
    // Gives each table its own root path for stored settings. In a window named FormSelTab, a
    // table A$B gives FormSelTabA_B; the dollar sign is replaced because XML names cannot hold it.
    if (qobject_cast<TIBCustomDataSet*>(dataSet))
        XMLPropStorage->RootNodePath =
            objectName() + GetDataSetTableName(dataSet).replace(QLatin1Char('$'), QLatin1Char('_'));
    ChainHandlers(source, dataSet);
    // A dataset that is already open will not fire AfterOpen for this window, so the set-up is run
    // by hand, after ChainHandlers has saved the earlier handler.
    if (dataSet->Active())
        IBTabAfterOpen(dataSet);
}

// Must run once per window: a second run would save this window's own state link as the previous
// one, and DSStateChange would then call itself without end.
void TFormSelTab::ChainHandlers(TDataSource* source, TDataSet* dataSet) {
    const auto* own = dataSet->AfterOpen.target<AfterOpenChain>();
    // When the window's own link is already there, as on IBTab, it is kept. Saving it as the
    // previous handler would make IBTabAfterOpen call itself endlessly.
    if (!own || own->window != this) {
        prevAfterOpen_ = dataSet->AfterOpen;
        dataSet->AfterOpen = AfterOpenChain{this, prevAfterOpen_};
    }
    prevStateChange_ = source->OnStateChange;
    source->OnStateChange = StateChangeChain{this, prevStateChange_};
}

void TFormSelTab::RestoreHandlers() {
    TDataSource* source = dataSourceInit_;
    if (!source)
        return;
    // Say windows A and then B share a source and A closes first: B's link is in place, so A
    // changes nothing, and A's dead link behind it keeps passing events on. When B closes, it puts
    // back A's link, which still forwards to the original handler.
    if (const auto* own = source->OnStateChange.target<StateChangeChain>();
        own && own->window == this)
        source->OnStateChange = prevStateChange_;
    TDataSet* dataSet = source->DataSet();
    if (!dataSet)
        return;
    if (const auto* own = dataSet->AfterOpen.target<AfterOpenChain>(); own && own->window == this)
        dataSet->AfterOpen = prevAfterOpen_;
}

void TFormSelTab::FormAbrirDatasets(QObject*, bool&) {
    if (TDataSet* dataSet = GridSel->DataSet())
        dataSet->Open();
}

void TFormSelTab::IBTabAfterOpen(TDataSet* DataSet) {
    // The tree and the filter panel are set up before the earlier handler runs.
    CrearArbolCategorias(GridSel);
    ConfigurarPanelFiltro(GridSel);
    if (prevAfterOpen_)
        prevAfterOpen_(DataSet);
}

void TFormSelTab::DSStateChange(QObject* Sender) {
    // A new record starts at the first column, wherever the cursor was before.
    if (TDataSet* dataSet = GridSel->DataSet(); dataSet && dataSet->State() == dsInsert)
        GridSel->SetSelectedIndex(0);
    if (prevStateChange_)
        prevStateChange_(Sender);
}

void TFormSelTab::DoShow() {
    // The base class goes first; FormShow then sets the focus and applies a waiting filter.
    TFormSel::DoShow();
    FormShow();
}

// The rows take the keys: without it the OK button, first in the window's focus chain, had
// them, and the letters typed to find a row went nowhere.
void TFormSelTab::FormShow() {
    if (TVexDBTreeView* tree = Arbol(); tree && tree->isVisible())
        tree->setFocus();
    else
        GridSel->setFocus();
    // Replays a request that ActivarFiltro stored while the window was hidden; with none stored it
    // does nothing.
    ActivarFiltro(filtrar_);
}

TVexDBTreeView* TFormSelTab::Arbol() const {
    // Looks beside the grid for a tree named after it, here TVGridSel, and otherwise falls back to
    // SelVexDBTV. That one may be hidden, so callers must check visibility, as FormShow does.
    auto* tree = GridSel->parentWidget()->findChild<TVexDBTreeView*>(
        QStringLiteral("TV") + GridSel->objectName(), Qt::FindDirectChildrenOnly);
    return tree && !tree->isHidden() ? tree : SelVexDBTV;
}

// The field named by the calling field's OjearDescCampo property wins, then the first of the four
// usual names the dataset has, then the grid's own choice. A dataset with both NOMBRE and
// DESCRIPCION gives NOMBRE. A property naming an absent field falls through to the list.
TField* TFormSelTab::CampoDescripcion(TDataSet* dataSet) const {
    if (Campo()) {
        const QString name = GetStrProp(Campo(), QStringLiteral("OjearDescCampo"));
        if (TField* field = name.isEmpty() ? nullptr : dataSet->FindField(name))
            return field;
    }
    for (const char* name : {"RAZON_SOCIAL", "NOMBRE", "DESCRIPCION", "DENOMINACION"})
        if (TField* field = dataSet->FindField(QString::fromLatin1(name)))
            return field;
    return GridSel->GetCampoOjear();
}

void TFormSelTab::ActivarFiltro(bool filtrar) {
    // While hidden, the latest request replaces the stored one, so a call with false cancels a
    // waiting filter.
    if (!isVisible() || !filtrar) {
        filtrar_ = filtrar;
        return;
    }
    // Cleared before filtering, so that showing the window again does not start the filter a
    // second time.
    filtrar_ = false;
    TDataSet* dataSet = GridSel->DataSet();
    // The description column is selected before the action starts; with no dataset or no such
    // field the current column stays.
    if (TField* field = dataSet ? CampoDescripcion(dataSet) : nullptr)
        GridSel->SetSelectedIndex(ColumnOfField(dataSet, field));
    GridSel->setFocus();
    if (DMPrincipal)
        DMPrincipal->EjecutarAccion(QStringLiteral("DBFiltrar"), this);
}

void TFormSelTab::GridSelDblClick(QObject*) {
    // Goes through the button, so a double click does exactly what accepting does.
    BtnAceptar->click();
}

QString TFormSelTab::GetTitulo() {
    QString titulo = QStringLiteral("Selección");
    if (TDataSet* dataSet = GridSel->DataSet(); dataSet && dataSet->Active()) {
        titulo = dataSet->objectName();
        // For these three classes the Titulo property replaces the object name, even when it is
        // empty.
        if (qobject_cast<TVexIBDataSet*>(dataSet) || qobject_cast<TVexIBQuery*>(dataSet) ||
            qobject_cast<TVexIBTable*>(dataSet))
            titulo = GetStrProp(dataSet, QStringLiteral("Titulo"));
    }
    // The short company name goes in front in brackets: with X it reads "[X] Selección".
    if (TDM* dm = GetDM(); dm && !dm->EmpresaNombreCorto.isEmpty())
        titulo = QStringLiteral("[") + dm->EmpresaNombreCorto + QStringLiteral("] ") + titulo;
    return titulo;
}

void TFormSelTab::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift,
                              bool& UsarAtajos, bool& UsarAtajosBD, bool& AnularTecla) {
    // Esc first ends a search being typed; the next one does what Esc does.
    if (Key == VK_ESCAPE && Shift == Qt::NoModifier && GridSel->QuickSearchPending()) {
        // The base version is not reached in this case, so one press of Esc does not both end the
        // search and act on the window. Esc with a modifier key goes straight to the base.
        GridSel->ClearQuickSearch();
        UsarAtajos = false;
        UsarAtajosBD = false;
        AnularTecla = true;
        return;
    }
    TFormSel::FiltroTecla(Control, Key, Shift, UsarAtajos, UsarAtajosBD, AnularTecla);
}

// Returns true only when there was an edit or insert to cancel, so the caller can tell whether
// anything was undone.
bool TFormSelTab::CancelDatasets() {
    TDataSet* dataSet = GridSel->DataSet();
    if (!Editing(dataSet))
        return false;
    dataSet->Cancel();
    return true;
}

TDataSource* TFormSelTab::GetDataSourceActivo() {
    return GridSel->DataSource();
}
