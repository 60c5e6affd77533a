/*
 * Tests the two halves of deciding whether a statement may change watched data. WrittenObjects
 * takes the names out of a statement's text, and IBWriteReach follows such names through a graph
 * of references, triggers and cascades. What cannot be known counts as a possible change: an
 * unreadable statement yields no names, and no names means yes.
 */
#include "fbaccess/IBWriteReach.h"

#include <gtest/gtest.h>

namespace {

// The target first, then every name of the statement, literals and comments left out.
TEST(WrittenObjects, TheTargetByTheFirstWordsThenEveryName) {
    // Unquoted names are raised to upper case; quoted ones keep their case, with doubled quotes
    // undone, so "A""B" gives A"B. Words inside literals and comments are dropped, but parameter
    // names stay, hence NOMBRE twice. Package-qualified calls, blocks and unfinished statements
    // give nothing.
    const struct {
        const char* text;
        const char* written; // the names, blank-separated; empty when unknown
    } cases[] = {
        {"insert into clientes (id) values (?)", "CLIENTES ID VALUES"},
        {"  -- new row\n/* twice */ INSERT INTO \"Mixto\"(ID) values ('it''s P_X', 12)",
         "Mixto ID VALUES"},
        {"update CLIENTES set NOMBRE = :NOMBRE", "CLIENTES SET NOMBRE NOMBRE"},
        {"update or insert into CLIENTES (ID) values (1) matching (ID)",
         "CLIENTES ID VALUES MATCHING ID"},
        {"update \"OR\" set X = 1", "OR SET X"},
        {"delete from \"A\"\"B\" where ID = F_BORRA(?)", "A\"B WHERE ID F_BORRA"},
        {"merge into CLIENTES using P_LISTA on 1 = 0", "CLIENTES USING P_LISTA ON"},
        {"execute procedure P_ALTA(?, ?)", "P_ALTA"},
        {"EXECUTE PROCEDURE P_ALTA", "P_ALTA"},
        {"execute procedure PKG.P_ALTA", ""},
        {"execute block as begin end", ""},
        {"insert CLIENTES values (1)", ""},
        {"insert into", ""},
        {"set generator G to 1", ""},
        {"/* never closed", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrittenObjects(c.text).join(u' '), QString::fromUtf8(c.written)) << c.text;
}

// Z is watched; R_Z reads it through procedure P_LEE; the others as the names say.
IBWriteGraph Graph() {
    // Edges run from a name to what it leads to: a routine or view to the objects it mentions, a
    // table to its triggers and to the tables its changes cascade into. An opaque routine cannot
    // be followed.
    IBWriteGraph graph;
    graph.refersTo = {
        {"P_LEE", {"Z"}},       {"P_ESCRIBE_Z", {"Z"}},        {"P_LLAMA", {"P_ESCRIBE_Z"}},
        {"P_DATOS", {"DATOS"}}, {"T_AVISOS", {"AVISOS", "Z"}}, {"V_Z", {"Z"}},
        {"P_RARO", {"RARO"}}};
    graph.triggersOf = {{"AVISOS", {"T_AVISOS"}}};
    graph.cascadesTo = {{"PADRE", {"HIJO"}}, {"HIJO", {"Z"}}};
    graph.opaque = {"P_DINAMICO"};
    return graph;
}

TEST(IBWriteReach, WhatMayChangeTheWatched) {
    // PADRE reaches Z in two cascades through HIJO, AVISOS through its trigger T_AVISOS, and
    // P_LLAMA through P_ESCRIBE_Z. Names absent from the graph, such as SET or NO_EXISTE, lead
    // nowhere and do no harm.
    const IBWriteReach reach(Graph(), {"Z"}, {});
    const struct {
        QStringList written;
        bool mayChange;
    } cases[] = {
        {{"Z"}, true},
        {{"P_ESCRIBE_Z"}, true},
        {{"P_LLAMA"}, true},
        {{"AVISOS"}, true},
        {{"V_Z"}, true},
        {{"PADRE"}, true},
        {{"HIJO"}, true},
        {{"P_DINAMICO"}, true},
        {{}, true},
        {{"DATOS", "SET", "NOTA", "P_LLAMA"}, true}, // a routine called in the statement
        {{"DATOS", "SET", "NOTA"}, false},
        {{"P_DATOS"}, false},
        {{"RARO"}, false},
        {{"NO_EXISTE"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reach.MayChange(c.written), c.mayChange) << c.written.join(u' ').toStdString();
}

TEST(IBWriteReach, WhatAWatchedProcedureReadsIsWatched) {
    IBWriteGraph graph = Graph();
    graph.refersTo["P_LEE_RARO"] = {"P_RARO"};
    // Nothing is watched directly here; RARO becomes watched because P_LEE_RARO refers to P_RARO,
    // which refers to RARO.
    const IBWriteReach reach(graph, {}, {"P_LEE_RARO"});
    EXPECT_TRUE(reach.MayChange({"RARO"}));
    EXPECT_FALSE(reach.MayChange({"DATOS"}));

    // One that runs what nobody can follow reads anything.
    graph.refersTo["P_LEE_TODO"] = {"P_DINAMICO"};
    const IBWriteReach everything(graph, {}, {"P_LEE_TODO"});
    EXPECT_TRUE(everything.MayChange({"DATOS"}));
}

} // namespace
