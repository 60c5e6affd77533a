/*
 * Runs TVexIBQuery and TVexMemoryTable against a database that the fixture prepares from two SQL
 * scripts. Queries made by the fixture share its session and its transaction tr, so what one open
 * leaves behind in tr can be seen by the next. The tests follow what is kept between opens: the
 * order-by text, the table name and the dictionary. They tell cached data from freshly read data
 * by altering the statement or the dictionary entry between two opens, then looking at labels and
 * flags.
 */
#include "base/stringlist.h"
#include "base/variants.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/fields.h"
#include "data/vexibquery.h"
#include "data/vexmemorytable.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/support/db/dbsessiontest.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class VexQueryDb : public DbSessionTest {
protected:
    VexQueryDb()
        : DbSessionTest(QStringLiteral("vexibquery"), {QStringLiteral("framework.sql"),
                                                       QStringLiteral("vexibdataset_test.sql")}) {}

    // The query comes back closed, with its statement set, so a test can still change its settings
    // before Open.
    std::unique_ptr<TVexIBQuery> NewQuery(const QString& sql) {
        auto q = std::make_unique<TVexIBQuery>();
        q->SetDatabase(session->Database());
        q->SetTransaction(tr);
        q->SQL()->SetText(sql);
        return q;
    }
    QString Label(TDataSet& ds, const char* field) {
        return ds.FieldByName(QString::fromLatin1(field))->DisplayLabel();
    }
};

// Covers upper case, lower case with a trailing line feed, and no clause at all. The text keeps
// the case of the statement and loses the line feed.
TEST_F(VexQueryDb, OrderByTextIsTakenOnceInTheStatementsOwnCase) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select * from CABECERAS ORDER BY NOMBRE DESC", "NOMBRE DESC"},
        {"select * from CABECERAS order by nombre desc\n", "nombre desc"},
        {"select * from CABECERAS", ""},
    };
    for (const auto& c : cases) {
        auto q = NewQuery(QString::fromLatin1(c.sql));
        q->Open();
        EXPECT_EQ(q->OrderByText(), QLatin1String(c.expected));
        // The new statement orders by C1, yet the first answer has to stay. That holds for the
        // third case too: an empty result counts as taken and is not looked for again.
        q->SQL()->SetText(QStringLiteral("select * from CABECERAS order by C1"));
        q->Open();
        EXPECT_EQ(q->OrderByText(), QLatin1String(c.expected));
    }
}

TEST_F(VexQueryDb, CommitAlAbrirEndsTheReadWithACommitRetaining) {
    // The writer below captures this counter by reference, which is why the hook gets an empty
    // writer before the test returns.
    int commits = 0;
    GetMonitorHook()->SetWriter([&](TTraceFlag flag, const QString& text) {
        if (flag == tfTransact && text.contains(QStringLiteral("Commit retaining")))
            ++commits;
    });
    session->Database()->SetTraceFlags(AllTraceFlags);
    GetMonitorHook()->SetEnabled(true);
    for (bool commit : {false, true}) {
        auto q = NewQuery(QStringLiteral("select * from CABECERAS"));
        q->SetCommitAlAbrir(commit);
        // Reset after the query is set up, so that the count covers Open alone.
        commits = 0;
        q->Open();
        EXPECT_TRUE(tr->InTransaction()); // the read's context stays
        EXPECT_EQ(commits, commit ? 1 : 0) << commit;
        // Close may leave tr open. Rolling it back lets the second pass start from the same state
        // as the first.
        q->Close();
        if (tr->InTransaction())
            tr->Rollback();
    }
    GetMonitorHook()->SetEnabled(false);
    GetMonitorHook()->SetWriter({});
}

TEST_F(VexQueryDb, LabelColumnGivesTheCaptionOnceThereAreRows) {
    // NUMERO = -1 matches no row. The dictionary is there all the same, but the label check stays
    // pending (ComprobarEtiqueta is true) and the field shows its own name as its label.
    auto empty = NewQuery(QStringLiteral("select * from LINEAS where NUMERO = -1"));
    empty->Open();
    ASSERT_NE(empty->DicInterno(), nullptr);
    EXPECT_TRUE(empty->ComprobarEtiqueta());
    EXPECT_EQ(Label(*empty, "CANTIDAD"), QStringLiteral("CANTIDAD"));

    auto q = NewQuery(QStringLiteral("select * from LINEAS where NUMERO = 1 order by LINEA"));
    q->Open();
    // With rows present the check is done and its flag drops, and the labels change from the field
    // names to the captions.
    EXPECT_FALSE(q->ComprobarEtiqueta());
    EXPECT_EQ(Label(*q, "CANTIDAD"), QStringLiteral("Unidades"));
    EXPECT_EQ(Label(*q, "CODIGO"), QStringLiteral("Artículo"));
    EXPECT_NE(qobject_cast<TVexIntegerField*>(q->FieldByName(QStringLiteral("NUMERO"))), nullptr);
}

TEST_F(VexQueryDb, TableNameSurvivesAStatementChangeOnlyWhenAssigned) {
    auto q = NewQuery(QStringLiteral("select * from LINEAS"));
    q->Open();
    EXPECT_EQ(q->TableName(), QStringLiteral("LINEAS"));
    // The name LINEAS was worked out from the statement, so a new text clears it at once, before
    // the next Open.
    q->SQL()->SetText(QStringLiteral("select * from ARTICULOS"));
    EXPECT_EQ(q->TableName(), QString());

    auto named = NewQuery(QStringLiteral("select * from LINEAS"));
    // This query is never opened: the assigned name alone has to outlive the change of text.
    named->SetTableName(QStringLiteral("OTRA"));
    named->SQL()->SetText(QStringLiteral("select * from ARTICULOS"));
    EXPECT_EQ(named->TableName(), QStringLiteral("OTRA"));
}

// Checks that the cached dictionary lasts as long as the statement: Close keeps it, a new text
// drops it.
TEST_F(VexQueryDb, DictionaryIsReadOnceAndAgainAfterAStatementChange) {
    auto q = NewQuery(QStringLiteral("select * from LINEAS"));
    EXPECT_FALSE(q->DicLeido());
    q->Open();
    EXPECT_TRUE(q->DicLeido());
    auto* dic = qobject_cast<TDicInterno*>(q->DicInterno());
    ASSERT_NE(dic, nullptr);
    // Alters the entry in memory only. If the next Open read the dictionary again, the label would
    // go back to Artículo and give the second read away.
    dic->FindCampo(QStringLiteral("CODIGO"))->Etiqueta = QStringLiteral("Cambiada");
    q->Close();
    q->Open(); // applied again, not read again
    EXPECT_EQ(Label(*q, "CODIGO"), QStringLiteral("Cambiada"));
    q->SQL()->SetText(QStringLiteral("select * from LINEAS where NUMERO = 1"));
    EXPECT_FALSE(q->DicLeido());
    q->Open();
    EXPECT_EQ(Label(*q, "CODIGO"), QStringLiteral("Artículo"));
    // Starts with a value so that the last check proves the call overwrites its argument, even
    // when the result is empty.
    QString filter = QStringLiteral("x");
    q->GetFiltroPorDefecto(QStringLiteral("CODIGO"), filter);
    EXPECT_EQ(filter, QString());
}

TEST_F(VexQueryDb, AssignCopiesTheStatementAndTheFrameworkSettings) {
    auto source = NewQuery(QStringLiteral("select * from LINEAS where NUMERO = :N"));
    source->ParamByName(QStringLiteral("N"))->SetAsInteger(1);
    source->SetTableName(QStringLiteral("LINEAS"));
    source->SetTitulo(QStringLiteral("Líneas"));
    source->SetCommitAlAbrir(false);
    // The copy gets no database or transaction here, because Assign and the getters are checked
    // without opening it.
    TVexIBQuery copy;
    copy.Assign(source.get());
    EXPECT_EQ(copy.SQL()->Text(), source->SQL()->Text());
    EXPECT_EQ(copy.ParamByName(QStringLiteral("N"))->AsInteger(), 1);
    EXPECT_EQ(copy.TableName(), QStringLiteral("LINEAS"));
    EXPECT_EQ(copy.Titulo(), QStringLiteral("Líneas"));
    EXPECT_FALSE(copy.CommitAlAbrir());
    // A dataset of another class is refused with an exception.
    TVexMemoryTable other;
    EXPECT_ANY_THROW(copy.Assign(&other));
}

TEST_F(VexQueryDb, MemoryTableReadsItsDictionaryOnceAndAppliesItAtEveryOpen) {
    TVexMemoryTable t;
    // The fields are defined by hand, so the table can open without a database. The dictionary
    // needs the table name and the transaction given further down.
    t.FieldDefs().Add(QStringLiteral("CODIGO"), ftString, 20);
    t.FieldDefs().Add(QStringLiteral("CANTIDAD"), ftFloat);
    t.Open(); // no table name: nothing read
    EXPECT_FALSE(t.DicLeido());
    t.Close();
    t.SetTableName(QStringLiteral("LINEAS"));
    t.SetIBTransaction(tr);
    t.Open();
    EXPECT_TRUE(t.DicLeido());
    ASSERT_NE(t.DicInterno(), nullptr);
    EXPECT_EQ(t.FieldByName(QStringLiteral("CODIGO"))->DisplayLabel(), QStringLiteral("Artículo"));
    // Same method as in the query test: a label changed in memory shows whether the second Open
    // reads again. The equal pointer also proves that the dictionary object is kept through Close.
    TDicInterno* dic = t.DicInterno();
    dic->FindCampo(QStringLiteral("CODIGO"))->Etiqueta = QStringLiteral("Otra");
    t.Close();
    t.Open();
    EXPECT_EQ(t.DicInterno(), dic);
    EXPECT_EQ(t.FieldByName(QStringLiteral("CODIGO"))->DisplayLabel(), QStringLiteral("Otra"));
}

} // namespace
