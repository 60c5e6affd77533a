/*
 * Converts a report design to XML text and back. WriteDesign walks the page, its bands and their
 * objects and adds an element for each, with the attributes in one fixed order. ReadDesign has
 * ParseReportRoot load the root and then descends the same way through ReadPage, ReadBand and
 * ReadBandObject, where a TReportElementReader on the node first admits the known attributes and
 * then reads them within limits. The page's own values must be read before its bands, because the
 * limits for bands and objects come from the page. The word tables serve both directions, so a
 * word written is a word accepted.
 */
#include "platform/reports/designxml.h"

#include "platform/xml/xmldocument.h"

namespace {

// Handed to the XML reader through kDesignFile, so that its failures reach the callers of
// ReadDesign as EReportDesignError.
[[noreturn]] void RaiseDesignError(const QString& message, bool laterVersion) {
    throw EReportDesignError(message, laterVersion);
}

// What the common reader needs to know of this format: its root element, the refusal for another
// root, the latest version and the size limit. The members are filled by position, so their order
// must match TReportFileKind.
const TReportFileKind kDesignFile = {
    QStringLiteral("diseño del informe"),
    QStringLiteral("ReportDesign"),
    QStringLiteral("El texto no es un diseño de este programa (elemento raíz %1)."),
    kDesignVersion,
    kMaxDesignSize,
    RaiseDesignError};

template <class E> using WordTable = TWordTable<E>;

// A new enumerator needs a row here, since WriteText looks up its word and ReadText its value in
// this one table. Renaming a word cuts off the designs already written with the old one.
const WordTable<THAlign> kHAligns = {
    {THAlign::Left, "left"}, {THAlign::Center, "center"}, {THAlign::Right, "right"}};
const WordTable<TVAlign> kVAligns = {
    {TVAlign::Top, "top"}, {TVAlign::Center, "center"}, {TVAlign::Bottom, "bottom"}};
const WordTable<TPageOrientation> kOrientations = {{TPageOrientation::Portrait, "portrait"},
                                                   {TPageOrientation::Landscape, "landscape"}};
const WordTable<bool> kBooleans = {{false, "false"}, {true, "true"}};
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

// An object is a Text when the cast succeeds and a Picture otherwise. Another kind of object would
// therefore be written as a Picture until it gets a name of its own, here and in ReadBandObject.
void WriteBandObject(TXmlNode* bandNode, const TReportObject& object) {
    const auto* text = dynamic_cast<const TReportText*>(&object);
    TXmlNode* node = bandNode->AppendElement(text ? "Text" : "Picture");
    WriteObject(node, object);
    if (text)
        WriteText(node, *text);
    // One element per line keeps the division into lines without relying on line breaks in the
    // XML; an empty line still gets its element.
    for (const QString& line : object.Lines())
        node->AppendElement("Line")->SetText(line);
    // A null picture writes no Image, and the reader then leaves Picture as it was constructed.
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
    // ReadBand appends objects in the order it finds them, so the order within the band survives a
    // round trip.
    for (const auto& object : band.Objects())
        WriteBandObject(node, *object);
}

// ---- Reading ----

using ElementReader = TReportElementReader;

// The position must be read before the size, because it limits it: where PrintWidth() is 21000 and
// left is 5000, the width may be at most 16000, and the object ends inside the page. The limits
// are the page's and not the band's, so an object may be taller than its band. The fill and the
// frame take the object's present values as their defaults.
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
    // ReadObject's attributes are listed too, because it reads the same node later without an
    // Allow of its own. An attribute added to WriteObject or WriteText must also be added here.
    in.Allow({"name", "left", "top", "width", "height", "fill", "frame", "frameWidth", "font",
              "size", "bold", "italic", "color", "hAlign", "vAlign", "wordWrap", "stretch"});
    // An empty font keeps the family the object was constructed with.
    text.FontFamily = in.Text("font").isEmpty() ? text.FontFamily : in.Text("font");
    text.FontSize = in.Int("size", text.FontSize, 1, 200);
    text.Bold = in.Word("bold", text.Bold, kBooleans);
    text.Italic = in.Word("italic", text.Italic, kBooleans);
    text.Color = in.Color("color", text.Color);
    // Text needs a colour to be drawn in, so an invalid one becomes black.
    if (!text.Color.isValid())
        text.Color = Qt::black;
    text.HAlign = in.Word("hAlign", text.HAlign, kHAligns);
    text.VAlign = in.Word("vAlign", text.VAlign, kVAligns);
    text.WordWrap = in.Word("wordWrap", text.WordWrap, kBooleans);
    text.Stretch = in.Word("stretch", text.Stretch, kBooleans);
}

// ReadBand passes only Text and Picture nodes, which is why the second case below is a plain else.
std::unique_ptr<TReportObject> ReadBandObject(const TXmlNode& node, const TReportPage& page) {
    const ElementReader in(node, kDesignFile);
    std::unique_ptr<TReportObject> object;
    // Borrowed from object, which owns the view after the move. It stays null for a Text, so an
    // Image child there goes to UnknownChild.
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
            object->Lines() << LeafText(*child, kDesignFile);
        else if (picture && child->IsElement() && child->Name() == QLatin1String("Image"))
            picture->Picture = ReadPngImage(*child, kDesignFile);
        else
            in.UnknownChild(*child);
    }
    return object;
}

void ReadBand(const TXmlNode& node, TReportPage& page) {
    const ElementReader in(node, kDesignFile);
    in.Allow(
        {"kind", "name", "height", "dataSet", "records", "newPageAfter", "stretch", "condition"});
    // The band is built apart and joins the page only when it and its objects have been read, so
    // an error halfway leaves no partial band behind.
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
    const ElementReader in(node, kDesignFile);
    in.Allow({"width", "height", "orientation", "leftMargin", "topMargin", "rightMargin",
              "bottomMargin"});
    constexpr int kLargest = 1000000; // ten metres
    // Size and orientation come first, since the margin limits below are asked of the page as it
    // then stands.
    page.Width = in.Int("width", page.Width, 1, kLargest);
    page.Height = in.Int("height", page.Height, 1, kLargest);
    page.Orientation = in.Word("orientation", page.Orientation, kOrientations);
    page.LeftMargin = in.Int("leftMargin", page.LeftMargin, 0, page.PrintWidth() - 1);
    // The left margin is already set and is taken off the limit, so that at least one unit remains
    // between the two: where PrintWidth() is 21000 and the left margin 1000, the right one may be
    // at most 19999. The bottom margin depends on the top one in the same way.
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

} // namespace

QString WriteDesign(const TReportDesign& design) {
    TXmlDocument doc;
    TXmlNode* root = doc.CreateDocumentElement(kDesignFile.Root);
    // The version is the program's own and not one kept in the design, so whatever is saved is
    // marked with the current format.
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
    // The root is a reference into this document, which therefore has to live until the reading
    // ends.
    TXmlDocument doc;
    // A later version's reader lifts older texts here, step by step.
    const TXmlNode& root = ParseReportRoot(
        doc, kDesignFile, text.isEmpty(), [&](TXmlDocument& d, const TXmlReadOptions& options) {
            d.LoadFromText(text, QStringLiteral("del diseño del informe"), options);
        });
    const ElementReader in(root, kDesignFile);
    in.Allow({"version"});
    TReportDesign design;
    bool havePage = false;
    for (const auto& child : root.Children()) {
        if (!IsContent(*child))
            continue;
        // A second Page is refused like an unknown element. No else follows, so this relies on
        // UnknownChild not returning; otherwise ReadPage would run on the refused node.
        if (!child->IsElement() || child->Name() != QLatin1String("Page") || havePage)
            in.UnknownChild(*child);
        ReadPage(*child, design.Page());
        havePage = true;
    }
    // A root without a Page gives the design as its constructor made it.
    return design;
}
