// Prints, each beside its reference in the same run, with the median of the per-round ratios
// and their spread (aim: within 1.3):
// - LeeDicInt for a memory table of 200 columns with catalogue, protection and form rows;
// - LeeDicInterno for a SELECT joining two 100-column tables, with the same rows.
// The reference runs the very statements the load sends (recorded once through the SQL
// monitor hook, with their parameters) raw through TIBSQL, fetching every row and value.
// Every load reads from the server: the loads the connection keeps are dropped after each.
//
// Contenders run in one process, rounds interleaved after a warm-up round.

#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexdbutils/dictionarycache.h"
#include "data/vexibdataset.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/support/firebird_fixture.h"

#include <QCoreApplication>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int kRounds = bench::Rounds(15);
const QString kExtension = QStringLiteral("from z_get_dic_campos_ext");

// One statement the load executed, with its parameters as the monitor prints them.
struct Executed {
    QString sql;
    QStringList params; // "NAME = value", "<NULL>" for null
};

std::vector<Executed> Record(TIBDatabase& db, const std::function<void()>& load) {
    std::vector<Executed> executed;
    db.SetTraceFlags(AllTraceFlags);
    GetMonitorHook()->SetWriter([&](TTraceFlag flag, const QString& text) {
        if (flag != tfQExecute)
            return;
        QStringList lines = text.section(QStringLiteral("[Execute] "), 1).split("\r\n");
        Executed e{lines.takeFirst(), {}};
        for (const QString& line : lines)
            if (!line.isEmpty()) // the statement text's own line break
                e.params << line.trimmed();
        executed.push_back(e);
    });
    GetMonitorHook()->SetEnabled(true);
    load();
    GetMonitorHook()->SetEnabled(false);
    GetMonitorHook()->SetWriter({});
    db.SetTraceFlags(0);
    return executed;
}

// Runs the statement on sql, whose text is current, setting it (and so preparing it) anew
// when it differs.
void Run(TIBSQL& sql, QString& current, const Executed& e) {
    sql.Close();
    if (current != e.sql) {
        sql.SQL()->SetText(e.sql);
        current = e.sql;
    }
    for (int i = 0; i < e.params.size(); ++i) {
        const QString value = e.params[i].section(QStringLiteral(" = "), 1);
        TIBSQLVAR* param = sql.Params()->GetXSQLVAR(i);
        if (value == QLatin1String("<NULL>"))
            param->SetIsNull(true);
        else
            param->SetAsString(value);
    }
    sql.ExecQuery();
    for (; !sql.Eof(); sql.Next())
        for (int f = 0; f < sql.GetFieldCount(); ++f)
            (void)sql.Fields(f)->AsString();
}

// The recorded statements again: the extension procedure on a statement of its own, the
// others on one statement that is prepared again whenever its text changes, as the load does.
void Replay(TIBTransaction& tr, const std::vector<Executed>& statements) {
    TIBSQL one;
    TIBSQL ext;
    for (TIBSQL* sql : {&one, &ext}) {
        sql->GoToFirstRecordOnExecute = true;
        sql->SetDatabase(tr.DefaultDatabase());
        sql->SetTransaction(&tr);
    }
    QString oneText;
    QString extText;
    for (const Executed& e : statements) {
        if (e.sql.contains(kExtension))
            Run(ext, extText, e);
        else
            Run(one, oneText, e);
    }
}

void Compare(const char* title, TIBDatabase& db, TIBTransaction& tr,
             const std::function<int()>& load) {
    // Every load reads: the connection would hand out the one it kept.
    const auto forget = [] { DictionaryCache::ForgetAll(); };
    load(); // reads the application code once for the process
    forget();
    const std::vector<Executed> statements = Record(db, [&] { load(); });
    forget();
    int entries = 0;
    const auto times = bench::RunRounds(
        {{"load", [&] { entries = load(); }, forget}, {"raw", [&] { Replay(tr, statements); }}},
        kRounds);
    std::printf("%s: %d entries, %zu statements\n", title, entries, statements.size());
    std::printf("  load                   %9.2f ms\n", bench::SpreadOf(times[0]).median);
    std::printf("  raw statements         %9.2f ms\n", bench::SpreadOf(times[1]).median);
    bench::Report(std::string("  load / raw, ") + title, bench::RatioOf(times[0], times[1]),
                  bench::AtMost(1.3));
}

QString JoinSelect() {
    QStringList columns;
    for (int i = 1; i < 100; ++i)
        columns << QStringLiteral("X.A%1").arg(i, 3, 10, QLatin1Char('0'));
    for (int i = 1; i < 99; ++i)
        columns << QStringLiteral("Y.B%1").arg(i, 3, 10, QLatin1Char('0'));
    return QStringLiteral("select X.ID, Y.A_ID, ") + columns.join(QStringLiteral(", ")) +
           QStringLiteral(" from DLB_A X join DLB_B Y on Y.A_ID = X.ID");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    EmbeddedFirebird::Instance();
    CheckIBLoaded();
    TestDatabase testDb({QStringLiteral("framework.sql"), QStringLiteral("dicload_bench.sql")});
    TIBDatabase db;
    TIBTransaction tr;
    bench::OpenBenchDatabase(db, tr, testDb.Path());
    {
        TIBSQL conexion;
        conexion.SetDatabase(&db);
        conexion.SetTransaction(&tr);
        conexion.SQL()->SetText(
            QStringLiteral("insert into Z_CONEXION (ID_CONEXION, COD_APLICACION) select "
                           "CURRENT_CONNECTION, 'APP' from RDB$DATABASE"));
        conexion.ExecQuery();
    }
    QObject form;
    form.setObjectName(QStringLiteral("FormB"));

    auto* table = new TVexMemoryTable(&form);
    table->setObjectName(QStringLiteral("Cab"));
    table->SetTableName(QStringLiteral("DLB_GRANDE"));
    table->SetIBTransaction(&tr);
    TDicInterno dic;
    TStringList keys;
    Compare("memory table of 200 columns", db, tr, [&] {
        dic.Reset();
        LeeDicInt(table, &dic, false, &keys);
        return dic.Count();
    });

    auto* joined = new TVexIBDataSet(&form);
    joined->setObjectName(QStringLiteral("Juntas"));
    joined->SetTransaction(&tr);
    joined->SelectSQL()->SetText(JoinSelect());
    Compare("SELECT joining two tables of 100 columns", db, tr, [&] {
        LeeDicInterno(joined, false);
        return qobject_cast<TDicInterno*>(joined->DicInterno())->Count();
    });
    return 0;
}
