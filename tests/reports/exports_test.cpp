#include "platform/reports/exportfilters.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray Exported(const TfrReport& report, TReportExportFilter& filter) {
    QTemporaryDir dir;
    const QString file = dir.filePath("informe." + filter.FileExtension());
    report.ExportTo(filter, file);
    return ReadAll(file);
}

// A report with a master header "Valor" and one data band printing each value given.
struct ValuesReport : ReportFixture {
    explicit ValuesReport(const QStringList& values) {
        std::vector<QVariantList> rows;
        for (const QString& value : values)
            rows.push_back({value});
        AddTable("frValores", {"V:s"}, rows);
        TReportPage& page = Report().Page();
        AddText(page.AddBand(TBandKind::MasterHeader, "Cabecera", 600), "Valor");
        TReportBand* data = page.AddBand(TBandKind::MasterData, "Filas", 600);
        data->DataSet = "frValores";
        AddText(data, "[V]");
        EXPECT_TRUE(Report().PrepareReport()) << Report().LastError().toStdString();
    }
};

// The invoice sample (groups, totals, a text continued over a page break, a bar code per
// row) against the files checked by eye. A differing output is left in golden-actual/ of the
// test's folder for comparing.
TEST(ReportExports, InvoiceMatchesGoldenFiles) {
    InvoiceReport invoice;
    TfrReport& report = invoice.Report();
    report.SetTitle("Facturas");
    ASSERT_TRUE(report.PrepareReport()) << report.LastError().toStdString();
    ASSERT_GT(report.PreparedPages().size(), 1u);
    TfrTextExport text;
    TReportCSVExport csv;
    TReportHTMLExport html;
    for (TReportExportFilter* filter :
         std::initializer_list<TReportExportFilter*>{&text, &csv, &html}) {
        const QString name = "invoice." + filter->FileExtension();
        const QByteArray actual = Exported(report, *filter);
        const QByteArray golden =
            ReadAll(QStringLiteral(VEX_SOURCE_DIR "/tests/reports/golden/") + name);
        EXPECT_EQ(QString::fromUtf8(actual), QString::fromUtf8(golden)) << name.toStdString();
        if (actual != golden) {
            QDir().mkpath("golden-actual");
            QFile out("golden-actual/" + name);
            if (out.open(QIODevice::WriteOnly))
                out.write(actual);
        }
    }
}

TEST(ReportExports, CsvQuotesWhatWouldSplitAValue) {
    struct Case {
        QString Value;
        QString Line;
    };
    const std::vector<Case> cases = {
        {"plano", "plano"},
        {"uno;dos", "\"uno;dos\""},
        {"di \"hola\"", "\"di \"\"hola\"\"\""},
        {"uno\ndos", "\"uno\ndos\""},
        {" blanco delante", " blanco delante"},
        {"12,50 €", "12,50 €"},
    };
    QStringList values;
    QString expected = "Valor\r\n";
    for (const Case& c : cases) {
        values << c.Value;
        expected += c.Line + "\r\n";
    }
    ValuesReport report(values);
    TReportCSVExport csv;
    const QByteArray bytes = Exported(report.Report(), csv);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)), expected);
}

// A cell holds its object's text as the data gave it, however it was laid out: wrapped at
// blanks or inside a word, cut short by its object, continued over pages, with line breaks
// of its own; and so once the prepared pages went through their file.
TEST(ReportExports, CsvCellsHoldTheTextBeforeItWasLaidOut) {
    // Ninety lines, more than a page holds, within the table's 200 characters.
    QStringList lines;
    for (int i = 0; i < 90; ++i)
        lines << QChar(u'a' + i % 26);
    const QString pages = lines.join(u'\n');
    const QStringList values = {
        QString::fromUtf8("valor largo que se parte en varias líneas de la columna"),
        QStringLiteral("UnaPalabraTanLargaQueNoCabeEnSuColumnaYSeParteEntreLetras"),
        QStringLiteral("dos  blancos  entre  palabras  que  se  parten  igual "),
        QString::fromUtf8("línea propia\nsegunda línea propia que además se parte\n"),
        QStringLiteral("retorno\r\nde carro"),
        QStringLiteral("corto"),
        QString(),
        pages,
    };
    ReportFixture fixture;
    std::vector<QVariantList> rows;
    for (const QString& value : values)
        rows.push_back({value});
    fixture.AddTable("frValores", {"V:s"}, rows);
    TReportBand* data = fixture.Report().Page().AddBand(TBandKind::MasterData, "Filas", 500);
    data->DataSet = "frValores";
    data->Stretch = true;
    AddText(data, "[V]", 1500)->Stretch = true;   // grows and goes on over pages
    AddText(data, "[V]", 1500, 500)->Left = 2000; // keeps its one line
    ASSERT_TRUE(fixture.Report().PrepareReport()) << fixture.Report().LastError().toStdString();
    ASSERT_GE(fixture.Report().PreparedPages().size(), 2u);

    std::vector<QStringList> expected;
    for (const QString& value : values)
        expected.push_back({value, value});
    TReportCSVExport csv;
    const QByteArray bytes = Exported(fixture.Report(), csv);
    const std::vector<QStringList> read = CsvRows(bytes);
    ASSERT_EQ(read.size(), expected.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].join(u'|').toStdString(), expected[i].join(u'|').toStdString());

    QTemporaryDir dir;
    const QString file = dir.filePath("informe.vkp");
    fixture.Report().SavePreparedReport(file);
    TfrReport loaded;
    loaded.LoadPreparedReport(file);
    EXPECT_EQ(Exported(loaded, csv), bytes);
}

TEST(ReportExports, HtmlEscapesTextsAndTitle) {
    ValuesReport report({"<b>&'\""});
    report.Report().SetTitle("A<B");
    TReportHTMLExport html;
    const QString page = QString::fromUtf8(Exported(report.Report(), html));
    EXPECT_TRUE(page.contains(">&lt;b&gt;&amp;&#39;&quot;</span>")) << page.toStdString();
    EXPECT_TRUE(page.contains("<title>A&lt;B</title>"));
    EXPECT_FALSE(page.contains("<b>"));
}

// Two texts starting in the same grid column: the second follows the first after one blank.
TEST(ReportExports, TextKeepsOverlappingTexts) {
    ReportFixture fixture;
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::ReportTitle, "Titulo", 600);
    AddText(band, "Primero", 3000);
    AddText(band, "Segundo", 3000)->Left = 100;
    ASSERT_TRUE(fixture.Report().PrepareReport());
    TfrTextExport text;
    const QStringList rows = QString::fromUtf8(Exported(fixture.Report(), text)).split('\n');
    EXPECT_TRUE(rows.contains("    Primero Segundo")) << rows.join('|').toStdString();
}

TEST(ReportExports, FolderAsTargetIsRefusedNamingIt) {
    ValuesReport report({"uno"});
    QTemporaryDir dir;
    const QString folder = dir.filePath("carpeta");
    QDir().mkpath(folder);
    TfrTextExport text;
    TReportCSVExport csv;
    TReportHTMLExport html;
    for (TReportExportFilter* filter :
         std::initializer_list<TReportExportFilter*>{&text, &csv, &html}) {
        const QString error = ErrorOf([&] { report.Report().ExportTo(*filter, folder); });
        EXPECT_TRUE(error.contains(folder)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

} // namespace
