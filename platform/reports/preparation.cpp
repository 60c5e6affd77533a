/*
 * Turns a report design and its data into prepared pages, lists of items already placed in design
 * units. Run groups the bands into sections, opens the datasets, gives aggregate calls their
 * accumulators and then makes one pass, or two when the design mentions TOTALPAGES. A pass walks
 * the rows of the sections; a band is laid out, split or moved to a new page as the room demands,
 * and emitted at y_. Expressions use this object as their context, so names read the current row,
 * line and page, and totals depend on the order in which RunSection and RunDetail reset,
 * accumulate and print.
 */
#include "platform/reports/preparation.h"

#include "base/clock.h"
#include "base/datetime.h"
#include "base/trace.h"
#include "base/variants.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/fonts.h"
#include "platform/reports/functions.h"
#include "platform/reports/report.h"

#include <QFontMetricsF>

#include <cmath>

namespace {

// The preparation running on this thread, null when there is none. Run sets it and puts the
// earlier one back, so a preparation started from within another does not lose the outer one.
thread_local TReportPreparation* current = nullptr;

// Room between a text and the sides of its object.
constexpr int kTextPadding = 50;

// Aggregate calls get an accumulator in these bands alone; in any other band the call keeps slot
// -1 and AggregateValue raises.
bool IsAggregateOwner(TBandKind kind) {
    return kind == TBandKind::GroupFooter || kind == TBandKind::MasterFooter ||
           kind == TBandKind::DetailFooter || kind == TBandKind::PageFooter ||
           kind == TBandKind::ReportSummary;
}

QString Unquoted(const QString& name) {
    const QString t = name.trimmed();
    // The size test keeps a text that is a single quote from counting as both the opening and the
    // closing one.
    return t.size() >= 2 && t.startsWith('"') && t.endsWith('"') ? t.mid(1, t.size() - 2) : t;
}

// The dot that separates link and field, outside double quotes; -1 when none.
qsizetype LinkDot(const QString& text) {
    // In "A.B".Name the first dot lies between quotes and is passed over; the result is 5, the dot
    // after the closing quote.
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == '.' && !quoted)
            return i;
    }
    return -1;
}

bool MentionsTotalPages(const TReportDesign& design) {
    // A plain search of the lines, so the word in literal text matches too; that costs an extra
    // pass and changes nothing else.
    for (const auto& band : design.Page().Bands())
        for (const auto& object : band->Objects())
            for (const QString& line : object->Lines())
                if (line.contains(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive))
                    return true;
    return false;
}

} // namespace

// One master data band and the bands that hang on it.
struct TReportPreparation::Section {
    const TReportBand* Header = nullptr;
    std::vector<const TReportBand*> GroupHeaders; // outermost first
    std::vector<const TReportBand*> GroupFooters; // paired with the headers
    const TReportBand* Data = nullptr;
    const TReportBand* Footer = nullptr;
    const TReportBand* DetailHeader = nullptr;
    const TReportBand* DetailData = nullptr;
    const TReportBand* DetailFooter = nullptr;
};

// The running total of one aggregate call, found through the call's Slot. Count, Least and
// Greatest are kept up whatever the function is, and Reset clears the totals but leaves the four
// fields that say what is added up and for whom.
struct TReportPreparation::Accumulator {
    TAggregate Function = TAggregate::None;
    const TExprNode* Argument = nullptr; // none: COUNT of rows
    int Target = -1;                     // the data band whose rows it reads
    int Owner = -1;                      // the band that prints it
    double Sum = 0;
    int Count = 0;
    TReportValue Least;
    TReportValue Greatest;

    void Reset() {
        Sum = 0;
        Count = 0;
        Least = Greatest = TReportValue();
    }
};

// A font with its measurements, in design units because the font's pixel size is in those units.
// Cached by Font, so the metrics are not built again for each row.
struct TReportPreparation::FontInfo {
    std::shared_ptr<const QFont> Font;
    int Ascent = 0;
    int LineHeight = 0;
    qreal SpaceWidth = 0;
    std::unique_ptr<QFontMetricsF> Metrics;
};

struct TReportPreparation::LaidObject {
    std::shared_ptr<TReportObject> Copy;
    // Which object of its band (from 1); a text's lines continued on the next page keep it.
    int Index = 0;
    // A text's text before lay-out; a continuation leaves it to the first part.
    std::optional<QString> Value;
    // Measured from the top of the band; Emit adds the page position.
    int Top = 0;
    int Height = 0;
    // Set when the text outgrew its designed height. Only such objects make the band taller or
    // continue on another page.
    bool Stretching = false;
    const FontInfo* Font = nullptr;
    struct Line {
        QString Text;
        // X counts from the padded left side of the object and Y from its top, before vertical
        // alignment.
        int X = 0;
        int Y = 0;
        int Width = 0;
    };
    std::vector<Line> Lines;
};

struct TReportPreparation::LaidBand {
    const TReportBand* Band = nullptr;
    int Index = -1;
    // Which printing of the band in this pass, from 1; the parts of a band split over pages share
    // the number.
    int Printing = 0;
    int Height = 0;
    std::vector<LaidObject> Objects;
};

// The rows of a data band: its link's dataset, or a number of copies.
class TReportPreparation::Rows {
public:
    // With a dataset the count is ignored and reading starts at its first record, so creating this
    // object already moves the dataset.
    Rows(TDataSet* dataSet, int count) : dataSet_(dataSet), count_(dataSet ? 0 : count) {
        if (dataSet_)
            dataSet_->First();
    }
    bool Eof() const { return dataSet_ ? dataSet_->Eof() : index_ >= count_; }
    void Next() {
        if (dataSet_)
            dataSet_->Next();
        else
            ++index_;
    }
    // Mark and Back work as a pair: the bytes are a dataset bookmark or the index written as
    // digits, and go back to the object that gave them.
    QByteArray Mark() const {
        return dataSet_ ? dataSet_->GetBookmark() : QByteArray::number(index_);
    }
    void Back(const QByteArray& mark) {
        if (dataSet_)
            dataSet_->GotoBookmark(mark);
        else
            index_ = mark.toInt();
    }

private:
    TDataSet* dataSet_;
    int count_;
    int index_ = 0;
};

// The links' datasets with their controls disabled while the report reads them, and back on
// their records afterwards, however the preparation ends.
class TReportPreparation::LinkGuard {
public:
    void Add(TDataSet* dataSet) {
        // A dataset shared by several bands is noted once. The bookmark must be taken before any
        // Rows object moves the dataset, so the guard is filled while the links are opened.
        for (const Entry& entry : entries_)
            if (entry.DataSet == dataSet)
                return;
        entries_.push_back({dataSet, dataSet->GetBookmark(), false});
    }

    // A dataset that another one follows as its master must keep telling it that it moved.
    void DisableControls() {
        // Called after the last Add, since IsFollowed looks for followers among the entries
        // present.
        for (Entry& entry : entries_) {
            if (IsFollowed(entry.DataSet))
                continue;
            entry.DataSet->DisableControls();
            entry.Disabled = true;
        }
    }

    ~LinkGuard() {
        for (Entry& entry : entries_) {
            // An exception leaving a destructor would end the program, so a failed return to the
            // record is traced. The controls are enabled afterwards in either case, as each
            // DisableControls needs its counterpart.
            try {
                if (!entry.Mark.isEmpty() && entry.DataSet->BookmarkValid(entry.Mark))
                    entry.DataSet->GotoBookmark(entry.Mark);
            } catch (const std::exception& e) {
                Trace(tlError, QStringLiteral("Informe: no se puede volver al registro: %1")
                                   .arg(MessageOf(e)));
            }
            if (entry.Disabled)
                entry.DataSet->EnableControls();
        }
    }

private:
    struct Entry {
        TDataSet* DataSet;
        QByteArray Mark;
        bool Disabled;
    };

    bool IsFollowed(const TDataSet* master) const {
        for (const Entry& entry : entries_) {
            // Looks just at the datasets this report opened; a follower outside the report does
            // not count.
            const TDataSource* source = entry.DataSet->GetDataSource();
            if (source && source->DataSet() == master)
                return true;
        }
        return false;
    }

    std::vector<Entry> entries_;
};

TReportPreparation::TReportPreparation(TfrReport& report) : report_(report) {
    // A band's position in bands_ is the key used for datasets, expressions, printings and
    // accumulators. The pointers belong to the design, which must keep its bands while the
    // preparation lives.
    for (const auto& band : report_.Design().Page().Bands())
        bands_.push_back(band.get());
    expressions_.resize(bands_.size());
}

TReportPreparation::~TReportPreparation() = default;

TReportPreparation* TReportPreparation::Current() {
    return current;
}

// ---- Set-up ----

void TReportPreparation::BuildSections() {
    // Headers wait in pending until their data band arrives and completes the section. open is the
    // section that footers and detail bands attach to; it points into sections_, so it is set anew
    // after each push_back, which may move the elements.
    Section pending;
    Section* open = nullptr;
    for (const TReportBand* band : bands_) {
        switch (band->Kind()) {
        case TBandKind::ReportTitle:
            // Of several titles the first counts; the same goes for the summary, the page header
            // and the page footer.
            title_ = title_ ? title_ : band;
            break;
        case TBandKind::ReportSummary:
            summary_ = summary_ ? summary_ : band;
            break;
        case TBandKind::PageHeader:
            pageHeader_ = pageHeader_ ? pageHeader_ : band;
            break;
        case TBandKind::PageFooter:
            pageFooter_ = pageFooter_ ? pageFooter_ : band;
            break;
        case TBandKind::MasterHeader:
            // A new header ends the section before it, so footers and detail bands met before the
            // next data band attach to nothing.
            open = nullptr;
            pending.Header = band;
            break;
        case TBandKind::GroupHeader:
            open = nullptr;
            pending.GroupHeaders.push_back(band);
            break;
        case TBandKind::MasterData:
            pending.Data = band;
            sections_.push_back(pending);
            pending = Section();
            open = &sections_.back();
            break;
        case TBandKind::GroupFooter:
            if (open)
                open->GroupFooters.push_back(band);
            break;
        case TBandKind::MasterFooter:
            // A later master footer replaces an earlier one, whereas for the detail bands the
            // first is kept.
            if (open)
                open->Footer = band;
            break;
        case TBandKind::DetailHeader:
            if (open && !open->DetailHeader)
                open->DetailHeader = band;
            break;
        case TBandKind::DetailData:
            if (open && !open->DetailData)
                open->DetailData = band;
            break;
        case TBandKind::DetailFooter:
            if (open && !open->DetailFooter)
                open->DetailFooter = band;
            break;
        }
    }
    // The first footer after the data closes the innermost group.
    for (Section& section : sections_) {
        // Headers A, B (outermost first) with footers F1, F2 give F1 to B and F2 to A. A header
        // without a footer gets null, which Place and ResetOwned accept, and surplus footers are
        // dropped.
        std::vector<const TReportBand*> footers(section.GroupHeaders.size(), nullptr);
        for (size_t i = 0; i < section.GroupFooters.size() && i < footers.size(); ++i)
            footers[footers.size() - 1 - i] = section.GroupFooters[i];
        section.GroupFooters = footers;
    }
}

void TReportPreparation::OpenLinks() {
    // A null entry means the band has no dataset and repeats RecordCount times instead.
    bandDataSets_.assign(bands_.size(), nullptr);
    linkGuard_ = std::make_unique<LinkGuard>();
    for (size_t i = 0; i < bands_.size(); ++i) {
        const TReportBand* band = bands_[i];
        if (!band->IsDataBand() || band->DataSet.isEmpty())
            continue;
        TfrDBDataSet* link = report_.FindLink(band->DataSet);
        if (!link)
            throw EReportError(QStringLiteral("El enlace de datos «%1» de la banda «%2» no "
                                              "existe.")
                                   .arg(band->DataSet, band->Name));
        bandDataSets_[i] = link->OpenDataSet();
        if (bandDataSets_[i])
            linkGuard_->Add(bandDataSets_[i]);
    }
    // Comes after the loop because a dataset's followers may be opened later than the dataset
    // itself.
    linkGuard_->DisableControls();
}

int TReportPreparation::Index(const TReportBand* band) const {
    for (size_t i = 0; i < bands_.size(); ++i)
        if (bands_[i] == band)
            return int(i);
    return -1;
}

const TExpression& TReportPreparation::Expression(int band, const QString& text) {
    // Cached per band and not by text alone, because the nodes carry the accumulator slot: SUM(x)
    // in a group footer and in the summary needs two totals. The cached expression also keeps
    // alive the argument nodes that the accumulators point to.
    auto& expressions = expressions_[size_t(band)];
    auto found = expressions.find(text);
    if (found == expressions.end())
        found = expressions.insert(text, std::make_shared<TExpression>(text));
    return **found;
}

const std::vector<TTextPart>& TReportPreparation::Parts(const QString& line) {
    // The same lines come back for row after row, so each distinct text is split once per
    // preparation.
    auto found = parts_.find(line);
    if (found == parts_.end())
        found = parts_.insert(line, SplitText(line));
    return *found;
}

int TReportPreparation::DefaultTarget(int owner) const {
    const TReportBand* band = bands_[size_t(owner)];
    for (const Section& section : sections_) {
        const bool inGroups = std::find(section.GroupFooters.begin(), section.GroupFooters.end(),
                                        band) != section.GroupFooters.end();
        // A detail footer without a detail data band gives -1, which matches no band, so its total
        // stays empty.
        if (band == section.DetailFooter)
            return Index(section.DetailData);
        if (band == section.Footer || inGroups)
            return Index(section.Data);
    }
    // Page footer and summary: the first master data band.
    return sections_.empty() ? -1 : Index(sections_.front().Data);
}

void TReportPreparation::RegisterAggregate(const TExprNode& call, int owner) {
    Accumulator accumulator;
    accumulator.Function = call.Aggregate;
    accumulator.Owner = owner;
    accumulator.Target = DefaultTarget(owner);
    // values is the number of arguments left once a band name is taken off. SUM(x, Band2) goes
    // from 2 to 1; COUNT(Band2) goes from 1 to 0 and counts rows. In SUM(Band2) the single
    // argument is needed as the value, so it is not tried as a band.
    size_t values = call.Args.size();
    const size_t least = call.Aggregate == TAggregate::Count ? 0 : 1;
    // A last argument naming a data band chooses the rows.
    if (values > least && call.Args.back()->NodeType == TExprNode::Name) {
        for (size_t i = 0; i < bands_.size(); ++i)
            if (bands_[i]->IsDataBand() &&
                bands_[i]->Name.compare(call.Args.back()->Text, Qt::CaseInsensitive) == 0) {
                accumulator.Target = int(i);
                --values;
                break;
            }
    }
    if (values != least && !(call.Aggregate == TAggregate::Count && values == 1))
        throw EReportError(
            QStringLiteral("Número de argumentos erróneo en la función %1.").arg(call.Text));
    // COUNT with an argument counts the rows where it is not null; without one it counts them all.
    accumulator.Argument = values > 0 ? call.Args.front().get() : nullptr;
    // The slot is an index into accumulators_, so it holds when the vector grows.
    call.Slot = int(accumulators_.size());
    accumulators_.push_back(accumulator);
}

void TReportPreparation::RegisterAggregates() {
    // Reads the lines of the design before any handler has run. A call brought in by OnEnterRect
    // with a text the band's design does not have is therefore parsed without a slot and raises
    // when evaluated.
    for (size_t b = 0; b < bands_.size(); ++b) {
        if (!IsAggregateOwner(bands_[b]->Kind()))
            continue;
        // A text used twice in one band yields the same cached nodes; the slot test lets them
        // share a single accumulator instead of registering twice.
        for (const auto& object : bands_[b]->Objects())
            for (const QString& line : object->Lines())
                for (const TTextPart& part : Parts(line))
                    if (part.IsExpression)
                        for (const TExprNode* call : Expression(int(b), part.Text).Aggregates())
                            if (call->Slot < 0)
                                RegisterAggregate(*call, int(b));
    }
}

// ---- Passes and pages ----

std::vector<TPreparedPage> TReportPreparation::Run() {
    // BuildSections appends to sections_, so one object serves one Run.
    previous_ = current;
    current = this;
    // A destructor does the restoring so that it also happens when the preparation ends with an
    // exception.
    struct Restore {
        TReportPreparation* self;
        ~Restore() { current = self->previous_; }
    } restore{this};

    // Read once, so DATE and TIME are the same on every page and in both passes.
    const QDateTime now = CurrentDateTime();
    date_ = TReportValue::FromDate(DateTimeFromQDate(now.date()));
    time_ =
        TReportValue::FromField(TimeFromQTime(now.time()), TimeToStr(TimeFromQTime(now.time())));
    // The order matters: default targets are looked up in the sections, and the datasets must be
    // open before a pass reads them.
    BuildSections();
    OpenLinks();
    RegisterAggregates();
    if (MentionsTotalPages(report_.Design())) {
        // This pass is made for its page count alone; its pages are cleared by the next one. The
        // report's handlers run in both passes.
        RunPass(false);
        totalPages_ = int(pages_.size());
    }
    RunPass(true);
    return std::move(pages_);
}

void TReportPreparation::RunPass(bool finalPass) {
    // What a pass changes is put back here, so the second starts as the first did. The caches, the
    // slots and the date stay.
    report_.finalPass_ = finalPass;
    pages_.clear();
    printings_.assign(bands_.size(), 0);
    for (Accumulator& accumulator : accumulators_)
        accumulator.Reset();
    pageNumber_ = 0;
    pendingNewPage_ = false;
    currentLink_ = nullptr;
    currentLine_ = 0;
    if (report_.OnBeginDoc)
        report_.OnBeginDoc();
    // The first page is opened before any section, so a report without rows still has a page with
    // its title, headers, summary and footer.
    StartPage();
    for (const Section& section : sections_)
        RunSection(section);
    Place(summary_);
    FinishPage();
}

void TReportPreparation::StartPage() {
    // Tested before the number goes up: with a maximum of 3 the third page is made and the fourth
    // raises.
    if (pageNumber_ >= report_.MaxPages())
        throw EReportError(
            QStringLiteral("El informe supera el máximo de %1 páginas.").arg(report_.MaxPages()));
    ++pageNumber_;
    const TReportPage& page = report_.Design().Page();
    pages_.push_back({page.PrintWidth(), page.PrintHeight(), {}});
    y_ = page.TopMargin;
    // The page footer's totals start again with each page, so they cover the rows accumulated on
    // it.
    ResetOwned(pageFooter_);
    if (report_.OnBeginPage)
        report_.OnBeginPage(pageNumber_);
    // The title goes above the page header, on the first page only.
    if (pageNumber_ == 1)
        PlaceFixed(title_);
    PlaceFixed(pageHeader_);
    // Where the body begins. y_ > bodyTop_ later means that the page already holds something, so a
    // new page would give more room.
    bodyTop_ = y_;
}

void TReportPreparation::FinishPage() {
    if (!pageFooter_)
        return;
    // The footer goes to its fixed place however little of the page is used. It is laid out now,
    // not at the page's start, so that its totals include the page's rows.
    y_ = Bottom();
    PlaceFixed(pageFooter_);
}

void TReportPreparation::NewPage() {
    FinishPage();
    StartPage();
}

int TReportPreparation::Bottom() const {
    const TReportPage& page = report_.Design().Page();
    // The lowest point for body bands. A height of 29700, a margin of 1000 and a footer of 800
    // give 27900.
    return page.PrintHeight() - page.BottomMargin - (pageFooter_ ? pageFooter_->Height : 0);
}

// ---- Bands ----

void TReportPreparation::RunSection(const Section& section) {
    const int data = Index(section.Data);
    Rows rows(bandDataSets_[size_t(data)], section.Data->RecordCount);
    // Without rows the section prints nothing, neither header nor footer.
    if (rows.Eof())
        return;
    TfrDBDataSet* const outerLink = currentLink_;
    // From here unqualified field names read this band's dataset; the earlier link comes back at
    // the end.
    currentLink_ = report_.FindLink(section.Data->DataSet);
    int line = 0;
    currentLine_ = 0;
    // Reset before the first row and not after printing, so the totals remain readable when the
    // footer is placed.
    ResetOwned(section.Footer);
    Place(section.Header);
    std::vector<QString> values(section.GroupHeaders.size());
    // Prints the group headers of the first row and records the values that later rows are
    // compared with.
    OpenGroups(section, 0, values);
    for (;;) {
        currentLine_ = ++line;
        Place(section.Data);
        // Follows Place on purpose: if the row's band moved to a new page, the page footer's
        // totals were reset on the way, and the row counts on the page where it ended.
        Accumulate(section.Data);
        // Runs while the master is still on this row, since a detail dataset may follow it.
        RunDetail(section);
        // Whether a group ends is known only after moving to the next row, so the way back is
        // noted first.
        const QByteArray previous = rows.Mark();
        rows.Next();
        if (rows.Eof())
            break;
        const size_t level = ChangedLevel(section, values);
        if (level < values.size()) {
            // The footers print with the last row of their group.
            const QByteArray next = rows.Mark();
            // Fields in the group footers must show the group that ends, so the dataset steps back
            // to its last row and then forward again before the new headers print.
            rows.Back(previous);
            CloseGroups(section, level);
            rows.Back(next);
            OpenGroups(section, level, values);
        }
    }
    CloseGroups(section, 0);
    Place(section.Footer);
    currentLink_ = outerLink;
}

void TReportPreparation::RunDetail(const Section& section) {
    if (!section.DetailData)
        return;
    const int data = Index(section.DetailData);
    // Made anew for each master row, so the detail is read from its first record each time.
    Rows rows(bandDataSets_[size_t(data)], section.DetailData->RecordCount);
    if (rows.Eof())
        return;
    TfrDBDataSet* const outerLink = currentLink_;
    // LINE# counts detail rows from 1 in here; the master's number is put back for the footers and
    // rows that follow.
    const int outerLine = currentLine_;
    currentLink_ = report_.FindLink(section.DetailData->DataSet);
    int line = 0;
    ResetOwned(section.DetailFooter);
    Place(section.DetailHeader);
    for (; !rows.Eof(); rows.Next()) {
        currentLine_ = ++line;
        Place(section.DetailData);
        Accumulate(section.DetailData);
    }
    Place(section.DetailFooter);
    currentLink_ = outerLink;
    currentLine_ = outerLine;
}

QString TReportPreparation::GroupValue(const TReportBand* header) {
    // Groups are compared by printed text, so values that print alike belong together. An empty
    // condition gives the same empty text for each row, and such a group changes just when an
    // outer one does.
    const QString condition = StripBrackets(header->GroupCondition());
    if (condition.isEmpty())
        return QString();
    return Expression(Index(header), condition).Evaluate(*this).Print();
}

void TReportPreparation::OpenGroups(const Section& section, size_t level,
                                    std::vector<QString>& values) {
    for (size_t k = level; k < section.GroupHeaders.size(); ++k) {
        // The value is recorded and the footer's totals are cleared before the header prints and
        // before any row of the new group is accumulated.
        values[k] = GroupValue(section.GroupHeaders[k]);
        ResetOwned(section.GroupFooters[k]);
        Place(section.GroupHeaders[k]);
    }
}

void TReportPreparation::CloseGroups(const Section& section, size_t level) {
    // Innermost first. With three groups and level 1 the footers 2 and 1 are placed. Counting from
    // the size down and using k - 1 keeps the unsigned index from wrapping below zero.
    for (size_t k = section.GroupHeaders.size(); k > level; --k)
        Place(section.GroupFooters[k - 1]);
}

size_t TReportPreparation::ChangedLevel(const Section& section, std::vector<QString>& values) {
    // The outermost changed group decides. From values "ES", "Lugo" the row "ES", "Vigo" gives 1,
    // while "PT", "Lugo" gives 0 and reopens the inner group too, although its own value is the
    // same. No change gives the number of groups.
    for (size_t k = 0; k < section.GroupHeaders.size(); ++k)
        if (GroupValue(section.GroupHeaders[k]) != values[k])
            return k;
    return values.size();
}

void TReportPreparation::EndBand(const TReportBand* band) {
    if (report_.OnEndBand)
        report_.OnEndBand(band);
}

// Page bands: placed where the page puts them, clipped to the room there is.
void TReportPreparation::PlaceFixed(const TReportBand* band) {
    if (!band)
        return;
    // Does not break pages, because StartPage and FinishPage call it and Place would lead back to
    // them.
    LaidBand laid = LayOut(*band);
    // For the page footer y_ is Bottom(), so the room is the footer's designed height and a text
    // that stretches beyond it is clipped.
    const int room =
        report_.Design().Page().PrintHeight() - report_.Design().Page().BottomMargin - y_;
    if (laid.Height > room)
        Clip(laid, std::max(0, room));
    Emit(laid);
    EndBand(band);
}

void TReportPreparation::Place(const TReportBand* band) {
    if (!band)
        return;
    // The break asked for by an earlier band happens when another band really follows.
    if (pendingNewPage_) {
        pendingNewPage_ = false;
        NewPage();
    }
    LaidBand laid = LayOut(*band);
    // A band that fits on a fresh page is not split.
    if (laid.Height > Bottom() - y_ && y_ > bodyTop_ && laid.Height <= Bottom() - bodyTop_)
        NewPage();
    // Take y_ 25000, bodyTop_ 3000 and Bottom() 27900. A band of 4000 was moved whole by the test
    // above, as 24900 is free on a fresh page. One of 30000 comes here: it is split if a
    // stretching line fits in the 2900 left and otherwise starts a new page; where a fresh page
    // offers no split either, it is clipped to 24900.
    while (laid.Height > Bottom() - y_) {
        const int room = Bottom() - y_;
        if (CanSplit(laid, room)) {
            LaidBand rest = SplitOff(laid, room);
            Emit(laid);
            NewPage();
            laid = std::move(rest);
        } else if (y_ > bodyTop_) {
            NewPage();
        } else {
            Clip(laid, std::max(0, room));
        }
    }
    Emit(laid);
    // Told once per printing, after the last part, even if the band was split over several pages.
    EndBand(band);
    if (band->NewPageAfter())
        pendingNewPage_ = true; // never an empty last page
}

// ---- Layout ----

TReportPreparation::LaidBand TReportPreparation::LayOut(const TReportBand& band) {
    LaidBand laid;
    laid.Band = &band;
    laid.Index = Index(&band);
    laid.Printing = ++printings_[size_t(laid.Index)];
    laid.Height = band.Height;
    for (const auto& object : band.Objects()) {
        LaidObject lo;
        lo.Index = int(laid.Objects.size()) + 1;
        // Handlers work on a copy, so what they change holds for this printing and the design
        // stays as it was. Position and height are read after the handler to pick up its changes.
        lo.Copy = object->Clone();
        if (report_.OnEnterRect)
            report_.OnEnterRect(lo.Copy->Lines(), lo.Copy.get());
        lo.Top = lo.Copy->Top;
        lo.Height = lo.Copy->Height;
        if (dynamic_cast<TReportText*>(lo.Copy.get()))
            LayOutText(lo, band, laid.Index);
        else
            ResolvePicture(lo);
        // A text at 100 that grew to 900 makes a band of 600 grow to 1000. Objects that did not
        // stretch leave the height alone, even if they stick out.
        if (lo.Stretching)
            laid.Height = std::max(laid.Height, lo.Top + lo.Height);
        laid.Objects.push_back(std::move(lo));
    }
    return laid;
}

QString TReportPreparation::Expand(int band, const QString& line) {
    // Expressions are evaluated at this moment, so the text takes the values of the current row,
    // line and page.
    QString out;
    for (const TTextPart& part : Parts(line))
        out += part.IsExpression ? Expression(band, part.Text).Evaluate(*this).Print() : part.Text;
    return out;
}

const TReportPreparation::FontInfo& TReportPreparation::Font(const TReportText& text) {
    // Bold 10 point gives "DejaVu Sans/10b-". The family is the one the design names, before any
    // replacement.
    const QString key = text.FontFamily + QLatin1Char('/') + QString::number(text.FontSize) +
                        (text.Bold ? QLatin1Char('b') : QLatin1Char('-')) +
                        (text.Italic ? QLatin1Char('i') : QLatin1Char('-'));
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        auto info = std::make_shared<FontInfo>();
        info->Font = std::make_shared<const QFont>(
            ReportFont(text.FontFamily, text.FontSize, text.Bold, text.Italic));
        info->Metrics = std::make_unique<QFontMetricsF>(*info->Font);
        info->Ascent = int(std::lround(info->Metrics->ascent()));
        // Rounded up so that lines stacked at whole units do not overlap.
        info->LineHeight = int(std::ceil(info->Metrics->lineSpacing()));
        info->SpaceWidth = info->Metrics->horizontalAdvance(QLatin1Char(' '));
        found = fonts_.insert(key, info);
    }
    // The reference is to the shared object and not to the map's entry, so the pointer kept in a
    // LaidObject survives later insertions.
    return **found;
}

namespace {

struct MeasuredLine {
    QString Text;
    qreal Width = 0;
};

// A paragraph that fits (or does not wrap) is one line. Otherwise greedy breaking at
// blanks, which are kept; a word wider than the line is broken between characters. Widths
// add up because kerning is off.
std::vector<MeasuredLine> BreakParagraph(const QString& paragraph, const QFontMetricsF& metrics,
                                         qreal spaceWidth, qreal width, bool wrap) {
    const qreal whole = metrics.horizontalAdvance(paragraph);
    if (!wrap || whole <= width)
        return {{paragraph, whole}};
    std::vector<MeasuredLine> lines;
    MeasuredLine line;
    bool started = false;
    // With width 100, a blank of 5 and words of 40, 50 and 30, the first two make 95 and share a
    // line; adding the third would make 130, so it starts the next. Runs of blanks give empty
    // words and are rebuilt on joining, but the blank at which a line breaks is left out.
    for (const QString& word : paragraph.split(QLatin1Char(' '))) {
        const qreal wordWidth = metrics.horizontalAdvance(word);
        if (started && line.Width + spaceWidth + wordWidth <= width) {
            line.Text += QLatin1Char(' ') + word;
            line.Width += spaceWidth + wordWidth;
            continue;
        }
        if (started)
            lines.push_back(line);
        started = true;
        line = MeasuredLine();
        // Built character by character, so a long word fills line after line. The test for an
        // empty line lets a character wider than the width stand alone; otherwise empty lines
        // would be pushed.
        for (const QChar c : word) {
            const qreal charWidth = metrics.horizontalAdvance(c);
            if (!line.Text.isEmpty() && line.Width + charWidth > width) {
                lines.push_back(line);
                line = MeasuredLine();
            }
            line.Text += c;
            line.Width += charWidth;
        }
    }
    lines.push_back(line);
    return lines;
}

} // namespace

void TReportPreparation::LayOutText(LaidObject& object, const TReportBand& band, int bandIndex) {
    const auto& text = static_cast<const TReportText&>(*object.Copy);
    const FontInfo& font = Font(text);
    object.Font = &font;
    // A text 5000 wide has 4900 for its lines, and one narrower than the two paddings has 0.
    const qreal width = std::max(0, text.Width - 2 * kTextPadding);
    QStringList expanded;
    for (const QString& line : text.Lines())
        expanded << Expand(bandIndex, line);
    // Kept whole, before breaking and removal of carriage returns, so that Emit can compare it
    // with what is drawn. A line break inside an expression's value starts a new paragraph.
    object.Value = expanded.join(QLatin1Char('\n'));
    const QStringList paragraphs = object.Value->split(QLatin1Char('\n'));
    int y = 0;
    for (const QString& paragraph : paragraphs) {
        const QString clean = QString(paragraph).remove(QLatin1Char('\r'));
        for (const MeasuredLine& line :
             BreakParagraph(clean, *font.Metrics, font.SpaceWidth, width, text.WordWrap)) {
            // In a width of 4900 a line of 1000 gets X 3900 when right aligned and 1950 when
            // centred.
            LaidObject::Line laid{line.Text, 0, y, int(std::ceil(line.Width))};
            if (text.HAlign == THAlign::Right)
                laid.X = int(width) - laid.Width;
            else if (text.HAlign == THAlign::Center)
                laid.X = (int(width) - laid.Width) / 2;
            object.Lines.push_back(laid);
            y += font.LineHeight;
        }
    }
    // A stretching text in a stretching band grows to hold every line.
    if (text.Stretch && band.Stretch && y > object.Height) {
        // Without this growth the height stays as designed, and Emit leaves out the lines that
        // start below it.
        object.Height = y;
        object.Stretching = true;
    }
}

void TReportPreparation::ResolvePicture(LaidObject& object) {
    // LayOut sends here each object that is not a text, so the cast needs the remaining objects to
    // be picture views.
    auto& view = static_cast<TfrPictureView&>(*object.Copy);
    const QString source = view.Lines().join(QLatin1Char('\n')).trimmed();
    // A view with a bar code symbol, or without text, is drawn from what it already holds.
    if (source.isEmpty() || view.Symbol)
        return;
    TfrDBDataSet* link = nullptr;
    TField* field = nullptr;
    const auto parts = SplitText(source);
    if (parts.size() == 1 && parts[0].IsExpression && FindField(parts[0].Text, link, field)) {
        // The image goes into this printing's copy. If the field's bytes cannot be read as an
        // image, the picture stored in the design remains.
        QImage image;
        if (image.loadFromData(field->AsBytes()))
            view.Picture = image;
        return;
    }
    // The same picture comes by for each row, so it is traced once per name.
    if (!tracedPictures_.contains(view.Name)) {
        tracedPictures_.insert(view.Name);
        Trace(tlWarning, QStringLiteral("La imagen «%1» del informe no reconoce su texto «%2»; "
                                        "se muestra la imagen guardada")
                             .arg(view.Name, source));
    }
}

bool TReportPreparation::CanSplit(const LaidBand& band, int room) {
    // Splitting pays off when at least one stretching line fits whole and at least one does not.
    // With none fitting, the first part would hold no text; with none left over, there would be
    // nothing to carry on.
    bool fits = false;
    bool left = false;
    for (const LaidObject& object : band.Objects) {
        if (!object.Stretching)
            continue;
        for (const LaidObject::Line& line : object.Lines) {
            const bool inRoom = object.Top + line.Y + object.Font->LineHeight <= room;
            fits = fits || inRoom;
            left = left || !inRoom;
        }
    }
    return fits && left;
}

// The band keeps what fits in the room; the stretching texts' other lines go on in the rest.
TReportPreparation::LaidBand TReportPreparation::SplitOff(LaidBand& band, int room) {
    LaidBand rest;
    rest.Band = band.Band;
    rest.Index = band.Index;
    rest.Printing = band.Printing;
    for (LaidObject& object : band.Objects) {
        if (!object.Stretching)
            continue;
        const int lineHeight = object.Font->LineHeight;
        // Lines are in order of Y, so all that follow the first one beyond the room are beyond it
        // too. With room 1000, top 100 and lines of 400 at 0, 400 and 800, the ends are 500, 900
        // and 1300, and the third moves.
        auto first = std::find_if(object.Lines.begin(), object.Lines.end(), [&](const auto& l) {
            return object.Top + l.Y + lineHeight > room;
        });
        if (first == object.Lines.end())
            continue;
        LaidObject moved;
        // The copy is shared, so fill and frame are drawn around both parts and the handler is not
        // called again.
        moved.Copy = object.Copy;
        moved.Index = object.Index;
        moved.Font = object.Font;
        moved.Stretching = true;
        // The moved lines start at the top of the rest: a first line at 800 goes to 0, and the
        // object's Top stays 0.
        const int shift = first->Y;
        for (auto it = first; it != object.Lines.end(); ++it)
            moved.Lines.push_back({it->Text, it->X, it->Y - shift, it->Width});
        moved.Height = int(moved.Lines.size()) * lineHeight;
        object.Lines.erase(first, object.Lines.end());
        // Reaches down to the cut, so that the frame closes at the end of the room.
        object.Height = room - object.Top;
        rest.Height = std::max(rest.Height, moved.Height);
        rest.Objects.push_back(std::move(moved));
    }
    band.Height = room;
    return rest;
}

void TReportPreparation::Clip(LaidBand& band, int room) {
    Trace(tlWarning, QStringLiteral("La banda «%1» del informe no cabe en la página y se recorta")
                         .arg(band.Band->Name));
    band.Height = room;
    // An object that begins below the room gets height 0, and its lines are then left out by Emit.
    for (LaidObject& object : band.Objects)
        object.Height = std::max(0, std::min(object.Height, room - object.Top));
}

void TReportPreparation::Emit(const LaidBand& band) {
    TPreparedPage& page = pages_.back();
    const int left = report_.Design().Page().LeftMargin;
    int objectIndex = 0;
    // Stamps the item with its band, printing and object; objectIndex is captured by reference and
    // follows the loop below.
    auto add = [&](TPreparedItem item) {
        item.Band = band.Index;
        item.BandKind = band.Band->Kind();
        item.Printing = band.Printing;
        item.Object = objectIndex;
        page.Items.push_back(std::move(item));
    };
    for (const LaidObject& object : band.Objects) {
        objectIndex = object.Index;
        const TReportObject& copy = *object.Copy;
        const QRect rect(left + copy.Left, y_ + object.Top, copy.Width, object.Height);
        // Fill, content and frame are added in this order, so the frame ends up over the content
        // and the fill beneath it.
        if (copy.FillColor.isValid())
            add({TItemKind::Fill, rect, -1, 0, {}, {}, 0, copy.FillColor, 0, 0, {}, {}});
        if (const auto* text = dynamic_cast<const TReportText*>(&copy)) {
            const int lineHeight = object.Font->LineHeight;
            // A line that starts inside its object is shown whole.
            int shown = 0;
            // With height 900 and lines of 400, those at 0, 400 and 800 are shown and one at 1200
            // is not.
            while (shown < int(object.Lines.size()) &&
                   object.Lines[size_t(shown)].Y < object.Height)
                ++shown;
            // Height 1000 with two lines of 400 leaves 200: the lines move down 200 at the bottom
            // or 100 in the centre. When the last line hangs over, nothing is free.
            const int free = std::max(0, object.Height - shown * lineHeight);
            const int offset = text->VAlign == TVAlign::Bottom   ? free
                               : text->VAlign == TVAlign::Center ? free / 2
                                                                 : 0;
            // An index and not a reference, because adding items may move the page's storage.
            const size_t first = page.Items.size();
            QStringList shownLines;
            for (int i = 0; i < shown; ++i) {
                const LaidObject::Line& line = object.Lines[size_t(i)];
                shownLines << line.Text;
                add({TItemKind::Text,
                     QRect(rect.left() + kTextPadding + line.X, rect.top() + offset + line.Y,
                           line.Width, lineHeight),
                     -1,
                     0,
                     line.Text,
                     object.Font->Font,
                     object.Font->Ascent,
                     text->Color,
                     0,
                     0,
                     {},
                     {}});
            }
            // The full text goes with the first line's item when the lines drawn do not spell it
            // out, as after wrapping, cutting or a removed carriage return.
            if (shown > 0 && object.Value && shownLines.join(QLatin1Char('\n')) != *object.Value)
                page.Items[first].Value = object.Value;
        } else if (const auto* picture = dynamic_cast<const TfrPictureView*>(&copy)) {
            if (picture->Symbol)
                add({TItemKind::BarCode, rect, -1, 0, {}, {}, 0, {}, 0, 0, {}, picture->Symbol});
            else if (!picture->Picture.isNull())
                add({TItemKind::Picture, rect, -1, 0, {}, {}, 0, {}, 0, 0, picture->Picture, {}});
        }
        if (copy.FrameSides != fsNone)
            add({TItemKind::Frame,
                 rect,
                 -1,
                 0,
                 {},
                 {},
                 0,
                 Qt::black,
                 copy.FrameSides,
                 copy.FrameWidth,
                 {},
                 {}});
    }
    // The next band starts where this one ends.
    y_ += band.Height;
}

// ---- Totals ----

void TReportPreparation::ResetOwned(const TReportBand* owner) {
    // Groups may lack a footer, so null is accepted.
    if (!owner)
        return;
    const int index = Index(owner);
    for (Accumulator& accumulator : accumulators_)
        if (accumulator.Owner == index)
            accumulator.Reset();
}

void TReportPreparation::Accumulate(const TReportBand* dataBand) {
    const int index = Index(dataBand);
    for (Accumulator& a : accumulators_) {
        // The target is the band whose rows are read, not the band that prints the total.
        if (a.Target != index)
            continue;
        if (!a.Argument) {
            ++a.Count;
            continue;
        }
        // Evaluated on the current row, so this must run before the rows move on and while the
        // band's link is current.
        const TReportValue value = EvaluateNode(*a.Argument, *this);
        if (value.IsNull())
            continue; // nulls are skipped
        ++a.Count;
        if (a.Function == TAggregate::Sum || a.Function == TAggregate::Avg)
            a.Sum += value.AsNumber();
        // A null Least or Greatest means no value yet. The values 3, null and 5 leave Count 2, Sum
        // 8, Least 3 and Greatest 5, and so an average of 4.
        if (a.Least.IsNull() || value.Compare(a.Least) < 0)
            a.Least = value;
        if (a.Greatest.IsNull() || value.Compare(a.Greatest) > 0)
            a.Greatest = value;
    }
}

// ---- Expression context ----

TReportValue TReportPreparation::AggregateValue(const TExprNode& call) {
    // No slot was given when the call stands in a band that cannot own totals or was parsed by
    // EvaluateText.
    if (call.Slot < 0 || call.Slot >= int(accumulators_.size()))
        throw EReportError(QStringLiteral("La función %1 sólo puede usarse en un pie de grupo, "
                                          "de banda o de página o en el resumen.")
                               .arg(call.Text));
    const Accumulator& a = accumulators_[size_t(call.Slot)];
    switch (a.Function) {
    case TAggregate::Sum:
        // Without values a sum or a count gives 0, while the average, the minimum and the maximum
        // give null; testing the count also avoids dividing by zero.
        return TReportValue::FromNumber(a.Sum);
    case TAggregate::Count:
        return TReportValue::FromNumber(a.Count);
    case TAggregate::Avg:
        return a.Count ? TReportValue::FromNumber(a.Sum / a.Count) : TReportValue();
    case TAggregate::Min:
        return a.Least;
    case TAggregate::Max:
        return a.Greatest;
    case TAggregate::None:
        break;
    }
    return TReportValue();
}

TReportValue TReportPreparation::NameValue(const QString& name) {
    // The order is a precedence: these variables hide fields of the same name, and fields hide
    // names the handler would answer. Case does not matter for the variables.
    const auto is = [&](const char* variable) {
        return name.compare(QLatin1String(variable), Qt::CaseInsensitive) == 0;
    };
    if (is("PAGE#"))
        return TReportValue::FromNumber(pageNumber_);
    if (is("TOTALPAGES"))
        return TReportValue::FromNumber(totalPages_);
    if (is("LINE#"))
        return TReportValue::FromNumber(currentLine_);
    if (is("DATE"))
        return date_;
    if (is("TIME"))
        return time_;
    TfrDBDataSet* link = nullptr;
    TField* field = nullptr;
    if (FindField(name, link, field))
        return TReportValue::FromField(field->Value(), field->DisplayText());
    QVariant value;
    if (report_.OnGetValue)
        report_.OnGetValue(name, value);
    // A handler that leaves the variant empty has not answered, and the name counts as unknown.
    if (!VarIsEmpty(value))
        return TReportValue::FromVariant(value);
    throw EReportError(QStringLiteral("Nombre desconocido en el informe: «%1».").arg(name));
}

bool TReportPreparation::LibraryCall(const QString& name, const QStringList& argumentTexts,
                                     TReportValue& result) {
    for (TfrFunctionLibrary* library : RegisteredFunctionLibraries()) {
        // The first registered library that has the name answers, and later ones are not asked.
        const int number = library->IndexOf(name);
        if (number < 0)
            continue;
        QVariant value;
        // value(i) gives an empty text for an argument that was not written; a fourth argument and
        // those after it are not passed.
        library->Evaluate(number, argumentTexts.value(0), argumentTexts.value(1),
                          argumentTexts.value(2), value);
        result = TReportValue::FromVariant(value);
        return true;
    }
    return false;
}

TReportValue TReportPreparation::EvaluateText(const QString& text) {
    // Parsed afresh each time and outside the band caches, so an aggregate call in the text has no
    // slot and raises.
    return TExpression(text).Evaluate(*this);
}

bool TReportPreparation::FindField(const QString& text, TfrDBDataSet*& link, TField*& field) const {
    // The cache holds how the text divides into link and field, not the field found, since that
    // depends on the current link.
    auto found = fieldNames_.find(text);
    if (found == fieldNames_.end()) {
        const QString name = text.trimmed();
        const qsizetype dot = LinkDot(name);
        FieldName parsed;
        parsed.Qualified = dot >= 0;
        parsed.Link = parsed.Qualified ? report_.FindLink(Unquoted(name.left(dot))) : nullptr;
        // Clientes."Razón.Social" divides at position 8 into the link Clientes and the field
        // Razón.Social, because the second dot is quoted.
        parsed.Field = Unquoted(parsed.Qualified ? name.mid(dot + 1) : name);
        found = fieldNames_.insert(text, parsed);
    }
    // A name without a link is resolved at each call, so the same text reads the master in a
    // master band and the detail in a detail band. A qualified name whose link is unknown leaves
    // link null and is not found.
    link = found->Qualified ? found->Link : currentLink_;
    field = nullptr;
    const TDataSource* source = link ? link->DataSource() : nullptr;
    const TDataSet* dataSet = source ? source->DataSet() : nullptr;
    // A closed or missing dataset counts as not found and raises nothing, so NameValue can still
    // ask the handler.
    if (!dataSet || !dataSet->Active())
        return false;
    field = dataSet->FindField(found->Field);
    return field != nullptr;
}
