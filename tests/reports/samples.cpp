/*
 * Builds the reports that tests and screenshots share and reads their texts back. A ReportFixture
 * keeps one owner object for the report, its memory tables, data sources and links; AddTable fills
 * a table and links it, and Load reads a design into the report. InvoiceReport adds handlers that
 * supply bar codes and a long text from the table's current record. After preparation, PageTexts
 * and AllTexts collect the result.
 */
#include "tests/reports/samples.h"

#include "platform/dataset/TField.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

// owner_ is declared before report_, so it already exists when the report is created with it.
ReportFixture::ReportFixture()
    : owner_(std::make_unique<QObject>()), report_(new TfrReport(owner_.get())) {}

ReportFixture::~ReportFixture() = default;

TRxMemoryData* ReportFixture::AddTable(const QString& linkName, const QStringList& fields,
                                       const std::vector<QVariantList>& rows) {
    auto* table = new TRxMemoryData(owner_.get());
    for (const QString& field : fields) {
        const QString name = field.section(':', 0, 0);
        const QString type = field.section(':', 1, 1);
        // Any type other than i, f or b, a missing one included, gives a string field; those alone
        // get a size, 200.
        const TFieldType ft = type == "i"   ? ftInteger
                              : type == "f" ? ftFloat
                              : type == "b" ? ftBlob
                                            : ftString;
        table->FieldDefs().Add(name, ft, ft == ftString ? 200 : 0);
    }
    table->Open();
    for (const QVariantList& row : rows) {
        table->Append();
        // Values go to fields by position, so a row may not have more values than the table has
        // fields.
        for (int i = 0; i < row.size(); ++i)
            table->Fields()[i]->SetValue(row[i]);
        table->Post();
    }
    // Appending moved the cursor along, so it goes back to the first row.
    table->First();
    auto* source = new TDataSource(owner_.get());
    source->SetDataSet(table);
    auto* link = new TfrDBDataSet(owner_.get());
    // The link is known by its object name; it is not passed to the report here but shares its
    // owner.
    link->setObjectName(linkName);
    link->SetDataSource(source);
    return table;
}

void ReportFixture::Load(const QString& designFile) {
    report_->LoadFromXMLStream(ReadDesignFile(designFile));
}

// Values follow the order of InvoiceFields. Customers come in runs of three, two and one row, and
// the all-digit codes are the ones paired with MICROQR.
std::vector<QVariantList> InvoiceRows() {
    const QVariant null = QVariant::fromValue(nullptr);
    return {
        {"Ana Pérez", "Café molido", 1234.5, "Ana ñ€ 1", "QR"},
        {"Ana Pérez", "Azúcar", null, "2024", "MICROQR"},
        {"Ana Pérez", "Té verde", 10.25, "Ana ñ€ 3", "DATAMATRIX"},
        {"Bruno Díaz", "Aceite", 300.0, "Bruno ñ€ 4", "AZTEC"},
        {"Bruno Díaz", "Harina", 45.5, "5678", "MICROQR"},
        {"Carla Ruiz", "Sal", 2.0, "Carla ñ€ 6", "QR"},
    };
}

QStringList InvoiceFields() {
    return {"CLIENTE:s", "PRODUCTO:s", "IMPORTE:f", "CODIGO:s", "TIPO:s"};
}

TReportText* AddText(TReportBand* band, const QString& line, int width, int height) {
    auto* text = band->Add<TReportText>();
    // Objects added to the same band get the same name: on band "T" each is "TTexto".
    text->Name = band->Name + QStringLiteral("Texto");
    text->Width = width;
    text->Height = height;
    text->Lines() << line;
    return text;
}

InvoiceReport::InvoiceReport(const std::vector<QVariantList>& rows) {
    Lines = AddTable(QStringLiteral("frLineas"), InvoiceFields(), rows);
    Load(QStringLiteral("invoice.xml"));
    // The handlers capture this and read Lines when called, so the bar code comes from the record
    // the table is on at that moment. Objects other than pictures keep their text.
    Report().OnEnterRect = [this](QStringList& text, TReportObject* view) {
        auto* picture = dynamic_cast<TfrPictureView*>(view);
        if (!picture)
            return;
        text.clear();
        picture->SetBarCode(Lines->FieldByName(QStringLiteral("CODIGO"))->AsString(),
                            Lines->FieldByName(QStringLiteral("TIPO"))->AsString());
    };
    Report().OnGetValue = [](const QString& name, QVariant& value) {
        // Other names leave the value as it was passed in.
        if (name != QLatin1String("CONDICIONES"))
            return;
        QStringList words;
        for (int i = 1; i <= 900; ++i)
            words << QStringLiteral("cláusula%1").arg(i);
        value = words.join(QLatin1Char(' '));
    };
}

// The comparison is exact, and the first match wins.
int BandIndex(const TReportDesign& design, const QString& name) {
    const auto& bands = design.Page().Bands();
    for (size_t i = 0; i < bands.size(); ++i)
        if (bands[i]->Name == name)
            return int(i);
    return -1;
}

QString DesignPath(const QString& name) {
    return QStringLiteral(VEX_SOURCE_DIR "/tests/reports/designs/") + name;
}

QString ReadDesignFile(const QString& name) {
    QFile file(DesignPath(name));
    // A file that can't be opened gives a null string, which Load passes on without a check.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList PageTexts(const TfrReport& report, int page) {
    QStringList out;
    // Items of other kinds, such as pictures, are left out.
    for (const TPreparedItem& item : report.PreparedPages().at(size_t(page)).Items)
        if (item.Kind == TItemKind::Text)
            out << item.Text;
    return out;
}

QStringList AllTexts(const TfrReport& report) {
    QStringList out;
    for (int i = 0; i < int(report.PreparedPages().size()); ++i)
        out << PageTexts(report, i);
    return out;
}

QByteArray Png(QColor color) {
    // RGB32 has no alpha channel, so the colour's transparency is lost.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
