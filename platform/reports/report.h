#pragma once

#include "platform/reports/design.h"
#include "platform/reports/preparedpages.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

class QPainter;
class TField;
class TfrDBDataSet;
class TReportExportFilter;

// How the preview first shows a page.
enum class TPreviewZoom { Percent100, PageWidth, WholePage };

// The preview's tool bar buttons (and their keys).
enum TPreviewButton {
    pbZoom = 0x01,
    pbLoad = 0x02,
    pbSave = 0x04,
    pbPrint = 0x08,
    pbFind = 0x10,
    pbHelp = 0x20,
    pbExit = 0x40,
};
using TPreviewButtons = int;
constexpr TPreviewButtons kAllPreviewButtons =
    pbZoom | pbLoad | pbSave | pbPrint | pbFind | pbHelp | pbExit;

// A banded report: one design, its preparation into pages, their drawing and export.
// The owner (parent) holds the report's data links.
class TfrReport : public QObject {
    Q_OBJECT

public:
    explicit TfrReport(QObject* owner = nullptr);
    ~TfrReport() override;

    TReportDesign& Design() { return design_; }
    const TReportDesign& Design() const { return design_; }
    TReportPage& Page() { return design_.Page(); }
    // Copies the other report's design.
    void Assign(const TfrReport& other);
    // The designer, modal, on a copy of the design; true when the copy was applied.
    bool DesignReport();

    // The preview's caption, the PDF's title and the print job's name.
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // The design as text. A refused text raises EReportDesignError and leaves the design
    // as it was.
    void LoadFromXMLStream(const QString& text);
    QString SaveToXMLStream() const;

    // Prepares the pages. The engine's own errors give false, with the reason traced and in
    // LastError(); an exception from a handler or a function library passes on. Either way
    // the links' controls are enabled again and their datasets back on their records.
    bool PrepareReport();
    const QString& LastError() const { return lastError_; }
    int MaxPages() const { return maxPages_; }
    void SetMaxPages(int pages) { maxPages_ = pages; }
    // True in the pass that makes the pages (the second when the design asks for TOTALPAGES).
    bool FinalPass() const { return finalPass_; }

    const std::vector<TPreparedPage>& PreparedPages() const { return pages_; }
    void DrawPreparedPage(int index, QPainter& painter) const;
    // Raises the filter's Exception; a failed export leaves the file as it was.
    void ExportTo(TReportExportFilter& filter, const QString& fileName) const;

    // Printing on the current printer of PrinterList(). Fewer than one copy is one.
    int DefaultCopies() const { return defaultCopies_; }
    void SetDefaultCopies(int copies) { defaultCopies_ = copies; }
    bool DefaultCollate() const { return defaultCollate_; }
    void SetDefaultCollate(bool collate) { defaultCollate_ = collate; }
    // True, and newIndex becomes the current printer, when it is a position of the list.
    bool ChangePrinter(int oldIndex, int newIndex);
    // The pages of the range text ("1-3,5,8-"; empty: every page), copies times, collated
    // as DefaultCollate says. Raises an Exception naming a text that is not a range list,
    // and "No hay ninguna impresora instalada." without a printer; either way nothing prints.
    void PrintPreparedReport(const QString& pages, int copies);

    // The prepared pages and the title in a prepared-report file (".vkp"). Loading is all or
    // nothing: a refused file raises EPreparedReportError and changes nothing.
    void SavePreparedReport(const QString& fileName) const;
    void LoadPreparedReport(const QString& fileName);

    // The prepared pages in the preview window, modal: returns when it is closed.
    void ShowPreparedReport();
    TPreviewZoom InitialZoom() const { return initialZoom_; }
    void SetInitialZoom(TPreviewZoom zoom) { initialZoom_ = zoom; }
    TPreviewButtons PreviewButtons() const { return previewButtons_; }
    void SetPreviewButtons(TPreviewButtons buttons) { previewButtons_ = buttons; }

    // The links a design can name: the report owner's TfrDBDataSet children.
    TfrDBDataSet* FindLink(const QString& name) const;

    // Events; each "assigned" when not empty.
    std::function<void()> OnBeginDoc;
    std::function<void(int pageNumber)> OnBeginPage;
    std::function<void(QStringList& lines, TReportObject* view)> OnEnterRect;
    std::function<void(const TReportBand* band)> OnEndBand;
    std::function<void(const QString& name, QVariant& value)> OnGetValue;

private:
    friend class TReportPreparation;
    friend class TReportPreview;

    TReportDesign design_;
    QString title_;
    QString lastError_;
    int maxPages_ = 100000;
    int defaultCopies_ = 1;
    bool defaultCollate_ = true;
    bool finalPass_ = true;
    TPreviewZoom initialZoom_ = TPreviewZoom::Percent100;
    TPreviewButtons previewButtons_ = kAllPreviewButtons;
    std::vector<TPreparedPage> pages_;
};
