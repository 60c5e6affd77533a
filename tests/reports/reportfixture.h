#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/report.h"

#include <QImage>
#include <QObject>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <memory>
#include <vector>

// A report with its owner, the memory tables it reads and their links.
class ReportFixture {
public:
    ReportFixture();
    ~ReportFixture();

    QObject& Owner() { return *owner_; }
    TfrReport& Report() { return *report_; }
    // A memory table with the fields ("NAME:type", type s, i, f or b for blob) and rows,
    // linked to the report as linkName.
    TRxMemoryData* AddTable(const QString& linkName, const QStringList& fields,
                            const std::vector<QVariantList>& rows);
    void Load(const QString& designFile);

private:
    std::unique_ptr<QObject> owner_;
    TfrReport* report_;
};

// The invoice sample's rows: customer, product, amount (nulls among them), code, code kind.
std::vector<QVariantList> InvoiceRows();
QStringList InvoiceFields();

// A text object of one line, named after its band.
TReportText* AddText(TReportBand* band, const QString& line, int width = 10000, int height = 500);

QString ReadDesignFile(const QString& name);
QString DesignPath(const QString& name);

// The texts of a prepared page, in the order they are drawn.
QStringList PageTexts(const TfrReport& report, int page);
// Every text of every page.
QStringList AllTexts(const TfrReport& report);

// Decodes every matrix code of the image; texts in UTF-8 order found.
QStringList DecodeAll(const QImage& image);
// The symbol of the value drawn on a white image and decoded back.
QString RoundTripBarcode(const QString& value, const QString& kind);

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
