/*
 * Prepares reports over in-memory tables and checks the pages that come out: the order of the
 * texts, totals, page breaks, copies, master and detail rows, events and pictures. A test fills a
 * fixture or takes the invoice sample, sets bands and handlers, calls PrepareReport and then reads
 * PreparedPages, directly or through PageTexts and AllTexts. Preparing moves the datasets' current
 * record and works on copies of the design's objects, so several tests also check that the record
 * position and the design are as before. Expected failures come back as false with LastError, or
 * as the exception a handler threw.
 */
#include "platform/dataset/TField.h"
#include "platform/dataset/TMasterDataLink.h"
#include "platform/reports/barcodes.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportPreparation, GroupsAndTotals) {
    InvoiceReport invoice;
    ASSERT_TRUE(invoice.Report().PrepareReport()) << invoice.Report().LastError().toStdString();
    const QStringList texts = AllTexts(invoice.Report());
    // The amounts can be added by hand: 1234,5 + 10,25 is 1244,75 for Ana, whose second line
    // counts as a line but has no amount. With 345,5 and 2 the whole comes to 1592,25, in six
    // lines and five amounts.
    QStringList wanted = {"Facturas del mes",
                          "Cliente: Ana Pérez",
                          "1. Café molido",
                          "1234,5",
                          "2. Azúcar",
                          "3. Té verde",
                          "10,25",
                          "Total Ana Pérez: 1244,75",
                          "Cliente: Bruno Díaz",
                          "4. Aceite",
                          "Total Bruno Díaz: 345,5",
                          "Cliente: Carla Ruiz",
                          "6. Sal",
                          "Total Carla Ruiz: 2",
                          "Total general: 1592,25 en 6 líneas, 5 con importe"};
    const int pages = int(invoice.Report().PreparedPages().size());
    ASSERT_GE(pages, 2); // the conditions continue on the next page
    for (int page = 0; page < pages; ++page)
        EXPECT_EQ(PageTexts(invoice.Report(), page).last(),
                  QStringLiteral("Página %1 de %2").arg(page + 1).arg(pages));
    // The search resumes where the last text was found, so the wanted texts must come in this
    // order, though others may stand between them. A missing text gives -1 and fails by itself,
    // because max keeps the old position for the next one.
    qsizetype at = 0;
    for (const QString& text : wanted) {
        const qsizetype found = texts.indexOf(text, at);
        EXPECT_GE(found, at) << text.toStdString();
        at = std::max(at, found);
    }
    EXPECT_EQ(texts.count("Cliente: Ana Pérez"), 1);
    // Joined with a blank, the two words match whether they were printed in one text or fall on
    // either side of a break.
    EXPECT_TRUE(texts.join(' ').contains("cláusula899 cláusula900"));
    EXPECT_EQ(invoice.Lines->RecNo(), 1); // back on its record

    // An empty link prints no group at all; the totals read zero.
    InvoiceReport empty(std::vector<QVariantList>{});
    ASSERT_TRUE(empty.Report().PrepareReport());
    const QStringList none = AllTexts(empty.Report());
    EXPECT_FALSE(none.join('|').contains("Cliente:"));
    EXPECT_TRUE(none.contains("Total general: 0 en 0 líneas, 0 con importe"));
}

TEST(ReportPreparation, PageFooterSumsTheRowsOfItsPage) {
    ReportFixture fixture;
    const QVariant null = QVariant::fromValue(nullptr);
    fixture.AddTable("frNum", {"V:f"}, {{1.0}, {2.0}, {null}, {4.0}, {8.0}});
    TReportPage& page = fixture.Report().Page();
    // Without margins, 5000 less the footer's 1000 leaves room for four rows of 1000, so the fifth
    // row goes to a second page.
    page.Height = 5000;
    page.TopMargin = page.BottomMargin = 0;
    TReportBand* data = page.AddBand(TBandKind::MasterData, "Filas", 1000);
    data->DataSet = "frNum";
    TReportBand* footer = page.AddBand(TBandKind::PageFooter, "Pie", 1000);
    AddText(data, "[V]", 10000, 1000);
    AddText(footer, "suma [SUM(V)] media [AVG(V)] max [MAX(V)] n [COUNT(V)]", 10000, 1000);
    ASSERT_TRUE(fixture.Report().PrepareReport()) << fixture.Report().LastError().toStdString();
    ASSERT_EQ(fixture.Report().PreparedPages().size(), 2u);
    // The first page adds 1 + 2 + 4 = 7. Its null row takes up a line but is left out of COUNT and
    // so of the average, 7 / 3. The second page starts again from nothing and sums just its 8.
    EXPECT_EQ(PageTexts(fixture.Report(), 0),
              QStringList({"1", "2", "", "4", "suma 7 media 2,33333333333333 max 4 n 3"}));
    EXPECT_EQ(PageTexts(fixture.Report(), 1), QStringList({"8", "suma 8 media 8 max 8 n 1"}));
}

TEST(ReportPreparation, TotalPagesTakesTwoPassesWithTheEventsInBoth) {
    InvoiceReport invoice;
    std::vector<bool> passes;
    // The number of pages is known once a whole pass is done, hence the second one. OnBeginDoc
    // runs at the start of both, so a handler that must act once has to ask FinalPass.
    invoice.Report().OnBeginDoc = [&] { passes.push_back(invoice.Report().FinalPass()); };
    ASSERT_TRUE(invoice.Report().PrepareReport());
    EXPECT_EQ(passes, (std::vector<bool>{false, true}));

    // Without TOTALPAGES one pass does.
    ReportFixture plain;
    plain.AddTable("frLineas", InvoiceFields(), InvoiceRows());
    plain.Load("copies.xml");
    int begins = 0;
    plain.Report().OnBeginDoc = [&] { ++begins; };
    ASSERT_TRUE(plain.Report().PrepareReport());
    EXPECT_EQ(begins, 1);
}

TEST(ReportPreparation, CopiesRestartLineNumbers) {
    ReportFixture fixture;
    fixture.AddTable("frLineas", InvoiceFields(), InvoiceRows());
    fixture.Load("copies.xml");
    ASSERT_TRUE(fixture.Report().PrepareReport());
    // New page after on the last band leaves no empty page.
    ASSERT_EQ(fixture.Report().PreparedPages().size(), 1u);
    const QStringList texts = PageTexts(fixture.Report(), 0);
    // A copy gives eight texts: its heading, six rows and its closing line. Two copies and the
    // final line make 17, and the second copy starts at index 8 with its rows numbered from 1
    // again.
    ASSERT_EQ(texts.size(), 2 * 8 + 1);
    for (int copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(texts[copy * 8], QStringLiteral("Copia %1").arg(copy + 1));
        EXPECT_EQ(texts[copy * 8 + 1], "1 Café molido");
        EXPECT_EQ(texts[copy * 8 + 6], "6 Sal");
        EXPECT_EQ(texts[copy * 8 + 7], "Fin de la copia: 6 líneas");
    }
    EXPECT_EQ(texts.last(), "Fin de las 2 copias");
}

// A detail dataset that follows its master's current record.
class FollowingTable : public TRxMemoryData {
public:
    FollowingTable(QObject* owner, TDataSource* master) : TRxMemoryData(owner), link_(this) {
        // Refresh makes the table go through its rows again, and the filter then compares them
        // with the master's new record. The handler is in place before the source is connected.
        link_.OnMasterChange = [this](QObject*) { Refresh(); };
        link_.SetDataSource(master);
    }
    void Follow(const QString& key) {
        link_.SetFieldNames(key);
        // The master's key is read inside the filter, at the time of the call, not when Follow is
        // called; a copy taken here would tie the table to one customer. Keys are compared as
        // text.
        SetOnFilterRecord([this, key](TDataSet* self, bool& accept) {
            accept = self->FieldByName(key)->AsString() ==
                     link_.DataSource()->DataSet()->FieldByName(key)->AsString();
        });
        SetFiltered(true);
    }
    // Lets code that has just the detail dataset find the source it depends on.
    TDataSource* GetDataSource() const override { return link_.DataSource(); }

private:
    TMasterDataLink link_;
};

TEST(ReportPreparation, DetailFollowsItsMaster) {
    ReportFixture fixture;
    TRxMemoryData* customers =
        fixture.AddTable("frClientes", {"CLIENTE:s"}, {{"Ana"}, {"Bruno"}, {"Carla"}});
    TDataSource* customerSource = nullptr;
    // The fixture hands back the table and not its source, so the source is looked up among the
    // owner's children; one that doesn't match leaves the earlier find in place.
    for (auto* source : fixture.Owner().findChildren<TDataSource*>())
        customerSource = source->DataSet() == customers ? source : customerSource;
    auto* details = new FollowingTable(&fixture.Owner(), customerSource);
    details->FieldDefs().Add("CLIENTE", ftString, 20);
    details->FieldDefs().Add("PRODUCTO", ftString, 20);
    details->Open();
    // Ana's two rows are kept apart by Bruno's, so printing them together depends on the filter
    // and not on the order of the rows. Carla has none and must still print her own line.
    for (const auto& [c, p] : {std::pair{"Ana", "pan"}, {"Bruno", "sal"}, {"Ana", "té"}}) {
        details->Append();
        details->FieldByName("CLIENTE")->SetAsString(c);
        details->FieldByName("PRODUCTO")->SetAsString(p);
        details->Post();
    }
    // Called when the rows are already in, so that filling the table isn't subject to the filter.
    details->Follow("CLIENTE");
    auto* source = new TDataSource(&fixture.Owner());
    source->SetDataSet(details);
    auto* link = new TfrDBDataSet(&fixture.Owner());
    link->setObjectName("frDetalle");
    link->SetDataSource(source);
    customers->Next(); // the report returns here

    TReportPage& page = fixture.Report().Page();
    TReportBand* master = page.AddBand(TBandKind::MasterData, "Clientes", 500);
    master->DataSet = "frClientes";
    TReportBand* detail = page.AddBand(TBandKind::DetailData, "Lineas", 500);
    detail->DataSet = "frDetalle";
    AddText(master, "[LINE#] [CLIENTE]");
    AddText(detail, "  [LINE#] [PRODUCTO]");
    ASSERT_TRUE(fixture.Report().PrepareReport()) << fixture.Report().LastError().toStdString();
    EXPECT_EQ(PageTexts(fixture.Report(), 0),
              QStringList({"1 Ana", "  1 pan", "  2 té", "2 Bruno", "  1 sal", "3 Carla"}));
    EXPECT_EQ(customers->FieldByName("CLIENTE")->AsString(), "Bruno");
    // The report has put the customers back on Bruno, and the detail followed: the filter lets
    // through his one row, sal.
    EXPECT_EQ(details->RecordCount(), 1);
}

TEST(ReportPreparation, PageFlowNeverLoops) {
    // A stretching text of 300 lines continues over the pages.
    {
        ReportFixture fixture;
        TReportBand* band = fixture.Report().Page().AddBand(TBandKind::ReportSummary, "R", 500);
        // Band and text both need to stretch here: the band starts at 500 and has to grow with a
        // text of 300 lines.
        band->Stretch = true;
        TReportText* text = AddText(band, "línea 1");
        text->Stretch = true;
        for (int i = 2; i <= 300; ++i)
            text->Lines() << QStringLiteral("línea %1").arg(i);
        ASSERT_TRUE(fixture.Report().PrepareReport());
        const QStringList texts = AllTexts(fixture.Report());
        // Every line comes out as a text of its own, so exactly 300 means that none was lost or
        // printed twice where the pages break.
        ASSERT_EQ(texts.size(), 300);
        EXPECT_EQ(texts.last(), "línea 300");
        EXPECT_GE(fixture.Report().PreparedPages().size(), 2u);
    }
    // A band taller than the page without a stretching text is clipped and traced.
    {
        TraceCapture trace(tlWarning);
        ReportFixture fixture;
        // With no dataset, RecordCount says how many times the band prints. Two rows that each
        // fill a page give two pages, which shows that the clipped band isn't tried again on a new
        // page.
        fixture.Report().Page().AddBand(TBandKind::MasterData, "Alta", 29000)->RecordCount = 2;
        ASSERT_TRUE(fixture.Report().PrepareReport());
        EXPECT_EQ(fixture.Report().PreparedPages().size(), 2u);
        EXPECT_TRUE(trace.Text().contains("La banda «Alta» del informe no cabe en la página"));
    }
    // New page after the last band leaves no empty page.
    {
        ReportFixture fixture;
        TReportBand* band = fixture.Report().Page().AddBand(TBandKind::MasterData, "D", 500);
        band->RecordCount = 3;
        band->SetNewPageAfter(true);
        ASSERT_TRUE(fixture.Report().PrepareReport());
        EXPECT_EQ(fixture.Report().PreparedPages().size(), 3u);
    }
    // The page limit stops a runaway report.
    {
        ReportFixture fixture;
        fixture.Report().SetMaxPages(50);
        fixture.Report().Page().AddBand(TBandKind::MasterData, "D", 5000)->RecordCount = 1000000;
        // Going past the limit is a failure and not a shortened report: the reason names the limit
        // of 50, and the pages already made are dropped.
        EXPECT_FALSE(fixture.Report().PrepareReport());
        EXPECT_EQ(fixture.Report().LastError(), "El informe supera el máximo de 50 páginas.");
        EXPECT_TRUE(fixture.Report().PreparedPages().empty());
    }
}

// Two pages: the events in the order they come.
TEST(ReportEvents, OrderChainingAndFailures) {
    ReportFixture fixture;
    fixture.AddTable("frL", {"N:i"}, {{1}, {2}});
    TReportPage& page = fixture.Report().Page();
    TReportBand* header = page.AddBand(TBandKind::PageHeader, "Cab", 500);
    TReportBand* data = page.AddBand(TBandKind::MasterData, "Filas", 500);
    data->DataSet = "frL";
    data->SetNewPageAfter(true);
    AddText(header, "[PAGEDOC#]");
    AddText(data, "[N]");
    QStringList log;
    TfrReport& report = fixture.Report();
    report.OnBeginDoc = [&] { log << "doc"; };
    report.OnBeginPage = [&](int n) { log << QStringLiteral("page %1").arg(n); };
    // Called before the expressions are worked out, so the log shows [PAGEDOC#] and [N] as they
    // were written, and a change to the lines would alter what gets evaluated.
    report.OnEnterRect = [&](QStringList& lines, TReportObject* view) {
        log << "rect " + view->Name + " " + lines.join(',');
    };
    report.OnEndBand = [&](const TReportBand* band) { log << "end " + band->Name; };
    // Asked for names the report's data doesn't resolve: N is a field of frL and leaves no entry
    // in the log. The 7 shows that the handler's answer is what gets printed.
    report.OnGetValue = [&](const QString& name, QVariant& value) {
        log << "value " + name;
        if (name == "PAGEDOC#")
            value = 7;
    };
    // A second handler saves the first and chains it.
    auto saved = report.OnEndBand;
    int chained = 0;
    report.OnEndBand = [&](const TReportBand* band) {
        saved(band);
        ++chained;
    };
    ASSERT_TRUE(report.PrepareReport());
    EXPECT_EQ(log,
              QStringList({"doc", "page 1", "rect CabTexto [PAGEDOC#]", "value PAGEDOC#", "end Cab",
                           "rect FilasTexto [N]", "end Filas", "page 2", "rect CabTexto [PAGEDOC#]",
                           "value PAGEDOC#", "end Cab", "rect FilasTexto [N]", "end Filas"}));
    EXPECT_EQ(PageTexts(report, 0), QStringList({"7", "1"}));
    // Two pages with a header and a row on each end four bands.
    EXPECT_EQ(chained, 4);

    // An unanswered name stops the preparation with the name in the reason.
    report.OnGetValue = nullptr;
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(report.LastError(), "Nombre desconocido en el informe: «PAGEDOC#».");

    // A handler's exception passes on; the links are left as they were found.
    TDataSet* table = fixture.Owner().findChild<TRxMemoryData*>();
    // Moved off the first record, so that finding record 2 again shows a return to the old place
    // and not just a rewind.
    table->Last();
    report.OnEnterRect = [](QStringList&, TReportObject*) { throw Exception("del manejador"); };
    // Unlike an unknown name, which makes PrepareReport return false, this exception reaches the
    // caller. On its way out the table's controls are enabled again, its record is restored and no
    // half-made pages are kept.
    EXPECT_EQ(ErrorOf([&] { report.PrepareReport(); }), "del manejador");
    EXPECT_FALSE(table->ControlsDisabled());
    EXPECT_EQ(table->RecNo(), 2);
    EXPECT_TRUE(report.PreparedPages().empty());
}

TEST(ReportPreparation, PrintTimeCopiesLeaveTheDesignAlone) {
    ReportFixture fixture;
    fixture.AddTable("frFotos", {"N:i", "LOGO:b"},
                     {{1, Png(Qt::red)}, {2, Png(Qt::green)}, {3, Png(Qt::blue)}});
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::MasterData, "Filas", 1000);
    band->DataSet = "frFotos";
    auto* picture = band->Add<TfrPictureView>();
    picture->Width = picture->Height = 1000;
    picture->Lines() << "[frFotos.LOGO]";
    // The design as text before anything is prepared; compared again after the runs with and
    // without a handler to show that printing wrote nothing into it.
    const QString loaded = fixture.Report().SaveToXMLStream();
    // One corner pixel stands for a picture, as the test images differ in colour. The order of the
    // items gives the order of the rows.
    const auto colours = [&] {
        QList<QColor> out;
        for (const TPreparedItem& item : fixture.Report().PreparedPages().at(0).Items)
            if (item.Kind == TItemKind::Picture)
                out << item.Image.pixelColor(0, 0);
        return out;
    };
    ASSERT_TRUE(fixture.Report().PrepareReport());
    EXPECT_EQ(colours(), QList<QColor>({Qt::red, Qt::green, Qt::blue}));

    // A handler that empties the text and sets a picture per row.
    TRxMemoryData* table = fixture.Owner().findChild<TRxMemoryData*>();
    // The view passed in is the copy made for printing, so the picture set here belongs to this
    // row. The cast holds because the band has a picture view and nothing else. Emptying the lines
    // removes the field expression, which would otherwise supply the image.
    fixture.Report().OnEnterRect = [&](QStringList& lines, TReportObject* view) {
        lines.clear();
        auto* copy = static_cast<TfrPictureView*>(view);
        copy->Picture = QImage::fromData(
            Png(table->FieldByName("N")->AsInteger() == 2 ? Qt::black : Qt::white));
    };
    // Run twice, since a picture or an emptied text left behind in the design would show up in the
    // second run or in the saved XML.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(fixture.Report().PrepareReport());
        EXPECT_EQ(colours(), QList<QColor>({Qt::white, Qt::black, Qt::white}));
    }
    EXPECT_EQ(fixture.Report().SaveToXMLStream(), loaded);
    EXPECT_EQ(picture->Lines(), QStringList({"[frFotos.LOGO]"}));

    // Any other text keeps the stored picture, traced once.
    TraceCapture trace(tlWarning);
    fixture.Report().OnEnterRect = nullptr;
    // A file name is not a field expression, so it isn't loaded while preparing. Three rows print
    // the stored yellow picture, and the warning is counted to show it doesn't come once per row.
    picture->Lines() = QStringList{"logo.png"};
    picture->Picture = QImage::fromData(Png(Qt::yellow));
    ASSERT_TRUE(fixture.Report().PrepareReport());
    EXPECT_EQ(colours(), QList<QColor>({Qt::yellow, Qt::yellow, Qt::yellow}));
    EXPECT_EQ(trace.Text().count("no reconoce su texto «logo.png»"), 1);
}

TEST(ReportPreparation, PicturesFromFiles) {
    QTemporaryDir dir;
    const QString png = dir.filePath("logo.png");
    QFile file(png);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Png(Qt::cyan));
    // Closing writes out what the file object still holds in its buffer; LoadPicture opens the
    // file by name and would otherwise find it incomplete.
    file.close();
    TfrPictureView view;
    // A missing file and one that isn't an image both return false and leave Picture null, so a
    // caller can test the result without catching anything.
    EXPECT_FALSE(view.LoadPicture(dir.filePath("no.png")));
    EXPECT_FALSE(view.LoadPicture(DesignPath("list.xml")));
    EXPECT_TRUE(view.Picture.isNull());
    EXPECT_TRUE(view.LoadPicture(png));
    EXPECT_EQ(view.Picture.pixelColor(0, 0), QColor(Qt::cyan));
}

// A link whose dataset is closed has no rows: its bands print nothing, traced.
TEST(ReportPreparation, ClosedLinkHasNoRows) {
    TraceCapture trace(tlWarning);
    InvoiceReport invoice;
    invoice.Lines->Close();
    ASSERT_TRUE(invoice.Report().PrepareReport());
    EXPECT_FALSE(AllTexts(invoice.Report()).join('|').contains("Cliente:"));
    EXPECT_TRUE(trace.Text().contains("El enlace de datos frLineas del informe no tiene datos"));
}

TEST(ReportPreparation, FieldLookupForHandlers) {
    InvoiceReport invoice;
    QStringList seen;
    invoice.Report().OnEnterRect = [&](QStringList& lines, TReportObject* view) {
        TfrDBDataSet* link = nullptr;
        TField* field = nullptr;
        if (!dynamic_cast<TfrPictureView*>(view))
            return;
        lines.clear();
        // Link and field are filled in by the call. Names match whatever their case and may be
        // quoted; an unknown field or link returns false.
        if (frGetDataSetAndField("frlineas.codigo", link, field))
            seen << link->objectName() + "." + field->AsString();
        EXPECT_FALSE(frGetDataSetAndField("frLineas.NADA", link, field));
        EXPECT_FALSE(frGetDataSetAndField("otro.CODIGO", link, field));
        EXPECT_TRUE(frGetDataSetAndField("\"frLineas\".\"TIPO\"", link, field));
    };
    ASSERT_TRUE(invoice.Report().PrepareReport());
    // The field pointer follows the row being printed: the first two pictures give the codes of
    // the first two rows.
    EXPECT_EQ(seen.mid(0, 2), QStringList({"frLineas.Ana ñ€ 1", "frLineas.2024"}));
    TfrDBDataSet* link = nullptr;
    TField* field = nullptr;
    EXPECT_FALSE(frGetDataSetAndField("frLineas.CODIGO", link, field)); // nothing prepares
}

} // namespace
