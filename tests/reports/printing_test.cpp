/*
 * Sends prepared reports to test printers and compares what arrives there: page order, size,
 * orientation, title and printer. FivePages supplies a prepared report with five pages, and
 * ErrorOf returns the message of the error raised by a call. The current printer belongs to the
 * shared printer list and not to a report, so the cases create their own TestPrinters to start
 * from the first printer with an empty record.
 */
#include "platform/reports/printers.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/reports/testprinters.h"
#include "tests/support/errors.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

TEST(ReportPrinting, RangesCopiesAndCollation) {
    struct Case {
        QString Pages;
        int Copies;
        bool Collate;
        std::vector<int> Printed;
    };
    // The list is a set of pages, printed in ascending order and once per copy: "5,1" gives 1, 5
    // and "1-2,2" gives 1, 2. An open end runs to the last page, an end beyond it is cut, as
    // "4-99" gives 4, 5, and blanks are ignored. A count of 0 copies prints one.
    const std::vector<Case> cases = {
        {"2-3", 2, true, {2, 3, 2, 3}},
        {"2-3", 2, false, {2, 2, 3, 3}},
        {"2", 0, true, {2}},
        {"", 1, true, {1, 2, 3, 4, 5}},
        {" 1 - 2 , 4 ", 1, true, {1, 2, 4}},
        {"3-", 1, true, {3, 4, 5}},
        {"4-99", 1, true, {4, 5}},
        {"5,1", 1, true, {1, 5}},
        {"1-2,2", 1, true, {1, 2}},
        {"6-", 1, true, {}}, // past the last page: nothing, not an error
        {"2,7-", 1, true, {2}},
    };
    FivePages report;
    for (const Case& c : cases) {
        TestPrinters printers;
        report.Report().SetDefaultCollate(c.Collate);
        // Copies are passed in the call, while collation comes from the default set in the report.
        report.Report().PrintPreparedReport(c.Pages, c.Copies);
        EXPECT_EQ(printers.Numbers(), c.Printed) << c.Pages.toStdString() << " x" << c.Copies;
    }
}

TEST(ReportPrinting, TextThatIsNotARangeListPrintsNothing) {
    FivePages report;
    // In turn a letter, a reversed range, a page below 1, an empty entry, a range without a start
    // and one with three parts.
    for (const QString pages : {"a", "3-1", "0", "1,,2", "-2", "1-2-3"}) {
        TestPrinters printers;
        const QString error = ErrorOf([&] { report.Report().PrintPreparedReport(pages, 1); });
        EXPECT_TRUE(error.contains("«" + pages + "»")) << error.toStdString();
        EXPECT_TRUE(printers.Printed.empty()) << pages.toStdString();
    }
}

// Each page at the target's resolution, with its own size and orientation, under the title.
TEST(ReportPrinting, PagesKeepTheirSizeAtTheTargetsResolution) {
    for (const TPageOrientation orientation :
         {TPageOrientation::Portrait, TPageOrientation::Landscape}) {
        FivePages report(orientation);
        TestPrinters printers;
        // One page and one copy, so exactly one entry is recorded.
        report.Report().PrintPreparedReport("1", 1);
        ASSERT_EQ(printers.Printed.size(), 1u);
        const PrintedPage& page = printers.Printed.front();
        const TPreparedPage& prepared = report.Report().PreparedPages().front();
        EXPECT_EQ(page.Document, "Cinco");
        EXPECT_EQ(page.Size, QSize(prepared.Width, prepared.Height));
        EXPECT_EQ(page.Orientation, orientation);
        ASSERT_FALSE(page.Texts.empty());
        const TPreparedItem& text = prepared.Items.front();
        // Item positions are in hundredths of a millimetre, 2540 to the inch: at 300 dots per
        // inch, a left edge of 1000 would fall at 118.1 pixels. Half a pixel is allowed for
        // rounding.
        EXPECT_NEAR(page.Texts.front().Position.x(), text.Rect.left() * kDpi / 2540.0, 0.5);
    }
}

TEST(ReportPrinting, ChangePrinterAcceptsOnlyPositionsOfTheList) {
    struct Case {
        int To;
        bool Changed;
        int Index;
    };
    // With three printers the valid positions are 0 to 2, so 3 is the first one past the end. A
    // refused change leaves the list at 0.
    for (const Case& c : std::vector<Case>{{2, true, 2}, {-1, false, 0}, {3, false, 0}}) {
        TestPrinters printers;
        TfrReport report;
        EXPECT_EQ(report.ChangePrinter(0, c.To), c.Changed) << c.To;
        EXPECT_EQ(PrinterList().PrinterIndex(), c.Index) << c.To;
    }

    // The pages go to the printer chosen.
    FivePages report;
    TestPrinters printers;
    ASSERT_TRUE(report.Report().ChangePrinter(0, 1));
    report.Report().PrintPreparedReport("1", 1);
    ASSERT_EQ(printers.Printed.size(), 1u);
    EXPECT_EQ(printers.Printed.front().Printer, "Segunda");
}

TEST(ReportPrinting, WithoutPrintersNothingPrints) {
    FivePages report;
    // An explicit empty list; without an argument TestPrinters would supply its usual printers.
    TestPrinters none(QStringList{});
    EXPECT_EQ(PrinterList().PrinterIndex(), -1);
    // Position 0 is refused too, as an empty list has no valid position.
    EXPECT_FALSE(report.Report().ChangePrinter(-1, 0));
    EXPECT_EQ(ErrorOf([&] { report.Report().PrintPreparedReport("", 1); }),
              "No hay ninguna impresora instalada.");
    EXPECT_TRUE(none.Printed.empty());
}

} // namespace
