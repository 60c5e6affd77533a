/*
 * Turns XML text into a TXmlNode tree and such a tree back into UTF-8 bytes. LoadFromBytes and
 * LoadFromText differ only in the reader they set up; both end in Load, which empties node_, tests
 * the size and lets ReadTokens build the new tree under it. Saving runs the other way: ToBytes has
 * CheckNodeTexts go over the whole tree first, and only then do WriteNode and WriteElement, which
 * call each other, walk it in order. SaveToFile adds only the replacing of the file.
 */
#include "platform/xml/xmldocument.h"

#include "base/exception.h"
#include "platform/xml/savefile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

bool IsBlank(const QString& s) {
    return s.trimmed().isEmpty();
}

bool IsTextNode(const TXmlNode& node) {
    return node.Type() == TXmlNodeType::Text || node.Type() == TXmlNodeType::CData;
}

// Blank text between the child elements of an element is only layout.
void DropLayoutText(TXmlNode* element) {
    // Without child elements the blanks may be the value itself: <a>  </a> keeps its two spaces.
    if (!element->HasChildElements())
        return;
    // Collected first and removed afterwards, because RemoveChild erases from the very vector the
    // loop walks.
    std::vector<TXmlNode*> blanks;
    for (const auto& child : element->Children())
        if (child->Type() == TXmlNodeType::Text && IsBlank(child->Value()))
            blanks.push_back(child.get());
    for (TXmlNode* blank : blanks)
        element->RemoveChild(blank);
}

// Consecutive character runs (the reader may split one) become one text node.
void AppendText(TXmlNode* parent, const QString& text) {
    // Only a text node that is the last child is extended: runs "ab" and "cd" become "abcd", while
    // text after a comment, a CDATA section or an element starts a node of its own.
    const auto& children = parent->Children();
    if (!children.empty() && children.back()->Type() == TXmlNodeType::Text)
        children.back()->SetValue(children.back()->Value() + text);
    else
        parent->AppendChild(std::make_unique<TXmlNode>(TXmlNodeType::Text, QString(), text));
}

// Returns the new element, which ReadTokens takes as the parent of whatever comes next. Names are
// taken with their prefix, so "x:a" is stored and written back as it stood.
TXmlNode* ReadStartElement(QXmlStreamReader& reader, TXmlNode* parent) {
    TXmlNode* element = parent->AppendElement(reader.qualifiedName().toString());
    element->SetLine(int(reader.lineNumber()));
    for (const QXmlStreamAttribute& a : reader.attributes())
        element->SetAttribute(a.qualifiedName().toString(), a.value().toString());
    return element;
}

// CDATA gets its own node, never merged with its neighbours, so that it is written as CDATA again.
// Outside the root element a well-formed document has only white space as text; it is dropped,
// since ToBytes puts its own line breaks there.
void ReadCharacters(QXmlStreamReader& reader, TXmlNode* parent, bool topLevel) {
    const QString text = reader.text().toString();
    if (reader.isCDATA())
        parent->AppendChild(std::make_unique<TXmlNode>(TXmlNodeType::CData, QString(), text));
    else if (!topLevel)
        AppendText(parent, text);
}

// The reader stops at a DOCTYPE before it expands any entity it declares.
void CheckRefused(QXmlStreamReader& reader, QXmlStreamReader::TokenType token) {
    // raiseError only puts the reader into its error state; ReadTokens tests that state right
    // after this call, and Load turns it into the exception with line and column.
    if (token == QXmlStreamReader::DTD)
        reader.raiseError(QStringLiteral("declaración DOCTYPE no admitida"));
    else if (token == QXmlStreamReader::EntityReference)
        reader.raiseError(QStringLiteral("entidad no resuelta &%1;").arg(reader.name().toString()));
}

// Reads every token into the tree under top.
void ReadTokens(QXmlStreamReader& reader, TXmlNode* top, bool refuseDoctype) {
    // The element now open, or top when none is. The parent links serve as the stack: for
    // <a><b/></a> it goes top, a, b, a, top.
    TXmlNode* current = top;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (refuseDoctype)
            CheckRefused(reader, token);
        // Tested after CheckRefused, so a refusal stops the loop before its token is used. The
        // tree is then incomplete, and Load empties it.
        if (reader.hasError())
            break;
        switch (token) {
        case QXmlStreamReader::StartElement:
            current = ReadStartElement(reader, current);
            break;
        case QXmlStreamReader::EndElement:
            // Only at the end tag are all the children known, and with them whether the blank text
            // is layout or the element's value.
            DropLayoutText(current);
            // The reader reports an end tag without its start tag as an error, so this never
            // climbs above top.
            current = current->Parent();
            break;
        case QXmlStreamReader::Characters:
            ReadCharacters(reader, current, current == top);
            break;
        case QXmlStreamReader::Comment:
            current->AppendChild(std::make_unique<TXmlNode>(TXmlNodeType::Comment, QString(),
                                                            reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            current->AppendChild(
                std::make_unique<TXmlNode>(TXmlNodeType::ProcessingInstruction,
                                           reader.processingInstructionTarget().toString(),
                                           reader.processingInstructionData().toString()));
            break;
        // The XML declaration, a DOCTYPE that was not refused and an unresolved entity reference
        // come here and leave no node.
        default:
            break;
        }
    }
}

// Four hexadecimal digits, padded with zeros: 1 gives "U+0001". The digits come in lower case,
// hence toUpper.
QString CharCode(char16_t c) {
    return QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper();
}

// Raises naming the element (the node's own or the one holding it) and, for an attribute,
// its name.
void CheckNodeTexts(const TXmlNode& node, const QString& element) {
    // A text, comment or instruction is reported under the element that holds it, so the recursion
    // hands the name down.
    const QString name = node.IsElement() ? node.Name() : element;
    const auto check = [&name](const QString& text, const QString& attribute) {
        // For the text "a", U+0001, "b" in the element Nota, at is 1 and the message names Nota
        // and U+0001.
        const qsizetype at = FindNonXmlChar(text);
        if (at < 0)
            return;
        QString where = QStringLiteral("el elemento ") + name;
        // A null attribute name means that the bad character is not in an attribute's value.
        if (!attribute.isNull())
            where = QStringLiteral("el atributo ") + attribute + QStringLiteral(" del elemento ") +
                    name;
        throw Exception(QStringLiteral("No se puede escribir el XML: %1 tiene el carácter %2, "
                                       "que XML no admite.")
                            .arg(where, CharCode(text[at].unicode())));
    };
    check(node.Name(), QString());
    check(node.Value(), QString());
    for (const TXmlNode::Attribute& a : node.Attributes()) {
        check(a.Name, QString());
        check(a.Value, a.Name);
    }
    for (const auto& child : node.Children())
        CheckNodeTexts(*child, name);
}

// Text as it reads back: the reader would turn a carriage return into a line feed.
void WriteText(QXmlStreamWriter& writer, const QString& text) {
    // One part more than there are carriage returns: "a\rb" gives "a" and "b" and is written
    // a&#13;b; a lone "\r" gives two empty parts and is written &#13;.
    const QStringList parts = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            writer.writeCharacters(parts[i]);
    }
}

QString Indent(int depth) {
    // Depth 2 gives a line feed and four blanks.
    return QStringLiteral("\n") + QString(2 * depth, QLatin1Char(' '));
}

void WriteNode(QXmlStreamWriter& writer, const TXmlNode& node, int depth);

void WriteElement(QXmlStreamWriter& writer, const TXmlNode& element, int depth) {
    writer.writeStartElement(element.Name());
    for (const TXmlNode::Attribute& a : element.Attributes())
        writer.writeAttribute(a.Name, a.Value);
    // The choice between indented and exact holds for this element's direct children only; each
    // element below decides again for itself. CDATA counts as text here.
    const auto& children = element.Children();
    // Text is content: an element holding any is written exactly as it is.
    const bool layout = std::none_of(children.begin(), children.end(),
                                     [](const auto& child) { return IsTextNode(*child); });
    // For <a><b/></a> at depth 0, b goes on a new line after two blanks, and the end tag of a on a
    // new line with none.
    for (const auto& child : children) {
        if (layout)
            writer.writeCharacters(Indent(depth + 1));
        WriteNode(writer, *child, depth + 1);
    }
    // An element without children also counts as layout, none_of being true for an empty list;
    // this test keeps a line break out of it.
    if (layout && !children.empty())
        writer.writeCharacters(Indent(depth));
    writer.writeEndElement();
}

void WriteNode(QXmlStreamWriter& writer, const TXmlNode& node, int depth) {
    switch (node.Type()) {
    case TXmlNodeType::Element:
        WriteElement(writer, node, depth);
        break;
    case TXmlNodeType::Text:
        WriteText(writer, node.Value());
        break;
    case TXmlNodeType::CData:
        writer.writeCDATA(node.Value());
        break;
    case TXmlNodeType::Comment:
        writer.writeComment(node.Value());
        break;
    case TXmlNodeType::ProcessingInstruction:
        writer.writeProcessingInstruction(node.Name(), node.Value());
        break;
    // A Document node is the root that ToBytes unrolls itself, so inside the tree it writes
    // nothing.
    case TXmlNodeType::Document:
        break;
    }
}

} // namespace

TXmlDocument::TXmlDocument() : node_(TXmlNodeType::Document, QString()) {}

void TXmlDocument::LoadFromFile(const QString& fileName, const TXmlReadOptions& options) {
    QFile file(fileName);
    // This comes before Load, so a file that cannot be opened leaves the document with the content
    // it had.
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Error al leer el fichero XML %1: %2")
                              .arg(fileName, file.errorString()));
    LoadFromBytes(file.readAll(), fileName, options);
}

void TXmlDocument::LoadFromBytes(const QByteArray& bytes, const QString& sourceName,
                                 const TXmlReadOptions& options) {
    // The bytes go in undecoded: the reader finds the encoding from the byte-order mark or the
    // declaration.
    QXmlStreamReader reader(bytes);
    Load(reader, bytes.size(), sourceName, options);
}

void TXmlDocument::LoadFromText(const QString& text, const QString& sourceName,
                                const TXmlReadOptions& options) {
    // size() counts UTF-16 units, so a character above U+FFFF counts as two against MaxSize.
    QXmlStreamReader reader(text);
    Load(reader, text.size(), sourceName, options);
}

void TXmlDocument::Load(QXmlStreamReader& reader, qsizetype size, const QString& sourceName,
                        const TXmlReadOptions& options) {
    // Emptied before the size test, so a text refused for its size also leaves the document empty.
    // Node pointers taken from the earlier content are invalid from here on.
    node_.RemoveChildren();
    if (options.MaxSize > 0 && size > options.MaxSize)
        throw Exception(
            QStringLiteral("Error al leer el fichero XML %1: su tamaño (%2) supera "
                           "el máximo (%3)")
                .arg(sourceName, QString::number(size), QString::number(options.MaxSize)));
    // Must be set before the first token is read. It also means that a prefix nobody declared is
    // no error.
    reader.setNamespaceProcessing(false); // namespace declarations stay plain attributes
    ReadTokens(reader, &node_, options.RefuseDoctype);
    // An empty text or one cut off before the root's end tag also ends here, as a premature end of
    // the document.
    if (reader.hasError()) {
        node_.RemoveChildren();
        throw Exception(QStringLiteral("Error al leer el fichero XML %1 (línea %2, columna %3): %4")
                            .arg(sourceName, QString::number(reader.lineNumber()),
                                 QString::number(reader.columnNumber()), reader.errorString()));
    }
}

qsizetype FindNonXmlChar(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // A high surrogate with its low one is a single valid character, so both units are passed
        // over. The bound keeps a high surrogate at the very end from being looked past; it falls
        // through and is reported.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        const bool control = c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
        // A surrogate that gets here has no partner.
        if (control || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF)
            return i;
    }
    return -1;
}

void CheckXmlText(const QString& text) {
    const qsizetype at = FindNonXmlChar(text);
    if (at >= 0)
        throw Exception(QStringLiteral("El texto tiene el carácter %1, que no se puede guardar.")
                            .arg(CharCode(text[at].unicode())));
}

QByteArray TXmlDocument::ToBytes() const {
    // The whole tree is checked before the first byte is written, so the exception can name the
    // element at fault.
    CheckNodeTexts(node_, QString());
    QByteArray bytes;
    {
        QXmlStreamWriter writer(&bytes);
        // WriteElement does the indenting, because it must leave elements with text alone.
        writer.setAutoFormatting(false);
        writer.writeStartDocument();
        for (const auto& child : node_.Children()) {
            // Puts each top-level node on a line of its own, the first one below the declaration.
            writer.writeCharacters(QStringLiteral("\n"));
            WriteNode(writer, *child, 0);
        }
        writer.writeEndDocument();
        // What the checks above let through, the writer must write whole.
        if (writer.hasError())
            throw Exception(QStringLiteral("No se puede escribir el XML."));
    }
    // Adds the final line feed only if the writer has not ended with one already.
    if (!bytes.endsWith('\n'))
        bytes += '\n';
    return bytes;
}

void TXmlDocument::SaveToFile(const QString& fileName) const {
    // Built in memory first: a text that XML cannot carry raises before SaveFileWhole is called at
    // all.
    const QByteArray bytes = ToBytes();
    SaveFileWhole(fileName, [&](QIODevice& device) { device.write(bytes); });
}

// The pointer is not const even from a const document: changes made through it change the tree.
TXmlNode* TXmlDocument::DocumentElement() const {
    for (const auto& child : node_.Children())
        if (child->IsElement())
            return child.get();
    return nullptr;
}

// The old root is freed with everything under it, so pointers into it become invalid. The new one
// goes to the end: a comment that stood after the old root now stands before the new one.
TXmlNode* TXmlDocument::CreateDocumentElement(const QString& name) {
    if (TXmlNode* old = DocumentElement())
        node_.RemoveChild(old);
    return node_.AppendElement(name);
}
