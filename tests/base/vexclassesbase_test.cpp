/*
 * Checks two string lists, the lookup of code pages by character set name, a byte stream that
 * knows its code page, and the printable form of variants. TVexVarSL gives its names values by
 * keeping a TVexVarObj holder in an entry's object slot, and it owns those objects. Its sorting,
 * case and duplicate settings, fixed by the constructor or taken over by Assign, decide how a name
 * is found and what a second one does. TraceString shows the values in the same form as
 * VariantToText.
 */
#include "base/exception.h"
#include "base/variants.h"
#include "base/vexclassesbase.h"

#include <QDateTime>
#include <QPoint>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// --- TVexStringList ---

TEST(VexStringList, SortDescResortsAtOnceAndStaysSearchable) {
    TVexStringList list;
    for (const char* s : {"b", "a", "c"})
        list.Add(QString::fromLatin1(s));
    list.SetSorted(true);
    EXPECT_EQ(list.ToQStringList(), QStringList({"a", "b", "c"}));

    // The direction has to reach the search as well as the sort: a binary search that still
    // assumed rising order would go the wrong way in c, b, a.
    list.SetSortDesc(true);
    EXPECT_EQ(list.ToQStringList(), QStringList({"c", "b", "a"}));
    EXPECT_EQ(list.IndexOf(QStringLiteral("b")), 1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("C")), 0); // still case-insensitive
    // New entries go straight to their place in the falling order; ab is greater than a and less
    // than b, so it lands between them.
    list.Add(QStringLiteral("d"));
    list.Add(QStringLiteral("ab"));
    EXPECT_EQ(list.ToQStringList(), QStringList({"d", "c", "b", "ab", "a"}));

    // setProperty returns true only for a property declared in the class; for a merely dynamic one
    // it would return false.
    EXPECT_TRUE(list.setProperty("SortDesc", false)); // published
    EXPECT_EQ(list.ToQStringList(), QStringList({"a", "ab", "b", "c", "d"}));
}

TEST(VexStringList, AnUnsortedListTakesSortDescAtTheNextSort) {
    TVexStringList list;
    for (const char* s : {"b", "a", "c"})
        list.Add(QString::fromLatin1(s));
    // While the list is unsorted the direction is only remembered, and the entries keep the order
    // in which they were added.
    list.SetSortDesc(true);
    EXPECT_EQ(list.ToQStringList(), QStringList({"b", "a", "c"}));
    list.Sort();
    EXPECT_EQ(list.ToQStringList(), QStringList({"c", "b", "a"}));
}

// --- TVexVarSL ---

TEST(VexVarSL, DefaultListAddsSortedAndReplacesValues) {
    TVexVarSL list;
    EXPECT_TRUE(list.Sorted());
    EXPECT_TRUE(list.CaseSensitive());
    EXPECT_EQ(list.Duplicates(), TDuplicates::dupIgnore);

    // AddValor returns the index of the entry. With dupIgnore the second X adds no entry, but its
    // value still replaces the first one.
    EXPECT_EQ(list.AddValor(QStringLiteral("X"), 1), 0);
    EXPECT_EQ(list.AddValor(QStringLiteral("X"), 2), 0);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetValor(0), QVariant(2));

    list.SetValorByName(QStringLiteral("B"), QStringLiteral("b")); // absent: added in order
    list.SetValorByName(QStringLiteral("X"), 3);
    EXPECT_EQ(list.ToQStringList(), QStringList({"B", "X"}));
    EXPECT_EQ(list.GetValorByName(QStringLiteral("X")), QVariant(3));
    EXPECT_TRUE(VarIsEmpty(list.GetValorByName(QStringLiteral("x")))); // case counts

    // Its value reads as Unassigned, just as a missing name does, so GetValorByName cannot tell
    // the two apart. The list is now B, SinValor, X, which makes 3 the first index past the end.
    list.Add(QStringLiteral("SinValor")); // the plain Add: no holder
    EXPECT_TRUE(VarIsEmpty(list.GetValorByName(QStringLiteral("SinValor"))));
    EXPECT_THROW(list.GetValor(3), EListError);
    EXPECT_THROW(list.SetValor(-1, 1), EListError);
}

TEST(VexVarSL, HoldersAreOwnedByTheList) {
    // A QPointer turns null when its object is destroyed, so it shows what the list has freed
    // without touching freed memory.
    QPointer<TVexVarObj> deleted;
    QPointer<TVexVarObj> kept;
    QPointer<QObject> foreign = new QObject;
    {
        TVexVarSL list;
        list.AddValor(QStringLiteral("A"), 1);
        list.AddValor(QStringLiteral("B"), 2);
        deleted = qobject_cast<TVexVarObj*>(list.Objects(0));
        kept = qobject_cast<TVexVarObj*>(list.Objects(1));
        // Deleting A also moves B to index 0, which the SetValor(0, ...) further down relies on.
        list.Delete(0);
        EXPECT_TRUE(deleted.isNull());

        // A value set over an object of another kind replaces it, and the list frees it.
        list.AddObject(QStringLiteral("C"), foreign);
        EXPECT_TRUE(VarIsEmpty(list.GetValorByName(QStringLiteral("C"))));
        list.SetValorByName(QStringLiteral("C"), 5);
        EXPECT_TRUE(foreign.isNull());
        EXPECT_EQ(list.GetValorByName(QStringLiteral("C")), QVariant(5));

        list.SetValor(0, QStringLiteral("nuevo")); // same holder, new value
        EXPECT_EQ(list.Objects(0), kept.data());
        EXPECT_EQ(kept->property("Valor"), QVariant(QStringLiteral("nuevo")));
    }
    // The list was destroyed at the end of the block, and the holder of B with it.
    EXPECT_TRUE(kept.isNull());
}

// One set of constructor arguments; expectedSorted differs from sorted where the duplicate policy
// needs a sorted list.
struct PolicyCase {
    TDuplicates duplicates;
    bool sorted;
    bool caseSensitive;
    bool expectedSorted;
};

class VexVarSLPolicies : public ::testing::TestWithParam<PolicyCase> {};

// Finding duplicates relies on the order, so dupIgnore and dupError turn sorting on even when
// false is passed. dupAccept leaves it as asked.
TEST_P(VexVarSLPolicies, ConstructorForcesSortingWhereDuplicatesAreChecked) {
    const PolicyCase& c = GetParam();
    TVexVarSL list(c.duplicates, c.sorted, c.caseSensitive);
    EXPECT_EQ(list.Sorted(), c.expectedSorted);
    EXPECT_EQ(list.Duplicates(), c.duplicates);
    EXPECT_EQ(list.CaseSensitive(), c.caseSensitive);
    EXPECT_TRUE(list.OwnsObjects());
}

// The first two rows ask for no sorting and get it all the same; the two with dupAccept get what
// they ask for.
INSTANTIATE_TEST_SUITE_P(Policies, VexVarSLPolicies,
                         ::testing::Values(PolicyCase{TDuplicates::dupIgnore, false, false, true},
                                           PolicyCase{TDuplicates::dupError, false, true, true},
                                           PolicyCase{TDuplicates::dupAccept, false, true, false},
                                           PolicyCase{TDuplicates::dupAccept, true, false, true}));

TEST(VexVarSL, AddValorFollowsTheDuplicatePolicy) {
    // With dupAccept the second X becomes an entry of its own instead of replacing the value of
    // the first.
    TVexVarSL accepting(TDuplicates::dupAccept, false, true);
    accepting.AddValor(QStringLiteral("X"), 1);
    accepting.AddValor(QStringLiteral("X"), 2);
    EXPECT_EQ(accepting.Count(), 2);

    // This list ignores case, so x clashes with X. The refused call must leave the old value, 1,
    // as it was.
    TVexVarSL strict(TDuplicates::dupError, false, false);
    strict.AddValor(QStringLiteral("X"), 1);
    EXPECT_THROW(strict.AddValor(QStringLiteral("x"), 2), EListError);
    EXPECT_EQ(strict.GetValorByName(QStringLiteral("X")), QVariant(1));
}

TEST(VexVarSL, AssignCopiesSettingsAndValuesIntoHoldersOfItsOwn) {
    // All three settings are the opposite of the defaults that copy starts with, so one that
    // Assign did not carry over would show.
    TVexVarSL source(TDuplicates::dupAccept, false, false);
    source.AddValor(QStringLiteral("Z"), 1);
    source.AddValor(QStringLiteral("A"), QStringLiteral("a"));
    source.Add(QStringLiteral("Vacio"));

    TVexVarSL copy;
    // This entry must be gone after Assign, which replaces the contents and does not add to them.
    copy.AddValor(QStringLiteral("Antes"), 0);
    copy.Assign(source);
    EXPECT_FALSE(copy.Sorted());
    EXPECT_EQ(copy.Duplicates(), TDuplicates::dupAccept);
    EXPECT_FALSE(copy.CaseSensitive());
    // Z stays before A, which would not hold if the entries were put in while copy still sorted.
    // Vacio has no holder and prints as unassigned.
    EXPECT_EQ(copy.TraceString(), QStringLiteral("Z:[1],A:[(String) a],Vacio:[<unassigned>]"));

    // A change in one list must not reach the other. Since both lists own their objects, a shared
    // holder would also be freed twice.
    copy.SetValor(0, 99);
    EXPECT_EQ(source.GetValor(0), QVariant(1));
    EXPECT_NE(copy.Objects(0), source.Objects(0));

    // Assign drops the old entries, so clearing first would lose the source when both are the same
    // list.
    copy.Assign(copy); // assigning a list to itself keeps it
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.GetValor(0), QVariant(99));
}

TEST(VexVarSL, TraceString) {
    TVexVarSL list;
    EXPECT_EQ(list.TraceString(), QString());
    list.AddValor(QStringLiteral("B"), QVariant());
    list.AddValor(QStringLiteral("A"), 1);
    EXPECT_EQ(list.TraceString(), QStringLiteral("A:[1],B:[<unassigned>]"));
    list.AddValor(QStringLiteral("C"), Null());
    // The line break is printed as 0x0A, so x, break, y becomes x0x0Ay and the trace text stays on
    // one line.
    list.AddValor(QStringLiteral("D"), QStringLiteral("x\ny"));
    EXPECT_EQ(list.TraceString(),
              QStringLiteral("A:[1],B:[<unassigned>],C:[<null>],D:[(String) x0x0Ay]"));
}

TEST(VexVarSL, SameValuesIsOneWay) {
    TVexVarSL self;
    self.AddValor(QStringLiteral("A"), 1);
    self.AddValor(QStringLiteral("B"), 2);

    struct Case {
        const char* name;
        QVariantList pairs; // name, value, name, value...
        bool expected;
    };
    // SameValues asks whether the names of the other list are here with the same values. B, which
    // only self has, does not count against the subset row, while the extra C does. Values are
    // compared by worth and not by storage, so the int 2 matches 2.0.
    const Case cases[] = {
        {"subset", {"A", 1}, true},       {"extra_name", {"A", 1, "C", 3}, false},
        {"other_value", {"A", 2}, false}, {"same_number_other_storage", {"B", 2.0}, true},
        {"empty_other", {}, true},
    };
    for (const Case& c : cases) {
        TVexVarSL other;
        // Name and value are read as a pair, so the length of pairs has to be even.
        for (qsizetype i = 0; i < c.pairs.size(); i += 2)
            other.AddValor(c.pairs[i].toString(), c.pairs[i + 1]);
        EXPECT_EQ(self.SameValues(&other), c.expected) << c.name;
    }
    // A null list has nothing to disagree with and matches, as an empty one does.
    EXPECT_TRUE(self.SameValues(nullptr));
}

// --- Character sets ---

TEST(CodePages, FromFirebirdCharsetName) {
    EXPECT_EQ(CodePageFromCharsetName(QStringLiteral("WIN1252")), 1252);
    EXPECT_EQ(CodePageFromCharsetName(QStringLiteral("UNICODE_FSS")), 65001);
    EXPECT_EQ(CodePageFromCharsetName(QStringLiteral("ISO8859_1")), 28591);
    EXPECT_EQ(CodePageFromCharsetName(QStringLiteral("UTF8")), 65001);
    // Names are matched with their case: WIN1252 is known, win1252 raises. The error is caught
    // here so that its message can be compared, and a call that does not raise has to be reported
    // by hand.
    try {
        CodePageFromCharsetName(QStringLiteral("win1252"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("El CodePage win1252 no está definido en vexclasses."));
    }
}

// --- TVexStringStream ---

TEST(VexStringStream, CodePageComesFromTheTextUnlessItIsEmpty) {
    const QByteArray latin("a\xF1o", 3);
    // The second argument is the code page of the text, the third the one for an empty text. This
    // text has three bytes, so 1252 wins over 65001.
    TVexStringStream tagged(latin, 1252, 65001);
    EXPECT_EQ(tagged.CodePage(), 1252);
    EXPECT_EQ(tagged.Position(), 3); // left at the end
    tagged.SetPosition(0);
    EXPECT_EQ(tagged.ReadRemaining(), latin);
    EXPECT_EQ(tagged.DataText(), QStringLiteral("año"));

    // A text with bytes ignores the third argument even when its own code page is 0, which is why
    // the result is 65001 and not 1252. With an empty text it is the second argument that is
    // ignored, and a third of 0 gives 65001.
    EXPECT_EQ(TVexStringStream(latin, 0, 1252).CodePage(), 65001); // 0: the default
    EXPECT_EQ(TVexStringStream(QByteArray(), 1252, 0).CodePage(), 65001);
    EXPECT_EQ(TVexStringStream(QByteArray(), 1252, 28591).CodePage(), 28591);

    // The ñ takes two bytes in UTF-8, so three characters end at position 4. The 1252 is used only
    // for an empty text.
    TVexStringStream text(QStringLiteral("año"), 1252); // a QString is UTF-8
    EXPECT_EQ(text.CodePage(), 65001);
    EXPECT_EQ(text.DataString(), QByteArray("a\xC3\xB1o"));
    EXPECT_EQ(text.Position(), 4);
    EXPECT_EQ(TVexStringStream(QString(), 1252).CodePage(), 1252);
    EXPECT_EQ(TVexStringStream(QString(), 0).CodePage(), 65001);
}

// --- VariantToText ---

struct TextCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    QVariant value;
    // Leaves out the "(String) " before a text. The elements of an array keep theirs, as the
    // vector row shows.
    bool noPrefix;
    QString expected;
};

class VariantText : public ::testing::TestWithParam<TextCase> {};

// Rows of unequal length make a list a plain vector whose elements print as arrays of their own.
// With three even dimensions only the bounds appear. If just the innermost lists differ in length,
// the outer two dimensions still form a matrix, and each cell prints its own array.
TEST_P(VariantText, PrintableForm) {
    EXPECT_EQ(VariantToText(GetParam().value, GetParam().noPrefix), GetParam().expected);
}

QString Repeat(char c, int n) {
    return QString(n, QLatin1Char(c));
}

// The limit of 120 counts characters of the original text: a line break and 120 x are 121, so the
// break and 119 x are printed and one is left over, although 0x0A takes four places. Array heads
// give the lowest and highest index of a dimension, hence -1 for an empty list. Rows of equal
// length form a matrix with one output line for each second index, so 1, 2, 3 and 4, 5, 6 print 1
// beside 4, then 2 beside 5.
INSTANTIATE_TEST_SUITE_P(
    Values, VariantText,
    ::testing::Values(
        TextCase{"unassigned", QVariant(), false, "<unassigned>"},
        TextCase{"null", Null(), false, "<null>"}, TextCase{"integer", 42, false, "42"},
        TextCase{"int64", qint64(-9000000000), false, "-9000000000"},
        TextCase{"boolean", true, false, "True"}, TextCase{"float", 1.5, false, "1,5"},
        TextCase{"string", QStringLiteral("año"), false, "(String) año"},
        TextCase{"string_no_prefix", QStringLiteral("año"), true, "año"},
        TextCase{"bytes", QByteArray("ab"), false, "(String) ab"},
        TextCase{"control_characters", QStringLiteral("a\tb\r\n\x1f"), true, "a0x09b0x0D0x0A0x1F"},
        TextCase{"exactly_120", Repeat('x', 120), true, Repeat('x', 120)},
        TextCase{"cut_at_120", Repeat('x', 125), true, Repeat('x', 120) + "...(5 more)"},
        TextCase{"controls_count_as_one", "\n" + Repeat('x', 120), true,
                 "0x0A" + Repeat('x', 119) + "...(1 more)"},
        TextCase{"vector", QVariantList{1, QStringLiteral("a"), QVariant()}, true,
                 "Array: [0, 2]\r\n[0]: 1\t[1]: (String) a\t[2]: <unassigned>"},
        TextCase{"empty_vector", QVariantList{}, false, "Array: [0, -1]\r\n"},
        TextCase{"matrix", QVariantList{QVariantList{1, 2, 3}, QVariantList{4, 5, 6}}, false,
                 "Array: [0, 1][0, 2]"
                 "\r\n[0,0]: 1\t[1,0]: 4"
                 "\r\n[0,1]: 2\t[1,1]: 5"
                 "\r\n[0,2]: 3\t[1,2]: 6"},
        TextCase{"ragged_rows_are_a_vector", QVariantList{QVariantList{1}, QVariantList{}}, false,
                 "Array: [0, 1]\r\n[0]: Array: [0, 0]\r\n[0]: 1\t[1]: Array: [0, -1]\r\n"},
        TextCase{"three_dimensions_show_bounds_only",
                 QVariantList{QVariantList{QVariantList{1, 2, 3}, QVariantList{4, 5, 6}},
                              QVariantList{QVariantList{7, 8, 9}, QVariantList{1, 2, 3}}},
                 false, "Array: [0, 1][0, 1][0, 2]"},
        TextCase{
            "matrix_of_uneven_arrays_stays_a_matrix",
            QVariantList{QVariantList{QVariantList{1}}, QVariantList{QVariantList{}}}, false,
            "Array: [0, 1][0, 0]\r\n[0,0]: Array: [0, 0]\r\n[0]: 1\t[1,0]: Array: [0, -1]\r\n"},
        TextCase{"date_time", QDateTime(QDate(2026, 3, 5), QTime(9, 41, 7), Qt::UTC), true,
                 "05/03/2026 09:41:07"},
        TextCase{"unknown", QPoint(1, 2), false,
                 QStringLiteral("<unknown type (%1)>").arg(QMetaType::QPoint)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
