#include "tests/reports/reportfixture.h"

#include "platform/dataset/TField.h"
#include "platform/reports/barcodes.h"

#include <QFile>
#include <QPainter>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

ReportFixture::ReportFixture()
    : owner_(std::make_unique<QObject>()), report_(new TfrReport(owner_.get())) {}

ReportFixture::~ReportFixture() = default;

TRxMemoryData* ReportFixture::AddTable(const QString& linkName, const QStringList& fields,
                                       const std::vector<QVariantList>& rows) {
    auto* table = new TRxMemoryData(owner_.get());
    for (const QString& field : fields) {
        const QString name = field.section(':', 0, 0);
        const QString type = field.section(':', 1, 1);
        const TFieldType ft = type == "i"   ? ftInteger
                              : type == "f" ? ftFloat
                              : type == "b" ? ftBlob
                                            : ftString;
        table->FieldDefs().Add(name, ft, ft == ftString ? 200 : 0);
    }
    table->Open();
    for (const QVariantList& row : rows) {
        table->Append();
        for (int i = 0; i < row.size(); ++i)
            table->Fields()[i]->SetValue(row[i]);
        table->Post();
    }
    table->First();
    auto* source = new TDataSource(owner_.get());
    source->SetDataSet(table);
    auto* link = new TfrDBDataSet(owner_.get());
    link->setObjectName(linkName);
    link->SetDataSource(source);
    return table;
}

void ReportFixture::Load(const QString& designFile) {
    report_->LoadFromXMLStream(ReadDesignFile(designFile));
}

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
    text->Name = band->Name + QStringLiteral("Texto");
    text->Width = width;
    text->Height = height;
    text->Lines() << line;
    return text;
}

QString DesignPath(const QString& name) {
    return QStringLiteral(VEX_SOURCE_DIR "/tests/reports/designs/") + name;
}

QString ReadDesignFile(const QString& name) {
    QFile file(DesignPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList PageTexts(const TfrReport& report, int page) {
    QStringList out;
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

QStringList DecodeAll(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode |
                     ZXing::BarcodeFormat::Aztec | ZXing::BarcodeFormat::DataMatrix);
    hints.setTryHarder(true);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    QStringList out;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            out << QString::fromStdString(result.text());
    return out;
}

QString RoundTripBarcode(const QString& value, const QString& kind) {
    const auto symbol = MakeBarcode(value, kind);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        DrawBarcode(painter, *symbol, QRectF(50, 50, 300, 300));
    }
    const QStringList found = DecodeAll(image);
    return found.value(0);
}

// ---- Recording device ----

namespace {

class RecordingEngine : public QPaintEngine {
public:
    explicit RecordingEngine(RecordingDevice* device)
        : QPaintEngine(AllFeatures), device_(device) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override {
        if (state.state() & DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override {
        device_->Texts.push_back({item.text(), transform_.map(p)});
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i)
            device_->Rects.push_back(transform_.mapRect(rects[i]));
    }
    void drawRects(const QRect* rects, int count) override {
        for (int i = 0; i < count; ++i)
            device_->Rects.push_back(transform_.mapRect(QRectF(rects[i])));
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawLines(const QLineF*, int) override {}
    Type type() const override { return User; }

private:
    RecordingDevice* device_;
    QTransform transform_;
};

} // namespace

RecordingDevice::RecordingDevice(int dpi, QSize pixels)
    : dpi_(dpi), pixels_(pixels), engine_(std::make_unique<RecordingEngine>(this)) {}

RecordingDevice::~RecordingDevice() = default;

QPaintEngine* RecordingDevice::paintEngine() const {
    return engine_.get();
}

int RecordingDevice::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth:
        return pixels_.width();
    case PdmHeight:
        return pixels_.height();
    case PdmWidthMM:
        return pixels_.width() * 254 / dpi_ / 10;
    case PdmHeightMM:
        return pixels_.height() * 254 / dpi_ / 10;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi_;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return 0;
    }
}
