/*
 * Checks barcode creation and drawing without a report around them. Values are encoded and decoded
 * back for each kind, bad requests are compared by message, and one symbol is drawn on a device
 * that records its rectangles so that their geometry can be measured.
 */
#include "platform/reports/barcodes.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The kind is accepted in lower case too. The accented, euro and Cyrillic values show that text
// beyond ASCII survives the round trip.
TEST(ReportBarcodes, EveryKindDecodesBack) {
    struct Case {
        QString Value;
        QString Kind;
    };
    const std::vector<Case> cases = {
        {"12345", "QR"},
        {"12345", "microqr"},
        {"12345", "AZTEC"},
        {"12345", "DATAMATRIX"},
        {"Señor pagó 10 €", "QR"},
        {"Señor pagó 10 €", "AZTEC"},
        {"Señor pagó 10 €", "DATAMATRIX"},
        {"Привет, мир", "QR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundTripBarcode(c.Value, c.Kind), c.Value) << c.Kind.toStdString();
}

// Sixty letters are more than the largest Micro QR symbol holds. Just the start of that message is
// compared, while the message for an unknown kind is compared whole.
TEST(ReportBarcodes, ValuesAKindCannotHoldAreRefused) {
    EXPECT_TRUE(ErrorOf([] {
                    MakeBarcode(QString(60, QLatin1Char('A')), "MICROQR");
                }).startsWith("No se puede generar el código de barras MICROQR: "));
    EXPECT_EQ(ErrorOf([] { MakeBarcode("1", "EAN13"); }),
              "Tipo de código de barra desconocido (EAN13). Valores permitidos: QR, MICROQR, "
              "AZTEC o DATAMATRIX.");
}

// On a raster device every module is the same whole number of pixels, whatever the size
// of the rectangle, so printed codes stay sharp and square.
TEST(ReportBarcodes, RasterModulesAreWholePixels) {
    const auto symbol = MakeBarcode("https://example.invalid/factura/0001", "QR");
    RecordingDevice device(300, QSize(2480, 3508));
    {
        // The inner block ends the painter before the recorded rectangles are read.
        QPainter painter(&device);
        painter.scale(300 / 2540.0, 300 / 2540.0); // hundredths of a millimetre
        // The rectangle is deliberately not square and comes to about 394 by 248 pixels, so
        // neither side need be a multiple of the module size.
        DrawBarcode(painter, *symbol, QRectF(1000, 1000, 3333, 2100));
    }
    ASSERT_GT(device.Rects.size(), 2u);
    const QRectF area = device.Rects.front(); // the white ground with its quiet zone
    // The quiet zone lies on both sides, hence twice its width.
    const qreal module = area.width() / (symbol->Columns() + 2 * symbol->QuietZone());
    EXPECT_EQ(module, std::floor(module));
    EXPECT_EQ(area.height(), area.width());
    for (size_t i = 1; i < device.Rects.size(); ++i) {
        const QRectF& r = device.Rects[i];
        EXPECT_EQ(r.height(), module);
        // A rectangle may cover several neighbouring modules in a row, so its width is a multiple
        // of the module while its height is exactly one.
        EXPECT_EQ(std::fmod(r.width(), module), 0.0);
        EXPECT_EQ(std::fmod(r.x() - area.x(), module), 0.0);
    }
}

} // namespace
