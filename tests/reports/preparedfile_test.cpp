/*
 * Saves prepared reports to a file, loads them into a report that has no design, and checks that
 * pages, drawings and exports come out the same. One group of tests goes the full way from
 * PrepareReport through SavePreparedReport to LoadPreparedReport; the others write the XML by hand
 * with File and WriteFile to reach input that saving would not produce. What can't be read raises
 * EPreparedReportError and leaves the receiving report as it was.
 */
#include "platform/reports/barcodes.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/preparedfile.h"
#include "platform/reports/previewpage.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"

#include <QFile>
#include <QTemporaryDir>

#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a function that returns void, and it leaves this function alone: after a
// failed open the calling test still goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so two missing files would compare equal. Tests that
// compare two files also look for a known text in one of them.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every item read back as it was written: the same drawing and the same data the exports
// and the search read.
TEST(PreparedReportFile, SavedAndLoadedBackDrawsTheSameItemsOnEveryPage) {
    InvoiceReport invoice;
    invoice.Report().SetTitle(QStringLiteral("Facturas <del> mes & \"año\""));
    ASSERT_TRUE(invoice.Report().PrepareReport());
    const QTemporaryDir dir;
    const QString path = dir.filePath("facturas.vkp");
    invoice.Report().SavePreparedReport(path);

    TfrReport loaded;
    loaded.LoadPreparedReport(path);
    EXPECT_EQ(loaded.Title(), invoice.Report().Title());
    const auto& before = invoice.Report().PreparedPages();
    const auto& after = loaded.PreparedPages();
    // The sizes are asserted and not just expected, because the loops index both lists with the
    // same numbers.
    ASSERT_EQ(after.size(), before.size());
    std::set<TItemKind> kinds;
    for (size_t p = 0; p < before.size(); ++p) {
        ASSERT_EQ(after[p].Items.size(), before[p].Items.size()) << p;
        EXPECT_EQ(QSize(after[p].Width, after[p].Height), QSize(before[p].Width, before[p].Height));
        for (size_t i = 0; i < before[p].Items.size(); ++i) {
            const TPreparedItem& a = after[p].Items[i];
            const TPreparedItem& b = before[p].Items[i];
            kinds.insert(b.Kind);
            EXPECT_EQ(int(a.Kind), int(b.Kind));
            EXPECT_EQ(a.Rect, b.Rect);
            EXPECT_EQ(a.Text, b.Text);
            EXPECT_EQ(a.Value, b.Value);
            EXPECT_EQ(std::tuple(a.Band, a.Printing, a.Object),
                      std::tuple(b.Band, b.Printing, b.Object));
        }
        // Drawing both pages catches a difference in anything the preview uses, including
        // properties not compared one by one above.
        EXPECT_TRUE(PreviewPageImage(after[p], 1, 96) == PreviewPageImage(before[p], 1, 96))
            << "page " << p;
    }
    // A report without the design exports the loaded pages as the prepared ones.
    TReportCSVExport csv;
    // The same filter writes both files, so a difference can come from the pages alone.
    invoice.Report().ExportTo(csv, dir.filePath("antes.csv"));
    loaded.ExportTo(csv, dir.filePath("despues.csv"));
    EXPECT_EQ(FileBytes(dir.filePath("despues.csv")), FileBytes(dir.filePath("antes.csv")));
    EXPECT_TRUE(FileBytes(dir.filePath("despues.csv")).contains("Café molido"));

    // The sample holds every kind of item but pictures, which the next report adds.
    EXPECT_TRUE(kinds.count(TItemKind::BarCode) && kinds.count(TItemKind::Frame) &&
                kinds.count(TItemKind::Text));
}

TEST(PreparedReportFile, KeepsPicturesFillsAndBlanksInTexts) {
    ReportFixture fixture;
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::ReportTitle, "Titulo", 3000);
    AddText(band, "  dos  blancos ")->FillColor = QColor("#ffcc00");
    auto* picture = band->Add<TfrPictureView>();
    picture->Top = 600;
    picture->Width = 2000;
    picture->Height = 2000;
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // A single red pixel off the edge would give away an image that was scaled, shifted or
    // compressed with loss.
    image.setPixelColor(3, 3, Qt::red);
    picture->Picture = image;
    ASSERT_TRUE(fixture.Report().PrepareReport());
    const QTemporaryDir dir;
    fixture.Report().SavePreparedReport(dir.filePath("p.vkp"));
    TfrReport loaded;
    loaded.LoadPreparedReport(dir.filePath("p.vkp"));
    ASSERT_EQ(loaded.PreparedPages().size(), 1u);
    EXPECT_EQ(PageTexts(loaded, 0), PageTexts(fixture.Report(), 0));
    EXPECT_TRUE(PageTexts(loaded, 0).front().startsWith("  dos  blancos"));
    // Without this flag the loop would also pass on a page that had lost its picture.
    bool havePicture = false;
    for (const TPreparedItem& item : loaded.PreparedPages()[0].Items) {
        if (item.Kind == TItemKind::Picture) {
            havePicture = true;
            // QImage counts images of different formats as unequal, so the loaded one is brought
            // to the format of the original before the pixels are compared.
            EXPECT_EQ(item.Image.convertToFormat(QImage::Format_RGB32), image);
        }
        if (item.Kind == TItemKind::Fill) {
            EXPECT_EQ(item.Color, QColor("#ffcc00"));
        }
    }
    EXPECT_TRUE(havePicture);
}

// A file written by hand around one text item.
QByteArray File(const QByteArray& root, const QByteArray& page) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + "\n<Page width=\"21000\" " +
           "height=\"29700\">" + page + "</Page></PreparedReport>\n";
}

// Texts are the report's data: whatever characters they hold, the file keeps them and reads
// back. A plain text stays readable in the file.
TEST(PreparedReportFile, KeepsTextsWithControlCharacters) {
    // XML 1.0 has no place for most control characters, U+FFFE or a lone surrogate, and a parser
    // turns a plain carriage return into a line feed, so these texts need another form in the
    // file. The escape literal is split because \x1b followed directly by E would be read as one
    // longer hexadecimal number.
    const QStringList texts = {QStringLiteral("campana\x07y\x01fin"),
                               QStringLiteral("salto\rde carro\r\n"),
                               QStringLiteral("tab\tlinea\nnueva"),
                               QStringLiteral("\x1b"
                                              "Enegrita\x1b"
                                              "F"),
                               QStringLiteral("nulo\u0000"), QStringLiteral("no carácter \uFFFE"),
                               // Mended: base64 texts lost a leading U+FEFF and read a lone
                               // surrogate back as "?".
                               QStringLiteral("\uFEFF\x01marca al principio"),
                               QString(QChar(0xD800)) + QStringLiteral("sola y ") + QChar(0xDC00) +
                                   QStringLiteral(" baja"),
                               QStringLiteral("par \U0001F600 completo\x02")};
    ReportFixture fixture;
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::ReportTitle, "Titulo", 6000);
    // Texts stand 600 apart by their index, the last of the nine at 4800, within the band's 6000.
    // Looking the index up works because no two texts are equal.
    for (const QString& text : texts)
        AddText(band, text)->Top = 600 * int(texts.indexOf(text));
    fixture.Report().SetTitle(QStringLiteral("\uFEFFTítulo\x0c con salto de página") +
                              QChar(0xDBFF));
    ASSERT_TRUE(fixture.Report().PrepareReport());
    // The loaded texts are compared with the prepared ones and not with the design's, because
    // preparing splits a text at its line feed: «tab linea» ends up as an item without «nueva».
    const QStringList prepared = PageTexts(fixture.Report(), 0);
    const QTemporaryDir dir;
    fixture.Report().SavePreparedReport(dir.filePath("p.vkp"));

    TfrReport loaded;
    loaded.LoadPreparedReport(dir.filePath("p.vkp"));
    EXPECT_EQ(loaded.Title(), fixture.Report().Title());
    EXPECT_EQ(PageTexts(loaded, 0), prepared);
    EXPECT_TRUE(FileBytes(dir.filePath("p.vkp")).contains(">tab\tlinea</Text>"));

    // An asterisk is not a base64 character; the title is refused, with the attribute named, and
    // not taken as empty.
    WriteFile(dir.filePath("p.vkp"), File("<PreparedReport version=\"1\" titleBase64=\"*\">", ""));
    EXPECT_TRUE(ErrorOf<EPreparedReportError>([&] {
                    loaded.LoadPreparedReport(dir.filePath("p.vkp"));
                }).contains("titleBase64"));
}

TEST(PreparedReportFile, RefusesWhatItDoesNotReadAndChangesNothing) {
    const QByteArray root = "<PreparedReport version=\"1\" title=\"t\">";
    const QByteArray text = "<Text left=\"0\" top=\"0\" width=\"10\" height=\"10\" band=\"0\" "
                            "printing=\"1\" object=\"1\" size=\"300\">hola</Text>";
    struct Case {
        QByteArray Bytes;
        QString Message;
    };
    // Most cases spoil one thing in a file that otherwise loads: a cut end, a wrong root, a bad
    // version, an unknown name, a size out of range. The bar codes declare two rows but hold one,
    // or have an x where 0 or 1 belongs. Messages are searched for as a part of the error.
    const std::vector<Case> cases = {
        {"", "El informe preparado está vacío."},
        {"<!DOCTYPE x [<!ENTITY a \"b\">]>" + File(root, text), "DOCTYPE"},
        {File(root, text).left(120), "Error al leer el fichero XML del informe preparado"},
        {File("<ReportDesign version=\"1\">", text).replace("</PreparedReport>", "</ReportDesign>"),
         "El fichero no es un informe preparado de este programa (elemento raíz «ReportDesign»)."},
        {File("<PreparedReport>", text), "El informe preparado no indica su versión."},
        {File("<PreparedReport version=\"x\">", text),
         "La versión del informe preparado no es válida: «x»."},
        {File("<PreparedReport version=\"2\">", text),
         "El informe preparado es de la versión 2 y este programa lee hasta la versión 1."},
        {File(root, "<Shape/>"),
         "Elemento desconocido «Shape» dentro de «Page» en el informe preparado (línea 3)."},
        {File(root, QByteArray(text).replace("size", "tamano")),
         "Atributo desconocido «tamano» del elemento «Text» en el informe preparado (línea 3)."},
        {File(root, QByteArray(text).replace("300", "-3")),
         "El atributo «size» del elemento «Text» vale -3 y debe estar entre 1 y 1000000"},
        {File(root, "<BarCode kind=\"QR\" rows=\"2\" columns=\"2\"><Row>01</Row></BarCode>"),
         "Las filas del elemento «BarCode» del informe preparado no son válidas"},
        {File(root, "<BarCode kind=\"QR\" rows=\"1\" columns=\"2\"><Row>0x</Row></BarCode>"),
         "Las filas del elemento «BarCode» del informe preparado no son válidas"},
        {File(root, "<Picture><Image>bm8=</Image></Picture>"),
         "La imagen del elemento «Picture» del informe preparado no es válida"},
    };
    const QTemporaryDir dir;
    const QString path = dir.filePath("roto.vkp");
    // One report takes every broken file in turn, so its title would show a change left by a load
    // that failed halfway.
    TfrReport report;
    report.SetTitle("antes");
    for (const Case& c : cases) {
        WriteFile(path, c.Bytes);
        const QString error =
            ErrorOf<EPreparedReportError>([&] { report.LoadPreparedReport(path); });
        EXPECT_TRUE(error.contains(c.Message)) << error.toStdString();
        EXPECT_EQ(report.Title(), "antes");
    }
    EXPECT_TRUE(ErrorOf<EPreparedReportError>([&] {
                    report.LoadPreparedReport(dir.filePath("no-existe.vkp"));
                }).startsWith("No se puede abrir el informe preparado «"));

    // The same text, whole, loads.
    WriteFile(path, File(root, text));
    // Shows that the pieces the cases are built from are valid, so the refusals come from what was
    // altered, and that a report still loads after failed attempts.
    report.LoadPreparedReport(path);
    EXPECT_EQ(PageTexts(report, 0), QStringList{"hola"});
}

} // namespace
