/*
 * Checks how StringToList turns a delimited text into TStringList items, from splitting and
 * unquoting to duplicate handling, error reports and tracing. Row tables feed texts through the
 * call and compare the whole resulting list, order included. The remaining tests fill one list by
 * several calls, because the outcome then depends on what the list already holds, on its
 * name/value separator and on whether it is cleared first. Failing calls are also checked for what
 * they leave behind in the list.
 */
#include "base/stringlist.h"
#include "base/vexutilsbase.h"

#include "utils_support.h"

#include <gtest/gtest.h>

namespace {

// Starts from a new list and asks for clearing, so no table row can see items of an earlier one.
QStringList Fill(const QString& text, bool allowDuplicates, const TCharSet& delims = ";") {
    TStringList list;
    StringToList(text, &list, true, allowDuplicates, delims);
    return list.ToQStringList();
}

TEST(StringToListTest, ItemsNamesValuesQuotesAndLineBreaks) {
    // CR is not in this set, yet "a\r\nb" must give "a" and "b": a CR directly before the line
    // feed goes away with it.
    const TCharSet lines("\n,;");
    // With allowDuplicates false an item is stored by name, so "A=1;A=2" ends as the single item
    // "A=2". The flag also decides what an empty value leaves: "A=" stays "A=" when false and
    // becomes plain "A" when true.
    const struct {
        QString text;
        bool allowDuplicates;
        TCharSet delims;
        QStringList expected;
    } cases[] = {
        {"a;b;;c", true, ";", {"a", "b", "c"}},
        {"NOMBRE_TABLA=X;TIPO_FORM=REJILLA", true, ";", {"NOMBRE_TABLA=X", "TIPO_FORM=REJILLA"}},
        {"\"a;b\"=1", true, ";", {"a;b=1"}},
        {"a=b=c", true, ";", {"a=b=c"}},
        {"a=\"x;y\"", true, ";", {"a=x;y"}},
        {"a=b\"c\"", true, ";", {"a=b\"c\""}}, // quotes inside plain text are plain
        {"'it''s'", true, ";", {"it's"}},
        {"a= b ;", true, ";", {"a= b "}}, // nothing is trimmed
        {"A=1;A=2", false, ";", {"A=2"}},
        {"A=1;A=2", true, ";", {"A=1", "A=2"}},
        {"A=", false, ";", {"A="}},
        {"A=", true, ";", {"A"}},
        {"x;x", false, ";", {"x"}},
        {"x;x", true, ";", {"x", "x"}},
        {"x=\"\";y", false, ";", {"x=", "y"}},
        {"a\r\nb", true, lines, {"a", "b"}},
        {"\"a\"\r\nb,c", true, lines, {"a", "b", "c"}},
        {"a\rb", true, "\n", {"a\rb"}}, // a lone CR is text
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fill(c.text, c.allowDuplicates, c.delims), c.expected)
            << c.text.toStdString() << " dup=" << c.allowDuplicates;
}

TEST(StringToListTest, FormatErrorsKeepWhatWasFilledAndCloseTheBracket) {
    // Each message ends with the complete input text in parentheses, while filled lists the items
    // completed before the bad one: "k;a=\"x\"y" has already stored "k" when the y after the
    // closing quote stops it.
    const struct {
        QString text;
        QStringList filled;
        const char* error;
    } cases[] = {
        {"k;a=\"x\"y", {"k"}, "StringToList: Cadena citada sin separador detrás (k;a=\"x\"y)."},
        {"a=\"x\"=y", {}, "StringToList: Cadena errónea nombre=valor¿=valor? (a=\"x\"=y)."},
        {"a;b;c=\"xy", {"a", "b"}, "StringToList: Cadena citada sin \" de cierre (a;b;c=\"xy)."},
        {"'x", {}, "StringToList: Cadena citada sin ' de cierre ('x)."},
    };
    for (const auto& c : cases) {
        TStringList list;
        EXPECT_EQ(ErrorOf([&] { StringToList(c.text, &list, true, true); }),
                  QString::fromUtf8(c.error));
        EXPECT_EQ(list.ToQStringList(), c.filled) << c.text.toStdString();
        // Zero means the update bracket was closed although the call failed; a list left inside it
        // would stay in its updating state.
        EXPECT_EQ(list.UpdateCount(), 0);
    }
}

TEST(StringToListTest, CharacterZeroCannotDelimitOrQuote) {
    TStringList list;
    const QString error =
        QStringLiteral("StringToList: no se puede usar #0 como delimitador o marcador de strings");
    // QString(QChar()) is a text of one character with code zero, not an empty text.
    EXPECT_EQ(ErrorOf([&] { StringToList("a", &list, true, true, QString(QChar())); }), error);
    // The valid quote mark next to #0 does not help: one zero character in the set is enough to
    // refuse the call.
    EXPECT_EQ(ErrorOf([&] {
                  StringToList("a", &list, true, true, ";", QString(QChar()) + QLatin1Char('"'));
              }),
              error);
}

TEST(StringToListTest, NameValueSeparatorOfTheList) {
    TStringList list;
    list.SetNameValueSeparator(QLatin1Char(':'));
    list.Add(QStringLiteral("a:1"));
    // The list is not cleared here and still holds "a:1", which a change of separator to "=" would
    // no longer split into name and value.
    EXPECT_EQ(ErrorOf([&] { StringToList(QStringLiteral("b=2"), &list, false, true); }),
              QStringLiteral("StringToList: no se puede cambiar el delimitador nombre/valor a = "
                             "porque ya está en :"));
    EXPECT_EQ(list.UpdateCount(), 0);

    TStringList empty;
    empty.SetNameValueSeparator(QLatin1Char(':'));
    // With no items stored the separator may change even without clearing, and the list keeps "="
    // afterwards.
    StringToList(QStringLiteral("b=2"), &empty, false, false);
    EXPECT_EQ(empty.NameValueSeparator(), QLatin1Char('='));
    EXPECT_EQ(empty.Values(QStringLiteral("b")), QStringLiteral("2"));

    // Clearing first makes room for the new separator.
    StringToList(QStringLiteral("c=3"), &list, true, true);
    EXPECT_EQ(list.ToQStringList(), QStringList{"c=3"});
}

TEST(StringToListTest, ClearAddAndEmptyText) {
    TStringList list;
    list.Add(QStringLiteral("A=1"));
    list.Add(QStringLiteral("keep"));
    StringToList(QStringLiteral("A=9;B=2"), &list, false, false);
    // "A=9" takes the place of "A=1" at the front, "keep" is untouched and the new name B goes to
    // the end.
    EXPECT_EQ(list.ToQStringList(), (QStringList{"A=9", "keep", "B=2"}));

    StringToList(QString(), &list, false, true);
    EXPECT_EQ(list.Count(), 3);
    StringToList(QString(), &list, true, true); // Clear empties even for an empty text
    EXPECT_EQ(list.Count(), 0);

    StringToList(QStringLiteral("a"), nullptr, true, true); // no list: nothing happens
}

TEST(StringToListTest, SortedListsTakeReplacedValuesInOrder) {
    TStringList list;
    list.SetSorted(true);
    list.Add(QStringLiteral("C=1"));
    list.Add(QStringLiteral("A=1"));
    // The name c finds "C=1" despite the different case, and the new text "c=0" is stored as
    // typed, at its sorted place after "B=2".
    StringToList(QStringLiteral("c=0;B=2"), &list, false, false);
    EXPECT_EQ(list.ToQStringList(), (QStringList{"A=1", "B=2", "c=0"})); // C=1 replaced
}

TEST(StringToListTest, TracesItsCallAtLevelAll) {
    // Must exist before the call, or there would be nothing to capture.
    TraceCapture trace;
    TStringList list;
    StringToList(QStringLiteral("a;b"), &list, true, true, TCharSet("\n,;"));
    // The delimiters appear as ascending hex codes: 0A for the line feed, 2C for the comma, 3B for
    // the semicolon.
    EXPECT_EQ(trace.Messages(),
              QStringList{"StringToList(delims: 0A2C3B, nombreValorDelim: =, >a;b<"});
}

} // namespace
