/*
 * Takes a report from its design to prepared pages, and from those to the screen, a printer or a
 * file. PrepareReport has a TReportPreparation turn design_ into pages_, and drawing, printing and
 * saving then read pages_ alone. LoadPreparedReport fills pages_ without going through the design.
 * Replacing design_ leaves pages_ as they were, so a new design shows only after another
 * PrepareReport. The function libraries get no report passed in: they reach the running one
 * through TReportPreparation::Current().
 */
#include "platform/reports/report.h"

#include "base/trace.h"
#include "platform/reports/barcodes.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/designxml.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/functions.h"
#include "platform/reports/pageranges.h"
#include "platform/reports/preparation.h"
#include "platform/reports/preparedfile.h"
#include "platform/reports/preview.h"
#include "platform/reports/printers.h"

#include <QFile>
#include <QPainter>

TfrReport::TfrReport(QObject* owner) : QObject(owner) {}

TfrReport::~TfrReport() = default;

void TfrReport::Assign(const TfrReport& other) {
    design_ = other.design_;
}

void TfrReport::LoadFromXMLStream(const QString& text) {
    // ReadDesign finishes before the assignment, so an exception from it leaves design_ untouched.
    design_ = ReadDesign(text);
}

QString TfrReport::SaveToXMLStream() const {
    return WriteDesign(design_);
}

bool TfrReport::PrepareReport() {
    // The old pages go first: after a failure the report has no pages, rather than those of an
    // earlier run.
    pages_.clear();
    lastError_.clear();
    try {
        TReportPreparation preparation(*this);
        pages_ = preparation.Run();
        return true;
    } catch (const EReportError& e) {
        lastError_ = e.Message();
        Trace(tlError, QStringLiteral("Error al preparar el informe: ") + lastError_);
        return false;
    }
}

void TfrReport::DrawPreparedPage(int index, QPainter& painter) const {
    // at() checks the index; a negative one becomes a huge size_t and raises std::out_of_range
    // too.
    DrawPage(pages_.at(size_t(index)), painter);
}

void TfrReport::SavePreparedReport(const QString& fileName) const {
    WritePreparedReport({title_, pages_}, fileName);
}

void TfrReport::LoadPreparedReport(const QString& fileName) {
    // Read into a local first, so that a refused file changes neither the title nor the pages.
    TPreparedReport report = ReadPreparedReport(fileName);
    title_ = report.Title;
    pages_ = std::move(report.Pages);
}

void TfrReport::ExportTo(TReportExportFilter& filter, const QString& fileName) const {
    filter.Export(*this, fileName);
}

TfrDBDataSet* TfrReport::FindLink(const QString& name) const {
    if (!parent())
        return nullptr;
    for (QObject* child : parent()->children()) {
        auto* link = qobject_cast<TfrDBDataSet*>(child);
        if (link && link->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return link;
    }
    return nullptr;
}

// ---- What the libraries and the picture objects reach through the preparation ----

QVariant TfrFunctionLibrary::EvaluateArgument(const QString& text) {
    TReportPreparation* preparation = TReportPreparation::Current();
    if (!preparation)
        throw Exception(QStringLiteral("No se está preparando ningún informe."));
    return preparation->EvaluateText(text).ToVariant();
}

bool frGetDataSetAndField(const QString& text, TfrDBDataSet*& link, TField*& field) {
    // Both results are cleared first, so they are null when no preparation is running.
    link = nullptr;
    field = nullptr;
    const TReportPreparation* preparation = TReportPreparation::Current();
    return preparation && preparation->FindField(text, link, field);
}

void TfrPictureView::SetBarCode(const QString& value, const QString& kind) {
    Symbol = MakeBarcode(value, kind);
}

bool TfrPictureView::LoadPicture(const QString& fileName) {
    QFile file(fileName);
    QImage image;
    if (!file.open(QIODevice::ReadOnly) || !image.loadFromData(file.readAll()))
        return false;
    // Reached only once the data has decoded; a failed load keeps the old picture and symbol. A
    // successful one drops the symbol.
    Picture = image;
    Symbol.reset();
    return true;
}

bool TfrReport::ChangePrinter(int /*oldIndex*/, int newIndex) {
    if (newIndex < 0 || newIndex >= PrinterList().Printers().size())
        return false;
    PrinterList().SetPrinterIndex(newIndex);
    return true;
}

void TfrReport::PrintPreparedReport(const QString& pages, int copies) {
    // The range text and the printer are both resolved before Begin, so an error in either starts
    // no job. The printer is asked for even when no page is selected.
    const std::vector<int> order =
        PrintOrder(SelectedPages(pages, int(pages_.size())), copies, defaultCollate_);
    const std::unique_ptr<TPrintTarget> target = PrinterList().CurrentTarget();
    if (order.empty())
        return;
    target->Begin(title_);
    for (const int index : order) {
        const TPreparedPage& page = pages_[size_t(index)];
        // Each page sets its own size and orientation; a square one counts as portrait.
        target->NewPage(QSize(page.Width, page.Height), page.Width > page.Height
                                                            ? TPageOrientation::Landscape
                                                            : TPageOrientation::Portrait);
        DrawPreparedPage(index, target->Painter());
    }
    target->End();
}

void TfrReport::ShowPreparedReport() {
    TReportPreview preview(this);
    preview.ShowModal();
}
