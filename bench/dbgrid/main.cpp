// The grid against plain Qt views, offscreen on one embedded database in one run: the first
// screen and the way to the last row over a 100 000-row query (our grid over the Firebird
// query, QTableView over QSqlQueryModel and over a filled QStandardItemModel), the same
// over a memory table, a filter-row keystroke against a plain loop, and the grid's memory
// per row. Rounds are interleaved after a warm-up; each figure is the median of the rounds,
// each ratio the median of the per-round ratios with its spread. Then the framework grid:
// its row copy against a plain loop over the same open query, and its first screen with the
// two row-colour fields against none.

#include "bench/common/benchdb.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/vexdbgrid.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "platform/forms/TApplication.h"
#include "platform/grids/TFilterHeader.h"
#include "platform/grids/TRxDBGrid.h"
#include "tests/support/firebird_fixture.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The contenders time themselves: in each round main calls one function after another, and each
// adds its times under fixed names to a Figures object. Entry i of two names therefore comes from
// the same round, which is what the ratios at the end rely on, and a name changed in one place
// must be changed in both. Within a function the way to the end is measured on the view that the
// first-screen step has just shown, so those steps cannot be swapped. The grid's heap growth is
// taken once after the rounds, and FrameworkGrid comes last with a query and bench::RunRounds
// comparisons of its own.
constexpr int kRows = 100000;
const int kRounds = bench::Rounds(5);
// Four columns, a number StandardModelFromQuery repeats in its inner loop.
const char* const kSelect = "select ID, NAME, AMOUNT, CREATED from IBD_BENCH order by ID";

// Wall time, so waits for the disk or for a processor count as well.
double Ms(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Sorts a copy, since Ratio needs the caller's values in round order. The vector must not be
// empty. An even count would give the upper of the two middle values, 3 for {1, 2, 3, 4}, but
// kRounds is 5 or 3 and so odd.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Shows a view and paints it once.
void Paint(QWidget* view) {
    view->show();
    // repaint draws at once; the events still queued by show are then handled inside the same
    // measurement instead of spilling into the next one.
    view->repaint();
    QCoreApplication::processEvents();
}

// sendEvent delivers the key directly and returns when it has been handled, so the view needs no
// keyboard focus and the repaint already draws the last screen.
void CtrlEnd(QWidget* view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(view, &press);
    view->repaint();
}

// Times by figure name, one value per round in the order the rounds ran.
struct Figures {
    std::map<std::string, std::vector<double>> ms;
    void Add(const std::string& name, double value) { ms[name].push_back(value); }
    // Divides round by round, so both names must have been added in the same rounds; b is read at
    // every index a has. The floor of 1e-6 ms keeps a time of zero from dividing: 0.5 against 0
    // gives 500 000, not infinity.
    void Ratio(const char* label, const std::string& a, const std::string& b, bench::Aim aim = {}) {
        std::vector<double> ratios;
        for (size_t i = 0; i < ms[a].size(); ++i)
            ratios.push_back(ms[a][i] / std::max(ms[b][i], 1e-6));
        bench::Report(std::string("  ") + label, bench::SpreadOf(ratios), aim);
    }
    void Print(const std::string& name) {
        std::printf("  %-46s %10.2f ms\n", name.c_str(), Median(ms[name]));
    }
};

// Our grid over the Firebird query: the first screen, then Ctrl+End and the last screen.
void OurQueryGrid(TIBDatabase& db, TIBTransaction& tr, Figures& fig) {
    // Query, source and grid are made anew in each round, so no round profits from rows or columns
    // an earlier one left behind.
    TIBQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    query.SQL()->SetText(QString::fromLatin1(kSelect));
    TDataSource source;
    source.SetDataSet(&query);
    TRxDBGrid grid;
    grid.resize(800, 600);
    fig.Add("grid/query first screen", Ms([&] {
                // Opening belongs to the first screen here, just as setQuery does in SqlModelView.
                query.Open();
                grid.SetDataSource(&source);
                Paint(&grid);
            }));
    fig.Add("grid/query to the end", Ms([&] { CtrlEnd(&grid); }));
    // The grid lets go of the source before the query closes, so the closing does not reach it.
    // Both steps are outside the timings.
    grid.SetDataSource(nullptr);
    query.Close();
}

void SqlModelView(Figures& fig) {
    QSqlQueryModel model;
    QTableView view;
    view.resize(800, 600);
    fig.Add("QSqlQueryModel first screen", Ms([&] {
                // setQuery runs the statement, but the model takes in rows by portions, so the
                // first screen does not pay for the whole result.
                model.setQuery(QString::fromLatin1(kSelect),
                               QSqlDatabase::database(QStringLiteral("bench")));
                view.setModel(&model);
                Paint(&view);
            }));
    // The view can scroll only as far as the model has fetched, hence the loop until nothing more
    // can be fetched; without it the bottom would be the end of the first portion.
    fig.Add("QSqlQueryModel to the end", Ms([&] {
                while (model.canFetchMore())
                    model.fetchMore();
                view.scrollToBottom();
                view.repaint();
            }));
}

// The model is filled before the view gets it, so the view is not told of each added row. The
// caller times the whole call, filling included.
void FillAndShow(QStandardItemModel& model, QTableView& view, const std::function<void()>& fill) {
    fill();
    view.setModel(&model);
    Paint(&view);
}

void StandardModelFromQuery(Figures& fig) {
    QStandardItemModel model;
    QTableView view;
    view.resize(800, 600);
    fig.Add("QStandardItemModel/query first screen", Ms([&] {
                FillAndShow(model, view, [&] {
                    QSqlQuery q(QSqlDatabase::database(QStringLiteral("bench")));
                    // Forward-only spares the query from keeping rows already passed, since each
                    // is read just once.
                    q.setForwardOnly(true);
                    q.exec(QString::fromLatin1(kSelect));
                    model.setColumnCount(q.record().count());
                    while (q.next()) {
                        // appendRow hands the items over to the model, which deletes them. 100 000
                        // rows of 4 columns make 400 000 items, all within the first-screen time.
                        QList<QStandardItem*> row;
                        for (int c = 0; c < 4; ++c)
                            row.append(new QStandardItem(q.value(c).toString()));
                        model.appendRow(row);
                    }
                });
            }));
    fig.Add("QStandardItemModel/query to the end", Ms([&] {
                view.scrollToBottom();
                view.repaint();
            }));
}

// Built once, before the rounds, and shared by them all. Row 4, for instance, holds ID 4, the name
// ending in 4 and the amount 4 * 1.25 = 5.
std::unique_ptr<TRxMemoryData> MemoryTable() {
    auto table = std::make_unique<TRxMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
    table->FieldDefs().Add(QStringLiteral("AMOUNT"), ftFloat);
    table->Open();
    for (int i = 1; i <= kRows; ++i)
        table->AppendRecord({i, QStringLiteral("Cliente número %1").arg(i), i * 1.25});
    // Appending leaves the cursor at the end; the first screen is meant to start at the top.
    table->First();
    return table;
}

void MemoryContenders(TRxMemoryData& table, Figures& fig) {
    TDataSource source;
    source.SetDataSet(&table);
    {
        // The block destroys the grid before the item model is filled, so the second contender
        // works without a grid on the same table.
        TRxDBGrid grid;
        grid.resize(800, 600);
        fig.Add("grid/memory first screen", Ms([&] {
                    grid.SetDataSource(&source);
                    Paint(&grid);
                }));
        fig.Add("grid/memory to the end", Ms([&] { CtrlEnd(&grid); }));
        // The table outlives this function, so the cursor that Ctrl+End moved goes back to the
        // first row for the next user of the table.
        table.First();
        grid.SetDataSource(nullptr);
    }
    QStandardItemModel model;
    QTableView view;
    view.resize(800, 600);
    fig.Add("QStandardItemModel/memory first screen", Ms([&] {
                FillAndShow(model, view, [&] {
                    model.setColumnCount(3);
                    for (int row = 0; row < table.FetchedRowCount(); ++row) {
                        // While the scope lives the fields answer for this row, which lets the
                        // loop read the table by row number.
                        TRowScope scope(&table, row);
                        QList<QStandardItem*> items;
                        for (int c = 0; c < 3; ++c)
                            items.append(new QStandardItem(table.Fields()[c]->DisplayText()));
                        model.appendRow(items);
                    }
                });
            }));
    fig.Add("QStandardItemModel/memory to the end", Ms([&] {
                view.scrollToBottom();
                view.repaint();
            }));
}

void FilterContenders(TRxMemoryData& table, Figures& fig) {
    TDataSource source;
    source.SetDataSet(&table);
    TRxDBGrid grid;
    grid.resize(800, 600);
    grid.SetDataSource(&source);
    Paint(&grid);
    // The row is shown before the clock starts, so the figure holds only the change of text and
    // the repaint.
    grid.ShowFilterRow();
    // Counted from 0, NAME is field 1, the field the plain loop below tests as well.
    QLineEdit* box = grid.FilterHeader()->FilterBox(1);
    fig.Add("filter row, one character", Ms([&] {
                box->setText(QStringLiteral("7"));
                grid.repaint();
            }));
    // The plain loop and the next round use this same table, so the filter row is put away first.
    grid.HideFilterRow();
    TField* name = table.FieldByName(QStringLiteral("NAME"));
    // Each pass adds 40 951: of the 100 000 numbers from 0 to 99 999, 9^5 = 59 049 have no digit
    // 7, and 100 000 itself has none either.
    int kept = 0;
    fig.Add("plain loop, same condition", Ms([&] {
                for (int row = 0; row < table.FetchedRowCount(); ++row) {
                    TRowScope scope(&table, row);
                    kept += name->DisplayText().contains(QStringLiteral("7"), Qt::CaseInsensitive)
                                ? 1
                                : 0;
                }
            }));
    grid.SetDataSource(nullptr);
}

// The text CopiarFilas builds, by hand: every field of the query, a line per row.
QString PlainLoopText(TDataSet& ds) {
    QString text;
    // Attached controls stay still while the cursor walks the rows; otherwise the grid showing
    // this query would follow every step and its work would be timed as the loop's.
    ds.DisableControls();
    for (int i = 0; i < ds.FieldCount(); ++i)
        text += ds.Fields()[i]->DisplayLabel() + u'\t';
    text += QStringLiteral("\r\n");
    // A tab follows every field, the last included: the values 1 and Ana become 1, tab, Ana, tab
    // and the line end.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        for (int i = 0; i < ds.FieldCount(); ++i)
            text += ds.Fields()[i]->Text() + u'\t';
        text += QStringLiteral("\r\n");
    }
    // Back to the first row before the controls wake up, so the grid is where it was and the next
    // contender starts from the same place.
    ds.First();
    ds.EnableControls();
    return text;
}

void FrameworkGrid(TIBDatabase& db, TIBTransaction& tr) {
    TIBQuery query;
    query.SetDatabase(&db);
    query.SetTransaction(&tr);
    // Two flag columns computed from ID: a third of the rows red, half of them blue.
    query.SQL()->SetText(QStringLiteral(
        "select ID, NAME, AMOUNT, CREATED, "
        "case when mod(ID, 3) = 0 then 'S' else 'N' end as ROJO, "
        "case when mod(ID, 2) = 0 then 'S' else 'N' end as AZUL from IBD_BENCH order by ID"));
    // One open query serves both comparisons, so running the statement is in neither figure. A row
    // whose ID divides by 6 carries both flags.
    query.Open();
    TDataSource source;
    source.SetDataSet(&query);
    TVexDBGrid grid;
    grid.resize(800, 600);
    grid.SetDataSource(&source);
    Paint(&grid);
    // A running total over both contenders and the warm-up: 5 rounds add up 2 * (1 + 5) = 12
    // texts.
    qsizetype copied = 0;
    const auto copy =
        bench::RunRounds({{"CopiarFilas", [&] { copied += grid.TextoFilas({}).size(); }},
                          {"plain loop", [&] { copied += PlainLoopText(query).size(); }}},
                         kRounds);
    // From here on only the grid that firstScreen creates is attached to the source.
    grid.SetDataSource(nullptr);

    // Every run makes a new grid. The colour fields are named before the source is attached, so
    // the first painting already uses them.
    auto firstScreen = [&](bool colours) {
        TVexDBGrid shown;
        shown.resize(800, 600);
        if (colours) {
            shown.NombreCampoRojo = QStringLiteral("ROJO");
            shown.NombreCampoAzul = QStringLiteral("AZUL");
        }
        // Both variants begin on the same rows, whatever the copies or an earlier grid left as the
        // current one.
        query.First();
        shown.SetDataSource(&source);
        Paint(&shown);
        shown.SetDataSource(nullptr);
    };
    // 5 * 4 = 20 counted rounds, or 12 in a short run.
    const auto paint = bench::RunRounds(
        {{"colours", [&] { firstScreen(true); }}, {"no colours", [&] { firstScreen(false); }}},
        kRounds * 4);
    std::printf("framework grid: %d rows (%lld characters copied)\n", kRows,
                static_cast<long long>(copied));
    std::printf("  %-46s %10.2f ms\n", "CopiarFilas", bench::SpreadOf(copy[0]).median);
    std::printf("  %-46s %10.2f ms\n", "plain loop", bench::SpreadOf(copy[1]).median);
    std::printf("  %-46s %10.2f ms\n", "first screen, colours", bench::SpreadOf(paint[0]).median);
    bench::Report("copy: CopiarFilas / plain loop", bench::RatioOf(copy[0], copy[1]),
                  bench::AtMost(1.3));
    bench::Report("first screen: colours / none", bench::RatioOf(paint[0], paint[1]),
                  bench::AtMost(1.2));
    query.Close();
}

// Bytes in use in the allocator's arenas. Large blocks that the C library maps separately are
// counted in another field of the structure.
size_t HeapInUse() {
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    GuardedApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    TestDatabase testDb({QStringLiteral("ibdataset_bench.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, testDb.Path());
    // SqlModelView and StandardModelFromQuery find this connection by its name, so it has to be
    // open before the first round.
    bench::OpenQtDriverConnection(testDb.Path());
    std::unique_ptr<TRxMemoryData> table = MemoryTable();

    // The warm-up round writes to an object of its own that is never printed, which leaves fig
    // with exactly kRounds values for each name.
    Figures warmUp, fig;
    // Round -1 is the warm-up. The order within a round is fixed here, not rotated as in
    // RunRounds.
    for (int round = -1; round < kRounds; ++round) {
        Figures& into = round < 0 ? warmUp : fig;
        OurQueryGrid(db, tr, into);
        SqlModelView(into);
        StandardModelFromQuery(into);
        MemoryContenders(*table, into);
        FilterContenders(*table, into);
    }

    std::printf("dbgrid: %d rows, %d rounds (median)\n", kRows, kRounds);
    // The map walks its names in alphabetical order. Print looks up a name that is already there,
    // so the map does not change during the walk.
    for (const auto& [name, values] : fig.ms)
        fig.Print(name);
    std::printf("ratios (median of rounds, spread):\n");
    fig.Ratio("first screen: grid / QSqlQueryModel", "grid/query first screen",
              "QSqlQueryModel first screen", bench::AtMost(1.5));
    // The grid is the divisor this time, so a larger figure is better for it: 10 means that
    // filling a model with every row takes ten times as long as the grid's first screen.
    fig.Ratio("first screen: QStandardItemModel / grid", "QStandardItemModel/query first screen",
              "grid/query first screen", bench::AtLeast(10));
    fig.Ratio("to the end: grid / QSqlQueryModel", "grid/query to the end",
              "QSqlQueryModel to the end", bench::AtMost(1.2));
    fig.Ratio("memory first screen: QStandardItemModel / grid",
              "QStandardItemModel/memory first screen", "grid/memory first screen");
    fig.Ratio("memory to the end: grid / QStandardItemModel", "grid/memory to the end",
              "QStandardItemModel/memory to the end");
    fig.Ratio("filter: row / plain loop", "filter row, one character", "plain loop, same condition",
              bench::AtMost(2));

    // The view's own memory: what showing and scrolling the grid adds, per row.
    TDataSource source;
    source.SetDataSet(table.get());
    // Taken after the table is filled and the source is set, so neither counts as the grid's
    // memory.
    const size_t before = HeapInUse();
    {
        TRxDBGrid grid;
        grid.resize(800, 600);
        grid.SetDataSource(&source);
        Paint(&grid);
        CtrlEnd(&grid);
        // Read while the grid is still alive and has been to the last row. Growth of 204 800 bytes
        // would print as 200.0 KB and 2.048 bytes per row.
        const size_t after = HeapInUse();
        std::printf("  grid memory: %.1f KB in all, %.3f bytes per row\n",
                    (after - before) / 1024.0, static_cast<double>(after - before) / kRows);
        grid.SetDataSource(nullptr);
    }
    FrameworkGrid(db, tr);
    // Every query on db reads in this one transaction, so it ends only after FrameworkGrid, the
    // last to use it.
    tr.Commit();
    return 0;
}
