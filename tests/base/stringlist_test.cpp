/*
 * Checks TStringList: its Spanish ordering and searches, duplicate rules, name and value pairs,
 * text forms, object ownership and change events. Sorted lists are the main concern, since
 * bisection finds a string only while the stored order agrees with the comparison. Many tests
 * therefore fill one list string by string as a reference and require the faster ways of filling
 * to leave the same content and raise the same error. The order of set-up calls matters, because
 * the case, sorting and duplicate settings act on the strings added after them.
 */
#include "base/exception.h"
#include "base/stringlist.h"
#include "tests/support/errors.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

QStringList Items(const TStringList& list) {
    return list.ToQStringList();
}

// One Add per string, the reference for bulk filling. If an Add raises, the strings before it stay
// in the list.
void Fill(TStringList& list, const QStringList& strings) {
    for (const QString& s : strings)
        list.Add(s);
}

// --- Order and search ---

struct OrderCase {
    // Becomes the last part of the test's name, so it may hold just letters, digits and
    // underscores.
    const char* name;
    bool caseSensitive;
    QStringList input;
    QStringList expected;
};

class SpanishOrder : public ::testing::TestWithParam<OrderCase> {};

// Builds the same order in two ways: by placing strings on insertion into a sorted list, and by
// sorting a list that was filled as it came.
TEST_P(SpanishOrder, SortedInsertAndSortAgree) {
    const OrderCase& c = GetParam();
    TStringList inserted;
    inserted.SetCaseSensitive(c.caseSensitive);
    inserted.SetSorted(true);
    Fill(inserted, c.input);
    EXPECT_EQ(Items(inserted), c.expected);

    TStringList sortedLater;
    sortedLater.SetCaseSensitive(c.caseSensitive);
    Fill(sortedLater, c.input);
    // Sort() orders the strings once, without the list having been marked as sorted.
    sortedLater.Sort();
    EXPECT_EQ(Items(sortedLater), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Collation, SpanishOrder,
    ::testing::Values(
        // ñ is a letter of its own between n and o; accents count, case does not.
        OrderCase{"insensitive",
                  false,
                  {"o", "ñ", "n", "á", "b", "A", "Zeta", "zapato"},
                  {"A", "á", "b", "n", "ñ", "o", "zapato", "Zeta"}},
        // Lower case before upper case among otherwise equal strings.
        OrderCase{"sensitive", true, {"B", "a", "b", "A", "á"}, {"a", "A", "á", "b", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every distinct string must stay findable: the comparison has to be a total order that
// calls two strings equal only when the list holds them for the same. Collation alone
// ignores control characters and equates composed and decomposed accents.
TEST(StringListSearch, BisectionFindsEveryStringOfATrickyAlphabet) {
    // Ten pieces give 100 two-piece words. The accented e is there both as one character and as a
    // letter with a combining accent: they look alike but are distinct strings.
    const QStringList alphabet = {
        QStringLiteral("a"),       QStringLiteral("A"), QStringLiteral("á"), QStringLiteral("\x01"),
        QStringLiteral("e\u0301"), QStringLiteral("é"), QStringLiteral("ñ"), QStringLiteral("n"),
        QStringLiteral(" "),       QStringLiteral("-")};
    QStringList words;
    for (const QString& x : alphabet)
        for (const QString& y : alphabet)
            words << x + y;
    // A fixed seed keeps the order the same from run to run, so a failure can be repeated.
    std::shuffle(words.begin(), words.end(), std::mt19937(7));

    TStringList sensitive;
    sensitive.SetCaseSensitive(true);
    sensitive.SetSorted(true);
    // Turns the list into a detector: Add raises as soon as two of the words compare equal.
    sensitive.SetDuplicates(TDuplicates::dupError);
    ASSERT_NO_THROW(Fill(sensitive, words)); // no two distinct strings compare equal
    // Getting back the very index asked about shows that bisection does not stop at a neighbour
    // taken for equal.
    for (int i = 0; i < sensitive.Count(); ++i)
        ASSERT_EQ(sensitive.IndexOf(sensitive[i]), i) << sensitive[i].toStdString();

    // No duplicate rule is set, so by default a sorted list drops the words that differ just in
    // case.
    TStringList insensitive;
    insensitive.SetSorted(true);
    Fill(insensitive, words);
    // An independent count of what should remain, made with Qt's case folding: "aa", "aA", "Aa"
    // and "AA" fold into one.
    QStringList folded;
    for (const QString& w : words)
        folded << w.toCaseFolded();
    folded.removeDuplicates();
    EXPECT_EQ(insensitive.Count(), folded.size());
    for (const QString& w : words)
        ASSERT_GE(insensitive.IndexOf(w.toUpper()), 0) << w.toStdString();
}

// Sorted lists compare the first bytes of each string's collation key before the strings:
// strings that differ only past that head (long shared beginnings), or inside it by case,
// accent, ñ or a control character, must land where the comparison puts them, however the
// list is filled, and after its case rule changes.
TEST(StringListSearch, EveryWayOfFillingOrdersAsTheComparison) {
    const QStringList endings = {QStringLiteral("a"),       QStringLiteral("A"),
                                 QStringLiteral("á"),       QStringLiteral("\x01b"),
                                 QStringLiteral("ñ"),       QStringLiteral("n"),
                                 QStringLiteral("e\u0301"), QStringLiteral("é "),
                                 QStringLiteral("10"),      QStringLiteral("9")};
    // Four beginnings with 100 endings make 400 words. The two long ones differ in the case of the
    // first letter and in one accent.
    const QStringList beginnings = {QString(), QStringLiteral("Ñ"),
                                    QStringLiteral("Cliente de la factura número 0000 "),
                                    QStringLiteral("cliente de la factura numero 0000 ")};
    QStringList words;
    for (const QString& b : beginnings)
        for (const QString& x : endings)
            for (const QString& y : endings)
                words << b + x + y;
    std::shuffle(words.begin(), words.end(), std::mt19937(11));

    // Checks the count, then each neighbouring pair, then that each word can be found. An ASSERT
    // inside a lambda leaves just the lambda, so the test itself goes on.
    auto expectOrdered = [&](const TStringList& list, bool caseSensitive) {
        ASSERT_EQ(list.Count(), words.size());
        for (int i = 1; i < list.Count(); ++i)
            ASSERT_LE(CompareSpanishText(list[i - 1], list[i], caseSensitive), 0)
                << list[i - 1].toStdString() << " / " << list[i].toStdString();
        for (const QString& w : words) {
            const int at = list.IndexOf(w);
            ASSERT_GE(at, 0) << w.toStdString();
            // Compared by the list's own rule, not by identity: without case sensitivity the
            // search may stop at another string that counts as equal.
            ASSERT_EQ(CompareSpanishText(list[at], w, caseSensitive), 0) << w.toStdString();
        }
    };
    for (const bool caseSensitive : {false, true}) {
        SCOPED_TRACE(caseSensitive ? "sensitive" : "insensitive");
        auto sortedList = [&] {
            auto list = std::make_unique<TStringList>();
            list->SetCaseSensitive(caseSensitive);
            // Accepting duplicates keeps the 400 words in place, so that the count can be checked
            // under both case rules.
            list->SetDuplicates(TDuplicates::dupAccept);
            list->SetSorted(true);
            return list;
        };
        const auto added = sortedList();
        Fill(*added, words);
        expectOrdered(*added, caseSensitive);
        const auto text = sortedList();
        text->SetText(words.join(QStringLiteral("\r\n")));
        expectOrdered(*text, caseSensitive);
        EXPECT_EQ(Items(*text), Items(*added));

        TStringList sortedLater;
        sortedLater.SetCaseSensitive(caseSensitive);
        sortedLater.SetDuplicates(TDuplicates::dupAccept);
        sortedLater.AddStrings(words);
        // Here the strings are already in the list, so turning sorting on has to order them.
        sortedLater.SetSorted(true);
        expectOrdered(sortedLater, caseSensitive);
        // Changing the case rule of a sorted list must sort it again, or later searches would
        // follow an order that no longer holds.
        sortedLater.SetCaseSensitive(!caseSensitive);
        expectOrdered(sortedLater, !caseSensitive);
    }
}

TEST(StringListSearch, IndexOfAndFindOnSortedAndUnsortedLists) {
    // The same answers are wanted from a list in order of arrival and from one searched by
    // bisection.
    for (bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted" : "unsorted");
        TStringList list;
        Fill(list, {"pera", "Manzana", "limón", "ñandú"});
        list.SetSorted(sorted);
        // The position differs between the two runs, so the two spellings are compared with each
        // other and not with a number.
        EXPECT_EQ(list.IndexOf(QStringLiteral("MANZANA")), list.IndexOf(QStringLiteral("manzana")));
        EXPECT_GE(list.IndexOf(QStringLiteral("LIMÓN")), 0);
        EXPECT_EQ(list.IndexOf(QStringLiteral("limon")), -1); // the accent counts
        EXPECT_EQ(list.IndexOf(QStringLiteral("uva")), -1);
        // The list holds "Manzana", so under the strict rule the lower-case spelling is no longer
        // found.
        list.SetCaseSensitive(true);
        EXPECT_EQ(list.IndexOf(QStringLiteral("manzana")), -1);
    }

    TStringList sorted;
    sorted.SetSorted(true);
    Fill(sorted, {"b", "d", "f"});
    int index = -1;
    // Find reports through the pointer either where the string is or, when it returns false, where
    // it would be inserted.
    EXPECT_TRUE(sorted.Find(QStringLiteral("D"), &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(sorted.Find(QStringLiteral("e"), &index));
    EXPECT_EQ(index, 2); // where it would go
}

TEST(StringListSearch, DuplicatePolicies) {
    TStringList list;
    list.SetSorted(true);
    Fill(list, {"uno", "dos"});

    list.SetDuplicates(TDuplicates::dupIgnore);
    // An ignored Add returns the index of the string already there, "uno", and not -1.
    EXPECT_EQ(list.Add(QStringLiteral("UNO")), list.IndexOf(QStringLiteral("uno")));
    EXPECT_EQ(list.Count(), 2);

    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Add(QStringLiteral("dos")); }),
              QStringLiteral("String list does not allow duplicates"));
    EXPECT_EQ(list.Count(), 2);
    list.Add(QStringLiteral("dós")); // another string: the accent counts
    EXPECT_EQ(list.Count(), 3);

    list.SetDuplicates(TDuplicates::dupAccept);
    list.Add(QStringLiteral("uno"));
    EXPECT_EQ(Items(list), QStringList({"dos", "dós", "uno", "uno"}));

    TStringList unsorted; // duplicates are looked for only in sorted lists
    unsorted.SetDuplicates(TDuplicates::dupError);
    Fill(unsorted, {"x", "x"});
    EXPECT_EQ(unsorted.Count(), 2);
}

// --- Errors and reordering ---

// Filling a sorted list in one go (SetText, AddStrings, Assign) sorts once; what it leaves
// must be what one Add per line leaves, under every duplicates rule: equal strings that
// differ in case, duplicates among the new lines and of lines already there.
TEST(StringListSearch, BulkFillingEqualsOneAddPerLine) {
    // "Kiwi" and "kiwi" both stay when case counts; otherwise the default rule drops the second,
    // and the runs start with three and two strings.
    const QStringList before = {"pera", "Kiwi", "kiwi"};
    // Clashes of several kinds: "Pera" and "kiwi" with strings already there, "higo" with an exact
    // repeat, and "uva" and "Ñame" with spellings in the other case.
    const QStringList lines = {"uva", "Pera", "kiwi", "higo", "UVA", "higo", "Ñame", "ñame", "aji"};
    for (const TDuplicates rule :
         {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
        for (const bool caseSensitive : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "rule " << static_cast<int>(rule) << " case " << caseSensitive);
            // Gives each way of filling its own list with the same start, since a filling changes
            // the list.
            auto makeList = [&] {
                auto list = std::make_unique<TStringList>();
                list->SetCaseSensitive(caseSensitive);
                list->SetSorted(true);
                Fill(*list, before); // accepted: the rule comes after
                list->SetDuplicates(rule);
                return list;
            };
            const auto single = makeList();
            // With dupError and case ignored, "uva" goes in and "Pera" then clashes with "pera",
            // which leaves Kiwi, pera, uva. The bulk call must stop at the same point, although it
            // could sort the lines first.
            const QString singleError = ErrorOf<EListError>([&] { Fill(*single, lines); });
            const auto added = makeList();
            const QString addedError = ErrorOf<EListError>([&] { added->AddStrings(lines); });
            EXPECT_EQ(addedError, singleError);
            EXPECT_EQ(Items(*added), Items(*single));

            // Not sorted, so it takes the nine lines as they are, repeats included.
            TStringList source;
            source.AddStrings(lines);
            const auto assigned = makeList();
            assigned->Clear();
            // Assign and SetText replace the content, so their reference has to start from an
            // empty list too.
            const auto singleFromEmpty = makeList();
            singleFromEmpty->Clear();
            // The message is dropped on purpose; what the list holds after the failure is what
            // counts.
            ErrorOf<EListError>([&] { Fill(*singleFromEmpty, lines); });
            const QString assignError = ErrorOf<EListError>([&] { assigned->Assign(source); });
            EXPECT_EQ(Items(*assigned), Items(*singleFromEmpty));
            const auto text = makeList();
            text->Clear();
            ErrorOf<EListError>([&] { text->SetText(lines.join(QStringLiteral("\r\n"))); });
            EXPECT_EQ(Items(*text), Items(*singleFromEmpty));
            // The clash comes at another line when starting from empty, but the message does not
            // name the string, so the texts can be compared.
            EXPECT_EQ(assignError, singleError);
        }
    }
}

// A sorted list copied into an empty one of the same order is taken as it is; it must still
// leave what one Add per line leaves, also when the source holds equal strings because its
// case rule was changed after they were added.
TEST(StringListSearch, CopyingASortedListEqualsOneAddPerLine) {
    const QStringList lines = {"uva", "Pera", "kiwi", "Kiwi", "higo", "Ñame", "aji"};
    for (const TDuplicates rule :
         {TDuplicates::dupIgnore, TDuplicates::dupAccept, TDuplicates::dupError}) {
        for (const bool equalsInSource : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "rule " << static_cast<int>(rule) << " equals " << equalsInSource);
            TStringList source;
            // With case counting, "kiwi" and "Kiwi" both enter and the source has seven lines;
            // otherwise the second is dropped and six are left.
            source.SetCaseSensitive(equalsInSource);
            source.SetSorted(true);
            Fill(source, lines);
            // From here on the source compares as the target does. If it holds both spellings they
            // are now equal neighbours, which a plain copy would carry into a list that may not
            // accept them.
            source.SetCaseSensitive(false);
            auto makeList = [&] {
                auto list = std::make_unique<TStringList>();
                list->SetSorted(true);
                list->SetDuplicates(rule);
                return list;
            };
            const auto single = makeList();
            // Fed to the reference in the source's own order, so that a clash comes at the same
            // line in both.
            QStringList sourceLines;
            for (int i = 0; i < source.Count(); ++i)
                sourceLines << source.Strings(i);
            const QString singleError = ErrorOf<EListError>([&] { Fill(*single, sourceLines); });
            const auto copied = makeList();
            EXPECT_EQ(ErrorOf<EListError>([&] { copied->AddStrings(source); }), singleError);
            EXPECT_EQ(Items(*copied), Items(*single));
            // Searches work on what was taken over.
            for (int i = 0; i < single->Count(); ++i) {
                const QString line = single->Strings(i);
                int index = -1;
                // Searching in upper case shows that the copied list follows the rule that ignores
                // case.
                EXPECT_TRUE(copied->Find(line.toUpper(), &index)) << line.toStdString();
            }
        }
    }
}

TEST(StringListErrors, RunTimeTextsAndNoHarmDone) {
    TStringList list;
    Fill(list, {"c", "a", "b"});
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Strings(3); }),
              QStringLiteral("List index (3) out of bounds"));
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Delete(-1); }),
              QStringLiteral("List index (-1) out of bounds"));
    // With three strings, 3 is the highest index for inserting but already too high for reading.
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Insert(4, QStringLiteral("x")); }),
              QStringLiteral("List index (4) out of bounds"));
    list.Insert(3, QStringLiteral("d")); // at the end is allowed

    // Once sorted, the list refuses the calls that choose a position, since they could break the
    // order that searches rely on.
    list.SetSorted(true);
    const QString sortedError = QStringLiteral("Operation not allowed on sorted list");
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Insert(0, QStringLiteral("x")); }), sortedError);
    EXPECT_EQ(ErrorOf<EListError>([&] { list.SetStrings(0, QStringLiteral("x")); }), sortedError);
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Exchange(0, 1); }), sortedError);
    EXPECT_EQ(ErrorOf<EListError>([&] { list.Move(0, 2); }), sortedError);
    EXPECT_EQ(Items(list), QStringList({"a", "b", "c", "d"})); // nothing lost or unsorted
}

TEST(StringListOrder, ExchangeMoveAndCustomSort) {
    TStringList list;
    // Freed by the list, which owns its objects from the next line on.
    auto* obj = new QObject;
    list.SetOwnsObjects(true);
    Fill(list, {"a", "b", "c", "d"});
    list.SetObjects(0, obj);
    // The object was put on "a", so it goes to index 3 with it, and the move below brings both to
    // index 1.
    list.Exchange(0, 3);
    EXPECT_EQ(Items(list), QStringList({"d", "b", "c", "a"}));
    list.Move(3, 1); // the object moves with its string
    EXPECT_EQ(Items(list), QStringList({"d", "a", "b", "c"}));
    EXPECT_EQ(list.Objects(1), obj);

    TStringList words;
    Fill(words, {"ccc", "a", "bb", "dd"});
    // The comparison is given indexes and not strings, and answers with a negative, zero or
    // positive number.
    const auto byLength = [](const TStringList& l, int i, int j) {
        return int(l[i].size() - l[j].size());
    };
    words.CustomSort(byLength);
    EXPECT_EQ(Items(words), QStringList({"a", "bb", "dd", "ccc"})); // stable among equals

    // Sorting turns a, bb, dd, ccc into a, bb, ccc, dd, the order that has to survive the call
    // below.
    words.SetSorted(true);
    words.CustomSort([](const TStringList&, int i, int j) { return j - i; });
    EXPECT_EQ(Items(words), QStringList({"a", "bb", "ccc", "dd"})); // a sorted list stays so
}

// --- Names and values ---

TEST(StringListNames, NamesValuesAndSetValues) {
    TStringList list;
    // The first separator splits a line, so "Ruta=a=b" has the value "a=b". A line without a
    // separator has neither name nor value.
    Fill(list, {"Host=localhost", "Port=", "sin separador", "Ruta=a=b"});
    EXPECT_EQ(list.Names(0), QStringLiteral("Host"));
    EXPECT_EQ(list.Names(2), QString());
    EXPECT_EQ(list.ValueFromIndex(2), QString());
    EXPECT_EQ(list.ValueFromIndex(3), QStringLiteral("a=b"));
    EXPECT_EQ(list.Values(QStringLiteral("HOST")), QStringLiteral("localhost"));
    EXPECT_EQ(list.IndexOfName(QStringLiteral("port")), 1);
    // The text of a line without a separator does not count as a name, even if it matches in full.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("sin separador")), -1);

    // A known name has its line replaced where it stands, an unknown one is added at the end, and
    // an empty value deletes the line. Four lines therefore stay four, with "Ruta" gone and "User"
    // at index 3.
    list.SetValues(QStringLiteral("Port"), QStringLiteral("3050"));
    list.SetValues(QStringLiteral("User"), QStringLiteral("SYSDBA"));
    list.SetValues(QStringLiteral("Ruta"), QString());
    EXPECT_EQ(Items(list),
              QStringList({"Host=localhost", "Port=3050", "sin separador", "User=SYSDBA"}));

    list.SetNameValueSeparator(QLatin1Char(':'));
    // The new separator is used for writing as well, and the line is added at index 4, after the
    // four that remain.
    list.SetValues(QStringLiteral("Clave"), QStringLiteral("x"));
    EXPECT_EQ(list[4], QStringLiteral("Clave:x"));
}

TEST(StringListNames, SetValuesOnASortedListKeepsItSortedAndKeepsTheObject) {
    TStringList list;
    list.SetSorted(true);
    auto* obj = new QObject;
    list.SetOwnsObjects(true);
    Fill(list, {"A=1", "B=2"});
    list.SetObjects(list.IndexOf(QStringLiteral("A=1")), obj);
    // SetStrings raises on a sorted list, so SetValues has to replace the line some other way and
    // still keep the owned object alive and on its line.
    list.SetValues(QStringLiteral("A"), QStringLiteral("zz"));
    EXPECT_EQ(Items(list), QStringList({"A=zz", "B=2"}));
    EXPECT_EQ(list.Objects(0), obj);
    EXPECT_EQ(list.IndexOf(QStringLiteral("A=zz")), 0);
}

// --- Text forms ---

struct TextCase {
    const char* name;
    QString text;
    QStringList lines;
};

class TextLines : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextLines, SplitsOnEveryLineBreak) {
    TStringList list;
    list.SetText(GetParam().text);
    EXPECT_EQ(Items(list), GetParam().lines);
}

// A break ends a line and does not open another: "a\nb" and "a\r\nb\r\n" both give two lines, and
// a lone break gives one empty line. The pair "\r\n" is one break, while "\n\r" is two, with an
// empty line between them.
INSTANTIATE_TEST_SUITE_P(
    Breaks, TextLines,
    ::testing::Values(TextCase{"crlf", "a\r\nb\r\n", {"a", "b"}},
                      TextCase{"lf_no_final_break", "a\nb", {"a", "b"}},
                      TextCase{"cr", "a\rb", {"a", "b"}},
                      TextCase{"empty_lines_kept", "a\r\n\r\nb\n\n", {"a", "", "b", ""}},
                      TextCase{"lf_cr_is_two_breaks", "a\n\rb", {"a", "", "b"}},
                      TextCase{"empty", "", {}}, TextCase{"only_break", "\r\n", {""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringListText, TextEndsEveryLineWithCrLf) {
    TStringList list;
    Fill(list, {"uno", "", "tres"});
    // The last line gets its break too, so a list with one empty line does not read like an empty
    // list.
    EXPECT_EQ(list.Text(), QStringLiteral("uno\r\n\r\ntres\r\n"));
    TStringList back;
    back.SetText(list.Text());
    EXPECT_TRUE(back.Equals(list));
    EXPECT_EQ(TStringList().Text(), QString());
}

struct DelimitedCase {
    const char* name;
    QChar delimiter;
    // When true, blanks are part of an item; when false, they also separate items.
    bool strict;
    QString text;
    QStringList items;
};

class DelimitedReading : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(DelimitedReading, Items) {
    const DelimitedCase& c = GetParam();
    TStringList list;
    // The delimiter and the strict setting must be in place before the text, which is split as
    // soon as it is given.
    list.SetDelimiter(c.delimiter);
    list.SetStrictDelimiter(c.strict);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Items(list), c.items);
}

// Defined ahead of the cases below, which use them as values.
const QChar kComma = QLatin1Char(',');
const QChar kSemicolon = QLatin1Char(';');

// A quote opens a quoted item just at its beginning, so a"b stays as it is, and one that is not
// closed runs to the end of the text. A delimiter at the end adds an empty last item: "a," gives
// two. Empty text and text of blanks alone give no items in the non-strict cases.
INSTANTIATE_TEST_SUITE_P(
    Texts, DelimitedReading,
    ::testing::Values(
        DelimitedCase{"plain", kComma, false, "a,b,c", {"a", "b", "c"}},
        DelimitedCase{"blanks_separate", kComma, false, " a b , c ", {"a", "b", "c"}},
        DelimitedCase{
            "quoted", kComma, false, R"("a, b","say ""hi""",c)", {"a, b", R"(say "hi")", "c"}},
        DelimitedCase{"empty_items", kComma, false, "a,,b", {"a", "", "b"}},
        DelimitedCase{"blank_item", kComma, false, "a, ,b", {"a", "", "b"}},
        DelimitedCase{"trailing_delimiter", kComma, false, "a,", {"a", ""}},
        DelimitedCase{"trailing_delimiter_and_blank", kComma, false, "a, ", {"a", ""}},
        DelimitedCase{"lone_delimiter", kComma, false, ",", {"", ""}},
        DelimitedCase{"empty", kComma, false, "", {}},
        DelimitedCase{"only_blanks", kComma, false, "   ", {}},
        DelimitedCase{"text_after_quote", kComma, false, R"("ab"cd,e)", {"ab", "cd", "e"}},
        DelimitedCase{"unterminated_quote", kComma, false, R"(a,"b c)", {"a", "b c"}},
        DelimitedCase{"quote_inside_plain", kComma, false, R"(a"b,c)", {R"(a"b)", "c"}},
        DelimitedCase{"strict_keeps_blanks", kComma, true, " a b , c ", {" a b ", " c "}},
        DelimitedCase{"strict_quoted", kSemicolon, true, R"("x;y";z;;)", {"x;y", "z", "", ""}},
        DelimitedCase{"other_delimiter", kSemicolon, false, "a;b c", {"a", "b", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringListDelimited, WritingQuotesWhatWouldNotReadBack) {
    TStringList list;
    Fill(list, {"a", "b c", "d,e", R"(f"g)", "", "h"});
    // Items are quoted if they hold a blank, the delimiter or a quote, and an inner quote is
    // doubled. The empty item needs no quotes here, because the commas around it show its place.
    EXPECT_EQ(list.CommaText(), R"(a,"b c","d,e","f""g",,h)");
    list.SetStrictDelimiter(true);
    list.SetDelimiter(kSemicolon);
    list.SetQuoteChar(QLatin1Char('\''));
    // Strict reading splits at semicolons alone, and the quote character is now the apostrophe, so
    // none of the six items needs quoting.
    EXPECT_EQ(list.DelimitedText(), R"(a;b c;d,e;f"g;;h)");
    EXPECT_EQ(list.CommaText(), R"(a,"b c","d,e","f""g",,h)"); // never strict

    for (const bool strict : {false, true}) {
        list.SetStrictDelimiter(strict);
        // The text says nothing about how it was written, so the reading list needs the same
        // strict, delimiter and quote settings.
        TStringList back;
        back.SetStrictDelimiter(strict);
        back.SetDelimiter(kSemicolon);
        back.SetQuoteChar(QLatin1Char('\''));
        back.SetDelimitedText(list.DelimitedText());
        EXPECT_TRUE(back.Equals(list)) << back.DelimitedText().toStdString();
    }

    TStringList single;
    single.Add(QString());
    // A single empty item would be written as empty text, which reads back as no items, hence the
    // pair of quotes.
    EXPECT_EQ(single.CommaText(), QStringLiteral("\"\""));
    single.SetCommaText(single.CommaText());
    EXPECT_EQ(single.Count(), 1);
}

// --- Ownership ---

TEST(StringListOwnership, OwnedObjectsAreFreedWithTheirItems) {
    // A QPointer turns null when its object is deleted, which lets the test see who freed what.
    QPointer<QObject> deleted = new QObject;
    QPointer<QObject> cleared = new QObject;
    QPointer<QObject> destroyed = new QObject;
    QPointer<QObject> replaced = new QObject;
    {
        TStringList list;
        list.SetOwnsObjects(true);
        list.AddObject(QStringLiteral("a"), deleted);
        list.Delete(0);
        EXPECT_TRUE(deleted.isNull());
        list.AddObject(QStringLiteral("b"), cleared);
        list.Clear();
        EXPECT_TRUE(cleared.isNull());
        list.AddObject(QStringLiteral("c"), replaced);
        // SetObjects does not free the object it replaces, unlike Delete and Clear, so the test
        // has to delete it further down.
        list.SetObjects(0, destroyed); // the replaced object is the caller's again
        EXPECT_FALSE(replaced.isNull());
    }
    // Freed by the list's destructor at the end of the scope.
    EXPECT_TRUE(destroyed.isNull());
    delete replaced.data();

    // Without SetOwnsObjects the list leaves objects alone, both in Clear and in its destructor.
    auto kept = std::make_unique<QObject>();
    QPointer<QObject> watch = kept.get();
    {
        TStringList notOwning;
        notOwning.AddObject(QStringLiteral("x"), kept.get());
        notOwning.Clear();
        notOwning.AddObject(QStringLiteral("x"), kept.get());
    }
    EXPECT_FALSE(watch.isNull());
}

TEST(StringListOwnership, AnOwningListNeverTakesAnotherListsObjects) {
    // Belongs to the unique_ptr, so a list that also freed it would delete it twice.
    auto obj = std::make_unique<QObject>();
    TStringList source;
    source.AddObject(QStringLiteral("a"), obj.get());
    source.SetDelimiter(kSemicolon);

    TStringList plain;
    plain.Assign(source);
    // A list that does not own its objects may share the pointer, and it takes over settings such
    // as the delimiter too.
    EXPECT_EQ(plain.Objects(0), obj.get());
    EXPECT_EQ(plain.Delimiter(), kSemicolon);

    {
        TStringList owning;
        owning.SetOwnsObjects(true);
        owning.Assign(source);
        owning.AddStrings(source);
        EXPECT_EQ(Items(owning), QStringList({"a", "a"}));
        // The strings are copied but the object is left behind, since this list would free it at
        // the end of the scope.
        EXPECT_EQ(owning.Objects(0), nullptr);
        EXPECT_EQ(owning.Objects(1), nullptr);
    }
    EXPECT_EQ(source.Objects(0), obj.get()); // still alive, freed by its unique_ptr

    // The source grows while it is being read, so the copy has to stop at the count it had at the
    // start, which was 1.
    source.AddStrings(source); // adding a list to itself doubles it once
    EXPECT_EQ(source.Count(), 2);
}

// --- Change events ---

struct EventLog {
    int changing = 0;
    int changed = 0;
    // The handlers hold a pointer to this log, so it must stay where it is for as long as the list
    // can still change.
    void Attach(TStringList& list) {
        list.OnChanging = [this](QObject*) { ++changing; };
        list.OnChange = [this](QObject*) { ++changed; };
    }
};

TEST(StringListEvents, EachChangeFiresOnceOutsideABracket) {
    TStringList list;
    EventLog log;
    log.Attach(list);
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("b"));
    list.Delete(0);
    EXPECT_EQ(log.changing, 3);
    EXPECT_EQ(log.changed, 3);
    // Two strings were added and one deleted, so a single one is left, and turning sorting on
    // brings no further change event.
    list.SetSorted(true);
    list.Add(QStringLiteral("b")); // ignored duplicate: no change
    EXPECT_EQ(log.changed, 3);
}

TEST(StringListEvents, UpdateBracketFiresOnceAtTheLastEndUpdate) {
    TStringList list;
    EventLog log;
    log.Attach(list);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(QStringLiteral("a"));
    list.Add(QStringLiteral("b"));
    // Closes the inner bracket alone, so nothing is reported yet.
    list.EndUpdate();
    EXPECT_EQ(log.changed, 0);
    list.Clear();
    list.EndUpdate();
    // Two adds and a clear within the outer bracket come to one event of each kind.
    EXPECT_EQ(log.changing, 1);
    EXPECT_EQ(log.changed, 1);

    list.BeginUpdate(); // nothing changed: nothing fires
    list.EndUpdate();
    EXPECT_EQ(log.changed, 1);

    list.SetText(QStringLiteral("x\r\ny\r\nz")); // a bracket of its own
    EXPECT_EQ(log.changed, 2);
    EXPECT_EQ(list.UpdateCount(), 0);
}

TEST(StringListEvents, AFailureInsideABracketStillClosesIt) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(TDuplicates::dupError);
    EventLog log;
    log.Attach(list);
    // The third item repeats the first and raises after two were added. The bracket must be closed
    // on the way out, or the list would stay silent from then on; its one change event still
    // fires.
    EXPECT_THROW(list.SetCommaText(QStringLiteral("a,b,a")), EListError);
    EXPECT_EQ(list.UpdateCount(), 0);
    EXPECT_EQ(log.changed, 1);
}

} // namespace
