#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class TStringList;

// A set of characters, as the text routines take delimiters and quote characters. Built from
// the characters of a text (order and repetitions do not matter); kept sorted and unique.
class TCharSet {
public:
    TCharSet() = default;
    // Implicit, so that a set is written as the text of its members: StringToList(t, l, ...,
    // "\n,;").
    TCharSet(const QString& chars);
    TCharSet(const char* utf8) : TCharSet(QString::fromUtf8(utf8)) {}
    TCharSet(QChar c) : TCharSet(QString(c)) {}

    bool Contains(QChar c) const { return chars_.contains(c); }
    bool IsEmpty() const { return chars_.isEmpty(); }
    // The members in ascending code order.
    const QString& Members() const { return chars_; }

private:
    QString chars_;
};

// Blanks and control characters (everything up to the blank) off both ends.
QString TrimText(const QString& s);

// Quoting. A quoted text for Q starts and ends with Q, and every Q between is doubled.
bool IsQuotedText(const QString& s, QChar q);
QString QuoteIfNeeded(const QString& s, QChar q, const QString& sep);
// Quotes whenever the text holds the separator or the quote, even when it already looks
// quoted (a reader strips one level of quotes from every token).
QString QuoteToken(const QString& s, QChar q, const QString& sep);
QString DequoteText(const QString& s, const TCharSet& quoteChars);
QString StripQuotes(const QString& s);
// The 1-based position right after the quote that closes a name starting with one of the
// quote characters; 0 when the text does not start with one or it never closes.
int QuotedNameEnd(const QString& s, const TCharSet& quoteChars);

// True when the text is a 32-bit integer (optional sign, hexadecimal prefixes).
bool IsInteger(const QString& s);

// Name=value items, the name possibly quoted.
QString GetPairName(const QString& s, const TCharSet& quoteChars = TCharSet());
QString GetPairValue(const QString& s, const TCharSet& quoteChars = TCharSet());

// Fills a string list from a text of delimited items, each a name or name=value, names and
// values possibly quoted. Raises with the exact texts of the format's errors.
void StringToList(const QString& text, TStringList* list, bool clear, bool allowDuplicates,
                  const TCharSet& delims = TCharSet(";"),
                  const TCharSet& quoteChars = TCharSet("\"'"),
                  QChar nameValueDelim = QLatin1Char('='));

// Joining: an empty part never produces a separator. A quote character of 0 never quotes.
QString JoinTokens(const QString& a, const QString& b, const QString& sep,
                   QChar quoteChar = QChar());
QString AddToken(const QString& list, const QString& token, const QString& sep,
                 QChar quoteChar = QChar());
QString StringArrayToText(const QStringList& items);
QString CharSetToHex(const TCharSet& set);

// Taking tokens off the front of a text; the text loses the token and its delimiter.
bool GetTokenS(QString& s, QString& token, const QString& delim, QChar quoteChar);
bool GetTokenS2(QString& s, QString& token, const QStringList& delims, const TCharSet& quoteChars);

// Words: runs of characters that are not delimiters. With keepEmpty every delimiter ends a
// word, so consecutive delimiters give empty words.
bool GetNextWord(QString& text, QString& word, const TCharSet& delims);
int WordCount(const QString& text, const TCharSet& delims, bool keepEmpty);
QString ExtractWord(const QString& text, int n, const TCharSet& delims, bool keepEmpty);
int WordPosition(const QString& text, const QString& word, const TCharSet& delims);

// Small routines.
QString TruncateText(const QString& s, int maxLen, const QString& tail);
QString StripUnderscoreNumber(const QString& s);
QString StripNumericSuffix(const QString& s, const QString& seps);
QString ApplyCharCase(const QString& s, int mode); // 1 upper, 2 lower (ASCII)
