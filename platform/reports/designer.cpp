/*
 * Runs a modal editor over a private copy of a report's design and hands it back on acceptance.
 * Show functions fill the widgets from the copy; Apply and Changed handlers write widget values
 * into it and end in a redraw of the page view. The flag showing_ is raised while widgets are
 * being filled, so their change signals are not taken for edits. The band list's current row is
 * the selected band, and the page view holds the selected object. Changes to the list of bands or
 * objects rebuild the list or table first and select afterwards.
 */
#include "platform/reports/designer.h"

#include "base/exception.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/choosers.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/designchecks.h"
#include "platform/reports/designobjecttable.h"
#include "platform/reports/designpageview.h"
#include "platform/reports/designtextlists.h"
#include "platform/reports/designxml.h"
#include "platform/xml/xmldocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

#include <utility>

namespace {

// Sizes are in hundredths of a millimetre, with the sheet upright: A4 is 21000 x 29700, that is
// 210 x 297 mm.
struct PaperSize {
    const char* Name;
    int Width;
    int Height;
};

// The paper combo is filled in this order, so an index in the combo is an index here.
constexpr PaperSize kPaperSizes[] = {
    {"A4", 21000, 29700}, {"A5", 14800, 21000}, {"Carta", 21590, 27940}, {"Legal", 21590, 35560}};
// Added after the paper sizes, so its combo index equals the size of kPaperSizes; that index means
// that no listed size matches.
const QString kOtherSize = QStringLiteral("Otro");

// What each page edit holds, for the message that refuses it.
const char* const kPageEditNames[] = {
    "El ancho",           "El alto",           "El margen izquierdo",
    "El margen superior", "El margen derecho", "El margen inferior"};
// Indexes of pageEdits_; kPageEditNames, the labels of BuildPageSettings and the values of
// ShowPage and ApplyPage keep the same order and must change together.
enum { peWidth, peHeight, peLeft, peTop, peRight, peBottom };

// Both kind combos list these in order, and a chosen index is turned back into a kind through this
// array. ShowBand goes the other way with int(band->Kind()), so the order here has to match the
// numeric values of TBandKind.
constexpr TBandKind kKinds[] = {
    TBandKind::ReportTitle,  TBandKind::ReportSummary, TBandKind::PageHeader,
    TBandKind::PageFooter,   TBandKind::MasterHeader,  TBandKind::MasterData,
    TBandKind::MasterFooter, TBandKind::DetailHeader,  TBandKind::DetailData,
    TBandKind::DetailFooter, TBandKind::GroupHeader,   TBandKind::GroupFooter};

QComboBox* KindCombo() {
    auto* box = new QComboBox();
    for (const TBandKind kind : kKinds)
        box->addItem(BandKindName(kind));
    return box;
}

// A name of the prefix and the first number that no object or band of the design has.
QString FreeName(const TReportDesign& design, const QString& prefix) {
    // Bands and objects share one set of names, compared in upper case: with "Texto1" and "TEXTO2"
    // in use, the prefix "Texto" gives "Texto3". A number left free by a removal is used again.
    QSet<QString> used;
    for (const auto& band : design.Page().Bands()) {
        used.insert(band->Name.toUpper());
        for (const auto& object : band->Objects())
            used.insert(object->Name.toUpper());
    }
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name.toUpper()))
            return name;
    }
}

QString BandTitle(const TReportBand& band) {
    return BandKindName(band.Kind()) + QStringLiteral(": ") + band.Name;
}

// The report's design swapped for another while it lives.
class DesignSwap {
public:
    // The report's own design is copied in the initializer list, before the body overwrites it;
    // the destructor puts that copy back on every way out of the scope, exceptions included.
    DesignSwap(TfrReport& report, const TReportDesign& other)
        : report_(report), own_(report.Design()) {
        report_.Design() = other;
    }
    ~DesignSwap() { report_.Design() = own_; }
    DesignSwap(const DesignSwap&) = delete;
    DesignSwap& operator=(const DesignSwap&) = delete;

private:
    TfrReport& report_;
    TReportDesign own_;
};

} // namespace

// True only when Accept ended the dialog. On any other result the report keeps the design it had,
// since the edits were made to the designer's copy.
bool TfrReport::DesignReport() {
    TReportDesigner designer(*this);
    return designer.ShowModal() == mrOk;
}

// The report's XML text at opening is kept in original_, to be compared by Changed(). The build
// order matters: BuildEditor registers condition_ with the text lists, so BuildBands has to run
// before it.
TReportDesigner::TReportDesigner(TfrReport& report, QWidget* parent)
    : TForm(parent), report_(report), original_(report.SaveToXMLStream()) {
    copy_.Assign(report);
    SetCaption(QStringLiteral("Diseño de informe - ") + report.Title());
    resize(1280, 820);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildPageSettings());
    // Bands at the left; the object table beside the page above, the editor below them.
    auto* columns = new QSplitter(Qt::Horizontal);
    columns->addWidget(BuildBands());
    auto* right = new QSplitter(Qt::Vertical);
    auto* objectsAndPage = new QSplitter(Qt::Horizontal);
    objectsAndPage->addWidget(BuildObjects());
    objectsAndPage->addWidget(BuildPageView());
    objectsAndPage->setSizes({440, 600});
    right->addWidget(objectsAndPage);
    right->addWidget(BuildEditor());
    right->setSizes({480, 260});
    columns->addWidget(right);
    columns->setSizes({230, 1040});
    layout->addWidget(columns, 1);
    layout->addWidget(BuildButtons());

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { Guard(this, [this] { Cancel(); }); });

    // The view is given the address of the copy's design, not another copy, so a Refresh() is
    // enough to draw later edits. It is set before the first selection, which goes through the
    // view.
    view_->SetDesign(&copy_.Design());
    ShowPage();
    ShowBands();
    // A design with no bands starts with -1, which leaves the band editors disabled.
    SelectBand(copy_.Design().Page().Bands().empty() ? -1 : 0);
}

// The child widgets are deleted by the base class destructor, which runs after the members of this
// class, copy_ among them, are gone. Without the block, a signal sent during that deletion could
// run a handler that reads the destroyed copy.
TReportDesigner::~TReportDesigner() {
    // The parts go after the copy they show: nothing they say on the way may reach it.
    for (QObject* part : findChildren<QObject*>())
        part->blockSignals(true);
}

// The caption doubles as the object name, so changing a caption also changes the name by which the
// button can be found. The action runs inside Guard, which is where the exceptions of AddObject,
// LoadPicture and Accept arrive.
QPushButton* TReportDesigner::Button(const QString& caption, const std::function<void()>& action) {
    auto* button = new QPushButton(caption);
    button->setObjectName(caption);
    connect(button, &QPushButton::clicked, this, [this, action] { Guard(this, action); });
    return button;
}

// ---- Page settings ----

QWidget* TReportDesigner::BuildPageSettings() {
    auto* box = new QGroupBox(QStringLiteral("Página (mm)"));
    auto* row = new QHBoxLayout(box);
    paperSize_ = new QComboBox();
    for (const PaperSize& size : kPaperSizes)
        paperSize_->addItem(QString::fromUtf8(size.Name));
    paperSize_->addItem(kOtherSize);
    orientation_ = new QComboBox();
    paperSize_->setObjectName(QStringLiteral("Tamano"));
    orientation_->setObjectName(QStringLiteral("Orientacion"));
    orientation_->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    row->addWidget(new QLabel(QStringLiteral("Tamaño")));
    row->addWidget(paperSize_);
    const char* const labels[] = {"Ancho", "Alto", "Izquierdo", "Superior", "Derecho", "Inferior"};
    for (int i = 0; i < 6; ++i) {
        // The orientation goes between the two sizes and the four margins, hence the stop at the
        // first margin.
        if (i == peLeft) {
            row->addWidget(new QLabel(QStringLiteral("Orientación")));
            row->addWidget(orientation_);
            row->addWidget(new QLabel(QStringLiteral("Márgenes:")));
        }
        pageEdits_[i] = new QLineEdit();
        pageEdits_[i]->setObjectName(QString::fromUtf8(labels[i]));
        pageEdits_[i]->setMaximumWidth(70);
        row->addWidget(new QLabel(QString::fromUtf8(labels[i])));
        row->addWidget(pageEdits_[i]);
        const QString name = QString::fromUtf8(kPageEditNames[i]);
        // The signal comes on Enter or loss of focus, not at each key, so a half-typed number is
        // not applied. The text passed on becomes the start of a refusal, such as "El ancho de 20
        // mm deja la página sin espacio para imprimir."
        connect(pageEdits_[i], &QLineEdit::editingFinished, this, [this, i, name] {
            Guard(this, [this, i, name] {
                ApplyPage(name + QStringLiteral(" de ") + pageEdits_[i]->text().trimmed() +
                          QStringLiteral(" mm"));
            });
        });
    }
    row->addStretch(1);
    // The activated signal comes only from the user's choice, so the setCurrentIndex calls of
    // ShowPage do not lead back here.
    connect(paperSize_, &QComboBox::activated, this, [this](int index) {
        Guard(this, [this, index] {
            // "Otro" has no size of its own: choosing it leaves the width and height as they are.
            if (index >= int(std::size(kPaperSizes)))
                return;
            // The size goes through the edits because ApplyPage takes its values from them.
            pageEdits_[peWidth]->setText(MillimetreText(kPaperSizes[index].Width));
            pageEdits_[peHeight]->setText(MillimetreText(kPaperSizes[index].Height));
            ApplyPage(QStringLiteral("El tamaño ") + paperSize_->itemText(index));
        });
    });
    connect(orientation_, &QComboBox::activated, this, [this](int) {
        Guard(this, [this] {
            ApplyPage(QStringLiteral("La orientación ") + orientation_->currentText().toLower());
        });
    });
    return box;
}

// Rewrites the page widgets from the copy. It needs no showing_ flag: the signals connected to
// these widgets, editingFinished and activated, are not sent for changes made by code.
void TReportDesigner::ShowPage() {
    const TReportPage& page = copy_.Design().Page();
    const int values[] = {page.Width,     page.Height,      page.LeftMargin,
                          page.TopMargin, page.RightMargin, page.BottomMargin};
    for (int i = 0; i < 6; ++i)
        pageEdits_[i]->setText(MillimetreText(values[i]));
    orientation_->setCurrentIndex(page.Orientation == TPageOrientation::Portrait ? 0 : 1);
    // Starts at the last entry, "Otro", and moves to a paper size only when both sides match
    // exactly. 21000 x 29700 selects A4; 29700 x 21000 stays at "Otro", because turning the page
    // is the orientation's part.
    int size = paperSize_->count() - 1;
    for (int i = 0; i < int(std::size(kPaperSizes)); ++i)
        if (kPaperSizes[i].Width == page.Width && kPaperSizes[i].Height == page.Height)
            size = i;
    paperSize_->setCurrentIndex(size);
}

// All six edits are read and checked before the page is touched, so a refused value leaves the
// copy as it was and ShowPage puts the old values back in the widgets. The caller builds the
// edited text beforehand, so the message still names the refused value.
void TReportDesigner::ApplyPage(const QString& edited) {
    TReportPage& page = copy_.Design().Page();
    int values[6];
    try {
        for (int i = 0; i < 6; ++i)
            values[i] = MillimetreUnits(pageEdits_[i]->text());
    } catch (...) {
        ShowPage();
        throw;
    }
    const auto orientation = orientation_->currentIndex() == 0 ? TPageOrientation::Portrait
                                                               : TPageOrientation::Landscape;
    // Landscape prints across the sheet's height: A4 with side margins of 1000 leaves 29700 - 2000
    // = 27700 across. The margins are not turned with the sheet; left and right are always taken
    // from the printed width.
    const bool portrait = orientation == TPageOrientation::Portrait;
    const int printWidth = portrait ? values[peWidth] : values[peHeight];
    const int printHeight = portrait ? values[peHeight] : values[peWidth];
    // A remainder of exactly zero is refused too: a width of 21000 with side margins of 15000 and
    // 6000 leaves nothing.
    if (printWidth - values[peLeft] - values[peRight] <= 0 ||
        printHeight - values[peTop] - values[peBottom] <= 0) {
        ShowPage();
        throw Exception(edited + QStringLiteral(" deja la página sin espacio para imprimir."));
    }
    page.Width = values[peWidth];
    page.Height = values[peHeight];
    page.LeftMargin = values[peLeft];
    page.TopMargin = values[peTop];
    page.RightMargin = values[peRight];
    page.BottomMargin = values[peBottom];
    page.Orientation = orientation;
    // Shows the accepted values in their standard format and selects the paper size that a typed
    // width and height may now match.
    ShowPage();
    // The table works with the content width, which the new size, margins or orientation may have
    // changed.
    objects_->SetBand(Band(), ContentWidth());
    view_->Refresh();
}

// The width between the side margins, the limit handed to the object table and to the functions
// that place objects in a band. A print width of 21000 with side margins of 1000 gives 19000.
int TReportDesigner::ContentWidth() const {
    const TReportPage& page = copy_.Design().Page();
    return page.PrintWidth() - page.LeftMargin - page.RightMargin;
}

// ---- Bands ----

QWidget* TReportDesigner::BuildBands() {
    auto* panel = new QWidget();
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Bandas, en orden de impresión")));
    bands_ = new QListWidget();
    bands_->setObjectName(QStringLiteral("Bandas"));
    column->addWidget(bands_, 1);
    // ShowBands and SelectBand change the row themselves with showing_ raised; only a row change
    // from elsewhere, such as a click, needs a selection made here.
    connect(bands_, &QListWidget::currentRowChanged, this, [this](int row) {
        Guard(this, [this, row] {
            if (!showing_)
                SelectBand(row);
        });
    });

    auto* add = new QHBoxLayout();
    newKind_ = KindCombo();
    newKind_->setObjectName(QStringLiteral("TipoNuevaBanda"));
    add->addWidget(newKind_, 1);
    add->addWidget(Button(QStringLiteral("Añadir banda"),
                          [this] { AddBand(kKinds[newKind_->currentIndex()]); }));
    column->addLayout(add);
    auto* moves = new QHBoxLayout();
    moves->addWidget(Button(QStringLiteral("Quitar banda"), [this] { RemoveBand(); }));
    moves->addWidget(Button(QStringLiteral("Subir"), [this] { MoveBand(-1); }));
    moves->addWidget(Button(QStringLiteral("Bajar"), [this] { MoveBand(1); }));
    column->addLayout(moves);

    auto* form = new QFormLayout();
    bandName_ = new QLineEdit();
    bandKind_ = KindCombo();
    link_ = new QComboBox();
    // The blank first entry stands for a band with no data set, and is what ShowBand falls back to
    // at index 0.
    link_->addItem(QString());
    // The links on offer are the data sets that share the report's parent. A report without a
    // parent offers just the blank entry.
    if (report_.parent())
        for (QObject* child : report_.parent()->children())
            if (qobject_cast<TfrDBDataSet*>(child))
                link_->addItem(child->objectName());
    records_ = new QSpinBox();
    records_->setRange(0, kMaxRecordCount);
    condition_ = new QLineEdit();
    newPage_ = new QCheckBox(QStringLiteral("Nueva página después"));
    bandStretch_ = new QCheckBox(QStringLiteral("Estirar"));
    bandHeight_ = new QLineEdit();
    bandName_->setObjectName(QStringLiteral("NombreBanda"));
    link_->setObjectName(QStringLiteral("Enlace"));
    records_->setObjectName(QStringLiteral("Registros"));
    newPage_->setObjectName(QStringLiteral("NuevaPagina"));
    bandStretch_->setObjectName(QStringLiteral("EstirarBanda"));
    form->addRow(QStringLiteral("Nombre"), bandName_);
    form->addRow(QStringLiteral("Tipo"), bandKind_);
    form->addRow(QStringLiteral("Enlace"), link_);
    form->addRow(QStringLiteral("Registros fijos"), records_);
    form->addRow(QStringLiteral("Condición de grupo"), condition_);
    form->addRow(QStringLiteral("Alto (mm)"), bandHeight_);
    form->addRow(newPage_);
    form->addRow(bandStretch_);
    column->addLayout(form);

    // Applied when editing ends, so the trimming does not disturb the typing. A text that
    // CheckXmlText refuses throws before the name is assigned.
    connect(bandName_, &QLineEdit::editingFinished, this, [this] {
        ApplyBand([this](TReportBand& band) {
            CheckXmlText(bandName_->text());
            band.Name = bandName_->text().trimmed();
        });
    });
    connect(bandKind_, &QComboBox::currentIndexChanged, this, [this](int index) {
        ApplyBand([index](TReportBand& band) { band.SetKind(kKinds[index]); });
    });
    // The band keeps the data set's name rather than a pointer, so a name with no matching data
    // set can be kept.
    connect(link_, &QComboBox::currentIndexChanged, this, [this](int) {
        ApplyBand([this](TReportBand& band) { band.DataSet = link_->currentText(); });
    });
    connect(records_, &QSpinBox::valueChanged, this, [this](int value) {
        ApplyBand([value](TReportBand& band) { band.RecordCount = value; });
    });
    // Unlike the name, the condition is applied at each change of its text, including text
    // inserted by code. This signal is also sent by setText, which is why ShowBand needs showing_
    // raised.
    connect(condition_, &QLineEdit::textChanged, this, [this](const QString& text) {
        ApplyBand([text](TReportBand& band) {
            CheckXmlText(text);
            band.SetGroupCondition(text);
        });
    });
    connect(newPage_, &QCheckBox::toggled, this,
            [this](bool on) { ApplyBand([on](TReportBand& band) { band.SetNewPageAfter(on); }); });
    connect(bandStretch_, &QCheckBox::toggled, this,
            [this](bool on) { ApplyBand([on](TReportBand& band) { band.Stretch = on; }); });
    connect(bandHeight_, &QLineEdit::editingFinished, this, [this] {
        ApplyBand([this](TReportBand& band) {
            int height = band.Height;
            try {
                height = MillimetreUnits(bandHeight_->text());
            } catch (...) {
                bandHeight_->setText(MillimetreText(band.Height));
                throw;
            }
            // Heights below kMinObjectSide are raised to it, so 0 never becomes the band's height.
            band.Height = std::max(height, kMinObjectSide);
            // The offsets are zero because the objects are not being moved; the calls serve to fit
            // each one to the band's new height. The table rows are then refreshed to show any
            // changed measures.
            for (const auto& object : band.Objects()) {
                MoveInBand(*object, band, ContentWidth(), 0, 0);
                ResizeInBand(*object, band, ContentWidth(), 0, 0);
            }
            for (int row = 0; row < objects_->rowCount(); ++row)
                objects_->RefreshRow(row);
        });
    });
    return panel;
}

// The pointer belongs to the copy and ends with the band's removal. Adding or moving other bands
// leaves it valid, since the list holds owning pointers and not the bands themselves.
TReportBand* TReportDesigner::Band() const {
    const int band = CurrentBand();
    return band < 0 ? nullptr : copy_.Design().Page().Bands()[size_t(band)].get();
}

// The list widget can briefly have more rows than the design has bands, as in RemoveBand between
// the erase and ShowBands; a row past the end counts as no selection.
int TReportDesigner::CurrentBand() const {
    const int row = bands_->currentRow();
    return row < int(copy_.Design().Page().Bands().size()) ? row : -1;
}

// Clearing the list loses the current row, so callers follow with SelectBand. showing_ is a plain
// flag, not a counter: a function that lowers it must not be called from a stretch that still
// needs it raised.
void TReportDesigner::ShowBands() {
    showing_ = true;
    bands_->clear();
    for (const auto& band : copy_.Design().Page().Bands())
        bands_->addItem(BandTitle(*band));
    showing_ = false;
}

// Takes -1 or the index of an existing band. It and SelectObject call each other, and this ends
// because the row is set first: SelectObject then finds the band already current and only clears
// the object selection.
void TReportDesigner::SelectBand(int band) {
    showing_ = true;
    bands_->setCurrentRow(band);
    showing_ = false;
    ShowBand();
    objects_->SetBand(Band(), ContentWidth());
    SelectObject(band, -1);
}

// Without a band the editors are disabled and keep their last contents. With one, each setter may
// send a change signal, which ApplyBand ignores while showing_ is raised.
void TReportDesigner::ShowBand() {
    const TReportBand* band = Band();
    showing_ = true;
    for (QWidget* w :
         std::initializer_list<QWidget*>{bandName_, bandKind_, link_, records_, condition_,
                                         newPage_, bandStretch_, bandHeight_})
        w->setEnabled(band != nullptr);
    if (band) {
        bandName_->setText(band->Name);
        bandKind_->setCurrentIndex(int(band->Kind()));
        // The search ignores case, and a result of -1 becomes 0, the blank entry. For a band
        // linked to "Ventas" with no such entry, the blank text differs from the name, so the name
        // is appended and selected below.
        link_->setCurrentIndex(std::max(0, link_->findText(band->DataSet, Qt::MatchFixedString)));
        if (!band->DataSet.isEmpty() &&
            link_->currentText().compare(band->DataSet, Qt::CaseInsensitive)) {
            // A link the owner does not have is kept and shown as it is.
            link_->addItem(band->DataSet);
            link_->setCurrentIndex(link_->count() - 1);
        }
        records_->setValue(band->RecordCount);
        condition_->setText(band->GroupCondition());
        condition_->setEnabled(band->IsGroupBand());
        newPage_->setChecked(band->NewPageAfter());
        bandStretch_->setChecked(band->Stretch);
        bandHeight_->setText(MillimetreText(band->Height));
    }
    showing_ = false;
}

// Common path of the band editors: change the selected band, then renew what depends on it. If the
// change throws, the editors go back to the band's values and the exception goes on to Guard.
void TReportDesigner::ApplyBand(const std::function<void(TReportBand&)>& change) {
    Guard(this, [this, change] {
        TReportBand* band = Band();
        if (showing_ || !band)
            return;
        try {
            change(*band);
        } catch (...) {
            ShowBand(); // the editors show what the band kept
            throw;
        }
        // The name and the kind are both part of the title, and the kind also decides whether a
        // group condition can be edited.
        bands_->item(CurrentBand())->setText(BandTitle(*band));
        condition_->setEnabled(band->IsGroupBand());
        DesignEdited();
    });
}

void TReportDesigner::AddBand(TBandKind kind) {
    auto& bands = copy_.Design().Page().Bands();
    // With band 1 of three selected, the new one goes in at 2. With none selected, CurrentBand()
    // is -1 and this is 0, which below means the end and not the front.
    const int at = CurrentBand() + 1; // after the selected one, or last
    auto band = std::make_unique<TReportBand>();
    band->SetKind(kind);
    band->Name = FreeName(copy_.Design(), QStringLiteral("Banda"));
    // 10 mm, in hundredths of a millimetre.
    band->Height = 1000;
    bands.insert(bands.begin() + (at > 0 ? at : int(bands.size())), std::move(band));
    ShowBands();
    DesignEdited();
    // The size is read after the insertion, so size - 1 is the band just added at the end.
    SelectBand(at > 0 ? at : int(bands.size()) - 1);
}

// The selection stays at the same index, or steps back when the last band went: removing 2 of
// three selects 1. Removing the only band gives -1. SelectBand also gives the object table another
// band in place of the destroyed one.
void TReportDesigner::RemoveBand() {
    const int band = CurrentBand();
    if (band < 0)
        return;
    auto& bands = copy_.Design().Page().Bands();
    bands.erase(bands.begin() + band);
    ShowBands();
    DesignEdited();
    SelectBand(std::min(band, int(bands.size()) - 1));
}

// Exchanges the band with the one at the given distance and keeps it selected; a move past either
// end does nothing. Only the owning pointers are swapped, so the bands and their objects stay
// where they are in memory.
void TReportDesigner::MoveBand(int offset) {
    const int band = CurrentBand();
    auto& bands = copy_.Design().Page().Bands();
    const int to = band + offset;
    if (band < 0 || to < 0 || to >= int(bands.size()))
        return;
    std::swap(bands[size_t(band)], bands[size_t(to)]);
    ShowBands();
    DesignEdited();
    SelectBand(to);
}

// ---- Objects ----

QWidget* TReportDesigner::BuildObjects() {
    auto* panel = new QWidget();
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    objects_ = new TDesignObjectTable();
    objects_->setObjectName(QStringLiteral("Objetos"));
    column->addWidget(objects_, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(Button(QStringLiteral("Añadir texto"), [this] { AddObject(false); }));
    buttons->addWidget(Button(QStringLiteral("Añadir imagen"), [this] { AddObject(true); }));
    buttons->addWidget(Button(QStringLiteral("Duplicar"), [this] { DuplicateObject(); }));
    buttons->addWidget(Button(QStringLiteral("Quitar"), [this] { RemoveObject(); }));
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(objects_, &TDesignObjectTable::ObjectEdited, this,
            [this](int row) { Guard(this, [this, row] { ObjectChanged(row); }); });
    // Moving to another column of the same row is no new selection. The showing_ test leaves out
    // the cell that SelectObject sets itself.
    connect(objects_, &QTableWidget::currentCellChanged, this, [this](int row) {
        Guard(this, [this, row] {
            if (!showing_ && row != CurrentObject())
                SelectObject(CurrentBand(), row);
        });
    });
    return panel;
}

// Combines the current band with the view's selected index. The range is checked because that
// index can outlast its object: after the last of three is erased, the view may still say 2 while
// only 0 and 1 exist.
TReportObject* TReportDesigner::Object() const {
    const TReportBand* band = Band();
    const int object = view_->SelectedObject();
    if (!band || object < 0 || object >= int(band->Objects().size()))
        return nullptr;
    return band->Objects()[size_t(object)].get();
}

int TReportDesigner::CurrentObject() const {
    return Object() ? view_->SelectedObject() : -1;
}

// A change of band goes through SelectBand first, which already clears the object selection, so an
// object of -1 is then finished. The view is set before the table and the editor because Object()
// reads the selection from it.
void TReportDesigner::SelectObject(int band, int object) {
    if (band != CurrentBand()) {
        SelectBand(band);
        if (object < 0)
            return;
    }
    view_->SetSelection(band, object);
    // Scrolls the centre of the object into sight, with at least 100 pixels kept at the sides and
    // 60 above and below where the page allows it.
    if (object >= 0)
        scroll_->ensureVisible(view_->ObjectRect(band, object).center().x(),
                               view_->ObjectRect(band, object).center().y(), 100, 60);
    showing_ = true;
    // Keeps the column the user was in, or takes the first when there was none. For no object, the
    // cell -1, -1 clears the table's current cell.
    objects_->setCurrentCell(object, object < 0 ? -1 : std::max(0, objects_->currentColumn()));
    showing_ = false;
    ShowObject();
}

void TReportDesigner::ShowObject() {
    const TReportObject* object = Object();
    // The cast of a null pointer gives null, so with no selection both picture buttons are
    // disabled as well.
    const bool picture = dynamic_cast<const TfrPictureView*>(object) != nullptr;
    showing_ = true;
    editor_->setEnabled(object != nullptr);
    editor_->setPlainText(object ? object->Lines().join('\n') : QString());
    showing_ = false;
    loadPicture_->setEnabled(picture);
    clearPicture_->setEnabled(picture);
}

// An edit in the table may have changed the text, so the editor is filled again, but only if it is
// showing that row's object.
void TReportDesigner::ObjectChanged(int row) {
    if (row == CurrentObject())
        ShowObject();
    DesignEdited();
}

void TReportDesigner::AddObject(bool picture) {
    TReportBand* band = Band();
    if (!band)
        throw Exception(QStringLiteral("Seleccione primero la banda del nuevo objeto."));
    std::unique_ptr<TReportObject> object;
    if (picture)
        object = std::make_unique<TfrPictureView>();
    else
        object = std::make_unique<TReportText>();
    // A picture starts at 20 x 20 mm and a text at 50 x 5 mm; the call below, with no change of
    // size asked for, fits these to the band.
    object->Width = picture ? 2000 : 5000;
    object->Height = picture ? 2000 : 500;
    ResizeInBand(*object, *band, ContentWidth(), 0, 0);
    PlaceObject(std::move(object));
}

void TReportDesigner::DuplicateObject() {
    if (const TReportObject* object = Object()) {
        std::unique_ptr<TReportObject> copy = object->Clone();
        // The copy is shifted 5 mm to the right, within the limits of the band, so that it does
        // not simply cover the original.
        MoveInBand(*copy, *Band(), ContentWidth(), 500, 0);
        PlaceObject(std::move(copy));
    }
}

// A new object, named after its kind, goes last in the selected band and is selected.
void TReportDesigner::PlaceObject(std::unique_ptr<TReportObject> object) {
    TReportBand* band = Band();
    const bool picture = dynamic_cast<const TfrPictureView*>(object.get()) != nullptr;
    // Named before it joins the band. This also replaces the name that a duplicate brought from
    // its original, which would otherwise appear twice in the design.
    object->Name =
        FreeName(copy_.Design(), picture ? QStringLiteral("Imagen") : QStringLiteral("Texto"));
    band->Objects().push_back(std::move(object));
    // The table needs its new row before SelectObject can make it current.
    objects_->SetBand(band, ContentWidth());
    DesignEdited();
    SelectObject(CurrentBand(), int(band->Objects().size()) - 1);
}

// Erasing destroys the object, so the table is rebuilt at once. Nothing is selected afterwards,
// rather than the neighbour that took over the index.
void TReportDesigner::RemoveObject() {
    const int object = CurrentObject();
    if (object < 0)
        return;
    auto& objects = Band()->Objects();
    objects.erase(objects.begin() + object);
    objects_->SetBand(Band(), ContentWidth());
    DesignEdited();
    SelectObject(CurrentBand(), -1);
}

// ---- Text editor and pictures ----

QWidget* TReportDesigner::BuildEditor() {
    auto* panel = new QWidget();
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    editor_ = new QPlainTextEdit();
    editor_->setObjectName(QStringLiteral("Texto"));
    // Tab moves on to the next widget instead of putting a tab character in the text.
    editor_->setTabChangesFocus(true);
    row->addWidget(editor_, 3);
    auto* pictureButtons = new QVBoxLayout();
    loadPicture_ = Button(QStringLiteral("Cargar imagen..."), [this] { LoadPicture(); });
    clearPicture_ = Button(QStringLiteral("Quitar imagen"), [this] { ClearPicture(); });
    pictureButtons->addWidget(loadPicture_);
    pictureButtons->addWidget(clearPicture_);
    pictureButtons->addStretch(1);
    row->addLayout(pictureButtons);
    lists_ = new TDesignTextLists(report_);
    // The lists serve two editors: the object's text and the band's group condition.
    lists_->AddTarget(editor_);
    lists_->AddTarget(condition_);
    row->addWidget(lists_, 7);
    connect(editor_, &QPlainTextEdit::textChanged, this,
            [this] { Guard(this, [this] { EditorChanged(); }); });
    return panel;
}

// Writes the editor's text to the selected object at each change. The text is checked first, so a
// refused one never reaches the object.
void TReportDesigner::EditorChanged() {
    TReportObject* object = Object();
    if (showing_ || !object)
        return;
    const QString text = editor_->toPlainText();
    try {
        CheckXmlText(text); // the design's file could not carry it
    } catch (...) {
        showing_ = true; // the editor shows what the object kept
        editor_->setPlainText(object->Lines().join('\n'));
        showing_ = false;
        throw;
    }
    // The reverse of the join in ShowObject: "a\nb" becomes two lines. An emptied editor gives a
    // single empty line, not an empty list.
    object->Lines() = text.split('\n');
    objects_->RefreshRow(CurrentObject());
    DesignEdited();
}

// Does nothing for a text object or when the file dialog is cancelled; a file that cannot be
// loaded ends in an exception with its name.
void TReportDesigner::LoadPicture() {
    auto* picture = dynamic_cast<TfrPictureView*>(Object());
    if (!picture)
        return;
    TFileChoice choice;
    choice.Title = QStringLiteral("Cargar imagen");
    choice.Filter =
        QStringLiteral("Imágenes|*.png;*.jpg;*.jpeg;*.bmp;*.gif|Todos los ficheros|*.*");
    const QString file = ChooseOpenFile(this, choice);
    if (file.isEmpty())
        return;
    if (!picture->LoadPicture(file))
        throw Exception(QStringLiteral("El fichero «%1» no es una imagen.").arg(file));
    DesignEdited();
}

void TReportDesigner::ClearPicture() {
    if (auto* picture = dynamic_cast<TfrPictureView*>(Object())) {
        // Only the image goes; the object keeps its place and size in the band.
        picture->Picture = QImage();
        DesignEdited();
    }
}

// ---- Page view ----

QWidget* TReportDesigner::BuildPageView() {
    auto* panel = new QWidget();
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout();
    zoom_ = new QComboBox();
    zoom_->setObjectName(QStringLiteral("Zoom"));
    // Each entry carries its percentage as data, so the number is not read back from the shown
    // text.
    for (const int percent : {50, 75, 100, 150, 200})
        zoom_->addItem(QStringLiteral("%1 %").arg(percent), percent);
    zoom_->setCurrentIndex(1); // the width of an A4 page fits
    top->addWidget(new QLabel(QStringLiteral("Zoom")));
    top->addWidget(zoom_);
    top->addStretch(1);
    column->addLayout(top);
    view_ = new TDesignPageView();
    view_->setObjectName(QStringLiteral("Pagina"));
    scroll_ = new QScrollArea();
    scroll_->setWidget(view_);
    scroll_->setBackgroundRole(QPalette::Dark);
    column->addWidget(scroll_, 1);
    // The starting zoom is set by hand because the combo's signal is connected only afterwards.
    view_->SetZoom(zoom_->currentData().toInt());
    connect(zoom_, &QComboBox::currentIndexChanged, this,
            [this](int) { Guard(this, [this] { view_->SetZoom(zoom_->currentData().toInt()); }); });
    connect(view_, &TDesignPageView::SelectionChanged, this, [this](int band, int object) {
        Guard(this, [this, band, object] { SelectObject(band, object); });
    });
    // The view has already changed the design here. Refilling the table may lose its current cell,
    // so the view's selection is applied to it again.
    connect(view_, &TDesignPageView::DesignChanged, this, [this] {
        Guard(this, [this] {
            objects_->SetBand(Band(), ContentWidth());
            SelectObject(CurrentBand(), view_->SelectedObject());
            DesignEdited();
        });
    });
    return panel;
}

// Redraws the page. No flag records that something changed: Changed() finds that out by
// comparison.
void TReportDesigner::DesignEdited() {
    view_->Refresh();
}

// ---- Preview, accept and cancel ----

QWidget* TReportDesigner::BuildButtons() {
    auto* panel = new QWidget();
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(Button(QStringLiteral("Vista previa"), [this] { Preview(); }));
    row->addStretch(1);
    QPushButton* ok = Button(QStringLiteral("Aceptar"), [this] { Accept(); });
    // Keeps Enter, pressed in one of the edits, from pressing this button as an auto default and
    // ending the design.
    ok->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(Button(QStringLiteral("Cancelar"), [this] { Cancel(); }));
    return panel;
}

void TReportDesigner::Preview() {
    // The report itself is prepared, with the copy's design in place. The swap has to last until
    // the end of the function, so that the preview is also shown with that design.
    const DesignSwap swap(report_, copy_.Design());
    bool prepared = false;
    {
        // The inner block ends the busy cursor before the message or the preview appears.
        const TBusyCursor busy;
        prepared = report_.PrepareReport();
    }
    if (!prepared) {
        Application()->ShowMessage(report_.LastError());
        return;
    }
    report_.ShowPreparedReport();
}

// The report is written only after the whole copy has passed the check. Otherwise the faulty
// expression is selected and the exception leaves the modal result unset, so the designer stays
// open.
void TReportDesigner::Accept() {
    if (const auto problem = FindDesignProblem(copy_.Design())) {
        SelectBand(problem->Band);
        SelectObject(problem->Band, problem->Object);
        // An object of -1 means that the problem is in the band's group condition, so the focus
        // goes to its editor.
        if (problem->Object < 0)
            condition_->setFocus();
        throw Exception(problem->Message);
    }
    report_.Assign(copy_);
    SetModalResult(mrOk);
}

// Compares the copy's XML with the text taken at opening, so an edit that was undone by hand does
// not count as a change.
bool TReportDesigner::Changed() const {
    return copy_.SaveToXMLStream() != original_;
}

// The order of the tests matters: the question comes last, and only when nothing was agreed before
// and the design differs.
bool TReportDesigner::MayDiscard() {
    return discardAgreed_ || !Changed() ||
           Application()->Question(QStringLiteral("¿Descartar los cambios del diseño?"));
}

// The answer is remembered because setting mrCancel leads on to CloseQuery, which asks MayDiscard
// again; without discardAgreed_ the user would see the question twice.
void TReportDesigner::Cancel() {
    discardAgreed_ = MayDiscard();
    if (discardAgreed_)
        SetModalResult(mrCancel);
}

// Closing the window goes here too: it ends the modal loop with mrCancel.
bool TReportDesigner::CloseQuery() {
    // After Accept the result is mrOk, so no question is asked. When the window itself is closed,
    // Cancel has not run and the question comes from here.
    if (ModalResult() == mrCancel && !MayDiscard())
        return false;
    return TForm::CloseQuery();
}
