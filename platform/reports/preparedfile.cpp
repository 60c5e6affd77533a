/*
 * Turns a prepared report into an XML file and back. Writing builds the whole document in memory,
 * root, pages and items, and saves it at the end; reading parses the file into a document and
 * walks down it in the same order, refusing elements and attributes it does not expect. Both
 * directions share kPreparedFile and the word tables, so a change there alters the format for
 * both. Text that XML cannot hold takes a base64 form, and the items read from one file share
 * their fonts through a FontCache.
 */
#include "platform/reports/preparedfile.h"

#include "platform/reports/barcodes.h"
#include "platform/reports/fonts.h"
#include "platform/xml/xmldocument.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <tuple>

namespace {

// Handed to the shared XML helpers through kPreparedFile, so that what they refuse comes out as
// EPreparedReportError. It must not return: code after a refusal counts on the check having held,
// as ReadPage does when it uses the table entry it looked up.
[[noreturn]] void RaisePreparedError(const QString& message, bool laterVersion) {
    throw EPreparedReportError(message, laterVersion);
}

// The members are given by position, so their order must follow TReportFileKind. The %1 in the
// third text takes the name of the root element that was found.
const TReportFileKind kPreparedFile = {
    QStringLiteral("informe preparado"),
    QStringLiteral("PreparedReport"),
    QStringLiteral("El fichero no es un informe preparado de este programa (elemento raíz %1)."),
    kPreparedReportVersion,
    kMaxPreparedReportSize,
    RaisePreparedError};

// These words are the element names in the file. Renaming one would make files saved earlier
// unreadable, because their items would be refused as unknown children.
const TWordTable<TItemKind> kItemKinds = {{TItemKind::Fill, "Fill"},
                                          {TItemKind::Text, "Text"},
                                          {TItemKind::Picture, "Picture"},
                                          {TItemKind::BarCode, "BarCode"},
                                          {TItemKind::Frame, "Frame"}};
const TWordTable<bool> kBooleans = {{false, "false"}, {true, "true"}};

// Ten metres, as designs allow.
constexpr int kLargest = 1000000;
// Upper limit for the rows, columns and quiet zone of a barcode read from a file, which keeps the
// grid of one symbol to 1000 by 1000 modules.
constexpr int kMaxModules = 1000;

// ---- Writing ----

// What XML cannot carry, and a carriage return as this file has always had it, is written
// as base64.
bool XmlCarries(const QString& text) {
    // An XML parser turns a literal carriage return into a line feed, so one written plainly would
    // not come back.
    return FindNonXmlChar(text) < 0 && !text.contains(QLatin1Char('\r'));
}

// The text's UTF-8, a lone surrogate written as its own three bytes (as UTF-8 writes any
// other character below U+10000) so that it comes back: a text that is proper Unicode gives
// plain UTF-8.
QByteArray AnyTextBytes(const QString& text) {
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // Only a high surrogate followed at once by a low one is a pair, and the extra step of i
        // uses up its second unit. A high one at the end of the text, or before anything else,
        // stays as it is and takes three bytes: U+D800 gives ED A0 80.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // The euro sign, U+20AC, shows the split: its top four bits are 2, giving E2; the
            // middle six are 02, giving 82; the last six are 2C, giving AC.
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// The bytes of a sequence that starts with this byte; 0 for one that starts none.
int SequenceSize(uchar lead) {
    if (lead < 0x80)
        return 1;
    // 80 to BF only continue a sequence, and C0 and C1 could only begin a needlessly long form of
    // a character below U+0080, so none of them starts one.
    if (lead >= 0xC2 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    // F4 is the last lead byte that can reach U+10FFFF; F5 and above would start beyond it.
    return lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
}

// The next character of AnyTextBytes, or none for a byte that starts no whole sequence.
std::optional<char32_t> NextAnyTextChar(const QByteArray& bytes, qsizetype& at) {
    // The position moves only when a whole character was read. On failure it stays where it was
    // and the caller steps on.
    const auto lead = uchar(bytes[at]);
    const int size = SequenceSize(lead);
    // Checked before the loop so that bytes[at + k] stays inside the array: E2 82 at the very end
    // asks for three bytes and is refused.
    if (size == 0 || at + size > bytes.size())
        return std::nullopt;
    // The mask keeps the lead byte's share of the character: 1F for two bytes, 0F for three, 07
    // for four. E2 82 AC starts from 2, becomes 82 and ends as 20AC.
    char32_t c = size == 1 ? lead : lead & (0x7F >> size);
    for (int k = 1; k < size; ++k) {
        const auto next = uchar(bytes[at + k]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // The least character that needs each length, indexed by size; entry 0 is a filler. It refuses
    // longer forms than needed, such as E0 80 80 for U+0000. Surrogates are let through, since
    // AnyTextBytes writes lone ones.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[size] || c > 0x10FFFF)
        return std::nullopt;
    at += size;
    return c;
}

// Reads AnyTextBytes back; a byte that starts no whole sequence becomes U+FFFD. A leading
// U+FEFF is text like any other.
QString AnyTextOf(const QByteArray& bytes) {
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const std::optional<char32_t> c = NextAnyTextChar(bytes, at);
        if (!c) {
            text += QChar(QChar::ReplacementCharacter);
            // Skipping a single byte lets reading resume at the next good lead: 41 FF 42 gives A,
            // U+FFFD, B.
            ++at;
        } else if (QChar::requiresSurrogates(*c)) {
            text += QChar(QChar::highSurrogate(*c));
            text += QChar(QChar::lowSurrogate(*c));
        } else {
            text += QChar(char16_t(*c));
        }
    }
    return text;
}

// The text as the attribute name, or base64 in the attribute name + "Base64".
void WriteAnyText(TXmlNode* node, const QString& name, const QString& text) {
    // Just one of the two attributes is written, so ReadAnyText can tell the form from the
    // attribute's name alone.
    if (XmlCarries(text))
        node->SetAttribute(name, text);
    else
        node->SetAttribute(name + QStringLiteral("Base64"),
                           QString::fromLatin1(AnyTextBytes(text).toBase64()));
}

void WriteBarcode(TXmlNode* node, const TBarcodeSymbol& symbol) {
    node->SetAttribute("kind", symbol.Kind());
    node->SetAttribute("rows", QString::number(symbol.Rows()));
    node->SetAttribute("columns", QString::number(symbol.Columns()));
    node->SetAttribute("quietZone", QString::number(symbol.QuietZone()));
    for (int row = 0; row < symbol.Rows(); ++row) {
        // A row of three modules with only the middle one set is written 010. Unset modules are
        // written too, because ReadBarcode wants as many characters as there are columns.
        QString modules(symbol.Columns(), QLatin1Char('0'));
        for (int column = 0; column < symbol.Columns(); ++column)
            if (symbol.Module(row, column))
                modules[column] = QLatin1Char('1');
        node->AppendElement("Row")->SetText(modules);
    }
}

// The attributes written for each kind must be among the names ReadItem allows, or the reader
// refuses the file. A text item must come with its font.
void WriteItem(TXmlNode* pageNode, const TPreparedItem& item) {
    TXmlNode* node = pageNode->AppendElement(WordOf(kItemKinds, item.Kind));
    node->SetAttribute("left", QString::number(item.Rect.left()));
    node->SetAttribute("top", QString::number(item.Rect.top()));
    node->SetAttribute("width", QString::number(item.Rect.width()));
    node->SetAttribute("height", QString::number(item.Rect.height()));
    node->SetAttribute("band", QString::number(item.Band));
    node->SetAttribute("bandKind", WordOf(kBandKinds, item.BandKind));
    node->SetAttribute("printing", QString::number(item.Printing));
    node->SetAttribute("object", QString::number(item.Object));
    switch (item.Kind) {
    case TItemKind::Fill:
        node->SetAttribute("color", ColorText(item.Color));
        break;
    case TItemKind::Text:
        node->SetAttribute("font", item.Font->family());
        node->SetAttribute("size", QString::number(item.Font->pixelSize()));
        node->SetAttribute("bold", WordOf(kBooleans, item.Font->bold()));
        node->SetAttribute("italic", WordOf(kBooleans, item.Font->italic()));
        node->SetAttribute("ascent", QString::number(item.Ascent));
        node->SetAttribute("color", ColorText(item.Color));
        // The line is normally the element's content. One that XML cannot carry goes to
        // WriteAnyText, where the same test picks textBase64; ReadItem accepts no plain text
        // attribute.
        if (XmlCarries(item.Text))
            node->SetText(item.Text);
        else
            WriteAnyText(node, QStringLiteral("text"), item.Text);
        // An empty value is written as well, since the reader tells an empty value from none by
        // the attribute being there.
        if (item.Value)
            WriteAnyText(node, QStringLiteral("value"), *item.Value);
        break;
    case TItemKind::Picture:
        node->AppendElement("Image")->SetText(PngBase64(item.Image));
        break;
    case TItemKind::BarCode:
        if (item.Symbol)
            WriteBarcode(node, *item.Symbol);
        break;
    case TItemKind::Frame:
        node->SetAttribute("frame", SidesText(item.Sides));
        node->SetAttribute("frameWidth", QString::number(item.FrameWidth));
        break;
    }
}

// ---- Reading ----

// The text written by WriteAnyText; fallback when neither attribute is there.
QString ReadAnyText(const TXmlNode& node, const char* name, const QString& fallback) {
    const TReportElementReader in(node, kPreparedFile);
    const QByteArray encoded = QByteArray(name) + "Base64";
    if (node.HasAttribute(QString::fromLatin1(encoded))) {
        // Without the abort option Qt skips characters that are not base64 and returns what is
        // left; with it a damaged value is refused.
        const auto decoded = QByteArray::fromBase64Encoding(
            in.Text(encoded.constData()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            in.UnknownValue(encoded.constData());
        return AnyTextOf(*decoded);
    }
    return node.HasAttribute(QString::fromLatin1(name)) ? in.Text(name) : fallback;
}

// Items of the same font share it, as prepared pages do.
class FontCache {
public:
    std::shared_ptr<const QFont> Font(const QString& family, int size, bool bold, bool italic) {
        // A new key gets an empty pointer, which is filled in place through the reference. Later
        // items with the same four values receive the same font object.
        auto& font = fonts_[{family, size, bold, italic}];
        if (!font)
            font = std::make_shared<const QFont>(ReportFontInUnits(family, size, bold, italic));
        return font;
    }

private:
    std::map<std::tuple<QString, int, bool, bool>, std::shared_ptr<const QFont>> fonts_;
};

// The element's children: none but the named ones.
std::vector<const TXmlNode*> Children(const TXmlNode& node, const char* name) {
    // An empty name matches no element, so passing one demands that the node has no content. The
    // result keeps the document's order, which ReadBarcode needs for its rows, and its pointers
    // last only as long as the document.
    const TReportElementReader in(node, kPreparedFile);
    std::vector<const TXmlNode*> children;
    for (const auto& child : node.Children()) {
        if (!IsContent(*child))
            continue;
        if (!child->IsElement() || child->Name() != QLatin1String(name))
            in.UnknownChild(*child);
        children.push_back(child.get());
    }
    return children;
}

std::shared_ptr<const TBarcodeSymbol> ReadBarcode(const TXmlNode& node) {
    const TReportElementReader in(node, kPreparedFile);
    const int rows = in.Int("rows", 0, 1, kMaxModules);
    const int columns = in.Int("columns", 0, 1, kMaxModules);
    auto symbol = std::make_shared<TBarcodeSymbol>(in.Text("kind"), rows, columns,
                                                   in.Int("quietZone", 0, 0, kMaxModules));
    const std::vector<const TXmlNode*> lines = Children(node, "Row");
    static const QRegularExpression modules(QStringLiteral("^[01]*$"));
    // A wrong number of rows is reported at the line of the barcode element, a bad row at the line
    // of that row.
    const auto refuse = [&](const TXmlNode& at) {
        in.Refuse(QStringLiteral("Las filas del elemento «BarCode» del informe preparado no son "
                                 "válidas (línea %1).")
                      .arg(at.Line()));
    };
    // Must come before the loop, which takes one entry of lines for each row.
    if (lines.size() != size_t(rows))
        refuse(node);
    for (int row = 0; row < rows; ++row) {
        const QString text = LeafText(*lines[size_t(row)], kPreparedFile);
        // The length test also keeps text[column] inside the text in the loop below.
        if (text.size() != columns || !modules.match(text).hasMatch())
            refuse(*lines[size_t(row)]);
        // Only the ones are stored, so this relies on a new symbol having all its modules clear.
        for (int column = 0; column < columns; ++column)
            if (text[column] == QLatin1Char('1'))
                symbol->SetModule(row, column);
    }
    return symbol;
}

// item.Kind must be set already, as it picks the branch, and the attribute names must have been
// through Allow.
void ReadKindAttributes(const TXmlNode& node, TPreparedItem& item, FontCache& fonts) {
    const TReportElementReader in(node, kPreparedFile);
    switch (item.Kind) {
    case TItemKind::Fill:
        item.Color = in.Color("color", item.Color);
        // Called for its check alone; the result is not needed.
        Children(node, "");
        break;
    case TItemKind::Text:
        item.Font =
            fonts.Font(in.Text("font"), in.Int("size", 100, 1, kLargest),
                       in.Word("bold", false, kBooleans), in.Word("italic", false, kBooleans));
        item.Ascent = in.Int("ascent", 0, 0, kLargest);
        item.Color = in.Color("color", Qt::black);
        // A text element has content of its own, which Children would refuse, so only nested
        // elements are turned away here.
        for (const auto& child : node.Children())
            if (child->IsElement())
                in.UnknownChild(*child);
        // The fallback is the usual case: the element's content is the text unless textBase64 is
        // there.
        item.Text = ReadAnyText(node, "text", node.Text());
        // Either spelling counts, so an empty value comes back as an empty string and not as none.
        if (node.HasAttribute(QStringLiteral("value")) ||
            node.HasAttribute(QStringLiteral("valueBase64")))
            item.Value = ReadAnyText(node, "value", QString());
        break;
    case TItemKind::Picture:
        // Without an Image child the picture stays null, and DrawPicture then skips it.
        for (const TXmlNode* image : Children(node, "Image"))
            item.Image = ReadPngImage(*image, kPreparedFile);
        break;
    case TItemKind::BarCode:
        item.Symbol = ReadBarcode(node);
        break;
    case TItemKind::Frame:
        item.Sides = in.Sides("frame", 0);
        // In hundredths of a millimetre, so at most 10 mm.
        item.FrameWidth = in.Int("frameWidth", 0, 0, 1000);
        Children(node, "");
        break;
    }
}

TPreparedItem ReadItem(const TXmlNode& node, TItemKind kind, FontCache& fonts) {
    const TReportElementReader in(node, kPreparedFile);
    TPreparedItem item;
    item.Kind = kind;
    // Starts from the names common to all kinds and adds the kind's own, so that an attribute of
    // another kind, such as frameWidth on a Text element, is refused.
    std::vector<const char*> names = {"left", "top",      "width",    "height",
                                      "band", "bandKind", "printing", "object"};
    switch (item.Kind) {
    case TItemKind::Fill:
        names.push_back("color");
        break;
    case TItemKind::Text:
        names.insert(names.end(), {"font", "size", "bold", "italic", "ascent", "color",
                                   "textBase64", "value", "valueBase64"});
        break;
    case TItemKind::Picture:
        break;
    case TItemKind::BarCode:
        names.insert(names.end(), {"kind", "rows", "columns", "quietZone"});
        break;
    case TItemKind::Frame:
        names.insert(names.end(), {"frame", "frameWidth"});
        break;
    }
    in.Allow(names);
    item.Rect = QRect(in.Int("left", 0, -kLargest, kLargest), in.Int("top", 0, -kLargest, kLargest),
                      in.Int("width", 0, 0, kLargest), in.Int("height", 0, 0, kLargest));
    // The range begins at -1 so that an item left at its default band can be saved and read again.
    item.Band = in.Int("band", -1, -1, kLargest);
    item.BandKind = in.Word("bandKind", item.BandKind, kBandKinds);
    item.Printing = in.Int("printing", 0, 0, INT_MAX);
    item.Object = in.Int("object", 0, 0, INT_MAX);
    ReadKindAttributes(node, item, fonts);
    return item;
}

TPreparedPage ReadPage(const TXmlNode& node, FontCache& fonts) {
    const TReportElementReader in(node, kPreparedFile);
    in.Allow({"width", "height"});
    TPreparedPage page;
    // A page that gives no size is read as 210 by 297 mm, A4 upright.
    page.Width = in.Int("width", 21000, 1, kLargest);
    page.Height = in.Int("height", 29700, 1, kLargest);
    for (const auto& child : node.Children()) {
        if (!IsContent(*child))
            continue;
        // The element's name picks the kind. Text content or an unknown element finds no entry and
        // is refused before kind is used.
        const auto* kind = std::find_if(kItemKinds.begin(), kItemKinds.end(), [&](const auto& k) {
            return child->IsElement() && child->Name() == QLatin1String(k.second);
        });
        if (kind == kItemKinds.end())
            in.UnknownChild(*child);
        page.Items.push_back(ReadItem(*child, kind->first, fonts));
    }
    return page;
}

} // namespace

// Items are written in page order, which is also the order they are painted in, so what lay on top
// still does after reading.
void WritePreparedReport(const TPreparedReport& report, const QString& fileName) {
    TXmlDocument doc;
    TXmlNode* root = doc.CreateDocumentElement(kPreparedFile.Root);
    root->SetAttribute("version", QString::number(kPreparedReportVersion));
    WriteAnyText(root, QStringLiteral("title"), report.Title);
    for (const TPreparedPage& page : report.Pages) {
        TXmlNode* node = root->AppendElement("Page");
        node->SetAttribute("width", QString::number(page.Width));
        node->SetAttribute("height", QString::number(page.Height));
        for (const TPreparedItem& item : page.Items)
            WriteItem(node, item);
    }
    doc.SaveToFile(fileName);
}

TPreparedReport ReadPreparedReport(const QString& fileName) {
    QFile file(fileName);
    // The false says that the failure has nothing to do with a later version of the format.
    if (!file.open(QIODevice::ReadOnly))
        RaisePreparedError(QStringLiteral("No se puede abrir el informe preparado %1: %2")
                               .arg(Quoted(fileName), file.errorString()),
                           false);
    // One byte more than allowed is enough for the reader to refuse the size.
    const QByteArray bytes = file.read(kMaxPreparedReportSize + 1);
    // The root and the page nodes are references into doc, so it must live until the last page has
    // been read.
    TXmlDocument doc;
    // A later version's reader lifts older files here, step by step.
    const TXmlNode& root = ParseReportRoot(
        doc, kPreparedFile, bytes.isEmpty(), [&](TXmlDocument& d, const TXmlReadOptions& options) {
            d.LoadFromBytes(bytes, QStringLiteral("del informe preparado"), options);
        });
    TReportElementReader(root, kPreparedFile).Allow({"version", "title", "titleBase64"});
    TPreparedReport report;
    report.Title = ReadAnyText(root, "title", QString());
    // One cache for the whole file, so that equal fonts are shared across pages and not just
    // within one.
    FontCache fonts;
    for (const TXmlNode* page : Children(root, "Page"))
        report.Pages.push_back(ReadPage(*page, fonts));
    return report;
}
