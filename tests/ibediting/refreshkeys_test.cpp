/*
 * Checks, without a database, whether a cached record is selected by a set of key texts such as
 * ID=5;NOMBRE=Ana. Add collects the texts and refuses exact repeats, Prepare cuts them into
 * entries and looks up their columns, and Matches fetches the record's values through a callback
 * and compares them. Every entry of a list must hold, but one matching list is enough. A text
 * without a known column selects every record.
 */
#include "base/exception.h"
#include "fbaccess/IBRefreshKeys.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Select columns ID (1), NOMBRE (2), ALTA (3).
int ColumnOf(const QString& name) {
    static const QMap<QString, int> columns{{"ID", 1}, {"NOMBRE", 2}, {"ALTA", 3}};
    // Column numbers start at 1, so 0 is free to mean an unknown name.
    return columns.value(name, 0);
}

// One cached record: ID 5, NOMBRE "Ana", ALTA null.
QVariant RecordValue(int column) {
    switch (column) {
    case 1:
        return QVariant(5);
    case 2:
        return QVariant(QStringLiteral("Ana"));
    default:
        // Makes a variant whose isNull is true, standing for a null field.
        return QVariant::fromValue(nullptr);
    }
}

// Registers, prepares and compares in that order. An exception from Prepare or Matches passes
// through to the caller, which the raising cases below depend on.
bool Matches(const QStringList& texts) {
    TIBRefreshKeyLists lists;
    for (const QString& text : texts)
        lists.Add(text);
    lists.Prepare(ColumnOf);
    return lists.Matches(RecordValue);
}

TEST(RefreshKeyLists, RegistersEachTextOnce) {
    TIBRefreshKeyLists lists;
    EXPECT_TRUE(lists.Add("ID=5"));
    EXPECT_FALSE(lists.Add("ID=5"));
    EXPECT_TRUE(lists.Add("ID=5;NOMBRE=Ana"));
    EXPECT_TRUE(lists.Add("NOMBRE=ana")); // another key value, another row
    EXPECT_EQ(lists.Lists().size(), 3u);
    lists.Clear();
    EXPECT_TRUE(lists.IsEmpty());
}

TEST(RefreshKeyLists, SplitIntoEntriesWithTheirColumns) {
    TIBRefreshKeyLists lists;
    // The quotes keep the semicolon inside the value from ending the entry, and they are not part
    // of the value.
    lists.Add("ID=5;NOMBRE='Ana;Eva';OTRO=1");
    lists.Prepare(ColumnOf);
    ASSERT_EQ(lists.Lists().size(), 1u);
    const auto& entries = lists.Lists()[0].entries;
    ASSERT_EQ(entries.size(), 2u); // OTRO names no column
    EXPECT_EQ(entries[0].name, "ID");
    EXPECT_EQ(entries[0].value, "5");
    EXPECT_EQ(entries[0].column, 1);
    EXPECT_EQ(entries[1].value, "Ana;Eva");
    EXPECT_EQ(entries[1].column, 2);
}

struct MatchCase {
    const char* label;
    QStringList texts;
    bool matches;
};

// Makes GoogleTest name a failing case by its label.
void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.label;
}

class RefreshKeyMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RefreshKeyMatch, ComparesTheRecordsValues) {
    EXPECT_EQ(Matches(GetParam().texts), GetParam().matches);
}

// All cases run against ID 5, NOMBRE Ana and a null ALTA. ID=05 matches because the text is
// converted to an integer before it is compared, while ana does not equal Ana. An empty value as
// in NOMBRE= selects every record, so it matches even beside ID=6. A null field equals no text,
// and fails its whole list.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshKeyMatch,
    ::testing::Values(
        MatchCase{"equal integer key", {"ID=5"}, true}, MatchCase{"other key", {"ID=6"}, false},
        MatchCase{"all entries must hold", {"ID=5;NOMBRE=Eva"}, false},
        MatchCase{"both entries hold", {"ID=5;NOMBRE=Ana"}, true},
        MatchCase{"two entries for one field", {"ID=5;ID=6"}, false},
        MatchCase{"any list may match", {"ID=6", "NOMBRE=Ana"}, true},
        MatchCase{"text compares exactly", {"NOMBRE=ana"}, false},
        MatchCase{"null value matches no text", {"ALTA=2024-01-01"}, false},
        MatchCase{"empty text is every record", {""}, true},
        MatchCase{"unknown columns only: every record", {"OTRO=1"}, true},
        MatchCase{"empty value: every record", {"ID=6", "NOMBRE="}, true},
        MatchCase{"lists over different columns", {"NOMBRE=Eva", "ID=6", "ID=5;NOMBRE=Ana"}, true},
        MatchCase{"no list of any column holds", {"NOMBRE=Eva", "ID=6", "ID=5;NOMBRE=Eva"}, false},
        MatchCase{"entries in another order", {"NOMBRE=Ana;ID=5"}, true},
        MatchCase{"value converted to the column's type", {"ID=05"}, true},
        MatchCase{"null value beside a matching one", {"ID=5;ALTA=x"}, false}));

TEST(RefreshKeyLists, AListWithoutKnownColumnsReplacesAllByTheEmptyList) {
    TIBRefreshKeyLists lists;
    lists.Add("ID=6");
    lists.Add("OTRO=1");
    lists.Prepare(ColumnOf);
    // OTRO=1 has no known column and so selects every record, which makes ID=6 pointless. Prepare
    // leaves one list with an empty text in place of both.
    ASSERT_EQ(lists.Lists().size(), 1u);
    EXPECT_TRUE(lists.Lists()[0].text.isEmpty());
}

TEST(RefreshKeyLists, AValueThatCannotBeConvertedRaises) {
    TIBRefreshKeyLists lists;
    lists.Add("ID=cinco");
    // Prepare accepts the text: the conversion to the column's type waits until a record is
    // compared.
    lists.Prepare(ColumnOf);
    EXPECT_THROW(lists.Matches(RecordValue), Exception);
}

// The lists are tried in their order: a text that does not convert raises only when no
// earlier list matched and the entries before it hold.
struct RaiseCase {
    const char* label;
    QStringList texts;
    bool raises;
};

void PrintTo(const RaiseCase& c, std::ostream* os) {
    *os << c.label;
}

class RefreshKeyRaise : public ::testing::TestWithParam<RaiseCase> {};

// Both outcomes come from stopping early. With NOMBRE=Eva;ID=cinco the name already differs from
// Ana, so cinco is not converted; in the opposite order it is converted first and raises.
TEST_P(RefreshKeyRaise, RaisesOnlyWhereTheListsInOrderReachABadText) {
    if (GetParam().raises)
        EXPECT_THROW(Matches(GetParam().texts), Exception);
    else
        EXPECT_NO_THROW(Matches(GetParam().texts));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshKeyRaise,
    ::testing::Values(
        RaiseCase{"an earlier list matches", {"ID=5", "ID=cinco"}, false},
        RaiseCase{"the bad list comes first", {"ID=cinco", "ID=5"}, true},
        RaiseCase{"an earlier list of other columns matches", {"NOMBRE=Ana", "ID=cinco"}, false},
        RaiseCase{"an earlier entry fails", {"NOMBRE=Eva;ID=cinco"}, false},
        RaiseCase{"the bad entry comes first", {"ID=cinco;NOMBRE=Eva"}, true}));

TEST(RefreshKeyLists, AMalformedTextRaisesOnPrepare) {
    TIBRefreshKeyLists lists;
    lists.Add("NOMBRE='Ana");
    // The open quote is noticed when the text is cut into entries, so Add still takes it and
    // Prepare raises.
    EXPECT_THROW(lists.Prepare(ColumnOf), Exception);
}

} // namespace
