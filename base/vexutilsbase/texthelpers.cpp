/*
 * Helpers for texts with separators and quotes: trimming, quoting, name=value items, joining, and
 * taking tokens or words. QuoteToken doubles the quotes inside a text, and DequoteText and
 * TakeToken turn each doubled quote back into one. GetTokenS and GetTokenS2 share TakeToken, which
 * shortens the caller's text from the front, so they are called repeatedly until they return
 * false. WordCount, ExtractWord and WordPosition all count on the list that SplitWords builds, so
 * their numbering agrees for the same delimiters and the same treatment of empty words.
 */
#include "base/vexutilsbase/texthelpers.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/format.h"

#include <algorithm>

TCharSet::TCharSet(const QString& chars) : chars_(chars) {
    // std::unique removes only neighbouring repeats, so the sort has to come first: "baab" becomes
    // "aabb" and then "ab".
    std::sort(chars_.begin(), chars_.end());
    chars_.erase(std::unique(chars_.begin(), chars_.end()), chars_.end());
}

QString TrimText(const QString& s) {
    qsizetype first = 0;
    qsizetype last = s.size();
    while (first < last && s[first] <= QLatin1Char(' '))
        ++first;
    while (last > first && s[last - 1] <= QLatin1Char(' '))
        --last;
    return s.mid(first, last - first);
}

bool IsQuotedText(const QString& s, QChar q) {
    const qsizetype n = s.size();
    if (n < 2 || s[0] != q || s[n - 1] != q)
        return false;
    // Every quote between the outer two must be doubled, without borrowing the closing one.
    for (qsizetype i = 1; i < n - 1; ++i) {
        if (s[i] != q)
            continue;
        // In "a"" the inner quote could pair only with the closing one, so the text does not count
        // as quoted; "a""b" does.
        if (i + 1 >= n - 1 || s[i + 1] != q)
            return false;
        ++i;
    }
    return true;
}

QString QuoteIfNeeded(const QString& s, QChar q, const QString& sep) {
    // A text that is already quoted passes unchanged, which keeps its quotes from being doubled
    // again; QuoteToken makes no such exception.
    if (q.isNull() || IsQuotedText(s, q))
        return s;
    return QuoteToken(s, q, sep);
}

QString QuoteToken(const QString& s, QChar q, const QString& sep) {
    if (q.isNull() || !(s.contains(q) || (!sep.isEmpty() && s.contains(sep))))
        return s;
    // With the quote " and the separator ; the text a"b;c becomes "a""b;c".
    QString doubled = s;
    doubled.replace(q, QString(2, q));
    return q + doubled + q;
}

QString DequoteText(const QString& s, const TCharSet& quoteChars) {
    if (s.size() < 2 || !quoteChars.Contains(s[0]) || s.back() != s[0])
        return s;
    const QChar q = s[0];
    QString result;
    // Reading ends at the first quote that is not doubled, and whatever follows is dropped: 'a'b'
    // gives a.
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                result += q;
                ++i;
                continue;
            }
            break;
        }
        result += s[i];
    }
    return result;
}

QString StripQuotes(const QString& s) {
    // Only the outer pair goes; doubled quotes inside stay doubled, unlike in DequoteText.
    if (s.size() >= 2 && s[0] == s.back() &&
        (s[0] == QLatin1Char('\'') || s[0] == QLatin1Char('"')))
        return s.mid(1, s.size() - 2);
    return s;
}

int QuotedNameEnd(const QString& s, const TCharSet& quoteChars) {
    if (quoteChars.IsEmpty() || s.isEmpty() || !quoteChars.Contains(s[0]))
        return 0;
    const QChar q = s[0];
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (s[i] != q)
            continue;
        if (i + 1 < s.size() && s[i + 1] == q) {
            ++i;
            continue;
        }
        // For "ab"=1 the closing quote is at index 3 and the result is 5, the 1-based position of
        // the equals sign.
        return int(i) + 2; // 1-based position after the closing quote
    }
    return 0;
}

bool IsInteger(const QString& s) {
    int value = 0;
    return TryStrToInt(s, &value);
}

namespace {

// The 0-based index of the "=" of a name=value item, -1 when there is none.
qsizetype PairSeparatorIndex(const QString& s, const TCharSet& quoteChars) {
    const int end = QuotedNameEnd(s, quoteChars);
    // Also taken when an opening quote never closes; the first equals sign then counts, even after
    // that quote.
    if (end == 0)
        return s.indexOf(QLatin1Char('='));
    // A name that closes at the very end gives an end of size + 1, hence the bound check before
    // s[end - 1]. An equals sign inside the quotes, or one that does not directly follow them, is
    // no separator.
    return end <= s.size() && s[end - 1] == QLatin1Char('=') ? end - 1 : -1;
}

} // namespace

QString GetPairName(const QString& s, const TCharSet& quoteChars) {
    const qsizetype eq = PairSeparatorIndex(s, quoteChars);
    // Without a separator the whole text is the name, and GetPairValue returns an empty string.
    return DequoteText(eq < 0 ? s : s.left(eq), quoteChars);
}

QString GetPairValue(const QString& s, const TCharSet& quoteChars) {
    const qsizetype eq = PairSeparatorIndex(s, quoteChars);
    return eq < 0 ? QString() : DequoteText(s.mid(eq + 1), quoteChars);
}

QString JoinTokens(const QString& a, const QString& b, const QString& sep, QChar quoteChar) {
    QString result = QuoteIfNeeded(a, quoteChar, sep);
    const QString right = QuoteIfNeeded(b, quoteChar, sep);
    if (right.isEmpty())
        return result;
    return result.isEmpty() ? right : result + sep + right;
}

QString AddToken(const QString& list, const QString& token, const QString& sep, QChar quoteChar) {
    // Only the new token is quoted. The list goes in with a null quote character, since its own
    // separators would otherwise get it quoted as a whole: a;b plus c;d gives a;b;"c;d".
    return JoinTokens(list, QuoteIfNeeded(token, quoteChar, sep), sep, QChar());
}

QString StringArrayToText(const QStringList& items) {
    QString joined;
    // Empty items leave no trace, because AddToken adds neither text nor separator for them: a, an
    // empty item and b give [a;b].
    for (const QString& item : items)
        joined = AddToken(joined, item, QStringLiteral(";"), QLatin1Char('"'));
    return QLatin1Char('[') + joined + QLatin1Char(']');
}

QString CharSetToHex(const TCharSet& set) {
    QString hex;
    // Each code takes at least two digits, in ascending order: the set "\n,;" gives 0A2C3B.
    for (QChar c : set.Members())
        hex += QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
    return hex;
}

namespace {

// The length of the first delimiter (in the given order) that the text continues with at
// index i; 0 when none does. An empty delimiter can never be matched and raises.
template <class Context>
qsizetype DelimiterAt(const QString& s, qsizetype i, const QStringList& delims,
                      const Context& context) {
    const QStringView rest = QStringView(s).mid(i);
    // The first match in list order wins, not the longest. With ";" listed before ";;" the text
    // ";;b" matches one character and leaves ";b".
    for (const QString& d : delims) {
        if (d.isEmpty())
            throw Exception(context() + QStringLiteral(": delimitador vacío"));
        if (rest.startsWith(d))
            return d.size();
    }
    return 0;
}

// The common work of GetTokenS and GetTokenS2; context() names the call in messages.
template <class Context>
bool TakeToken(QString& s, QString& token, const QStringList& delims, const TCharSet& quotes,
               const Context& context) {
    token.clear();
    if (s.isEmpty())
        return false;
    const qsizetype n = s.size();
    qsizetype i = 0;
    qsizetype delimLen = 0;
    if (quotes.Contains(s[0])) {
        const QChar q = s[0];
        bool closed = false;
        // For a doubled quote the body's i++ and the loop's own step skip both characters while
        // one is kept. On the closing quote the loop still steps once, so i ends just after it.
        for (i = 1; i < n && !closed; ++i) {
            if (s[i] != q)
                token += s[i];
            else if (i + 1 < n && s[i + 1] == q)
                token += s[i++];
            else
                closed = true;
        }
        if (closed && i < n)
            delimLen = DelimiterAt(s, i, delims, context);
        // A quoted token must be closed and then be followed by a delimiter or the end. The
        // caller's text is still unchanged when this raises, though token already holds what was
        // read.
        if (!closed || (i < n && delimLen == 0))
            throw Exception(context() + QStringLiteral(": token sin terminar(") + token +
                            QLatin1Char(')'));
    } else {
        while (i < n && (delimLen = DelimiterAt(s, i, delims, context)) == 0)
            token += s[i++];
    }
    // At the end of the text delimLen is 0 and s becomes empty. A leading delimiter yields an
    // empty token, but a trailing one does not: "a;" gives a, and the next call returns false.
    s = s.mid(i + delimLen);
    return true;
}

} // namespace

bool GetTokenS(QString& s, QString& token, const QString& delim, QChar quoteChar) {
    const QString original = s;
    // Called only when an error message is built, so ordinary calls do not pay for formatting it.
    auto context = [&] {
        return QStringLiteral("GetTokenS(") + TruncateText(original, 20, QStringLiteral("...")) +
               QLatin1Char(',') + delim + QLatin1Char(')');
    };
    const TCharSet quotes = quoteChar.isNull() ? TCharSet() : TCharSet(quoteChar);
    return TakeToken(s, token, QStringList{delim}, quotes, context);
}

bool GetTokenS2(QString& s, QString& token, const QStringList& delims, const TCharSet& quoteChars) {
    // An empty delimiter list means a single semicolon.
    const QStringList effective = delims.isEmpty() ? QStringList{QStringLiteral(";")} : delims;
    const QString original = s;
    auto context = [&] {
        return QStringLiteral("GetTokenS2(") + TruncateText(original, 20, QStringLiteral("...")) +
               QLatin1Char(',') + StringArrayToText(effective) + QLatin1Char(',') +
               CharSetToHex(quoteChars) + QLatin1Char(')');
    };
    return TakeToken(s, token, effective, quoteChars, context);
}

namespace {

// The words of a text as ExtractWord counts them.
QStringList SplitWords(const QString& text, const TCharSet& delims, bool keepEmpty) {
    QStringList words;
    QString word;
    // Starting inside a word is what makes empty words count. With keepEmpty ",a,,b," gives five
    // words, three of them empty, and an empty text gives one; without it the first gives a and b,
    // and the second none.
    bool inWord = keepEmpty;
    for (QChar c : text) {
        if (!delims.Contains(c)) {
            inWord = true;
            word += c;
            continue;
        }
        if (inWord)
            words << word;
        inWord = keepEmpty;
        word.clear();
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace

bool GetNextWord(QString& text, QString& word, const TCharSet& delims) {
    word.clear();
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    while (i < text.size() && !delims.Contains(text[i]))
        ++i;
    word = text.left(i);
    // Drops the delimiter as well. When none was found i + 1 lies past the end and mid returns an
    // empty string, so the next call reports false.
    text = text.mid(i + 1);
    return true;
}

int WordCount(const QString& text, const TCharSet& delims, bool keepEmpty) {
    return int(SplitWords(text, delims, keepEmpty).size());
}

QString ExtractWord(const QString& text, int n, const TCharSet& delims, bool keepEmpty) {
    const QStringList words = SplitWords(text, delims, keepEmpty);
    return n >= 1 && n <= words.size() ? words[n - 1] : QString();
}

int WordPosition(const QString& text, const QString& word, const TCharSet& delims) {
    // indexOf gives -1 for a missing word, which becomes 0; found words count from 1.
    return int(SplitWords(text, delims, false).indexOf(word)) + 1;
}

QString TruncateText(const QString& s, int maxLen, const QString& tail) {
    maxLen = std::max(maxLen, 0);
    if (s.size() <= maxLen)
        return s;
    // The tail counts towards maxLen: "abcdefgh" cut to 5 with "..." gives "ab...". If the tail
    // would fill the whole length, only the tail is returned, itself cut to fit.
    if (tail.size() < maxLen)
        return s.left(maxLen - tail.size()) + tail;
    return tail.left(maxLen);
}

namespace {

// The part before the last separator when the part after it is an integer; -1 otherwise.
qsizetype NumericSuffixStart(const QString& s, const TCharSet& seps) {
    // Only the last separator is looked at, so Edit_12 gives 4 while a_1_b gives -1.
    qsizetype i = s.size() - 1;
    while (i >= 0 && !seps.Contains(s[i]))
        --i;
    return i >= 0 && IsInteger(s.mid(i + 1)) ? i : -1;
}

} // namespace

QString StripUnderscoreNumber(const QString& s) {
    // One number comes off per call: a_1_2 becomes a_1.
    const qsizetype i = NumericSuffixStart(s, TCharSet(QLatin1Char('_')));
    return i < 0 ? s : s.left(i);
}

QString StripNumericSuffix(const QString& s, const QString& seps) {
    const qsizetype i = NumericSuffixStart(s, TCharSet(seps));
    // Trims what remains, but only when a number was removed: "Copia -2" with the separator -
    // gives "Copia".
    return i < 0 ? s : TrimText(s.left(i));
}

QString ApplyCharCase(const QString& s, int mode) {
    switch (mode) {
    case 1:
        return UpperCaseAscii(s);
    case 2:
        return LowerCaseAscii(s);
    default:
        return s;
    }
}
