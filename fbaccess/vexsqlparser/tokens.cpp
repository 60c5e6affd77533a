/*
 * Recognises one token at an offset of a SQL text and links tokens into open and close pairs.
 * MatchAt makes a blank token at the list's current position, then MatchInto tries the delimited
 * form and after it the plain pattern. Whichever succeeds fills in the raw and the processed text
 * and ends by calling Completed, where the SQL word type adds its attribute bits. The operator
 * type has no matching code of its own: it builds one alternation from white space and operators
 * and hands it to the base class as the plain pattern. Matching is const, so a type must be set up
 * completely before it is used.
 */
#include "fbaccess/vexsqlparser/tokens.h"

#include "base/trace.h"
#include "base/vexutilsbase.h"
#include "fbaccess/vexsqlparser/sqlconfig.h"
#include "fbaccess/vexsqlparser/tokenlist.h"
#include "fbaccess/vexsqlparser/tokentexts.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <typeinfo>

namespace {

// "(expr)" of more than one character is an expression, taken without its parentheses.
bool IsExpression(const QString& value) {
    return value.size() > 1 && value.startsWith(QLatin1Char('(')) &&
           value.endsWith(QLatin1Char(')'));
}

QString ExpressionOf(const QString& value) {
    // Expects a value that passed IsExpression: "(a|b)" gives a|b. An alternation of groups needs
    // a pair around the whole, as in "((a)|(b))", because the first and last characters are
    // dropped without looking at what they enclose.
    return value.mid(1, value.size() - 2);
}

// Anything but an expression is literal text.
QString DelimiterExpression(const QString& value) {
    return IsExpression(value) ? ExpressionOf(value) : TVexRegExpr::QuoteMetaChars(value);
}

// One character of the text, a surrogate pair as one.
qsizetype CharLength(QStringView text, qsizetype at) {
    // A surrogate without its partner counts as one, so a scan that adds this length moves on even
    // in malformed text. The offset must lie inside the text.
    return text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2
                                                                                               : 1;
}

// Whether the char case (1 upper, 2 lower, ASCII letters only) changes the text.
bool CaseChanges(QStringView text, int charCase) {
    if (charCase != 1 && charCase != 2)
        return false;
    // Only letters of the other case would change: upper casing looks for a to z, lower casing for
    // A to Z.
    const char16_t first = charCase == 1 ? u'a' : u'A';
    return std::any_of(text.begin(), text.end(),
                       [&](QChar c) { return c.unicode() >= first && c.unicode() <= first + 25; });
}

QString CommaTextOf(const QStringList& items) {
    TStringList list;
    list.AddStrings(items);
    return list.CommaText();
}

} // namespace

// --- TVexToken --------------------------------------------------------------------------

TVexToken::~TVexToken() {
    // Unlinking through the setters also clears the partner's pointer back to this token, which
    // would otherwise dangle.
    SetOpenToken(nullptr);
    SetCloseToken(nullptr);
}

// The first own level with the pair's name decides. A pair whose name is not among the levels
// fails, even when it asks for depth 0.
bool TVexToken::HoldsLevels(const TVexLevels& pairs) const {
    for (const TVexLevel& pair : pairs) {
        bool held = false;
        for (const TVexLevel& own : levels_)
            if (SameText(own.Name, pair.Name)) {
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

// Both ends are written here directly, as a call to SetCloseToken on the partner would come back
// to this method. Example: A is closed by B, and C.SetOpenToken(A) is called. B loses its open
// token, A's close token becomes C, and C's open token becomes A.
void TVexToken::SetOpenToken(TVexToken* open) {
    if (open_ == open)
        return;
    // The old partner is released only if it still points back here; a link it has with another
    // token is left alone.
    if (open_ && open_->close_ == this)
        open_->close_ = nullptr;
    open_ = open;
    if (open) {
        // The new partner may already be closed by another token, which has to forget it first, or
        // two tokens would name the same open token.
        if (open->close_ && open->close_->open_ == open)
            open->close_->open_ = nullptr;
        open->close_ = this;
    }
}

// The mirror image of SetOpenToken, with the same order: release the old partner, detach the new
// one from its own partner, then join the two.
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

// Not const, because a mere look creates the list; ask HasInfo first when an empty one is not
// wanted. Sorting and the handling of duplicates are set before the caller can add an entry.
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
    // The arguments go into the literal alone, before it is joined to Token, so a percent sign in
    // the token text is not taken for a placeholder.
    QString s = Token + QStringLiteral("[idx:%1,pos:%2,row:%3,col:%4]")
                            .arg(index_)
                            .arg(Position.Pos)
                            .arg(Position.Row)
                            .arg(Position.Col);
    // The raw text is shown only when escapes, delimiters or the char case made it differ from the
    // processed one.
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

// The list, the index and the Info entries stay as they are, like the partners.
void TVexToken::Clear() {
    TokenType = nullptr;
    Value.clear();
    Token.clear();
    Prefix.clear();
    Postfix.clear();
    Position = TVexSourcePos();
    IsWhitespace = false;
    Attributes = 0;
    Delimited = false;
    levels_.clear();
}

void TVexToken::Assign(const TVexToken& source) {
    if (&source == this)
        return;
    // The type is shared, not copied, so it has to outlive this token as well as the source.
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
    // The setters are used so that both delimiters follow the parentheses rule and the escapes are
    // split into names and values.
    SetStartPattern(startPattern);
    SetEndPattern(endPattern);
    SetEscapes(escapesCommaText);
    SetPattern(pattern);
}

// Clone's hook for making an empty object of the right class. A subclass must override it to
// return its own class, or Clone throws.
std::unique_ptr<TVexTokenType> TVexTokenType::NewInstance(TVexTokenList* list) const {
    return std::make_unique<TVexTokenType>(list);
}

std::unique_ptr<TVexTokenType> TVexTokenType::Clone(TVexTokenList* list) const {
    std::unique_ptr<TVexTokenType> copy = NewInstance(list);
    // A subclass that does not make instances of itself would lose its own behaviour.
    if (typeid(*copy) != typeid(*this))
        throw EVexParser(QStringLiteral("Unknown tokentype class ") + ClassName());
    copy->Assign(*this);
    // Assign leaves the name out, so it is carried over separately.
    copy->SetName(name_);
    return copy;
}

// What is stored, and what StartPattern returns, is the expression without its parentheses.
// Handing "(a|b)" in and then passing the returned a|b back would set the literal text a|b, not
// the alternation.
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

// Taken as an expression as it stands; the parentheses rule of the delimiters does not apply here.
void TVexTokenType::SetPattern(const QString& pattern) {
    if (pattern != pattern_.Expression())
        pattern_ = TVexRegExpr(pattern);
}

QStringList TVexTokenType::Escapes() const {
    return escapeEntries_;
}

void TVexTokenType::SetEscapes(const QString& commaText) {
    SetEscapeList(CommaTextItems(commaText));
}

void TVexTokenType::SetEscapeList(const QStringList& entries) {
    escapeEntries_ = entries;
    escapes_.clear();
    for (const QString& entry : entries) {
        // The first equals sign splits the entry, so a=b=c gives the name a and the value b=c. An
        // entry such as =x has its sign at 0 and is skipped, which keeps the names non-empty, as
        // HoldsEscape and EscapeAt need when they read the first character. Escapes still returns
        // the skipped entries.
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

// Most texts hold none of the first characters of the escape names: a quick test first.
bool TVexTokenType::HoldsEscape(QStringView text) const {
    for (const Escape& escape : escapes_) {
        const QChar first = escape.Name.front();
        if (std::find(text.begin(), text.end(), first) != text.end() && text.contains(escape.Name))
            return true;
    }
    return false;
}

// The first entry in list order wins, so a longer name must be listed before a shorter one that it
// starts with. The result points into the type's own list and is valid until the escapes are set
// again.
const TVexTokenType::Escape* TVexTokenType::EscapeAt(QStringView text, qsizetype offset) const {
    for (const Escape& escape : escapes_)
        if (offset < text.size() && text[offset] == escape.Name.front() &&
            text.mid(offset).startsWith(escape.Name))
            return &escape;
    return nullptr;
}

// Returns the characters read from the text, not those written. Example: with a backslash as the
// name and an empty value, the text a\'b at offset 1 adds the quote to out and returns 2, so the
// caller goes on at b.
qsizetype TVexTokenType::AppendEscape(const Escape& escape, QStringView text, qsizetype offset,
                                      QString& out) const {
    if (!escape.Value.isEmpty()) {
        out += escape.Value;
        return escape.Name.size();
    }
    const qsizetype after = offset + escape.Name.size();
    // The name is the last thing in the text: it is consumed and nothing stands for it.
    if (after >= text.size())
        return escape.Name.size();
    const qsizetype length = CharLength(text, after);
    out += text.mid(after, length);
    return escape.Name.size() + length;
}

// The text itself when neither escapes nor the case change it.
QString TVexTokenType::ApplyEscapes(const QString& text) const {
    // Without an escape the copying loop is skipped, and the text is returned as it is unless its
    // case changes.
    if (!HoldsEscape(text))
        return CaseChanges(text, charCase_) ? CasedText(text, charCase_) : text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (const Escape* escape = EscapeAt(text, i)) {
            i += AppendEscape(*escape, text, i, out);
        } else {
            const qsizetype length = CharLength(text, i);
            out += QStringView(text).mid(i, length);
            i += length;
        }
    }
    // The case comes last, so it also applies to the values put in for escapes, while the names
    // are looked up in the text as written.
    return CaseChanges(out, charCase_) ? CasedText(out, charCase_) : out;
}

std::unique_ptr<TVexToken> TVexTokenType::NewToken() const {
    auto token = std::make_unique<TVexToken>();
    // A type without a list leaves the default position (1, 1, 1).
    if (list_)
        token->Position = list_->CurrentPosition();
    return token;
}

void TVexTokenType::FillDelimited(QStringView value, QStringView prefix, QStringView postfix,
                                  QStringView content, TVexToken& token) const {
    // The matching methods are const but a token holds a plain pointer to its type, hence the
    // cast; nothing is changed through it here.
    token.TokenType = const_cast<TVexTokenType*>(this);
    token.Value = TokenText(value);
    // A type that also has a plain form (a quoted identifier) keeps the case of its content.
    const QString text = TokenText(content);
    // Example with char case 1: if the type has a plain pattern, "abc" in quotes keeps the token
    // abc; if it has delimiters only, the token becomes ABC.
    const bool cased = pattern_.IsEmpty() && CaseChanges(text, charCase_);
    token.Token = cased ? CasedText(text, charCase_) : text;
    token.Prefix = TokenText(prefix);
    token.Postfix = TokenText(postfix);
    // Must be set before Completed, which reads it in TVexSQLTokenType to leave quoted names
    // without attribute bits.
    token.Delimited = true;
    Completed(token);
}

// The content is a part of the text until an escape or an end that is passed over makes it
// differ; only then is it copied.
bool TVexTokenType::MatchDelimited(const TVexRegText& subject, qsizetype offset, bool whole,
                                   TVexToken& token) const {
    const QStringView text = subject.Text();
    TVexRegMatch startMatch;
    if (!start_.MatchAt(subject, offset, &startMatch))
        return false;
    const qsizetype from = startMatch.End();
    if (!end_.MayMatchFrom(subject, from))
        return false;
    std::optional<QString> copy;
    // The first call copies the content passed so far, from the end of the start match up to the
    // given place. Later calls return the same copy and ignore the place, so it must be called
    // before anything that differs is appended.
    const auto copied = [&](qsizetype at) -> QString& {
        if (!copy)
            copy = text.mid(from, at - from).toString();
        return *copy;
    };
    qsizetype at = from;
    TVexRegMatch endMatch;
    while (at < text.size()) {
        // Escapes are tried before the end pattern, or a doubled quote would end the literal.
        // Example: in 'it''s' with quotes as delimiters and the escape ''=' the scan reaches index
        // 3, copies it, adds one quote and goes on at 5. The quote at 6 then ends the token with
        // the content it's.
        if (const Escape* escape = EscapeAt(text, at)) {
            at += AppendEscape(*escape, text, at, copied(at));
            continue;
        }
        if (end_.MayStartWith(text[at]) && end_.MatchAt(subject, at, &endMatch)) {
            // Without whole the first end found closes the token; with whole only an end that
            // reaches the end of the text does.
            if (!whole || endMatch.End() == text.size()) {
                FillDelimited(text.mid(offset, endMatch.End() - offset),
                              text.mid(offset, startMatch.Length()),
                              text.mid(at, endMatch.Length()),
                              copy ? QStringView(*copy) : text.mid(from, at - from), token);
                return true;
            }
            // An end match of no length would not move the scan, so it falls through and the next
            // character is taken as content.
            if (endMatch.Length() > 0) { // a whole token goes on past an end inside it
                // The end passed over is left out of the content. Example: 'a'b' matched as a
                // whole copies a, skips the quote at index 2 and gives the token ab, while Value
                // keeps the raw text.
                copied(at);
                at = endMatch.End();
                continue;
            }
        }
        const qsizetype length = CharLength(text, at);
        // As long as there is no copy, the content is just the range up to the current place and
        // nothing has to be appended.
        if (copy)
            *copy += text.mid(at, length);
        at += length;
    }
    // No end was found: the token is still blank, so MatchInto can go on to the plain pattern with
    // it.
    return false;
}

// Prefix, Postfix and Delimited are not set, so the token has to come in blank.
void TVexTokenType::FillPlain(QStringView value, TVexToken& token) const {
    token.TokenType = const_cast<TVexTokenType*>(this);
    if (HoldsEscape(value)) {
        token.Value = TokenText(value);
        token.Token = ApplyEscapes(token.Value);
    } else { // what ApplyEscapes gives then, with one look-up for both texts
        TVexTokenTexts texts = TokenTexts(value, charCase_);
        token.Value = std::move(texts.Text);
        token.Token = std::move(texts.Cased);
    }
    Completed(token);
}

bool TVexTokenType::MatchPlain(const TVexRegText& text, qsizetype offset, bool whole,
                               TVexToken& token) const {
    TVexRegMatch match;
    // With whole, the one match that the pattern gives is checked against the end of the text; no
    // other is looked for.
    if (!pattern_.MatchAt(text, offset, &match) || (whole && match.End() != text.Size()))
        return false;
    FillPlain(QStringView(text.Text()).mid(offset, match.Length()), token);
    return true;
}

bool TVexTokenType::MatchInto(const TVexRegText& text, qsizetype offset, bool whole,
                              TVexToken& token) const {
    // The offset is checked before the character there is read. The first-character test spares a
    // full match of the start pattern at most places.
    if (HasDelimiters() && offset < text.Size() && start_.MayStartWith(text.Text()[offset]) &&
        MatchDelimited(text, offset, whole, token))
        return true;
    return !pattern_.IsEmpty() && MatchPlain(text, offset, whole, token);
}

std::unique_ptr<TVexToken> TVexTokenType::MatchAt(const TVexRegText& text, qsizetype offset,
                                                  bool whole) const {
    // The token takes the list's position, not one worked out from the offset, so the list must
    // already stand at the place being matched.
    auto token = NewToken();
    if (!MatchInto(text, offset, whole, *token))
        return nullptr;
    return token;
}

void TVexTokenType::Assign(const TVexTokenType& source) {
    if (&source == this)
        return;
    // The built expressions are copied directly. Going through the setters would quote them, since
    // they are kept without their parentheses.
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
    // The order is free, as SetWhitespacePattern and SetOps both rebuild the pattern from what is
    // known so far.
    SetName(name);
    SetCharCase(charCase);
    SetWhitespacePattern(whitespacePattern);
    SetOps(opsCommaText);
    // Tested first so that the comma texts are not built when nothing is traced.
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("...TVexTokenTypeOps.Create:\r\nOps: ") + CommaTextOf(ops_) +
                           QStringLiteral("\r\nOpsPattern: ") + CommaTextOf(opsPattern_));
}

std::unique_ptr<TVexTokenType> TVexTokenTypeOps::NewInstance(TVexTokenList* list) const {
    return std::make_unique<TVexTokenTypeOps>(list);
}

// A token list is made for every statement, with the same operators each time: the last
// operator text read in this thread is kept with its sorted and escaped lists.
void TVexTokenTypeOps::SetOps(const QString& commaText) {
    struct Read {
        QString commaText;
        QStringList ops;
        QStringList patterns;
    };
    // Kept per thread, so no lock is needed. Only one text is remembered: two operator lists used
    // in turn are read again each time.
    thread_local std::optional<Read> last;
    // Handled before the kept lists are looked at, so an empty operator type made between two
    // statements does not push out the operators remembered.
    if (commaText.isEmpty()) { // a list's default operator type
        SetOps(QStringList());
        return;
    }
    if (last && last->commaText == commaText) {
        ops_ = last->ops;
        SetOpsPattern(last->patterns);
        return;
    }
    SetOps(CommaTextItems(commaText));
    // Stored after SetOps has run, so the lists kept are the sorted and escaped ones, not the
    // items as read.
    last = Read{commaText, ops_, opsPattern_};
}

void TVexTokenTypeOps::SetOps(const QStringList& ops) {
    ops_ = ops;
    // Descending order puts <>, <= and < in this sequence, so the alternation meets <= before its
    // prefix <. Sorting also brings equal operators together, which std::unique needs to drop
    // them.
    std::sort(ops_.begin(), ops_.end(), std::greater<>());
    ops_.erase(std::unique(ops_.begin(), ops_.end()), ops_.end());
    RebuildOpsPattern();
}

// The entries go into the alternation as they are, so they must be escaped already. Ops is not
// changed, and the next SetOps replaces what is set here.
void TVexTokenTypeOps::SetOpsPattern(const QStringList& patterns) {
    opsPattern_ = patterns;
    RebuildPattern();
}

// Example: a blank and a comma become a character class of the two, repeated one or more times,
// while "(\s+)" becomes \s+. An empty value takes white space out of the pattern.
void TVexTokenTypeOps::SetWhitespacePattern(const QString& value) {
    QString pattern;
    if (IsExpression(value))
        pattern = ExpressionOf(value);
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

// White space comes first and is put in a group unless it has parentheses already, which makes it
// group 1; the operators are escaped and add no groups. Example: \s+ with the operators <= and <
// gives (\s+)|<=|<, apart from the escaping.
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
    // The base class empties the combined pattern, so clearing the parts below needs no rebuild.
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
    // Brings over the finished pattern, which matches the parts copied above, so nothing is
    // rebuilt.
    TVexTokenType::Assign(source);
}

// --- TVexSQLTokenType -------------------------------------------------------------------

namespace {

// The attribute bits of Firebird's words, by word (upper case): one look-up per token
// instead of one per set.
class SQLWordTable {
public:
    SQLWordTable() {
        // The bits are joined with or, so a word found in both sets would get 1 | 2 = 3.
        for (const QString& word : SQLReservedWords())
            bits_.Get(word).Value |= taReservedWord;
        for (const QString& word : SQLKeywords())
            bits_.Get(word).Value |= taKeyword;
    }
    // The word must be in upper case already; 0 means that it is in neither set.
    int Of(QStringView word) const {
        const auto* entry = bits_.Find(word);
        return entry ? entry->Value : 0;
    }

private:
    TVexTextTable<int> bits_;
};

const SQLWordTable& SQLWords() {
    // Built at the first look-up and only once, even when several threads ask together, as the
    // language guarantees for a local static.
    static const SQLWordTable table;
    return table;
}

bool HasLowerCase(QStringView word) {
    return std::any_of(word.begin(), word.end(),
                       [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); });
}

} // namespace

TVexSQLTokenType::TVexSQLTokenType(TVexTokenList* list) : TVexTokenType(list) {}

std::unique_ptr<TVexTokenType> TVexSQLTokenType::NewInstance(TVexTokenList* list) const {
    return std::make_unique<TVexSQLTokenType>(list);
}

namespace {
QStringList SortedWords(const QSet<QString>& words) {
    // A QSet has no fixed order, so the words are sorted to give the same list each time.
    QStringList list(words.begin(), words.end());
    list.sort();
    return list;
}
} // namespace

QStringList TVexSQLTokenType::ReservedWords() const {
    return SortedWords(SQLReservedWords());
}

QStringList TVexSQLTokenType::Keywords() const {
    return SortedWords(SQLKeywords());
}

bool TVexSQLTokenType::IsReservedWord(const QString& word) const {
    return AttributesOf(word) & taReservedWord;
}

bool TVexSQLTokenType::IsKeyword(const QString& word) const {
    return AttributesOf(word) & taKeyword;
}

void TVexSQLTokenType::Completed(TVexToken& token) const {
    if (token.Delimited)
        return; // a quoted name is never a word of the language
    // Looks up the processed text, after escapes and case, not the raw Value. Bits that are
    // already set are kept.
    token.Attributes |= AttributesOf(token.Token);
}

// The words are kept in upper case, as tokens mostly are already. The word sets are
// Firebird's, fixed, so their table is shared.
int TVexSQLTokenType::AttributesOf(const QString& word) const {
    const int bits = SQLWords().Of(word);
    // The second look-up is made only when it can give another answer. Example: SELECT is found at
    // once; select gives 0, has lower case letters and is looked up again as SELECT; an upper case
    // name that is no word stops after the first 0.
    return bits != 0 || !HasLowerCase(word) ? bits : SQLWords().Of(CasedText(word, 1));
}
