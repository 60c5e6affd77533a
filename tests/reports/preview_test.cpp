/*
 * Drives the report preview the way a user does, with keys, toolbar actions, the page and find
 * boxes and the save and load choosers. InPreview shows a report modally and hands the open
 * preview to a step, so checks inside the step see the live window and checks after it see what
 * closing left behind. ManyCustomers supplies a prepared report of several pages, and ChosenFile
 * answers the file choosers without a dialog. ShowPreparedReport does not return while the preview
 * is open, so whatever has to react to it must be in place before the call.
 */
#include "platform/forms/TScrollBox.h"
#include "platform/forms/choosers.h"
#include "platform/reports/exportfilters.h"
#include "platform/reports/preview.h"
#include "platform/reports/previewpage.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// The invoice sample over forty customers, "Cliente 1" to "Cliente 40": several pages.
struct ManyCustomers : InvoiceReport {
    // Prepares the report at once, so a test can count pages or open the preview directly. More
    // than three pages are required because the tests move to index 2 and need a last page beyond
    // it.
    ManyCustomers() : InvoiceReport(Rows()) {
        Report().SetTitle(QStringLiteral("Facturas"));
        EXPECT_TRUE(Report().PrepareReport()) << Report().LastError().toStdString();
        EXPECT_GT(Report().PreparedPages().size(), 3u);
    }
    static std::vector<QVariantList> Rows() {
        std::vector<QVariantList> rows;
        // The number recurs in the row, which is why customer 7 can be expected to give "Total
        // Cliente 7: 7" in the find test. Multiplying by 1.0 stores a double in the QVariant
        // instead of an int.
        for (int i = 1; i <= 40; ++i)
            rows.push_back(
                {QStringLiteral("Cliente %1").arg(i), "Pan", i * 1.0, QString::number(i), "QR"});
        return rows;
    }
    // Read anew on each call, so the load test can compare the count during and after the preview.
    int Pages() { return int(Report().PreparedPages().size()); }
};

// Runs the step in the report's preview; true when the step ran and the preview was closed
// by it, so that ShowPreparedReport returned.
bool InPreview(TfrReport& report, const std::function<void(TReportPreview*)>& step) {
    // Stays false if no preview opens, so a test whose checks all sit in the step cannot pass by
    // skipping them. A failed ASSERT inside the step returns from the step only: ran is still set
    // and the preview still gets closed.
    bool ran = false;
    // Has to exist before ShowPreparedReport, which blocks, and has to live until that call
    // returns.
    const ModalWatch watch = WhenModal<TReportPreview>([&](TReportPreview* preview) {
        step(preview);
        ran = true;
        // A step may have closed the preview itself, as the ones that trigger ExitAction do.
        // Escape goes only to a preview still open, to let ShowPreparedReport return.
        if (preview->ShownModally())
            QTest::keyClick(KeyTarget(preview), Qt::Key_Escape);
    });
    report.ShowPreparedReport();
    return ran;
}

TEST(ReportPreview, OpensOnTheFirstPageAndMovesByKeysButtonsAndThePageBox) {
    ManyCustomers sample;
    const int last = sample.Pages() - 1;
    // Filled inside the step, because the preview pointer is handed to the step alone.
    bool closedByEscape = false;
    EXPECT_TRUE(InPreview(sample.Report(), [&](TReportPreview* preview) {
        EXPECT_EQ(preview->Caption(), "Vista preliminar - Facturas");
        EXPECT_EQ(preview->PageIndex(), 0);
        EXPECT_DOUBLE_EQ(preview->Zoom(), 1.0);
        // The box counts from 1 and PageIndex from 0: with five pages, last is 4 and the text is
        // "1 de 5". For the same reason setValue(3) further down leads to index 2.
        EXPECT_EQ(preview->PageBox->text(), QStringLiteral("1 de %1").arg(last + 1));
        // Keys, action and box all move one shared position, so each check builds on the step
        // before: 0, 1, 2, 1, last, last, 0, 2.
        QTest::keyClick(KeyTarget(preview), Qt::Key_PageDown);
        EXPECT_EQ(preview->PageIndex(), 1);
        preview->NextAction->trigger();
        EXPECT_EQ(preview->PageIndex(), 2);
        QTest::keyClick(KeyTarget(preview), Qt::Key_PageUp);
        EXPECT_EQ(preview->PageIndex(), 1);
        QTest::keyClick(KeyTarget(preview), Qt::Key_End);
        EXPECT_EQ(preview->PageIndex(), last);
        preview->NextAction->trigger(); // stays on the last page
        EXPECT_EQ(preview->PageIndex(), last);
        QTest::keyClick(KeyTarget(preview), Qt::Key_Home);
        EXPECT_EQ(preview->PageIndex(), 0);
        preview->PageBox->setValue(3);
        EXPECT_EQ(preview->PageIndex(), 2);
        EXPECT_EQ(preview->PageBox->text(), QStringLiteral("3 de %1").arg(last + 1));
        // The page shown is the page drawn at the screen's resolution.
        EXPECT_EQ(preview->PageView->size(), PreviewPageSize(sample.Report().PreparedPages()[2], 1,
                                                             preview->PageView->logicalDpiX()));
        // Sent here rather than left to InPreview, so that the modal result can be read while the
        // preview is at hand.
        QTest::keyClick(KeyTarget(preview), Qt::Key_Escape);
        closedByEscape = preview->ModalResult() == mrCancel;
    }));
    EXPECT_TRUE(closedByEscape);
}

TEST(ReportPreview, ZoomFitsTheScrollBoxAndStepsWithinItsLimits) {
    ManyCustomers sample;
    for (const TPreviewZoom zoom : {TPreviewZoom::PageWidth, TPreviewZoom::WholePage}) {
        sample.Report().SetInitialZoom(zoom);
        EXPECT_TRUE(InPreview(sample.Report(), [&](TReportPreview* preview) {
            // Both sizes are taken before the resize below; page.width() is the value that the
            // width after it has to exceed.
            const QSize view = preview->ScrollBox->viewport()->size();
            const QSize page = preview->PageView->size();
            EXPECT_LE(page.width(), view.width());
            if (zoom == TPreviewZoom::WholePage) {
                EXPECT_LE(page.height(), view.height());
                // A lower bound, so that a tiny page does not count as a fit: in a view 600 pixels
                // high the page must be taller than 480 and at most 600.
                EXPECT_GT(page.height(), view.height() * 8 / 10);
            } else {
                EXPECT_GT(page.width(), view.width() * 8 / 10);
                // Fitting the width leaves the height free, so the page runs past the bottom of
                // the view and has to be scrolled.
                EXPECT_GT(page.height(), view.height());
            }
            // A fit follows the window's size.
            preview->resize(preview->size() + QSize(200, 200));
            // Lets the event loop run, so that the resize reaches the layout and the page before
            // the width is measured.
            QTest::qWait(50);
            EXPECT_GT(preview->PageView->width(), page.width());
        })) << int(zoom);
    }

    // The report is the same one as in the loop, so the fit set there has to be replaced to start
    // from 1.0.
    sample.Report().SetInitialZoom(TPreviewZoom::Percent100);
    EXPECT_TRUE(InPreview(sample.Report(), [&](TReportPreview* preview) {
        QTest::keyClick(KeyTarget(preview), Qt::Key_Plus);
        // The steps follow neither one fixed difference nor one fixed factor: one Plus goes from
        // 1.0 to 1.5, and two Minus go from there to 0.75.
        EXPECT_DOUBLE_EQ(preview->Zoom(), 1.5);
        QTest::keyClick(KeyTarget(preview), Qt::Key_Minus);
        QTest::keyClick(KeyTarget(preview), Qt::Key_Minus);
        EXPECT_DOUBLE_EQ(preview->Zoom(), 0.75);
        // More triggers than the steps need, so the last ones run into the limit and must leave
        // the zoom at 0.25. The loop with ZoomInAction does the same at 4.0.
        for (int i = 0; i < 10; ++i)
            preview->ZoomOutAction->trigger();
        EXPECT_DOUBLE_EQ(preview->Zoom(), 0.25);
        // A page smaller than the view sits in its middle, also when the window grows.
        for (const QSize grow : {QSize(0, 0), QSize(300, 100)}) {
            // The first pass adds nothing and measures the window as it is; the second measures it
            // after growing.
            preview->resize(preview->size() + grow);
            QTest::qWait(20);
            const QRect view = preview->ScrollBox->viewport()->rect();
            const QRect page = preview->PageView->geometry();
            // QRect::center() rounds to whole pixels, so exact equality is not always possible. In
            // a view 801 wide the centre is 400, while a page 200 wide placed at 300 ends at 499
            // and has its centre at 399.
            EXPECT_LE(std::abs(page.center().x() - view.center().x()), 1) << grow.width();
            EXPECT_LE(std::abs(page.center().y() - view.center().y()), 1) << grow.width();
        }
        for (int i = 0; i < 10; ++i)
            preview->ZoomInAction->trigger();
        EXPECT_DOUBLE_EQ(preview->Zoom(), 4.0);
        preview->ZoomActualAction->trigger();
        EXPECT_DOUBLE_EQ(preview->Zoom(), 1.0);
    }));
}

// Red pixels inside the rectangle of the grabbed page.
bool HasOutline(QWidget* page, const QRect& outline) {
    // Scans only the top row of the rectangle, and one pixel of exactly Qt::red is enough. A
    // default QRect has right() at -1, so the loop does not run and the answer is false.
    const QImage image = page->grab().toImage();
    for (int x = outline.left(); x <= outline.right(); ++x)
        if (image.pixelColor(x, outline.top()) == Qt::red)
            return true;
    return false;
}

TEST(ReportPreview, FindShowsThePageOfTheTextWithTheItemOutlined) {
    ManyCustomers sample;
    const CaughtErrors caught;
    EXPECT_TRUE(InPreview(sample.Report(), [&](TReportPreview* preview) {
        QTest::keyClick(KeyTarget(preview), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(preview->FindEdit->hasFocus());
        // Keys that are also shortcuts type into the box.
        QTest::keyClicks(preview->FindEdit, "+-");
        QTest::keyClick(preview->FindEdit, Qt::Key_Home);
        EXPECT_EQ(preview->FindEdit->text(), "+-");
        EXPECT_DOUBLE_EQ(preview->Zoom(), 1.0);
        // Home moved the cursor but left "+-" in the box, so it is emptied before the real search
        // is typed.
        preview->FindEdit->clear();
        // Typed in lower case, while the item found reads "Cliente: Cliente 7": the search ignores
        // case and matches part of a text.
        QTest::keyClicks(preview->FindEdit, "cliente 7");
        QTest::keyClick(preview->FindEdit, Qt::Key_Return);
        const TItemPosition found = preview->Found();
        // Page is -1 when nothing is found, and the lambda below indexes with it unchecked.
        // Requiring more than 0 also makes sure that the search had to leave the first page.
        ASSERT_GT(found.Page, 0);
        EXPECT_EQ(preview->PageIndex(), found.Page);
        const auto item = [&](TItemPosition at) {
            return sample.Report().PreparedPages()[size_t(at.Page)].Items[size_t(at.Item)].Text;
        };
        EXPECT_EQ(item(found), "Cliente: Cliente 7");
        EXPECT_TRUE(HasOutline(preview->PageView, preview->PageView->OutlinePixels()));

        // F3 goes on from there.
        QTest::keyClick(KeyTarget(preview), Qt::Key_F3);
        // The next match is another item that contains the same text, the customer's total.
        EXPECT_EQ(item(preview->Found()), "Total Cliente 7: 7");

        // Leaving the page outlines nothing; a search starts on the page shown.
        preview->FirstPage();
        EXPECT_TRUE(preview->PageView->OutlinePixels().isEmpty());
        preview->FindNext();
        // Searching again from the first page comes to the same item as the first search did, not
        // to the one after the total.
        EXPECT_EQ(preview->Found().Item, found.Item);

        // The customers end at 40, so no item contains this text. A failed search clears Found but
        // leaves the page shown as it was.
        preview->FindEdit->setText("Cliente 77");
        preview->FindNextAction->trigger();
        EXPECT_EQ(preview->Found().Page, -1);
        EXPECT_EQ(preview->PageIndex(), found.Page);
    }));
    // The failed search is reported as a message and not as an error, and the successful ones
    // report nothing.
    EXPECT_EQ(caught.Messages(), QStringList{"Texto no encontrado: Cliente 77"});
    EXPECT_TRUE(caught.Errors().isEmpty());
}

TEST(ReportPreview, ShowsOnlyTheButtonsAskedAndTheirKeys) {
    // Buttons is the mask given to the report, and the flags tell which groups must then be
    // visible. Moving between pages has no flag: NextAction is expected in each case, even with a
    // mask of 0.
    struct Case {
        TPreviewButtons Buttons;
        bool Zoom;
        bool Find;
        bool Help;
        bool Exit;
    };
    const std::vector<Case> cases = {
        {kAllPreviewButtons, true, true, true, true},
        {pbZoom | pbExit, true, false, false, true},
        {pbFind | pbHelp, false, true, true, false},
        {0, false, false, false, false},
    };
    ManyCustomers sample;
    for (const Case& c : cases) {
        // Created anew for each case, so that the help text of one case is not counted in the
        // next.
        const CaughtErrors caught;
        sample.Report().SetPreviewButtons(c.Buttons);
        EXPECT_TRUE(InPreview(sample.Report(), [&](TReportPreview* preview) {
            // widgetForAction returns null for an action that is not on the toolbar, so a missing
            // button and a hidden one both count as not shown.
            const auto shown = [&](QAction* action) {
                QWidget* button = preview->ToolBar->widgetForAction(action);
                return button && button->isVisible();
            };
            EXPECT_EQ(shown(preview->ZoomWidthAction), c.Zoom);
            EXPECT_EQ(shown(preview->ZoomInAction), c.Zoom);
            EXPECT_EQ(shown(preview->FindNextAction), c.Find);
            EXPECT_EQ(preview->FindEdit->isVisible(), c.Find);
            EXPECT_EQ(shown(preview->HelpAction), c.Help);
            EXPECT_EQ(shown(preview->ExitAction), c.Exit);
            EXPECT_TRUE(shown(preview->NextAction));
            // The key has to go with its button: without pbZoom, Plus must leave the zoom where it
            // was.
            QTest::keyClick(KeyTarget(preview), Qt::Key_Plus);
            EXPECT_EQ(preview->Zoom() > 1, c.Zoom);
            if (c.Help)
                preview->HelpAction->trigger();
            // Comes last because it closes the preview. In the cases without an exit button,
            // InPreview closes it with Escape.
            if (c.Exit)
                preview->ExitAction->trigger();
        })) << c.Buttons;
        if (c.Help) {
            // An ASSERT, because front() on the next line needs an element.
            ASSERT_EQ(caught.Messages().size(), 1);
            EXPECT_TRUE(caught.Messages().front().contains("Esc: cerrar"));
        }
    }
}

TEST(ReportPreview, WithoutPagesShowsAnEmptyPreview) {
    // PrepareReport is not called here, so the preview has no page to stand on and shows it as
    // index -1.
    ReportFixture empty;
    EXPECT_TRUE(InPreview(empty.Report(), [](TReportPreview* preview) {
        EXPECT_EQ(preview->PageIndex(), -1);
        EXPECT_EQ(preview->PageBox->text(), "0 de 0");
        // Neither a move nor a fit has a page to work with; both must leave the index at -1.
        QTest::keyClick(KeyTarget(preview), Qt::Key_PageDown);
        preview->ZoomPageAction->trigger();
        EXPECT_EQ(preview->PageIndex(), -1);
    }));
}

// While it lives, the file choosers answer with the name set and keep the choice asked.
struct ChosenFile {
    ChosenFile() {
        // The lambda holds this and reads Name when it is called, so a test can change Name
        // between two actions. The object has to stay at its address while the choosers are set.
        const auto answer = [this](QWidget*, const TFileChoice& choice) {
            Asked = choice;
            return Name;
        };
        // Each setter returns the function it replaces, which the destructor needs.
        oldOpen_ = SetChooseOpenFileProc(answer);
        oldSave_ = SetChooseSaveFileProc(answer);
    }
    // Puts the former choosers back, as the lambdas would otherwise point to an object that is
    // gone.
    ~ChosenFile() {
        SetChooseOpenFileProc(oldOpen_);
        SetChooseSaveFileProc(oldSave_);
    }
    // Returned as the chosen path to both choosers, so it has to be set before the action is
    // triggered.
    QString Name;
    // Overwritten by each request, so after several of them it describes the last one.
    TFileChoice Asked;

private:
    TChooseFileProc oldOpen_;
    TChooseFileProc oldSave_;
};

// Returns at most the given number of bytes. A file that cannot be opened gives an empty array, so
// a save that wrote nothing fails the comparison in the caller.
QByteArray Head(const QString& path, int bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

TEST(ReportPreview, SaveOffersTheExportFiltersAmongTheOwnersComponents) {
    ManyCustomers sample;
    const CaughtErrors caught;
    const QTemporaryDir dir;
    ChosenFile chosen;

    // Without filters: the prepared report alone, its extension added.
    chosen.Name = dir.filePath("solo");
    EXPECT_TRUE(InPreview(sample.Report(),
                          [](TReportPreview* preview) { preview->SaveAction->trigger(); }));
    EXPECT_EQ(chosen.Asked.Filter, "Informe preparado|*.vkp");
    EXPECT_EQ(chosen.Asked.DefaultExt, ".vkp");
    // Reading the file into a separate report shows that it holds the full set of pages.
    TfrReport copy;
    copy.LoadPreparedReport(dir.filePath("solo.vkp"));
    EXPECT_EQ(copy.PreparedPages().size(), sample.Report().PreparedPages().size());

    // Added only after the first save, which had to find no filters.
    new TReportPDFExport(&sample.Owner());
    new TReportCSVExport(&sample.Owner());
    new TReportHTMLExport(&sample.Owner());
    new TfrTextExport(&sample.Owner());
    // The chooser returns just a name, so the extension alone picks the format. Each file is
    // paired with bytes expected near its start, such as the PDF signature or the UTF-8 byte order
    // mark for the CSV.
    const std::vector<std::pair<QString, QByteArray>> files = {{"f.pdf", "%PDF"},
                                                               {"f.csv", "\xEF\xBB\xBF"},
                                                               {"f.html", "<!DOCTYPE html>"},
                                                               {"f.txt", "Facturas"},
                                                               {"f.vkp", "<?xml"}};
    for (const auto& [name, head] : files) {
        chosen.Name = dir.filePath(name);
        EXPECT_TRUE(InPreview(sample.Report(),
                              [](TReportPreview* preview) { preview->SaveAction->trigger(); }));
        // Searches the first 4096 bytes instead of comparing the very first ones, because a text
        // such as the title may have other output before it.
        EXPECT_TRUE(Head(chosen.Name, 4096).contains(head)) << name.toStdString();
    }
    // Asked now holds the request of the last save. The CSV entry is checked by its mask only,
    // which leaves its description open.
    for (const QString filter : {"Informe preparado|*.vkp", "Fichero PDF|*.pdf", "|*.csv",
                                 "Fichero HTML|*.html", "Fichero de texto|*.txt"})
        EXPECT_TRUE(chosen.Asked.Filter.contains(filter)) << chosen.Asked.Filter.toStdString();
    EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
}

// The file is shown while the preview is open; the report gets its own pages and title back
// when it closes, so what is printed or exported later is still the report's.
TEST(ReportPreview, LoadShowsTheFilesPagesAndADamagedFileKeepsThePreviewsPages) {
    const QTemporaryDir dir;
    ReportFixture other;
    TReportBand* band = other.Report().Page().AddBand(TBandKind::ReportTitle, "Titulo", 600);
    AddText(band, "Otro informe");
    other.Report().SetTitle("Otro");
    // Saving below needs prepared pages, so the test stops here if there are none.
    ASSERT_TRUE(other.Report().PrepareReport());
    other.Report().SavePreparedReport(dir.filePath("otro.vkp"));
    QFile damaged(dir.filePath("roto.vkp"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A valid file cut off after 200 bytes: it begins like a prepared report and then breaks off.
    damaged.write(Head(dir.filePath("otro.vkp"), 200));
    // Closing writes out what is buffered, so the preview later reads the whole fragment.
    damaged.close();

    ManyCustomers sample;
    const int pages = sample.Pages();
    const CaughtErrors caught;
    ChosenFile chosen;
    EXPECT_TRUE(InPreview(sample.Report(), [&](TReportPreview* preview) {
        // Moves away from the first page, so that a failed load that reset the position would be
        // noticed.
        preview->LastPage();
        chosen.Name = dir.filePath("roto.vkp");
        preview->LoadAction->trigger();
        EXPECT_EQ(sample.Pages(), pages);
        EXPECT_EQ(preview->PageIndex(), pages - 1);
        EXPECT_EQ(preview->Caption(), "Vista preliminar - Facturas");

        // The same preview then loads the good file: caption, position and page count all follow
        // it, and the position goes from the last page to 0.
        chosen.Name = dir.filePath("otro.vkp");
        preview->LoadAction->trigger();
        EXPECT_EQ(preview->Caption(), "Vista preliminar - Otro");
        EXPECT_EQ(preview->PageIndex(), 0);
        EXPECT_EQ(preview->PageBox->text(), "1 de 1");
        // While the preview is open, the loaded pages are in the sample's own report, which is why
        // closing has to restore them.
        EXPECT_EQ(PageTexts(sample.Report(), 0), QStringList{"Otro informe"});
    }));
    EXPECT_EQ(sample.Pages(), pages);
    EXPECT_EQ(sample.Report().Title(), "Facturas");
    EXPECT_TRUE(PageTexts(sample.Report(), 0).join(' ').contains("Cliente 1"));
    // Two loads but a single error, the damaged file's. The ASSERT also protects the front() that
    // follows.
    ASSERT_EQ(caught.Errors().size(), 1);
    EXPECT_TRUE(
        caught.Errors().front().startsWith("Error al leer el fichero XML del informe preparado"))
        << caught.Errors().front().toStdString();
    EXPECT_TRUE(chosen.Asked.Filter.startsWith("Informe preparado|*.vkp"));
}

} // namespace
