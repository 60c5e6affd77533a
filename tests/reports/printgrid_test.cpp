/*
 * Turns a database grid into a report and checks it twice, as prepared items read from the preview
 * and as pages sent to test printers. CustomerGrid sets up the table, the grid over it and the
 * TFrPrintGrid that points to the grid. PreviewedPage copies the items of the first page while the
 * preview is open, and ItemWithText then finds them by their exact text. After either way of
 * output the table has to stand on the record it had before.
 */
#include "platform/dataset/TDataSource.h"
#include "platform/grids/TCustomDBGrid.h"
#include "platform/grids/TRxColumn.h"
#include "platform/reports/preview.h"
#include "platform/reports/printgrid.h"
#include "tests/base/printers.h"
#include "tests/reports/testprinters.h"
#include "tests/support/errors.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <gtest/gtest.h>

namespace {

// A grid over ten customers with a hidden column, standing on the fourth.
struct CustomerGrid : ReportFixture {
    CustomerGrid() {
        std::vector<QVariantList> rows;
        for (int i = 1; i <= 10; ++i)
            rows.push_back({QStringLiteral("C%1").arg(i), QStringLiteral("Cliente %1").arg(i),
                            QStringLiteral("secreto %1").arg(i)});
        Table = AddTable("frClientes", {"CODIGO:s", "NOMBRE:s", "OCULTO:s"}, rows);
        // Neither the first nor the last record, so a position lost while printing shows up.
        Table->SetRecNo(4);
        Grid.SetDataSource(Owner().findChild<TDataSource*>());
        // The widths of 100 and 300 give the 1 to 3 proportion that the preview test measures.
        Grid.AddColumn("CODIGO")->SetWidth(100);
        Grid.AddColumn("NOMBRE")->SetWidth(300);
        // Its values all contain "secreto", so a leak of this column can be searched for on the
        // page.
        Grid.AddColumn("OCULTO")->Visible = false;
        // Only NOMBRE gets a caption of its own; CODIGO has to appear under its field name.
        Grid.Columns()[1]->Title.Caption = "Nombre del cliente";
        Printer.Grid = &Grid;
    }
    // Declared before Printer, which keeps a pointer to it: members are destroyed in reverse
    // order, so the grid outlives the pointer.
    TCustomDBGrid Grid;
    TRxMemoryData* Table;
    TFrPrintGrid Printer;
};

// The first page of the grid's preview.
std::vector<TPreparedItem> PreviewedPage(TFrPrintGrid& printer) {
    std::vector<TPreparedItem> items;
    const ModalWatch watch = WhenModal<TReportPreview>([&](TReportPreview* preview) {
        EXPECT_EQ(preview->Caption(), "Vista preliminar - " + printer.Caption);
        // Copied before Close, because the preview and its report are only reached through this
        // pointer. at(0) throws if there is no page.
        items = preview->Report()->PreparedPages().at(0).Items;
        preview->Close();
    });
    printer.Preview();
    return items;
}

// The result points into items and is valid only as long as that vector. A caller that passes a
// temporary may test it for null but not keep it.
const TPreparedItem* ItemWithText(const std::vector<TPreparedItem>& items, const QString& text) {
    for (const TPreparedItem& item : items)
        if (item.Kind == TItemKind::Text && item.Text == text)
            return &item;
    return nullptr;
}

TEST(GridPrinting, PreviewShowsTheVisibleColumnsUnderBoldTitles) {
    CustomerGrid grid;
    const CaughtErrors caught;
    const std::vector<TPreparedItem> page = PreviewedPage(grid.Printer);
    const TPreparedItem* caption = ItemWithText(page, "Grid");
    const TPreparedItem* code = ItemWithText(page, "CODIGO");
    const TPreparedItem* name = ItemWithText(page, "Nombre del cliente");
    ASSERT_TRUE(caption && code && name);
    EXPECT_TRUE(code->Font->bold() && name->Font->bold() && caption->Font->bold());
    // The last row and the first are both there, although the grid stands on the fourth: printing
    // covers the whole table.
    EXPECT_TRUE(ItemWithText(page, "Cliente 10"));
    EXPECT_TRUE(ItemWithText(page, "C1"));
    EXPECT_TRUE(ItemWithText(page, "Página 1 de 1"));
    for (const TPreparedItem& item : page)
        EXPECT_FALSE(item.Text.contains("secreto") || item.Text == "OCULTO")
            << item.Text.toStdString();
    // The columns keep the grid's proportions: the name is three times as wide as the code.
    // Over the 190 mm between the margins the code takes a quarter.
    EXPECT_EQ(name->Rect.left() - code->Rect.left(), 19000 / 4);
    EXPECT_EQ(grid.Table->RecNo(), 4);

    grid.Printer.ShowCaption = false;
    EXPECT_FALSE(ItemWithText(PreviewedPage(grid.Printer), "Grid"));
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}

TEST(GridPrinting, PrintUsesItsPrinterForThisPrintOnly) {
    CustomerGrid grid;
    TestPrinters printers;
    // Position 1 in the list is "Segunda". After printing, the list itself must be back at 0.
    grid.Printer.PrinterIndex = 1;
    grid.Printer.Print();
    ASSERT_EQ(printers.Printed.size(), 1u);
    EXPECT_EQ(printers.Printed.front().Printer, "Segunda");
    EXPECT_EQ(printers.Printed.front().Document, "Grid");
    EXPECT_EQ(PrinterList().PrinterIndex(), 0);
    EXPECT_EQ(grid.Table->RecNo(), 4);

    // With -1 the printer current in the list is used, here the first one.
    grid.Printer.PrinterIndex = -1;
    grid.Printer.Print();
    // The same recorder holds both prints, so the newest is at the back.
    EXPECT_EQ(printers.Printed.back().Printer, "Primera");

    // Has no grid assigned, which must raise an error instead of printing an empty page.
    TFrPrintGrid without;
    EXPECT_EQ(ErrorOf([&] { without.Print(); }), "No hay ninguna rejilla que imprimir.");
}

} // namespace
