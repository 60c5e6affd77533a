/*
 * Checks how prepared reports come out when drawn. The tests build a report from a memory table or
 * from bands added by hand, call PrepareReport, then either replay a page through Record, which
 * returns the drawn texts with their positions, or read the prepared items directly. Preparation
 * has to succeed first, hence the ASSERT on it: the lines after it index into the prepared pages.
 */
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/tracecapture.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The device measures 8.27 by 11.69 inches in whole pixels: at 254 dpi that is 2100 by 2969, so
// one pixel is a tenth of a millimetre. Runs come back in drawing order.
std::vector<RecordingDevice::TextRun> Record(const TfrReport& report, int page, int dpi) {
    RecordingDevice device(dpi, QSize(dpi * 827 / 100, dpi * 1169 / 100));
    QPainter painter(&device);
    report.DrawPreparedPage(page, painter);
    painter.end();
    return device.Texts;
}

struct ListReport : ReportFixture {
    explicit ListReport(int rows) {
        std::vector<QVariantList> data;
        for (int i = 1; i <= rows; ++i)
            data.push_back({QStringLiteral("Nombre %1").arg(i), i * 1.5});
        AddTable("frLista", {"NOMBRE:s", "VALOR:f"}, data);
        Load("list.xml");
    }
};

// Positions in tenths of a millimetre (254 dpi), as drawn.
TEST(ReportRendering, FirstPageAgainstItsGoldenTable) {
    ListReport list(200);
    ASSERT_TRUE(list.Report().PrepareReport());
    // At 98 rows a page, 200 rows fill two pages and leave 4 for the third.
    ASSERT_EQ(list.Report().PreparedPages().size(), 3u);
    const auto runs = Record(list.Report(), 0, 254);
    struct Golden {
        const char* Text;
        double X;
        double Y;
    };
    // Header, the first rows (number right-aligned in a mono face, value right-aligned) and
    // the footer at the page's foot.
    const Golden golden[] = {
        {"Número, nombre y valor", 105, 129.5},
        {"1", 280.1, 192.9},
        {"Nombre 1", 355, 192.9},
        {"1,5", 1955.7, 192.9},
        {"2", 280.1, 219.9},
        {"Nombre 2", 355, 219.9},
        {"3", 1979.2, 219.9},
        {"3", 280.1, 246.9},
        {"Página 1", 1888, 2842.9},
    };
    ASSERT_GE(runs.size(), 9u);
    // The last golden entry is the footer, drawn after rows the table leaves out, so it is
    // compared with runs.back() and not by index.
    for (size_t i = 0; i < std::size(golden) - 1; ++i) {
        EXPECT_EQ(runs[i].Text, QString::fromUtf8(golden[i].Text)) << i;
        EXPECT_NEAR(runs[i].Position.x(), golden[i].X, 0.2) << i;
        EXPECT_NEAR(runs[i].Position.y(), golden[i].Y, 0.2) << i;
    }
    EXPECT_EQ(runs.back().Text, "Página 1");
    EXPECT_NEAR(runs.back().Position.x(), std::end(golden)[-1].X, 0.2);
    EXPECT_NEAR(runs.back().Position.y(), std::end(golden)[-1].Y, 0.2);
    EXPECT_EQ(PageTexts(list.Report(), 2).last(), "Página 3");
}

TEST(ReportRendering, PlainListOfTenThousandRows) {
    ListReport list(10000);
    ASSERT_TRUE(list.Report().PrepareReport());
    const int pages = int(list.Report().PreparedPages().size());
    // 102 full pages hold 9996 rows; the remaining 4 need page 103.
    EXPECT_EQ(pages, 103); // 98 rows a page
    const QStringList last = PageTexts(list.Report(), pages - 1);
    EXPECT_EQ(last.mid(last.size() - 4),
              QStringList({"10000", "Nombre 10000", "15000", "Página 103"}));
}

// Lines are broken once, at preparation: every resolution draws the same lines.
TEST(ReportRendering, SameLinesAtEveryResolution) {
    ReportFixture fixture;
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::ReportSummary, "R", 500);
    band->Stretch = true;
    QString text;
    // Steps of 37 modulo 1000 give 200 different numbers of one to three digits (0, 37, 74 ...
    // 999, 36), so word widths vary along the text.
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("palabra%1 ").arg(i * 37 % 1000);
    TReportText* object = AddText(band, text, 7777);
    object->Stretch = true;
    ASSERT_TRUE(fixture.Report().PrepareReport());
    QStringList lines72;
    for (int dpi : {72, 300, 1200}) {
        QStringList lines;
        for (const auto& run : Record(fixture.Report(), 0, dpi))
            lines << run.Text;
        // 72 dpi runs first and sets the reference for the other two.
        if (dpi == 72)
            lines72 = lines;
        EXPECT_EQ(lines, lines72) << dpi;
    }
    // Empty lists would also compare equal, so the text must really have wrapped.
    EXPECT_GT(lines72.size(), 10);
}

TEST(ReportRendering, UnknownFamiliesUseDejaVuSansTracedOnce) {
    TraceCapture trace(tlWarning);
    ReportFixture fixture;
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::ReportTitle, "T", 500);
    AddText(band, "uno")->FontFamily = "Arial";
    AddText(band, "dos")->FontFamily = "Arial";
    AddText(band, "tres")->FontFamily = "DejaVu Serif";
    ASSERT_TRUE(fixture.Report().PrepareReport());
    // QFontInfo reports the family actually matched, not the one asked for.
    QStringList families;
    for (const TPreparedItem& item : fixture.Report().PreparedPages().at(0).Items)
        families << QFontInfo(*item.Font).family();
    EXPECT_EQ(families, QStringList({"DejaVu Sans", "DejaVu Sans", "DejaVu Serif"}));
    EXPECT_EQ(trace.Text().count("La fuente «Arial» no está disponible"), 1);
}

} // namespace
