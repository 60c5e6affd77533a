/*
 * Tests the look-ups that lead from a dataset to its SELECT text, its transaction and its table
 * name, and the question whether a field is part of a primary key. The first tests need no
 * database: they build components in memory, set their properties and compare both the answer and
 * the trace. The PrimaryKeyField tests work on a real session and watch the SQL monitor to see
 * which statements and transaction ends a question causes. Several look-ups try one source after
 * another, so the order of the sources is checked as much as the answers.
 */
#include "base/stringlist.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDataSet.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "fbaccess/IBTable.h"
#include "platform/dataset/TFields.h"
#include "tests/base/printers.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/metadatadb.h"

#include <gtest/gtest.h>

// A component that publishes an object that is no string list as "SQL" and a
// transaction of another class, beside the properties the look-ups try second.
class OddComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* SQL READ Sql)
    Q_PROPERTY(TStringList* SelectSQL READ SelectSql)
    Q_PROPERTY(QObject* Transaction READ Sql)
    Q_PROPERTY(TIBTransaction* IBTransaction READ IbTransaction)

public:
    // Serves both the SQL and the Transaction property, so as a transaction it is an object of the
    // wrong class. The cast is needed because a const getter sees its members as const, while the
    // properties hand out plain pointers.
    QObject* Sql() const { return const_cast<TStringList*>(&other); }
    TStringList* SelectSql() const { return const_cast<TStringList*>(&select); }
    TIBTransaction* IbTransaction() const { return const_cast<TIBTransaction*>(&transaction); }

    // Held by value, so the pointers handed out stay valid as long as the component lives.
    TStringList other;
    TStringList select;
    TIBTransaction transaction;
};

namespace {

TEST(TableNameFromSQL, NamesTheTableAfterTheOuterFrom) {
    // A FROM inside parentheses, a comment or a string literal does not count: the second row
    // passes over "lineas" and gives DOCS. A plain name comes back in upper case, a quoted one
    // keeps its case and its quotes. An update, a FROM with nothing after it, a derived table and
    // an empty text give an empty name.
    const struct {
        const char* sql;
        const char* table;
    } cases[] = {
        {"select a, b from clientes c where x in (select y from z)", "CLIENTES"},
        {"with t as (select id from lineas) select * from docs d join t on t.id = d.id", "DOCS"},
        {"select * from \"Cliente\" where 1 = 1", "\"Cliente\""},
        {"SELECT /* from notas */ A\r\n\tFROM\r\n  Docs -- from x\r\n", "DOCS"},
        {"select 'from' as x, (select max(id) from z) from docs", "DOCS"},
        {"update clientes set x = (select y from z)", ""},
        {"select count(*) from", ""},
        {"\r\n  select *\r\n  from  docs", "DOCS"},
        {"select * from (select * from docs) d", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableNameFromSQL(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

TEST(TableNameFromSQL, TracesTheNameWithTheStatement) {
    TraceCapture trace(tlTrace);
    TableNameFromSQL("select * from docs");
    EXPECT_TRUE(trace.Text().contains("Tablename is 'DOCS' for sql 'select * from docs'"));
}

TEST(GetSelectSQL, ReadsSQLThenSelectSQLAndWarnsWithoutEither) {
    TIBQuery query;
    query.SQL()->SetText("select * from docs");
    TIBSQL statement;
    statement.SQL()->SetText("select 1 from rdb$database");
    TIBDataSet dataSet;
    dataSet.SelectSQL()->SetText("select * from lineas");
    // The line break at the end comes from the string list, which closes each line when its text
    // is read back.
    EXPECT_EQ(GetSelectSQL(&query), "select * from docs\r\n");
    EXPECT_EQ(GetSelectSQL(&statement), "select 1 from rdb$database\r\n");
    EXPECT_EQ(GetSelectSQL(&dataSet), "select * from lineas\r\n");

    // Opened after the look-ups that succeed, so the text checked below comes from the calls that
    // find no SELECT.
    TraceCapture trace(tlWarning);
    TIBTable table;
    table.setObjectName("Tabla");
    table.SetTableName("DOCS");
    TRxMemoryData memory;
    memory.setObjectName("Memoria");
    OddComponent odd; // its "SQL" is no string list: SelectSQL is not tried
    odd.setObjectName("Raro");
    // Filled so that falling through to SelectSQL would show as a text that is not empty.
    odd.select.SetText("select * from docs");
    EXPECT_EQ(GetSelectSQL(&table), "");
    EXPECT_EQ(GetSelectSQL(&memory), "");
    EXPECT_EQ(GetSelectSQL(&odd), "");
    EXPECT_EQ(GetSelectSQL(nullptr), "");
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains(
        "GetSelectSQL: No se puede leer la instrucción para el dataset Tabla de tipo TIBTable."));
    EXPECT_TRUE(text.contains("para el dataset Memoria de tipo TRxMemoryData."));
    EXPECT_TRUE(text.contains("para el dataset Raro de tipo OddComponent."));
}

TEST(GetDataSetTransaction, TakesTransactionThenIBTransaction) {
    TIBTransaction tr;
    TIBQuery query;
    query.SetTransaction(&tr);
    TIBSQL statement;
    statement.SetTransaction(&tr);
    TVexMemoryTable memory;
    memory.SetIBTransaction(&tr);
    EXPECT_EQ(GetDataSetTransaction(&query), &tr);
    EXPECT_EQ(GetDataSetTransaction(&statement), &tr);
    EXPECT_EQ(GetDataSetTransaction(&memory), &tr);

    // Null has three causes here: a query that was given no transaction, a plain memory dataset,
    // and a Transaction property holding another class.
    TIBQuery without;
    TRxMemoryData plain;
    OddComponent odd; // "Transaction" holds another class: IBTransaction is not tried
    EXPECT_EQ(GetDataSetTransaction(&without), nullptr);
    EXPECT_EQ(GetDataSetTransaction(&plain), nullptr);
    EXPECT_EQ(GetDataSetTransaction(&odd), nullptr);
}

TEST(GetDataSetTableName, TableNameThenDictionaryThenSelectText) {
    TraceCapture trace(tlTrace);
    TIBTable table;
    table.setObjectName("Tabla");
    table.SetTableName("MT_DOCS");
    EXPECT_EQ(GetDataSetTableName(&table), "MT_DOCS");
    EXPECT_FALSE(trace.Text().contains("GetSelectSQL")); // no SQL looked at
    EXPECT_TRUE(trace.Text().contains("Tablename for dataset Tabla (TIBTable): MT_DOCS."));

    TVexMemoryTable memory;
    EXPECT_EQ(GetDataSetTableName(&memory), "");
    memory.SetTableName("MT_LINEAS");
    EXPECT_EQ(GetDataSetTableName(&memory), "MT_LINEAS");

    // The same query passes through the sources in turn. Without a dictionary the name is taken
    // from the SELECT, in upper case; a dictionary with no selected table changes nothing; once a
    // table is selected, its second text wins exactly as written, in lower case.
    TIBQuery query;
    query.SQL()->SetText("select * from mt_clientes");
    EXPECT_EQ(GetDataSetTableName(&query), "MT_CLIENTES");
    auto* dictionary = new TDicInterno();
    query.SetDicInterno(dictionary);
    EXPECT_EQ(GetDataSetTableName(&query), "MT_CLIENTES"); // no selected table yet
    auto* selected = new TVexorTableDesc{"MT_DOCS", "mt_docs", "D"};
    dictionary->SelectedTables().Add(selected);
    EXPECT_EQ(GetDataSetTableName(&query), "mt_docs");

    // Kept for comparison, since the capture already holds the lines of the earlier calls.
    const QString before = trace.Text();
    QObject other;
    EXPECT_EQ(GetDataSetTableName(&other), "");
    EXPECT_EQ(trace.Text(), before); // not a dataset: no line
}

// IsPrimaryKeyField asks the catalogue of the test schema.
class PrimaryKeyField : public MetadataDbTest {
protected:
    // The base class is destroyed after this body, so session_ can still be used here. The writer
    // of CountPrepares points at this fixture and must be gone before it is.
    ~PrimaryKeyField() override {
        session_->Database()->SetTraceFlags(0);
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
    }
    // Counts the statements prepared from now on.
    void CountPrepares() {
        // The flags choose what the database reports and the writer receives it. The hook is
        // enabled last, when both are in place.
        session_->Database()->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString&) {
            if (flag == tfQPrepare)
                ++prepares;
        });
        GetMonitorHook()->SetEnabled(true);
    }

    int prepares = 0;
};

TEST_F(PrimaryKeyField, KeyColumnsOfTheDataSetTable) {
    TIBTransaction* tr = session_->NewTransaction();
    TIBQuery query;
    query.SetDatabase(session_->Database());
    query.SetTransaction(tr);
    query.SQL()->SetText("select ID, NOMBRE from MT_CLIENTES");
    // Opening starts the transaction, so the questions below meet one that is already active.
    query.Open();
    EXPECT_TRUE(IsPrimaryKeyField(query.FieldByName("ID")));
    EXPECT_FALSE(IsPrimaryKeyField(query.FieldByName("NOMBRE")));
    EXPECT_TRUE(tr->InTransaction()); // active on entry: left active
}

TEST_F(PrimaryKeyField, ATransactionStartedForTheQuestionIsCommitted) {
    TIBTransaction* tr = session_->NewTransaction();
    TIBQuery query;
    query.setObjectName("Docs");
    query.SetDatabase(session_->Database());
    query.SetTransaction(tr);
    query.SQL()->SetText("select * from MT_DOCS");
    // The field is made by hand, so the query can stay closed and the transaction idle until the
    // question is asked.
    TIntegerField numero;
    numero.SetFieldName("NUMERO");
    numero.SetDataSet(&query);
    tr->setObjectName("TR");
    QStringList ends;
    session_->Database()->SetTraceFlags(AllTraceFlags);
    // Keeps the lines of the transaction named TR and cuts them down to the event in brackets, so
    // other transactions can't disturb the comparison.
    GetMonitorHook()->SetWriter([&ends](TTraceFlag flag, const QString& text) {
        if (flag == tfTransact && text.contains("TR: ["))
            ends << text.section("TR: ", 1);
    });
    GetMonitorHook()->SetEnabled(true);
    EXPECT_TRUE(IsPrimaryKeyField(&numero));
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(ends, QStringList({"[Start transaction]", "[Commit (Hard commit)]"}));
}

TEST_F(PrimaryKeyField, FalseWithoutAnyQueryOutsideFirebirdDataSets) {
    // Comes first, so that a statement prepared by any of the questions below would be counted.
    CountPrepares();
    TVexMemoryTable memory;
    memory.SetTableName("MT_CLIENTES");
    memory.SetIBTransaction(session_->NewTransaction());
    TIntegerField id;
    id.SetFieldName("ID");
    id.SetDataSet(&memory);
    EXPECT_FALSE(IsPrimaryKeyField(&id));
    TIntegerField loose;
    loose.SetFieldName("ID");
    EXPECT_FALSE(IsPrimaryKeyField(&loose));
    TIBQuery noTransaction;
    noTransaction.SQL()->SetText("select ID from MT_CLIENTES");
    TIntegerField queryId;
    queryId.SetFieldName("ID");
    queryId.SetDataSet(&noTransaction);
    EXPECT_FALSE(IsPrimaryKeyField(&queryId));
    // Shows that the answers above are given before the catalogue is asked, and not because it
    // found no key.
    EXPECT_EQ(prepares, 0);
}

} // namespace

#include "datasetlookups_test.moc"
