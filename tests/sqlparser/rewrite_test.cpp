/*
 * Tests how a parsed SELECT is cut into clauses and rebuilt with additions. The corpus cases run
 * the whole path: parse the statement, apply the additions in file order with SetPartValue, then
 * compare ModSql with the expected text. The other tests build small statements and look at single
 * parts, previous values, delimiters, token ranges and trace texts. Text that is no SELECT still
 * parses, but it has no SelectSql and refuses additions.
 */
#include "corpus.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

// --- The corpus (read by corpus.h) ------------------------------------------------------

using corpus::Addition;
using corpus::LoadCorpus;
using corpus::RewriteCase;

class RewriteCorpus : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteCorpus, RebuildsTheStatement) {
    const RewriteCase& c = GetParam();
    // Checked first, since a malformed case may hold half-read additions or no result at all.
    ASSERT_TRUE(c.fault.isEmpty()) << c.fault.toStdString();
    // Exactly one of the two must be given: with both or neither, the two isNull() answers are
    // equal and the case stops here.
    ASSERT_NE(c.expected.isNull(), c.error.isNull()) << "a case needs => or !!";
    std::unique_ptr<TVexParsedSQL> parsed;
    try {
        parsed = std::make_unique<TVexParsedSQL>(nullptr, c.statement);
    } catch (const EVexParser& e) {
        // Also catches an unwanted exception: a case with "=> " has a null error, which does not
        // equal the message thrown.
        EXPECT_EQ(e.Message(), c.error);
        return;
    }
    // Reached only when parsing succeeded, so a case that names an error has failed.
    ASSERT_TRUE(c.error.isNull()) << "expected the error " << c.error.toStdString();
    const bool rewritable = parsed->SelectSql() != nullptr;
    for (const Addition& a : c.additions) {
        QString old;
        // For a statement without a SELECT each addition must be refused, so the expected result
        // is false rather than true.
        EXPECT_EQ(parsed->SetPartValue(a.part, a.name, a.value, a.replace, &old), rewritable);
    }
    EXPECT_EQ(parsed->Modified(), rewritable && !c.additions.empty());
    EXPECT_EQ(parsed->ModSql(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Sql, RewriteCorpus, ::testing::ValuesIn(LoadCorpus()),
                         [](const auto& info) {
                             // gtest allows only letters, digits and underscores here and needs
                             // unique names. The line of the heading gives both, as in "line_12".
                             return "line_" + std::to_string(info.param.line);
                         });

// --- The tree ------------------------------------------------------------------------------

QString TextOf(const TVexParsedSQLBase* part) {
    // A missing clause becomes a readable mismatch instead of a null dereference.
    return part ? part->Sql() : QStringLiteral("<none>");
}

TEST(ParsedSelect, CutsTheClauses) {
    TVexParsedSQL parsed(nullptr, "with c as (select 1 x from rdb$database) select a, count(*) "
                                  "from t where b = 1 group by a having count(*) > 1 plan (t "
                                  "natural) union all select 1, 2 from u order by 1 rows 3");
    const TVexParsedSQLSelect* s = parsed.SelectSql();
    ASSERT_TRUE(s);
    EXPECT_EQ(parsed.SqlObject(), s);
    EXPECT_EQ(TextOf(s->CTE()), "with c as (select 1 x from rdb$database)");
    EXPECT_EQ(TextOf(s->Select()), "select a, count(*)");
    EXPECT_EQ(TextOf(s->From()), "from t");
    EXPECT_EQ(TextOf(s->Where()), "where b = 1");
    EXPECT_EQ(TextOf(s->GroupBy()), "group by a");
    EXPECT_EQ(TextOf(s->Having()), "having count(*) > 1");
    EXPECT_EQ(TextOf(s->Plan()), "plan (t natural)");
    EXPECT_EQ(TextOf(s->OrderBy()), "order by 1");
    EXPECT_EQ(TextOf(s->Rows()), "rows 3");
    // The first SELECT is the statement itself and is not counted, so two SELECTs joined by UNION
    // give 1 and the second is Union(0).
    ASSERT_EQ(s->UnionCount(), 1);
    const TVexParsedSQLSelect* member = s->Union(0);
    EXPECT_EQ(member->Sql(), "union all select 1, 2 from u");
    EXPECT_TRUE(member->UnionSelect());
    EXPECT_TRUE(member->UnionAll());
    EXPECT_EQ(TextOf(member->From()), "from u");
    EXPECT_EQ(member->OrderBy(), nullptr); // the ORDER BY belongs to the whole statement
    EXPECT_FALSE(s->UnionSelect());
    // -1 stands for a FIRST or SKIP that the text does not have; "rows 3" does not set them.
    EXPECT_EQ(s->First, -1);
    EXPECT_EQ(s->Skip, -1);
    EXPECT_FALSE(parsed.Modified());
    EXPECT_THROW(s->Union(1), EVexParser);
}

TEST(ParsedSelect, UnionDistinctIsNotAll) {
    TVexParsedSQL parsed(nullptr, "select a from t union distinct select a from u");
    const TVexParsedSQLSelect* member = parsed.SelectSql()->Union(0);
    EXPECT_TRUE(member->UnionSelect());
    EXPECT_FALSE(member->UnionAll());
    EXPECT_EQ(TextOf(member->Select()), "select a");
}

TEST(ParsedSql, StatementsThatAreNotSelectsTakeNothing) {
    // Null text, blanks, another statement, and the word SELECT inside a string or a quoted name:
    // none of these makes a SELECT.
    for (const QString& text :
         {QString(), QStringLiteral("  "), QStringLiteral("delete from t"),
          QStringLiteral("'select' a from t"), QStringLiteral("\"SELECT\" a from t")}) {
        TVexParsedSQL parsed(nullptr, text);
        EXPECT_EQ(parsed.SelectSql(), nullptr) << text.toStdString();
        // Filled beforehand to show that a refused call clears it too.
        QString old = "x";
        EXPECT_FALSE(parsed.SetPartValue(0, "USR", "a = 1", false, &old));
        EXPECT_EQ(old, "");
        EXPECT_FALSE(parsed.Modified());
        EXPECT_EQ(parsed.ModSql(), text);
    }
}

TEST(ParsedSql, SetPartValueReportsThePreviousValue) {
    TVexParsedSQL parsed(nullptr, "select a from t");
    QString old = "x";
    EXPECT_TRUE(parsed.SetPartValue(0, "USR", "a = 1", false, &old));
    EXPECT_EQ(old, "");
    EXPECT_TRUE(parsed.SetPartValue(0, "USR", "a = 2", false, &old));
    EXPECT_EQ(old, "a = 1");
    EXPECT_TRUE(parsed.SetPartValue(0, "USR", "a = 3", true, &old));
    EXPECT_EQ(old, "a = 2");
    // Undoing a change sets the old value back, without replace, from the same variable.
    EXPECT_TRUE(parsed.SetPartValue(0, "USR", old, false, &old));
    EXPECT_EQ(old, "a = 3");
    EXPECT_EQ(parsed.ModSql(), "select a from t WHERE (a = 2)");
    // Only parts 0 and 1 take additions; 2 is refused and old is cleared.
    EXPECT_FALSE(parsed.SetPartValue(2, "USR", "x", false, &old));
    EXPECT_EQ(old, "");

    // The statement has no WHERE, yet the part exists to hold the addition. Its empty Sql and a
    // TokenFrom of -1 show that no tokens stand behind it.
    const TVexParsedSQLWhere* where = parsed.SelectSql()->Where();
    ASSERT_TRUE(where);
    EXPECT_EQ(where->Sql(), "");
    EXPECT_EQ(where->TokenFrom(), -1);
    EXPECT_EQ(where->FindPartList(0), where->GetPartList(0));
    EXPECT_EQ(where->GetPartList(0)->Strings(0), "USR=a = 2");
    EXPECT_NE(where->GetPartList(0)->Objects(0), nullptr); // the replace mark stays
    EXPECT_EQ(where->GetPartList(2), nullptr);
}

TEST(ParsedSql, AnEmptyAdditionStillCountsAsAModification) {
    TVexParsedSQL parsed(nullptr, "select a\n  from t  ");
    // The previous value may be left unasked by passing null.
    EXPECT_TRUE(parsed.SetPartValue(1, "USR", "", false, nullptr));
    EXPECT_TRUE(parsed.Modified());
    // Rebuilding joins the clauses with the delimiter, so the line break with its indent becomes
    // one space and the trailing blanks go.
    EXPECT_EQ(parsed.ModSql(), "select a from t");
}

TEST(ParsedSql, DelimiterComesFromTheOwnerPart) {
    TVexParsedSQLBase root;
    root.SetDelimiter("\n");
    TVexParsedSQLSelect select(&root);
    EXPECT_EQ(select.Delimiter(), "\n");
    QObject plainOwner;
    // An owner that is not a parsed part has no delimiter to pass on, so the default space is
    // used.
    EXPECT_EQ(TVexParsedSQLBase(&plainOwner).Delimiter(), " ");
}

TEST(ParsedSql, CuttingNeedsAListAndARange) {
    // Two tokens, so the valid indexes are 0 and 1, and a range includes both of its ends.
    const auto list = SqlTokens("a b");
    EXPECT_EQ(ErrorOf<EVexParser>([] { TVexParsedSQLBase(nullptr, nullptr, 0, 0); }),
              "TVexParsedSQLBase.Create critical error: aTokenList unassigned.");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { TVexParsedSQLBase(nullptr, list.get(), -1, 1); }),
              "TVexParsedSQLBase.Create critical error: aTokenFrom(-1) or aTokenTo(1) out of "
              "range.");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { TVexParsedSQLBase(nullptr, list.get(), 0, 2); }),
              "TVexParsedSQLBase.Create critical error: aTokenFrom(0) or aTokenTo(2) out of "
              "range.");
    // Other bad ranges fail where the text is cut.
    EXPECT_EQ(ErrorOf<EVexParser>([&] { TVexParsedSQLBase(nullptr, list.get(), 2, 1); }),
              "TVexTokenList.SubString(2,1): list index out of bounds!");
    // A start one past the end is an empty cut as long as the start is a valid index: 1,0 gives
    // "", whereas 2,1 above fails because there is no token 2.
    EXPECT_EQ(TVexParsedSQLBase(nullptr, list.get(), 1, 0).Sql(), "");
}

TEST(ParsedSql, AssignSharesTheTokensAndCopiesTheAdditions) {
    TVexParsedSQL parsed(nullptr, "select a from t where x = 1");
    parsed.SetPartValue(0, "USR", "c = 2", true, nullptr);
    const TVexParsedSQLWhere* where = parsed.SelectSql()->Where();
    TVexParsedSQLWhere copy;
    copy.Assign(*where);
    // Compares pointers: both parts refer to the same token list, which therefore has to outlive
    // the copy's use of it.
    EXPECT_EQ(copy.TokenList(), where->TokenList());
    EXPECT_EQ(copy.TokenFrom(), where->TokenFrom());
    EXPECT_EQ(copy.ModSql(), "WHERE (c = 2)"); // the mark came along
}

TEST(ParsedSql, TraceStrings) {
    TVexParsedSQL parsed(nullptr, "select a from t");
    const TVexParsedSQLTabs* from = parsed.SelectSql()->From();
    EXPECT_EQ(from->TraceString(), "TVexParsedSQLTabs: from t");
    parsed.setObjectName("Parsed");
    // Only the beginning is compared; what the token list writes after its parenthesis is left
    // open.
    EXPECT_TRUE(parsed.TraceString().startsWith(
        "Parsed[TVexParsedSQL]: select a from t\r\nTokenList: TVexTokenList("));
}

} // namespace
