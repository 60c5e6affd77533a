// Two catalogue readers against the very statements they have the server execute (taken
// from the SQL monitor hook, the datasets' own look-ups of computed and default columns
// included), run raw through a TIBSQL loop in the same run: rounds interleaved after a
// warm-up, the median of the per-round ratios with their spread. Aims: TIBFBTable within
// 1.5x, GetTableNames within 1.3x.
//
// - TIBFBTable on a table of 200 columns of mixed types, 20 foreign keys to tables of its
//   own and 20 tables whose foreign keys point at it; the raw loop runs on one
//   read-committed transaction of its own, as the reader does.
// - GetTableNames over 2 000 user tables, on the database's active default transaction,
//   the raw loop quoting each name into a string list as the list does.
//
// Every dataset opened on a new statement starts and commits the connection's internal
// transaction for those look-ups, and with forced writes (the database's setting as
// created) each transaction start waits for a disk flush; the program prints how many each
// side starts and measures again with forced writes off, where what is left is the work of
// the classes themselves.

#include "base/stringlist.h"
#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/identifiers.h"
#include "data/vexdbutils/metadata.h"
#include "data/vexdbutils/schemalists.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLDA.h"
#include "fbaccess/IBSQLMonitor.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 200;
constexpr int kKeys = 20;
constexpr int kListedTables = 2000;
const int kRounds = bench::Rounds(15);

QString Two(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Masters BM01.., the wide table BIG pointing at each, and details BD01.. pointing at BIG.
QString WideSchema() {
    static const char* const kTypes[] = {"varchar(60)", "numeric(15,2)",      "date",
                                         "timestamp",   "blob sub_type text", "char(10)",
                                         "integer",     "double precision"};
    QString script;
    QStringList columns{QStringLiteral("ID integer not null primary key")};
    for (int k = 1; k <= kKeys; ++k) {
        script += QStringLiteral("create table BM%1 (ID integer not null primary key, "
                                 "NOMBRE varchar(40));\n")
                      .arg(Two(k));
        columns << QStringLiteral("M%1_ID integer constraint FK_BIG_M%1 references BM%1(ID)")
                       .arg(Two(k));
    }
    for (int c = columns.size(); c < kColumns; ++c)
        columns << QStringLiteral("C%1 %2").arg(c).arg(QLatin1String(kTypes[c % 8]));
    script += QStringLiteral("create table BIG (") + columns.join(QStringLiteral(", ")) +
              QStringLiteral(");\n");
    for (int k = 1; k <= kKeys; ++k)
        script += QStringLiteral("create table BD%1 (ID integer not null primary key, BIG_ID "
                                 "integer constraint FK_BD%1_BIG references BIG(ID));\n")
                      .arg(Two(k));
    return script;
}

// Plain tables LT0001.. for the table list, made in one transaction.
QString ManyTables() {
    QString script = QStringLiteral("set autoddl off;\n");
    for (int t = 1; t <= kListedTables; ++t)
        script +=
            QStringLiteral("create table LT%1 (ID integer);\n").arg(t, 4, 10, QLatin1Char('0'));
    return script + QStringLiteral("commit;\n");
}

struct Statement {
    QString sql;
    QStringList values; // one per parameter, in order
};

// "name: [Execute] sql" and a line "  NAME = value" per parameter.
Statement ParseExecuted(const QString& text) {
    const QStringList lines = text.split(QStringLiteral("\r\n  "));
    Statement s;
    const QString head = lines.first();
    s.sql = head.mid(head.indexOf(QStringLiteral(": [Execute] ")) + 12);
    for (qsizetype i = 1; i < lines.size(); ++i)
        s.values << lines[i].mid(lines[i].indexOf(QStringLiteral(" = ")) + 3);
    return s;
}

// The statements an action has executed, and the number of statements it prepared and of
// transactions it started.
struct Recording {
    std::vector<Statement> statements;
    int prepared = 0;
    int started = 0;
};

Recording Record(TIBDatabase& db, const std::function<void()>& action) {
    Recording r;
    TIBSQLMonitorHook* hook = GetMonitorHook();
    hook->SetWriter([&](TTraceFlag flag, const QString& text) {
        if (flag == tfQExecute)
            r.statements.push_back(ParseExecuted(text));
        else if (flag == tfQPrepare)
            ++r.prepared;
        else if (flag == tfTransact && text.endsWith(QStringLiteral("[Start transaction]")))
            ++r.started;
    });
    db.SetTraceFlags(TraceFlagBit(tfQPrepare) | TraceFlagBit(tfQExecute) |
                     TraceFlagBit(tfTransact));
    hook->SetEnabled(true);
    action();
    hook->SetEnabled(false);
    hook->SetWriter({});
    return r;
}

using RowReader = std::function<void(const TIBSQL&)>;

// The statements on the transaction, each row handed to the reader.
void RunStatements(TIBDatabase& db, TIBTransaction& tr, const std::vector<Statement>& statements,
                   const RowReader& readRow) {
    TIBSQL sql;
    sql.SetDatabase(&db);
    sql.SetTransaction(&tr);
    for (const Statement& s : statements) {
        sql.SQL()->SetText(s.sql);
        TIBSQLDA* params = sql.Params();
        for (int i = 0; i < params->Count() && i < s.values.size(); ++i)
            params->Vars(i)->SetAsString(s.values[i]);
        sql.ExecQuery();
        for (; !sql.Eof(); sql.Next())
            readRow(sql);
        sql.Close();
    }
}

void ReadEveryColumn(const TIBSQL& sql) {
    for (int c = 0; c < sql.GetFieldCount(); ++c)
        sql.Fields(c)->GetAsString();
}

// On a read-committed transaction of its own, as the reader.
void RunOnOwnTransaction(TIBDatabase& db, const std::vector<Statement>& statements) {
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.Params()->AddStrings(DBTransactionParams(true, false));
    tr.StartTransaction();
    RunStatements(db, tr, statements, ReadEveryColumn);
    tr.Rollback();
}

struct Side {
    const char* name;
    std::function<void()> run;
};

// The two sides in rounds; prints their medians and the ratio.
void Compare(const std::string& what, const Side& reader, const Side& raw, double aim) {
    const auto times = bench::RunRounds({{reader.name, reader.run}, {raw.name, raw.run}}, kRounds);
    std::printf("  %s\n", what.c_str());
    std::printf("    %-14s median %8.2f ms\n", reader.name, bench::SpreadOf(times[0]).median);
    std::printf("    %-14s median %8.2f ms\n", raw.name, bench::SpreadOf(times[1]).median);
    bench::Report("    " + what + " / raw", bench::RatioOf(times[0], times[1]), bench::AtMost(aim));
}

// What one open of a new query on an active transaction sends, with the catalogue facts of
// its relation read (cold) and known (warm).
void PrintOpenCounts(TIBDatabase& db, const QString& table) {
    db.ForgetCatalogue();
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.StartTransaction();
    for (const char* cache : {"cold", "warm"}) {
        const Recording open = Record(db, [&] {
            TIBQuery query;
            query.SetDatabase(&db);
            query.SetTransaction(&tr);
            query.SQL()->SetText(QStringLiteral("select * from ") + table);
            query.Open();
            query.Close();
        });
        std::printf("one query open on %s, catalogue %s: %d prepare(s), %zu statement(s) "
                    "executed, %d transaction(s) started\n",
                    qPrintable(table), cache, open.prepared, open.statements.size(), open.started);
    }
    tr.Commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestDatabase testDb;
    testDb.Isql(WideSchema());
    testDb.Isql(ManyTables());
    TIBDatabase db;
    TIBTransaction defaultTr;
    bench::OpenBenchDatabase(db, defaultTr, testDb.Path());
    db.SetDefaultTransaction(&defaultTr);

    const QString table = QStringLiteral("BIG");
    int read = 0;
    const Side describe{"TIBFBTable", [&] {
                            TIBFBTable t(&db, table);
                            read = t.FieldCount() + t.FKCount() + t.DepFKCount();
                        }};
    TStringList names;
    const Side list{"GetTableNames", [&] { GetTableNames(&db, &names, false, false); }};
    const Recording described = Record(db, describe.run);
    const Recording listed = Record(db, list.run);
    TStringList rawNames;
    const Side describeRaw{"raw TIBSQL", [&] { RunOnOwnTransaction(db, described.statements); }};
    const Side listRaw{"raw TIBSQL", [&] {
                           rawNames.Clear();
                           RunStatements(db, defaultTr, listed.statements, [&](const TIBSQL& sql) {
                               rawNames.Add(QuoteName(sql.Fields(0)->GetAsString(), true));
                           });
                       }};
    std::printf("metadata: TIBFBTable on %d columns, %d keys, %d dependent keys prepares %d and "
                "executes %zu statements and starts %d transactions (the raw loop: 1); "
                "GetTableNames over %d tables prepares %d, executes %zu and starts %d (the raw "
                "loop: 0)\n",
                kColumns, kKeys, kKeys, described.prepared, described.statements.size(),
                described.started, kListedTables, listed.prepared, listed.statements.size(),
                listed.started);
    PrintOpenCounts(db, table);
    const char* settings[] = {"forced writes on", "forced writes off"};
    for (const char* setting : settings) {
        if (setting == settings[1]) {
            defaultTr.Commit();
            db.Close();
            db.Params()->Add(QStringLiteral("force_write=0"));
            db.Open();
            defaultTr.StartTransaction();
        }
        std::printf("%s:\n", setting);
        Compare(std::string("TIBFBTable, ") + setting, describe, describeRaw, 1.5);
        Compare(std::string("GetTableNames, ") + setting, list, listRaw, 1.3);
    }
    const bool complete = read == kColumns + 2 * kKeys && names.Count() >= kListedTables &&
                          names.Count() == rawNames.Count();
    std::printf("results %s (%d names listed)\n", complete ? "complete" : "INCOMPLETE",
                names.Count());
    return complete ? 0 : 1;
}
