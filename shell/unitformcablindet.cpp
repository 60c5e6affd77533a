/*
 * Builds a window around three datasets, Cab, Lin and Det, at levels 0, 1 and 2, and brings the
 * deeper levels up to date as the records above them change. Loaded saves the event handlers each
 * dataset came with and puts the window's hooks in their place; a hook runs the saved handler
 * first and then the window's own step. Moving to another record at one level starts that level's
 * timer, and when it runs out AbrirDatasetsNivel is called for the next level. No refresh is
 * started while the list is visible, while autoRefresh_ is off or once destruction has begun.
 */
#include "shell/unitformcablindet.h"

#include "base/trace.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "data/vexmemorytable.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TColor.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "shell/unitdm.h"
#include "shell/vexappmenus/command.h"

#include <QTimer>

// Factory through which AbrirConsulta makes its window, so this code needs no knowledge of the
// concrete class. It must be set before the first call, which otherwise throws.
TGenFormConsulta TFormCabLinDet::GenFormConsulta;

TForm* TFormCabLinDet::AbrirConsulta(TForm* owner, const QString& codInforme, const QString& texto,
                                     const QList<QVariant>& valores, bool deshabilitar,
                                     TDicInterno* dic) {
    if (!GenFormConsulta)
        throw EClassNotFound(QStringLiteral("Class \"TFormConsulta\" not found"));
    return GenFormConsulta(owner, codInforme, texto, valores, deshabilitar, dic);
}

namespace {

// Starting height of PanelDet; SplitterDet, aligned next to it, lets the user change it.
constexpr int kDetailHeight = 150;

TVexIBDataSet* NewDataSet(TFormCabLinDet* form, const QString& name, int level) {
    auto* dataSet = new TVexIBDataSet(form);
    dataSet->setObjectName(name);
    // Sharing the form's IBT puts all three levels in one transaction, so they are committed
    // together.
    dataSet->SetTransaction(form->IBT);
    dataSet->SetLevel(level);
    dataSet->SetZone(level);
    return dataSet;
}

TVexDataSource* NewSource(TFormCabLinDet* form, const QString& name, TDataSet* dataSet) {
    auto* source = new TVexDataSource(form);
    source->setObjectName(name);
    source->SetDataSet(dataSet);
    source->OnStateChange = [form](QObject* s) { form->DSStateChange(s); };
    return source;
}

TPanel* NewPanel(QWidget* parent, const QString& name, TAlign align, int height = 0) {
    auto* panel = new TPanel(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::NoFrame);
    // Zero keeps the panel's own height, which suits panels whose height is set later or follows
    // from alClient.
    if (height > 0)
        panel->resize(panel->width(), height);
    SetAlign(panel, align);
    return panel;
}

TPageControl* NewPages(QWidget* parent, const QString& name) {
    auto* pages = new TPageControl(parent);
    pages->setObjectName(name);
    SetAlign(pages, alClient);
    return pages;
}

TTabSheet* NewPage(TPageControl* pages, const QString& name, bool tabVisible) {
    auto* page = new TTabSheet(pages);
    page->setObjectName(name);
    page->SetCaption(QStringLiteral("General"));
    // Only the Cab page is made with its tab shown; the Lin, Det and list pages pass false.
    page->SetTabVisible(tabVisible);
    return page;
}

// A grid whose own key commands are off: the window's keys rule.
TVexDBGrid* NewGrid(QWidget* parent, const QString& name, TDataSource* source) {
    auto* grid = new TVexDBGrid(parent);
    grid->setObjectName(name);
    SetAlign(grid, alClient);
    grid->SetDataSource(source);
    grid->KeyStrokes().DisableAll();
    return grid;
}

} // namespace

TFormCabLinDet::TFormCabLinDet(QWidget* owner) : TFormChild(owner) {
    setObjectName(QStringLiteral("FormCabLinDet"));
    Cab = NewDataSet(this, QStringLiteral("Cab"), 0);
    Lin = NewDataSet(this, QStringLiteral("Lin"), 1);
    Det = NewDataSet(this, QStringLiteral("Det"), 2);
    DSCab = NewSource(this, QStringLiteral("DSCab"), Cab);
    DSLin = NewSource(this, QStringLiteral("DSLin"), Lin);
    DSDet = NewSource(this, QStringLiteral("DSDet"), Det);
    // The sources must exist by now, because the grids made here take DSLin and DSDet.
    BuildPanels();
    BuildList();
}

TFormCabLinDet::~TFormCabLinDet() {
    // Set before anything is released: closing datasets can fire the hooks, and RefrescarDetalles
    // then returns at once instead of starting a timer on a dying window.
    destroying_ = true;
    // The data sources' and the hooked datasets' events run into this class.
    ReleaseData();
    LimpiarListas();
    delete comando_.data();
}

void TFormCabLinDet::BuildPanels() {
    PanelCenter->setFrameStyle(QFrame::NoFrame);
    for (TPanel* side : {PanelTop, PanelLeft, PanelRight})
        side->hide();
    PanelCab = NewPanel(PanelCenter, QStringLiteral("PanelCab"), alTop);
    SetWindowColor(PanelCab, clActiveBorder);
    PCCab = NewPages(PanelCab, QStringLiteral("PCCab"));
    // Tabs keep their natural width instead of being stretched over the whole bar.
    PCCab->tabBar()->setExpanding(false);
    TSCabGeneral = NewPage(PCCab, QStringLiteral("TSCabGeneral"), true);

    // Bottom bars stack in the order they are aligned: the detail, then its splitter.
    PanelDet = NewPanel(PanelCenter, QStringLiteral("PanelDet"), alBottom, kDetailHeight);
    PanelDet->hide();
    PCDet = NewPages(PanelDet, QStringLiteral("PCDet"));
    TSDetGeneral = NewPage(PCDet, QStringLiteral("TSDetGeneral"), false);
    GridDetGeneral = NewGrid(TSDetGeneral, QStringLiteral("GridDetGeneral"), DSDet);
    SplitterDet = new TSplitter(PanelCenter, alBottom);
    SplitterDet->setObjectName(QStringLiteral("SplitterDet"));
    SplitterDet->resize(SplitterDet->width(), 8);
    SplitterDet->hide();

    // Aligned to the client area, it takes what PanelCab above and the detail below leave free.
    PanelLin = NewPanel(PanelCenter, QStringLiteral("PanelLin"), alClient);
    PanelLin->hide();
    PCLin = NewPages(PanelLin, QStringLiteral("PCLin"));
    // Of the page controls built here, PCLin is the one that reports its page changes.
    connect(PCLin, &QTabWidget::currentChanged, this,
            [this] { Guard(this, [this] { PCChange(PCLin); }); });
    TSLinGeneral = NewPage(PCLin, QStringLiteral("TSLinGeneral"), false);
    GridLinGeneral = NewGrid(TSLinGeneral, QStringLiteral("GridLinGeneral"), DSLin);
}

void TFormCabLinDet::BuildList() {
    PanelLista = NewPanel(PanelBase, QStringLiteral("PanelLista"), alBottom);
    PanelLista->hide();
    PCLista = NewPages(PanelLista, QStringLiteral("PCLista"));
    TSListaGeneral = NewPage(PCLista, QStringLiteral("TSListaGeneral"), false);
    // The grid starts without a source, since the dataset it lists is not fixed at construction.
    GridLista = NewGrid(TSListaGeneral, QStringLiteral("GridLista"), nullptr);
    QPalette palette = GridLista->palette();
    palette.setColor(QPalette::Base, ColorToQColor(clBtnFace, palette));
    GridLista->setPalette(palette);
    // The flags are added to the grid's defaults. The selected row stays marked when the focus is
    // elsewhere, and no record can be inserted from the list.
    GridLista->SetOptions(GridLista->Options() | dgAlwaysShowSelection | dgDisableInsert);
    GridLista->OnDblClick = [this](QObject* s) { GridListaDblClick(s); };
}

// ---- creation ----

void TFormCabLinDet::FormCreate() {
    // RefrescarDetalles stops when level + 1 reaches this value. At 100 it does not restrict the
    // levels 0 to 2 built here.
    nivelLimite_ = 100;
    if (TDM* dm = GetDM())
        comando_ = new TVexComando(dm->Menus);
    headerContent_ = QSize();
    autoRefresh_ = true;
    AutoConfirmar = false;
    ListaAlAbrir = true;
    ListaPermitida = true;
    layoutPending_ = false;
    LimpiarListas();
    // Called after the defaults are set, so that whatever it runs in this class already finds
    // them.
    TFormChild::FormCreate();
}

void TFormCabLinDet::Loaded() {
    TFormChild::Loaded();
    for (TDataSet* dataSet : WindowDataSets()) {
        // Datasets of other kinds keep their own handlers and so do not drive the refresh of
        // deeper levels.
        if (!qobject_cast<TIBCustomDataSet*>(dataSet) && !qobject_cast<TVexMemoryTable*>(dataSet))
            continue;
        // Saving must come before hooking. In the other order the saved handler would be the hook
        // itself, and running it would call the hook again without end.
        SaveEvents(dataSet);
        Hook(dataSet);
    }
}

void TFormCabLinDet::SaveEvents(TDataSet* dataSet) {
    auto it = std::find_if(savedEvents_.begin(), savedEvents_.end(),
                           [dataSet](const SavedEvents& s) { return s.dataSet == dataSet; });
    if (it == savedEvents_.end()) {
        savedEvents_.push_back({});
        // push_back can invalidate the iterator, so it is taken again from the end.
        it = savedEvents_.end() - 1;
        it->dataSet = dataSet;
    }
    it->afterDelete = dataSet->AfterDelete;
    it->afterInsert = dataSet->AfterInsert;
    it->beforePost = dataSet->BeforePost;
    it->afterScroll = dataSet->AfterScroll;
    it->afterOpen = dataSet->AfterOpen;
    it->beforeScroll = dataSet->BeforeScroll;
    if (auto* vex = qobject_cast<TVexIBDataSet*>(dataSet))
        it->inicRegistro = vex->OnInicRegistro;
}

void TFormCabLinDet::Hook(TDataSet* dataSet) {
    // Entries of datasets already destroyed have turned null and are dropped before the search,
    // which also keeps a dataset from being listed twice.
    std::erase_if(hooked_, [](const QPointer<TDataSet>& d) { return d.isNull(); });
    if (std::find(hooked_.begin(), hooked_.end(), dataSet) == hooked_.end())
        hooked_.emplace_back(dataSet);
    // The hooks capture this window, so they must not fire once it is gone; the destructor calls
    // ReleaseData for that reason.
    dataSet->AfterDelete = [this](TDataSet* d) { HookAD(d); };
    dataSet->AfterInsert = [this](TDataSet* d) { HookAI(d); };
    dataSet->BeforePost = [this](TDataSet* d) { HookBP(d); };
    dataSet->AfterScroll = [this](TDataSet* d) { HookAS(d); };
    dataSet->AfterOpen = [this](TDataSet* d) { HookAO(d); };
    dataSet->BeforeScroll = [this](TDataSet* d) { HookBS(d); };
    // The event passes a plain QObject, so the typed dataset is captured for HookIR.
    if (auto* vex = qobject_cast<TVexIBDataSet*>(dataSet))
        vex->OnInicRegistro = [this, vex](QObject*) { HookIR(vex); };
}

bool TFormCabLinDet::EjecutarEventoGuardado(TDataSet* DataSet, const QString& Codigo) {
    // The result is true only when a handler really ran. HookIR depends on it to decide whether
    // the default is needed.
    for (const SavedEvents& saved : savedEvents_) {
        if (saved.dataSet != DataSet)
            continue;
        // "IR" and unknown codes give null here. "IR" is handled further down because its handler
        // is kept as a different type.
        const TDataSetNotifyEvent* event = Codigo == QLatin1String("AD")   ? &saved.afterDelete
                                           : Codigo == QLatin1String("AI") ? &saved.afterInsert
                                           : Codigo == QLatin1String("BP") ? &saved.beforePost
                                           : Codigo == QLatin1String("AS") ? &saved.afterScroll
                                           : Codigo == QLatin1String("AO") ? &saved.afterOpen
                                           : Codigo == QLatin1String("BS") ? &saved.beforeScroll
                                                                           : nullptr;
        if (event) {
            if (!*event)
                return false;
            (*event)(DataSet);
            return true;
        }
        if (Codigo != QLatin1String("IR") || !saved.inicRegistro)
            return false;
        saved.inicRegistro(DataSet);
        return true;
    }
    return false;
}

// ---- hooks ----

void TFormCabLinDet::HookAD(TDataSet* DataSet) {
    EjecutarEventoGuardado(DataSet, QStringLiteral("AD"));
    // After a deletion another record is current, so the levels below belong to the wrong one
    // until refreshed.
    DataSetScrolled(DataSet);
}

void TFormCabLinDet::HookAI(TDataSet* DataSet) {
    EjecutarEventoGuardado(DataSet, QStringLiteral("AI"));
    // Inserting into the very dataset that the list shows hides the list, so the new record can be
    // filled in.
    if (GetListaVisible() && ListSource() && ListSource()->DataSet() == DataSet)
        OcultarLista(false);
}

void TFormCabLinDet::HookBP(TDataSet* DataSet) {
    EjecutarEventoGuardado(DataSet, QStringLiteral("BP"));
    // For a new record HookAS does nothing, so its details are asked for here, when it is about to
    // be posted. They are opened later, from the timer, not during the post.
    if (DataSet->State() == dsInsert)
        DataSetScrolled(DataSet);
}

void TFormCabLinDet::HookAS(TDataSet* DataSet) {
    EjecutarEventoGuardado(DataSet, QStringLiteral("AS"));
    if (DataSet->State() != dsInsert)
        DataSetScrolled(DataSet);
}

void TFormCabLinDet::HookAO(TDataSet* DataSet) {
    EjecutarEventoGuardado(DataSet, QStringLiteral("AO"));
}

void TFormCabLinDet::HookBS(TDataSet* DataSet) {
    EjecutarEventoGuardado(DataSet, QStringLiteral("BS"));
    // Done before the move, while the current record is still the one the deeper levels belong to.
    PostDeeperLevels(DataSet);
}

void TFormCabLinDet::HookIR(TDataSet* DataSet) {
    // InicRegistro is the default and runs only if the dataset had no handler of its own for this
    // event.
    if (!EjecutarEventoGuardado(DataSet, QStringLiteral("IR")))
        InicRegistro(DataSet);
}

void TFormCabLinDet::DataSetScrolled(TDataSet* DataSet) {
    if (autoRefresh_)
        RefrescarDetalles(DataSet);
}

// ---- master-detail refresh ----

void TFormCabLinDet::RefrescarDetalles(TDataSet* DataSet) {
    if (destroying_ || GetListaVisible())
        return;
    const int nivel = GetNivel(DataSet);
    // A negative level means the dataset has no place in the hierarchy. With a limit of 2, level 0
    // passes (1 < 2) and level 1 stops (2 >= 2).
    if (nivel < 0 || nivel + 1 >= nivelLimite_)
        return;
    // Timers are indexed by level, so gaps are filled: a first call for level 2 creates those for
    // 0, 1 and 2. The level is captured by value, as each timer must keep its own.
    while (int(timers_.size()) < nivel + 1) {
        const int level = int(timers_.size());
        auto* timer = new QTimer(this);
        timer->setObjectName(QStringLiteral("TimSinc%1").arg(level));
        timer->setInterval(300);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this,
                [this, level] { Guard(this, [this, level] { TimSincTimer(level); }); });
        timers_.push_back(timer);
    }
    // A running timer is not restarted: a burst of moves reopens once, after its first.
    if (!timers_[size_t(nivel)]->isActive())
        timers_[size_t(nivel)]->start();
}

void TFormCabLinDet::TimSincTimer(int Nivel) {
    // A single-shot timer has already stopped at its timeout. This matters when the method is
    // called directly while the timer is pending, which would otherwise open the level twice.
    if (QTimer* timer = TimerNivel(Nivel))
        timer->stop();
    AbrirDatasetsNivel(Nivel + 1, false);
}

QTimer* TFormCabLinDet::TimerNivel(int Nivel) const {
    // Null for a level out of range or one whose timer has not been needed yet, so callers must
    // test the result.
    return Nivel >= 0 && Nivel < int(timers_.size()) ? timers_[size_t(Nivel)] : nullptr;
}

// ---- command ----

void TFormCabLinDet::ParseCode(const QString& text) {
    TFormChild::ParseCode(text);
    TDM* dm = GetDM();
    // The new command is built before the old one is deleted: if its constructor throws, comando_
    // still holds the previous one.
    auto* comando = new TVexComando(dm ? dm->Menus : nullptr, text);
    delete comando_.data();
    comando_ = comando;
}

TDataSet* TFormCabLinDet::GetCab() {
    TDatasetArray level0;
    if (GetDatasets(0, level0) == 0)
        return TFormChild::GetCab();
    // Cab is preferred while it is at level 0. If it was moved elsewhere, the first dataset of
    // that level takes its part.
    return level0.contains(static_cast<TDataSet*>(Cab)) ? Cab : level0.first();
}

QString TFormCabLinDet::GetTitulo() {
    const QString title = TFormChild::GetTitulo();
    TDM* dm = GetDM();
    if (!dm || dm->EmpresaNombreCorto.isEmpty())
        return title;
    const QString prefix = u'[' + dm->EmpresaNombreCorto + QStringLiteral("] ");
    // The test keeps the prefix from being added twice: with the short name "Norte", "Pedidos"
    // becomes "[Norte] Pedidos", and a title that already starts so is returned as it is.
    return title.startsWith(prefix) ? title : prefix + title;
}
