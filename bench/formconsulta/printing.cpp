// The window's printing over the engine's own: the window adds loading the design (once),
// the links' first records and the choice of printer; both draw the same pages on the same
// target, an image per page at 72 dpi.
#include "bench/formconsulta/printing.h"

#include "bench/common/rounds.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/reports/datalinks.h"
#include "platform/reports/printers.h"
#include "platform/reports/report.h"
#include "shell/unitdm.h"
#include "shell/unitformconsulta.h"
#include "tests/support/shell/testmodules.h"

#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>

namespace {

const QString kPrinter = QStringLiteral("Banco");

// Pages drawn on a small image each, counted.
class ImageTarget : public TPrintTarget {
public:
    explicit ImageTarget(int& pages) : pages_(pages) {}
    void Begin(const QString&) override {}
    void NewPage(QSize size, TPageOrientation) override {
        // Ends the painter on the previous page before image_ is replaced, since a QPainter must
        // not stay active on an image that goes away; on the first page it does nothing.
        End();
        // Page sizes come in hundredths of a millimetre, 2540 to the inch: an A4 page of 21000 x
        // 29700 becomes 595 x 842 pixels.
        image_ = QImage(size * 72 / 2540, QImage::Format_RGB32);
        // Dots per metre for 72 dpi: 72 / 0.0254 is 2834.6, cut to 2834.
        image_.setDotsPerMeterX(int(72 / 0.0254));
        image_.setDotsPerMeterY(int(72 / 0.0254));
        image_.fill(Qt::white);
        painter_.begin(&image_);
        ++pages_;
    }
    QPainter& Painter() override { return painter_; }
    void End() override {
        // Reached from NewPage as well as from the print's end, so the painter may already be
        // idle.
        if (painter_.isActive())
            painter_.end();
    }

private:
    int& pages_;
    QImage image_;
    // Declared after image_, so it is destroyed first, while the image it may still paint on
    // exists.
    QPainter painter_;
};

// A row per record: its number and text.
QString ListDesign() {
    TfrReport report;
    TReportBand* band = report.Page().AddBand(TBandKind::MasterData, "Filas", 600);
    // The band and the text expressions find their rows by this name, so the link made for the
    // bare engine must carry it too.
    band->DataSet = QStringLiteral("frDSLinDatos");
    auto* text = band->Add<TReportText>();
    text->Width = 19000;
    text->Height = 600;
    text->Lines() << QStringLiteral("[frDSLinDatos.N] [frDSLinDatos.TEXTO]");
    return report.SaveToXMLStream();
}

// Only updates: with no TPV_INFORME_FR row for the code nothing is stored, so a window must have
// created the record beforehand.
void StoreDesign(TDM* modulo, const QString& code, const QString& design) {
    TIBQuery query;
    query.SetDatabase(modulo->IBTrProdRW->DefaultDatabase());
    query.SetTransaction(modulo->IBTrProdRW);
    query.SQL()->SetText(
        QStringLiteral("update TPV_INFORME_FR set PLANTILLA = :P where CODIGO = :C"));
    query.ParamByName(QStringLiteral("P"))->SetAsMemo(design);
    query.ParamByName(QStringLiteral("C"))->SetAsString(code);
    query.ExecSQL();
    modulo->IBTrProdRW->Commit();
}

} // namespace

void BenchPrinting(TDM* modulo, TestApplicationModule* principal) {
    int pages = 0;
    // Each target made counts into the local pages, so this replacement must be undone before the
    // function returns.
    PrinterList().ReplaceForTests(
        {kPrinter}, [&pages](const QString&) { return std::make_unique<ImageTarget>(pages); });
    const QString code = QStringLiteral("NOMBRE_TABLA=CO_FILAS;INFORME=BANCO;AUTO_IMPRIMIR=S;"
                                        "IMPRESORA=") +
                         kPrinter;
    {
        // The record is made by the first window; the design is stored in it.
        TFormConsulta first(nullptr);
        first.DataModule = modulo;
        first.DMPrincipal = principal;
        FinishFormCreation(&first);
        first.SetCode(code);
    }
    StoreDesign(modulo, QStringLiteral("BANCO"), ListDesign());

    // A second window, opened only after the design is committed, so that it loads the stored one.
    auto window = std::make_unique<TFormConsulta>(nullptr);
    window->DataModule = modulo;
    window->DMPrincipal = principal;
    FinishFormCreation(window.get());
    window->SetCode(code);
    TVexMemoryTable* params = window->TablasParametros().first();
    params->Edit();
    params->FieldByName(QStringLiteral("P_N"))->SetAsInteger(20000);
    params->Post();
    window->AbrirDatasetsNivel(1, false);
    auto* source = window->findChild<TDataSource*>(QStringLiteral("DSLinDatos"));
    source->DataSet()->Last(); // every row fetched before the rounds

    // Declared after window and before engine: the engine goes first, then the link, and last the
    // window holding the source they read.
    QObject owner;
    TfrReport engine(&owner);
    auto* link = new TfrDBDataSet(&owner);
    link->setObjectName(QStringLiteral("frDSLinDatos"));
    link->SetDataSource(source);
    engine.LoadFromXMLStream(ListDesign());

    std::vector<int> printed(2);
    const std::vector<bench::Contender> contenders = {
        {"window Imprimir",
         [&] {
             // Reset on every run, so printed keeps the pages of the last run and not a sum over
             // warm-up and rounds.
             pages = 0;
             window->Imprimir(true);
             printed[0] = pages;
         }},
        {"engine",
         [&] {
             pages = 0;
             engine.PrepareReport();
             engine.PrintPreparedReport(QString(), 1);
             printed[1] = pages;
         }},
    };
    const auto times = bench::RunRounds(contenders, bench::Rounds(5), 1, bench::CpuMs);
    // Done ahead of the page check, whose early return would otherwise leave a factory pointing at
    // a dead counter.
    PrinterList().ReplaceForTests({}, {});
    // A ratio means something only for equal work; two zeros would match as well, so an empty
    // print is ruled out separately.
    if (printed[0] != printed[1] || printed[0] == 0) {
        std::printf("the window printed %d pages, the engine %d\n", printed[0], printed[1]);
        return;
    }
    std::printf("CO_FILAS: 20 000 rows printed, %d pages: window %8.2f ms, engine %8.2f ms\n",
                printed[0], bench::SpreadOf(times[0]).median, bench::SpreadOf(times[1]).median);
    bench::Report("print window Imprimir / engine, 20 000 rows", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.2));
}
