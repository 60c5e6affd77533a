/*
 * Checks how parameter marks in an SQL text are turned into "?" placeholders, and which names are
 * collected for them. The names come out in the order of the placeholders, so the n-th name
 * belongs to the n-th "?". Each case goes through PreprocessSQL() alone, without a database. The
 * second argument decides about a bare "?": with false it is an error, with true it gets a
 * generated name.
 */
#include "fbaccess/IB.h"
#include "fbaccess/IBSQLParams.h"
#include "tests/base/printers.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

struct ScanCase {
    const char* name;
    const char* sql;
    const char* text;  // the processed text
    // A name used twice is listed twice, since each mark has a placeholder of its own.
    QStringList names; // in the order of their marks
};

// Marks inside strings, quoted identifiers and comments are plain text and stay as they are. A
// quoted parameter name keeps its quotes in the list. In an execute block the marks are converted
// up to AS; after it the colons belong to the block's own variables and must stay. The words may
// be split by line breaks and written in either case, but inside a comment they do not start a
// block, and AS in a plain select changes nothing.
const ScanCase kScanCases[] = {
    {"NoParameters", "select * from T", "select * from T", {}},
    {"Named",
     "select * from T where A = :A and B=:b_2",
     "select * from T where A = ? and B=?",
     {"A", "b_2"}},
    {"NameEndsAtOtherCharacter", "values(:A,:B)", "values(?,?)", {"A", "B"}},
    {"DollarInName", "where X = :A$1", "where X = ?", {"A$1"}},
    {"SameNameTwice", "where A = :A or B = :A", "where A = ? or B = ?", {"A", "A"}},
    {"QuotedNameKeepsBlanksAndCase",
     "where A = :\"my Name\" + 1",
     "where A = ? + 1",
     {"\"my Name\""}},
    {"MarkInStringIsText", "where A = ':A' and B = :B", "where A = ':A' and B = ?", {"B"}},
    {"DoubledQuoteStaysDoubled",
     "where A = 'it''s :x' and B = :B",
     "where A = 'it''s :x' and B = ?",
     {"B"}},
    {"MarkInQuotedIdentifierIsText",
     "select \"a:b\" from T where C = :C",
     "select \"a:b\" from T where C = ?",
     {"C"}},
    {"MarkInBlockComment",
     "select /* :A ? */ B from T where C = :C",
     "select /* :A ? */ B from T where C = ?",
     {"C"}},
    {"MarkInLineComment",
     "select B -- where :A ?\nfrom T where C = :C",
     "select B -- where :A ?\nfrom T where C = ?",
     {"C"}},
    {"LineCommentAtEnd", "select B from T -- :A", "select B from T -- :A", {}},
    {"ParameterAtEnd", "where A = :A", "where A = ?", {"A"}},
    {"ExecuteBlockLocalsStay",
     "execute block (X integer = :X) returns (Y integer) as declare V integer; begin V = :X; "
     "Y = :V; suspend; end",
     "execute block (X integer = ?) returns (Y integer) as declare V integer; begin V = :X; "
     "Y = :V; suspend; end",
     {"X"}},
    {"ExecuteBlockAcrossLines",
     "EXECUTE\r\nBLOCK (P int = :P)\tAS\nbegin :P = 1; end",
     "EXECUTE\r\nBLOCK (P int = ?)\tAS\nbegin :P = 1; end",
     {"P"}},
    {"AsOutsideBlockConverts",
     "select A as B from T where C = :C",
     "select A as B from T where C = ?",
     {"C"}},
    {"BlockWordsInCommentDoNotCount",
     "/* execute block */ select A as B from T where C = :C",
     "/* execute block */ select A as B from T where C = ?",
     {"C"}},
};

void PrintTo(const ScanCase& c, std::ostream* os) {
    *os << c.name;
}

class Preprocess : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Preprocess, TurnsMarksIntoPlaceholders) {
    const ScanCase& c = GetParam();
    // With false, names are not generated, so a mark has to bring its own.
    const TPreprocessedSQL result = PreprocessSQL(QString::fromUtf8(c.sql), false);
    EXPECT_EQ(result.Text, QString::fromUtf8(c.text));
    EXPECT_EQ(result.Names, c.names);
}

INSTANTIATE_TEST_SUITE_P(Statements, Preprocess, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    const char* sql;
    const char* detail;
};

// "A = : and" fails because a blank follows the colon, where a name has to start. The other texts
// end inside a comment, a string or a quoted name.
const ErrorCase kErrorCases[] = {
    {"BareQuestionMark", "select * from T where A = ?", "Parameter name expected"},
    {"ColonWithoutName", "where A = : and B = 1", "Parameter name expected"},
    {"UnclosedComment", "select 1 /* :A", "EOF in comment detected"},
    {"UnclosedString", "where A = 'abc", "EOF in string detected"},
    {"UnclosedQuotedName", "where A = :\"abc", "EOF in string detected"},
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class PreprocessError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PreprocessError, RaisesParseError) {
    const ErrorCase& c = GetParam();
    try {
        PreprocessSQL(QString::fromUtf8(c.sql), false);
        FAIL() << "no error";
    } catch (const EIBClientError& e) {
        EXPECT_EQ(e.SQLCode(), ibeSQLParseError);
        // The general text comes first and the detail follows after an empty line.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("SQL Parse Error:\r\n\r\n") + QString::fromUtf8(c.detail));
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, PreprocessError, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counter moves on for generated names and not for named marks: the third placeholder is
// IBParam1, although it stands at index 2.
TEST(PreprocessNames, GeneratedNamesCountFromZero) {
    const TPreprocessedSQL result =
        PreprocessSQL(QStringLiteral("insert into T values (?, :A, ?)"), true);
    EXPECT_EQ(result.Text, QStringLiteral("insert into T values (?, ?, ?)"));
    EXPECT_EQ(result.Names, (QStringList{"IBParam0", "A", "IBParam1"}));
}

} // namespace
