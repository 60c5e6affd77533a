/*
 * Checks how BuildFilterWhere turns the text of a filter into an SQL condition. The table-driven
 * database tests compare the condition's wording and also run it in a count, so that its meaning
 * to the server is covered too. The fixture keeps a query open on UT_FILTRO as the dataset handed
 * to the function, and counts in the same transaction. A last test uses an in-memory table, where
 * the conditions take another form.
 */
#include "base/variants.h"
#include "base/vexutils/programvars.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/db/dbsession.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace {

// Rows of UT_FILTRO (ID, NOMBRE, IMPORTE, FECHA, ACTIVO):
//   1 abc 5 2020-02-01 T | 2 abcdef 10 2020-02-01 F | 3 def 20 2021-05-10 T | 4 xabc 100
//   5 "abc def" 15 T | 6 x null F | 7 null 1 | 8 O'Brien 250 | 50 ÁBC 30
struct FilterCase {
    const char* name;
    const char* field;
    const char* text;
    // Compared character by character, blanks included: the bare '' case expects two blanks before
    // IS NULL.
    const char* condition;
    int rows; // -1: the server refuses the condition
};

// Nulls drop out of ordinary comparisons: of nine rows, <>abc finds seven, as row 1 is equal and
// row 7 has no name. AND binds tighter than OR, so 5,10..20 finds the amounts 5, 10, 15 and 20.
// The large integer is matched by its leading digits, so 5 finds IDs 5 and 50. Text that is no
// number is quoted whole, and the server then fails to convert it.
const FilterCase kCorpus[] = {
    {"prefix", "NOMBRE", "abc", "NOMBRE LIKE 'abc%'", 3},
    {"contains", "NOMBRE", "?abc", "NOMBRE LIKE '%abc%'", 4},
    {"excludes", "NOMBRE", "\u00BFabc", "NOMBRE NOT LIKE '%abc%'", 4},
    {"equal", "NOMBRE", "=abc", "NOMBRE='abc'", 1},
    {"different", "NOMBRE", "<>abc", "NOMBRE<>'abc'", 7},
    {"or", "NOMBRE", "abc,def", "NOMBRE LIKE 'abc%' or NOMBRE LIKE 'def%'", 4},
    {"and", "NOMBRE", "a*b", "NOMBRE LIKE 'a%' and NOMBRE LIKE 'b%'", 0},
    {"trailing and", "NOMBRE", "abc*", "NOMBRE LIKE 'abc%'", 3},
    {"trailing or", "NOMBRE", "abc,", "NOMBRE LIKE 'abc%'", 3},
    {"leading and", "NOMBRE", "*def", "NOMBRE LIKE 'def%'", 1},
    {"empty member", "NOMBRE", "abc,,def", "NOMBRE LIKE 'abc%' or NOMBRE LIKE 'def%'", 4},
    {"empty and member", "NOMBRE", "abc*,def", "NOMBRE LIKE 'abc%' or NOMBRE LIKE 'def%'", 4},
    {"empty before and", "NOMBRE", "=''*", "NOMBRE IS NULL", 1},
    {"own operators", "NOMBRE", "?abc,=x", "NOMBRE LIKE '%abc%' or NOMBRE='x'", 5},
    {"leading blank", "NOMBRE", " def", "NOMBRE LIKE '%def%'", 3},
    {"inner blank", "NOMBRE", "abc def", "NOMBRE LIKE 'abc def%'", 1},
    {"equal empty", "NOMBRE", "=''", "NOMBRE IS NULL", 1},
    {"different empty", "NOMBRE", "<>''", "NOMBRE IS NOT NULL", 8},
    {"bare empty", "NOMBRE", "''", "NOMBRE  IS NULL", 1},
    {"apostrophe", "NOMBRE", "?O'Brien", "NOMBRE LIKE '%O''Brien%'", 1},
    {"number", "IMPORTE", "5", "IMPORTE=5", 1},
    {"range", "IMPORTE", "10..20", "IMPORTE>=10 and IMPORTE<=20", 3},
    {"range after value", "IMPORTE", "5,10..20", "IMPORTE=5 or IMPORTE>=10 and IMPORTE<=20", 4},
    {"open range", "IMPORTE", "10..", "IMPORTE>=10", 6},
    {"range to", "IMPORTE", "..20", "IMPORTE<=20", 5},
    {"number empty", "IMPORTE", "=''", "IMPORTE IS NULL", 1},
    {"number not empty", "IMPORTE", "<>''", "IMPORTE IS NOT NULL", 8},
    {"comparison", "IMPORTE", ">=100", "IMPORTE>=100", 2},
    {"negative decimal", "IMPORTE", ">-1.5", "IMPORTE>-1.5", 8},
    {"not a number", "IMPORTE", "5 or 1", "IMPORTE='5 or 1'", -1},
    {"date", "FECHA", "01/02/2020", "FECHA='2020-02-01'", 2},
    {"large integer", "ID", "5", "ID LIKE '5%'", 2},
    {"boolean empty", "ACTIVO", "=''", "ACTIVO IS NULL", 4},
    {"no field", "OTRO", "abc", "OTRO LIKE 'abc%'", -1},
};

class FilterWhere : public ::testing::Test {
protected:
    void SetUp() override {
        tr->StartTransaction();
        query.SetDatabase(session.Database());
        query.SetTransaction(tr);
        query.SQL()->SetText(QStringLiteral("select * from UT_FILTRO"));
        query.Open();
    }

    // The condition is pasted in as it stands, so one the server refuses surfaces here as an
    // exception, which the rows with -1 count on.
    QVariant Count(const QString& condition) {
        return session.Scalar(tr,
                              QStringLiteral("select count(*) from UT_FILTRO where ") + condition);
    }

    // Members are built in this order and destroyed in reverse: the session needs the database,
    // the transaction comes from the session, and the query is the first to go.
    TestDatabase testDb{{QStringLiteral("dbutils_test.sql")}};
    DbSession session{testDb};
    TIBTransaction* tr = session.NewTransaction();
    TIBQuery query;
};

TEST_F(FilterWhere, CorpusOnFirebird) {
    for (const FilterCase& c : kCorpus) {
        SCOPED_TRACE(c.name);
        const QString field = QString::fromLatin1(c.field);
        const QString condition =
            BuildFilterWhere(&query, field, field, QString::fromUtf8(c.text), false);
        EXPECT_EQ(condition, QString::fromUtf8(c.condition));
        if (c.rows < 0)
            EXPECT_THROW(Count(condition), Exception);
        else
            EXPECT_EQ(VarToInt(Count(condition)), c.rows);
    }
}

TEST_F(FilterWhere, CaseAndAccentInsensitiveForms) {
    // Ignoring case and accents, abc also finds ÁBC, so the count is 4 instead of the 3 in the
    // corpus. The two text columns get a cast; the amount keeps its plain comparison.
    const struct {
        const char* field;
        const char* text;
        const char* condition;
        int rows;
    } cases[] = {
        {"NOMBRE", "abc",
         "CAST(NOMBRE AS VARCHAR(40) CHARACTER SET ISO8859_1) COLLATE ES_ES_CI_AI LIKE 'abc%'", 4},
        {"NOTAS", "?aba",
         "CAST(NOTAS AS BLOB SUB_TYPE TEXT CHARACTER SET ISO8859_1) COLLATE ES_ES_CI_AI LIKE "
         "'%aba%'",
         1},
        {"IMPORTE", "5", "IMPORTE=5", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        const QString condition = BuildFilterWhere(&query, field, field, c.text, true);
        EXPECT_EQ(condition, QString::fromLatin1(c.condition));
        EXPECT_EQ(VarToInt(Count(condition)), c.rows);
    }
}

TEST_F(FilterWhere, CodeFieldKeepsThePlainColumn) {
    // The field object is created and attached while the query is closed, so that Open works with
    // it.
    query.Close();
    auto* nombre = new TVexIBStringField(&query);
    nombre->SetFieldName(QStringLiteral("NOMBRE"));
    nombre->SetSize(40);
    nombre->SetCodigo(true);
    nombre->SetDataSet(&query);
    query.SQL()->SetText(QStringLiteral("select NOMBRE from UT_FILTRO"));
    query.Open();
    // The insensitive form is asked for, yet the Codigo flag keeps the column bare. The second
    // argument names the field, while the third, a.NOMBRE, is what gets written.
    EXPECT_EQ(BuildFilterWhere(&query, "NOMBRE", "a.NOMBRE", "abc", true),
              QStringLiteral("a.NOMBRE LIKE 'abc%'"));
    nombre->SetCodigo(false);
    EXPECT_TRUE(BuildFilterWhere(&query, "NOMBRE", "NOMBRE", "abc", true).startsWith("CAST("));
}

TEST_F(FilterWhere, EmptyResults) {
    // Program variables outlast a test, so they are cleared at the end; EXPECT rather than ASSERT
    // lets that line run even after a failed check. A text of @ and a name stands for the
    // variable's value, and an empty value gives no condition.
    SetVariable(QStringLiteral("VACIO"), QString());
    SetVariable(QStringLiteral("LLENO"), QStringLiteral("abc"));
    EXPECT_EQ(BuildFilterWhere(&query, "NOMBRE", "NOMBRE", "", false), QString());
    EXPECT_EQ(BuildFilterWhere(&query, "NOMBRE", "NOMBRE", "@VACIO", false), QString());
    EXPECT_EQ(BuildFilterWhere(&query, "NOMBRE", "NOMBRE", "@LLENO", false),
              QStringLiteral("NOMBRE LIKE 'abc%'"));
    ClearVariables();
}

TEST(FilterWhereMemory, BracketedColumn) {
    TRxMemoryData table;
    table.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 40);
    table.FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
    table.FieldDefs().Add(QStringLiteral("FECHA"), ftDate);
    table.Open();
    const struct {
        const char* field;
        const char* text;
        const char* condition;
    } cases[] = {
        {"NOMBRE", "abc", "[NOMBRE] LIKE 'abc%'"},
        {"NOMBRE", "abc,=x", "[NOMBRE] LIKE 'abc%' or [NOMBRE]='x'"},
        {"NOMBRE", "=''", "[NOMBRE]=''''"}, // no empty-value rewrite
        {"IMPORTE", "1..2", "[IMPORTE]>=1 and [IMPORTE]<=2"},
        {"FECHA", "01/02/2020", "[FECHA]='01/02/2020'"}, // no date rewrite
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The last argument asks for the insensitive form, but a memory table gets no cast.
        EXPECT_EQ(BuildFilterWhere(&table, c.field, c.field, c.text, true),
                  QString::fromLatin1(c.condition));
    }
}

} // namespace
