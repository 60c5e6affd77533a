#pragma once

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;

// A two-dimensional bar-code symbol kept as its module matrix, so that each target draws it
// at its own resolution instead of scaling a bitmap.
class TBarcodeSymbol {
public:
    TBarcodeSymbol(QString kind, int rows, int columns, int quietZone);

    const QString& Kind() const { return kind_; }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // Modules of light margin the standard asks around the symbol.
    int QuietZone() const { return quietZone_; }
    bool Module(int row, int column) const { return modules_[size_t(row * columns_ + column)]; }
    void SetModule(int row, int column) { modules_[size_t(row * columns_ + column)] = true; }

private:
    QString kind_;
    int rows_;
    int columns_;
    int quietZone_;
    std::vector<bool> modules_;
};

// The kinds a picture may carry.
bool IsBarcodeKind(const QString& kind);
// The symbol of the value (UTF-8, zint's Unicode mode) in the kind, compared in upper case:
// QR, MICROQR, AZTEC, DATAMATRIX. Raises an Exception naming the kind when the kind is
// unknown or cannot hold the value.
std::shared_ptr<const TBarcodeSymbol> MakeBarcode(const QString& value, const QString& kind);
// Black modules on white, as large as fits in the rectangle (painter coordinates) with the
// quiet zone, centred. On raster devices a module is a whole number of device pixels; on
// PDF it is a vector square.
void DrawBarcode(QPainter& painter, const TBarcodeSymbol& symbol, const QRectF& rect);
