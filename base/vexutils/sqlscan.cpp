/*
 * Scans SQL-like text by 1-based positions, stepping over strings, quoted identifiers and comments
 * so that brackets and delimiters inside them do not count. SkipSQLQuoted is the shared step: the
 * bracket matcher and the tokenizer both call it before they look at the next character.
 * TokenizeStr turns its delimiter text into classes, walks the input with a Tokenizer and files
 * each token in the caller's list together with its start position. GetOriginalString later uses
 * those positions to cut the untouched source between two tokens, so it needs the very text that
 * was tokenized.
 */
#include "base/vexutils/sqlscan.h"

#include "base/asciicase.h"
#include "base/exception.h"
#include "base/stringlist.h"
#include "base/trace.h"
#include "base/vexutilsbase/texthelpers.h"

#include <vector>

namespace {

// Being noreturn, this lets StringEnd finish without a return value after its loop.
[[noreturn]] void RaiseUnclosed(const char* what, const QString& text) {
    throw Exception(QString::fromUtf8(what) + QStringLiteral(" abierto en '") + text +
                    QLatin1Char('\''));
}

// Each returns the 0-based index right after the section that opens at index i.
qsizetype StringEnd(const QString& text, qsizetype i) {
    for (qsizetype j = i + 1; j < text.size(); ++j) {
        if (text[j] != QLatin1Char('\''))
            continue;
        // A doubled quote is stepped over as a pair. In 'a''b' the quotes at indices 2 and 3 are
        // passed together, and the one at 5 closes, giving 6.
        if (j + 1 < text.size() && text[j + 1] == QLatin1Char('\''))
            ++j;
        else
            return j + 1;
    }
    RaiseUnclosed("String", text);
}

// The next double quote always closes. A doubled one, as in "a""b", therefore reads as two
// adjacent sections, which callers that loop over SkipSQLQuoted pass in one go.
qsizetype QuotedIdentEnd(const QString& text, qsizetype i) {
    const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
    if (close < 0)
        RaiseUnclosed("Quoted string", text);
    return close + 1;
}

qsizetype BlockCommentEnd(const QString& text, qsizetype i) {
    const qsizetype close = text.indexOf(QLatin1String("*/"), i + 2);
    if (close < 0)
        RaiseUnclosed("Bloque de comentario", text);
    return close + 2;
}

qsizetype LineCommentEnd(const QString& text, qsizetype i) {
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'), i + 2);
    return lineFeed < 0 ? text.size() : lineFeed + 1;
}

bool IsBlankOrBreak(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

int SkipSQLQuoted(const QString& text, int& pos, int flags) {
    if (pos < 1 || pos > text.size())
        return skNone;
    const qsizetype i = pos - 1;
    const QChar c = text[i];
    // At the last character this is a null QChar, which matches neither comment opener.
    const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
    if ((flags & sfString) && c == QLatin1Char('\'')) {
        // The helper's 0-based end becomes a 1-based position by adding one. If the helper raises,
        // the assignment never happens and the position keeps its old value.
        pos = int(StringEnd(text, i)) + 1;
        return skString;
    }
    if ((flags & sfQuotedIdent) && c == QLatin1Char('"')) {
        pos = int(QuotedIdentEnd(text, i)) + 1;
        return skQuotedIdent;
    }
    if ((flags & sfBlockComment) && c == QLatin1Char('/') && next == QLatin1Char('*')) {
        pos = int(BlockCommentEnd(text, i)) + 1;
        return skBlockComment;
    }
    if ((flags & sfLineComment) && c == QLatin1Char('-') && next == QLatin1Char('-')) {
        pos = int(LineCommentEnd(text, i)) + 1;
        return skLineComment;
    }
    return skNone;
}

int FindMatchingBracket(const QString& text, int startPos, bool skipBlanks, int flags) {
    const int n = int(text.size());
    int pos = startPos;
    while (skipBlanks && pos >= 1 && pos <= n && IsBlankOrBreak(text[pos - 1]))
        ++pos;
    if (pos < 1 || pos > n || text[pos - 1] != QLatin1Char('('))
        return 0;
    int depth = 0;
    while (pos <= n) {
        // Sections can follow one another directly, so skipping repeats until none opens here. It
        // may run past the end, hence the check after it.
        while (SkipSQLQuoted(text, pos, flags) != skNone) {
        }
        if (pos > n)
            break;
        const QChar c = text[pos - 1];
        // The first character examined is the opening bracket itself, so the depth is at least 1
        // before a closing one can be met. For "(a(b)c)" it goes 1, 2, 1, 0 and the result is 7.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth == 0) {
            if (TraceEnabled(tlTrace))
                Trace(tlTrace, QStringLiteral("FindMatchingBracket returns ") +
                                   QString::number(pos) + QStringLiteral(" for '") + text +
                                   QLatin1Char('\''));
            return pos;
        }
        ++pos;
    }
    throw Exception(QStringLiteral("Paréntesis sin cerrar en '") + text + QLatin1Char('\''));
}

namespace {

// One class of delimiter characters of a TokenizeStr delimiter text.
struct DelimiterClass {
    QString set;
    QChar key;  // the token text of a type-1 delimiter
    bool plain; // a plain delimiter never swallows a repetition of its key
    int type;   // 0 dropped, 1 a token of its own, 2 stops tokenizing

    bool ContainsAll(const QString& chars) const {
        for (QChar c : chars)
            if (!set.contains(c))
                return false;
        return true;
    }
};

// Entries "<type><mode><characters>" in double quotes, separated by ";". Mode ":" takes the
// characters alone, ")" adds blanks and line breaks to each class. The characters are
// either key "=" members (one class) or each a class of its own.
std::vector<DelimiterClass> ParseDelimiterClasses(const QString& spec) {
    static const QString whitespace = QStringLiteral(" \t\n\r");
    std::vector<DelimiterClass> classes;
    QString rest = spec;
    QString entry;
    while (GetTokenS(rest, entry, QStringLiteral(";"), QLatin1Char('"'))) {
        if (entry.size() < 2 || (entry[1] != QLatin1Char(':') && entry[1] != QLatin1Char(')')))
            throw Exception(QStringLiteral("TokenizeStr: syntax error for parameter '") + entry +
                            QStringLiteral("', missing ':' or ')' at position 2 (") + rest +
                            QLatin1Char(')'));
        if (entry[0] < QLatin1Char('0') || entry[0] > QLatin1Char('9'))
            throw Exception(QStringLiteral("TokenizeStr: wrong delimiter type for delimiter '") +
                            entry + QLatin1Char('\''));
        const int digit = entry[0].digitValue();
        // Digits 3 to 9 are accepted and behave like 0: the delimiter is dropped.
        const int type = digit <= 2 ? digit : 0;
        const QString extra = entry[1] == QLatin1Char(')') ? whitespace : QString();
        const QString chars = entry.mid(2);
        // The key form needs "=" as the second character. "1:=+" makes two classes, while "1:+="
        // makes one with key "+" and no delimiter "=".
        if (chars.size() >= 2 && chars[1] == QLatin1Char('=')) {
            const QChar key = chars[0];
            const QString members = chars.mid(2);
            const bool plain = !members.contains(key);
            // A key missing from its members is added to the set and makes the class plain.
            // "1:<=<>" lists its key, so it is not plain and "<<" gives a single "<" token.
            classes.push_back(
                {members + (plain ? QString(key) : QString()) + extra, key, plain, type});
        } else {
            for (QChar c : chars)
                classes.push_back({c + extra, c, true, type});
        }
    }
    return classes;
}

// The list has room for one object pointer per item, so the position travels as a pointer value.
// It must never be dereferenced; TokenPosition turns it back.
QObject* PositionObject(int pos) {
    return reinterpret_cast<QObject*>(static_cast<quintptr>(pos));
}

struct TokenizeOptions {
    bool upperCase;
    bool trim;
    int maxTokens;
    int keepKinds;
    int skipKinds;
    QString stopToken;
    bool keepEmpty;
};

// Keeps references to the text, options and token list, so these must outlive it. A pending token
// is collected until a delimiter or the end of the text closes it.
class Tokenizer {
public:
    Tokenizer(const QString& text, const QString& spec, const TokenizeOptions& options,
              TStringList& tokens)
        : text_(text), n_(int(text.size())), classes_(ParseDelimiterClasses(spec)), opt_(options),
          tokens_(tokens) {}

    void Run(QString& rest) {
        int pos = 1;
        while (continue_ && pos <= n_) {
            TakeSections(pos);
            if (pos > n_)
                break;
            const QChar c = text_[pos - 1];
            if (FindClass(QString(c)) != nullptr) {
                pos = TakeDelimiterRun(pos);
            } else {
                // Only characters outside sections are upper-cased; kept sections are copied as
                // written.
                pending_ += opt_.upperCase ? UpperCaseAscii(QString(c)) : QString(c);
                if (pendingStart_ == 0)
                    pendingStart_ = pos;
            }
            ++pos;
        }
        // After a delimiter the start is already set, so "a," yields a last empty token at
        // position 3 if empty ones are kept.
        if (pendingStart_ != 0)
            Finish();
        // Set last: the caller may pass one text as both the input and the rest.
        rest = text_.mid(pos - 1);
    }

private:
    // The first class that holds all the characters wins, so the order of the entries decides when
    // classes share characters such as blanks.
    const DelimiterClass* FindClass(const QString& chars) const {
        for (const DelimiterClass& cls : classes_)
            if (cls.ContainsAll(chars))
                return &cls;
        return nullptr;
    }

    // Sections of the kept kinds join the pending token as written; skipped ones vanish.
    void TakeSections(int& pos) {
        for (;;) {
            const int start = pos;
            const int kind = SkipSQLQuoted(text_, pos, opt_.keepKinds | opt_.skipKinds);
            if (kind == skNone)
                return;
            if (opt_.keepKinds & (1 << kind)) {
                pending_ += text_.mid(start - 1, pos - start);
                if (pendingStart_ == 0)
                    pendingStart_ = start;
            }
        }
    }

    // Ends the pending token at the delimiter that starts at pos and reads the whole run of
    // delimiter characters; returns the position of the run's last character.
    int TakeDelimiterRun(int pos) {
        const int delimiterStart = pos;
        if (pendingStart_ == 0)
            pendingStart_ = pos;
        Finish();
        // The token just ended may have reached the limit or the stop token. Only the first
        // delimiter character is then consumed: "a , b" cut after "a" at the blank leaves ", b" as
        // the rest.
        if (!continue_)
            return pos;
        QString run(text_[pos - 1]);
        while (pos < n_) {
            const QChar next = text_[pos];
            const bool repeated = run.contains(next);
            // The run grows while one class still holds all its characters. With "1),", the text
            // "a , b" has the run " , ", which becomes one "," token at position 2. In "a,,b" the
            // plain key stops the run, so the second comma starts a new one with an empty token
            // between.
            const DelimiterClass* cls = FindClass(repeated ? run : run + next);
            if (!cls || (repeated && cls->plain && cls->key == next))
                break;
            if (!repeated)
                run += next;
            ++pos;
        }
        // Never null: the first character and each extension were matched against the classes
        // before being accepted.
        const DelimiterClass* cls = FindClass(run);
        if (cls->type == 2) {
            continue_ = false;
            return pos;
        }
        if (cls->type == 1) {
            pending_ = cls->key;
            pendingStart_ = delimiterStart;
            Finish();
        }
        // Once the limit is reached no further (empty) token may start.
        if (continue_)
            pendingStart_ = pos + 1;
        return pos;
    }

    void Finish() {
        const QString token = opt_.trim ? TrimText(pending_) : pending_;
        if (!token.isEmpty() || opt_.keepEmpty)
            tokens_.AddObject(token, PositionObject(pendingStart_));
        // Tested after the token is added, so a stop token is itself in the list. Empty tokens
        // that were dropped do not count towards the limit, and the comparison sees the token
        // after upper-casing and trimming.
        continue_ = !((opt_.maxTokens != -1 && tokens_.Count() >= opt_.maxTokens) ||
                      (!opt_.stopToken.isEmpty() && opt_.stopToken == token));
        pending_.clear();
        pendingStart_ = 0;
    }

    const QString& text_;
    const int n_;
    const std::vector<DelimiterClass> classes_;
    const TokenizeOptions& opt_;
    TStringList& tokens_;
    QString pending_;
    int pendingStart_ = 0; // 0: unset
    bool continue_ = true;
};

} // namespace

void TokenizeStr(const QString& text, const QString& spec, bool upperCaseTokens, bool trimTokens,
                 int maxTokens, TStringList& tokens, int keepKinds, int skipKinds,
                 const QString& stopToken, bool keepEmpty, QString& rest) {
    // If the delimiter text is malformed or a section never closes, the exception leaves the whole
    // input here.
    rest = text;
    tokens.Clear();
    tokens.SetOwnsObjects(false); // the objects are positions
    const TokenizeOptions options{upperCaseTokens, trimTokens, maxTokens, keepKinds,
                                  skipKinds,       stopToken,  keepEmpty};
    Tokenizer(text, spec, options, tokens).Run(rest);
}

int TokenPosition(const TStringList& tokens, int index) {
    return int(reinterpret_cast<quintptr>(tokens.Objects(index)));
}

// If the caller let TokenizeStr write the rest over its input, a copy of the original must be
// passed here. For "a , b" split by "1),", indices 1 to 2 span positions 2 to 5 and give " , ", or
// "," when trimmed.
QString GetOriginalString(const TStringList& tokens, const QString& text, int fromIdx, int toIdx,
                          bool trim) {
    // Comes before the bounds check, so equal indices give an empty text even for an empty list.
    if (fromIdx == toIdx)
        return QString();
    const int count = tokens.Count();
    if (fromIdx < 0 || fromIdx >= count || toIdx < 0 || toIdx > count)
        throw Exception(QStringLiteral("GetOriginalString list index out of bounds (fromIdx:") +
                        QString::number(fromIdx) + QStringLiteral("/toIdx:") +
                        QString::number(toIdx) + QStringLiteral(") for '") + text +
                        QLatin1Char('\''));
    const int start = TokenPosition(tokens, fromIdx);
    const int end = toIdx == count ? int(text.size()) + 1 : TokenPosition(tokens, toIdx);
    // A toIdx before fromIdx gives an empty text instead of raising.
    const QString part = end > start ? text.mid(start - 1, end - start) : QString();
    return trim ? TrimText(part) : part;
}

// A negative start counts as 0. The match is case-sensitive, so tokens made in upper case must be
// searched in upper case.
int FindToken(const TStringList& tokens, const QString& token, int startIdx) {
    for (int i = std::max(startIdx, 0); i < tokens.Count(); ++i)
        if (tokens.Strings(i) == token)
            return i;
    return -1;
}
