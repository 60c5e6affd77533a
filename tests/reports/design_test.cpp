/*
 * Tests reading and saving report designs as XML. Refused texts are loaded over a working report,
 * which must afterwards save and print as before. Accepted designs are saved, loaded again and
 * compared, including characters that XML treats specially or cannot hold. Finally, stored inputs
 * and seeded random changes to real designs go through the same load, save and reload check.
 */
#include "platform/reports/designxml.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

const QString kHead = QStringLiteral("<ReportDesign version=\"1\"><Page>");
const QString kTail = QStringLiteral("</Page></ReportDesign>");

QString Wrapped(const QString& inner) {
    return kHead + inner + kTail;
}

// Each refused text names what it found, and the report keeps the design it had: it still
// prepares the same pages.
TEST(ReportDesign, RefusedTextsLeaveTheReportAsItWas) {
    struct Case {
        QString Text;
        QString Message; // the start of the message
    };
    // One character over the limit. It is all blanks, and the expected message gives the size
    // instead of a syntax error.
    const QString bigText = QString(int(kMaxDesignSize) + 1, QLatin1Char(' '));
    // The declared entities are refused at the DOCTYPE: in the first of them the reported line is
    // 2, where the declaration stands, not 3, where the root element is. The numeric cases lie
    // just outside their range, such as 1000001 records against a limit of 1000000.
    const std::vector<Case> cases = {
        {"", "El diseño del informe está vacío."},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE R [<!ENTITY e \"x\">]>\n<ReportDesign "
         "version=\"1\">&e;</ReportDesign>",
         "Error al leer el fichero XML del diseño del informe (línea 2, columna"},
        {"<!DOCTYPE R [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><R>&b;</R>",
         "Error al leer el fichero XML del diseño del informe (línea 1, columna"},
        {"<ReportDesign version=\"1\">&nada;</ReportDesign>",
         "Error al leer el fichero XML del diseño del informe (línea 1, columna"},
        {"<ReportDesign version=\"1\"><Page>", "Error al leer el fichero XML del diseño"},
        {bigText, "Error al leer el fichero XML del diseño del informe: su tamaño (16777217) "
                  "supera el máximo (16777216)"},
        {"<LazReport><Version Value=\"3\"/></LazReport>",
         "El texto no es un diseño de este programa (elemento raíz «LazReport»)."},
        {"<ReportDesign><Page/></ReportDesign>", "El diseño del informe no indica su versión."},
        {"<ReportDesign version=\"2\"><Page/></ReportDesign>",
         "El diseño del informe es de la versión 2 y este programa lee hasta la versión 1."},
        {Wrapped("<Band kind=\"MasterData\"><Line2/></Band>"),
         "Elemento desconocido «Line2» dentro de «Band» en el diseño del informe (línea 1)."},
        {Wrapped("<Band kind=\"MasterData\" colour=\"red\"/>"),
         "Atributo desconocido «colour» del elemento «Band» en el diseño del informe (línea 1)."},
        {Wrapped("<Band kind=\"MasterData\">\n<Text width=\"-5\"/></Band>"),
         "El atributo «width» del elemento «Text» vale -5 y debe estar entre 0 y 21000 (línea "
         "2)."},
        {Wrapped("<Band kind=\"MasterData\"><Text size=\"0\"/></Band>"),
         "El atributo «size» del elemento «Text» vale 0 y debe estar entre 1 y 200 (línea 1)."},
        {Wrapped("<Band kind=\"Sideways\"/>"),
         "Valor desconocido «Sideways» del atributo «kind» del elemento «Band» (línea 1)."},
        // Copies of a band without height would never reach the page limit.
        {Wrapped("<Band kind=\"MasterData\" records=\"1000001\"/>"),
         "El atributo «records» del elemento «Band» vale 1000001 y debe estar entre 0 y "
         "1000000 (línea 1)."},
        {Wrapped("<Band height=\"alto\"/>"),
         "El atributo «height» del elemento «Band» no es un número: «alto» (línea 1)."},
    };
    ReportFixture fixture;
    fixture.AddTable("frLineas", InvoiceFields(), InvoiceRows());
    fixture.Load("copies.xml");
    ASSERT_TRUE(fixture.Report().PrepareReport());
    const QStringList before = AllTexts(fixture.Report());
    // The saved text serves as a fingerprint of the design and is compared after every refusal, so
    // the case that did any damage is the one reported.
    const QString saved = fixture.Report().SaveToXMLStream();
    for (const Case& c : cases) {
        bool later = false;
        // Stays like this if the text loads after all, and then matches none of the expected
        // messages.
        QString message = "<no error>";
        try {
            fixture.Report().LoadFromXMLStream(c.Text);
        } catch (const EReportDesignError& e) {
            message = e.Message();
            later = e.LaterVersion();
        }
        EXPECT_TRUE(message.startsWith(c.Message)) << message.toStdString();
        // The flag must be set for the design of version 2 and for no other case, so a caller can
        // tell a newer design from a broken one.
        EXPECT_EQ(later, c.Message.contains("versión 2")) << c.Message.toStdString();
        EXPECT_EQ(fixture.Report().SaveToXMLStream(), saved);
    }
    ASSERT_TRUE(fixture.Report().PrepareReport());
    EXPECT_EQ(AllTexts(fixture.Report()), before);
}

// The file's own layout may differ from what the program writes, so the comparison is between the
// first save and the save after reloading it, not with the file.
TEST(ReportDesign, SavingIsStableAndKeepsEveryCharacter) {
    for (const char* name : {"invoice.xml", "copies.xml", "list.xml"}) {
        TfrReport report;
        report.LoadFromXMLStream(ReadDesignFile(name));
        const QString first = report.SaveToXMLStream();
        report.LoadFromXMLStream(first);
        EXPECT_EQ(report.SaveToXMLStream(), first) << name;
    }
    TfrReport report;
    TReportBand* band = report.Page().AddBand(TBandKind::MasterData, "Datos", 500);
    auto* text = band->Add<TReportText>();
    // The empty line in the middle must survive as a line of its own, and the last one holds the
    // characters that XML needs escaped.
    text->Lines() << "Precio en € de la piña"
                  << ""
                  << "Ω <&> \"'";
    auto* picture = band->Add<TfrPictureView>();
    picture->Picture = QImage(3, 2, QImage::Format_RGB32);
    picture->Picture.fill(Qt::red);
    TfrReport copy;
    copy.LoadFromXMLStream(report.SaveToXMLStream());
    const auto& objects = copy.Page().Bands().at(0)->Objects();
    EXPECT_EQ(objects.at(0)->Lines(), text->Lines());
    // The cast relies on the objects being read back in the order they were added, text first.
    // Pixel (2, 1) is the far corner of the 3 by 2 picture, so it also shows that the size was
    // kept.
    EXPECT_EQ(static_cast<TfrPictureView*>(objects.at(1).get())->Picture.pixelColor(2, 1),
              QColor(Qt::red));
    // The text comes from a database column already decoded: the declaration is ignored.
    copy.LoadFromXMLStream("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                           Wrapped("<Band kind=\"MasterData\" name=\"Año€\"/>"));
    // The euro sign does not exist in ISO-8859-1, so it shows that the declared encoding was not
    // applied.
    EXPECT_EQ(copy.Page().Bands().at(0)->Name, "Año€");
}

// Mended: saving dropped control characters, a lone surrogate in a band name made a design
// that no longer read, and a carriage return came back as a line feed. What XML carries reads
// back equal; the rest is refused when saved, naming where it is, and nothing is written.
TEST(ReportDesign, WhatXmlCarriesReadsBackEqualAndTheRestIsRefused) {
    TfrReport report;
    // An XML reader turns a literal tab or line break in an attribute into a blank, and a bare
    // carriage return in text into a line feed. These values come back equal only if saving writes
    // such characters as references.
    TReportBand* band = report.Page().AddBand(TBandKind::MasterData, "Datos\r\n\t1", 500);
    band->DataSet = QStringLiteral("enlace\r");
    auto* text = band->Add<TReportText>();
    text->Name = QStringLiteral("Texto\r");
    // The last line has a character outside the 16-bit range, stored as a valid surrogate pair. It
    // must pass, unlike the lone surrogate refused below.
    text->Lines() << QStringLiteral("retorno\r de carro\r\n") << QStringLiteral("\r")
                  << QStringLiteral("tab\t y \U0001F600");
    TfrReport copy;
    copy.LoadFromXMLStream(report.SaveToXMLStream());
    const TReportBand& read = *copy.Page().Bands().at(0);
    EXPECT_EQ(read.Name, band->Name);
    EXPECT_EQ(read.DataSet, band->DataSet);
    EXPECT_EQ(read.Objects().at(0)->Name, text->Name);
    EXPECT_EQ(read.Objects().at(0)->Lines(), text->Lines());

    const QString saved = report.SaveToXMLStream();
    const struct {
        QString Bad;
        const char* Where;
    } cases[] = {
        {QStringLiteral("a\x01"), "el atributo name del elemento Band tiene el carácter U+0001"},
        {QString(QChar(0xD800)), "el atributo name del elemento Band tiene el carácter U+D800"},
        {QStringLiteral("\x1b"), "el elemento Line tiene el carácter U+001B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        TfrReport bad;
        // Starts each case from the good design, so the one bad value set below is the only reason
        // for refusal.
        bad.LoadFromXMLStream(saved);
        TReportBand& target = *bad.Page().Bands().at(0);
        // The expected message also picks the target: if it mentions Band the bad text goes into
        // the band's name, otherwise into the second line of its text object.
        if (QByteArray(c.Where).contains("Band"))
            target.Name = c.Bad;
        else
            target.Objects().at(0)->Lines()[1] = c.Bad;
        EXPECT_EQ(ErrorOf([&] { bad.SaveToXMLStream(); }),
                  QStringLiteral("No se puede escribir el XML: ") + QString::fromUtf8(c.Where) +
                      QStringLiteral(", que XML no admite."));
    }
}

// A mutant either loads whole, and then saves and reloads to the same text, or is refused
// with an Exception; never a crash, a hang or a half design.
enum class Outcome { Loads, Refused };

// Only Exception counts as a refusal; anything else thrown escapes and fails the test. The save
// and the second load are outside the try, so a design that loads but cannot be saved or read back
// fails too.
Outcome TryLoad(const QString& text) {
    TfrReport report;
    try {
        report.LoadFromXMLStream(text);
    } catch (const Exception&) {
        return Outcome::Refused;
    }
    const QString saved = report.SaveToXMLStream();
    TfrReport again;
    again.LoadFromXMLStream(saved);
    EXPECT_EQ(again.SaveToXMLStream(), saved);
    return Outcome::Loads;
}

// Makes one random change to a copy of the text, which must not be empty because a position inside
// it is drawn first. Some draws change nothing, for instance a length of 0.
QString Mutate(const QString& text, QRandomGenerator& random) {
    static const QStringList inserts = {"<", "&", "]]>", "-1", "0", "2147483648", "\"", "/>"};
    QString s = text;
    const qsizetype at = random.bounded(qint64(s.size()));
    // Between 0 and 40 characters, and never past the end: 10 characters from the end the most it
    // can give is 10.
    const qsizetype length = random.bounded(qint64(std::min<qsizetype>(40, s.size() - at)) + 1);
    switch (random.bounded(6)) {
    case 0:
        // Flips one of the low seven bits, so a "1" can become a "9" when the bit worth 8 is
        // flipped.
        s[at] = QChar(s[at].unicode() ^ (1u << random.bounded(7)));
        break;
    case 1:
        s.remove(at, length);
        break;
    case 2:
        s.insert(at, s.mid(at, length));
        break;
    case 3:
        s.insert(at, inserts[random.bounded(inserts.size())]);
        break;
    case 4: { // a number pushed to an edge
        // Takes the first quoted number at or after the position; if there is none, the text stays
        // as it is. The index 4 + (0 to 2) - 1 runs from 3 to 5 and picks "-1", "0" or
        // "2147483648", the last being one more than a 32-bit int holds. Reordering the inserts
        // list would break this.
        static const QRegularExpression number(QStringLiteral("\"[0-9]+\""));
        const auto match = number.match(s, at);
        if (match.hasMatch())
            s.replace(match.capturedStart(), match.capturedLength(),
                      QStringLiteral("\"%1\"").arg(inserts[4 + random.bounded(3) - 1]));
        break;
    }
    default:
        // Writes a version from 0 to 3. Drawing 1 gives the same text back.
        s.replace(QLatin1String("version=\"1\""),
                  QStringLiteral("version=\"%1\"").arg(random.bounded(4)));
        break;
    }
    return s;
}

TEST(ReportDesign, KeptInputsThenSeededMutants) {
    const QDir kept(DesignPath("kept"));
    for (const QString& name : kept.entryList({"*.xml"}, QDir::Files, QDir::Name)) {
        QFile file(kept.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file name carries the expected result: names starting with "loads" must load, and
        // all others must be refused.
        const Outcome expected = name.startsWith("loads") ? Outcome::Loads : Outcome::Refused;
        EXPECT_EQ(TryLoad(QString::fromUtf8(file.readAll())), expected) << name.toStdString();
    }
    // The fixed seed gives the same 900 changes on each run, so a failure can be repeated. Adding
    // a draw to Mutate or reordering the designs changes every mutant after that point.
    QRandomGenerator random(20261213);
    for (const char* name : {"invoice.xml", "copies.xml", "list.xml"}) {
        const QString text = ReadDesignFile(name);
        // The outcome is ignored because a mutant may rightly load or be refused; the checks are
        // those inside TryLoad.
        for (int i = 0; i < 300; ++i)
            TryLoad(Mutate(text, random));
    }
}

} // namespace
