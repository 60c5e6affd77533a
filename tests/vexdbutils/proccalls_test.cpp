/*
 * Runs ExecuteProcedure and NextGeneratorValue against a real database and checks their results,
 * errors, traces and, above all, the state in which they leave the transaction. If the transaction
 * passed in is inactive, it is inactive again afterwards, whether the call succeeds or fails; if
 * it is active, it stays active. Procedures leave rows in UT_TEST_LOG, and counting those rows
 * from a second transaction tells committed work from pending work. Each test has a database of
 * its own, so generators start anew and row ids cannot clash between tests.
 */
#include "base/variants.h"
#include "data/vexdbutils.h"
#include "fbaccess/IB.h"
#include "tests/base/printers.h"
#include "tests/base/utils_support.h"
#include "tests/support/db/dbsession.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace {

const QString kCountMessage = QString::fromUtf8("Número de parámetros de entrada está mal");

class ProcCalls : public ::testing::Test {
protected:
    // Rows of UT_TEST_LOG with the id that a transaction of its own sees.
    qint64 RowsElsewhere(int id) {
        return VarToInt64(session.ScalarElsewhere(
            QStringLiteral("select count(*) from UT_TEST_LOG where ID = %1").arg(id)));
    }
    // Unlike RowsElsewhere, this also counts rows that the given transaction has written and not
    // yet committed.
    qint64 RowsOn(TIBTransaction* on, int id) {
        return VarToInt64(session.Scalar(
            on, QStringLiteral("select count(*) from UT_TEST_LOG where ID = %1").arg(id)));
    }
    // Needs an active transaction and leaves the row uncommitted, so the test decides whether it
    // lasts.
    void InsertRow(TIBTransaction* on, int id) {
        session.Exec(
            on,
            QStringLiteral("insert into UT_TEST_LOG (ID, TEXTO) values (%1, 'caller')").arg(id));
    }

    // The order of these members matters: the session needs the database and tr comes from the
    // session, and they are destroyed in reverse. Here tr is not yet started.
    TestDatabase testDb{{QStringLiteral("proccalls_test.sql")}};
    DbSession session{testDb};
    TIBTransaction* tr = session.NewTransaction();
};

// The text UT_TEST_DEF builds in its blob output, many segments long.
QString LongNote() {
    // Must match the procedure's text character for character. Each piece has 13 characters, such
    // as "Renglón 001. ", so the whole is 2600 long.
    QString text;
    for (int i = 1; i <= 200; ++i)
        text +=
            QString::fromUtf8("Renglón ") + QStringLiteral("%1. ").arg(i, 3, 10, QLatin1Char('0'));
    return text;
}

// An ASSERT that fails here ends only this function, not the calling test. The size is checked
// before the loop because the loop indexes both lists.
void ExpectSameValues(const QVariant& actual, const QVariantList& expected) {
    ASSERT_TRUE(VarIsArray(actual)) << ::testing::PrintToString(actual);
    const QVariantList values = actual.toList();
    ASSERT_EQ(values.size(), expected.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_TRUE(VarSameValue(values[i], expected[i]))
            << i << ": " << ::testing::PrintToString(values[i]);
}

TEST_F(ProcCalls, TrailingInputsTakeTheirDefaults) {
    struct Case {
        const char* label;
        const char* name;
        QVariant values;
        int sum;
    };
    // B defaults to 5, so 1 gives 6 and 4 gives 9, while an explicit 2 gives 3. A bare value
    // counts as a list of one, and spaces and case in the name do not matter.
    const Case cases[] = {
        {"default for B", "UT_TEST_DEF", QVariantList{1}, 6},
        {"both given", "UT_TEST_DEF", QVariantList{1, 2}, 3},
        {"a single value", "UT_TEST_DEF", 1, 6},
        // The packaged UT_TEST_DEF's inputs would make three more without defaults.
        {"lower case, packaged namesake", " ut_test_def ", QVariantList{4}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The outputs come back as one array in their declared order, and a null output keeps its
        // place.
        ExpectSameValues(ExecuteProcedure(tr, QString::fromUtf8(c.name), c.values, false),
                         {c.sum, QStringLiteral("Suma hecha"), LongNote(), Null()});
        EXPECT_FALSE(tr->InTransaction());
    }
}

TEST_F(ProcCalls, EachStatementRunIsTraced) {
    TraceCapture trace(tlTrace);
    ExecuteProcedure(tr, QStringLiteral("ut_test_def"), 1, false);
    NextGeneratorValue(tr, QStringLiteral("gen_ut_test"));
    const QStringList messages = trace.Messages();
    // Only :A is in the call: an input left to its default is omitted from the statement, so that
    // the server fills it in.
    EXPECT_TRUE(
        messages.contains(QStringLiteral("ExecuteProcedure: execute procedure UT_TEST_DEF :A")))
        << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral(
        "NextGeneratorValue: select GEN_ID(GEN_UT_TEST,1) as SECUENCIA from rdb$database")));
    // Exactly one select is traced for the call; another query made by ExecuteProcedure and traced
    // that way would break this count.
    EXPECT_EQ(messages.filter(QStringLiteral("ExecuteProcedure: select")).size(), 1);
}

TEST_F(ProcCalls, AValueCountTheInputsCannotTakeIsRefused) {
    // A has no default, so at least one value is required. An empty list, Unassigned and Null all
    // count as no values, and three are more than A and B can take.
    for (const QVariant& values :
         {QVariant(QVariantList{}), Unassigned(), Null(), QVariant(QVariantList{1, 2, 3})}) {
        EXPECT_EQ(
            ErrorOf([&] { ExecuteProcedure(tr, QStringLiteral("UT_TEST_DEF"), values, false); }),
            kCountMessage)
            << ::testing::PrintToString(values);
        EXPECT_FALSE(tr->InTransaction());
    }
}

TEST_F(ProcCalls, NoOutputsGiveUnassignedAndTheWorkIsCommitted) {
    // The 7 is the id that the procedure logs. With no outputs the result is Unassigned, not an
    // empty array.
    EXPECT_TRUE(VarIsEmpty(ExecuteProcedure(tr, QStringLiteral("UT_TEST_SIN_SALIDA"), 7, false)));
    EXPECT_FALSE(tr->InTransaction());
    EXPECT_EQ(RowsElsewhere(7), 1);
}

TEST_F(ProcCalls, ADefaultOnlyInTheParameterDomainIsNotTakenByFirebird3) {
    // The input is left out as defaulted, but the server fills only the procedure's own
    // defaults and refuses the call.
    const QString error = ErrorOf<EIBInterBaseError>(
        [&] { ExecuteProcedure(tr, QStringLiteral("UT_TEST_DOM"), QVariantList{1}, false); });
    EXPECT_TRUE(
        error.contains(QStringLiteral("Input parameter mismatch for procedure UT_TEST_DOM")))
        << error.toStdString();
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(ProcCalls, ANameCannotCarryMoreSQL) {
    // Row 8 is committed first, so that its loss would be visible from another transaction. The
    // whole string is taken as one procedure name, which the server does not know, and the delete
    // inside it never runs.
    tr->StartTransaction();
    InsertRow(tr, 8);
    tr->Commit();
    const QString error = ErrorOf<EIBInterBaseError>([&] {
        ExecuteProcedure(tr, QStringLiteral("P; delete from UT_TEST_LOG"), Unassigned(), false);
    });
    EXPECT_TRUE(error.contains(QStringLiteral("Procedure unknown"))) << error.toStdString();
    EXPECT_EQ(RowsElsewhere(8), 1);
    EXPECT_EQ(RowsElsewhere(9), 0);
    EXPECT_FALSE(tr->InTransaction());
}

TEST_F(ProcCalls, TransactionsEndAsTheyBegan) {
    struct Case {
        const char* label;
        bool activeOnEntry;
        bool fails;
        bool activeAfter;
        qint64 callerRowsElsewhere; // the caller's row, as another transaction sees it
    };
    // Success in an active transaction commits the caller's earlier row along with the procedure's
    // and keeps the transaction active. Failure commits nothing and leaves the caller's row
    // pending.
    const Case cases[] = {
        {"inactive, success", false, false, false, 0},
        {"inactive, failure", false, true, false, 0},
        {"active, success with retain", true, false, true, 1},
        {"active, failure", true, true, true, 0},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TIBTransaction* caller = session.NewTransaction();
        // Two new ids for each case, from 101 and 102 to 107 and 108, so the counts of one case
        // never include rows of another.
        const int callerId = ++id, procId = ++id;
        if (c.activeOnEntry) {
            caller->StartTransaction();
            InsertRow(caller, callerId);
        }
        const QString name =
            c.fails ? QStringLiteral("UT_TEST_FALLA") : QStringLiteral("UT_TEST_SIN_SALIDA");
        const QString error =
            ErrorOf<EIBInterBaseError>([&] { ExecuteProcedure(caller, name, procId, true); });
        if (c.fails)
            EXPECT_TRUE(error.contains(QStringLiteral("Integer divide by zero")))
                << error.toStdString();
        else
            EXPECT_EQ(error, QStringLiteral("<no error>"));
        EXPECT_EQ(caller->InTransaction(), c.activeAfter);
        EXPECT_EQ(RowsElsewhere(callerId), c.callerRowsElsewhere);
        // The procedure's row is visible elsewhere after each success, even where the caller's
        // transaction is still active.
        EXPECT_EQ(RowsElsewhere(procId), c.fails ? 0 : 1);
        if (c.activeOnEntry && c.fails) {
            EXPECT_EQ(RowsOn(caller, callerId), 1); // left as it was
            // The pending work is still the caller's to undo after the failure, and the rollback
            // removes its row.
            caller->Rollback();
            EXPECT_EQ(RowsElsewhere(callerId), 0);
        }
    }
}

TEST_F(ProcCalls, GeneratorValuesAreDrawnInTurn) {
    EXPECT_EQ(NextGeneratorValue(tr, QStringLiteral("GEN_UT_TEST")), 1);
    // Lower case reaches the same generator, so the count goes on from 1 to 2.
    EXPECT_EQ(NextGeneratorValue(tr, QStringLiteral("gen_ut_test")), 2);
    EXPECT_FALSE(tr->InTransaction());
    // One above the largest signed 32-bit integer, 2147483647, so the value must be carried in 64
    // bits.
    EXPECT_EQ(NextGeneratorValue(tr, QStringLiteral("GEN_UT_GRANDE")), Q_INT64_C(2147483648));
}

TEST_F(ProcCalls, AGeneratorValueLeavesAnActiveTransactionUncommitted) {
    tr->StartTransaction();
    InsertRow(tr, 30);
    // Unlike ExecuteProcedure with its last argument true, drawing a value commits nothing: row 30
    // is visible only inside tr.
    EXPECT_EQ(NextGeneratorValue(tr, QStringLiteral("GEN_UT_TEST")), 1);
    EXPECT_TRUE(tr->InTransaction());
    EXPECT_EQ(RowsElsewhere(30), 0);
    EXPECT_EQ(RowsOn(tr, 30), 1);
}

TEST_F(ProcCalls, AnUnknownGeneratorRaisesTheServerError) {
    const QString error = ErrorOf<EIBInterBaseError>(
        [&] { NextGeneratorValue(tr, QStringLiteral("GEN_NO_EXISTE")); });
    EXPECT_TRUE(error.contains(QStringLiteral("GEN_NO_EXISTE"))) << error.toStdString();
    EXPECT_FALSE(tr->InTransaction());

    // The same error with a transaction already active: it must stay active for the caller to end.
    tr->StartTransaction();
    EXPECT_NE(ErrorOf<EIBInterBaseError>(
                  [&] { NextGeneratorValue(tr, QStringLiteral("GEN_NO_EXISTE")); }),
              QStringLiteral("<no error>"));
    EXPECT_TRUE(tr->InTransaction());
}

} // namespace
