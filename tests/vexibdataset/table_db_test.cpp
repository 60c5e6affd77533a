/*
 * Runs TVexIBTable against a database built from two SQL scripts and checks the SQL it generates,
 * the rows it returns and the moments it commits. The fixture creates tables on a shared session
 * and transaction, lists a table's codes as one string, and counts monitor events of a chosen
 * kind. The tests go from exclusions and ordering through inserts and counters to commits after
 * scrolling and posting. Posted rows are looked up through the session instead of through the
 * table, so that the table's own buffer cannot hide a missing write.
 */
#include "base/exception.h"
#include "base/properties.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "data/vexibtable.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBSQL.h"
#include "fbaccess/IBSQLMonitor.h"
#include "tests/support/db/dbsessiontest.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class VexTableDb : public DbSessionTest {
protected:
    VexTableDb()
        : DbSessionTest(QStringLiteral("vexibtable"),
                        {QStringLiteral("framework.sql"), QStringLiteral("vexibtable_test.sql")}) {}

    // An index is optional; without one SetIndexFieldNames is not called at all. The table comes
    // back closed, as the tests set exclusions and filters before opening.
    std::unique_ptr<TVexIBTable> NewTable(const char* name, const char* index = nullptr) {
        auto t = std::make_unique<TVexIBTable>();
        t->SetDatabase(session->Database());
        t->SetTransaction(tr);
        t->SetTableName(QString::fromLatin1(name));
        if (index)
            t->SetIndexFieldNames(QString::fromLatin1(index));
        return t;
    }
    // Walks the whole dataset and leaves the cursor at its end, so a test that cares about the
    // current row has to move there again.
    static QString Codes(TDataSet& ds) {
        QStringList codes;
        for (ds.First(); !ds.Eof(); ds.Next())
            codes << ds.FieldByName(QStringLiteral("CODIGO"))->AsString();
        return codes.join(QLatin1Char(','));
    }
    // Counts the traced events of one kind whose text holds all the words.
    void Count(TTraceFlag kind, QStringList words) {
        // The words are combined with AND: the first one missing ends the call without counting.
        // The lambda captures the fixture itself, so the total lands in the member counted, which
        // a test can set back to 0 between steps.
        GetMonitorHook()->SetWriter([this, kind, words](TTraceFlag flag, const QString& text) {
            if (flag != kind)
                return;
            for (const QString& word : words)
                if (!text.contains(word, Qt::CaseInsensitive))
                    return;
            ++counted;
        });
        session->Database()->SetTraceFlags(AllTraceFlags);
        GetMonitorHook()->SetEnabled(true);
    }
    // Takes no transaction from the caller: the value is looked up outside the table under test.
    QVariant Committed(const QString& sql) { return session->ScalarElsewhere(sql); }

    int counted = 0;
};

// Fields and values pair up by position, so EMPRESA gets 1 and TIPO gets A. The number goes into
// the select bare and the text goes in quotes.
TEST_F(VexTableDb, ExclusionNarrowsTheSelectAndHidesItsFields) {
    auto t = NewTable("DOCUMENTOS", "CODIGO");
    EXPECT_EQ(t->NroExcluir(), 0);
    t->SetExcluirCampos(QStringLiteral("EMPRESA;TIPO"));
    t->SetExcluirValores(QStringLiteral("1;A"));
    EXPECT_EQ(t->NroExcluir(), 2);
    EXPECT_TRUE(t->IsExcludedField(QStringLiteral("TIPO")));
    // EMP is the start of EMPRESA and must not match: names are compared whole, not by prefix.
    EXPECT_FALSE(t->IsExcludedField(QStringLiteral("EMP")));
    // Counting begins just before Open and is not reset, so the total checked later also takes in
    // the walk made by Codes.
    Count(tfQPrepare, {QStringLiteral("EMPRESA=1 AND TIPO='A'")});
    t->Open();
    const QString select = t->QSelect()->SQL()->Text();
    EXPECT_TRUE(select.contains(QStringLiteral(" where EMPRESA=1 AND TIPO='A' order by ")))
        << select.toStdString();
    EXPECT_EQ(Codes(*t), QStringLiteral("D1,D2,D3,O'B"));
    // Rows of this table share the same value in both fields. They are therefore hidden and
    // locked, and the value becomes the field's default for new records.
    for (const char* name : {"EMPRESA", "TIPO"}) {
        TField* field = t->FieldByName(QString::fromLatin1(name));
        EXPECT_FALSE(field->Visible());
        EXPECT_TRUE(field->ReadOnly());
    }
    EXPECT_EQ(
        GetPropValue(t->FieldByName(QStringLiteral("EMPRESA")), QStringLiteral("ValorPorDefecto"))
            .toString(),
        QStringLiteral("1"));
    EXPECT_EQ(
        GetPropValue(t->FieldByName(QStringLiteral("TIPO")), QStringLiteral("ValorPorDefecto"))
            .toString(),
        QStringLiteral("A"));
    EXPECT_EQ(counted, 1); // the select is prepared once
    // The label column's first row names the field.
    EXPECT_EQ(t->FieldByName(QStringLiteral("DESCRIPCION"))->DisplayLabel(),
              QStringLiteral("Documento"));
}

TEST_F(VexTableDb, ExclusionValuesAreQuotedAndAFilterKeepsItsParentheses) {
    auto t = NewTable("DOCUMENTOS", "CODIGO");
    t->SetExcluirCampos(QStringLiteral("CODIGO"));
    // The quote has to be doubled in the SQL, or the literal would end after the O and the select
    // would not parse.
    t->SetExcluirValores(QStringLiteral("O'B"));
    t->Open();
    EXPECT_EQ(Codes(*t), QStringLiteral("O'B"));
    t->Close();

    auto f = NewTable("DOCUMENTOS", "CODIGO");
    // AND binds tighter than OR. Without parentheses the exclusion would apply to TIPO='B' alone,
    // and D5 would be returned as well; with them just D4 meets both conditions.
    f->SetFilterText(QStringLiteral("CODIGO='D5' or TIPO='B'"));
    f->SetFiltered(true);
    f->SetExcluirCampos(QStringLiteral("EMPRESA"));
    f->SetExcluirValores(QStringLiteral("1"));
    f->Open();
    EXPECT_EQ(Codes(*f), QStringLiteral("D4"));
}

// FECHA is part of the index and is listed as descending, so it gets DESC while NUMERO stays
// ascending.
TEST_F(VexTableDb, DescendingFieldsOrderTheSelect) {
    auto t = NewTable("DOCUMENTOS", "FECHA;NUMERO");
    t->SetDescFieldNames(QStringLiteral("FECHA"));
    t->Open();
    EXPECT_TRUE(t->QSelect()->SQL()->Text().trimmed().endsWith(
        QStringLiteral("ORDER BY FECHA DESC, NUMERO")))
        << t->QSelect()->SQL()->Text().toStdString();
    // D4 and D5 come in this same order here and after the switch below, although FECHA is
    // reversed: they tie on FECHA and NUMERO decides between them.
    EXPECT_EQ(Codes(*t), QStringLiteral("O'B,D3,D1,D2,D4,D5"));
    EXPECT_EQ(t->OrderByText(), QStringLiteral("FECHA DESC, NUMERO"));
    t->SetDescFieldNames(QString()); // switches the index again while open
    EXPECT_TRUE(t->Active());
    EXPECT_TRUE(Codes(*t).startsWith(QStringLiteral("D4,D5")));
}

// Posts two records through separate opens and a third with a typed ESTADO. Together they show
// which value wins for a column: the typed one, then the default kept by the table object, then
// the default of the database table.
TEST_F(VexTableDb, InsertCarriesTheKeyTypedValuesAndKeptDefaults) {
    auto t = NewTable("DOCUMENTOS", "CODIGO");
    t->SetExcluirCampos(QStringLiteral("EMPRESA"));
    t->SetExcluirValores(QStringLiteral("3"));
    for (const char* code : {"N1", "N2"}) {
        t->Open();
        t->Insert();
        // An excluded field is made read-only when the table opens, so it has to be unlocked after
        // every Open before the key can be typed.
        t->FieldByName(QStringLiteral("EMPRESA"))->SetReadOnly(false);
        t->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(3);
        t->FieldByName(QStringLiteral("TIPO"))->SetAsString(QStringLiteral("Z"));
        t->FieldByName(QStringLiteral("CODIGO"))->SetAsString(QString::fromLatin1(code));
        t->FieldByName(QStringLiteral("DESCRIPCION"))->SetAsString(QStringLiteral("nuevo"));
        t->Post();
        t->Close(); // reopening regenerates the statements
    }
    for (const char* code : {"N1", "N2"}) {
        const QString where =
            QStringLiteral(" from DOCUMENTOS where CODIGO = '%1'").arg(QString::fromLatin1(code));
        EXPECT_EQ(Committed(QStringLiteral("select DESCRIPCION") + where).toString(),
                  QStringLiteral("nuevo"));
        // ESTADO was not typed, so DICC comes from the kept default. Checking N2 as well shows
        // that the default is still used once the statements have been generated again.
        EXPECT_EQ(Committed(QStringLiteral("select ESTADO") + where).toString(),
                  QStringLiteral("DICC"))
            << code;
        EXPECT_EQ(Committed(QStringLiteral("select TIPO") + where).toString(), QStringLiteral("Z"));
    }
    // A typed value wins over the kept default; the column left null takes the table's.
    t->Open();
    t->Insert();
    t->FieldByName(QStringLiteral("EMPRESA"))->SetReadOnly(false);
    t->FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(3);
    t->FieldByName(QStringLiteral("TIPO"))->SetAsString(QStringLiteral("Z"));
    t->FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("N3"));
    t->FieldByName(QStringLiteral("ESTADO"))->SetAsString(QStringLiteral("TECLEADO"));
    t->Post();
    EXPECT_EQ(
        Committed(QStringLiteral("select ESTADO from DOCUMENTOS where CODIGO = 'N3'")).toString(),
        QStringLiteral("TECLEADO"));
    // NUMERO was not typed in this record; 7 is the default the database fills in.
    EXPECT_EQ(
        Committed(QStringLiteral("select NUMERO from DOCUMENTOS where CODIGO = 'N3'")).toInt(), 7);
    t->Close();
    // The rows N1 to N3 are already committed, so a rollback would not remove them. They are
    // deleted in a transaction of their own.
    tr->StartTransaction();
    session->Exec(tr, QStringLiteral("delete from DOCUMENTOS where EMPRESA = 3"));
    tr->Commit();
}

TEST_F(VexTableDb, AFailingAutomaticPostCancelsTheInsert) {
    auto t = NewTable("DOCUMENTOS", "CODIGO");
    // With this setting Insert posts the new record straight away, so the error from the empty
    // keys comes out of Insert itself.
    t->SetClaveAuto(true);
    t->Open();
    const QString before = Codes(*t);
    const int count = t->RecordCount();
    EXPECT_THROW(t->Insert(), Exception); // the new record's keys are null
    // The caller gets the exception with the dataset already back in browse state. No half-made
    // record may remain in the count or in the rows.
    EXPECT_EQ(t->State(), dsBrowse);
    EXPECT_EQ(t->RecordCount(), count);
    EXPECT_EQ(Codes(*t), before);
}

// Checks the value proposed for a new record in three setups: worked out from the rows, with the
// generator option on where no generator name results, and with a generator whose name is made
// from the table and the field.
TEST_F(VexTableDb, CounterRules) {
    struct Case {
        int at; // the record's line
        bool manual;
        const char* expected;
    } const cases[] = {
        {30000, true, "25000"},
        {0, true, "10000"},
        {40000, false, "50000"},
    };
    auto t = NewTable("RENGLONES", "LINEA");
    // Keeps commits out of the scrolling that Locate and Insert cause here.
    t->SetDelayCommit(true);
    t->Open();
    int scrolls = 0;
    t->AfterScroll = [&](TDataSet*) { ++scrolls; };
    t->Insert(); // what an insert scrolls without a counter
    t->Cancel();
    // The scroll count of an insert without a counter field is the measure for the cases below. An
    // insert with a counter has to cause exactly as many.
    const int plain = scrolls;
    t->SetCampoInc(QStringLiteral("LINEA"));
    for (const Case& c : cases) {
        ASSERT_TRUE(t->Locate(QStringLiteral("LINEA"), c.at, {}));
        t->SetInsercionManual(c.manual);
        scrolls = 0;
        t->Insert();
        EXPECT_EQ(t->CampoIncValor(), QLatin1String(c.expected)) << c.at;
        // Insert uses the manual flag up, so it must be set again before each insert that needs
        // it.
        EXPECT_FALSE(t->InsercionManual());
        EXPECT_EQ(scrolls, plain); // the row before is read without moving
        t->Cancel();
    }
    // Cleared while the local counter it refers to still exists, and before Close can fire it
    // again.
    t->AfterScroll = nullptr;
    t->Close();

    auto g = NewTable("RENGLONES", "LINEA");
    g->SetCampoInc(QStringLiteral("LINEA"));
    g->SetIncGenerador(true);
    g->Open();
    // With no generator name the counter value stays empty and the insert goes on without an
    // error.
    EXPECT_NO_THROW(g->Insert());
    EXPECT_EQ(g->CampoIncValor(), QString());
    EXPECT_EQ(g->NombreGenerador(), QString());
    g->Cancel();
    g->Close();

    auto p = NewTable("PARTES", "PARTE");
    p->SetCampoInc(QStringLiteral("PARTE"));
    p->Open();
    p->Insert(); // the procedure gets the current record's key
    EXPECT_EQ(p->NombreGenerador(), QStringLiteral("GEN_PARTES_PARTE"));
    EXPECT_EQ(p->CampoIncValor(), QStringLiteral("51"));
    p->Cancel();
}

// DelayCommit governs the commits after scrolling. Those after a post are separate, which the
// second half shows by posting with the delay on.
TEST_F(VexTableDb, CommitsAfterScrollAndPostButNotWhileOpeningOrClosing) {
    auto t = NewTable("RENGLONES", "LINEA");
    Count(tfTransact, {QStringLiteral("Commit retaining")});
    t->Open();
    t->Close();
    EXPECT_EQ(counted, 0);
    t->Open();
    for (bool delay : {true, false}) {
        t->SetDelayCommit(delay);
        counted = 0;
        t->Next();
        // For a scroll the test asks just whether there was a commit, not how many; with the delay
        // on there must be none.
        EXPECT_EQ(counted > 0, !delay) << delay;
    }
    t->SetDelayCommit(true);
    TField* texto = t->FieldByName(QStringLiteral("TEXTO"));
    // Posts in this test are committed, so the text is kept here and written back at the end.
    const QString before = texto->AsString();
    counted = 0;
    t->Edit();
    texto->SetAsString(QStringLiteral("editado"));
    t->Post();
    EXPECT_EQ(counted, 1);                                   // CommitOnPost
    EXPECT_EQ(texto->AsString(), QStringLiteral("EDITADO")); // read back after the trigger
    // A change of a field whose entry does not refresh: the posted row is not read back.
    t->Edit();
    texto->SetAsString(QStringLiteral("otra"));
    // Naming the field behind the change lets the table skip the read after the post. The typed
    // lower-case text stays in the buffer, where the earlier post showed the trigger's EDITADO.
    // Post then clears the name, so it holds for one post.
    t->SetCampoCausante(QStringLiteral("TEXTO"));
    t->Post();
    EXPECT_EQ(texto->AsString(), QStringLiteral("otra"));
    EXPECT_EQ(t->CampoCausante(), QString());
    t->Edit();
    texto->SetAsString(before);
    t->Post();
    t->Close();
}

} // namespace
