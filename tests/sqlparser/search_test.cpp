/*
 * Tests searches for one or more token sequences in a tokenized text. FindTokenSeq looks for a
 * single sequence and returns its first token, while FindTokens runs a whole search list in one
 * walk and stores the finds in its entries. The arguments after the sequence narrow the walk:
 * nesting levels, attribute bits, start index, direction and an optional last index. Results are
 * compared as token indexes, so the numbers below follow from counting tokens from 0.
 */
#include "support.h"

#include <gtest/gtest.h>

namespace {

// Asks for tokens at parenthesis depth 0, outside any group. An empty level list accepts any
// depth.
const TVexLevels kTop = {{QStringLiteral("("), 0}};

int IndexOf(const TVexToken* token) {
    return token ? token->Index() : -1;
}

TEST(FindTokens, SequencesMustBeAdjacent) {
    auto list = SqlTokens("select a from t group by a");
    EXPECT_EQ(IndexOf(list->FindTokenSeq("GROUP,BY", {}, 0, 0, false)), 4);
    list = SqlTokens("select a from t group /* c */ by a");
    // The comment is a token of its own between GROUP and BY, so the two are no longer neighbours.
    EXPECT_EQ(IndexOf(list->FindTokenSeq("GROUP,BY", {}, 0, 0, false)), -1);
    list = SqlTokens("select a from t group");
    EXPECT_EQ(IndexOf(list->FindTokenSeq("GROUP,BY", {}, 0, 0, false)), -1);
}

TEST(FindTokens, LevelsSkipParenthesisedGroups) {
    const auto list = SqlTokens("select (select x from u), extract(year from d) from t");
    // indexes: 0 SELECT 1 ( 2 SELECT 3 X 4 FROM 5 U 6 ) 7 , 8 EXTRACT 9 ( 10 YEAR 11 FROM
    //          12 D 13 ) 14 FROM 15 T
    EXPECT_EQ(IndexOf(list->FindTokenSeq("FROM", kTop, 0, 0, false)), 14);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("FROM", {}, 0, 0, false)), 4);
    // With true the walk goes backwards from index 15. At depth 0 it passes over the group and
    // finds the outer SELECT; at any depth, on the next line, it meets the inner one at 2 first.
    EXPECT_EQ(IndexOf(list->FindTokenSeq("SELECT", kTop, 0, 15, true)), 0);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("SELECT", {}, 0, 15, true)), 2);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("FROM", {{"(", 1}}, 0, 0, false)), 4);
}

TEST(FindTokens, MaskKeepsLiteralsOut) {
    const auto list = SqlTokens("select 'FROM', \"FROM\" from t order \"BY\" x");
    // Without a mask only the text counts, so the string 'FROM' at index 1 matches. Asking for
    // reserved words skips it and the quoted name at 3.
    EXPECT_EQ(IndexOf(list->FindTokenSeq("FROM", {}, 0, 0, false)), 1);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("FROM", {}, taReservedWord, 0, false)), 4);
    // Every token of the sequence must carry the bits.
    EXPECT_EQ(IndexOf(list->FindTokenSeq("ORDER,BY", {}, 0, 0, false)), 6);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("ORDER,BY", {}, taReservedWord, 0, false)), -1);
}

TEST(FindTokens, SortedSearchesDropEarlierClauses) {
    const auto list = SqlTokens("where x from y union a union b");
    TVexTokenSearchList sorted;
    sorted.Sorted = true;
    sorted.Add("FROM", false);
    sorted.Add("WHERE", false);
    sorted.Add("UNION", true);
    EXPECT_EQ(IndexOf(list->FindTokens(sorted, {}, 0, 0, false)), 0);
    // When sorted, the list gives the order in which clauses may appear. WHERE is found at 0, so
    // the FROM at 2, listed before it, is no longer accepted. UNION asks for every find and keeps
    // both 4 and 6.
    EXPECT_EQ(sorted.TraceString(), "FROM[FIRST],WHERE[FIRST]:[0],UNION[ALL]:[4,6]");

    TVexTokenSearchList unsorted;
    unsorted.Add("FROM", false);
    unsorted.Add("WHERE", false);
    unsorted.Add("UNION", false);
    // The result is the earliest find in the text, 0 for WHERE, not the find of the first search
    // in the list.
    EXPECT_EQ(IndexOf(list->FindTokens(unsorted, {}, 0, 0, false)), 0);
    EXPECT_EQ(unsorted.TraceString(), "FROM[FIRST]:[2],WHERE[FIRST]:[0],UNION[FIRST]:[4]");
}

TEST(FindTokens, SearchesWithTheSameFirstTokenAreAllTried) {
    const auto list = SqlTokens("order by a order x");
    TVexTokenSearchList searches;
    searches.Add("ORDER,X", false);
    searches.Add("ORDER,BY", false);
    searches.Add("", false); // left out
    EXPECT_EQ(IndexOf(list->FindTokens(searches, {}, 0, 0, false)), 0);
    // ORDER at index 0 fails for "ORDER,X" but fits "ORDER,BY"; the first search goes on and gets
    // its match at 3.
    EXPECT_EQ(searches.GetSearch(0).TokensFound(), std::vector<TVexToken*>{(*list)[3]});
    EXPECT_EQ(searches.GetSearch(1).TokensFound(), std::vector<TVexToken*>{(*list)[0]});
}

TEST(FindTokens, LimitEndsTheWalkAndTheSequence) {
    const auto list = SqlTokens("a order by b order by c");
    // The limit is the last index that may be used. ORDER at 4 is within it but its BY at 5 is
    // not, so there is no match. With limit 2, two lines below, a BY exactly on the limit still
    // counts.
    EXPECT_EQ(IndexOf(list->FindTokenSeq("ORDER,BY", {}, 0, 2, false, 4)), -1);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("ORDER,BY", {}, 0, 0, false, 1)), -1);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("ORDER,BY", {}, 0, 0, false, 2)), 1);
    EXPECT_EQ(IndexOf(list->FindTokenSeq("A", {}, 0, 99, true)), 0); // start past the end
}

// A walk at the asked level jumps over groups to their partner; a partner that lies behind
// (however the tokens were linked) never sends it back.
TEST(FindTokens, AlwaysMovesOn) {
    const auto list = SqlTokens("(x) y (z)");
    TVexToken* open = (*list)[0];
    TVexToken* close = (*list)[2];
    // Following this link would lead from 2 back to 0 and round again without end; Y at 3 is
    // reached only if the walk steps forward.
    close->SetCloseToken(open); // a close token whose "close partner" lies before it
    EXPECT_EQ(IndexOf(list->FindTokenSeq("Y", kTop, 0, 0, false)), 3);
    TVexToken* lastOpen = (*list)[4];
    // The mirror case for the backward walk: from 4 the link points to 6, which has already been
    // passed.
    lastOpen->SetOpenToken((*list)[6]); // an open token whose "open partner" lies after it
    EXPECT_EQ(IndexOf(list->FindTokenSeq("Y", kTop, 0, 6, true)), 3);
}

TEST(TokenSearches, IndexErrors) {
    TVexTokenSearchList searches;
    searches.Add("A", false);
    EXPECT_EQ(ErrorOf<EVexParser>([&] { searches.GetSearch(1); }),
              "TVexTokenSearchList.GetSearch: index out of bounds (1).");
    EXPECT_EQ(ErrorOf<EVexParser>([&] { searches.SetSearch(-1, nullptr); }),
              "TVexTokenSearchList.GetSearch: index out of bounds (-1).");
    // The entry exists but no search has run, so it has no finds and even index 0 is out of
    // bounds.
    EXPECT_EQ(ErrorOf<EVexParser>([&] { searches.GetSearch(0).GetTokenFound(0); }),
              "TVexTokenSearch.GetTokenFound: index out of bounds (0).");
}

TEST(TokenSearches, AssignTakesTheSequenceNotTheFinds) {
    const auto list = SqlTokens("a b");
    TVexTokenSearch found("A", true);
    found.AddFound((*list)[0]);
    TVexTokenSearch copy("X", false);
    copy.Assign(found);
    EXPECT_EQ(copy.Tokens(), QStringList({"A"}));
    EXPECT_TRUE(copy.SearchAll());
    // Finds are pointers to tokens of one particular list, so the copy starts without any and can
    // be used on another text.
    EXPECT_EQ(copy.FoundCount(), 0);
}

} // namespace
