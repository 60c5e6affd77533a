// Reads the description of a wide table with TIBFBTable, and runs the very statements it
// has the server execute (taken from the SQL monitor hook, the datasets' own look-ups of
// computed and default columns included) raw through a TIBSQL loop on one transaction, in
// the same run: rounds interleaved after a warm-up, the median of the per-round ratios with
// their spread. Aim: within 1.2x.
//
// The table: 200 columns of mixed types, 20 foreign keys to tables of its own and 20 tables
// whose foreign keys point at it. Every dataset opened on a new statement starts and
// commits the connection's internal transaction for those look-ups, and with forced writes
// (the database's setting as created) each transaction start waits for a disk flush; the
// program prints how many each side starts and measures both sides again with forced
// writes off, where what is left is the work of the classes themselves.

#include "bench/common/benchdb.h"
#include "bench/common/rounds.h"
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/metadata.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLDA.h"
#include "fbaccess/IBSQLMonitor.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace {

constexpr int kColumns = 200;
constexpr int kKeys = 20;
constexpr int kRounds = 15;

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

// The statements one read has executed, and the number of transactions it started.
std::vector<Statement> RecordStatements(TIBDatabase& db, const QString& table, int& started) {
    std::vector<Statement> statements;
    started = 0;
    TIBSQLMonitorHook* hook = GetMonitorHook();
    hook->SetWriter([&](TTraceFlag flag, const QString& text) {
        if (flag == tfQExecute)
            statements.push_back(ParseExecuted(text));
        else if (flag == tfTransact && text.endsWith(QStringLiteral("[Start transaction]")))
            ++started;
    });
    db.SetTraceFlags(TraceFlagBit(tfQExecute) | TraceFlagBit(tfTransact));
    hook->SetEnabled(true);
    TIBFBTable described(&db, table);
    hook->SetEnabled(false);
    hook->SetWriter({});
    return statements;
}

// The same statements on one read-committed transaction, every row and column read.
void RunRaw(TIBDatabase& db, const std::vector<Statement>& statements) {
    TIBTransaction tr;
    tr.SetDefaultDatabase(&db);
    tr.Params()->AddStrings(DBTransactionParams(true, false));
    tr.StartTransaction();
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
            for (int c = 0; c < sql.GetFieldCount(); ++c)
                sql.Fields(c)->GetAsString();
        sql.Close();
    }
    tr.Rollback();
}

// Both sides in rounds; prints their medians and the ratio. False when a read came out
// incomplete.
bool Compare(const char* setting, TIBDatabase& db, const QString& table,
             const std::vector<Statement>& statements) {
    int read = 0;
    const std::vector<bench::Contender> contenders{
        {"TIBFBTable",
         [&] {
             TIBFBTable t(&db, table);
             read = t.FieldCount() + t.FKCount() + t.DepFKCount();
         }},
        {"raw TIBSQL", [&] { RunRaw(db, statements); }},
    };
    const auto times = bench::RunRounds(contenders, kRounds);
    std::printf("%s:\n", setting);
    std::printf("  TIBFBTable  median %8.2f ms\n", bench::SpreadOf(times[0]).median);
    std::printf("  raw TIBSQL  median %8.2f ms\n", bench::SpreadOf(times[1]).median);
    bench::PrintRatio("  TIBFBTable / raw TIBSQL (aim: within 1.20)",
                      bench::RatioOf(times[0], times[1]));
    return read == kColumns + 2 * kKeys;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TestDatabase testDb;
    testDb.Isql(WideSchema());
    TIBDatabase db;
    TIBTransaction defaultTr;
    bench::OpenBenchDatabase(db, defaultTr, testDb.Path());
    db.SetDefaultTransaction(&defaultTr);

    const QString table = QStringLiteral("BIG");
    int started = 0;
    const std::vector<Statement> statements = RecordStatements(db, table, started);
    std::printf("metadata: table of %d columns, %d keys, %d dependent keys; one read executes "
                "%zu statements and starts %d transactions (the raw loop: 1)\n",
                kColumns, kKeys, kKeys, statements.size(), started);
    bool complete = Compare("forced writes on", db, table, statements);
    defaultTr.Commit();
    db.Close();
    db.Params()->Add(QStringLiteral("force_write=0"));
    db.Open();
    defaultTr.StartTransaction();
    complete = Compare("forced writes off", db, table, statements) && complete;
    std::printf("descriptions %s\n", complete ? "complete" : "INCOMPLETE");
    return complete ? 0 : 1;
}
