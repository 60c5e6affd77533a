// The query window's cost over a bare query. A run of the window (Aceptar) over a
// procedure giving 20 000 or 2 000 rows, walked to its end through the window's query
// dataset, against the same statement prepared once, given the same parameter, opened and
// walked to its end in a bare read query. The window must add little to the query and must
// grow with the rows no faster than the query does. The walk is measured twice: with the
// lines grid following every row (and the event loop coming round once after it, when the
// grid shows where the walk ended), and with the controls disabled, as a report walks its
// rows; the difference is the grid's. Contenders run in interleaved rounds after a warm-up
// (processor time); each ratio is the median of the per-round ratios with its spread.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "bench/formconsulta/printing.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"
#include "shell/unitdm.h"
#include "shell/unitformconsulta.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/testmodules.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>

namespace {

const int kRounds = bench::Rounds(7);

struct World {
    TestDatabase database{
        {QStringLiteral("framework.sql"), QStringLiteral("formconsulta_test.sql")}};
    std::unique_ptr<TDM> modulo = ConnectedCompanyModule(database);
    ModuleVexDB vexDB{*modulo};
    TestApplicationModule principal{{}};

    // The window as a menu opens it, before its first run.
    std::unique_ptr<TFormConsulta> Open() {
        auto window = std::make_unique<TFormConsulta>(nullptr);
        window->DataModule = modulo.get();
        window->DMPrincipal = &principal;
        FinishFormCreation(window.get());
        window->SetCode(QStringLiteral("NOMBRE_TABLA=CO_FILAS"));
        return window;
    }
};

int WalkToEnd(TDataSet* dataSet) {
    int rows = 0;
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next())
        ++rows;
    return rows;
}

// A run of the window with the row count as its parameter.
int WindowRun(TFormConsulta* window, int rows, bool gridFollows) {
    TVexMemoryTable* params = window->TablasParametros().first();
    params->Edit();
    params->FieldByName(QStringLiteral("P_N"))->SetAsInteger(rows);
    window->BtnAceptarClick(nullptr);
    TDatasetArray level1;
    window->GetDatasets(1, level1);
    TDataSet* query = level1.first();
    if (!gridFollows)
        return query->WithControlsDisabled([query] { return WalkToEnd(query); });
    const int walked = WalkToEnd(query);
    QCoreApplication::sendPostedEvents(); // the event loop comes round: the grid shows the end
    return walked;
}

int BareRun(TIBQuery* query, int rows) {
    query->Close();
    query->ParamByName(QStringLiteral("P_N"))->SetAsInteger(rows);
    query->Open();
    return WalkToEnd(query);
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    QApplication app(argc, argv);
    bench::KeepFreedMemory();
    World world;
    std::unique_ptr<TFormConsulta> window = world.Open();
    TIBQuery bare;
    bare.SetDatabase(world.modulo->IBTrProdRW->DefaultDatabase());
    bare.SetTransaction(world.modulo->IBTrProdRW);
    bare.SQL()->SetText(QStringLiteral("select * from CO_FILAS(:P_N)"));
    bare.Prepare();

    int walked = 0;
    const auto contender = [&walked](std::string name, std::function<int()> run) {
        return bench::Contender{std::move(name), [&walked, run] { walked = run(); }};
    };
    // Per size: the window with its grid following, the window with controls disabled,
    // the bare query.
    std::vector<bench::Contender> runs;
    for (const int rows : {20000, 2000}) {
        const std::string size = std::to_string(rows);
        runs.push_back(contender("window " + size,
                                 [&window, rows] { return WindowRun(window.get(), rows, true); }));
        runs.push_back(contender("window, controls disabled " + size,
                                 [&window, rows] { return WindowRun(window.get(), rows, false); }));
        runs.push_back(contender("bare " + size, [&bare, rows] { return BareRun(&bare, rows); }));
    }
    const auto times = bench::RunRounds(runs, kRounds, 1, bench::CpuMs);
    if (walked != 20000 && walked != 2000) {
        std::printf("the runs walked %d rows\n", walked);
        return 1;
    }

    std::printf("CO_FILAS: one run of 20 000 or 2 000 rows, walked to its end\n");
    const char* labels[] = {"20 000 rows", "2 000 rows"};
    const auto median = [&times](int i) { return bench::SpreadOf(times[i]).median; };
    for (int i = 0; i < 2; ++i)
        std::printf("%-12s window %8.2f ms, controls disabled %8.2f ms, bare %8.2f ms\n", labels[i],
                    median(3 * i), median(3 * i + 1), median(3 * i + 2));
    for (int i = 0; i < 2; ++i) {
        const std::string size = labels[i];
        bench::Report("run window / bare, " + size, bench::RatioOf(times[3 * i], times[3 * i + 2]),
                      bench::AtMost(1.3));
        bench::Report("run window, controls disabled / bare, " + size,
                      bench::RatioOf(times[3 * i + 1], times[3 * i + 2]), bench::AtMost(1.3));
    }
    bench::Report("run window, 20 000 / 2 000 rows", bench::RatioOf(times[0], times[3]),
                  bench::AtMost(11));
    bench::Report("run window, controls disabled, 20 000 / 2 000 rows",
                  bench::RatioOf(times[1], times[4]), bench::AtMost(11));
    window.reset();
    BenchPrinting(world.modulo.get(), &world.principal);
    return 0;
}
