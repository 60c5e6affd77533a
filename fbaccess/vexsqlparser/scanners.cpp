#include "fbaccess/vexsqlparser/scanners.h"

#include "fbaccess/vexsqlparser/regexpr.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace {

bool IsMetaChar(QChar c) {
    static const QString meta = QStringLiteral(".^$|?*+()[]{}\\");
    return meta.contains(c);
}

// --- The patterns of the SQL configuration ------------------------------------------------

bool IsLetter(QChar c) {
    const char16_t folded = c.unicode() | 0x20;
    return folded >= u'a' && folded <= u'z';
}

bool IsDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiAlnum(QChar c) {
    return IsLetter(c) || IsDigit(c);
}

bool IsHexDigit(QChar c) {
    const char16_t folded = c.unicode() | 0x20;
    return IsDigit(c) || (folded >= u'a' && folded <= u'f');
}

bool IsWordChar(QChar c) {
    return IsAsciiAlnum(c) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool IsX(QChar c) {
    return (c.unicode() | 0x20) == u'x';
}

bool IsSign(QChar c) {
    return c == QLatin1Char('-') || c == QLatin1Char('+');
}

bool At(QStringView text, qsizetype at, QChar c) {
    return at < text.size() && text[at] == c;
}

// Whether the text starts with the other; an inline loop, as operators are short.
bool HasAt(QStringView text, QStringView start) {
    if (text.size() < start.size())
        return false;
    for (qsizetype i = 0; i < start.size(); ++i)
        if (text[i] != start[i])
            return false;
    return true;
}

// The end of the run of characters from at on that the predicate accepts.
template <class Accepts> qsizetype RunEnd(QStringView text, qsizetype at, Accepts accepts) {
    while (at < text.size() && accepts(text[at]))
        ++at;
    return at;
}

// What a pattern matched at a place: where it ends (-1: no match) and where its groups 1 and
// 2 start (-1: not in the match).
struct Span {
    qsizetype end = -1;
    qsizetype group1 = -1;
    qsizetype group2 = -1;
};

// [a-zA-Z][a-zA-Z0-9_$]*
Span Word(QStringView text, qsizetype at) {
    if (at >= text.size() || !IsLetter(text[at]))
        return {};
    return {RunEnd(text, at + 1, IsWordChar)};
}

// 0[xX][0-9a-fA-F]+
Span HexNumber(QStringView text, qsizetype at) {
    if (!At(text, at, QLatin1Char('0')) || at + 1 >= text.size() || !IsX(text[at + 1]))
        return {};
    const qsizetype end = RunEnd(text, at + 2, IsHexDigit);
    return end > at + 2 ? Span{end} : Span{};
}

// [-+]?([0-9]+(\.[0-9]*)?|\.[0-9]+): a sign that is taken never has to be given back, as
// nothing else can start with it.
Span Number(QStringView text, qsizetype at) {
    const qsizetype digits = at < text.size() && IsSign(text[at]) ? at + 1 : at;
    if (digits < text.size() && IsDigit(text[digits])) {
        const qsizetype end = RunEnd(text, digits, IsDigit);
        if (!At(text, end, QLatin1Char('.')))
            return {end, digits};
        return {RunEnd(text, end + 1, IsDigit), digits, end};
    }
    if (At(text, digits, QLatin1Char('.')) && digits + 1 < text.size() && IsDigit(text[digits + 1]))
        return {RunEnd(text, digits + 1, IsDigit), digits};
    return {};
}

// (?-g)--.*\n: the shortest run from two dashes through a line feed.
Span LineComment(QStringView text, qsizetype at) {
    if (!At(text, at, QLatin1Char('-')) || !At(text, at + 1, QLatin1Char('-')))
        return {};
    const qsizetype feed = text.indexOf(QLatin1Char('\n'), at + 2);
    return feed < 0 ? Span{} : Span{feed + 1};
}

// [xX]'[0-9a-fA-F]+'
Span HexString(QStringView text, qsizetype at) {
    if (at >= text.size() || !IsX(text[at]) || !At(text, at + 1, QLatin1Char('\'')))
        return {};
    const qsizetype end = RunEnd(text, at + 2, IsHexDigit);
    return end > at + 2 && At(text, end, QLatin1Char('\'')) ? Span{end + 1} : Span{};
}

bool StartsNumber(QChar c) {
    return IsDigit(c) || IsSign(c) || c == QLatin1Char('.');
}

bool IsZero(QChar c) {
    return c == QLatin1Char('0');
}

bool IsDash(QChar c) {
    return c == QLatin1Char('-');
}

// A pattern of the SQL configuration with its matcher written out.
class FixedScanner : public TVexScanner {
public:
    using Matcher = Span (*)(QStringView, qsizetype);
    using Starter = bool (*)(QChar);
    FixedScanner(Matcher matcher, Starter starter, const char* required)
        : matcher_(matcher), starter_(starter) {
        if (required)
            required_ = QString::fromLatin1(required);
    }

    bool MatchAt(QStringView text, qsizetype offset, TVexRegMatch* match) const override {
        const Span span = matcher_(text, offset);
        if (span.end < 0)
            return false;
        Found(match, offset, span.end, span.group1, span.group2);
        return true;
    }

    bool MayStartWith(QChar c) const override { return starter_(c); }
    const QString* Required() const override { return required_ ? &*required_ : nullptr; }

private:
    Matcher matcher_;
    Starter starter_;
    std::optional<QString> required_;
};

std::unique_ptr<TVexScanner> FixedScannerFor(const QString& expression) {
    struct Fixed {
        const char* pattern;
        FixedScanner::Matcher matcher;
        FixedScanner::Starter starter;
        const char* required = nullptr;
    };
    static const Fixed fixed[] = {
        {"[a-zA-Z][a-zA-Z0-9_$]*", Word, IsLetter},
        {"0[xX][0-9a-fA-F]+", HexNumber, IsZero},
        {"[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)", Number, StartsNumber},
        {"(?-g)--.*\\n", LineComment, IsDash, "\n"},
        {"[xX]'[0-9a-fA-F]+'", HexString, IsX},
    };
    for (const Fixed& f : fixed)
        if (expression == QLatin1String(f.pattern))
            return std::make_unique<FixedScanner>(f.matcher, f.starter, f.required);
    return nullptr;
}

// --- Operators and white space --------------------------------------------------------------

class CharSet {
public:
    void Add(QChar c) {
        if (c.unicode() < ascii_.size())
            ascii_.set(c.unicode());
        else
            others_ += c;
    }
    bool Contains(QChar c) const {
        return c.unicode() < ascii_.size() ? ascii_.test(c.unicode()) : others_.contains(c);
    }
    bool IsEmpty() const { return ascii_.none() && others_.isEmpty(); }

private:
    std::bitset<128> ascii_;
    QString others_;
};

// The members of a character class of single characters, as SetWhitespacePattern writes
// it ("[" escaped characters "]"), from the "[" at i; the index after the "]", or -1 for
// any other class.
qsizetype ParseCharClass(const QString& e, qsizetype i, CharSet& members) {
    static const QString special = QStringLiteral("\\]-[^");
    if (i >= e.size() || e[i] != QLatin1Char('['))
        return -1;
    for (++i; i < e.size() && e[i] != QLatin1Char(']'); ++i) {
        QChar c = e[i];
        if (c == QLatin1Char('\\')) {
            if (++i >= e.size() || IsAsciiAlnum(e[i]))
                return -1;
            c = e[i];
        } else if (special.contains(c)) {
            return -1;
        }
        if (c.isSurrogate())
            return -1;
        members.Add(c);
    }
    return i < e.size() && !members.IsEmpty() ? i + 1 : -1;
}

// The pieces of the text between the "|" that are not escaped.
QStringList SplitAlternatives(const QString& e, qsizetype from) {
    QStringList pieces;
    QString piece;
    for (qsizetype i = from; i < e.size(); ++i) {
        if (e[i] == QLatin1Char('|')) {
            pieces << piece;
            piece.clear();
            continue;
        }
        piece += e[i];
        if (e[i] == QLatin1Char('\\') && i + 1 < e.size())
            piece += e[++i];
    }
    pieces << piece;
    return pieces;
}

// The operator pattern TVexTokenTypeOps builds: "([set]+)" as group 1 for white space,
// then literal operators, all alternatives; the first that matches at a place wins. The
// operators are chained by their first character, so that a place tries only those that
// start with its character, in their order.
class OperatorScanner : public TVexScanner {
public:
    static std::unique_ptr<OperatorScanner> Parse(const QString& expression);

    bool MatchAt(QStringView text, qsizetype offset, TVexRegMatch* match) const override {
        if (offset > text.size())
            return false;
        if (offset < text.size() && whitespace_.Contains(text[offset])) {
            const qsizetype end =
                RunEnd(text, offset + 1, [this](QChar c) { return whitespace_.Contains(c); });
            Found(match, offset, end, offset);
            return true;
        }
        const qsizetype op = FirstOp(text, offset);
        if (op < 0)
            return false;
        Found(match, offset, offset + ops_[size_t(op)].text.size());
        return true;
    }

    bool MayStartWith(QChar c) const override {
        return firstEmpty_ >= 0 || whitespace_.Contains(c) || ChainOf(c) >= 0;
    }

protected:
    bool MayBeEmpty() const override { return firstEmpty_ >= 0; }

private:
    struct Op {
        QString text;
        qsizetype next = -1; // the next operator with the same first character
    };
    void Add(QString op);
    // The first operator (by index) that the text has at the offset, or -1.
    qsizetype FirstOp(QStringView text, qsizetype offset) const;
    qsizetype ChainOf(QChar c) const; // the first operator that starts with c, or -1

    CharSet whitespace_; // group 1; empty when the pattern has no such group
    std::vector<Op> ops_;
    std::array<qsizetype, 128> asciiChains_;
    std::vector<std::pair<QChar, qsizetype>> otherChains_;
    qsizetype firstEmpty_ = -1; // an empty operator matches everywhere
};

void OperatorScanner::Add(QString op) {
    const qsizetype index = qsizetype(ops_.size());
    ops_.push_back({std::move(op), -1});
    const QString& text = ops_.back().text;
    if (text.isEmpty()) {
        if (firstEmpty_ < 0)
            firstEmpty_ = index;
        return;
    }
    qsizetype* link = nullptr;
    if (text.front().unicode() < asciiChains_.size()) {
        link = &asciiChains_[text.front().unicode()];
    } else {
        auto chain = std::find_if(otherChains_.begin(), otherChains_.end(),
                                  [&](const auto& c) { return c.first == text.front(); });
        if (chain == otherChains_.end())
            chain = otherChains_.insert(otherChains_.end(), {text.front(), -1});
        link = &chain->second;
    }
    while (*link >= 0)
        link = &ops_[size_t(*link)].next;
    *link = index;
}

qsizetype OperatorScanner::ChainOf(QChar c) const {
    if (c.unicode() < asciiChains_.size())
        return asciiChains_[c.unicode()];
    for (const auto& [first, chain] : otherChains_)
        if (first == c)
            return chain;
    return -1;
}

// Operators of other first characters cannot match here; of those that can, the one with
// the lowest index wins, unless an empty operator comes before it.
qsizetype OperatorScanner::FirstOp(QStringView text, qsizetype offset) const {
    const QStringView rest = text.mid(offset);
    qsizetype op = rest.isEmpty() ? -1 : ChainOf(rest.front());
    while (op >= 0 && (firstEmpty_ < 0 || op < firstEmpty_)) {
        if (HasAt(rest, ops_[size_t(op)].text))
            return op;
        op = ops_[size_t(op)].next;
    }
    return firstEmpty_;
}

std::unique_ptr<OperatorScanner> OperatorScanner::Parse(const QString& expression) {
    if (!QStringView(expression).isValidUtf16())
        return nullptr;
    auto scanner = std::make_unique<OperatorScanner>();
    scanner->asciiChains_.fill(-1);
    qsizetype rest = 0;
    if (expression.startsWith(QLatin1Char('('))) {
        const qsizetype end = ParseCharClass(expression, 1, scanner->whitespace_);
        if (end < 0 || QStringView(expression).mid(end, 2) != QLatin1String("+)"))
            return nullptr;
        rest = end + 2;
        if (rest == expression.size())
            return scanner; // white space alone
        if (expression[rest++] != QLatin1Char('|'))
            return nullptr;
    }
    for (const QString& piece : SplitAlternatives(expression, rest)) {
        std::optional<QString> op = LiteralOf(piece);
        if (!op)
            return nullptr;
        scanner->Add(*std::move(op));
    }
    return scanner;
}

std::shared_ptr<const TVexScanner> NewScanner(const QString& expression) {
    if (auto fixed = FixedScannerFor(expression))
        return fixed;
    return OperatorScanner::Parse(expression);
}

} // namespace

std::optional<QString> LiteralOf(const QString& expression) {
    QString text;
    text.reserve(expression.size());
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= expression.size() || IsAsciiAlnum(expression[i + 1]))
                return std::nullopt;
            text += expression[++i];
        } else if (IsMetaChar(c)) {
            return std::nullopt;
        } else {
            text += c;
        }
    }
    return text;
}

std::shared_ptr<const TVexScanner> TVexScanner::For(const QString& expression) {
    thread_local QHash<QString, std::shared_ptr<const TVexScanner>> kept;
    return KeptForExpression(kept, expression, [&] { return NewScanner(expression); });
}

// Tried at every place in turn, as the engine does; places where no match can start are
// passed over.
bool TVexScanner::Search(QStringView text, qsizetype offset, TVexRegMatch* match) const {
    for (qsizetype at = offset; at < text.size(); ++at)
        if (MayStartWith(text[at]) && MatchAt(text, at, match))
            return true;
    return MayBeEmpty() && MatchAt(text, std::max(offset, text.size()), match);
}

void TVexScanner::Found(TVexRegMatch* match, qsizetype start, qsizetype end, qsizetype group1,
                        qsizetype group2) {
    match->start_ = start;
    match->length_ = end - start;
    match->match_.reset();
    match->scannedGroups_ = {group1, group2};
}
