#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/report.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The sample designs of tests/reports/designs over memory tables; shared with the
// screenshot program.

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

// The invoice sample with its handlers: each row's picture becomes the bar code of the
// row's code, and "CONDICIONES" a text long enough to continue over a page break.
struct InvoiceReport : ReportFixture {
    explicit InvoiceReport(const std::vector<QVariantList>& rows = InvoiceRows());
    TRxMemoryData* Lines;
};

// A text object of one line, named after its band.
TReportText* AddText(TReportBand* band, const QString& line, int width = 10000, int height = 500);

// The position of the band of that name in the design, or -1.
int BandIndex(const TReportDesign& design, const QString& name);

QString ReadDesignFile(const QString& name);
// A PNG of 4 × 4 pixels of the colour.
QByteArray Png(QColor color);
QString DesignPath(const QString& name);

// The texts of a prepared page, in the order they are drawn.
QStringList PageTexts(const TfrReport& report, int page);
// Every text of every page.
QStringList AllTexts(const TfrReport& report);
