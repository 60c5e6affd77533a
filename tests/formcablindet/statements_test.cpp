/*
 * Checks the functions that read and rewrite SQL text for the window: whether a statement returns
 * rows, which parameters it names, and how the arguments of a procedure call take the procedure's
 * own parameter names. They work on strings alone, so these tests need no database and no window.
 * Each test runs through a table of inputs with the result expected for each.
 */
#include "shell/unitformcablindet/statements.h"

#include <gtest/gtest.h>

namespace {

TEST(CabLinDetStatements, ReadingStatementsAreKnownByTheirFirstWord) {
    // The first word counts whole: "select*from" reads although no space follows it, while
    // "selector" does not. Blanks and both kinds of comment before that word are skipped, and an
    // empty text reads nothing.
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

// Names are compared without regard to case and the first spelling stays: :a adds nothing after
// :A, nor does :"b" after :B. A dotted name such as DS.CAMPO is one name.
TEST(CabLinDetStatements, ParameterNamesSkipQuotesAndComments) {
    EXPECT_EQ(
        StatementParamNames(QStringLiteral(
            "select * from T where A = :A and B = ':X' /* :Y */ and C = :a and D = :DS.CAMPO")),
        (QStringList{"A", "DS.CAMPO"}));
    // Quoted names come without their quotes, in their place, once.
    EXPECT_EQ(StatementParamNames(QStringLiteral(
                  "select * from T where A = :\"b_linea.ARTICULO\" and B = :B and \"C\" = :\"b\" "
                  "and D = :\"B_LINEA.articulo\" and E = ':\"X\"' -- :\"Y\"\n")),
              (QStringList{"b_linea.ARTICULO", "B"}));
    // An empty quoted name is no parameter at all, not one with an empty name.
    EXPECT_EQ(StatementParamNames(QStringLiteral("select :\"\" from T")), QStringList());
    const struct {
        const char* argument;
        const char* name;
    } arguments[] = {
        {" :B ", "B"},
        {":\"b_linea.ARTICULO\"", "b_linea.ARTICULO"},
        {":B -- comentario", "B"},
        {"/* antes */ :B /* despues */", "B"},
        {":B + 1", ""},
        {":\"A\" || 'x'", ""},
        {"5", ""},
        {"-- :B", ""},
    };
    // An argument has a name only when it is one parameter and nothing else, blanks and comments
    // aside. ":B + 1" is an expression, so it gives the empty string.
    for (const auto& a : arguments)
        EXPECT_EQ(PlainParamArgument(QString::fromUtf8(a.argument)), QString::fromUtf8(a.name))
            << a.argument;
}

TEST(CabLinDetStatements, ProcedureArgumentsAreRewrittenWhole) {
    // An argument takes the name at its own position, and literals use up a position too: in (:A,
    // 5, :B) the 5 stands at Y, so :B becomes :Z. An expression such as coalesce(:A, 1) stays as
    // written.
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
        {"select * from CL_IMPRIMIR(:\"b_linea.ARTICULO\", :B)",
         "select * from CL_IMPRIMIR(:X, :Y)",
         {"b_linea.ARTICULO", "B"}},
        // A "--" comment never swallows the closing bracket nor the next argument.
        {"select * from CL_IMPRIMIR(:A, :B -- el pedido\n) order by 1",
         "select * from CL_IMPRIMIR(:X, :Y -- el pedido\n) order by 1",
         {"A", "B"}},
        {"select * from CL_IMPRIMIR(:A -- uno\n, 5 -- dos\n, :C /* tres */)",
         "select * from CL_IMPRIMIR(:X -- uno\n, 5 -- dos\n, :Z /* tres */)",
         {"A", "C"}},
        {"select * from CL_IMPRIMIR(:A, 'x -- y')",
         "select * from CL_IMPRIMIR(:X, 'x -- y')",
         {"A"}},
        // More arguments than parameters: the name stays as written.
        {"select * from CL_IMPRIMIR(:A, :B, :C, :\"d.E\" -- cuatro\n)",
         "select * from CL_IMPRIMIR(:X, :Y, :Z, :\"d.E\" -- cuatro\n)",
         {"A", "B", "C", "d.E"}},
    };
    for (const auto& c : cases) {
        QStringList names;
        EXPECT_EQ(RewriteProcedureCall(QString::fromUtf8(c.sql), QStringLiteral("CL_IMPRIMIR"),
                                       params, names),
                  QString::fromUtf8(c.result));
        // names holds the call's names before the rewrite, in order. A parameter inside an
        // expression is left out, but one beyond the last procedure parameter is still listed.
        EXPECT_EQ(names, c.names) << c.sql;
    }
}

} // namespace
