// The tree view over 20 020 codes on three levels of one embedded database, offscreen:
// RecargarArbol against a plain loop over the same open dataset that builds the same items
// with a QHash from code to item and ends as a rebuild does (the dataset back on its record,
// that record's item current), and against the bare loop; SeleccionarNodoActual as the
// dataset moves; and THashTable adding and finding 100 000 keys against QHash. Rounds are
// interleaved after a warm-up; a ratio is the median of the per-round ratios, printed with
// its spread. Times are the process's processor time: on a shared machine the waits for a
// processor would swamp these short runs.

#include "bench/common/benchdb.h"
#include "bench/common/headless.h"
#include "bench/common/rounds.h"
#include "controls/vexdbtreeview.h"
#include "controls/vexhashtable.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TApplication.h"
#include "tests/support/firebird_fixture.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTreeWidget>

#include <cstdio>

namespace {

const int kRounds = bench::Rounds(7);
const int kRebuildRounds = bench::Rounds(21); // a rebuild is short: more rounds steady its median
constexpr int kMoves = 2000;
constexpr int kKeys = 100000;

// 20 groups of 20 accounts of 49 sub-accounts: 20 000 codes.
void FillCodes(TIBDatabase& db, TIBTransaction& tr) {
    TIBSQL insert;
    insert.SetDatabase(&db);
    insert.SetTransaction(&tr);
    insert.SQL()->SetText("delete from TV_CODIGOS");
    insert.ExecQuery();
    insert.SQL()->SetText("insert into TV_CODIGOS (CODIGO, NOMBRE) values (:CODIGO, :NOMBRE)");
    const auto add = [&](const QString& code) {
        insert.ParamByName("CODIGO")->SetAsString(code);
        insert.ParamByName("NOMBRE")->SetAsString(QStringLiteral("Cuenta ") + code);
        insert.ExecQuery();
    };
    for (int a = 1; a <= 20; ++a) {
        const QString first = QStringLiteral("%1").arg(a, 2, 10, QChar(u'0'));
        add(first);
        for (int b = 1; b <= 20; ++b) {
            const QString second = first + QStringLiteral("|%1").arg(b, 2, 10, QChar(u'0'));
            add(second);
            for (int c = 1; c <= 49; ++c)
                add(second + QStringLiteral("|%1").arg(c, 2, 10, QChar(u'0')));
        }
    }
    tr.CommitRetaining();
}

// The plain contender: the same items, parents found through a QHash of codes. Ending as a
// rebuild ends (sameEnd), it also puts the dataset back on its record and makes that
// record's item the current one, shown.
int PlainLoop(TDataSet& ds, QTreeWidget& plain, bool sameEnd) {
    plain.clear();
    QHash<QString, QTreeWidgetItem*> byCode;
    QList<QTreeWidgetItem*> top;
    TField* code = ds.FieldByName(QStringLiteral("CODIGO"));
    TField* name = ds.FieldByName(QStringLiteral("NOMBRE"));
    const TBookmark position = ds.GetBookmark();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const QString key = code->AsString();
        auto* item = new QTreeWidgetItem(QStringList{name->AsString()});
        const qsizetype cut = key.lastIndexOf(u'|');
        QTreeWidgetItem* parent = cut < 0 ? nullptr : byCode.value(key.left(cut));
        if (parent)
            parent->addChild(item);
        else
            top.append(item);
        byCode.insert(key, item);
    }
    QTreeWidgetItem* current = nullptr;
    if (sameEnd) {
        ds.GotoBookmark(position);
        current = byCode.value(code->AsString());
    }
    ds.EnableControls();
    plain.addTopLevelItems(top);
    if (current) {
        plain.scrollToItem(current);
        plain.setCurrentItem(current);
    }
    return int(byCode.size());
}

void TreeFigures(TIBDatabase& db, TIBTransaction& tr) {
    TIBDataSet ds;
    ds.SetDatabase(&db);
    ds.SetTransaction(&tr);
    ds.SelectSQL()->SetText("select CODIGO, NOMBRE, ESTADO from TV_CODIGOS order by CODIGO");
    ds.Open();
    ds.Last(); // fetched once, as both contenders read it
    TDataSource source;
    source.SetDataSet(&ds);
    TVexDBTreeView tree;
    tree.resize(400, 600);
    tree.SetLabelFieldName(QStringLiteral("NOMBRE"));
    tree.SetDataSource(&source);
    QTreeWidget plain;
    plain.resize(400, 600);
    int plainItems = 0;
    const QString key = QStringLiteral("CODIGO");
    const auto plainRun = [&](bool sameEnd) {
        tree.SetKeyFieldName(QString()); // the tree does not react meanwhile
        plainItems = PlainLoop(ds, plain, sameEnd);
    };
    const std::vector<bench::Contender> contenders = {
        {"RecargarArbol",
         [&] {
             tree.SetKeyFieldName(key);
             tree.RecargarArbol();
         }},
        {"plain loop, ending as a rebuild", [&] { plainRun(true); }},
        {"plain loop, bare", [&] { plainRun(false); }},
    };
    const auto times = bench::RunRounds(contenders, kRebuildRounds, 1, bench::CpuMs);
    int treeItems = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++treeItems;
    std::printf("dbtreeview: %d records, %d nodes (plain %d items), processor time, median of "
                "%d rounds\n",
                ds.RecordCount(), treeItems, plainItems, kRebuildRounds);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        std::printf("  %-36s %9.2f ms\n", contenders[c].name.c_str(),
                    bench::SpreadOf(times[c]).median);
    bench::Report("ratio RecargarArbol / plain", bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.5));
    bench::Report("ratio RecargarArbol / bare plain loop", bench::RatioOf(times[0], times[2]));

    // One selection per dataset move, over records spread through the tree.
    tree.SetKeyFieldName(key);
    tree.RecargarArbol();
    // Moves by a distance scroll the dataset (a jump to a bookmark would be a dataset
    // change, which rebuilds the tree).
    std::vector<int> distances;
    QRandomGenerator random(121);
    const int records = ds.RecordCount();
    for (int i = 0, at = ds.RecNo(); i < kMoves; ++i) {
        const int next = 1 + int(random.bounded(records));
        distances.push_back(next - at);
        at = next;
    }
    bool selected = true;
    std::vector<double> perMove;
    for (int round = 0; round < kRounds; ++round)
        perMove.push_back(bench::CpuMs([&] {
                              for (const int distance : distances) {
                                  ds.MoveBy(distance);
                                  selected = selected && tree.currentItem() &&
                                             TVexDBTreeView::NodeData(tree.currentItem())->Id ==
                                                 ds.FieldByName(key)->Value();
                              }
                              for (auto it = distances.rbegin(); it != distances.rend(); ++it)
                                  ds.MoveBy(-*it);
                          }) /
                          (2 * kMoves));
    bench::Report("  SeleccionarNodoActual per move, ms", bench::SpreadOf(perMove),
                  bench::AtMost(1));
    if (!selected)
        std::printf("WARNING: a move did not select its node\n");
}

void HashFigures() {
    QStringList keys;
    for (int i = 0; i < kKeys; ++i)
        keys.append(QStringLiteral("%1|%2|%3").arg(i % 20).arg(i % 400).arg(i));
    THashObject object;
    THashTable table;
    QHash<QString, THashObject*> hash;
    int found = 0;
    const std::vector<bench::Contender> contenders = {
        {"THashTable add + find",
         [&] {
             table.Clear();
             for (const QString& k : keys)
                 table.Add(k, &object, false);
             for (const QString& k : keys)
                 found += table.Find(k) ? 1 : 0;
         }},
        {"QHash insert + value",
         [&] {
             hash.clear();
             for (const QString& k : keys)
                 hash.insert(k, &object);
             for (const QString& k : keys)
                 found += hash.value(k) ? 1 : 0;
         }},
    };
    const auto times = bench::RunRounds(contenders, kRounds, 1, bench::CpuMs);
    std::printf("hashtable: %d keys, median of %d rounds\n", kKeys, kRounds);
    for (std::size_t c = 0; c < contenders.size(); ++c)
        std::printf("  %-36s %9.2f ms\n", contenders[c].name.c_str(),
                    bench::SpreadOf(times[c]).median);
    bench::Report("ratio THashTable / QHash", bench::RatioOf(times[0], times[1]), bench::AtMost(2));
    if (found != 2 * kKeys * (kRounds + 1))
        std::printf("WARNING: keys were not found\n");
}

} // namespace

int main(int argc, char** argv) {
    bench::Headless();
    GuardedApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    TestDatabase testDb({QStringLiteral("framework.sql"), QStringLiteral("controls_test.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, testDb.Path());
    FillCodes(db, tr);
    TreeFigures(db, tr);
    HashFigures();
    return 0;
}
