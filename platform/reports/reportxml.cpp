/*
 * Holds what the readers and writers of report files share: opening the document, reading
 * attributes strictly, and turning values into words and back. ParseReportRoot loads the text and
 * checks the root and its version; a TReportElementReader then reads one element at a time. An
 * absent attribute keeps the caller's current value, while an unknown or malformed one is refused.
 * Refusals go through RefuseReportFile, so each kind of file raises its own exception.
 */
#include "platform/reports/reportxml.h"

#include "platform/reports/design.h"
#include "platform/xml/xmldocument.h"

#include <QBuffer>
#include <QRegularExpression>

#include <array>

namespace {

// The order here is the order in which SidesText writes the words; Sides accepts them in any
// order.
const std::array<std::pair<int, const char*>, 4> kSides = {
    {{fsLeft, "left"}, {fsTop, "top"}, {fsRight, "right"}, {fsBottom, "bottom"}}};

void ReadVersion(const TXmlNode& root, const TReportFileKind& kind) {
    if (!root.HasAttribute("version"))
        RefuseReportFile(kind, QStringLiteral("El %1 no indica su versión.").arg(kind.Noun));
    bool ok = false;
    // With kind.Version at 3, versions 1 to 3 pass, "0" and "abc" are not valid, and 4 is refused
    // with the laterVersion flag, which lets a caller tell a newer file from a damaged one.
    const int version = root.AttributeValue("version").toInt(&ok);
    if (!ok || version < 1)
        RefuseReportFile(kind, QStringLiteral("La versión del %1 no es válida: %2.")
                                   .arg(kind.Noun, Quoted(root.AttributeValue("version"))));
    if (version > kind.Version)
        RefuseReportFile(kind,
                         QStringLiteral("El %1 es de la versión %2 y este programa lee hasta la "
                                        "versión %3.")
                             .arg(kind.Noun)
                             .arg(version)
                             .arg(kind.Version),
                         true);
}

} // namespace

// These words are the file format itself: the comparison in Word is exact, so renaming one makes
// files that hold the old word unreadable.
const TWordTable<TBandKind> kBandKinds = {
    {TBandKind::ReportTitle, "ReportTitle"},   {TBandKind::ReportSummary, "ReportSummary"},
    {TBandKind::PageHeader, "PageHeader"},     {TBandKind::PageFooter, "PageFooter"},
    {TBandKind::MasterHeader, "MasterHeader"}, {TBandKind::MasterData, "MasterData"},
    {TBandKind::MasterFooter, "MasterFooter"}, {TBandKind::DetailHeader, "DetailHeader"},
    {TBandKind::DetailData, "DetailData"},     {TBandKind::DetailFooter, "DetailFooter"},
    {TBandKind::GroupHeader, "GroupHeader"},   {TBandKind::GroupFooter, "GroupFooter"},
};

void RefuseReportFile(const TReportFileKind& kind, const QString& message, bool laterVersion) {
    kind.Raise(message, laterVersion);
    // Raise is a plain function pointer, which cannot promise the compiler that it does not
    // return; this throw keeps the [[noreturn]] of the declaration true.
    throw EReportFileError(message, laterVersion); // Raise always raises
}

QString Quoted(const QString& s) {
    return QStringLiteral("«%1»").arg(s);
}

QString ColorText(const QColor& color) {
    // Gives lower-case "#rrggbb", the one form Color accepts besides the empty text, which stands
    // for an invalid colour in both directions. Alpha is not written.
    return color.isValid() ? color.name(QColor::HexRgb) : QString();
}

// fsLeft | fsBottom gives "left,bottom"; no sides give an empty text, which Sides reads back as
// fsNone.
QString SidesText(int sides) {
    QStringList words;
    for (const auto& [side, word] : kSides)
        if (sides & side)
            words << QString::fromLatin1(word);
    return words.join(',');
}

QString PngBase64(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

void TReportElementReader::Allow(const std::vector<const char*>& names) const {
    // With an empty list every attribute is refused, which is how LeafText uses it.
    for (const auto& attribute : node_.Attributes()) {
        bool known = false;
        for (const char* name : names)
            known = known || attribute.Name == QLatin1String(name);
        if (!known)
            Refuse(QStringLiteral("Atributo desconocido %1 del elemento %2 en el %3 (línea %4).")
                       .arg(Quoted(attribute.Name), Quoted(node_.Name()), kind_.Noun, Line()));
    }
}

bool TReportElementReader::HasAttribute(const char* name) const {
    return node_.HasAttribute(name);
}

QString TReportElementReader::Text(const char* name) const {
    return node_.AttributeValue(name);
}

int TReportElementReader::Int(const char* name, int current, qint64 low, qint64 high) const {
    if (!HasAttribute(name))
        return current;
    bool ok = false;
    const QString text = Text(name);
    // Parsed as 64 bits so that a number too large for int, such as 3000000000, is reported as out
    // of range and not as "not a number". The final cast relies on low and high lying within int.
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        Refuse(QStringLiteral("El atributo %1 del elemento %2 no es un número: %3 (línea %4).")
                   .arg(Quoted(name), Quoted(node_.Name()), Quoted(text), Line()));
    if (value < low || value > high)
        Refuse(QStringLiteral("El atributo %1 del elemento %2 vale %3 y debe estar entre %4 "
                              "y %5 (línea %6).")
                   .arg(Quoted(name), Quoted(node_.Name()), text, QString::number(low),
                        QString::number(high), Line()));
    return int(value);
}

QColor TReportElementReader::Color(const char* name, const QColor& current) const {
    if (!HasAttribute(name))
        return current;
    // Present but empty means "no colour", unlike an absent attribute, which keeps current.
    if (Text(name).isEmpty())
        return QColor();
    static const QRegularExpression hex(QStringLiteral("^#[0-9a-f]{6}$"));
    if (!hex.match(Text(name)).hasMatch())
        UnknownValue(name);
    return QColor(Text(name));
}

int TReportElementReader::Sides(const char* name, int current) const {
    if (!HasAttribute(name))
        return current;
    int sides = fsNone;
    // Empty parts are skipped and repeats merge, so "left,,left" is fsLeft. Blanks are not
    // trimmed: in "left, top" the word " top" is refused.
    for (const QString& word : Text(name).split(',', Qt::SkipEmptyParts)) {
        int side = fsNone;
        for (const auto& [s, w] : kSides)
            side = word == QLatin1String(w) ? s : side;
        if (side == fsNone)
            UnknownValue(name);
        sides |= side;
    }
    return sides;
}

void TReportElementReader::UnknownValue(const char* name) const {
    Refuse(QStringLiteral("Valor desconocido %1 del atributo %2 del elemento %3 (línea %4).")
               .arg(Quoted(Text(name)), Quoted(name), Quoted(node_.Name()), Line()));
}

void TReportElementReader::UnknownChild(const TXmlNode& child) const {
    // An element is reported at its own line, stray text at the line of the element around it.
    if (child.IsElement())
        Refuse(QStringLiteral("Elemento desconocido %1 dentro de %2 en el %3 (línea %4).")
                   .arg(Quoted(child.Name()), Quoted(node_.Name()), kind_.Noun,
                        QString::number(child.Line())));
    Refuse(QStringLiteral("Texto inesperado dentro del elemento %1 del %2 (línea %3).")
               .arg(Quoted(node_.Name()), kind_.Noun, Line()));
}

QString TReportElementReader::Line() const {
    return QString::number(node_.Line());
}

bool IsContent(const TXmlNode& node) {
    return node.Type() != TXmlNodeType::Comment &&
           node.Type() != TXmlNodeType::ProcessingInstruction;
}

QString LeafText(const TXmlNode& node, const TReportFileKind& kind) {
    const TReportElementReader in(node, kind);
    in.Allow({});
    // Only child elements are refused; a comment inside the text is let through.
    for (const auto& child : node.Children())
        if (child->IsElement())
            in.UnknownChild(*child);
    return node.Text();
}

QImage ReadPngImage(const TXmlNode& node, const TReportFileKind& kind) {
    // fromBase64 skips characters outside its alphabet, so line breaks in the text do no harm;
    // decoding as PNG is what decides whether the data is good. The message names the parent
    // element, so the node must not be the root.
    const QByteArray png = QByteArray::fromBase64(LeafText(node, kind).toLatin1());
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        RefuseReportFile(
            kind, QStringLiteral("La imagen del elemento %1 del %2 no es válida "
                                 "(línea %3).")
                      .arg(Quoted(node.Parent()->Name()), kind.Noun, QString::number(node.Line())));
    return image;
}

// The returned root belongs to doc, which must outlive every use of it.
const TXmlNode&
ParseReportRoot(TXmlDocument& doc, const TReportFileKind& kind, bool empty,
                const std::function<void(TXmlDocument&, const TXmlReadOptions&)>& load) {
    const QString emptyMessage = QStringLiteral("El %1 está vacío.").arg(kind.Noun);
    if (empty)
        RefuseReportFile(kind, emptyMessage);
    TXmlReadOptions options;
    options.RefuseDoctype = true;
    options.MaxSize = kind.MaxSize;
    try {
        // A refusal raised inside load keeps its own type and flag. That handler has to come
        // before the one for Exception, its base class, which turns other errors into a refusal of
        // this kind.
        load(doc, options);
    } catch (const EReportFileError&) {
        throw;
    } catch (const Exception& e) {
        RefuseReportFile(kind, e.Message());
    }
    const TXmlNode* root = doc.DocumentElement();
    if (!root)
        RefuseReportFile(kind, emptyMessage);
    // The name is checked before the version, so a foreign file is reported as such and not as
    // lacking a version.
    if (root->Name() != kind.Root)
        RefuseReportFile(kind, kind.NotOurs.arg(Quoted(root->Name())));
    ReadVersion(*root, kind);
    return *root;
}
