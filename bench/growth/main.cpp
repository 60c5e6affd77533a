// How the time of the operations that grids, data sources, memory tables and long runs
// call per item grows with the number of items: each operation is timed at n and at 4n,
// rounds interleaved after a warm-up, and the exponent log4(t(4n) / t(n)) of the median
// per-round ratio is printed. A linear run of n operations shows 1, n log n a little more;
// a step that walks from the start or moves every item shows 2. Times are processor time,
// so that other work on the machine does not count, and freed memory stays in the heap for
// the next run, so that the system's cost of handing out fresh pages does not count either. The
// first line is a yardstick: a plain sort of the same strings, whose comparisons miss the processor
// caches more often as the strings grow in number; the string-list rows compare as many strings.
//
//   growth [n [words]]   (n = 25000 by default: 25 000 against 100 000 items; with words,
//                         only the operations whose name holds them)

#include "base/stringlist.h"
#include "base/trace.h"
#include "bench/common/rounds.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBDatabase.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

const int kRounds = bench::Rounds(5);

// An operation at a size: Prepare builds what it works on (not timed) and gives the run.
struct Operation {
    const char* name;
    std::function<std::function<void()>(int n)> prepare;
    bench::Aim aim = bench::AtMost(1.2); // above it the work grows faster than it needs to
};

QStringList RandomNames(int n) {
    std::mt19937 random(42);
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("Nombre %1 %2").arg(random() % 1000000).arg(i);
    return names;
}

// --- string lists ---

std::function<void()> PlainSort(int n) {
    auto names = std::make_shared<QStringList>(RandomNames(n));
    return [names] {
        QStringList copy = *names;
        std::stable_sort(copy.begin(), copy.end());
    };
}

std::function<void()> SortedAdds(int n) {
    auto names = std::make_shared<QStringList>(RandomNames(n));
    return [names] {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(TDuplicates::dupAccept);
        for (const QString& s : *names)
            list.Add(s);
    };
}

std::function<void()> DeletesFromTheFront(int n) {
    auto list = std::make_shared<TStringList>();
    list->AddStrings(RandomNames(n));
    return [list] {
        while (list->Count() > 0)
            list->Delete(0);
    };
}

std::function<void()> SortedSetText(int n) {
    auto text = std::make_shared<QString>(RandomNames(n).join(QStringLiteral("\r\n")));
    return [text] {
        TStringList list;
        list.SetSorted(true);
        list.SetText(*text);
    };
}

std::function<void()> SortedAssign(int n) {
    auto source = std::make_shared<TStringList>();
    source->AddStrings(RandomNames(n));
    return [source] {
        TStringList list;
        list.SetSorted(true);
        list.Assign(*source);
    };
}

// --- memory dataset ---

std::shared_ptr<TRxMemoryData> MemoryTable(int n) {
    auto table = std::make_shared<TRxMemoryData>();
    table->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    table->FieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
    table->Open();
    const QStringList names = RandomNames(n);
    for (int i = 0; i < n; ++i)
        table->AppendRecord({i, names[i]});
    table->First();
    return table;
}

std::function<void()> InsertsAtTheCursor(int n) {
    auto table = MemoryTable(1);
    return [table, n] {
        TField* id = table->FieldByName(QStringLiteral("ID"));
        for (int i = 0; i < n; ++i) {
            table->Insert();
            id->SetAsInteger(i);
            table->Post();
            if (i % 3 == 0)
                table->Next();
        }
    };
}

std::function<void()> MemoryDeletesFromTheFront(int n) {
    auto table = MemoryTable(n);
    return [table] {
        table->First();
        while (!table->IsEmpty())
            table->Delete();
    };
}

std::function<void()> MemorySort(int n) {
    auto table = MemoryTable(n);
    return [table] { table->SortOnFields(QStringLiteral("NAME;ID")); };
}

// RecordCount, RecNo, CurrentRow and a bookmark there and back, at every record.
std::function<void()> PerRecordCalls(std::shared_ptr<TDataSet> ds) {
    return [ds] {
        qint64 sum = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const TBookmark mark = ds->GetBookmark();
            sum += ds->RecordCount() + ds->RecNo() + ds->CurrentRow() + ds->FetchedRowCount();
            ds->GotoBookmark(mark);
        }
        if (sum == 42)
            std::printf(" ");
    };
}

// Locate of the last record's key, twenty times: each is one walk over the records, so the
// figure grows as one walk does.
std::function<void()> LocateLast(std::shared_ptr<TDataSet> ds, int key) {
    return [ds, key] {
        for (int i = 0; i < 20; ++i)
            ds->Locate(QStringLiteral("ID"), key);
    };
}

// --- the Firebird dataset over n records, every other one hidden by its filter ---

class FirebirdRows {
public:
    FirebirdRows() {
        db_.LoginPrompt = false;
        db_.SetDatabaseName(testDb_.Path());
        db_.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
        db_.Open();
        tr_.SetDefaultDatabase(&db_);
        tr_.StartTransaction();
    }

    std::shared_ptr<TIBDataSet> Filtered(int n) {
        auto ds = std::make_shared<TIBDataSet>();
        ds->SetDatabase(&db_);
        ds->SetTransaction(&tr_);
        ds->SelectSQL()->SetText(
            QStringLiteral("select ID, NAME from IBD_BENCH where ID <= %1 order by ID").arg(n));
        ds->SetOnFilterRecord([](TDataSet* d, bool& accept) {
            accept = d->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
        });
        ds->SetFiltered(true);
        ds->Open();
        ds->Last();
        ds->First();
        return ds;
    }

    // Every row read through a row scope, as a grid paints them.
    static std::function<void()> RowReads(std::shared_ptr<TIBDataSet> ds) {
        return [ds] {
            TField* id = ds->FieldByName(QStringLiteral("ID"));
            qint64 sum = 0;
            for (int row = 0;; ++row) {
                const TRowScope scope(ds.get(), row);
                if (!scope.Valid())
                    break;
                sum += id->AsInteger();
            }
            if (sum == 42)
                std::printf(" ");
        };
    }

private:
    TestDatabase testDb_{{QStringLiteral("ibdataset_bench.sql")}};
    TIBDatabase db_;
    TIBTransaction tr_;
};

// --- trace ---

std::function<void()> TraceLines(int n, const QString& folder) {
    return [n, folder] {
        ConfigureTrace(tlAll, folder + QStringLiteral("/growth.log"), QStringLiteral(".old%"), 2,
                       false, false);
        for (int i = 0; i < n; ++i)
            Trace(tlInfo, QStringLiteral("Línea de traza número %1").arg(i));
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    };
}

void Measure(const Operation& op, int n) {
    std::vector<double> small, large;
    for (int round = -1; round < kRounds; ++round) {
        // Alternate which size goes first.
        const bool smallFirst = (round + 1) % 2 == 0;
        double ts = 0, tl = 0;
        for (int k = 0; k < 2; ++k) {
            if ((k == 0) == smallFirst)
                ts = bench::CpuMs(op.prepare(n));
            else
                tl = bench::CpuMs(op.prepare(4 * n));
        }
        if (round >= 0) {
            small.push_back(ts);
            large.push_back(tl);
        }
    }
    const bench::Spread ratio = bench::RatioOf(large, small);
    const auto exponent = [](double r) { return std::log(r) / std::log(4.0); };
    std::printf("%-46s %9.1f ms %9.1f ms\n", op.name, bench::SpreadOf(small).median,
                bench::SpreadOf(large).median);
    bench::Report(std::string("  exponent, ") + op.name,
                  {exponent(ratio.median), exponent(ratio.min), exponent(ratio.max), ratio.rounds},
                  op.aim);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::KeepFreedMemory();
    const int n = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 25000;
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    QTemporaryDir folder;
    FirebirdRows firebird;

    const std::vector<Operation> operations = {
        {"yardstick: std::stable_sort of the strings", PlainSort, {}},
        {"string list: sorted Add (random order)", SortedAdds},
        {"string list: Delete(0) until empty", DeletesFromTheFront},
        {"string list: SetText into a sorted list", SortedSetText},
        {"string list: Assign into a sorted list", SortedAssign},
        {"memory table: Insert+Post at the cursor", InsertsAtTheCursor},
        {"memory table: Delete from the front", MemoryDeletesFromTheFront},
        {"memory table: SortOnFields(NAME;ID)", MemorySort},
        {"memory table: count, RecNo, row, bookmark each",
         [](int size) { return PerRecordCalls(MemoryTable(size)); }},
        {"memory table: Locate of the last key, 20 times",
         [](int size) { return LocateLast(MemoryTable(size), size - 1); }},
        {"filtered IB dataset: count, RecNo, row, bookmark",
         [&](int size) { return PerRecordCalls(firebird.Filtered(size)); }},
        {"filtered IB dataset: every row read",
         [&](int size) { return FirebirdRows::RowReads(firebird.Filtered(size)); }},
        {"filtered IB dataset: Locate of the last, 20x",
         [&](int size) { return LocateLast(firebird.Filtered(size), size); }},
        {"Trace: one line each", [&](int size) { return TraceLines(size, folder.path()); }},
    };
    std::printf("processor time for n operations at n = %d and 4n = %d; exponent log4(t(4n)/t(n)) "
                "of the median per-round ratio (1: linear); freed memory stays in the heap\n",
                n, 4 * n);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const Operation& op : operations)
        if (QString::fromLatin1(op.name).contains(only))
            Measure(op, n);
    return 0;
}
