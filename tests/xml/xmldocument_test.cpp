/*
 * Tests the XML document class and the whole-file saving beneath it. Most tests load bytes or
 * build a small tree, write it out and compare the exact output, which pins down node order,
 * layout, escaping and encoding. Others provoke errors through ErrorOf, which hands back the
 * message as text, and then check what is left: no root element after a failed load, the previous
 * bytes after a failed save. File tests work in a temporary directory and also check permissions.
 */
#include "platform/xml/savefile.h"
#include "platform/xml/xmldocument.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The mask drops the file type from st_mode and keeps the permission bits. The result is -1 when
// stat fails, which no real mode can equal.
int Mode(const QString& fileName) {
    struct stat st {};
    return ::stat(QFile::encodeName(fileName).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// A file that cannot be opened gives the same empty result as an empty file, so the tests compare
// with content that is not empty.
QByteArray ReadAll(const QString& fileName) {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE leaves just this function, not the test that called it. The bytes are flushed when
// file goes out of scope, before the caller goes on.
void WriteAll(const QString& fileName, const QByteArray& bytes) {
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray RoundTrip(const QByteArray& in) {
    TXmlDocument doc;
    doc.LoadFromBytes(in, QStringLiteral("test.xml"));
    return doc.ToBytes();
}

// A file already in the writer's layout comes back byte for byte.
TEST(XmlDocument, KeepsEveryNodeInItsOrder) {
    // The attributes z, a, m are out of alphabetical order on purpose, so sorting would show.
    // Mixto holds text between elements, where added indentation would change its content, and
    // Blancos holds two spaces that must not be taken for layout.
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!-- before the root -->\n"
                            "<?app mode=\"x\"?>\n"
                            "<CONFIG z=\"1\" a=\"2\" m=\"3\">\n"
                            "  <SECCION Texto=\"abc\" Activo=\"Si\"/>\n"
                            "  <!-- a comment -->\n"
                            "  <OTRA>\n"
                            "    <Nivel>trace</Nivel>\n"
                            "    <Datos><![CDATA[a < b && c]]></Datos>\n"
                            "    <?inner data?>\n"
                            "  </OTRA>\n"
                            "  <FormPrincipal Top=\"10\" Left=\"5\"/>\n"
                            "  <Mixto>uno <b>dos</b> tres</Mixto>\n"
                            "  <Blancos>  </Blancos>\n"
                            "</CONFIG>\n";
    EXPECT_EQ(RoundTrip(text), text);
}

TEST(XmlDocument, LayoutIsRewrittenAndNewNodesGoLast) {
    TXmlDocument doc;
    // The blanks between elements are layout and are replaced by the writer's own, two spaces per
    // level. Single quotes around attributes come out as double ones.
    doc.LoadFromBytes("<R b='1' a='2'><X>\n\n<Y/>   </X>\t<Z>t</Z></R>", "t.xml");
    TXmlNode* root = doc.DocumentElement();
    root->SetAttribute("b", "nuevo"); // in place
    root->SetAttribute("c", "3");     // at the end
    root->FirstChildElement("X")->AppendElement("W")->SetText("w");
    EXPECT_EQ(doc.ToBytes(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<R b=\"nuevo\" a=\"2\" c=\"3\">\n"
                                        "  <X>\n"
                                        "    <Y/>\n"
                                        "    <W>w</W>\n"
                                        "  </X>\n"
                                        "  <Z>t</Z>\n"
                                        "</R>\n"));
}

TEST(XmlDocument, ElementOperations) {
    TXmlDocument doc;
    TXmlNode* root = doc.CreateDocumentElement("R");
    root->SetAttribute("a", "1");
    root->SetAttribute("b", "2");
    // The result tells whether there was something to remove, so the second call gives false.
    EXPECT_TRUE(root->RemoveAttribute("a"));
    EXPECT_FALSE(root->RemoveAttribute("a"));
    EXPECT_FALSE(root->HasAttribute("A")); // names are exact
    TXmlNode* x = root->AppendElement("X");
    x->SetText("uno");
    // Text joins plain text and CDATA children in order, giving unodos.
    x->AppendChild(std::make_unique<TXmlNode>(TXmlNodeType::CData, QString(), "dos"));
    EXPECT_EQ(x->Text(), "unodos");
    // An empty text removes the children, the CDATA node included, and leaves no empty text node
    // behind.
    x->SetText(QString());
    EXPECT_TRUE(x->Children().empty());
    EXPECT_EQ(root->FirstChildElement("X"), x);
    EXPECT_EQ(root->FirstChildElement("x"), nullptr);
    EXPECT_TRUE(root->RemoveChild(x));
    EXPECT_EQ(doc.ToBytes(),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R b=\"2\"/>\n"));
}

TEST(XmlDocument, AwkwardValuesRoundTrip) {
    // An XML parser turns literal line breaks and tabs in an attribute into spaces, so they
    // survive only as character references.
    const QString value = QStringLiteral("línea 1\nlínea 2\r\n\t<&>\"'");
    TXmlDocument doc;
    TXmlNode* root = doc.CreateDocumentElement("R");
    root->SetAttribute("v", value);
    // Mended: a carriage return in element text read back as a line feed.
    const QString text = QStringLiteral("línea 1\r\nlínea 2\rfin\n\t<&>\"' ]]>\r");
    root->AppendElement("T")->SetText(text);
    const QByteArray bytes = doc.ToBytes();
    EXPECT_TRUE(bytes.contains("línea 1&#13;\nlínea 2&#13;fin")) << bytes.toStdString();
    TXmlDocument back;
    back.LoadFromBytes(bytes, "t.xml");
    EXPECT_EQ(back.DocumentElement()->AttributeValue("v"), value);
    EXPECT_EQ(back.DocumentElement()->FirstChildElement("T")->Text(), text);
}

// Mended: the writer dropped control characters and wrote a lone surrogate as `=""` and
// `</>`, so the file no longer read. What XML cannot carry is refused naming where it is,
// and a file being saved keeps its previous bytes.
TEST(XmlDocument, RefusesWhatXmlCannotCarryAndKeepsTheFile) {
    const QString low(QChar(0xDC00));
    const struct {
        QString Value;
        qsizetype At;
        const char* Character;
    } values[] = {
        {QStringLiteral("a\x01"
                        "b"),
         1, "U+0001"},
        {QStringLiteral("\x1f"), 0, "U+001F"},
        {QString(QChar(0)), 0, "U+0000"},
        {QString(QChar(0xD800)) + "x", 0, "U+D800"},
        {QStringLiteral("x\U0001F600x") + low, 4, "U+DC00"},
        {QStringLiteral("no \uFFFE"), 3, "U+FFFE"},
    };
    QTemporaryDir dir;
    const QString name = dir.filePath("d.xml");
    WriteAll(name, "previo");
    for (const auto& v : values) {
        SCOPED_TRACE(v.Character);
        EXPECT_EQ(FindNonXmlChar(v.Value), v.At);
        // The same value is tried as an attribute and as element text, because the message names
        // the place differently: the attribute with its element, or the element alone.
        for (const bool inAttribute : {true, false}) {
            TXmlDocument doc;
            TXmlNode* band = doc.CreateDocumentElement("Design")->AppendElement("Band");
            if (inAttribute)
                band->SetAttribute("name", v.Value);
            else
                band->AppendElement("Line")->SetText(v.Value);
            const QString where = inAttribute ? QStringLiteral("el atributo name del elemento Band")
                                              : QStringLiteral("el elemento Line");
            EXPECT_EQ(ErrorOf([&] { doc.SaveToFile(name); }),
                      QStringLiteral("No se puede escribir el XML: %1 tiene el carácter %2, que "
                                     "XML no admite.")
                          .arg(where, QLatin1String(v.Character)));
            // Checked after each refused save: the target still holds the bytes written before the
            // loop.
            EXPECT_EQ(ReadAll(name), "previo");
        }
        EXPECT_EQ(ErrorOf([&] { CheckXmlText(v.Value); }),
                  QStringLiteral("El texto tiene el carácter %1, que no se puede guardar.")
                      .arg(QLatin1String(v.Character)));
    }
    // A whole surrogate pair, tab, line feed and carriage return are XML text.
    for (const QString& fine : {QStringLiteral("\U0001F600 \t\n\r"), QString()})
        EXPECT_EQ(FindNonXmlChar(fine), -1);
}

TEST(XmlDocument, ReadsOtherEncodingsAndWritesUtf8) {
    // F1 and F3 are ñ and ó in ISO-8859-1. The first literal is split so that the a after \xf1 is
    // not read as part of the escape. The output declares UTF-8 whatever the input said.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                              "<R n=\"Espa\xf1"
                              "a\">Cami\xf3n</R>\n";
    EXPECT_EQ(RoundTrip(latin1), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<R n=\"España\">Camión</R>\n"));
    // The three leading bytes are the UTF-8 byte order mark, which is not written back.
    const QByteArray bom = "\xef\xbb\xbf<R>é</R>";
    EXPECT_EQ(RoundTrip(bom), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R>é</R>\n"));
}

TEST(XmlDocument, BrokenTextNamesFileLineAndColumn) {
    TXmlDocument doc;
    // The wrong closing tag is on the third line. The check stops before the column number, so the
    // parser's exact column does not matter here.
    const QString message =
        ErrorOf([&] { doc.LoadFromBytes("<R>\n  <A>\n  </B>\n</R>", "/x/y.xml"); });
    EXPECT_TRUE(message.startsWith("Error al leer el fichero XML /x/y.xml (línea 3, columna "))
        << message.toStdString();
    EXPECT_EQ(doc.DocumentElement(), nullptr);
    EXPECT_TRUE(ErrorOf([&] {
                    doc.LoadFromBytes("", "/x/vacio.xml");
                }).startsWith("Error al leer el fichero XML /x/vacio.xml (línea 1, columna "));
    EXPECT_TRUE(ErrorOf([&] {
                    doc.LoadFromFile("/no/such/dir/f.xml");
                }).startsWith("Error al leer el fichero XML /no/such/dir/f.xml"));
}

TEST(SaveFileWhole, FailureLeavesPreviousBytesAndNoStrayFile) {
    QTemporaryDir dir;
    const QString name = dir.filePath("opciones.xml");
    WriteAll(name, "antiguo");
    // Owner read and write plus group read make 0640, a mode that a newly created file does not
    // get; the last check depends on that difference.
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup);
    const QString message = ErrorOf([&] {
        SaveFileWhole(name, [](QIODevice& d) {
            // Some bytes are written before the exception, so the test covers a save broken off
            // halfway and not just one that never began.
            d.write("nuevo y a medias");
            throw Exception("disco lleno");
        });
    });
    EXPECT_EQ(message, "disco lleno");
    EXPECT_EQ(ReadAll(name), "antiguo");
    // Hidden files are listed as well, since a temporary file left behind could have a name
    // starting with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"opciones.xml"});

    SaveFileWhole(name, [](QIODevice& d) { d.write("nuevo"); });
    EXPECT_EQ(ReadAll(name), "nuevo");
    // A save that succeeds replaces the content but keeps the permissions the file had.
    EXPECT_EQ(Mode(name), 0640);
}

TEST(SaveFileWhole, NewFileIsPrivateToItsOwner) {
    QTemporaryDir dir;
    const QString name = dir.filePath("nuevo.xml");
    TXmlDocument doc;
    doc.CreateDocumentElement("CONFIG");
    doc.SaveToFile(name);
    EXPECT_EQ(ReadAll(name), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CONFIG/>\n");
    // With no earlier file to take a mode from, the new one gets read and write for its owner
    // alone.
    EXPECT_EQ(Mode(name), 0600);
    EXPECT_TRUE(ErrorOf([&] {
                    doc.SaveToFile("/no/such/dir/f.xml");
                }).startsWith("No se puede escribir el fichero /no/such/dir/f.xml: "));
}

} // namespace

// Untrusted texts: with the guards on, a DOCTYPE stops the reader before any entity it
// declares is expanded; without them the options files read as they always have.
TEST(XmlDocument, ReadOptionsRefuseDoctypeEntitiesAndSize) {
    // The text is 70 bytes long, below the limit of 100 set further down, so the guarded load is
    // refused for its DOCTYPE and not for its size.
    const QByteArray doctype = "<?xml version=\"1.0\"?>\n"
                               "<!DOCTYPE R [<!ENTITY a \"aaaaaaaaaa\">]>\n<R>x</R>";
    TXmlDocument doc;
    doc.LoadFromBytes(doctype, "plain.xml");
    EXPECT_EQ(doc.DocumentElement()->Text(), "x");

    TXmlReadOptions guarded;
    guarded.RefuseDoctype = true;
    guarded.MaxSize = 100;
    const QString refused = ErrorOf([&] { doc.LoadFromBytes(doctype, "d.xml", guarded); });
    EXPECT_TRUE(refused.startsWith("Error al leer el fichero XML d.xml (línea 2, columna "))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith("declaración DOCTYPE no admitida")) << refused.toStdString();
    // The earlier load had left a root element in doc. The refused one clears it, so a failed load
    // does not leave the old content in place.
    EXPECT_EQ(doc.DocumentElement(), nullptr);

    // One character over the limit is enough. The message has no line or column, and a row of x is
    // not XML either, so the size is checked before parsing starts.
    EXPECT_EQ(ErrorOf([&] { doc.LoadFromText(QString(101, 'x'), "t", guarded); }),
              "Error al leer el fichero XML t: su tamaño (101) supera el máximo (100)");
    // An entity that was never declared is an error even without a DOCTYPE. ErrorOf returns <no
    // error> when nothing is thrown.
    EXPECT_NE(ErrorOf([&] { doc.LoadFromText("<R>&nada;</R>", "t", guarded); }), "<no error>");
}

// A text is already decoded: its declaration names an encoding that no longer applies.
TEST(XmlDocument, LoadFromTextIgnoresTheDeclaredEncoding) {
    TXmlDocument doc;
    // Neither € nor Ω exists in ISO-8859-1, so both would be damaged if the declared encoding were
    // applied to the text.
    doc.LoadFromText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<R a=\"€ñ\">Ω</R>", "t");
    EXPECT_EQ(doc.DocumentElement()->AttributeValue("a"), "€ñ");
    EXPECT_EQ(doc.DocumentElement()->Text(), "Ω");
    EXPECT_EQ(doc.DocumentElement()->Line(), 2);
}
