#include "fbaccess/vexsqlparser/tokens.h"

#include "base/asciicase.h"
#include "base/trace.h"
#include "base/vexutilsbase.h"
#include "fbaccess/vexsqlparser/sqlconfig.h"
#include "fbaccess/vexsqlparser/tokenlist.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

namespace {

// "(expr)" of more than one character is an expression without its parentheses; anything
// else is literal text.
QString DelimiterExpression(const QString& value) {
    if (value.size() > 1 && value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
        return value.mid(1, value.size() - 2);
    return TVexRegExpr::QuoteMetaChars(value);
}

// One character of the text, a surrogate pair as one.
qsizetype CharLength(const QString& text, qsizetype at) {
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

// The text in the char case; the text itself (no copy) when it is in that case already.
QString WithCharCase(const QString& text, int charCase) {
    const QChar first = charCase == 1 ? QLatin1Char('a') : QLatin1Char('A');
    const QChar last = charCase == 1 ? QLatin1Char('z') : QLatin1Char('Z');
    const bool changes =
        (charCase == 1 || charCase == 2) &&
        std::any_of(text.begin(), text.end(), [&](QChar c) { return c >= first && c <= last; });
    return changes ? ApplyCharCase(text, charCase) : text;
}

QString CommaTextOf(const QStringList& items) {
    TStringList list;
    list.AddStrings(items);
    return list.CommaText();
}

} // namespace

// --- TVexToken --------------------------------------------------------------------------

TVexToken::~TVexToken() {
    SetOpenToken(nullptr);
    SetCloseToken(nullptr);
}

bool TVexToken::HoldsLevels(const TVexLevels& pairs) const {
    for (const TVexLevel& pair : pairs) {
        bool held = false;
        for (const TVexLevel& own : levels_)
            if (own.Name == pair.Name) {
                held = own.Depth == pair.Depth;
                break;
            }
        if (!held)
            return false;
    }
    return true;
}

void TVexToken::LevelsTo(TVexVarSL& list) const {
    list.Clear();
    for (const TVexLevel& level : levels_)
        list.AddValor(level.Name, level.Depth);
}

QString TVexToken::LevelsText() const {
    QStringList items;
    for (const TVexLevel& level : levels_)
        items << level.Name + QStringLiteral(":[") + QString::number(level.Depth) +
                     QLatin1Char(']');
    return items.join(QLatin1Char(','));
}

void TVexToken::SetOpenToken(TVexToken* open) {
    if (open_ == open)
        return;
    if (open_ && open_->close_ == this)
        open_->close_ = nullptr;
    open_ = open;
    if (open) {
        if (open->close_ && open->close_->open_ == open)
            open->close_->open_ = nullptr;
        open->close_ = this;
    }
}

void TVexToken::SetCloseToken(TVexToken* close) {
    if (close_ == close)
        return;
    if (close_ && close_->open_ == this)
        close_->open_ = nullptr;
    close_ = close;
    if (close) {
        if (close->open_ && close->open_->close_ == close)
            close->open_->close_ = nullptr;
        close->open_ = this;
    }
}

TVexStringList& TVexToken::Info() {
    if (!info_) {
        info_ = std::make_unique<TVexStringList>();
        info_->SetDuplicates(TDuplicates::dupIgnore);
        info_->SetSorted(true);
        info_->SetOwnsObjects(true);
    }
    return *info_;
}

QString TVexToken::TraceString() const {
    QString s = Token + QStringLiteral("[idx:%1,pos:%2,row:%3,col:%4]")
                            .arg(index_)
                            .arg(Position.Pos)
                            .arg(Position.Row)
                            .arg(Position.Col);
    if (Value != Token)
        s += QStringLiteral(" [") + Value + QLatin1Char(']');
    if (TokenType)
        s += QStringLiteral(" (") + TokenType->Name() + QLatin1Char(')');
    if (!levels_.isEmpty())
        s += QStringLiteral(" (") + LevelsText() + QLatin1Char(')');
    if (open_)
        s += QStringLiteral(" (OpenToken: %1[%2])").arg(open_->Token).arg(open_->index_);
    else if (close_)
        s += QStringLiteral(" (CloseToken: %1[%2])").arg(close_->Token).arg(close_->index_);
    return s;
}

void TVexToken::Assign(const TVexToken& source) {
    if (&source == this)
        return;
    TokenType = source.TokenType;
    Value = source.Value;
    Token = source.Token;
    Prefix = source.Prefix;
    Postfix = source.Postfix;
    Position = source.Position;
    levels_ = source.levels_;
    IsWhitespace = source.IsWhitespace;
    Attributes = source.Attributes;
    Delimited = source.Delimited;
    if (source.info_)
        Info().Assign(*source.info_);
    else if (info_)
        info_->Clear();
}

// --- TVexTokenType ----------------------------------------------------------------------

TVexTokenType::TVexTokenType(TVexTokenList* list) : list_(list) {}

TVexTokenType::TVexTokenType(TVexTokenList* list, const QString& name, const QString& startPattern,
                             const QString& endPattern, const QString& escapesCommaText,
                             const QString& pattern, int charCase)
    : list_(list), name_(name), charCase_(charCase) {
    SetStartPattern(startPattern);
    SetEndPattern(endPattern);
    SetEscapes(escapesCommaText);
    SetPattern(pattern);
}

std::unique_ptr<TVexTokenType> TVexTokenType::NewInstance(TVexTokenList* list) const {
    return std::make_unique<TVexTokenType>(list);
}

std::unique_ptr<TVexTokenType> TVexTokenType::Clone(TVexTokenList* list) const {
    std::unique_ptr<TVexTokenType> copy = NewInstance(list);
    // A subclass that does not make instances of itself would lose its own behaviour.
    if (typeid(*copy) != typeid(*this))
        throw EVexParser(QStringLiteral("Unknown tokentype class ") + ClassName());
    copy->Assign(*this);
    copy->SetName(name_);
    return copy;
}

void TVexTokenType::SetStartPattern(const QString& value) {
    const QString expression = DelimiterExpression(value);
    if (expression != start_.Expression())
        start_ = TVexRegExpr(expression);
}

void TVexTokenType::SetEndPattern(const QString& value) {
    const QString expression = DelimiterExpression(value);
    if (expression != end_.Expression())
        end_ = TVexRegExpr(expression);
}

void TVexTokenType::SetPattern(const QString& pattern) {
    if (pattern != pattern_.Expression())
        pattern_ = TVexRegExpr(pattern);
}

QStringList TVexTokenType::Escapes() const {
    return escapeEntries_;
}

void TVexTokenType::SetEscapes(const QString& commaText) {
    TStringList entries;
    entries.SetCommaText(commaText);
    SetEscapeList(entries.ToQStringList());
}

void TVexTokenType::SetEscapeList(const QStringList& entries) {
    escapeEntries_ = entries;
    escapes_.clear();
    for (const QString& entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq > 0)
            escapes_.push_back({entry.left(eq), entry.mid(eq + 1)});
    }
}

QString TVexTokenType::TraceString() const {
    QString s = name_.isEmpty() ? ClassName() : name_;
    if (HasDelimiters())
        s += QStringLiteral(" de \"") + StartPattern() + QStringLiteral("\" a \"") + EndPattern() +
             QLatin1Char('"');
    if (!pattern_.IsEmpty())
        s += QStringLiteral(" for \"") + Pattern() + QLatin1Char('"');
    return s;
}

void TVexTokenType::Clear() {
    SetEscapeList({});
    name_.clear();
    start_ = TVexRegExpr();
    end_ = TVexRegExpr();
    pattern_ = TVexRegExpr();
    charCase_ = 0;
}

bool TVexTokenType::IsEmpty() const {
    return !HasDelimiters() && pattern_.IsEmpty();
}

qsizetype TVexTokenType::TakeEscape(const QString& text, qsizetype offset, QString& out) const {
    const QStringView rest = QStringView(text).mid(offset);
    for (const Escape& escape : escapes_) {
        if (!rest.startsWith(escape.Name))
            continue;
        if (!escape.Value.isEmpty()) {
            out += escape.Value;
            return escape.Name.size();
        }
        const qsizetype after = offset + escape.Name.size();
        if (after >= text.size())
            return escape.Name.size();
        const qsizetype length = CharLength(text, after);
        out += QStringView(text).mid(after, length);
        return escape.Name.size() + length;
    }
    return 0;
}

QString TVexTokenType::ApplyEscapes(const QString& text) const {
    const bool escaped = std::any_of(escapes_.begin(), escapes_.end(), [&](const Escape& escape) {
        return text.contains(escape.Name);
    });
    if (!escaped)
        return WithCharCase(text, charCase_);
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype taken = TakeEscape(text, i, out);
        if (taken > 0) {
            i += taken;
        } else {
            const qsizetype length = CharLength(text, i);
            out += QStringView(text).mid(i, length);
            i += length;
        }
    }
    return WithCharCase(out, charCase_);
}

std::unique_ptr<TVexToken> TVexTokenType::NewToken() const {
    auto token = std::make_unique<TVexToken>();
    token->TokenType = const_cast<TVexTokenType*>(this);
    if (list_)
        token->Position = list_->CurrentPosition();
    return token;
}

std::unique_ptr<TVexToken> TVexTokenType::DelimitedToken(const QString& text, qsizetype offset,
                                                         const TVexRegMatch& start, qsizetype end,
                                                         const TVexRegMatch& endMatch,
                                                         const QString& content) const {
    auto token = NewToken();
    token->Value = text.mid(offset, endMatch.End() - offset);
    // A type that also has a plain form (a quoted identifier) keeps the case of its content.
    token->Token = pattern_.IsEmpty() ? WithCharCase(content, charCase_) : content;
    token->Prefix = text.mid(offset, start.Length());
    token->Postfix = text.mid(end, endMatch.Length());
    token->Delimited = true;
    Completed(*token);
    return token;
}

std::unique_ptr<TVexToken> TVexTokenType::MatchDelimited(const TVexRegText& subject,
                                                         qsizetype offset, bool whole) const {
    const QString& text = subject.Text();
    TVexRegMatch startMatch;
    if (!start_.MatchAt(subject, offset, &startMatch))
        return nullptr;
    QString content;
    qsizetype at = startMatch.End();
    while (at < text.size()) {
        const qsizetype taken = TakeEscape(text, at, content);
        if (taken > 0) {
            at += taken;
            continue;
        }
        TVexRegMatch endMatch;
        if (end_.MatchAt(subject, at, &endMatch)) {
            if (!whole || endMatch.End() == text.size())
                return DelimitedToken(text, offset, startMatch, at, endMatch, content);
            if (endMatch.Length() > 0) {
                // A whole token goes on past an end that is not the end of the text.
                at = endMatch.End();
                continue;
            }
        }
        const qsizetype length = CharLength(text, at);
        content += QStringView(text).mid(at, length);
        at += length;
    }
    return nullptr;
}

std::unique_ptr<TVexToken> TVexTokenType::MatchPlain(const TVexRegText& text, qsizetype offset,
                                                     bool whole) const {
    TVexRegMatch match;
    if (!pattern_.MatchAt(text, offset, &match) || (whole && match.End() != text.Size()))
        return nullptr;
    return PlainToken(text.Text(), offset, match.Length());
}

std::unique_ptr<TVexToken> TVexTokenType::PlainToken(const QString& text, qsizetype offset,
                                                     qsizetype length) const {
    auto token = NewToken();
    token->Value = text.mid(offset, length);
    token->Token = ApplyEscapes(token->Value);
    Completed(*token);
    return token;
}

std::unique_ptr<TVexToken> TVexTokenType::MatchAt(const TVexRegText& text, qsizetype offset,
                                                  bool whole) const {
    if (HasDelimiters() && offset < text.Size())
        if (auto token = MatchDelimited(text, offset, whole))
            return token;
    if (!pattern_.IsEmpty())
        return MatchPlain(text, offset, whole);
    return nullptr;
}

void TVexTokenType::Assign(const TVexTokenType& source) {
    if (&source == this)
        return;
    start_ = source.start_;
    end_ = source.end_;
    SetEscapeList(source.escapeEntries_);
    pattern_ = source.pattern_;
    charCase_ = source.charCase_;
}

// --- TVexTokenTypeOps -------------------------------------------------------------------

TVexTokenTypeOps::TVexTokenTypeOps(TVexTokenList* list) : TVexTokenType(list) {}

TVexTokenTypeOps::TVexTokenTypeOps(TVexTokenList* list, const QString& name,
                                   const QString& opsCommaText, const QString& whitespacePattern,
                                   int charCase)
    : TVexTokenTypeOps(list) {
    SetName(name);
    SetCharCase(charCase);
    SetWhitespacePattern(whitespacePattern);
    SetOps(opsCommaText);
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("...TVexTokenTypeOps.Create:\r\nOps: ") + CommaTextOf(ops_) +
                           QStringLiteral("\r\nOpsPattern: ") + CommaTextOf(opsPattern_));
}

std::unique_ptr<TVexTokenType> TVexTokenTypeOps::NewInstance(TVexTokenList* list) const {
    return std::make_unique<TVexTokenTypeOps>(list);
}

void TVexTokenTypeOps::SetOps(const QString& commaText) {
    TStringList parsed;
    parsed.SetCommaText(commaText);
    SetOps(parsed.ToQStringList());
}

void TVexTokenTypeOps::SetOps(const QStringList& ops) {
    ops_ = ops;
    std::sort(ops_.begin(), ops_.end(), std::greater<>());
    ops_.erase(std::unique(ops_.begin(), ops_.end()), ops_.end());
    RebuildOpsPattern();
}

void TVexTokenTypeOps::SetOpsPattern(const QStringList& patterns) {
    opsPattern_ = patterns;
    RebuildPattern();
}

void TVexTokenTypeOps::SetWhitespacePattern(const QString& value) {
    QString pattern;
    if (value.size() > 1 && value.startsWith(QLatin1Char('(')) && value.endsWith(QLatin1Char(')')))
        pattern = value.mid(1, value.size() - 2);
    else if (!value.isEmpty())
        pattern = QLatin1Char('[') + TVexRegExpr::QuoteMetaChars(value) + QStringLiteral("]+");
    if (pattern == whitespace_)
        return;
    whitespace_ = pattern;
    RebuildPattern();
}

void TVexTokenTypeOps::RebuildOpsPattern() {
    opsPattern_.clear();
    for (const QString& op : ops_)
        opsPattern_ << TVexRegExpr::QuoteMetaChars(op);
    RebuildPattern();
}

void TVexTokenTypeOps::RebuildPattern() {
    QStringList alternatives;
    if (!whitespace_.isEmpty()) {
        const bool grouped =
            whitespace_.startsWith(QLatin1Char('(')) && whitespace_.endsWith(QLatin1Char(')'));
        alternatives << (grouped ? whitespace_ : QLatin1Char('(') + whitespace_ + QLatin1Char(')'));
    }
    alternatives << opsPattern_;
    SetPattern(alternatives.join(QLatin1Char('|')));
}

void TVexTokenTypeOps::Clear() {
    TVexTokenType::Clear();
    ops_.clear();
    opsPattern_.clear();
    whitespace_.clear();
}

void TVexTokenTypeOps::Assign(const TVexTokenType& source) {
    if (&source == this)
        return;
    if (const auto* ops = dynamic_cast<const TVexTokenTypeOps*>(&source)) {
        ops_ = ops->ops_;
        opsPattern_ = ops->opsPattern_;
        whitespace_ = ops->whitespace_;
    }
    TVexTokenType::Assign(source);
}

// --- TVexSQLTokenType -------------------------------------------------------------------

TVexSQLTokenType::TVexSQLTokenType(TVexTokenList* list)
    : TVexTokenType(list), reserved_(SQLReservedWords()), keywords_(SQLKeywords()) {}

std::unique_ptr<TVexTokenType> TVexSQLTokenType::NewInstance(TVexTokenList* list) const {
    return std::make_unique<TVexSQLTokenType>(list);
}

namespace {
QStringList SortedWords(const QSet<QString>& words) {
    QStringList list(words.begin(), words.end());
    list.sort();
    return list;
}
} // namespace

QStringList TVexSQLTokenType::ReservedWords() const {
    return SortedWords(reserved_);
}

QStringList TVexSQLTokenType::Keywords() const {
    return SortedWords(keywords_);
}

namespace {
// The word in the set of upper-case words, whatever its case (tokens are mostly upper case
// already, so they are looked up as they are first).
bool ContainsWord(const QSet<QString>& words, const QString& word) {
    if (words.contains(word))
        return true;
    const bool lower = std::any_of(word.begin(), word.end(), [](QChar c) {
        return c >= QLatin1Char('a') && c <= QLatin1Char('z');
    });
    return lower && words.contains(UpperCaseAscii(word));
}
} // namespace

bool TVexSQLTokenType::IsReservedWord(const QString& word) const {
    return ContainsWord(reserved_, word);
}

bool TVexSQLTokenType::IsKeyword(const QString& word) const {
    return ContainsWord(keywords_, word);
}

void TVexSQLTokenType::Completed(TVexToken& token) const {
    if (token.Delimited)
        return; // a quoted name is never a word of the language
    if (IsReservedWord(token.Token))
        token.Attributes |= taReservedWord;
    if (IsKeyword(token.Token))
        token.Attributes |= taKeyword;
}

void TVexSQLTokenType::Assign(const TVexTokenType& source) {
    if (&source == this)
        return;
    TVexTokenType::Assign(source);
    if (const auto* sql = dynamic_cast<const TVexSQLTokenType*>(&source)) {
        reserved_ = sql->reserved_;
        keywords_ = sql->keywords_;
    }
}
