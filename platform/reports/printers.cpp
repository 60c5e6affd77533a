/*
 * Keeps the list of installed printers with the current one, and makes the targets that reports
 * draw on. The accessors go through Load, which asks the print system once; later calls reuse that
 * answer. CurrentTarget turns the current position into a QPrinter-based target, or one from the
 * replacement factory when it is set.
 */
#include "platform/reports/printers.h"

#include "base/exception.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

class PrinterTarget : public TPrintTarget {
public:
    explicit PrinterTarget(const QString& name)
        : printer_(QPrinterInfo::printerInfo(name), QPrinter::HighResolution), name_(name) {
        printer_.setCopyCount(1);
    }

    void Begin(const QString& documentName) override { printer_.setDocName(documentName); }

    void NewPage(QSize size, TPageOrientation orientation) override {
        const bool landscape = orientation == TPageOrientation::Landscape;
        // The layout wants the upright size plus an orientation, so a landscape 29700 x 21000 is
        // swapped to 21000 x 29700, that is 210 x 297 mm, and turned back by the layout.
        const QSizeF portrait = landscape ? QSizeF(size.height(), size.width()) : QSizeF(size);
        printer_.setPageLayout(QPageLayout(
            QPageSize(portrait / 100.0, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
        // Beginning the painter already opens the first page, so newPage is for later ones. The
        // layout is set before either because it applies to the page about to start.
        if (painter_.isActive())
            printer_.newPage();
        else if (!painter_.begin(&printer_))
            throw Exception(
                QStringLiteral("No se puede imprimir en la impresora «%1».").arg(name_));
    }

    QPainter& Painter() override { return painter_; }
    void End() override {
        if (painter_.isActive())
            painter_.end();
    }

private:
    QPrinter printer_;
    QPainter painter_;
    QString name_;
};

} // namespace

void TPrinterList::Load() const {
    if (loaded_)
        return;
    loaded_ = true;
    printers_ = QPrinterInfo::availablePrinterNames();
    // A default printer that is not in the list gives -1 from indexOf, raised here to the first
    // printer.
    index_ = printers_.isEmpty()
                 ? -1
                 : std::max(0, int(printers_.indexOf(QPrinterInfo::defaultPrinterName())));
}

const QStringList& TPrinterList::Printers() const {
    Load();
    return printers_;
}

int TPrinterList::PrinterIndex() const {
    Load();
    return index_;
}

void TPrinterList::SetPrinterIndex(int index) {
    // Printers() loads the list before index_ is set; otherwise a later first load would overwrite
    // the choice.
    if (index < 0 || index >= Printers().size())
        RaiseListIndexError(index);
    index_ = index;
}

std::unique_ptr<TPrintTarget> TPrinterList::CurrentTarget() const {
    if (PrinterIndex() < 0)
        throw Exception(QStringLiteral("No hay ninguna impresora instalada."));
    const QString& name = printers_[index_];
    if (targets_)
        return targets_(name);
    return std::make_unique<PrinterTarget>(name);
}

void TPrinterList::ReplaceForTests(const QStringList& printers, TargetFactory targets) {
    // Marks the list as loaded so that Load does not replace these names with the installed ones.
    loaded_ = true;
    printers_ = printers;
    index_ = printers.isEmpty() ? -1 : 0;
    targets_ = std::move(targets);
}

TPrinterList& PrinterList() {
    static TPrinterList list;
    return list;
}
