#pragma once

#include "platform/forms/TForm.h"
#include "platform/reports/preparedfile.h"
#include "platform/reports/preparedpages.h"
#include "platform/reports/report.h"

#include <optional>

class QAction;
class QLineEdit;
class QSpinBox;
class QToolBar;
class TPreviewPage;
class TScrollBox;

// The prepared pages of a report, one at a time, with zoom, page navigation, search, saving,
// loading and printing. Shown modally by TfrReport::ShowPreparedReport.
class TReportPreview : public TForm {
    Q_OBJECT

public:
    explicit TReportPreview(TfrReport* report);
    // A file loaded here was only looked at: the report gets its own pages back.
    ~TReportPreview() override;

    TfrReport* Report() const { return report_; }
    // The current page, from 0 (-1 without pages).
    int PageIndex() const { return page_; }
    void ShowPage(int index);
    void FirstPage() { ShowPage(0); }
    void PriorPage() { ShowPage(page_ - 1); }
    void NextPage() { ShowPage(page_ + 1); }
    void LastPage() { ShowPage(PageCount() - 1); }

    // The zoom as a factor of the page's real size (1 is 100 %).
    qreal Zoom() const;
    void SetZoom(TPreviewZoom zoom);
    void ZoomIn();
    void ZoomOut();

    // Searches the prepared texts from the current position; the message
    // "Texto no encontrado: " + the text when there is no more.
    void FindNext();
    // The item found last (Page -1: none).
    TItemPosition Found() const { return found_; }

    void ShowHelp();
    // The print dialog filled with the report's copies and collation, then its choice printed.
    void Print();
    // Asks for a prepared-report file and shows its pages while the preview is open; a
    // refused file changes nothing.
    void Load();
    // Asks for a file name and saves the prepared report, or exports it when the name has
    // the extension of an export filter among the report owner's components.
    void Save();

    QToolBar* ToolBar;
    TScrollBox* ScrollBox;
    TPreviewPage* PageView;
    QSpinBox* PageBox;
    QLineEdit* FindEdit;
    QAction* ZoomActualAction;
    QAction* ZoomWidthAction;
    QAction* ZoomPageAction;
    QAction* ZoomInAction;
    QAction* ZoomOutAction;
    QAction* FindAction;
    QAction* FindNextAction;
    QAction* PrintAction;
    QAction* LoadAction;
    QAction* SaveAction;
    QAction* HelpAction;
    QAction* ExitAction;
    QAction* FirstAction;
    QAction* PriorAction;
    QAction* NextAction;
    QAction* LastAction;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class TFit { None, Width, Page };

    void BuildToolBar();
    QAction* AddAction(const QString& text, const QKeySequence& key,
                       const std::function<void()>& handler, int icon = -1);
    void ShowButtons(TPreviewButtons buttons);
    void ShowTitle();
    int PageCount() const { return int(report_->PreparedPages().size()); }
    const TPreparedPage* CurrentPage() const;
    void SetZoomFactor(qreal zoom);
    qreal FitZoom(TFit fit) const;
    void Refresh();
    // Centred in the view; at the margin on a side where it does not fit.
    void PlacePage();
    std::vector<TReportExportFilter*> ExportFilters() const;

    TfrReport* report_;
    int page_ = -1;
    qreal zoom_ = 1;
    TFit fit_ = TFit::None;
    TItemPosition found_;
    // The report's own title and pages while a loaded file is shown.
    std::optional<TPreparedReport> own_;
};
