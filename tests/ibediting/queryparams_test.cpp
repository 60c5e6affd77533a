/*
 * Checks, without a database, how a query's text is split and its parameters are read.
 * SplitExecuteBlock cuts an EXECUTE BLOCK after its header: the head gets an empty BEGIN END and
 * the body keeps the original text, while other statements come back whole as the head.
 * ReadQueryParams returns the text with a ? for each parameter it reads and updates the list it is
 * given, keeping the values of names that remain.
 */
#include "fbaccess/IBQueryParams.h"
#include "platform/dataset/TParams.h"

#include <gtest/gtest.h>

namespace {

const QString kBlock = QStringLiteral("EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS\n"
                                      "DECLARE V INTEGER;\nBEGIN V = :X; Y = :V; SUSPEND; END");

QStringList Names(const TParams& params) {
    QStringList names;
    for (int i = 0; i < params.Count(); ++i)
        names << params.Items(i)->Name();
    return names;
}

struct SplitCase {
    const char* label;
    QString text;
    QString head;
    QString body;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the bytes of
// the struct.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.label;
}

class ExecuteBlockSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ExecuteBlockSplit, CutsAtTheAsOfTheHeader) {
    const TExecuteBlockSplit split = SplitExecuteBlock(GetParam().text);
    EXPECT_EQ(split.head, GetParam().head);
    EXPECT_EQ(split.body, GetParam().body);
}

// The cut needs AS as a whole word followed by a blank, outside comments and quoted texts. That
// blank stays in the head, with CR LF counting as one, so "EXECUTE BLOCK AS\r\n" is followed
// directly by the added BEGIN END. When nothing follows AS, the text is not split and the body is
// empty.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExecuteBlockSplit,
    ::testing::Values(
        SplitCase{"select", "select a as b from t where c = :c",
                  "select a as b from t where c = :c", ""},
        SplitCase{"block with header", kBlock,
                  "EXECUTE BLOCK (X INTEGER = :X) RETURNS (Y INTEGER) AS\nBEGIN END",
                  "DECLARE V INTEGER;\nBEGIN V = :X; Y = :V; SUSPEND; END"},
        SplitCase{"lower case, no header", "execute  block as begin end",
                  "execute  block as BEGIN END", "begin end"},
        SplitCase{"CR LF after AS is one blank", "EXECUTE BLOCK AS\r\nBEGIN END",
                  "EXECUTE BLOCK AS\r\nBEGIN END", "BEGIN END"},
        SplitCase{"AS in a comment or a text is no word",
                  "EXECUTE BLOCK (S VARCHAR(9) = 'A AS B' /* AS */ -- AS\n) AS BEGIN END",
                  "EXECUTE BLOCK (S VARCHAR(9) = 'A AS B' /* AS */ -- AS\n) AS BEGIN END",
                  "BEGIN END"},
        SplitCase{"AS at the very end ends no word", "EXECUTE BLOCK AS", "EXECUTE BLOCK AS", ""},
        SplitCase{"procedure call", "EXECUTE PROCEDURE P AS X", "EXECUTE PROCEDURE P AS X", ""}));

TEST(QueryParams, ExecuteBlockTakesOnlyTheHeadersParameters) {
    TParams params;
    const QString parsed = ReadQueryParams(kBlock, params);
    EXPECT_EQ(Names(params), QStringList{"X"});
    // Only the header's :X becomes a ?. The body's :X and :V must stay as they are, because the
    // server resolves them as variables.
    EXPECT_EQ(parsed, "EXECUTE BLOCK (X INTEGER = ?) RETURNS (Y INTEGER) AS\n"
                      "DECLARE V INTEGER;\nBEGIN V = :X; Y = :V; SUSPEND; END");
}

TEST(QueryParams, ANewTextKeepsTheValuesOfSameNamedParameters) {
    TParams params;
    ReadQueryParams("select * from t where a = :A and b = :B", params);
    params.ParamByName("A")->SetAsInteger(7);
    params.ParamByName("B")->SetAsString("x");

    // The new a matches the old A in spite of its case and takes over the 7, but the list shows
    // the new spelling. B goes with its value, and C starts null and unbound.
    const QString parsed = ReadQueryParams("select * from t where a = :a or c = :C", params);
    EXPECT_EQ(parsed, "select * from t where a = ? or c = ?");
    EXPECT_EQ(Names(params), (QStringList{"a", "C"}));
    EXPECT_EQ(params.Items(0)->AsInteger(), 7);
    EXPECT_TRUE(params.Items(0)->Bound());
    EXPECT_TRUE(params.Items(1)->IsNull());
    EXPECT_FALSE(params.Items(1)->Bound());
}

} // namespace
