/*
 * Shows a report's prepared pages in a window with a tool bar for paging, zooming, finding,
 * loading, saving and printing. page_, zoom_, fit_ and found_ hold what is on view; paging,
 * zooming and finding change them and go through Refresh, which hands the page to PageView, places
 * it and updates the page box. The pages stay in the report and the window only points at them.
 * Load replaces them with a file's pages and keeps the originals in own_ for the destructor to
 * give back, so the report must outlive the window.
 */
#include "platform/reports/preview.h"

#include "platform/forms/TApplication.h"
#include "platform/forms/TScrollBox.h"
#include "platform/forms/choosers.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/previewpage.h"
#include "platform/reports/printform.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Must stay in ascending order: ZoomIn and ZoomOut search it by bisection, and its first and last
// entries are the limits of SetZoomFactor.
constexpr std::array<qreal, 8> kZoomSteps = {0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4};
const QString kPreparedFilter = QStringLiteral("Informe preparado|*.vkp");

// "Fichero PDF (*.pdf)" as "Fichero PDF|*.pdf".
QString ChooserFilter(const TReportExportFilter& filter) {
    QString name = filter.Description();
    // Only a bracket at the very end is dropped, as the pattern is added again after the bar.
    name.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)$")));
    return name + QStringLiteral("|*.") + filter.FileExtension();
}

// Room around the page inside the scroll box.
constexpr int kMargin = 8;

const QString kHelp = QStringLiteral("Teclas de la vista preliminar:\n"
                                     "Re Pág / Av Pág: página anterior / siguiente\n"
                                     "Inicio / Fin: primera / última página\n"
                                     "+ / -: ampliar / reducir\n"
                                     "Ctrl+F: buscar\n"
                                     "F3: buscar siguiente\n"
                                     "Ctrl+P: imprimir\n"
                                     "Esc: cerrar");

} // namespace

TReportPreview::TReportPreview(TfrReport* report) : report_(report) {
    setObjectName(QStringLiteral("TReportPreview"));
    ShowTitle();
    resize(1000, 750);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Buttons without an icon show their text.
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ScrollBox = new TScrollBox(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setBackgroundRole(QPalette::Dark);
    ScrollBox->installEventFilter(this);
    PageView = new TPreviewPage(ScrollBox->Content());
    PageView->setObjectName(QStringLiteral("PageView"));
    BuildToolBar();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(ScrollBox, 1);

    // The buttons must exist by now, and page_ must be set before SetZoom, which measures the page
    // for a fit and draws the first view.
    ShowButtons(report->PreviewButtons());
    page_ = PageCount() > 0 ? 0 : -1;
    SetZoom(report->InitialZoom());
}

QAction* TReportPreview::AddAction(const QString& text, const QKeySequence& key,
                                   const std::function<void()>& handler, int icon) {
    auto* action = new QAction(text, this);
    if (icon >= 0)
        action->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    action->setToolTip(key.isEmpty()
                           ? text
                           : text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) +
                                 QLatin1Char(')'));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, handler] { Guard(this, handler); });
    // Adding the action to the window makes its shortcut work even when it has no button, as with
    // FindAction.
    addAction(action);
    return action;
}

void TReportPreview::BuildToolBar() {
    FirstAction = AddAction(
        QStringLiteral("Primera"), Qt::Key_Home, [this] { FirstPage(); },
        QStyle::SP_MediaSkipBackward);
    PriorAction = AddAction(
        QStringLiteral("Anterior"), Qt::Key_PageUp, [this] { PriorPage(); },
        QStyle::SP_MediaSeekBackward);
    PageBox = new QSpinBox(this);
    PageBox->setObjectName(QStringLiteral("PageBox"));
    PageBox->setMinimumWidth(90);
    // The box counts pages from 1, page_ from 0.
    connect(PageBox, &QSpinBox::valueChanged, this,
            [this](int value) { Guard(this, [&] { ShowPage(value - 1); }); });
    NextAction = AddAction(
        QStringLiteral("Siguiente"), Qt::Key_PageDown, [this] { NextPage(); },
        QStyle::SP_MediaSeekForward);
    LastAction = AddAction(
        QStringLiteral("Última"), Qt::Key_End, [this] { LastPage(); }, QStyle::SP_MediaSkipForward);
    ToolBar->addActions({FirstAction, PriorAction});
    ToolBar->addWidget(PageBox);
    ToolBar->addActions({NextAction, LastAction});
    ToolBar->addSeparator();

    ZoomActualAction =
        AddAction(QStringLiteral("100 %"), {}, [this] { SetZoom(TPreviewZoom::Percent100); });
    ZoomWidthAction = AddAction(QStringLiteral("Ancho de página"), {},
                                [this] { SetZoom(TPreviewZoom::PageWidth); });
    ZoomPageAction = AddAction(QStringLiteral("Página entera"), {},
                               [this] { SetZoom(TPreviewZoom::WholePage); });
    ZoomInAction = AddAction(QStringLiteral("Ampliar"), Qt::Key_Plus, [this] { ZoomIn(); });
    ZoomOutAction = AddAction(QStringLiteral("Reducir"), Qt::Key_Minus, [this] { ZoomOut(); });
    // Short labels on the buttons; the tool tips say it whole.
    ZoomWidthAction->setIconText(QStringLiteral("Ancho"));
    ZoomPageAction->setIconText(QStringLiteral("Entera"));
    ZoomInAction->setIconText(QStringLiteral("+"));
    ZoomOutAction->setIconText(QStringLiteral("-"));
    ToolBar->addActions(
        {ZoomActualAction, ZoomWidthAction, ZoomPageAction, ZoomInAction, ZoomOutAction});
    ToolBar->addSeparator();

    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName(QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(QStringLiteral("Buscar"));
    FindEdit->setMaximumWidth(160);
    connect(FindEdit, &QLineEdit::returnPressed, this,
            [this] { Guard(this, [this] { FindNext(); }); });
    FindAction = AddAction(QStringLiteral("Buscar"), QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        FindEdit->setFocus();
        FindEdit->selectAll();
    });
    FindNextAction =
        AddAction(QStringLiteral("Buscar siguiente"), Qt::Key_F3, [this] { FindNext(); });
    // addWidget wraps the edit in an action of the tool bar; the name is how ShowButtons finds
    // that action again.
    ToolBar->addWidget(FindEdit)->setObjectName(QStringLiteral("FindEditAction"));
    FindNextAction->setIconText(QStringLiteral("Buscar"));
    ToolBar->addAction(FindNextAction);
    ToolBar->addSeparator();

    LoadAction = AddAction(
        QStringLiteral("Abrir"), {}, [this] { Load(); }, QStyle::SP_DialogOpenButton);
    SaveAction = AddAction(
        QStringLiteral("Guardar"), {}, [this] { Save(); }, QStyle::SP_DialogSaveButton);
    PrintAction = AddAction(QStringLiteral("Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_P),
                            [this] { Print(); });
    ToolBar->addActions({LoadAction, SaveAction, PrintAction});
    HelpAction = AddAction(
        QStringLiteral("Ayuda"), {}, [this] { ShowHelp(); }, QStyle::SP_DialogHelpButton);
    ExitAction = AddAction(
        QStringLiteral("Cerrar"), {}, [this] { Close(); }, QStyle::SP_DialogCloseButton);
    ToolBar->addActions({HelpAction, ExitAction});
}

// A hidden action keeps its key from working too.
void TReportPreview::ShowButtons(TPreviewButtons buttons) {
    for (QAction* zoom :
         {ZoomActualAction, ZoomWidthAction, ZoomPageAction, ZoomInAction, ZoomOutAction})
        zoom->setVisible(buttons & pbZoom);
    // A widget in a QToolBar is shown and hidden through its action, not by its own setVisible.
    // The look-up by name needs BuildToolBar to have run.
    for (QAction* find : {FindAction, FindNextAction,
                          ToolBar->findChild<QAction*>(QStringLiteral("FindEditAction"))})
        find->setVisible(buttons & pbFind);
    LoadAction->setVisible(buttons & pbLoad);
    SaveAction->setVisible(buttons & pbSave);
    PrintAction->setVisible(buttons & pbPrint);
    HelpAction->setVisible(buttons & pbHelp);
    ExitAction->setVisible(buttons & pbExit);
}

void TReportPreview::ShowTitle() {
    SetCaption(QStringLiteral("Vista preliminar - ") + report_->Title());
}

// The pointer goes into the report's own pages and holds only until they are replaced. It is null
// when there is no page.
const TPreparedPage* TReportPreview::CurrentPage() const {
    return page_ < 0 ? nullptr : &report_->PreparedPages()[size_t(page_)];
}

void TReportPreview::ShowPage(int index) {
    if (PageCount() == 0)
        return;
    // An index past either end gives the nearest page: with 5 pages, 7 becomes 4 and -1 becomes 0.
    page_ = std::clamp(index, 0, PageCount() - 1);
    Refresh();
    // A page chosen this way starts at its top. Zooming calls Refresh directly and so is not sent
    // back there.
    ScrollBox->verticalScrollBar()->setValue(0);
}

void TReportPreview::Refresh() {
    // The last find is outlined only while its own page is on view; otherwise an empty rectangle
    // is passed. The index is good because found_ is cleared whenever other pages are loaded.
    const bool outlined = found_.Page >= 0 && found_.Page == page_;
    PageView->Show(CurrentPage(), zoom_,
                   outlined ? CurrentPage()->Items[size_t(found_.Item)].Rect : QRect());
    PlacePage();
    // Without the blocker, setRange and setValue would emit valueChanged and come back here
    // through ShowPage. With no pages the range is 0 to 0, and page_ + 1 is 0 as well.
    const QSignalBlocker blocker(PageBox);
    PageBox->setRange(std::min(1, PageCount()), PageCount());
    PageBox->setSuffix(QStringLiteral(" de %1").arg(PageCount()));
    PageBox->setValue(page_ + 1);
}

void TReportPreview::PlacePage() {
    const QSize page = PageView->size();
    // This is the room without scroll bars whether or not they are showing, so the result does not
    // swing as bars come and go.
    QSize room = ScrollBox->maximumViewportSize();
    // A page that overflows one way brings that bar, which narrows the view the other way.
    if (page.height() + 2 * kMargin > room.height())
        room.rwidth() -= ScrollBox->verticalScrollBar()->sizeHint().width();
    // With a room of 1000 by 700, bars of 16 and a page of 980 by 900, the first test leaves a
    // width of 984; 980 + 16 exceeds that, so the lower bar is counted too.
    if (page.width() + 2 * kMargin > room.width())
        room.rheight() -= ScrollBox->horizontalScrollBar()->sizeHint().height();
    // A page larger than the room would get a negative offset and lose its top or left edge, so
    // the margin is the least.
    PageView->move(std::max(kMargin, (room.width() - page.width()) / 2),
                   std::max(kMargin, (room.height() - page.height()) / 2));
    ScrollBox->UpdateContentSize();
}

qreal TReportPreview::Zoom() const {
    return zoom_;
}

// fit_ is left alone, so a caller that wants a fixed zoom must clear it first, or the next resize
// fits the page again. The clamp also covers a fit that falls outside 0.25 to 4.
void TReportPreview::SetZoomFactor(qreal zoom) {
    zoom_ = std::clamp(zoom, kZoomSteps.front(), kZoomSteps.back());
    Refresh();
}

qreal TReportPreview::FitZoom(TFit fit) const {
    const TPreparedPage* page = CurrentPage();
    if (!page)
        return 1;
    // The size in pixels at zoom 1, so the room divided by it is the zoom itself.
    const QSize actual = PreviewPageSize(*page, 1, PageView->logicalDpiX());
    // The view without bars; fitting the width leaves room for the vertical bar.
    QSize room = ScrollBox->maximumViewportSize() - QSize(2 * kMargin, 2 * kMargin);
    if (fit == TFit::Width)
        room.rwidth() -= ScrollBox->verticalScrollBar()->sizeHint().width();
    // For a page of 800 by 1131 pixels and a room of 984 by 684, the width gives 1.23 and the
    // height 0.60; the whole page takes the smaller.
    const qreal width = qreal(room.width()) / actual.width();
    return fit == TFit::Width ? width : std::min(width, qreal(room.height()) / actual.height());
}

void TReportPreview::SetZoom(TPreviewZoom zoom) {
    // Remembered so that eventFilter can work out the zoom again when the view changes size.
    fit_ = zoom == TPreviewZoom::PageWidth   ? TFit::Width
           : zoom == TPreviewZoom::WholePage ? TFit::Page
                                             : TFit::None;
    SetZoomFactor(fit_ == TFit::None ? 1 : FitZoom(fit_));
}

void TReportPreview::ZoomIn() {
    // Goes to the next step above, also from a fit between steps: 0.6 gives 0.75. The 0.001 makes
    // a zoom just short of a step count as that step, so 0.9995 goes to 1.5 and not to 1.
    const auto* step = std::upper_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom_ + 0.001);
    fit_ = TFit::None;
    SetZoomFactor(step == kZoomSteps.end() ? kZoomSteps.back() : *step);
}

void TReportPreview::ZoomOut() {
    // The mirror of ZoomIn: the entry found is the first at or above the zoom, so the one before
    // it is the step down. 0.6 finds 0.75 and gives 0.5; 1 finds itself and gives 0.75.
    const auto* step = std::lower_bound(kZoomSteps.begin(), kZoomSteps.end(), zoom_ - 0.001);
    fit_ = TFit::None;
    SetZoomFactor(step == kZoomSteps.begin() ? kZoomSteps.front() : *(step - 1));
}

void TReportPreview::FindNext() {
    const QString text = FindEdit->text();
    if (text.isEmpty())
        return;
    // A search goes on from the item found last while its page is shown.
    const TItemPosition from = found_.Page == page_ ? found_ : TItemPosition{page_, -1};
    // With {2, 4} found and page 2 on view, this starts at item 5; from another page it starts at
    // that page's first item.
    const TItemPosition found = FindPreparedText(report_->PreparedPages(), text, from);
    // A miss stores page -1, which takes the outline away and makes the next search start at the
    // top of the page on view.
    found_ = found;
    if (found.Page < 0) {
        Refresh();
        Application()->ShowMessage(QStringLiteral("Texto no encontrado: ") + text);
        return;
    }
    ShowPage(found.Page);
    // Must follow ShowPage, which sets the new outline and scrolls to the top. The outline is in
    // PageView's coordinates; adding its position gives those of the scrolled content.
    ScrollBox->ensureVisible(PageView->x() + PageView->OutlinePixels().center().x(),
                             PageView->y() + PageView->OutlinePixels().center().y());
}

// The filters offered are the report's siblings, children of the same parent object. A report
// without a parent has none, and Save then offers only the prepared format.
std::vector<TReportExportFilter*> TReportPreview::ExportFilters() const {
    std::vector<TReportExportFilter*> filters;
    if (report_->parent())
        for (QObject* child : report_->parent()->children())
            if (auto* filter = qobject_cast<TReportExportFilter*>(child))
                filters.push_back(filter);
    return filters;
}

void TReportPreview::Save() {
    TFileChoice choice;
    choice.Title = QStringLiteral("Guardar el informe");
    choice.DefaultExt = QStringLiteral(".vkp");
    choice.Filter = kPreparedFilter;
    const std::vector<TReportExportFilter*> filters = ExportFilters();
    for (const TReportExportFilter* filter : filters)
        choice.Filter += QLatin1Char('|') + ChooserFilter(*filter);
    const QString fileName = ChooseSaveFile(this, choice);
    if (fileName.isEmpty())
        return;
    const TBusyCursor busy;
    // The extension of the name decides the format, not the filter picked in the chooser. Case
    // does not matter, so list.PDF goes to a filter for pdf; the first match wins, and a name that
    // matches none is saved as a prepared report.
    const QString extension = QFileInfo(fileName).suffix();
    for (TReportExportFilter* filter : filters)
        if (extension.compare(filter->FileExtension(), Qt::CaseInsensitive) == 0)
            return report_->ExportTo(*filter, fileName);
    report_->SavePreparedReport(fileName);
}

// own_ is filled only once Load has been given a file; without it the report still holds its own
// title and pages.
TReportPreview::~TReportPreview() {
    if (!own_)
        return;
    report_->title_ = std::move(own_->Title);
    report_->pages_ = std::move(own_->Pages);
}

void TReportPreview::Load() {
    TFileChoice choice;
    choice.Title = QStringLiteral("Abrir un informe preparado");
    choice.Filter = kPreparedFilter + QStringLiteral("|Todos los ficheros|*.*");
    const QString fileName = ChooseOpenFile(this, choice);
    if (fileName.isEmpty())
        return;
    {
        const TBusyCursor busy;
        // Taken before the first load and kept through later ones, since by then the report holds
        // a file's pages and not its own.
        if (!own_)
            own_ = TPreparedReport{report_->Title(), report_->PreparedPages()};
        report_->LoadPreparedReport(fileName);
    }
    ShowTitle();
    // The position counts items of the old pages and might lie past the end of the new ones.
    found_ = {};
    page_ = PageCount() > 0 ? 0 : -1;
    PageView->Show(nullptr, zoom_, {}); // the old pages are gone
    Refresh();
}

void TReportPreview::Print() {
    PrintWithDialog(*report_);
}

void TReportPreview::ShowHelp() {
    Application()->ShowMessage(kHelp);
}

void TReportPreview::keyPressEvent(QKeyEvent* event) {
    bool taken = false;
    Guard(this, [&] {
        // Esc does not go through an action, so it closes the window even when the close button is
        // hidden. With a modifier held the key goes on to the form.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            Close();
            taken = true;
        }
    });
    if (!taken)
        TForm::keyPressEvent(event);
}

// A fit follows the scroll box's size.
bool TReportPreview::eventFilter(QObject* watched, QEvent* event) {
    Guard(this, [&] {
        if (watched != ScrollBox || event->type() != QEvent::Resize)
            return;
        // The fit is worked out afresh for the new size; at a fixed zoom the page is only placed
        // again.
        if (fit_ != TFit::None)
            SetZoomFactor(FitZoom(fit_));
        else
            PlacePage();
    });
    return TForm::eventFilter(watched, event);
}
