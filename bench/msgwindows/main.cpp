// The messages window and the window list against the bare Qt and memory-table paths, in
// processor time, offscreen:
// - 100 000 AnadirMensaje calls on one shown messages window against appendPlainText on a
//   shown QPlainTextEdit limited to 501 blocks, with the same texts; and 10 000 calls on each,
//   for the growth (the cap keeps each append constant), held to the bare one's growth.
// - The window list's FormAbrirDatasets with 20 and with 200 open windows against filling a
//   memory table with the same rows and sorting it, each call repeated on an emptied table
//   with a grid over it told once, as the list's grid is.
//   The screen's form list is one per program, so the two sizes run in two phases, each
//   interleaved with its bare path; the growth pairs the rounds of the two phases.
// Rounds rotate after a warm-up; each figure is the median of the per-round ratios with their
// spread.

#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/vexdbgrid.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TScreen.h"
#include "platform/grids/TRxDBGrid.h"
#include "shell/unitdlgmensajes.h"
#include "shell/unitdlgselventana.h"
#include "shell/unitdm.h"

#include <QPlainTextEdit>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const int kRounds = bench::Rounds(7);
constexpr int kAppends = 100000;
constexpr int kListCalls = 50;

QStringList Texts(int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << QStringLiteral("Factura FE-%1 enviada a la DIAN: aceptada.").arg(i);
    return texts;
}

// Per round, the time of the whole run over the time of its tenth.
std::vector<double> Growth(const std::vector<double>& whole, const std::vector<double>& tenth) {
    std::vector<double> growth;
    for (std::size_t r = 0; r < whole.size() && r < tenth.size(); ++r)
        growth.push_back(whole[r] / tenth[r]);
    return growth;
}

void CompareAppends(TVexFormBase* main) {
    const QStringList texts = Texts(kAppends);
    auto* window = CreateForm<TDlgMensajes>(main);
    window->show();
    QPlainTextEdit bare;
    bare.setMaximumBlockCount(TDlgMensajes::kMaxLineas);
    bare.resize(window->MemoMsg->size());
    bare.show();
    QCoreApplication::processEvents();
    const auto appendAll = [&](int count) {
        return [&, count] {
            for (int i = 0; i < count; ++i)
                window->AnadirMensaje(texts[i]);
        };
    };
    const auto bareAppends = [&](int count) {
        return [&, count] {
            for (int i = 0; i < count; ++i)
                bare.appendPlainText(texts[i]);
        };
    };
    const auto times = bench::RunRounds({{"window", appendAll(kAppends)},
                                         {"window, a tenth", appendAll(kAppends / 10)},
                                         {"bare", bareAppends(kAppends)},
                                         {"bare, a tenth", bareAppends(kAppends / 10)}},
                                        kRounds, 1, bench::CpuMs);
    std::printf("Messages window: %d appends, %d lines kept; %d rounds, processor time\n", kAppends,
                window->MemoMsg->document()->blockCount(), kRounds);
    std::printf("  %-42s %8.1f ms\n", "window", bench::SpreadOf(times[0]).median);
    std::printf("  %-42s %8.1f ms\n", "bare QPlainTextEdit", bench::SpreadOf(times[2]).median);
    bench::Report("  window / bare", bench::RatioOf(times[0], times[2]), bench::AtMost(1.3));
    // The control itself grows a little faster than the appends (10.4-10.6 for ten times
    // them); the window is held to the control's growth, round by round.
    const std::vector<double> growth = Growth(times[0], times[1]);
    const std::vector<double> bareGrowth = Growth(times[2], times[3]);
    bench::Report("  10x the appends / 1x", bench::SpreadOf(growth));
    bench::Report("  bare: 10x the appends / 1x", bench::SpreadOf(bareGrowth));
    bench::Report("  growth, window / bare", bench::RatioOf(growth, bareGrowth),
                  bench::AtMost(1.1));
    delete window;
}

// The rows the window list makes, filled into a memory table and sorted, its grid told once.
void FillBare(TVexMemoryTable& table, const QList<QPair<QString, QString>>& rows) {
    table.WithControlsDisabled([&] {
        table.EmptyTable();
        TField* titulo = table.FieldByName(QStringLiteral("VENTANA_TITULO"));
        TField* nombre = table.FieldByName(QStringLiteral("VENTANA_NOMBRE"));
        for (const auto& [caption, name] : rows) {
            table.Append();
            titulo->SetAsString(caption);
            nombre->SetAsString(name);
            table.Post();
        }
        table.SortOnFields(QStringLiteral("VENTANA_TITULO"));
        table.First();
    });
}

// Per-round times of the window list and of the bare path with the screen's current forms.
std::vector<std::vector<double>> ListRounds(TVexFormBase* main) {
    auto* dlg = CreateForm<TDlgSelVentana>(main);
    QList<QPair<QString, QString>> rows;
    for (const TForm* form : Screen()->Forms())
        if (form != dlg)
            rows.append({form->Caption(), form->objectName()});
    TVexMemoryTable table;
    table.FieldDefs().Add(QStringLiteral("VENTANA_TITULO"), ftString, 254);
    table.FieldDefs().Add(QStringLiteral("VENTANA_NOMBRE"), ftString, 254);
    table.Open();
    TDataSource source;
    source.SetDataSet(&table);
    TRxDBGrid grid;
    grid.SetDataSource(&source);
    grid.resize(dlg->VexDBGrid1->size());
    bool abrir = true;
    auto times = bench::RunRounds({{"window list",
                                    [&] {
                                        for (int i = 0; i < kListCalls; ++i)
                                            // The grid hears of the emptied table and the
                                            // new rows once, as on a fresh dialog.
                                            dlg->MTCab->WithControlsDisabled([&] {
                                                dlg->MTCab->EmptyTable();
                                                dlg->FormAbrirDatasets(dlg, abrir);
                                            });
                                    }},
                                   {"bare",
                                    [&] {
                                        for (int i = 0; i < kListCalls; ++i)
                                            FillBare(table, rows);
                                    }}},
                                  kRounds, 1, bench::CpuMs);
    std::printf("Window list over %lld windows: %d calls per run\n",
                static_cast<long long>(rows.size()), kListCalls);
    std::printf("  %-42s %8.2f ms\n", "window list", bench::SpreadOf(times[0]).median);
    std::printf("  %-42s %8.2f ms\n", "bare memory table and grid",
                bench::SpreadOf(times[1]).median);
    bench::Report("  window list / bare", bench::RatioOf(times[0], times[1]), bench::AtMost(1.3));
    delete dlg;
    return times;
}

void OpenWindows(TVexFormBase* main, int count) {
    for (int i = 0; i < count; ++i)
        CreateForm<TVexFormBase>(main)->SetCaption(
            QStringLiteral("Ventana %1").arg((i * 7919) % 1000));
}

void CompareWindowList(TVexFormBase* main) {
    OpenWindows(main, 19);
    const auto twenty = ListRounds(main);
    OpenWindows(main, 180);
    const auto twoHundred = ListRounds(main);
    bench::Report("  200 windows / 20 (paired rounds)", bench::RatioOf(twoHundred[0], twenty[0]),
                  bench::AtMost(12));
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    bench::KeepFreedMemory();
    TVexApplication app(argc, argv);
    const std::unique_ptr<TVexFormBase> main(CreateForm<TVexFormBase>(nullptr));
    main->SetCaption(QStringLiteral("VexorKuz"));
    main->SetDataModule(new TDM(main.get()));
    CompareAppends(main.get());
    CompareWindowList(main.get());
    Application()->SetMainForm(nullptr);
    return 0;
}
