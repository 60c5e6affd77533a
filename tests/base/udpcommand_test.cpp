/*
 * Feeds datagram texts to the command parser and compares the pieces it stores: the untouched
 * text, the command in capitals, the parameters and an optional number. A table covers the
 * grammar; two more tests reuse an object, since Parse and Assign must leave nothing of the
 * previous command behind.
 */
#include "base/vexutils/udpcommand.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* datagram;
    const char* command;
    QStringList params;
    // It is -1 when the datagram carries no number.
    int number;
};

class CommandParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CommandParse, SplitsCommandParametersAndNumber) {
    const ParseCase& c = GetParam();
    TVexorCommand command;
    command.Parse(QString::fromUtf8(c.datagram));
    EXPECT_EQ(command.Text, QString::fromUtf8(c.datagram));
    EXPECT_EQ(command.Command, QString::fromUtf8(c.command));
    EXPECT_EQ(command.Params.ToQStringList(), c.params);
    EXPECT_EQ(command.Number, c.number);
}

// The first colon ends the command; later ones belong to the parameters, and spaces are kept.
// Semicolons separate parameters, and one at the end adds no empty piece: a;;b; gives a, an empty
// text and b. A last piece of @ and a 32-bit integer becomes the number and leaves the list;
// otherwise it stays a parameter.
INSTANTIATE_TEST_SUITE_P(
    Grammar, CommandParse,
    ::testing::Values(ParseCase{"ra:TPV_TICKETS;ART", "RA", {"TPV_TICKETS", "ART"}, -1},
                      ParseCase{"RA:TPV_TICKETS", "RA", {"TPV_TICKETS"}, -1},
                      ParseCase{"RA", "RA", {}, -1}, ParseCase{"RA:", "RA", {}, -1},
                      ParseCase{"RA:@5", "RA", {}, 5},
                      ParseCase{"RA:X;@abc", "RA", {"X", "@abc"}, -1},
                      ParseCase{"ra:TPV_TICKETS;ART;@17", "RA", {"TPV_TICKETS", "ART"}, 17},
                      ParseCase{"ra:a;;b;", "RA", {"a", "", "b"}, -1},
                      ParseCase{"x:;", "X", {""}, -1}, ParseCase{"x:a;@-3;", "X", {"a"}, -3},
                      ParseCase{"x:@$1F", "X", {}, 31}, // the run time's hex prefix
                      ParseCase{
                          "x:a;@99999999999", "X", {"a", "@99999999999"}, -1}, // beyond 32 bits
                      ParseCase{"x:@5;a", "X", {"@5", "a"}, -1}, // only the last piece counts
                      ParseCase{"hello", "HELLO", {}, -1},
                      ParseCase{"msg:Hora: 10:30; Sala b ", "MSG", {"Hora: 10:30", " Sala b "}, -1},
                      ParseCase{"se\xC3\xB1"
                                "al:x",
                                "SE\xC3\xB1"
                                "AL",
                                {"x"},
                                -1})); // ASCII case only

TEST(Command, AssignCopiesEverythingAndNullResets) {
    TVexorCommand source;
    source.Parse(QStringLiteral("ra:T;U;@9"));
    TVexorCommand copy;
    // Filled beforehand, so a copy that only added to the old parameters would be noticed.
    copy.Parse(QStringLiteral("old:stale;items"));
    copy.Assign(&source);
    EXPECT_EQ(copy.Text, source.Text);
    EXPECT_EQ(copy.Command, QStringLiteral("RA"));
    EXPECT_EQ(copy.Params.ToQStringList(), QStringList({"T", "U"}));
    EXPECT_EQ(copy.Number, 9);

    // Null is a valid source and brings back the empty state, including -1 for the number.
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Text.isEmpty());
    EXPECT_TRUE(copy.Command.isEmpty());
    EXPECT_EQ(copy.Params.Count(), 0);
    EXPECT_EQ(copy.Number, -1);
}

// The second text has neither parameters nor a number, so values left from the first would show.
TEST(Command, ParseForgetsThePreviousCommand) {
    TVexorCommand command;
    command.Parse(QStringLiteral("ra:T;U;@9"));
    command.Parse(QStringLiteral("hola"));
    EXPECT_EQ(command.Command, QStringLiteral("HOLA"));
    EXPECT_EQ(command.Params.Count(), 0);
    EXPECT_EQ(command.Number, -1);
}

} // namespace
