/*
 * Cuts an input text into tokens and searches the result. Tokenize walks the input by offset:
 * token types are tried in list order, then the operator pattern, and text that nothing claims up
 * to the next operator becomes an unknown token. Tokens are filled in place in block storage, take
 * their position from a running position_, and point at types that the list owns. LevelAdjust then
 * runs over the finished tokens to set depths and partners, which FindTokens needs when it is
 * asked for levels. Token pointers handed out last until the tokens are cleared or the list is
 * destroyed.
 */
#include "fbaccess/vexsqlparser/tokenlist.h"

#include "base/trace.h"
#include "base/vexutilsbase.h"
#include "fbaccess/vexsqlparser/tokentexts.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <optional>
#include <unordered_map>

namespace {

// The pairs with a later pair of the same name winning, as in a name-to-value list.
TVexLevels Normalised(const TVexLevels& levels) {
    TVexLevels result;
    for (const TVexLevel& level : levels) {
        // The later value is written into the earlier entry, so the first place in the order
        // stays: A=1, B=0, A=2 becomes A=2, B=0.
        auto same = std::find_if(result.begin(), result.end(),
                                 [&](const TVexLevel& l) { return l.Name == level.Name; });
        if (same != result.end())
            same->Depth = level.Depth;
        else
            result.append(level);
    }
    return result;
}

} // namespace

// --- TVexTokenSearch --------------------------------------------------------------------

TVexTokenSearch::TVexTokenSearch(const QString& tokensCommaText, bool searchAll)
    : tokens_(CommaTextItems(tokensCommaText)), searchAll_(searchAll) {}

void TVexTokenSearch::SetTokens(const QString& commaText) {
    tokens_ = CommaTextItems(commaText);
}

TVexToken* TVexTokenSearch::GetTokenFound(int index) const {
    if (index < 0 || index >= FoundCount())
        throw EVexParser(
            QStringLiteral("TVexTokenSearch.GetTokenFound: index out of bounds (%1).").arg(index));
    return found_[size_t(index)];
}

void TVexTokenSearch::Assign(const TVexTokenSearch& source) {
    tokens_ = source.tokens_;
    searchAll_ = source.searchAll_;
    // The found tokens belong to a run of the source search, and this one has not run yet.
    found_.clear();
}

// The sequence GROUP, BY with hits at tokens 4 and 9 gives GROUP+BY[FIRST]:[4,9]; without hits the
// part from the colon on is left out.
QString TVexTokenSearch::TraceString() const {
    QString s = tokens_.join(QLatin1Char('+')) +
                (searchAll_ ? QStringLiteral("[ALL]") : QStringLiteral("[FIRST]"));
    if (!found_.empty()) {
        QStringList indexes;
        for (const TVexToken* token : found_)
            indexes << QString::number(token->Index());
        s += QStringLiteral(":[") + indexes.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return s;
}

// --- TVexTokenSearchList ----------------------------------------------------------------

TVexTokenSearchList::~TVexTokenSearchList() {
    Trace(tlTrace, "TVexTokenSearchList(TVexTokenSearchList).Destroy");
}

void TVexTokenSearchList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EVexParser(
            QStringLiteral("TVexTokenSearchList.GetSearch: index out of bounds (%1).").arg(index));
}

TVexTokenSearch& TVexTokenSearchList::GetSearch(int index) const {
    CheckIndex(index);
    return *searches_[size_t(index)];
}

void TVexTokenSearchList::SetSearch(int index, std::unique_ptr<TVexTokenSearch> search) {
    CheckIndex(index);
    // The search that was here is destroyed, so a reference got earlier from GetSearch for this
    // index ends with it.
    searches_[size_t(index)] = std::move(search);
}

int TVexTokenSearchList::Add(const QString& tokensCommaText, bool searchAll) {
    searches_.push_back(std::make_unique<TVexTokenSearch>(tokensCommaText, searchAll));
    return Count() - 1;
}

QString TVexTokenSearchList::TraceString() const {
    QStringList items;
    for (const auto& search : searches_)
        items << search->TraceString();
    return items.join(QLatin1Char(','));
}

// --- TVexTokenList: construction and access ---------------------------------------------

TVexTokenList::TVexTokenList()
    : ops_(std::make_unique<TVexTokenTypeOps>(this, QStringLiteral("TTOPS"), QString(), QString(),
                                              0)),
      unknown_(std::make_unique<TVexTokenType>(this)) {
    unknown_->SetName(QStringLiteral("UNKNOWN"));
}

TVexTokenList::TVexTokenList(const QString& opsName, const QString& opsCommaText,
                             const QString& whitespacePattern, int charCase)
    : TVexTokenList() {
    // The delegated constructor has already made the default operator type; it is replaced here,
    // while the unknown type it made is kept.
    ops_ = std::make_unique<TVexTokenTypeOps>(this, opsName, opsCommaText, whitespacePattern,
                                              charCase);
}

// Tokens go first: they point at the types.
TVexTokenList::~TVexTokenList() {
    ClearTokens();
}

void TVexTokenList::ClearTokens() {
    tokens_.clear();
    blocks_.clear();
    // A full count stands for "no block with room", so the next Blank allocates a block instead of
    // reaching into the emptied vector.
    blockUsed_ = kBlockSize;
    appended_.clear();
}

TVexToken* TVexTokenList::Tokens(int index) const {
    if (index < 0 || index >= Count())
        throw EVexParser(QStringLiteral("List index out of bounds (%1)").arg(index));
    return tokens_[size_t(index)];
}

// Does not claim the slot: until Keep counts it, each call returns the same token. A failed match
// can therefore leave its slot to the next attempt. Blocks are never moved or resized, so pointers
// to kept tokens stay valid while the list grows.
TVexToken& TVexTokenList::Blank() {
    if (blockUsed_ == kBlockSize) {
        blocks_.emplace_back(new TVexToken[kBlockSize]);
        blockUsed_ = 0;
    }
    return blocks_.back()[blockUsed_];
}

TVexToken* TVexTokenList::Keep(TVexToken& blank) {
    ++blockUsed_;
    return Place(blank);
}

TVexToken* TVexTokenList::Place(TVexToken& token) {
    token.list_ = this;
    // Taken before the push, so the index equals the place the token is about to get.
    token.index_ = Count();
    tokens_.push_back(&token);
    return &token;
}

TVexToken* TVexTokenList::Add() {
    TVexToken& token = Blank();
    // The slot may hold leftovers of an attempt that did not match.
    token.Clear();
    token.Position = position_;
    return Keep(token);
}

// The list takes ownership but leaves the token's Position as the caller set it; only its list and
// index are filled in.
TVexToken* TVexTokenList::Append(std::unique_ptr<TVexToken> token) {
    appended_.push_back(std::move(token));
    return Place(*appended_.back());
}

TVexTokenType* TVexTokenList::GetTokenType(int index) const {
    if (index < 0 || index >= TokenTypeCount())
        throw EVexParser(QStringLiteral("List index out of bounds (%1)").arg(index));
    return types_[size_t(index)].get();
}

void TVexTokenList::AdoptTokenType(std::unique_ptr<TVexTokenType> type) {
    if (!type)
        return;
    type->SetTokenList(this);
    types_.push_back(std::move(type));
}

void TVexTokenList::SetTokenTypeOps(std::unique_ptr<TVexTokenTypeOps> ops) {
    // Null is accepted and leaves the list without an operator type; the matching code checks for
    // that.
    if (ops)
        ops->SetTokenList(this);
    ops_ = std::move(ops);
}

// --- Tokenize ---------------------------------------------------------------------------

TVexToken* TVexTokenList::AddToken(TVexToken& blank) {
    // The start is recorded before the position moves over the value. Value must therefore hold
    // the source text in full, or every later position in the run would be off.
    blank.Position = position_;
    position_.Advance(QStringView(blank.Value));
    return Keep(blank);
}

// The plain patterns of all token types and then the operator pattern as one anchored
// alternation: one match at a place of the text tells which plain pattern comes first
// there, instead of one match per type. Alternatives are tried from left to right, so the
// first alternative that matches is the first type whose pattern matches. Used only when
// every pattern compiles alone and keeps to itself (no references to groups by number or
// name, which the joining would shift).
class TVexTokenList::Trial {
public:
    Trial(const std::vector<std::unique_ptr<TVexTokenType>>& types, const TVexTokenTypeOps* ops);

    bool Usable() const { return usable_; }
    // The first alternative that matches at the offset: a type index, the number of types
    // for the operator pattern, -1 for none.
    int Try(const TVexRegText& text, qsizetype offset, TVexRegMatch* match) const;
    // The group of the operator pattern's white space in the joint expression.
    int WhitespaceGroup() const { return whitespaceGroup_; }

private:
    bool Add(const TVexRegExpr& expression, int owner, QStringList& parts, int& group);

    TVexRegExpr joint_;
    std::vector<std::pair<int, int>> alternatives_; // group, owner
    int whitespaceGroup_ = -1;
    bool usable_ = false;
};

namespace {

// Whether the pattern refers to groups by number or name, or numbers them its own way.
bool RefersToGroups(const QString& pattern) {
    // Lookbehinds, (?<= and (?<!, pass because they create no group. The test may also hit
    // harmless text such as an escaped backslash followed by a digit; that only costs the joint
    // trial, not a correct result.
    static const QRegularExpression references(
        QStringLiteral("\\\\[1-9gkR]|\\(\\?(P|'|\\||R|&|[0-9+]|<(?![=!]))"));
    return references.match(pattern).hasMatch();
}

} // namespace

TVexTokenList::Trial::Trial(const std::vector<std::unique_ptr<TVexTokenType>>& types,
                            const TVexTokenTypeOps* ops) {
    QStringList parts;
    // Group 0 is the whole match, so the first wrapper is group 1. A pattern with two captures
    // added at group 1 takes groups 1 to 3, and the next wrapper is group 4.
    int group = 1;
    // A type without a plain pattern gets no alternative; MatchJointly still tries its delimited
    // form. When one pattern cannot be joined, the constructor returns with usable_ still false
    // and Tokenize asks the types one by one.
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] && !types[i]->Pattern().isEmpty() &&
            !Add(types[i]->PatternRegExpr(), int(i), parts, group))
            return;
    if (ops && !ops->Pattern().isEmpty()) {
        // White space is the first capture of the operator pattern, group 1 when it runs alone.
        // The wrapper takes number group here, which moves that capture to group + 1.
        whitespaceGroup_ = group + 1;
        if (!Add(ops->PatternRegExpr(), int(types.size()), parts, group))
            return;
    }
    joint_ = TVexRegExpr(parts.join(QLatin1Char('|')));
    usable_ = !parts.isEmpty() && joint_.Compiles();
}

bool TVexTokenList::Trial::Add(const TVexRegExpr& expression, int owner, QStringList& parts,
                               int& group) {
    if (!expression.Compiles() || RefersToGroups(expression.Expression()))
        return false;
    parts << QLatin1Char('(') + expression.Expression() + QLatin1Char(')');
    alternatives_.emplace_back(group, owner);
    // One for the wrapper added above plus the pattern's own captures.
    group += 1 + expression.CaptureCount();
    return true;
}

int TVexTokenList::Trial::Try(const TVexRegText& text, qsizetype offset,
                              TVexRegMatch* match) const {
    if (!joint_.MatchAt(text, offset, match))
        return -1;
    // Only the wrapper of the alternative that matched takes part in the match, so the first one
    // present names the owner.
    for (const auto& [group, owner] : alternatives_)
        if (match->HasGroup(group))
            return owner;
    return -1;
}

void TVexTokenList::AddMatched(const TVexTokenType& type, TVexToken& token, qsizetype& offset) {
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("Matched token type ") + type.Name() + QStringLiteral(": ") +
                           token.Value);
    // An empty token would leave the offset where it is, and the loop in Tokenize would never end.
    if (token.Value.isEmpty())
        throw EVexParser(QStringLiteral("Matched token of length 0"), position_);
    offset += token.Value.size();
    AddToken(token);
}

// The types that may start a token with a character, as bits by the index of the type
// (the first 64 types; any later one is always asked). Worked out at a character's first
// use in a run: a text uses few distinct characters, and a place then asks only the types
// that can start there.
class TVexTokenList::Starts {
public:
    static constexpr size_t kBits = 64;

    explicit Starts(const std::vector<std::unique_ptr<TVexTokenType>>& types) : types_(types) {}

    quint64 Of(QChar c) {
        // Characters outside ASCII are worked out again at each call; only the 128 ASCII ones are
        // remembered.
        if (c.unicode() >= ascii_.size())
            return MaskOf(c);
        if (!known_[c.unicode()]) {
            ascii_[c.unicode()] = MaskOf(c);
            known_.set(c.unicode());
        }
        return ascii_[c.unicode()];
    }

private:
    quint64 MaskOf(QChar c) const {
        quint64 mask = 0;
        for (size_t i = 0; i < types_.size() && i < kBits; ++i)
            if (types_[i] && types_[i]->MayStartWith(c))
                mask |= quint64(1) << i;
        return mask;
    }

    // Held by reference, with masks remembered per character: the list of types must not change
    // while this object is in use.
    const std::vector<std::unique_ptr<TVexTokenType>>& types_;
    std::array<quint64, 128> ascii_{};
    // Kept apart from the masks because a mask of 0 is a valid answer: no type among the first 64
    // starts with that character.
    std::bitset<128> known_;
};

// The types in their order; each tries its delimited form and then its plain one. A type
// that cannot start with the character here is passed over without trying it.
bool TVexTokenList::MatchEachType(Starts& starts, const TVexRegText& subject, qsizetype& offset) {
    const QChar here = input_[offset];
    // The lowest set bit is the earliest type, and bits &= bits - 1 removes it. With bits 1 and 3
    // set (binary 1010), type 1 is tried first, then type 3.
    for (quint64 bits = starts.Of(here); bits != 0; bits &= bits - 1)
        if (MatchType(*types_[size_t(std::countr_zero(bits))], subject, offset))
            return true;
    // Types from index 64 on have no bit in the mask; they come last, which keeps the list order.
    for (size_t i = Starts::kBits; i < types_.size(); ++i)
        if (types_[i] && types_[i]->MayStartWith(here) && MatchType(*types_[i], subject, offset))
            return true;
    return false;
}

bool TVexTokenList::MatchType(const TVexTokenType& type, const TVexRegText& subject,
                              qsizetype& offset) {
    // On a failed match the slot is not kept, so the next type writes into the same one.
    TVexToken& blank = Blank();
    if (!type.MatchInto(subject, offset, false, blank))
        return false;
    AddMatched(type, blank, offset);
    return true;
}

// The same with the plain patterns known at once: the types after the first plain match
// are not tried, and a match of the operator pattern right here is taken without a search.
bool TVexTokenList::MatchJointly(const Trial& trial, const TVexRegText& subject,
                                 qsizetype& offset) {
    TVexRegMatch match;
    // The result bounds the loop below. With -1 or the number of types, no plain pattern fits
    // here, and every type is still asked for its delimited form.
    const int first = trial.Try(subject, offset, &match);
    TVexToken& blank = Blank();
    for (size_t i = 0; i < types_.size() && (first < 0 || int(i) <= first); ++i) {
        const TVexTokenType* type = types_[i].get();
        if (!type)
            continue;
        // The delimited form goes before the plain one of the same type, as in the one-by-one
        // trial. An earlier type's delimited form also beats the plain match at index first.
        bool found = type->HasDelimiters() && type->MatchDelimited(subject, offset, false, blank);
        if (!found && int(i) == first) {
            // The joint match starts at the offset and its length is that of the winning
            // alternative, so the pattern need not run again.
            type->FillPlain(QStringView(input_).mid(offset, match.Length()), blank);
            found = true;
        }
        if (found) {
            AddMatched(*type, blank, offset);
            return true;
        }
    }
    // With no match at all this is false, and Tokenize goes on to search for an operator further
    // along.
    return first == int(types_.size()) && AddOperator(match, trial.WhitespaceGroup(), offset);
}

// Covers the input from from up to, but not including, to. The caller moves the offset; only
// position_ advances here.
void TVexTokenList::AddUnknown(qsizetype from, qsizetype to) {
    TVexToken& token = Blank();
    token.TokenType = unknown_.get();
    token.Value = TokenText(QStringView(input_).mid(from, to - from));
    token.Token = token.Value;
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("Add skipped string with UNKNOWN type: ") + token.Value);
    AddToken(token);
}

// The next white space or operator anywhere in the rest; the text before it is unknown.
bool TVexTokenList::MatchOperator(const TVexRegText& subject, qsizetype& offset) {
    TVexRegMatch match;
    // The operator pattern runs alone here, so its white space is group 1, unlike in the joint
    // expression.
    return ops_ && !ops_->Pattern().isEmpty() && ops_->SearchAt(subject, offset, &match) &&
           AddOperator(match, 1, offset);
}

// Takes a match at or after the offset, and on success moves the offset to the end of the match.
// The match may come from the joint expression or from the operator pattern alone, hence the group
// number as a parameter.
bool TVexTokenList::AddOperator(const TVexRegMatch& match, int whitespaceGroup, qsizetype& offset) {
    // Returning false lets Tokenize raise an error instead of looping on the same place.
    if (match.Start() == offset && match.Length() == 0)
        return false; // nothing consumed
    const bool whitespace = match.HasGroup(whitespaceGroup);
    const QStringView matched = QStringView(input_).mid(match.Start(), match.Length());
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, whitespace ? QStringLiteral("Whitespace match: ") +
                                        BytesToHexText(matched.toUtf8(), 80)
                                  : QStringLiteral("Operator match: ") + matched.toString());
    // Must come before the operator, for the token order and for position_. With the offset at 5
    // and the match at 8, characters 5 to 7 become one unknown token and position_ then stands at
    // the operator.
    if (match.Start() > offset)
        AddUnknown(offset, match.Start());
    if (!whitespace || ReturnWhitespaceTokens) {
        TVexToken& token = Blank();
        token.TokenType = ops_.get();
        token.Value = TokenText(matched);
        token.Token = ops_->ApplyEscapes(token.Value);
        token.IsWhitespace = whitespace;
        AddToken(token);
    } else {
        // White space that yields no token still has to be counted, or the tokens after it would
        // get positions too far to the left and SubString would cut the wrong text.
        position_.Advance(matched);
    }
    offset = match.End();
    return true;
}

bool TVexTokenList::AllPatternsScanned() const {
    const auto scanned = [](const TVexTokenType* type) {
        // A missing type or an empty pattern never calls the engine, so it counts as scanned.
        return !type || type->PatternRegExpr().IsEmpty() || type->PatternRegExpr().Scanned();
    };
    return scanned(ops_.get()) && std::all_of(types_.begin(), types_.end(), [&](const auto& type) {
               return scanned(type.get());
           });
}

void TVexTokenList::Tokenize(const QString& text) {
    if (!text.isEmpty() && text != input_)
        input_ = text;
    // Each run counts positions from the start of the input, in step with the offset that starts
    // at 0 below.
    position_ = TVexSourcePos();
    Blank().Clear(); // a run that failed may have left it half filled
    const TVexRegText subject(input_);
    std::optional<Trial> trial;
    if (!AllPatternsScanned()) // the joint trial saves engine calls, not scanner calls
        trial.emplace(types_, ops_.get());
    // Null selects the one-by-one trial, either because no joint trial was built or because the
    // patterns could not be joined.
    const Trial* usable = trial && trial->Usable() ? &*trial : nullptr;
    Starts starts(types_);
    qsizetype offset = 0;
    // Each pass either moves the offset forward or raises. An error leaves before LevelAdjust, so
    // the tokens made by then have no levels from this run.
    while (offset < input_.size()) {
        const bool matched = usable ? MatchJointly(*usable, subject, offset)
                                    : MatchEachType(starts, subject, offset);
        if (matched || MatchOperator(subject, offset))
            continue;
        throw EVexParser(QStringLiteral("No matching token found for substring \"") +
                             TruncateText(input_.mid(offset, 21), 20, QStringLiteral("...")) +
                             QLatin1Char('"'),
                         position_);
    }
    LevelAdjust();
}

// --- Levels -----------------------------------------------------------------------------

// A close token's partner is the nearest open token before it at the depth the close
// token returns to; that is the last open token seen at that depth, so one pass with the
// last open token per depth finds every partner.
void TVexTokenList::LevelAdjust() {
    // Without level pairs the tokens keep whatever levels and partners they have.
    if (levelTokens_.Count() == 0)
        return;
    Trace(tlTrace, "TVexTokenList.LevelAdjust...");
    struct Pair {
        QString open;
        QString close;
        bool closeOpens = false; // the close text is an open text too: it closes nothing
        int depth = 0;
        std::unordered_map<int, TVexToken*> lastOpen;
    };
    std::vector<Pair> pairs;
    QStringList opens;
    for (int i = 0; i < levelTokens_.Count(); ++i) {
        pairs.push_back({levelTokens_.Names(i), levelTokens_.ValueFromIndex(i), false, 0, {}});
        opens << pairs.back().open;
    }
    for (Pair& pair : pairs)
        pair.closeOpens = opens.contains(pair.close);
    for (TVexToken* token : tokens_) {
        // A string literal or a quoted name that reads "(" opens nothing.
        const bool plain = !token->Delimited;
        // Closing comes before the levels are recorded and opening after, so both parentheses
        // carry the depth outside the group. For a ( b ) c the depths are 0, 0, 1, 0, 0.
        for (Pair& pair : pairs)
            if (plain && !pair.closeOpens && SameText(token->Token, pair.close)) {
                // A close token without an open one takes the depth below zero, to -1 at the start
                // of a text; nothing is found there and its partner is null.
                --pair.depth;
                const auto open = pair.lastOpen.find(pair.depth);
                token->SetOpenToken(open != pair.lastOpen.end() ? open->second : nullptr);
            }
        if (!token->levels_.isEmpty()) // (clearing costs a call even when empty)
            token->levels_.clear();
        for (const Pair& pair : pairs)
            token->levels_.append({pair.open, pair.depth});
        // A later group at the same depth replaces the earlier entry: in (a)(b) the second "("
        // takes over depth 0, so the second ")" is paired with it and not with the first.
        for (Pair& pair : pairs)
            if (plain && SameText(token->Token, pair.open))
                pair.lastOpen[pair.depth++] = token;
    }
    Trace(tlTrace, "...TVexTokenList.LevelAdjust");
}

// --- Searches ---------------------------------------------------------------------------

bool TVexTokenList::SequenceFollows(const QStringList& sequence, int at, int last, int mask) const {
    // Starts at 1 because the caller has compared the first text. The tokens must be direct
    // neighbours, so white space returned as tokens breaks a sequence. Their levels are not
    // checked here, only text and mask, and they are read forwards even when the walk goes
    // backwards.
    for (int k = 1; k < sequence.size(); ++k) {
        if (at + k > last)
            return false;
        const TVexToken* next = tokens_[size_t(at + k)];
        if (!SameText(next->Token, sequence[k]) || (next->Attributes & mask) != mask)
            return false;
    }
    return true;
}

TVexToken* TVexTokenList::FindTokens(TVexTokenSearchList& searches, const TVexLevels& levels,
                                     int mask, int start, bool backwards, int limit) {
    const TVexLevels atLevels = Normalised(levels);
    struct Candidate {
        TVexTokenSearch* search;
        QString first;
    };
    std::vector<Candidate> work;
    for (int i = 0; i < searches.Count(); ++i) {
        TVexTokenSearch& search = searches.GetSearch(i);
        if (!search.Tokens().isEmpty())
            work.push_back({&search, search.Tokens().first()});
    }
    // Sorted searches must keep their order, because a hit drops those before it. Otherwise they
    // are ordered by first text, and searches with the same first text keep the order in which
    // they were added.
    if (!searches.Sorted)
        std::stable_sort(work.begin(), work.end(),
                         [](const Candidate& a, const Candidate& b) { return a.first < b.first; });

    // With 10 tokens a limit of -1 or 12 gives 9, and a limit of 4 gives 4. A backward walk is
    // held to it as well, by starting no later than last.
    const int last = limit < 0 || limit >= Count() ? Count() - 1 : limit;
    TVexToken* result = nullptr;
    int i = backwards ? std::min(start, last) : std::max(start, 0);
    while (!work.empty() && i >= 0 && i <= last) {
        TVexToken* token = tokens_[size_t(i)];
        // Stays false when no levels are asked for, so the walk then visits every token and never
        // jumps.
        const bool heldLevels = !atLevels.isEmpty() && token->HoldsLevels(atLevels);
        if ((atLevels.isEmpty() || heldLevels) && (token->Attributes & mask) == mask) {
            size_t c = 0;
            while (c < work.size()) {
                TVexTokenSearch* search = work[c].search;
                if (!SameText(work[c].first, token->Token) ||
                    !SequenceFollows(search->Tokens(), i, last, mask)) {
                    // The index moves on only when the entry stays; after an erase the next search
                    // has already slid into place c.
                    ++c;
                    continue;
                }
                search->AddFound(token);
                if (!result)
                    result = token;
                // With WHERE, GROUP, ORDER and a hit on GROUP at index 1, WHERE is dropped and
                // GROUP moves to index 0. Unless it searches for all places it is then erased too,
                // leaving ORDER.
                if (searches.Sorted) { // later clauses cannot come before earlier ones
                    work.erase(work.begin(), work.begin() + qsizetype(c));
                    c = 0;
                }
                if (search->SearchAll())
                    ++c;
                else
                    work.erase(work.begin() + qsizetype(c));
            }
        }
        // From an open token at index 3 whose partner is at 6, a forward walk goes on at 6 and
        // skips the deeper tokens between. The partner itself is still examined. Indexes compare
        // only within one list, and a partner that does not lie ahead in the walking direction is
        // ignored, so the walk always ends.
        int next = backwards ? i - 1 : i + 1;
        if (heldLevels) {
            const TVexToken* partner = backwards ? token->OpenToken() : token->CloseToken();
            if (partner && partner->List() == this &&
                (backwards ? partner->Index() < i : partner->Index() > i))
                next = partner->Index();
        }
        i = next;
    }
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("...TVexTokenList.FindTokens: ") + searches.TraceString());
    return result;
}

TVexToken* TVexTokenList::FindTokenSeq(const QString& tokensCommaText, const TVexLevels& levels,
                                       int mask, int start, bool backwards, int limit) {
    TVexTokenSearchList searches;
    searches.Add(tokensCommaText, false);
    return FindTokens(searches, levels, mask, start, backwards, limit);
}

QString TVexTokenList::SubString(int from, int to) const {
    // Checked before the order of the two, so an index out of range raises even when from is
    // greater than to.
    if (from < 0 || from >= Count() || to < 0 || to >= Count())
        throw EVexParser(QStringLiteral("TVexTokenList.SubString(%1,%2): list index out of bounds!")
                             .arg(from)
                             .arg(to));
    if (from > to)
        return QString();
    const TVexToken* first = tokens_[size_t(from)];
    const TVexToken* lastToken = tokens_[size_t(to)];
    // Pos counts from 1. A first token at 8 and a last one at 15 with 4 characters give begin 7
    // and end 18, so 11 characters, including white space that has no token of its own.
    const qsizetype begin = first->Position.Pos - 1;
    const qsizetype end = lastToken->Position.Pos - 1 + lastToken->Value.size();
    return input_.mid(begin, end - begin);
}

QString TVexTokenList::TraceString() const {
    QString s = QStringLiteral("TVexTokenList");
    if (!input_.isEmpty())
        s += QLatin1Char('(') + input_ + QLatin1Char(')');
    s += QStringLiteral("\r\n  Tokens:");
    for (const TVexToken* token : tokens_)
        s += QStringLiteral("\r\n    ") + token->TraceString();
    return s;
}

void TVexTokenList::Assign(const TVexTokenList& source) {
    // Copying onto itself would clear the tokens before they are read.
    if (&source == this)
        return;
    input_ = source.input_;
    // Leads from each source type to its copy here. Copied tokens are pointed at this list's own
    // types, so they do not depend on the source staying alive.
    QHash<const TVexTokenType*, TVexTokenType*> typeOf;
    typeOf.insert(source.unknown_.get(), unknown_.get());
    for (int i = 0; i < source.TokenTypeCount(); ++i) {
        const TVexTokenType* type = source.types_[size_t(i)].get();
        if (!type)
            throw EVexParser(QStringLiteral("Unassigned tokentype in src.TokenTypes(%1)").arg(i));
        typeOf.insert(type, AddTokenType(type->Clone(this)));
    }
    if (source.ops_) {
        std::unique_ptr<TVexTokenType> copy = source.ops_->Clone(this);
        // The cast relies on the operator type's Clone returning an operator type again.
        SetTokenTypeOps(
            std::unique_ptr<TVexTokenTypeOps>(static_cast<TVexTokenTypeOps*>(copy.release())));
        typeOf.insert(source.ops_.get(), ops_.get());
    }
    levelTokens_.Assign(source.levelTokens_);
    position_ = source.position_;
    // Starting from an empty list gives each copy the index of its source token, which the partner
    // loop at the end relies on.
    ClearTokens();
    for (const TVexToken* from : source.tokens_) {
        TVexToken* token = Add();
        token->Assign(*from);
        token->TokenType = typeOf.value(from->TokenType, from->TokenType);
    }
    // Partners are carried over by index: if source token 7 has open token 3, copy 7 gets copy 3.
    // A partner that belongs to another list has no copy here and is left out.
    for (const TVexToken* from : source.tokens_)
        if (from->OpenToken() && from->OpenToken()->List() == &source)
            tokens_[size_t(from->Index())]->SetOpenToken(
                tokens_[size_t(from->OpenToken()->Index())]);
}
