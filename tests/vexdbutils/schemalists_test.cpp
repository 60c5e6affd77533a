/*
 * Checks the helpers that list the triggers, tables, views, procedures, indices and constraints of
 * a database. They read the system tables with a select, in the default transaction of the
 * database or in one made for the call, and replace the contents of the caller's list. The first
 * tests compare the names with the test schema. The later ones use the SQL monitor hook to compare
 * the statement texts and to follow what happens to the transaction.
 */
#include "base/exception.h"
#include "base/stringlist.h"
#include "data/vexdbutils.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/base/printers.h"
#include "tests/vexdbutils/metadatadb.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace {

// The lists read the test schema; every test leaves the database as it found it.
class SchemaLists : public MetadataDbTest {
protected:
    // The session is static and outlives the test, so the default transaction and the trace flags
    // are reset for the next one. The writer captures this and is removed here, while the lists it
    // fills still exist.
    ~SchemaLists() override {
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
        Db()->SetDefaultTransaction(nullptr);
        Db()->SetTraceFlags(0);
    }
    static TIBDatabase* Db() { return session_->Database(); }

    // Records from now on the statements prepared (the list's first, then the access
    // layer's own) and what the transaction named TR does.
    void Watch() {
        Db()->SetTraceFlags(AllTraceFlags);
        // The first section drops what precedes the statement and the second cuts off the plan,
        // which leaves the bare SQL. Transaction events count just when their text holds "TR: [",
        // so those of transactions with other names stay out.
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            if (flag == tfQPrepare)
                prepared << text.section("[Prepare] ", 1).section("\r\n  Plan:", 0, 0);
            else if (flag == tfTransact && text.contains("TR: ["))
                transactions << text.section("TR: ", 1);
        });
        GetMonitorHook()->SetEnabled(true);
    }
    static QStringList Lines(const TStringList& list) {
        QStringList lines;
        for (int i = 0; i < list.Count(); ++i)
            lines << list[i];
        return lines;
    }
    // The prefix has to be escaped: in "RDB$" the dollar sign would mean the end of the text,
    // nothing would match, and the checks for an empty result would pass for the wrong reason.
    static QStringList Matching(const TStringList& list, const QString& prefix) {
        return Lines(list).filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
    }

    QStringList prepared;
    QStringList transactions;
};

TEST_F(SchemaLists, TriggersWithoutCheckTriggersAndTheirTables) {
    TStringList names;
    TStringList pairs;
    // An entry from before the call, which must be gone afterwards.
    pairs.Add("old");
    GetTriggerNames(Db(), &names, &pairs);
    // Only CHECK_ followed by anything is a generated check trigger's name.
    EXPECT_EQ(Lines(names),
              QStringList({"CHECK1", "CHECKER_A", "CHECKX1", "MT_BITACORA_BI", "MT_CLIENTES_BI"}));
    EXPECT_EQ(Lines(pairs),
              QStringList({"CHECK1=MT_BITACORA", "CHECKER_A=MT_BITACORA", "CHECKX1=MT_BITACORA",
                           "MT_BITACORA_BI=MT_BITACORA", "MT_CLIENTES_BI=MT_CLIENTES"}));
    // A lasting effect on the caller's list: it stays sorted and ignores duplicates after the
    // call.
    EXPECT_TRUE(pairs.Sorted());
    EXPECT_EQ(pairs.Duplicates(), TDuplicates::dupIgnore);
}

TEST_F(SchemaLists, TablesAndViewsUserAndSystem) {
    TStringList names;
    names.Add("old");
    // The first flag asks for system objects instead of the user's, the second for views instead
    // of tables. They replace and do not add: the system list below holds no MT_ table, and the
    // view list holds just views.
    GetTableNames(Db(), &names, false, false);
    // A name in mixed case comes back in double quotes, the way SQL needs it written.
    EXPECT_EQ(names[0], "\"Cliente\""); // sorted by the stored name
    EXPECT_EQ(Matching(names, "MT_"),
              QStringList({"MT_BITACORA", "MT_CLIENTES", "MT_DOCS", "MT_LINEAS"}));
    EXPECT_TRUE(Matching(names, "RDB$").isEmpty());
    EXPECT_EQ(names.IndexOf("old"), -1);

    GetTableNames(Db(), &names, false, true);
    EXPECT_EQ(Lines(names),
              QStringList({"MT_VISTA", "VW_QTV_NUMERACION_CONTADOR", "VW_TPV_INFORME_FR"}));

    GetTableNames(Db(), &names, true, false);
    EXPECT_GE(names.IndexOf("RDB$RELATIONS"), 0);
    EXPECT_GE(names.IndexOf("MON$STATEMENTS"), 0);
    EXPECT_TRUE(Matching(names, "MT_").isEmpty());
}

TEST_F(SchemaLists, ProceduresIndicesAndConstraints) {
    TStringList names;
    GetProcedureNames(Db(), &names);
    // The select for procedures has no order by, unlike the other lists, so the names are sorted
    // before they are compared.
    QStringList procedures = Matching(names, "P_");
    procedures.sort();                                         // the server's order
    EXPECT_EQ(procedures, QStringList({"P_CALC", "P_LISTA"})); // no packaged ones
    EXPECT_GE(names.IndexOf("Z_SET_CONEXION"), 0);

    GetIndexNames(Db(), &names);
    EXPECT_GE(names.IndexOf("IX_MT_BITACORA_FECHA"), 0);
    // Indices that serve a constraint are filtered out by the join with the constraints. Primary
    // and foreign keys appear in GetConstraintNames instead, as table:constraint.
    EXPECT_TRUE(Matching(names, "PK_").isEmpty());
    EXPECT_TRUE(Matching(names, "FK_").isEmpty());
    EXPECT_TRUE(Matching(names, "RDB$").isEmpty());

    GetConstraintNames(Db(), &names);
    EXPECT_EQ(
        Matching(names, "MT_"),
        QStringList({"MT_CLIENTES:PK_MT_CLIENTES", "MT_DOCS:FK_MT_DOCS_CLI", "MT_DOCS:PK_MT_DOCS",
                     "MT_LINEAS:FK_MT_LINEAS_DOC", "MT_LINEAS:PK_MT_LINEAS"}));
    // A constraint declared without a name gets INTEG_ and a number from the server. The number
    // depends on what was created earlier, so just the prefix is compared.
    const QStringList cliente = Matching(names, "\"Cliente\":");
    ASSERT_EQ(cliente.size(), 1);
    EXPECT_TRUE(cliente[0].startsWith("\"Cliente\":INTEG_"));
}

TEST_F(SchemaLists, StatementTexts) {
    const struct {
        // One signature for helpers with different parameters; each lambda fixes the database and
        // the flags and leaves the list open.
        std::function<void(TStringList*)> call;
        // Compared to the last blank: the runs of spaces inside the text and the one at the end of
        // some statements belong to it.
        QString sql;
    } cases[] = {
        {[](TStringList* l) { GetTriggerNames(Db(), l); },
         "select RDB$TRIGGER_NAME, RDB$RELATION_NAME from RDB$TRIGGERS where "
         "UPPER(RDB$TRIGGER_NAME) not like 'CHECK\\_%' escape '\\' and UPPER(RDB$TRIGGER_NAME) "
         "not like 'RDB$%' and UPPER(RDB$TRIGGER_NAME) not like 'IBE$%' and (RDB$SYSTEM_FLAG is "
         "null or "
         "RDB$SYSTEM_FLAG = 0) order by RDB$TRIGGER_NAME "},
        {[](TStringList* l) { GetTableNames(Db(), l, true, false); },
         "select RDB$RELATION_ID   as recno, ''                     as schema_name, "
         "RDB$RELATION_NAME        as table_name, 0                        as table_type from "
         "RDB$RELATIONS where (RDB$SYSTEM_FLAG > 0) and (RDB$VIEW_BLR is null) order by "
         "RDB$RELATION_NAME"},
        {[](TStringList* l) { GetTableNames(Db(), l, false, true); },
         "select RDB$RELATION_ID   as recno, ''                     as schema_name, "
         "RDB$RELATION_NAME        as table_name, 0                        as table_type from "
         "RDB$RELATIONS where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) and (RDB$VIEW_BLR "
         "is not null) order by RDB$RELATION_NAME"},
        {[](TStringList* l) { GetProcedureNames(Db(), l); },
         "select RDB$PROCEDURE_ID         as recno, ''                     as schema_name, "
         "RDB$PROCEDURE_NAME       as proc_name, 0                        as proc_type, "
         "RDB$PROCEDURE_INPUTS     as in_params, RDB$PROCEDURE_OUTPUTS    as out_params from "
         "RDB$PROCEDURES where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) and "
         "RDB$PACKAGE_NAME is null"},
        {[](TStringList* l) { GetIndexNames(Db(), l); },
         "select distinct a.RDB$INDEX_NAME as index_name from RDB$INDICES a left join "
         "RDB$RELATION_CONSTRAINTS b on a.RDB$INDEX_NAME = b.RDB$INDEX_NAME where "
         "(a.RDB$SYSTEM_FLAG = 0 or a.RDB$SYSTEM_FLAG is null) and b.RDB$CONSTRAINT_NAME is null "
         "order by a.RDB$INDEX_NAME "},
        {[](TStringList* l) { GetConstraintNames(Db(), l); },
         "select a.RDB$RELATION_NAME as table_name, a.RDB$CONSTRAINT_NAME as constraint_name from "
         "RDB$RELATION_CONSTRAINTS a where (a.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' or "
         "a.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY') order by a.RDB$RELATION_NAME, "
         "a.RDB$CONSTRAINT_NAME "},
    };
    Watch();
    for (const auto& c : cases) {
        prepared.clear();
        TStringList names;
        c.call(&names);
        // Stops the test here, because reading the first entry of an empty list would be invalid.
        ASSERT_FALSE(prepared.isEmpty());
        EXPECT_EQ(prepared[0], c.sql + "\r\n"); // the lines of the query's SQL
    }
}

TEST_F(SchemaLists, WrongParameterBeforeAnythingIsCleared) {
    TStringList names;
    names.Add("kept");
    TStringList pairs;
    pairs.Add("kept");
    // The first five calls lack the database, the last one lacks the list. In GetTriggerNames both
    // lists are at stake, so clearing either before the check would lose its "kept".
    const std::function<void()> calls[] = {
        [&] { GetTriggerNames(nullptr, &names, &pairs); },
        [&] { GetTableNames(nullptr, &names, false, false); },
        [&] { GetProcedureNames(nullptr, &names); },
        [&] { GetIndexNames(nullptr, &names); },
        [&] { GetConstraintNames(nullptr, &names); },
        [&] { GetConstraintNames(Db(), nullptr); },
    };
    for (const auto& call : calls) {
        // Written out instead of EXPECT_THROW because the message has to be compared too.
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "WRONG_PARAMETER");
        }
    }
    EXPECT_EQ(Lines(names), QStringList{"kept"});
    EXPECT_EQ(Lines(pairs), QStringList{"kept"});
}

TEST_F(SchemaLists, TransactionStartedHereRolledBackOneActiveLeftActive) {
    TIBTransaction* tr = session_->NewTransaction();
    // Watch looks for exactly this name in the traced text.
    tr->setObjectName("TR");
    // The helpers take no transaction, so the default one is the way to make them use tr.
    Db()->SetDefaultTransaction(tr);
    Watch();
    TStringList names;
    GetIndexNames(Db(), &names);
    EXPECT_FALSE(tr->InTransaction());
    // The call just reads, so it ends what it started with a rollback and has nothing to commit.
    EXPECT_EQ(transactions, QStringList({"[Start transaction]", "[Rollback]"}));

    tr->StartTransaction();
    // The start made by the test was recorded as well and would spoil the check for an empty list.
    transactions.clear();
    GetIndexNames(Db(), &names);
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_TRUE(transactions.isEmpty());
    tr->Rollback();

    // Without a default transaction one is made for the call and freed with it.
    Db()->SetDefaultTransaction(nullptr);
    // A transaction that was made for the call and not freed would stay registered with the shared
    // database and raise this number.
    const int count = Db()->GetTransactionCount();
    GetIndexNames(Db(), &names);
    EXPECT_GE(names.IndexOf("IX_MT_BITACORA_FECHA"), 0);
    EXPECT_EQ(Db()->GetTransactionCount(), count);
}

} // namespace
