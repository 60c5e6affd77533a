/*
 * Prints or previews a grid by building a report from it in code. PrepareReport links the grid's
 * data source, lays out title, header, row and footer bands, and prepares the pages. Row cells
 * hold no field names but numbered placeholders, which the OnGetValue handler turns into the
 * display text of the matching column. Preview and Print both start from a freshly built report.
 */
#include "platform/reports/printgrid.h"

#include "base/exception.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TCustomDBGrid.h"
#include "platform/grids/TRxColumn.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/printers.h"
#include "platform/reports/report.h"

#include <QFontInfo>

#include <vector>

namespace {

const QString kLink = QStringLiteral("frGrid");
// A name no field can have: the value of column n is asked for as "COLUMNA#n".
const QString kColumnName = QStringLiteral("COLUMNA#");

constexpr int kRowHeight = 500;
constexpr int kDataPoints = 9;

std::vector<TRxColumn*> VisibleColumns(const TCustomDBGrid& grid) {
    std::vector<TRxColumn*> columns;
    for (TRxColumn* column : grid.Columns())
        if (column->Visible)
            columns.push_back(column);
    return columns;
}

// The cell takes the band's full height, and its name is the band's name followed by the band's
// object count, which keeps names distinct within the band.
TReportText* AddCell(TReportBand* band, int left, int width, const QString& text) {
    auto* cell = band->Add<TReportText>();
    cell->Name = band->Name + QString::number(band->Objects().size());
    cell->Left = left;
    cell->Width = width;
    cell->Height = band->Height;
    cell->Lines() << text;
    return cell;
}

// Takes the size separately because a font set in pixels has no point size. QFontInfo gives the
// family really used, which can differ from the one requested.
void ApplyFont(TReportText* text, const QFont& font, int points) {
    text->FontFamily = QFontInfo(font).family();
    text->FontSize = points;
    text->Bold = font.bold();
    text->Italic = font.italic();
}

// The current printer comes back when it goes.
struct TCurrentPrinter {
    const int Index = PrinterList().PrinterIndex();
    ~TCurrentPrinter() {
        // The range check matters here: SetPrinterIndex raises for a bad position, and an
        // exception leaving a destructor ends the program.
        if (Index >= 0 && Index < PrinterList().Printers().size())
            PrinterList().SetPrinterIndex(Index);
    }
};

} // namespace

TFrPrintGrid::TFrPrintGrid(QObject* owner) : QObject(owner) {
    TitleFont.setBold(true);
}

TFrPrintGrid::~TFrPrintGrid() = default;

TfrReport* TFrPrintGrid::PrepareReport() {
    if (!Grid || !Grid->DataSource())
        throw Exception(QStringLiteral("No hay ninguna rejilla que imprimir."));
    // Replacing the owner destroys the link and report of the previous call, so a report returned
    // earlier must not be used after this.
    reportOwner_ = std::make_unique<QObject>();
    auto* link = new TfrDBDataSet(reportOwner_.get());
    link->setObjectName(kLink);
    link->SetDataSource(Grid->DataSource());
    auto* report = new TfrReport(reportOwner_.get());
    report->SetTitle(Caption);

    TReportPage& page = report->Page();
    // pointSize is -1 for a font set in pixels; the titles then get 9 points, and the caption 13.
    const int titlePoints = std::max(TitleFont.pointSize(), kDataPoints);
    if (ShowCaption) {
        TReportBand* title = page.AddBand(TBandKind::ReportTitle, "Titulo", 1000);
        ApplyFont(
            AddCell(title, 0, page.PrintWidth() - page.LeftMargin - page.RightMargin, Caption),
            TitleFont, titlePoints + 4);
    }
    TReportBand* header = page.AddBand(TBandKind::PageHeader, "Cabecera", 600);
    TReportBand* rows = page.AddBand(TBandKind::MasterData, "Filas", kRowHeight);
    // The band finds its rows by the object name given to the link above, so both must use kLink.
    rows->DataSet = kLink;
    const std::vector<TRxColumn*> columns = VisibleColumns(*Grid);
    int total = 0;
    // A column of width 0 counts as 1, so the total is never zero when there is a column to divide
    // for.
    for (const TRxColumn* column : columns)
        total += std::max(column->Width(), 1);
    // The columns keep their proportions over the width between the margins.
    const int width = page.PrintWidth() - page.LeftMargin - page.RightMargin;
    int left = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        // With 19000 units to share, columns of 100, 200 and 100 get 4750, 9500 and 4750. The
        // 64-bit product avoids overflow, and rounding down keeps the sum within the margins.
        const int cellWidth = int(qint64(width) * std::max(columns[i]->Width(), 1) / total);
        TReportText* title = AddCell(header, left, cellWidth, columns[i]->Caption());
        ApplyFont(title, TitleFont, titlePoints);
        title->FrameSides = fsBottom;
        title->FrameWidth = 20;
        // The first column's cell reads "[COLUMNA#0]"; the number is the position in the visible
        // columns, not in the whole grid.
        AddCell(rows, left, cellWidth, QStringLiteral("[%1%2]").arg(kColumnName).arg(i))->FontSize =
            kDataPoints;
        left += cellWidth;
    }
    TReportBand* footer = page.AddBand(TBandKind::PageFooter, "Pie", 600);
    TReportText* number = AddCell(footer, 0, width, "Página [PAGE#] de [TOTALPAGES]");
    number->FontSize = kDataPoints;
    number->HAlign = THAlign::Right;

    TDataSource* source = Grid->DataSource();
    // The column list is captured by value because the handler outlives this function, but the
    // columns and the data source are still the grid's own and must exist whenever a value is
    // asked for.
    report->OnGetValue = [source, columns](const QString& name, QVariant& value) {
        // Other names, such as those in the footer, leave the value untouched.
        if (!name.startsWith(kColumnName) || !source->DataSet())
            return;
        const size_t index = name.mid(kColumnName.size()).toUInt();
        TField* field = index < columns.size()
                            ? source->DataSet()->FindField(columns[index]->FieldName)
                            : nullptr;
        // A column whose field is not in the data set prints blank instead of stopping the report.
        value = field ? field->DisplayText() : QString();
    };
    const TBusyCursor busy;
    if (!report->PrepareReport())
        throw Exception(report->LastError());
    return report;
}

void TFrPrintGrid::Preview() {
    PrepareReport()->ShowPreparedReport();
}

void TFrPrintGrid::Print() {
    TfrReport* report = PrepareReport();
    // The printer asked for is used for this print only.
    const TCurrentPrinter keep;
    // A negative PrinterIndex prints on the current printer. Since keep already holds the old
    // position, it is restored even when changing or printing raises.
    if (PrinterIndex >= 0)
        report->ChangePrinter(keep.Index, PrinterIndex);
    report->PrintPreparedReport(QString(), 1);
}
