// Record filters, sorting and searching in the memory dataset.

#include "Probe.h"

#include "base/stringlist.h"
#include "base/variants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Walks the dataset from the first record and so shows what the filter and the sort order let
// through. It leaves the cursor at the end, so a test that checks the current record must do so
// before calling it.
QList<int> VisibleIds(TDataSet& ds) {
    QList<int> ids;
    for (ds.First(); !ds.Eof(); ds.Next())
        ids.append(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
    return ids;
}

// The handler runs with the dataset in dsFilter state, where field reads refer to the record being
// judged and not to the current one. The expectation inside checks that state on each call.
TFilterRecordEvent EvenIds() {
    return [](TDataSet* ds, bool& accept) {
        EXPECT_EQ(ds->State(), dsFilter);
        accept = ds->FieldByName(QStringLiteral("ID"))->AsInteger() % 2 == 0;
    };
}

TEST(Filter, ShowsOnlyAcceptedRecordsAndComesBackWhenSwitchedOff) {
    ProbeTable t(6);
    t.Open();
    t.SetOnFilterRecord(EvenIds());
    EXPECT_EQ(t.RecordCount(), 6); // not filtered yet
    // Attaching the handler changes nothing until this switch. Then 1, 3 and 5 are hidden and the
    // cursor lands on 2, the first accepted record.
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 2); // at the first again
    EXPECT_EQ(VisibleIds(t), (QList<int>{2, 4, 6}));
    t.SetFiltered(false);
    EXPECT_EQ(VisibleIds(t), (QList<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Filter, ChangingTheHandlerOrRefreshingAppliesItAgain) {
    ProbeTable t(6);
    t.Open();
    int limit = 4;
    t.SetOnFilterRecord([&](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName(QStringLiteral("ID"))->AsInteger() <= limit;
    });
    t.SetFiltered(true);
    EXPECT_EQ(t.RecordCount(), 4);
    // The handler captures limit by reference, but the dataset cannot notice the change. Refresh
    // runs the filter again and the count falls from 4 to 2.
    limit = 2;
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 2);
    // A new handler on a filtered dataset is applied at once, without Refresh.
    t.SetOnFilterRecord(EvenIds());
    EXPECT_EQ(VisibleIds(t), (QList<int>{2, 4, 6}));
}

TEST(Filter, PostedRecordStaysVisibleUntilRefresh) {
    ProbeTable t(4);
    t.Open();
    t.SetOnFilterRecord(EvenIds());
    t.SetFiltered(true);
    // 7 is odd and would be refused, yet a posted record is not judged right away: the count is 3,
    // for 2, 4 and 7. Refresh hides it, and switching the filter off shows that it was kept.
    t.AppendRecord({7, QStringLiteral("odd")});
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 7);
    EXPECT_EQ(t.RecordCount(), 3);
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 2);
    t.SetFiltered(false);
    EXPECT_EQ(VisibleIds(t), (QList<int>{1, 2, 3, 4, 7}));
}

// The framework's filter list raises conversion errors from the handler: they must reach
// the caller, and the dataset must stay usable.
TEST(Filter, HandlerErrorsPropagate) {
    ProbeTable t(2);
    t.Open();
    t.SetOnFilterRecord([](TDataSet*, bool&) { throw EConvertError(QStringLiteral("bad")); });
    EXPECT_THROW(t.SetFiltered(true), EConvertError);
    // The failed switch is undone: Filtered stays false, the state returns from dsFilter to
    // dsBrowse and both records are still there.
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_EQ(t.RecordCount(), 2);
    // An empty handler removes the throwing one, so the following Refresh can succeed.
    t.SetOnFilterRecord({});
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 2);
}

// Rows (5 of them): ID, NAME, AMOUNT.
void Fill(TRxMemoryData& t) {
    // The rows are chosen for ties: "b"/"B" and "A"/"a" differ only in case, the amounts 2.0 and
    // 1.0 occur twice each, and one name is null.
    t.AppendRecord({1, QStringLiteral("b"), 2.0});
    t.AppendRecord({2, QStringLiteral("A"), 1.0});
    t.AppendRecord({3, QStringLiteral("a"), 2.0});
    t.AppendRecord({4, Null(), 5.0});
    t.AppendRecord({5, QStringLiteral("B"), 1.0});
}

// One row of the sort test. The flags in ascending belong to the fields by position; expected
// lists the IDs in the order they should appear.
struct SortCase {
    const char* name;
    const char* fields;
    QList<bool> ascending;
    bool caseInsensitive;
    QList<int> expected;
};

void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.name;
}

class Sorting : public ::testing::TestWithParam<SortCase> {};

TEST_P(Sorting, OrdersStablyWithADirectionPerField) {
    const SortCase& c = GetParam();
    ProbeTable t;
    t.Open();
    Fill(t);
    // The table starts in the order 1 to 5, so records that tie in the sort fields must come out
    // in ascending ID order.
    t.SortOnFields(QString::fromLatin1(c.fields), c.ascending, c.caseInsensitive);
    EXPECT_EQ(VisibleIds(t), c.expected);
}

// Descending turns the comparison round, not the finished list: in NameDescending 1 still precedes
// 5, and the null goes last. In NameThenAmountDescending the tie of 2 and 3 is broken by amount,
// 2.0 before 1.0, giving 3, 2. With a single false for AMOUNT;ID both fields descend, so 3
// precedes 1 and 5 precedes 2.
const SortCase kSorts[] = {
    // Nulls first; "A"/"a" and "b"/"B" tie without case and keep their order.
    {"NameInsensitive", "NAME", {true}, true, {4, 2, 3, 1, 5}},
    {"NameSensitive", "NAME", {true}, false, {4, 3, 2, 1, 5}}, // lower case first
    {"NameDescending", "NAME", {false}, true, {1, 5, 2, 3, 4}},
    {"NameThenAmountDescending", "NAME;AMOUNT", {true, false}, true, {4, 3, 2, 1, 5}},
    {"AmountThenIdDescending", "AMOUNT;ID", {true, false}, true, {5, 2, 3, 1, 4}},
    {"MissingFlagsTakeTheLast", "AMOUNT;ID", {false}, true, {4, 3, 1, 5, 2}},
};

INSTANTIATE_TEST_SUITE_P(MemoryData, Sorting, ::testing::ValuesIn(kSorts),
                         [](const auto& info) { return std::string(info.param.name); });

// Names sort as a Spanish reader expects: accented letters beside their base letter, "Ñ"
// between "N" and "O".
TEST(Sorting, TextsFollowSpanishOrder) {
    ProbeTable t;
    t.Open();
    // Plain code point order would put "Ñ", "Á" and the lower-case "avila" after "Zapata", so
    // these names tell the two orders apart.
    const QStringList names{QStringLiteral("Zapata"), QStringLiteral("Ñandú"),
                            QStringLiteral("Ávila"),  QStringLiteral("Ocampo"),
                            QStringLiteral("Nuñez"),  QStringLiteral("avila")};
    for (int i = 0; i < names.size(); ++i)
        t.AppendRecord({i + 1, names[i]});
    t.SortOnFields(QStringLiteral("NAME"));
    QStringList sorted;
    for (t.First(); !t.Eof(); t.Next())
        sorted.append(t.FieldByName(QStringLiteral("NAME"))->AsString());
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("avila"), QStringLiteral("Ávila"),
                                   QStringLiteral("Nuñez"), QStringLiteral("Ñandú"),
                                   QStringLiteral("Ocampo"), QStringLiteral("Zapata")}));
}

TEST(Sorting, KeepsTheCursorOnItsRecordAndRespectsTheFilter) {
    ProbeTable t;
    t.Open();
    Fill(t);
    // ID 3 is the middle one of five records, so it stays at number 3 whichever way ID is sorted.
    t.SetRecNo(3); // ID 3
    t.SortOnFields(QStringLiteral("ID"), true, true);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 3);
    EXPECT_EQ(t.RecNo(), 3);
    t.SetOnFilterRecord([](TDataSet* ds, bool& accept) {
        accept = ds->FieldByName(QStringLiteral("AMOUNT"))->AsFloat() < 3;
    });
    t.SetFiltered(true);
    // The filter hides ID 4, whose amount is 5.0. The rest sort by amount and then ID: 2 and 5
    // with 1.0, 1 and 3 with 2.0.
    t.SortOnFields(QStringLiteral("AMOUNT;ID"), QList<bool>{true, true});
    EXPECT_EQ(VisibleIds(t), (QList<int>{2, 5, 1, 3}));
    t.SetFiltered(false);
    // The hidden record took part in the sort too: it appears last, where its amount of 5.0
    // belongs.
    EXPECT_EQ(VisibleIds(t), (QList<int>{2, 5, 1, 3, 4}));
}

// Many records whose names share long beginnings (some longer than the sixteen key bytes
// a sort compares first) or differ only in case, accents or marks, with nulls and numbers of both
// signs (zero as 0 and -0): every sort gives what a stable sort of the rows by the pairwise
// comparison of the values gives.
TEST(Sorting, ManyRecordsMatchAStableSortByPairwiseComparison) {
    const QStringList stems{QStringLiteral("Nombre 1000"),
                            QStringLiteral("nombre 1000"),
                            QStringLiteral("Nómbre 1000"),
                            QStringLiteral("Nombre 100"),
                            QStringLiteral("Ñame"),
                            QStringLiteral("Name"),
                            QStringLiteral("name"),
                            QStringLiteral("Nombre\u0001 1000"),
                            QStringLiteral("Nombre completo d "),
                            QStringLiteral("Nombre completo D "),
                            QStringLiteral("Nombre completo d"),
                            QString()};
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(7);
    struct Row {
        int id;
        QVariant name;
        QVariant amount;
    };
    std::vector<Row> rows;
    ProbeTable t;
    t.Open();
    for (int id = 1; id <= 600; ++id) {
        // Picks one of the twelve stems. The null one stands for a null name; the others get a
        // digit from 0 to 2 appended, so that 600 rows hold many equal names.
        const QString& stem = stems[static_cast<qsizetype>(random() % stems.size())];
        const QVariant name =
            stem.isNull() ? Null() : QVariant(stem + QString::number(random() % 3));
        const double amounts[] = {-2.5, -0.0, 0.0, 1.0, 1e300, -1e-300};
        // About one amount in seven is null. The others mix signs, both zeros and very large and
        // very small magnitudes.
        const QVariant amount = random() % 7 == 0 ? Null() : QVariant(amounts[random() % 6]);
        // rows mirrors the table and is the source for the expected order.
        rows.push_back({id, name, amount});
        t.AppendRecord({id, name, amount});
    }
    // The reference comparison: nulls equal each other and precede any value, texts go through
    // CompareSpanishText, whose last argument asks for case sensitivity and is therefore negated,
    // and the rest compare as doubles. There -0.0 == 0.0 holds, so the two zeros tie.
    const auto compare = [](const QVariant& a, const QVariant& b, bool caseInsensitive) {
        if (VarIsClear(a) || VarIsClear(b))
            return VarIsClear(a) == VarIsClear(b) ? 0 : (VarIsClear(a) ? -1 : 1);
        if (VarIsStr(a))
            return CompareSpanishText(a.toString(), b.toString(), !caseInsensitive);
        const double x = a.toDouble(), y = b.toDouble();
        return x == y ? 0 : (x < y ? -1 : 1);
    };
    for (const bool caseInsensitive : {true, false})
        for (const QList<bool>& ascending :
             {QList<bool>{true, true}, QList<bool>{false, true}, QList<bool>{true, false}})
            for (const bool nameFirst : {true, false}) {
                // Each sort begins from the order the previous one left. The unique ID as last,
                // ascending field settles the remaining ties, so the result does not depend on
                // that earlier order.
                t.SortOnFields(nameFirst ? QStringLiteral("NAME;AMOUNT;ID")
                                         : QStringLiteral("AMOUNT;NAME;ID"),
                               QList<bool>{ascending[0], ascending[1], true}, caseInsensitive);
                std::vector<Row> expected = rows;
                std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
                    const int first = nameFirst ? compare(a.name, b.name, caseInsensitive)
                                                : compare(a.amount, b.amount, caseInsensitive);
                    // The direction is applied to the sign of the comparison, so nulls go last in
                    // a descending field. An equal first field hands over to the second.
                    if (first != 0)
                        return ascending[0] ? first < 0 : first > 0;
                    const int second = nameFirst ? compare(a.amount, b.amount, caseInsensitive)
                                                 : compare(a.name, b.name, caseInsensitive);
                    if (second != 0)
                        return ascending[1] ? second < 0 : second > 0;
                    return a.id < b.id;
                });
                QList<int> expectedIds;
                for (const Row& row : expected)
                    expectedIds.append(row.id);
                // Stops at the first combination that differs, and the message names its settings.
                // VisibleIds moves the cursor, which the next sort does not mind.
                ASSERT_EQ(VisibleIds(t), expectedIds)
                    << "case-insensitive " << caseInsensitive << ", name first " << nameFirst
                    << ", ascending " << ascending[0] << ascending[1];
            }
}

// One row of the search test. keys holds a single value or a list with one value per field.
struct LocateCase {
    const char* name;
    const char* fields;
    QVariant keys;
    TLocateOptions options;
    int expectedId; // 0: not found
};

void PrintTo(const LocateCase& c, std::ostream* os) {
    *os << c.name;
}

class Locating : public ::testing::TestWithParam<LocateCase> {};

TEST_P(Locating, FindsTheFirstMatchingRecord) {
    const LocateCase& c = GetParam();
    ProbeTable t;
    t.Open();
    Fill(t);
    // Starting on record 2 shows two things: matches before it, such as ID 1 for TwoFields, are
    // found, so the search begins at the top; and a failed search leaves the cursor on 2.
    t.SetRecNo(2);
    const bool found = t.Locate(QString::fromLatin1(c.fields), c.keys, c.options);
    EXPECT_EQ(found, c.expectedId != 0);
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), found ? c.expectedId : 2);
}

// Keys are compared by value and not by type: the text "5" finds the integer ID 5, and the integer
// 2 matches the amount 2.0. A text that is no number simply finds nothing in ID instead of raising
// an error.
const LocateCase kLocates[] = {
    {"Exact", "NAME", QStringLiteral("a"), {}, 3},
    {"CaseInsensitive", "NAME", QStringLiteral("a"), loCaseInsensitive, 2},
    {"Partial", "NAME", QStringLiteral(""), loPartialKey, 1},
    {"NumberAgainstText", "ID", QStringLiteral("5"), {}, 5},
    {"TwoFields", "NAME;AMOUNT", QVariantList{QStringLiteral("b"), 2}, {}, 1},
    // A single value for two fields compares the second with Null.
    {"SingleValueForTwoFields", "AMOUNT;NAME", 5, {}, 4},
    {"NullMatchesNullOnly", "NAME", Null(), {}, 4},
    {"Missing", "NAME", QStringLiteral("zz"), {}, 0},
    {"TextThatIsNoNumber", "ID", QStringLiteral("x"), {}, 0},
};

INSTANTIATE_TEST_SUITE_P(MemoryData, Locating, ::testing::ValuesIn(kLocates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Locating, LookupReadsValuesWithoutMovingAndScrollsOnceOnLocate) {
    ProbeTable t;
    t.Open();
    Fill(t);
    t.SetRecNo(2);
    int scrolls = 0;
    // Attached after SetRecNo, so that move is not counted.
    t.AfterScroll = [&](TDataSet*) { ++scrolls; };
    // With one result field Lookup gives the bare value, with several a list in the order asked
    // for, and Null when no record matches.
    EXPECT_EQ(t.Lookup(QStringLiteral("ID"), 5, QStringLiteral("NAME")).toString(),
              QStringLiteral("B"));
    EXPECT_EQ(t.Lookup(QStringLiteral("ID"), 1, QStringLiteral("NAME;AMOUNT")).toList(),
              (QVariantList{QStringLiteral("b"), 2.0}));
    EXPECT_TRUE(VarIsNull(t.Lookup(QStringLiteral("ID"), 9, QStringLiteral("NAME"))));
    EXPECT_EQ(t.RecNo(), 2);
    EXPECT_EQ(scrolls, 0);
    // Unlike Lookup, Locate moves the cursor, here from record 2 to ID 4, and reports it as one
    // scroll however many records it passes.
    EXPECT_TRUE(t.Locate(QStringLiteral("ID"), 4));
    EXPECT_EQ(scrolls, 1);
}

} // namespace
