// The header, lines and detail panels, the record list, accept and cancel, keys and the
// stored detail height.
#include "base/properties.h"
#include "controls/VexorUtilsWin/layout.h"
#include "controls/VexorUtilsWin/navigation.h"
#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBQuery.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "platform/forms/keycodes.h"
#include "shell/screenarea.h"
#include "shell/unitformcablindet.h"
#include "shell/unitformchild/storageactive.h"

#include <QCoreApplication>
#include <QLayout>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

constexpr int kColumnHeightLimit = 240;
constexpr int kMinDetailHeight = 10;
// The lines' tabs, their grid's titles and a few rows.
constexpr int kMinLinesHeight = 140;
// What the detail keeps when the screen is too short for every zone at its height.
constexpr int kDetailShareOfShortScreen = 60;
const QString kPanelDetHeight = QStringLiteral("PanelDet.Height");

bool ShowsData(const TDataSource* source) {
    const TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet)
        return false;
    if (auto* query = qobject_cast<const TIBQuery*>(dataSet))
        return !query->SQL()->Text().isEmpty();
    if (auto* ib = qobject_cast<const TIBDataSet*>(dataSet))
        return !ib->SelectSQL()->Text().isEmpty();
    return true;
}

// Places the children of the widgets from the window down to the panel now, shown or not,
// so that sizes can be measured before the window appears.
void PlaceNow(QWidget* panel) {
    QList<QWidget*> chain;
    for (QWidget* w = panel; w; w = w->isWindow() ? nullptr : w->parentWidget())
        chain.prepend(w);
    for (QWidget* w : chain)
        if (QLayout* layout = w->layout()) {
            layout->invalidate();
            layout->activate();
            layout->setGeometry(w->contentsRect());
        }
}

// The window height that gives the lines their minimum between the header and the detail
// as they are now.
int HeightShowingLines(const TFormCabLinDet* form) {
    int zones = form->PanelCab->height() + kMinLinesHeight;
    if (!form->PanelDet->isHidden())
        zones += form->PanelDet->height() + form->SplitterDet->height();
    return form->height() - form->PanelCenter->height() + zones;
}

// The largest the window may be without its frame leaving the work area.
QSize MostSize(const QWidget* window) {
    return WorkArea(window).size() - (window->frameGeometry().size() - window->size());
}

// Moves the window back inside the work area where growing took its frame past an edge.
void KeepInside(QWidget* window) {
    const QRect area = WorkArea(window);
    const QRect frame = window->frameGeometry();
    const int left = std::clamp(frame.left(), area.left(),
                                std::max(area.left(), area.right() + 1 - frame.width()));
    const int top = std::clamp(frame.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (left != frame.left() || top != frame.top())
        window->move(left, top);
}

void MoveChildren(QWidget* from, QWidget* to) {
    for (QWidget* child : from->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const TAlign align = Align(child);
        const bool hidden = child->isHidden();
        child->setParent(to);
        SetAlign(child, align);
        child->setVisible(!hidden);
    }
}

} // namespace

// ---- panels ----

bool TFormCabLinDet::TieneControlesDatos(QWidget* Panel) {
    for (QWidget* control : Panel->findChildren<QWidget*>())
        if (IsPublishedProp(control, QStringLiteral("DataSource")) &&
            ShowsData(
                qobject_cast<TDataSource*>(GetObjectProp(control, QStringLiteral("DataSource")))))
            return true;
    return false;
}

void TFormCabLinDet::CrearCamposPanel(TDataSource* Source, QWidget* Container, int& ExtraWidth,
                                      int& ExtraHeight, bool Grid) {
    if (!Grid)
        layoutPending_ = true;
    CrearCamposFromDataset(Source, Container, Grid, kColumnHeightLimit, ExtraWidth, ExtraHeight);
}

void TFormCabLinDet::ShowPanelWithData(TPanel* panel, TPageControl* pages) {
    if (panel->isHidden() && TieneControlesDatos(panel))
        panel->show();
    if (panel->isHidden() || pages->isHidden() || pages->PageCount() != 1 ||
        pages->Pages(0)->TabVisible())
        return;
    pages->hide();
    MoveChildren(pages->Pages(0), panel);
}

void TFormCabLinDet::OrganizarPaneles() {
    if (!layoutPending_)
        return;
    layoutPending_ = false;
    ShowPanelWithData(PanelLin, PCLin);
    ShowPanelWithData(PanelDet, PCDet);
    if (!PanelDet->isHidden()) {
        SplitterDet->show();
        if (PanelDet->height() <= 0)
            PanelDet->resize(PanelDet->width(), 1);
    }
    if (savedHeight_ == 0)
        savedHeight_ = height();
    if (!PanelCab->isHidden() && TieneControlesDatos(PanelLin) && !TieneControlesDatos(PanelCab))
        PanelCab->hide();
    if (!PanelCab->isHidden())
        ArrangeHeader();
    FocusFirst();
    PanelCab->setMinimumSize(0, 0);
}

void TFormCabLinDet::DoShow() {
    TFormChild::DoShow();
    if (!std::exchange(fitHeaderOnShow_, false))
        return;
    // Once the window's first layout has given the pages their real size.
    QTimer::singleShot(0, this, [this] { Guard(this, [this] { FitHeaderPages(); }); });
}

void TFormCabLinDet::FitHeaderPages() {
    TTabSheet* shown = PCCab->ActivePage();
    if (!shown || PCCab->isHidden() || PanelCab->isHidden() || !PanelLin->isHidden() ||
        WindowState() == wsMaximized)
        return;
    int need = 0;
    for (int i = 0; i < PCCab->PageCount(); ++i)
        need = std::max(need, CalcularTamanoContenido(PCCab->Pages(i), true).height());
    if (need > shown->height())
        resize(width(), height() + need - shown->height());
}

void TFormCabLinDet::FocusFirst() {
    if (!PanelCab->isHidden())
        EnfocarPrimerControl(PCCab);
    else if (!PanelDet->isHidden())
        EnfocarPrimerControl(PCDet);
}

void TFormCabLinDet::ArrangeHeader() {
    SetAlign(PanelCab, alTop);
    PlaceNow(PanelCab);
    headerContent_ = CalcularTamanoContenido(PanelCab, true);
    const int h = headerContent_.height();
    const int w = headerContent_.width();
    // The window's width as it is, before the minimum stretches the panel past it.
    const int clientWidth = PanelCab->contentsRect().width();
    if (h > 0)
        PanelCab->setMinimumHeight(h + 6);
    if (w > 0)
        PanelCab->setMinimumWidth(w + 6);
    const bool lines = !PanelLin->isHidden();
    // The record list may cover the panels now: their layout must still learn the height.
    if (h + 6 > PanelCab->contentsRect().height() || (lines && h > 0))
        SetPanelHeight(PanelCab, h + 6);
    if (w + 6 > clientWidth) {
        // No wider than the screen: past its edges the window came back elsewhere, and narrower.
        resize(std::min(width() + w - clientWidth + 6, std::max(width(), MostSize(this).width())),
               height());
        KeepInside(this);
    }
    const int kept = PanelCab->height();
    const bool maximized = WindowState() == wsMaximized;
    if (!lines) {
        SetAlign(PanelCab, alClient);
        PlaceNow(PanelCab);
        if (!maximized && h > 0) {
            resize(width(), height() + kept - PanelCab->height());
            fitHeaderOnShow_ = !isVisible();
        }
    } else if (!maximized) {
        // The header above, the detail below: the lines in between keep their minimum, as
        // far as the screen allows; beyond it the detail gives up height.
        const int wanted = HeightShowingLines(this);
        const int most = MostSize(this).height();
        resize(width(), std::min(std::max(savedHeight_, wanted), std::max(savedHeight_, most)));
        if (wanted > most && !PanelDet->isHidden())
            SetPanelHeight(PanelDet, std::max(kDetailShareOfShortScreen,
                                              PanelDet->height() - (wanted - most)));
        KeepInside(this);
    }
}

void TFormCabLinDet::PCChange(QObject* Sender) {
    if (auto* pages = qobject_cast<TPageControl*>(Sender))
        if (TTabSheet* page = pages->ActivePage())
            EnfocarPrimerControl(page);
}

TDataSource* TFormCabLinDet::GetDataSourceEdicion() {
    if (TDataSource* source = TFormChild::GetDataSourceEdicion())
        return source;
    TDatasetArray level0;
    GetDatasets(0, level0);
    if (level0.contains(static_cast<TDataSet*>(Cab)))
        return DSCab;
    for (TDataSource* source : findChildren<TDataSource*>(Qt::FindDirectChildrenOnly))
        if (source->DataSet() && level0.contains(source->DataSet()))
            return source;
    return nullptr;
}

// ---- record list ----

bool TFormCabLinDet::GetListaVisible() {
    return !PanelLista->isHidden();
}

void TFormCabLinDet::SetListaVisible(bool Visible) {
    if (Visible == GetListaVisible())
        return;
    if (Visible)
        MostrarLista();
    else
        OcultarLista(false);
}

TDataSource* TFormCabLinDet::ListSource() const {
    return GridLista->DataSource();
}

bool TFormCabLinDet::ListHasRecords() const {
    const TDataSet* dataSet = ListSource() ? ListSource()->DataSet() : nullptr;
    return dataSet && dataSet->Active() && !dataSet->IsEmpty();
}

bool TFormCabLinDet::MostrarLista() {
    if (!ListaPermitida)
        return false;
    if (GetListaVisible())
        return true;
    TDataSource* source = GetDataSourceActivo();
    if (!source || !source->DataSet())
        return false;
    ListaAlAbrir = false;
    for (TVexDBGrid* grid : findChildren<TVexDBGrid*>())
        if (grid != GridLista && grid->DataSource() == source)
            return false;
    PanelCenter->hide();
    SetAlign(PanelLista, alClient);
    PanelLista->show();
    const bool onPage = TSListaGeneral->TabVisible();
    GridLista->setParent(onPage ? static_cast<QWidget*>(TSListaGeneral) : PanelLista);
    SetAlign(GridLista, alClient);
    GridLista->show();
    PCLista->setVisible(onPage);
    GridLista->SetDataSource(source);
    GridLista->setFocus();
    ConfigurarPanelFiltro(GridLista);
    return true;
}

void TFormCabLinDet::OcultarLista(bool Cerrar) {
    PanelLista->hide();
    PanelCenter->show();
    if (Cerrar) {
        TFormChild::Aceptar();
        return;
    }
    FocusFirst();
    if (ListSource() && ListSource()->DataSet())
        RefrescarDetalles(ListSource()->DataSet());
}

void TFormCabLinDet::GridListaDblClick(QObject*) {
    OcultarLista(!ListHasRecords());
}

void TFormCabLinDet::DespuesDeCrear() {
    TFormChild::DespuesDeCrear();
    if (!ListaAlAbrir || !ListaPermitida)
        return;
    // The panels were laid out before the window was shown: focus comes now.
    if (!ActiveControl())
        FocusFirst();
    TDataSource* source = GetDataSourceActivo();
    TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active() || dataSet->IsEmpty())
        return;
    // Two records are enough to know: no full fetch, and no refresh of the details.
    TDataSetNotifyEvent afterScroll = dataSet->AfterScroll;
    dataSet->AfterScroll = nullptr;
    try {
        dataSet->Next();
        dataSet->Prior();
    } catch (...) {
        dataSet->AfterScroll = afterScroll;
        throw;
    }
    dataSet->AfterScroll = afterScroll;
    if (dataSet->RecordCount() >= 2)
        MostrarLista();
}

void TFormCabLinDet::Aceptar() {
    if (GetListaVisible()) {
        if (ListHasRecords())
            OcultarLista(false);
        return;
    }
    if (!MostrarLista())
        TFormChild::Aceptar();
}

void TFormCabLinDet::Cancelar() {
    if (CancelDatasets())
        return;
    if (!GetListaVisible() && MostrarLista())
        return;
    // From the list the window closes as accepted.
    TFormChild::Aceptar();
}

void TFormCabLinDet::FiltroTecla(QWidget* Control, int Key, Qt::KeyboardModifiers Shift,
                                 bool& UsarAtajos, bool& UsarAtajosBD, bool& AnularTecla) {
    const bool plain = Shift == Qt::NoModifier;
    if (GetListaVisible()) {
        if (plain && Key == VK_RETURN && ListHasRecords()) {
            OcultarLista(false);
            UsarAtajos = false;
            UsarAtajosBD = false;
            AnularTecla = true;
            return;
        }
    } else if (plain && (Key == VK_PRIOR || Key == VK_NEXT) &&
               !qobject_cast<TCustomDBGrid*>(Control)) {
        // Record navigation, even from a control that keeps these keys.
        UsarAtajos = true;
        UsarAtajosBD = true;
        return;
    }
    TFormChild::FiltroTecla(Control, Key, Shift, UsarAtajos, UsarAtajosBD, AnularTecla);
}

// ---- window state ----

void TFormCabLinDet::XMLPropStorageRestoreProperties(QObject* Sender) {
    TFormChild::XMLPropStorageRestoreProperties(Sender);
    RestoreStoredHeight(PanelDet, kPanelDetHeight);
}

void TFormCabLinDet::RestoreStoredHeight(TPanel* panel, const QString& name) {
    if (XMLPropStorage->FileName.isEmpty())
        return;
    StorageActive active(XMLPropStorage);
    const int height = XMLPropStorage->ReadInteger(name, panel->height());
    SetPanelHeight(panel, std::max(height, kMinDetailHeight));
}

void TFormCabLinDet::SetPanelHeight(TPanel* panel, int height) {
    const QSize old = panel->size();
    panel->resize(panel->width(), height);
    // A panel not shown yet gets its resize event only when shown, after the layout placed
    // it: the layout learns the height now.
    QResizeEvent resized(panel->size(), old);
    QCoreApplication::sendEvent(panel, &resized);
}

void TFormCabLinDet::CollectStateValues(TXMLPropStorage::Values& values) {
    TFormChild::CollectStateValues(values);
    if (!PanelDet->isHidden())
        values.append(
            {kPanelDetHeight, QString::number(std::max(PanelDet->height(), kMinDetailHeight))});
}
