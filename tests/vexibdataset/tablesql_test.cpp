/*
 * Checks the functions that build and rewrite SQL text for tables, without a database. Exclusion
 * values are turned into literals and joined into a condition, which is then placed in a select
 * before its order by. Other functions find, replace or build the ordering, and write an insert
 * limited to given columns. The expected strings are compared exactly, so spacing and keyword case
 * count too.
 */
#include "data/vexibtablesql.h"

#include <gtest/gtest.h>

namespace {

TEST(TableSQL, ExclusionValues) {
    // A decimal comma becomes a point, so 1,5 gives 1.5. Dates are read day first: 5/3/2024 is 5
    // March. A value that cannot be read as its kind is not refused but quoted as text, as with
    // abc and nunca, and an empty number gives two quotes.
    const struct {
        const char* value;
        TExclusionKind kind;
        const char* expected;
    } cases[] = {
        {"1", TExclusionKind::Number, "1"},
        {"1,5", TExclusionKind::Number, "1.5"},
        {"", TExclusionKind::Number, "''"},
        {"abc", TExclusionKind::Number, "'abc'"},
        {"A", TExclusionKind::Text, "'A'"},
        {"O'B", TExclusionKind::Text, "'O''B'"},
        {"", TExclusionKind::Text, "''"},
        {"5/3/2024", TExclusionKind::Date, "'2024-03-05'"},
        {"nunca", TExclusionKind::Date, "'nunca'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExclusionValueText(QString::fromUtf8(c.value), c.kind),
                  QString::fromUtf8(c.expected))
            << c.value;
    EXPECT_EQ(ExclusionCondition(
                  {{QStringLiteral("EMPRESA"), QStringLiteral("1"), TExclusionKind::Number},
                   {QStringLiteral("TIPO"), QStringLiteral("A"), TExclusionKind::Text}}),
              QStringLiteral("EMPRESA=1 AND TIPO='A'"));
}

TEST(TableSQL, ConditionGoesBeforeTheOrderBy) {
    const QString cond = QStringLiteral("EMPRESA=1");
    // An existing condition gets parentheses before the new one is added. Otherwise X=1 or Y=2 and
    // EMPRESA=1 would let rows with X=1 through whatever their EMPRESA. The where keyword is
    // written in lower case again even if it came as WHERE.
    const struct {
        const char* select;
        const char* expected;
    } cases[] = {
        {"select * from T", "select * from T where EMPRESA=1"},
        {"select * from T order by A", "select * from T where EMPRESA=1 order by A"},
        {"select * from T where X=1 or Y=2 order by A",
         "select * from T where (X=1 or Y=2) and EMPRESA=1 order by A"},
        {"select * from T WHERE X=1", "select * from T where (X=1) and EMPRESA=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddConditionToSelect(QString::fromLatin1(c.select), cond),
                  QString::fromLatin1(c.expected));
}

// Upper-casing lengthens "ß" to "SS": the clauses are found in the text as written.
TEST(TableSQL, ClausesAreFoundInTheTextAsWritten) {
    // Three ß become six letters in upper case, so a position found in such a copy would lie three
    // characters too far along in the real text.
    const struct {
        const char* select;
        const char* tail;
    } cases[] = {
        {"select * from T order by A desc\n", "A desc"},
        {"select * from T where N = 'Straße' ORDER BY N, A", "N, A"},
        {"select * from T where N = 'ßßß' Order By A", "A"},
        {"select * from T where N = 'ß'", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OrderByTail(QString::fromUtf8(c.select)), QString::fromUtf8(c.tail)) << c.select;
    EXPECT_EQ(AddConditionToSelect(QString::fromUtf8("select * from T where N='ßß' order by A"),
                                   QStringLiteral("E=1")),
              QString::fromUtf8("select * from T where (N='ßß') and E=1 order by A"));
    EXPECT_EQ(ReplaceOrderBy(QString::fromUtf8("select * from T where N='ß' order by A"),
                             QStringLiteral("B")),
              QString::fromUtf8("select * from T where N='ß' ORDER BY B"));
}

TEST(TableSQL, DescendingOrder) {
    const QStringList fields{QStringLiteral("FECHA"), QStringLiteral("NUMERO")};
    const QString list = DescendingOrderList(fields, fields, {QStringLiteral("FECHA")});
    EXPECT_EQ(list, QStringLiteral("FECHA DESC, NUMERO"));
    EXPECT_EQ(ReplaceOrderBy(QStringLiteral("select * from T order by FECHA, NUMERO"), list),
              QStringLiteral("select * from T ORDER BY FECHA DESC, NUMERO"));
    // A select without an order by gets one at its end.
    EXPECT_EQ(ReplaceOrderBy(QStringLiteral("select * from T"), list),
              QStringLiteral("select * from T ORDER BY FECHA DESC, NUMERO"));
    // The name differs in case from FECHA, so it matches nothing and no DESC is added.
    EXPECT_EQ(DescendingOrderList(fields, fields, {QStringLiteral("fecha")}),
              QStringLiteral("FECHA, NUMERO")); // exact words
}

TEST(TableSQL, ReducedInsert) {
    EXPECT_EQ(ReducedInsertSQL(QStringLiteral("DOCUMENTOS"),
                               {QStringLiteral("EMPRESA"), QStringLiteral("TIPO")}),
              QStringLiteral("insert into DOCUMENTOS (EMPRESA,TIPO) values (:EMPRESA,:TIPO)"));
    // Firebird folds unquoted names to upper case, so docs and Mixto need quotes to keep their
    // letters while ESTADO does not. The parameter keeps the plain name :Mixto. Columns with a
    // fixed literal follow those with parameters.
    EXPECT_EQ(ReducedInsertSQL(QStringLiteral("docs"), {QStringLiteral("Mixto")},
                               {{QStringLiteral("ESTADO"), SQLLiteral(QStringLiteral("O'K"))}}),
              QStringLiteral("insert into \"docs\" (\"Mixto\",ESTADO) values (:Mixto,'O''K')"));
}

} // namespace
