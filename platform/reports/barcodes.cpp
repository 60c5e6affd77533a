/*
 * Encodes a text as a two-dimensional bar-code with zint and paints the result with QPainter.
 * MakeBarcode finds the kind in a table, lets zint encode the value and copies the dark modules
 * into a TBarcodeSymbol, so the zint structure is gone when it returns. DrawBarcode needs only
 * that symbol: it picks a module size for the target and leaves the dark runs to FillModules. The
 * light margin is not stored as modules; both add it from QuietZone.
 */
#include "platform/reports/barcodes.h"

#include "base/exception.h"

#include <QPaintEngine>
#include <QPainter>

#include <zint.h>

#include <cmath>

namespace {

struct Kind {
    const char* Name;
    int Symbology;
    int QuietZone;
};

constexpr Kind kKinds[] = {
    {"QR", BARCODE_QRCODE, 4},
    {"MICROQR", BARCODE_MICROQR, 2},
    {"AZTEC", BARCODE_AZTEC, 0},
    {"DATAMATRIX", BARCODE_DATAMATRIX, 1},
};

// Gives null for an unknown name, the empty one included. A hit points into the constant table, so
// it stays valid and is not to be freed.
const Kind* FindKind(const QString& name) {
    for (const Kind& kind : kKinds)
        if (name.toUpper() == QLatin1String(kind.Name))
            return &kind;
    return nullptr;
}

// Frees zint's structure on each way out of MakeBarcode, the throws included.
struct ZintDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool IsRaster(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return !engine || engine->type() != QPaintEngine::Pdf;
}

// Each row's dark runs as rectangles of whole modules.
template <class Rect, class Number>
void FillModules(QPainter& painter, const TBarcodeSymbol& symbol, Number x0, Number y0,
                 Number module) {
    const int q = symbol.QuietZone();
    for (int row = 0; row < symbol.Rows(); ++row) {
        for (int column = 0; column < symbol.Columns();) {
            if (!symbol.Module(row, column)) {
                ++column;
                continue;
            }
            const int start = column;
            // Neighbouring dark modules join in one rectangle. With x0 10, module 3 and q 4, dark
            // columns 2 to 4 start at 10 + (4 + 2) * 3 = 28 and are 9 wide.
            while (column < symbol.Columns() && symbol.Module(row, column))
                ++column;
            painter.fillRect(Rect(x0 + (q + start) * module, y0 + (q + row) * module,
                                  (column - start) * module, module),
                             Qt::black);
        }
    }
}

} // namespace

TBarcodeSymbol::TBarcodeSymbol(QString kind, int rows, int columns, int quietZone)
    : kind_(std::move(kind)), rows_(rows), columns_(columns), quietZone_(quietZone),
      modules_(size_t(rows * columns), false) {}

bool IsBarcodeKind(const QString& kind) {
    return FindKind(kind) != nullptr;
}

std::shared_ptr<const TBarcodeSymbol> MakeBarcode(const QString& value, const QString& kind) {
    const Kind* found = FindKind(kind);
    if (!found)
        throw Exception(QStringLiteral("Tipo de código de barra desconocido (%1). Valores "
                                       "permitidos: QR, MICROQR, AZTEC o DATAMATRIX.")
                            .arg(kind.toUpper()));
    std::unique_ptr<zint_symbol, ZintDeleter> z(ZBarcode_Create());
    z->symbology = found->Symbology;
    z->input_mode = UNICODE_MODE;
    const QByteArray utf8 = value.toUtf8();
    // Codes below ZINT_ERROR are warnings, such as the automatic UTF-8 ECI.
    if (ZBarcode_Encode(z.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                        int(utf8.size())) >= ZINT_ERROR)
        throw Exception(QStringLiteral("No se puede generar el código de barras %1: %2")
                            .arg(QLatin1String(found->Name), QString::fromLatin1(z->errtxt)));
    auto symbol = std::make_shared<TBarcodeSymbol>(QLatin1String(found->Name), z->rows, z->width,
                                                   found->QuietZone);
    // Eight modules are packed to a byte, lowest bit first: column 10 is bit 2 of byte 1. Light
    // modules need no call, since the matrix starts all light.
    for (int row = 0; row < z->rows; ++row)
        for (int column = 0; column < z->width; ++column)
            if ((z->encoded_data[row][column >> 3] >> (column & 7)) & 1)
                symbol->SetModule(row, column);
    return symbol;
}

void DrawBarcode(QPainter& painter, const TBarcodeSymbol& symbol, const QRectF& rect) {
    const int across = symbol.Columns() + 2 * symbol.QuietZone();
    const int down = symbol.Rows() + 2 * symbol.QuietZone();
    if (across <= 0 || down <= 0 || rect.isEmpty())
        return;
    painter.save();
    if (IsRaster(painter)) {
        const QRectF device = painter.worldTransform().mapRect(rect);
        // Rounding down keeps the modules equal: 21 columns with a quiet zone of 4 make 29 across,
        // so 100 pixels give 3 per module and 87 in all. The minimum of 1 keeps modules visible in
        // a tiny rectangle, though the symbol then extends past it.
        const int module =
            std::max(1, int(std::floor(std::min(device.width() / across, device.height() / down))));
        const QRect area(int(std::lround(device.center().x() - module * across / 2.0)),
                         int(std::lround(device.center().y() - module * down / 2.0)),
                         module * across, module * down);
        // The area is already in device pixels, so the painter's transform must not apply again;
        // restore() brings it back.
        painter.resetTransform();
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(area, Qt::white);
        FillModules<QRect, int>(painter, symbol, area.x(), area.y(), module);
    } else {
        const qreal module = std::min(rect.width() / across, rect.height() / down);
        const QRectF area(rect.center().x() - module * across / 2,
                          rect.center().y() - module * down / 2, module * across, module * down);
        painter.fillRect(area, Qt::white);
        FillModules<QRectF, qreal>(painter, symbol, area.x(), area.y(), module);
    }
    painter.restore();
}
