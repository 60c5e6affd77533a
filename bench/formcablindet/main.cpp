// The header/lines/detail window's cost over the same work done by hand. Opening a catalogue
// window (header, lines, detail) whose header has 1 000, 10 000 or 100 000 lines, against
// reading the form's catalogue rows, creating and opening the same three datasets and showing
// them in the same controls (made by the routine the window makes them with); and one reopen
// of the lines per move of the header over 1 000 moves, against closing, setting the
// parameter of and opening the lines dataset by hand with the same header fields and lines
// grid following. A user sees those controls in both, so the aims hold the window's own work
// (its menu, bars and panels, levels, parameters, hooks); the datasets alone, without
// catalogue or controls, are printed beside without aim. Rows are fetched as shown, so the
// window must not grow with the lines.
// Contenders run in interleaved rounds after a warm-up (processor time); each ratio is the
// median of the per-round ratios with its spread.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/VexorUtilsWin/layout.h"
#include "data/vexdatasource.h"
#include "data/vexdb.h"
#include "data/vexdbutils/dsutils.h"
#include "fbaccess/IBCustomDataSet.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQLDA.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TPanel.h"
#include "shell/unitdm.h"
#include "shell/unitformcablindet.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <memory>
#include <string>
#include <tuple>

namespace {

const int kRounds = bench::Rounds(5);
const int kMoves = 1000;
const struct {
    const char* form;
    int header;
    const char* label;
} kSizes[] = {{"F1000", 3, "1 000"}, {"F10000", 2, "10 000"}, {"F100000", 1, "100 000"}};

const QString kLines =
    QStringLiteral("select * from BF_LINEA where ID_FACTURA = :ID order by LINEA");
const QString kDetail = QStringLiteral(
    "select * from BF_DETALLE where ID_FACTURA = :ID_FACTURA and LINEA = :LINEA order by ORDEN");

struct World {
    TestDatabase database{
        {QStringLiteral("framework.sql"), QStringLiteral("formcablindet_bench.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(database);
    ModuleVexDB vexDB{*modulo};
    TestApplicationModule principal{{}};

    // The window as a menu opens it, its lines and detail opened at once instead of after
    // the level timers.
    TFormCabLinDet* Open(const QString& form) {
        auto* window = new TFormCabLinDet(nullptr);
        window->DataModule = modulo.get();
        window->DMPrincipal = &principal;
        FinishFormCreation(window);
        window->SetCode(QStringLiteral("FORM=") + form);
        window->TimSincTimer(0);
        window->TimSincTimer(1);
        return window;
    }
};

void SetParam(TIBCustomDataSet* dataSet, const char* name, const QVariant& value) {
    dataSet->Params()->ByName(QLatin1String(name))->SetAsVariant(value);
}

// The three datasets alone, made as the window makes them.
struct Bare {
    QObject owner;
    TIBCustomDataSet* cab = nullptr;
    TIBCustomDataSet* lines = nullptr;
    TIBCustomDataSet* detail = nullptr;

    Bare(TIBTransaction* tr, const QString& header) {
        cab = CrearDatasetDeSQL(&owner, tr, header, 7, QStringLiteral("A_CAB"));
        lines = CrearDatasetDeSQL(&owner, tr, kLines, 7, QStringLiteral("B_LIN"));
        detail = CrearDatasetDeSQL(&owner, tr, kDetail, 7, QStringLiteral("C_DET"));
        cab->Open();
        OpenLines();
        detail->Close();
        SetParam(detail, "ID_FACTURA", lines->FieldByName(QStringLiteral("ID_FACTURA"))->Value());
        SetParam(detail, "LINEA", lines->FieldByName(QStringLiteral("LINEA"))->Value());
        detail->Open();
    }
    // Its controls follow once, after the reopen, as the window's do.
    void OpenLines() {
        lines->WithControlsDisabled([this] {
            lines->Close();
            SetParam(lines, "ID", cab->FieldByName(QStringLiteral("ID"))->Value());
            lines->Open();
        });
    }
};

// The bare datasets' header fields and lines and detail grids, as the window lays them out.
struct Shown {
    TVexDataSource header;
    TVexDataSource lines;
    TVexDataSource detail;
    QWidget holder; // first to go: its controls leave the sources

    explicit Shown(const Bare& bare) {
        int width = 0;
        int height = 0;
        for (auto [source, dataSet, grid] :
             {std::tuple{&header, bare.cab, false}, std::tuple{&lines, bare.lines, true},
              std::tuple{&detail, bare.detail, true}}) {
            source->SetDataSet(dataSet);
            CrearCamposFromDataset(source, new TPanel(&holder), grid, 240, width, height);
        }
    }
};

// The form's catalogue rows read as the window reads them, on a query of the pool.
void ReadCatalogue(TDM& modulo, const QString& form) {
    TIBTransaction* transaction = nullptr;
    TIBQuery* query = modulo.VexDB->GetRWQueryTr(transaction);
    query->SQL()->SetText(
        QStringLiteral("select * from Z_FORM_TABLA where COD_FORM = :COD_FORM and COD_APLICACION = "
                       ":COD_APLICACION order by CODIGO"));
    query->ParamByName(QStringLiteral("COD_FORM"))->SetValue(form);
    query->ParamByName(QStringLiteral("COD_APLICACION"))->SetValue(modulo.CodAplicacion);
    query->Open();
    QStringList texts;
    for (; !query->Eof(); query->Next())
        for (TField* field : query->Fields())
            texts << field->AsString();
    modulo.VexDB->FreeRWQueryTr(query);
}

// What a user of the window sees, made by hand: the catalogue read, the three datasets and
// the controls showing them.
struct BareShown {
    std::unique_ptr<Bare> bare;
    std::unique_ptr<Shown> shown; // goes first

    BareShown(TDM& modulo, const QString& form, const QString& header) {
        ReadCatalogue(modulo, form);
        bare = std::make_unique<Bare>(modulo.IBTrProdRW, header);
        shown = std::make_unique<Shown>(*bare);
    }
};

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    QApplication app(argc, argv);
    bench::KeepFreedMemory();
    World world;
    TIBTransaction* tr = world.modulo->IBTrProdRW;

    QPointer<TFormCabLinDet> window;
    std::unique_ptr<BareShown> bareShown;
    std::unique_ptr<Bare> bare;
    std::vector<bench::Contender> opening;
    for (const auto& size : kSizes) {
        const QString form = QString::fromLatin1(size.form);
        const QString header =
            QStringLiteral("select * from BF_FACTURA where ID = %1").arg(size.header);
        opening.push_back({std::string("window ") + size.label,
                           [&world, &window, form] { window = world.Open(form); },
                           [&window] { delete window.data(); }});
        opening.push_back({std::string("bare ") + size.label,
                           [&bareShown, &world, form, header] {
                               bareShown = std::make_unique<BareShown>(*world.modulo, form, header);
                           },
                           [&bareShown] { bareShown.reset(); }});
        opening.push_back({std::string("alone ") + size.label,
                           [&bare, tr, header] { bare = std::make_unique<Bare>(tr, header); },
                           [&bare] { bare.reset(); }});
    }
    const auto openTimes = bench::RunRounds(opening, kRounds, 1, bench::CpuMs);

    TFormCabLinDet* mover = world.Open(QStringLiteral("MOVER"));
    TDataSet* moverCab = mover->GetCab();
    const QString moverHeader =
        QStringLiteral("select * from BF_FACTURA where ID >= 4 order by ID");
    Bare moverBare(tr, moverHeader);
    Shown shown(moverBare);
    Bare moverAlone(tr, moverHeader);
    const auto bareMoves = [](const char* name, Bare& bare) {
        return bench::Contender{name,
                                [&bare] {
                                    for (int i = 0; i < kMoves; ++i) {
                                        bare.cab->Next();
                                        bare.OpenLines();
                                    }
                                },
                                [&bare] { bare.cab->First(); }};
    };
    const std::vector<bench::Contender> moving = {
        {"window moves",
         [&] {
             for (int i = 0; i < kMoves; ++i) {
                 moverCab->Next();
                 mover->TimSincTimer(0);
             }
         },
         [&] { moverCab->First(); }},
        bareMoves("bare moves", moverBare),
        bareMoves("datasets alone", moverAlone),
    };
    const auto moveTimes = bench::RunRounds(moving, kRounds, 1, bench::CpuMs);

    std::printf("BF_FACTURA: one header of 1 000, 10 000 or 100 000 lines; 1 000 moves\n");
    for (std::size_t i = 0; i < opening.size(); i += 3) {
        const std::string label = opening[i].name.substr(7);
        std::printf("%-44s window %8.2f ms, bare %8.2f ms, datasets alone %8.2f ms\n",
                    ("open, " + label + " lines").c_str(), bench::SpreadOf(openTimes[i]).median,
                    bench::SpreadOf(openTimes[i + 1]).median,
                    bench::SpreadOf(openTimes[i + 2]).median);
        bench::Report("open window / bare, same controls, " + label + " lines",
                      bench::RatioOf(openTimes[i], openTimes[i + 1]), bench::AtMost(1.5));
        // No aim: what the catalogue read and the controls add to opening the datasets.
        bench::Report("open window / datasets alone, " + label + " lines",
                      bench::RatioOf(openTimes[i], openTimes[i + 2]));
    }
    bench::Report("open window, 100 000 / 1 000 lines", bench::RatioOf(openTimes[6], openTimes[0]),
                  bench::AtMost(1.5));
    std::printf("%-44s window %8.2f ms, bare %8.2f ms, datasets alone %8.2f ms\n", "1 000 moves",
                bench::SpreadOf(moveTimes[0]).median, bench::SpreadOf(moveTimes[1]).median,
                bench::SpreadOf(moveTimes[2]).median);
    bench::Report("move: window / bare reopen, same controls",
                  bench::RatioOf(moveTimes[0], moveTimes[1]), bench::AtMost(1.3));
    // No aim: what showing the header's fields and the lines adds to a reopen.
    bench::Report("move: window / datasets alone", bench::RatioOf(moveTimes[0], moveTimes[2]));
    delete mover;
    return 0;
}
