#pragma once

#include <QString>

class TfrReport;

// A way to save a report's prepared pages to a file.
class TReportExportFilter {
public:
    virtual ~TReportExportFilter() = default;
    virtual QString FileExtension() const = 0;
    virtual QString Description() const = 0;
    // Writes the prepared pages; raises an Exception, leaving the old file, when it fails.
    virtual void Export(const TfrReport& report, const QString& fileName) = 0;
};

// Every page through QPdfWriter: text stays text, pictures keep their resolution, bar
// codes are vector squares.
class TReportPDFExport : public TReportExportFilter {
public:
    QString FileExtension() const override { return QStringLiteral("pdf"); }
    QString Description() const override { return QStringLiteral("Fichero PDF (*.pdf)"); }
    void Export(const TfrReport& report, const QString& fileName) override;
};
