/*
 * Gives tests the means to read back what the report code produces: CSV bytes become rows, bar
 * code images become text, and painting becomes lists of texts and rectangles. For painting, a
 * QPainter opened on a RecordingDevice gets its RecordingEngine, which follows the painter's
 * transform and appends to the device's public Texts and Rects without producing pixels. The lists
 * grow for as long as the device lives.
 */
#include "tests/reports/reportfixture.h"

#include "platform/reports/barcodes.h"

#include <QPainter>

#include <utility>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

// Walks the text one character at a time, with quoted telling whether separators count. A row is
// stored only at a CR LF outside quotes, so text after the last one is not returned. For example,
// "a;""b""";c and CR LF give one row with the values a;"b" and c.
std::vector<QStringList> CsvRows(const QByteArray& bytes) {
    const QString text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    std::vector<QStringList> rows;
    QStringList row;
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote adds one quote and skips its twin; a single one ends
            // the quoted part.
            if (c != u'"')
                value += c;
            else if (i + 1 < text.size() && text[i + 1] == u'"')
                value += text[++i];
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << std::exchange(value, QString());
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << std::exchange(value, QString());
            rows.push_back(std::exchange(row, QStringList()));
            // Steps over the LF; the loop then moves past the CR.
            ++i;
        } else {
            // A CR or LF on its own lands here and stays part of the value.
            value += c;
        }
    }
    return rows;
}

QStringList DecodeAll(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::MicroQRCode |
                     ZXing::BarcodeFormat::Aztec | ZXing::BarcodeFormat::DataMatrix);
    hints.setTryHarder(true);
    // The view points into gray's pixels, so gray must outlive the reading. The row stride is
    // passed because QImage pads rows to four bytes: a width of 401 takes 404.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    QStringList out;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints))
        if (result.isValid())
            out << QString::fromStdString(result.text());
    return out;
}

// The symbol is drawn with 50 white pixels on each side, which sets it off from the image's edge.
// The result is an empty string when nothing is decoded.
QString RoundTripBarcode(const QString& value, const QString& kind) {
    const auto symbol = MakeBarcode(value, kind);
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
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
    // With AllFeatures declared, QPainter leaves transforming to the engine, so the current
    // transform is kept here and applied to each recorded point and rectangle.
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
    // Not owned: the device owns this engine, so the pointer holds for the engine's whole life.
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
        // Whole millimetres, rounded down: 2100 pixels at 254 dpi give 210. Multiplying before
        // dividing keeps the precision.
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
