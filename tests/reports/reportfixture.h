#pragma once

#include "tests/reports/samples.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Decodes every matrix code of the image; texts in UTF-8 order found.
QStringList DecodeAll(const QImage& image);
// The symbol of the value drawn on a white image and decoded back.
QString RoundTripBarcode(const QString& value, const QString& kind);

// The rows of a CSV export's bytes (byte-order mark, ";" between values, CR LF after each
// row, RFC 4180 quotes), each a list of its values.
std::vector<QStringList> CsvRows(const QByteArray& bytes);

// A paint device whose engine records what is drawn, in device coordinates.
class RecordingDevice : public QPaintDevice {
public:
    struct TextRun {
        QString Text;
        QPointF Position;
    };

    RecordingDevice(int dpi, QSize pixels);
    ~RecordingDevice() override;
    QPaintEngine* paintEngine() const override;
    std::vector<TextRun> Texts;
    std::vector<QRectF> Rects;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int dpi_;
    QSize pixels_;
    std::unique_ptr<QPaintEngine> engine_;
};
