#pragma once

#include <QObject>
#include <QString>

class TfrReport;

// A way to save a report's prepared pages to a file; a component, so that the preview finds
// the filters placed beside its report.
class TReportExportFilter : public QObject {
    Q_OBJECT

public:
    explicit TReportExportFilter(QObject* owner = nullptr) : QObject(owner) {}
    virtual QString FileExtension() const = 0;
    virtual QString Description() const = 0;
    // Writes the prepared pages; raises an Exception, leaving the old file, when it fails.
    virtual void Export(const TfrReport& report, const QString& fileName) = 0;
};

// Every page through QPdfWriter: text stays text, pictures keep their resolution, bar
// codes are vector squares.
class TReportPDFExport : public TReportExportFilter {
    Q_OBJECT

public:
    using TReportExportFilter::TReportExportFilter;
    QString FileExtension() const override { return QStringLiteral("pdf"); }
    QString Description() const override { return QStringLiteral("Fichero PDF (*.pdf)"); }
    void Export(const TfrReport& report, const QString& fileName) override;
};

// Fixed-pitch text on a grid of 10 characters per inch and 6 lines per inch, pages separated
// by a form feed, UTF-8. It has no parameters, so ShowExportParamsDlg shows nothing either
// way.
class TfrTextExport : public TReportExportFilter {
    Q_OBJECT

public:
    using TReportExportFilter::TReportExportFilter;
    QString FileExtension() const override { return QStringLiteral("txt"); }
    QString Description() const override { return QStringLiteral("Fichero de texto (*.txt)"); }
    void Export(const TfrReport& report, const QString& fileName) override;
    bool ShowExportParamsDlg = true;
};

// One line per printed data band, ";" between its texts, the first printed master header as
// the title line; CR LF, UTF-8 with a byte-order mark.
class TReportCSVExport : public TReportExportFilter {
    Q_OBJECT

public:
    using TReportExportFilter::TReportExportFilter;
    QString FileExtension() const override { return QStringLiteral("csv"); }
    QString Description() const override {
        return QStringLiteral("Fichero CSV separado por punto y coma (*.csv)");
    }
    void Export(const TfrReport& report, const QString& fileName) override;
};

// One HTML file, each page a block of its size with its items placed absolutely.
class TReportHTMLExport : public TReportExportFilter {
    Q_OBJECT

public:
    using TReportExportFilter::TReportExportFilter;
    QString FileExtension() const override { return QStringLiteral("html"); }
    QString Description() const override { return QStringLiteral("Fichero HTML (*.html)"); }
    void Export(const TfrReport& report, const QString& fileName) override;
};
