// The database menus: loading a catalogue of 5 000 commands and 20 000 menu rows over 500
// window codes against the same two statements fetched in a plain loop into strings; and
// applying a 400-item combined menu onto a new window against creating the same 400
// actions in their menus by hand. Rounds are interleaved after a warm-up; the medians and
// the median of the per-round ratios are printed with their spread.

#include "bench/common/catalogue.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "data/vexdb.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TApplication.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "shell/vexappmenus.h"
#include "tests/support/firebird_fixture.h"

#include <QMenu>
#include <QMenuBar>

#include <cstdio>

namespace {

// Two comparisons run one after the other in main, each through bench::RunRounds and each ending
// in a bench::Report line with an upper bound on its ratio. The first builds a TVexAppMenus from
// the test database inside the timed call; the second fills one catalogue in memory beforehand and
// applies it to a window created afresh in every run. The test database has to be filled and the
// connection registered before the first comparison, or the commands would not be there to load.
// The same two constants shape the prepared menu and the hand-made one, which keeps both sides the
// same size.
const int kRounds = bench::Rounds(5);
// 20 top entries, each with 19 children, make 20 * (19 + 1) = 400 entries.
constexpr int kTopItems = 20;
constexpr int kChildren = 19;

// Each name is looked up in the open query, so this list has to follow the select list of
// bench::kComandosSQL.
const QStringList kComandoColumns = {
    "ID",  "COD_APLICACION", "COD_FORM",     "COD_FORM_COMPONENT", "COMANDO_CRUDO", "NOMBRE_TABLA",
    "SQL", "SOLO_LECTURA",   "MOSTRAR_TODO", "ES_INFORME",         "ES_CABLINDET"};
const QStringList kMenuColumns = {
    "S_COD_FORM",    "S_NOMBRE_CLASE", "S_COD_FORM_COMP", "S_COD_FORM_COMP_TIPO",
    "S_PERTENECE_A", "S_RAIZ",         "S_ORDEN",         "S_ETIQUETA",
    "S_SHORTCUT",    "S_ID_COMANDO",   "S_ES_FIJO",       "S_VISIBLE"};

// The two statements of the catalogue, every column read as text into a list.
qsizetype PlainFetch(TVexDB& vex, const QString& sql, const QStringList& columns) {
    // The query is borrowed from the database object and must go back through FreeROQuery once it
    // is closed.
    TVexQuery* query = vex.GetFreeROQuery();
    query->SQL()->SetText(sql);
    query->Open();
    QList<TField*> fields;
    // The fields are looked up by name once, after Open, so the row loop pays for reading values
    // and not for finding columns.
    for (const QString& c : columns)
        fields << query->FieldByName(c);
    QStringList values;
    for (; !query->Eof(); query->Next())
        for (TField* f : fields)
            values << f->AsString();
    query->Close();
    vex.FreeROQuery(query);
    // Rows times columns: two rows of 11 columns give 22.
    return values.size();
}

// The window the combined menu is applied to. Its class name in upper case and brackets is the
// code AddBenchMenu registers the menu under, and the bar's object name in upper case is the code
// of the root entry, so a change of either name has to be made in both places.
class TVentanaBench : public TForm {
    Q_OBJECT

public:
    TVentanaBench() {
        bar = new TMainMenu(this);
        bar->setObjectName(QStringLiteral("MainMenu"));
    }
    TMainMenu* bar;
};

// One class-level menu of 400 database entries: 20 under the bar, 19 under each.
void AddBenchMenu(TVexAppMenus& cat) {
    // One command serves all 400 entries; only the fixed root goes without.
    auto* command = new TVexComando(&cat);
    command->SetId(1);
    command->SetNombreTabla(QStringLiteral("KUZ_MEDIO_PAGO"));
    cat.AddComando(command);
    auto* menu = new TVexFormMenu(&cat);
    // Entries form a tree by code alone: PerteneceA names the parent's Codigo, and orden is the
    // place among its siblings.
    auto add = [&](const QString& code, const QString& parent, int orden, bool fijo) {
        TVexFormMenuItem* item = menu->Add();
        item->Codigo = code;
        item->PerteneceA = parent;
        item->Orden = qint16(orden);
        item->Etiqueta = QStringLiteral("Entrada ") + code;
        item->EsFijo = fijo;
        item->Visible = true;
        item->Comando = fijo ? nullptr : command;
        // Orders 0, 5, 10 and 15 get a short-cut: Ctrl+F1, Ctrl+F6, Ctrl+F11 and, as 15 % 12 is 3,
        // Ctrl+F4. The root also has order 0 and is kept out by the test on fijo.
        if (orden % 5 == 0 && !fijo) {
            item->ShortCut = TShortCut(scCtrl | (VK_F1 + orden % 12));
            item->AtajoPropio = false;
        }
    };
    add(QStringLiteral("MAINMENU"), QString(), 0, true);
    for (int t = 0; t < kTopItems; ++t) {
        const QString top = QStringLiteral("TOP%1").arg(t);
        add(top, QStringLiteral("MAINMENU"), t, false);
        for (int c = 0; c < kChildren; ++c)
            add(QStringLiteral("HIJO%1_%2").arg(t).arg(c), top, c, false);
    }
    cat.AddFormMenu(QStringLiteral("[TVENTANABENCH]"), menu);
}

// Uses the captions and the short-cut formula of AddBenchMenu, so the text and key work of the
// children is alike on both sides.
void CreateByHand(QMenuBar* bar) {
    for (int t = 0; t < kTopItems; ++t) {
        QMenu* menu = bar->addMenu(QStringLiteral("Entrada TOP%1").arg(t));
        for (int c = 0; c < kChildren; ++c) {
            QAction* action = menu->addAction(QStringLiteral("Entrada HIJO%1_%2").arg(t).arg(c));
            if (c % 5 == 0)
                action->setShortcut(QKeySequence(
                    QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_F1 + c % 12))));
        }
    }
}

// The labels follow the order of the contenders: times[0] belongs to a, times[1] to b.
void PrintFigures(const char* a, const char* b, const std::vector<std::vector<double>>& times) {
    const bench::Spread sa = bench::SpreadOf(times[0]);
    const bench::Spread sb = bench::SpreadOf(times[1]);
    std::printf("%-44s %9.2f ms\n%-44s %9.2f ms\n", a, sa.median, b, sb.median);
}

} // namespace

int main(int argc, char** argv) {
    bench::HeadlessEmbedded();
    GuardedApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    TestDatabase testDb({QStringLiteral("framework.sql")});
    // 500 windows of 40 rows each give the 20 000 menu rows.
    testDb.Isql(bench::CatalogueFill(1, 5000, 500));
    TVexDB vex(testDb.Path(), TestDatabase::kUser, QString(), TestDatabase::kPassword, QString(),
               true);
    TIBTransaction* tr = nullptr;
    TIBQuery* registration = vex.GetRWQueryTr(tr);
    // Registered under KUZ, the application code the fill uses, so its even-numbered commands pass
    // the join along with the odd ones, whose application is null.
    registration->SQL()->SetText(
        QStringLiteral("execute procedure Z_SET_CONEXION 'KUZ', null, 0, 'pc', 'bench', null"));
    registration->ExecSQL();
    vex.FreeRWQueryTr(registration);

    qsizetype loaded = 0;
    // The catalogue is a temporary, so its destruction is timed too; loaded keeps the count of the
    // last run.
    const auto load = bench::RunRounds(
        {{"catalogue", [&] { loaded = TVexAppMenus(&vex, QString()).Comandos().Count(); }},
         {"plain fetch",
          [&] {
              PlainFetch(vex, QString::fromLatin1(bench::kComandosSQL), kComandoColumns);
              PlainFetch(vex, QString::fromLatin1(bench::kMenusSQL), kMenuColumns);
          }}},
        kRounds);
    std::printf("Loading %lld commands and 20000 menu rows over 500 window codes\n",
                static_cast<long long>(loaded));
    PrintFigures("  TVexAppMenus::Create", "  the two statements into strings", load);
    bench::Report("  ratio catalogue / plain", bench::RatioOf(load[0], load[1]),
                  bench::AtMost(1.5));

    TVexAppMenus cat;
    cat.UsarAtajos = true;
    AddBenchMenu(cat);
    int windowNumber = 0;
    // 5 * 20 = 100 counted rounds, or 3 * 20 = 60 in a short run.
    const auto apply =
        bench::RunRounds({{"AplicarMenus",
                           [&] {
                               // The window is made and destroyed inside the timed call, as in the
                               // other contender. The number also rises in the warm-up, so no two
                               // windows share a name.
                               TVentanaBench window;
                               window.setObjectName(QStringLiteral("Bench%1").arg(++windowNumber));
                               AplicarMenus(&cat, &window);
                           }},
                          {"by hand",
                           [&] {
                               // The bar is declared after its parent window and so destroyed
                               // first; in the other order the window would delete a child that
                               // lives on the stack.
                               TForm window;
                               QMenuBar bar(&window);
                               CreateByHand(&bar);
                           }}},
                         kRounds * 20);
    std::printf("Applying a %d-item combined menu onto a new window\n",
                kTopItems * (kChildren + 1));
    PrintFigures("  AplicarMenus (combined anew each time)", "  the same actions by hand", apply);
    bench::Report("  ratio apply / by hand", bench::RatioOf(apply[0], apply[1]), bench::AtMost(2));
    return 0;
}

#include "main.moc"
