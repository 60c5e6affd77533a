#include "platform/reports/designxml.h"

#include "platform/xml/xmldocument.h"

#include <QBuffer>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

const QString kRoot = QStringLiteral("ReportDesign");

template <class E> using WordTable = std::initializer_list<std::pair<E, const char*>>;

const WordTable<TBandKind> kBandKinds = {
    {TBandKind::ReportTitle, "ReportTitle"},   {TBandKind::ReportSummary, "ReportSummary"},
    {TBandKind::PageHeader, "PageHeader"},     {TBandKind::PageFooter, "PageFooter"},
    {TBandKind::MasterHeader, "MasterHeader"}, {TBandKind::MasterData, "MasterData"},
    {TBandKind::MasterFooter, "MasterFooter"}, {TBandKind::DetailHeader, "DetailHeader"},
    {TBandKind::DetailData, "DetailData"},     {TBandKind::DetailFooter, "DetailFooter"},
    {TBandKind::GroupHeader, "GroupHeader"},   {TBandKind::GroupFooter, "GroupFooter"},
};
const WordTable<THAlign> kHAligns = {
    {THAlign::Left, "left"}, {THAlign::Center, "center"}, {THAlign::Right, "right"}};
const WordTable<TVAlign> kVAligns = {
    {TVAlign::Top, "top"}, {TVAlign::Center, "center"}, {TVAlign::Bottom, "bottom"}};
const WordTable<TPageOrientation> kOrientations = {{TPageOrientation::Portrait, "portrait"},
                                                   {TPageOrientation::Landscape, "landscape"}};
const WordTable<bool> kBooleans = {{false, "false"}, {true, "true"}};
const std::array<std::pair<int, const char*>, 4> kSides = {
    {{fsLeft, "left"}, {fsTop, "top"}, {fsRight, "right"}, {fsBottom, "bottom"}}};

template <class E> QString WordOf(const WordTable<E>& table, E value) {
    for (const auto& [v, word] : table)
        if (v == value)
            return QString::fromLatin1(word);
    return QString();
}

QString ColorText(const QColor& color) {
    return color.isValid() ? color.name(QColor::HexRgb) : QString();
}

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

// ---- Writing: every attribute, always in this order ----

void WriteObject(TXmlNode* node, const TReportObject& object) {
    node->SetAttribute("name", object.Name);
    node->SetAttribute("left", QString::number(object.Left));
    node->SetAttribute("top", QString::number(object.Top));
    node->SetAttribute("width", QString::number(object.Width));
    node->SetAttribute("height", QString::number(object.Height));
    node->SetAttribute("fill", ColorText(object.FillColor));
    node->SetAttribute("frame", SidesText(object.FrameSides));
    node->SetAttribute("frameWidth", QString::number(object.FrameWidth));
}

void WriteText(TXmlNode* node, const TReportText& text) {
    node->SetAttribute("font", text.FontFamily);
    node->SetAttribute("size", QString::number(text.FontSize));
    node->SetAttribute("bold", WordOf(kBooleans, text.Bold));
    node->SetAttribute("italic", WordOf(kBooleans, text.Italic));
    node->SetAttribute("color", ColorText(text.Color));
    node->SetAttribute("hAlign", WordOf(kHAligns, text.HAlign));
    node->SetAttribute("vAlign", WordOf(kVAligns, text.VAlign));
    node->SetAttribute("wordWrap", WordOf(kBooleans, text.WordWrap));
    node->SetAttribute("stretch", WordOf(kBooleans, text.Stretch));
}

void WriteBandObject(TXmlNode* bandNode, const TReportObject& object) {
    const auto* text = dynamic_cast<const TReportText*>(&object);
    TXmlNode* node = bandNode->AppendElement(text ? "Text" : "Picture");
    WriteObject(node, object);
    if (text)
        WriteText(node, *text);
    for (const QString& line : object.Lines())
        node->AppendElement("Line")->SetText(line);
    const auto* picture = dynamic_cast<const TfrPictureView*>(&object);
    if (picture && !picture->Picture.isNull())
        node->AppendElement("Image")->SetText(PngBase64(picture->Picture));
}

void WriteBand(TXmlNode* pageNode, const TReportBand& band) {
    TXmlNode* node = pageNode->AppendElement("Band");
    node->SetAttribute("kind", WordOf(kBandKinds, band.Kind()));
    node->SetAttribute("name", band.Name);
    node->SetAttribute("height", QString::number(band.Height));
    node->SetAttribute("dataSet", band.DataSet);
    node->SetAttribute("records", QString::number(band.RecordCount));
    node->SetAttribute("newPageAfter", WordOf(kBooleans, band.NewPageAfter()));
    node->SetAttribute("stretch", WordOf(kBooleans, band.Stretch));
    node->SetAttribute("condition", band.GroupCondition());
    for (const auto& object : band.Objects())
        WriteBandObject(node, *object);
}

// ---- Reading ----

QString Quoted(const QString& s) {
    return QStringLiteral("«%1»").arg(s);
}

[[noreturn]] void Refuse(const QString& message) {
    throw EReportDesignError(message);
}

class ElementReader {
public:
    explicit ElementReader(const TXmlNode& node) : node_(node) {}

    // Every attribute must be one of these.
    void Allow(std::initializer_list<const char*> names) const {
        for (const auto& attribute : node_.Attributes()) {
            bool known = false;
            for (const char* name : names)
                known = known || attribute.Name == QLatin1String(name);
            if (!known)
                Refuse(QStringLiteral("Atributo desconocido %1 del elemento %2 en el diseño del "
                                      "informe (línea %3).")
                           .arg(Quoted(attribute.Name), Quoted(node_.Name()), Line()));
        }
    }

    QString Text(const char* name) const { return node_.AttributeValue(name); }

    int Int(const char* name, int current, qint64 low, qint64 high) const {
        if (!node_.HasAttribute(name))
            return current;
        bool ok = false;
        const QString text = Text(name);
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

    template <class E> E Word(const char* name, E current, const WordTable<E>& table) const {
        if (!node_.HasAttribute(name))
            return current;
        for (const auto& [value, word] : table)
            if (Text(name) == QLatin1String(word))
                return value;
        UnknownValue(name);
    }

    QColor Color(const char* name, const QColor& current) const {
        if (!node_.HasAttribute(name))
            return current;
        if (Text(name).isEmpty())
            return QColor();
        static const QRegularExpression hex(QStringLiteral("^#[0-9a-f]{6}$"));
        if (!hex.match(Text(name)).hasMatch())
            UnknownValue(name);
        return QColor(Text(name));
    }

    int Sides(const char* name, int current) const {
        if (!node_.HasAttribute(name))
            return current;
        int sides = fsNone;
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

    [[noreturn]] void UnknownValue(const char* name) const {
        Refuse(QStringLiteral("Valor desconocido %1 del atributo %2 del elemento %3 (línea %4).")
                   .arg(Quoted(Text(name)), Quoted(name), Quoted(node_.Name()), Line()));
    }

    [[noreturn]] void UnknownChild(const TXmlNode& child) const {
        if (child.IsElement())
            Refuse(QStringLiteral("Elemento desconocido %1 dentro de %2 en el diseño del informe "
                                  "(línea %3).")
                       .arg(Quoted(child.Name()), Quoted(node_.Name()),
                            QString::number(child.Line())));
        Refuse(QStringLiteral("Texto inesperado dentro del elemento %1 del diseño del informe "
                              "(línea %2).")
                   .arg(Quoted(node_.Name()), Line()));
    }

    QString Line() const { return QString::number(node_.Line()); }

private:
    const TXmlNode& node_;
};

// Comments and processing instructions carry nothing of the design.
bool IsContent(const TXmlNode& node) {
    return node.Type() != TXmlNodeType::Comment &&
           node.Type() != TXmlNodeType::ProcessingInstruction;
}

void ReadObject(const ElementReader& in, TReportObject& object, const TReportPage& page) {
    object.Name = in.Text("name");
    object.Left = in.Int("left", 0, 0, page.PrintWidth());
    object.Top = in.Int("top", 0, 0, page.PrintHeight());
    object.Width = in.Int("width", 0, 0, page.PrintWidth() - object.Left);
    object.Height = in.Int("height", 0, 0, page.PrintHeight() - object.Top);
    object.FillColor = in.Color("fill", object.FillColor);
    object.FrameSides = in.Sides("frame", object.FrameSides);
    object.FrameWidth = in.Int("frameWidth", object.FrameWidth, 0, 1000);
}

void ReadText(const ElementReader& in, TReportText& text) {
    in.Allow({"name", "left", "top", "width", "height", "fill", "frame", "frameWidth", "font",
              "size", "bold", "italic", "color", "hAlign", "vAlign", "wordWrap", "stretch"});
    text.FontFamily = in.Text("font").isEmpty() ? text.FontFamily : in.Text("font");
    text.FontSize = in.Int("size", text.FontSize, 1, 200);
    text.Bold = in.Word("bold", text.Bold, kBooleans);
    text.Italic = in.Word("italic", text.Italic, kBooleans);
    text.Color = in.Color("color", text.Color);
    if (!text.Color.isValid())
        text.Color = Qt::black;
    text.HAlign = in.Word("hAlign", text.HAlign, kHAligns);
    text.VAlign = in.Word("vAlign", text.VAlign, kVAligns);
    text.WordWrap = in.Word("wordWrap", text.WordWrap, kBooleans);
    text.Stretch = in.Word("stretch", text.Stretch, kBooleans);
}

QString LeafText(const TXmlNode& node) {
    const ElementReader in(node);
    in.Allow({});
    for (const auto& child : node.Children())
        if (child->IsElement())
            in.UnknownChild(*child);
    return node.Text();
}

QImage ReadImage(const TXmlNode& node) {
    const QByteArray png = QByteArray::fromBase64(LeafText(node).toLatin1());
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        Refuse(QStringLiteral("La imagen del elemento %1 del diseño del informe no es válida "
                              "(línea %2).")
                   .arg(Quoted(node.Parent()->Name()), QString::number(node.Line())));
    return image;
}

std::unique_ptr<TReportObject> ReadBandObject(const TXmlNode& node, const TReportPage& page) {
    const ElementReader in(node);
    std::unique_ptr<TReportObject> object;
    TfrPictureView* picture = nullptr;
    if (node.Name() == QLatin1String("Text")) {
        auto text = std::make_unique<TReportText>();
        ReadText(in, *text);
        object = std::move(text);
    } else {
        in.Allow({"name", "left", "top", "width", "height", "fill", "frame", "frameWidth"});
        auto view = std::make_unique<TfrPictureView>();
        picture = view.get();
        object = std::move(view);
    }
    ReadObject(in, *object, page);
    for (const auto& child : node.Children()) {
        if (!IsContent(*child))
            continue;
        if (child->IsElement() && child->Name() == QLatin1String("Line"))
            object->Lines() << LeafText(*child);
        else if (picture && child->IsElement() && child->Name() == QLatin1String("Image"))
            picture->Picture = ReadImage(*child);
        else
            in.UnknownChild(*child);
    }
    return object;
}

void ReadBand(const TXmlNode& node, TReportPage& page) {
    const ElementReader in(node);
    in.Allow(
        {"kind", "name", "height", "dataSet", "records", "newPageAfter", "stretch", "condition"});
    auto band = std::make_unique<TReportBand>();
    band->SetKind(in.Word("kind", band->Kind(), kBandKinds));
    band->Name = in.Text("name");
    band->Height = in.Int("height", 0, 0, page.PrintHeight());
    band->DataSet = in.Text("dataSet");
    // Copies of a band of no height add no pages: the page limit would never stop them.
    band->RecordCount = in.Int("records", 0, 0, kMaxRecordCount);
    band->SetNewPageAfter(in.Word("newPageAfter", false, kBooleans));
    band->Stretch = in.Word("stretch", false, kBooleans);
    band->SetGroupCondition(in.Text("condition"));
    for (const auto& child : node.Children()) {
        if (!IsContent(*child))
            continue;
        if (child->IsElement() &&
            (child->Name() == QLatin1String("Text") || child->Name() == QLatin1String("Picture")))
            band->Objects().push_back(ReadBandObject(*child, page));
        else
            in.UnknownChild(*child);
    }
    page.Bands().push_back(std::move(band));
}

void ReadPage(const TXmlNode& node, TReportPage& page) {
    const ElementReader in(node);
    in.Allow({"width", "height", "orientation", "leftMargin", "topMargin", "rightMargin",
              "bottomMargin"});
    constexpr int kLargest = 1000000; // ten metres
    page.Width = in.Int("width", page.Width, 1, kLargest);
    page.Height = in.Int("height", page.Height, 1, kLargest);
    page.Orientation = in.Word("orientation", page.Orientation, kOrientations);
    page.LeftMargin = in.Int("leftMargin", page.LeftMargin, 0, page.PrintWidth() - 1);
    page.RightMargin =
        in.Int("rightMargin", page.RightMargin, 0, page.PrintWidth() - page.LeftMargin - 1);
    page.TopMargin = in.Int("topMargin", page.TopMargin, 0, page.PrintHeight() - 1);
    page.BottomMargin =
        in.Int("bottomMargin", page.BottomMargin, 0, page.PrintHeight() - page.TopMargin - 1);
    for (const auto& child : node.Children()) {
        if (!IsContent(*child))
            continue;
        if (child->IsElement() && child->Name() == QLatin1String("Band"))
            ReadBand(*child, page);
        else
            in.UnknownChild(*child);
    }
}

int ReadVersion(const TXmlNode& root) {
    if (!root.HasAttribute("version"))
        Refuse(QStringLiteral("El diseño del informe no indica su versión."));
    bool ok = false;
    const int version = root.AttributeValue("version").toInt(&ok);
    if (!ok || version < 1)
        Refuse(QStringLiteral("La versión del diseño del informe no es válida: %1.")
                   .arg(Quoted(root.AttributeValue("version"))));
    if (version > kDesignVersion)
        throw EReportDesignError(QStringLiteral("El diseño del informe es de la versión %1 y "
                                                "este programa lee hasta la versión %2.")
                                     .arg(version)
                                     .arg(kDesignVersion),
                                 true);
    return version;
}

const TXmlNode& ParseRoot(const QString& text, TXmlDocument& doc) {
    if (text.isEmpty())
        Refuse(QStringLiteral("El diseño del informe está vacío."));
    TXmlReadOptions options;
    options.RefuseDoctype = true;
    options.MaxSize = kMaxDesignSize;
    try {
        doc.LoadFromText(text, QStringLiteral("del diseño del informe"), options);
    } catch (const EReportDesignError&) {
        throw;
    } catch (const Exception& e) {
        Refuse(e.Message());
    }
    const TXmlNode* root = doc.DocumentElement();
    if (!root)
        Refuse(QStringLiteral("El diseño del informe está vacío."));
    if (root->Name() != kRoot)
        Refuse(QStringLiteral("El texto no es un diseño de este programa (elemento raíz %1).")
                   .arg(Quoted(root->Name())));
    return *root;
}

} // namespace

QString WriteDesign(const TReportDesign& design) {
    TXmlDocument doc;
    TXmlNode* root = doc.CreateDocumentElement(kRoot);
    root->SetAttribute("version", QString::number(kDesignVersion));
    const TReportPage& page = design.Page();
    TXmlNode* node = root->AppendElement("Page");
    node->SetAttribute("width", QString::number(page.Width));
    node->SetAttribute("height", QString::number(page.Height));
    node->SetAttribute("orientation", WordOf(kOrientations, page.Orientation));
    node->SetAttribute("leftMargin", QString::number(page.LeftMargin));
    node->SetAttribute("topMargin", QString::number(page.TopMargin));
    node->SetAttribute("rightMargin", QString::number(page.RightMargin));
    node->SetAttribute("bottomMargin", QString::number(page.BottomMargin));
    for (const auto& band : page.Bands())
        WriteBand(node, *band);
    return QString::fromUtf8(doc.ToBytes());
}

TReportDesign ReadDesign(const QString& text) {
    TXmlDocument doc;
    const TXmlNode& root = ParseRoot(text, doc);
    ReadVersion(root); // a later version's reader lifts older texts here, step by step
    const ElementReader in(root);
    in.Allow({"version"});
    TReportDesign design;
    bool havePage = false;
    for (const auto& child : root.Children()) {
        if (!IsContent(*child))
            continue;
        if (!child->IsElement() || child->Name() != QLatin1String("Page") || havePage)
            in.UnknownChild(*child);
        ReadPage(*child, design.Page());
        havePage = true;
    }
    return design;
}
