#include "shell/unitformcablindet/statements.h"

#include <gtest/gtest.h>

namespace {

TEST(CabLinDetStatements, ReadingStatementsAreKnownByTheirFirstWord) {
    const struct {
        const char* sql;
        bool reads;
    } cases[] = {
        {"select * from T", true},
        {"\r\n   SELECT 1 from RDB$DATABASE", true},
        {"select*from T", true},
        {"with X as (select 1 A from RDB$DATABASE) select * from X", true},
        {"/* lista */ -- comentario\n select 1 from RDB$DATABASE", true},
        {"execute procedure P", false},
        {"update T set A = 1", false},
        {"selector", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StatementReadsRows(QString::fromUtf8(c.sql)), c.reads) << c.sql;
}

TEST(CabLinDetStatements, ParameterNamesSkipQuotesAndComments) {
    EXPECT_EQ(
        StatementParamNames(QStringLiteral(
            "select * from T where A = :A and B = ':X' /* :Y */ and C = :a and D = :DS.CAMPO")),
        (QStringList{"A", "DS.CAMPO"}));
    EXPECT_EQ(PlainParamArgument(QStringLiteral(" :B ")), QStringLiteral("B"));
    EXPECT_EQ(PlainParamArgument(QStringLiteral(":B + 1")), QString());
    EXPECT_EQ(PlainParamArgument(QStringLiteral("5")), QString());
}

TEST(CabLinDetStatements, ProcedureArgumentsAreRewrittenWhole) {
    const QStringList params{"X", "Y", "Z"};
    const struct {
        const char* sql;
        const char* result;
        QStringList names;
    } cases[] = {
        {"select * from CL_IMPRIMIR(:A, 5, :B)",
         "select * from CL_IMPRIMIR(:X, 5, :Z)",
         {"A", "B"}},
        {"select * from CL_IMPRIMIR(:A, 'x,(y)', :B) order by 1",
         "select * from CL_IMPRIMIR(:X, 'x,(y)', :Z) order by 1",
         {"A", "B"}},
        {"select * from cl_imprimir (coalesce(:A, 1), :B, :C, :D)",
         "select * from cl_imprimir (coalesce(:A, 1), :Y, :Z, :D)",
         {"B", "C", "D"}},
        {"select * from CL_IMPRIMIR", "select * from CL_IMPRIMIR", {}},
    };
    for (const auto& c : cases) {
        QStringList names;
        EXPECT_EQ(RewriteProcedureCall(QString::fromUtf8(c.sql), QStringLiteral("CL_IMPRIMIR"),
                                       params, names),
                  QString::fromUtf8(c.result));
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

} // namespace
