/*
 * Cuts a SELECT into clause parts over one shared token list and rebuilds it with extra conditions
 * and sort items. The root tokenizes the text and hands all tokens to a select part, which looks
 * for clause keywords, makes a child part for each slice between two hits and treats UNION members
 * the same way. SetPartValue passes a named addition down to the WHERE or ORDER BY part, where it
 * is only stored; ModSql later walks the same tree and merges it into the text. Analyze has to
 * come before both, and the root and slice constructors run it. Running it again frees the parts
 * together with their additions.
 */
#include "fbaccess/vexsqlparser/parsedsql.h"

#include "base/trace.h"
#include "fbaccess/vexsqlparser/sqlconfig.h"

#include <algorithm>

namespace {

// The object that marks an entry added with replace.
QObject* NewReplaceMark() {
    return new TVexVarObj(true);
}

// The list owns the marks in its object slots, so nothing here deletes one, and a mark must not be
// shared between two lists.
std::unique_ptr<TVexStringList> NewPartList() {
    auto list = std::make_unique<TVexStringList>();
    list->SetOwnsObjects(true);
    return list;
}

// An unquoted word of the language at that index of the list's range.
bool IsWordAt(const TVexTokenList* list, int index, int last, const char* word) {
    // The range test lets callers pass an index just past the end. An empty token list gives last
    // = -1, so index 0 already fails here and no token is read.
    if (index < 0 || index > last)
        return false;
    const TVexToken* token = list->Tokens(index);
    return (token->Attributes & taReservedWord) && token->Token == QLatin1String(word);
}

// Depth zero of "(" is demanded of a clause keyword: in SELECT (SELECT X FROM B) FROM A only the
// second FROM opens a clause.
const TVexLevels& TopLevel() {
    static const TVexLevels levels = {{QStringLiteral("("), 0}};
    return levels;
}

} // namespace

// --- TVexParsedSQLBase ------------------------------------------------------------------

TVexParsedSQLBase::TVexParsedSQLBase(QObject* owner) : QObject(owner) {
    // The other constructors delegate to this one, so both lists exist in each part and Modified
    // and Assign can use them without a null check.
    partLists_[0] = NewPartList();
    partLists_[1] = NewPartList();
    // The delimiter is copied once, here. A later SetDelimiter on the owner does not reach parts
    // that already exist.
    if (const auto* part = qobject_cast<const TVexParsedSQLBase*>(owner))
        delimiter_ = part->delimiter_;
}

// The text is tokenized with a line break after it, so that a line comment on its last
// line is a comment token that keeps its line break in every rebuilt text.
TVexParsedSQLBase::TVexParsedSQLBase(QObject* owner, const QString& text)
    : TVexParsedSQLBase(owner) {
    // The text is kept without the added line break, so a statement that gets no child parts is
    // given back exactly as it came.
    sql_ = text;
    ownTokenList_ = CreateSQLTokenList();
    tokenList_ = ownTokenList_.get();
    if (!text.isEmpty())
        tokenList_->Tokenize(text.endsWith(QLatin1Char('\n')) ? text : text + QLatin1Char('\n'));
    // Without tokens the range stays at -1 to -1, which HasTokensAfter takes as a part with
    // nothing in it.
    if (tokenList_->Count() > 0) {
        tokenFrom_ = 0;
        tokenTo_ = tokenList_->Count() - 1;
    }
}

TVexParsedSQLBase::TVexParsedSQLBase(QObject* owner, TVexTokenList* tokenList, int tokenFrom,
                                     int tokenTo)
    : TVexParsedSQLBase(owner) {
    if (!tokenList)
        throw EVexParser(
            QStringLiteral("TVexParsedSQLBase.Create critical error: aTokenList unassigned."));
    if (tokenFrom < 0 || tokenTo >= tokenList->Count())
        throw EVexParser(QStringLiteral("TVexParsedSQLBase.Create critical error: aTokenFrom(%1) "
                                        "or aTokenTo(%2) out of range.")
                             .arg(tokenFrom)
                             .arg(tokenTo));
    sql_ = tokenList->SubString(tokenFrom, tokenTo);
    tokenList_ = tokenList;
    tokenFrom_ = tokenFrom;
    tokenTo_ = tokenTo;
}

// Child parts go before the token list they point into.
TVexParsedSQLBase::~TVexParsedSQLBase() {
    // Left to QObject, the children would be deleted only after the members of this class, the
    // owned token list included, were already gone.
    FreeChildParts();
}

TVexStringList* TVexParsedSQLBase::GetPartList(int index) const {
    return index == 0 || index == 1 ? partLists_[size_t(index)].get() : nullptr;
}

TVexStringList* TVexParsedSQLBase::FindPartList(int index) const {
    for (const QObject* at = this; at; at = at->parent()) {
        const auto* part = qobject_cast<const TVexParsedSQLBase*>(at);
        if (!part)
            break;
        if (TVexStringList* list = part->GetPartList(index))
            return list;
    }
    return nullptr;
}

bool TVexParsedSQLBase::SetPartValue(int index, const QString& name, const QString& value,
                                     bool replace, QString* old) {
    TVexStringList* list = GetPartList(index);
    // old may be the caller's value itself (undoing a change): it is written last.
    const QString previous = list ? list->Values(name) : QString();
    if (list) {
        const QString entry = name + QLatin1Char('=') + value;
        const int at = list->IndexOfName(name);
        if (replace) {
            // Clear drops every entry, whatever its name. Entries added later without replace join
            // the marked one, and its mark goes on keeping the clause's own text out of the
            // rebuilt statement.
            list->Clear();
            list->AddObject(entry, NewReplaceMark());
        } else if (at >= 0) {
            // Only the string is rewritten, so the object slot and the stored spelling of the name
            // stay: "Flt=A>1" set through "FLT" to A>2 becomes "Flt=A>2".
            list->SetStrings(at, list->Names(at) + QLatin1Char('=') + value);
        } else {
            list->Add(entry);
        }
    }
    if (old)
        *old = previous;
    return list != nullptr;
}

// Entries are counted, not their values: one with a blank value, which PartValues leaves out,
// still makes the part modified.
bool TVexParsedSQLBase::Modified() const {
    if (partLists_[0]->Count() > 0 || partLists_[1]->Count() > 0)
        return true;
    const auto children = ChildParts();
    return std::any_of(children.begin(), children.end(),
                       [](const TVexParsedSQLBase* part) { return part->Modified(); });
}

QString TVexParsedSQLBase::JoinTexts(const QStringList& texts) const {
    QString joined;
    for (const QString& text : texts) {
        if (text.isEmpty())
            continue;
        if (!joined.isEmpty())
            joined += delimiter_;
        joined += text;
    }
    return joined;
}

// A part with children is rebuilt from their texts alone. Its own text serves only when they give
// nothing, as in a clause part, which has no children.
QString TVexParsedSQLBase::ModSql() const {
    QStringList texts;
    for (const TVexParsedSQLBase* part : ChildParts())
        texts << part->ModSql();
    const QString joined = JoinTexts(texts);
    return joined.isEmpty() ? sql_ : joined;
}

// A blank entry is skipped before its mark is looked at, so a replacement with an empty value does
// not remove the clause's own text. An index without a list gives no values.
QStringList TVexParsedSQLBase::PartValues(int index, bool* replaced) const {
    const TVexStringList* list = GetPartList(index);
    QStringList values;
    *replaced = false;
    for (int i = 0; list && i < list->Count(); ++i) {
        const QString value = list->ValueFromIndex(i);
        // A blank addition would leave "WHERE ( )" behind: it counts as empty.
        if (value.trimmed().isEmpty())
            continue;
        values << value;
        *replaced = *replaced || list->Objects(i) != nullptr;
    }
    return values;
}

bool TVexParsedSQLBase::HasTokensAfter(int count) const {
    // This is the state of a part that SetPartValue made for a statement lacking the clause. The
    // answer false makes ModSql build the clause from the additions alone.
    if (!tokenList_ || tokenFrom_ < 0)
        return false;
    // For "WHERE A = 1" and a count of 1 the loop starts at A and finds a condition; for WHERE
    // followed only by a comment it finds none.
    for (int i = tokenFrom_ + count; i <= tokenTo_; ++i)
        if (!IsSQLComment(tokenList_->Tokens(i)))
            return true;
    return false;
}

QString TVexParsedSQLBase::TraceString() const {
    const QString className = QString::fromLatin1(metaObject()->className());
    QString s = objectName().isEmpty()
                    ? className + QStringLiteral(": ") + sql_
                    : objectName() + QLatin1Char('[') + className + QStringLiteral("]: ") + sql_;
    if (ownTokenList_)
        s += QStringLiteral("\r\nTokenList: ") + ownTokenList_->TraceString();
    return s;
}

void TVexParsedSQLBase::Assign(const TVexParsedSQLBase& source) {
    if (&source == this)
        return;
    sql_ = source.sql_;
    ownTokenList_.reset();
    // The token list is borrowed, not copied, so the part that owns it has to outlive this one.
    tokenList_ = source.tokenList_;
    tokenFrom_ = source.tokenFrom_;
    tokenTo_ = source.tokenTo_;
    for (size_t i = 0; i < partLists_.size(); ++i) {
        TVexStringList& to = *partLists_[i];
        const TVexStringList& from = *source.partLists_[i];
        to.Clear();
        // Each list owns its marks, so a marked entry gets a new one. Copying the pointer would
        // have both lists delete the same object.
        for (int k = 0; k < from.Count(); ++k)
            to.AddObject(from.Strings(k), from.Objects(k) ? NewReplaceMark() : nullptr);
    }
}

std::vector<TVexParsedSQLBase*> TVexParsedSQLBase::ChildParts() const {
    std::vector<TVexParsedSQLBase*> parts;
    for (QObject* child : children())
        if (auto* part = qobject_cast<TVexParsedSQLBase*>(child))
            parts.push_back(part);
    return parts;
}

// Deleting a part removes it from children(), so the loop runs over the separate vector that
// ChildParts returns.
void TVexParsedSQLBase::FreeChildParts() {
    for (TVexParsedSQLBase* part : ChildParts())
        delete part;
}

// --- WHERE and ORDER BY -----------------------------------------------------------------

QString TVexParsedSQLWhere::ModSql() const {
    const QString own = TVexParsedSQLBase::ModSql();
    bool replaced = false;
    const QStringList values = PartValues(0, &replaced);
    if (values.isEmpty())
        return own;
    // The values A = 1 and B = 2 give (A = 1) AND (B = 2). The parentheses keep an OR inside one
    // value from taking in its neighbours.
    const QString added =
        QLatin1Char('(') + values.join(QStringLiteral(") AND (")) + QLatin1Char(')');
    // A clause without a condition of its own ("... where") takes the additions alone.
    if (replaced || !HasTokensAfter(1))
        return QStringLiteral("WHERE ") + added;
    // The slice starts one token on, behind the WHERE keyword. With A = 1 added, WHERE X = 1 OR Y
    // = 2 becomes WHERE (X = 1 OR Y = 2) AND ((A = 1)), so the addition limits both sides of the
    // OR. A line comment ending the slice must bring its line break along, or the closing
    // parenthesis would become part of the comment.
    return QStringLiteral("WHERE (") + TokenList()->SubString(TokenFrom() + 1, TokenTo()) +
           QStringLiteral(") AND (") + added + QLatin1Char(')');
}

QString TVexParsedSQLOrderBy::ModSql() const {
    const QString own = TVexParsedSQLBase::ModSql();
    bool replaced = false;
    const QStringList values = PartValues(1, &replaced);
    if (values.isEmpty())
        return own;
    const QString added = values.join(QLatin1Char(','));
    // Nor does one without items of its own put a comma before them.
    if (replaced || !HasTokensAfter(2))
        return QStringLiteral("ORDER BY ") + added;
    // The own items stay in front and so keep their precedence in the sort: ORDER BY A with B DESC
    // added gives ORDER BY A,B DESC.
    return own + QLatin1Char(',') + added;
}

// --- TVexParsedSQLSelect ----------------------------------------------------------------

TVexParsedSQLSelect::TVexParsedSQLSelect(QObject* owner) : TVexParsedSQLBase(owner) {}

TVexParsedSQLSelect::TVexParsedSQLSelect(QObject* owner, TVexTokenList* tokenList, int tokenFrom,
                                         int tokenTo)
    : TVexParsedSQLBase(owner, tokenList, tokenFrom, tokenTo) {
    // If this raises, the base part is already complete, so its destructor runs, frees the child
    // parts made so far and detaches the part from its owner.
    Analyze();
}

TVexParsedSQLSelect* TVexParsedSQLSelect::Union(int index) const {
    if (index < 0 || index >= UnionCount())
        throw EVexParser(QStringLiteral("List index out of bounds (%1)").arg(index));
    return unions_[size_t(index)];
}

void TVexParsedSQLSelect::ClearClauses() {
    // The clause pointers refer to the child parts freed here, so each must be reset with them. A
    // clause absent from the next analysis would otherwise leave its pointer on a deleted part.
    FreeChildParts();
    cte_ = nullptr;
    select_ = nullptr;
    from_ = nullptr;
    where_ = nullptr;
    groupBy_ = nullptr;
    having_ = nullptr;
    plan_ = nullptr;
    orderBy_ = nullptr;
    rows_ = nullptr;
    unions_.clear();
    unionSelect_ = false;
    unionAll_ = false;
    leadTo_ = -1;
}

// A member starts with UNION, then ALL or DISTINCT.
int TVexParsedSQLSelect::SkipUnionKeywords(int at) {
    // The search for clauses has to begin behind a member's own UNION. Otherwise it would hit that
    // keyword again and cut the member out of itself without end.
    if (!IsWordAt(TokenList(), at, TokenTo(), "UNION"))
        return at;
    unionSelect_ = true;
    ++at;
    if (IsWordAt(TokenList(), at, TokenTo(), "ALL")) {
        unionAll_ = true;
        ++at;
    } else if (IsWordAt(TokenList(), at, TokenTo(), "DISTINCT")) {
        ++at;
    }
    return at;
}

namespace {

// The clauses in the order they may appear; each search index is a kind of part.
enum ClauseSearch {
    csWith,
    csSelect,
    csFrom,
    csWhere,
    csGroupBy,
    csHaving,
    csPlan,
    csUnion,
    csOrderBy,
    csRows
};

// The order must match ClauseSearch, because MakeClause casts the position to it: HAVING is added
// at position 5 and csHaving is 5. It also decides what a hit rules out: after the first UNION,
// the SELECT and FROM of a member are no longer taken for clauses of the whole statement. UNION
// alone is passed true, since a statement may have several members.
void AddClauseSearches(TVexTokenSearchList& searches) {
    searches.Sorted = true;
    searches.Add(QStringLiteral("WITH"), false);
    searches.Add(QStringLiteral("SELECT"), false);
    searches.Add(QStringLiteral("FROM"), false);
    searches.Add(QStringLiteral("WHERE"), false);
    searches.Add(QStringLiteral("GROUP,BY"), false);
    searches.Add(QStringLiteral("HAVING"), false);
    searches.Add(QStringLiteral("PLAN"), false);
    searches.Add(QStringLiteral("UNION"), true);
    searches.Add(QStringLiteral("ORDER,BY"), false);
    searches.Add(QStringLiteral("ROWS"), false);
}

} // namespace

void TVexParsedSQLSelect::MakeClause(int search, int from, int to) {
    TVexTokenList* list = TokenList();
    switch (ClauseSearch(search)) {
    case csWith:
        cte_ = new TVexParsedSQLCTE(this, list, from, to);
        break;
    case csSelect:
        select_ = new TVexParsedSQLSelectFlds(this, list, from, to);
        break;
    case csFrom:
        from_ = new TVexParsedSQLTabs(this, list, from, to);
        break;
    case csWhere:
        where_ = new TVexParsedSQLWhere(this, list, from, to);
        break;
    case csGroupBy:
        groupBy_ = new TVexParsedSQLGroupBy(this, list, from, to);
        break;
    case csHaving:
        having_ = new TVexParsedSQLHaving(this, list, from, to);
        break;
    case csPlan:
        plan_ = new TVexParsedSQLPlan(this, list, from, to);
        break;
    case csUnion:
        // The member's constructor analyses its slice at once, so a member without a field list or
        // a FROM raises out of the analysis of the whole statement.
        unions_.push_back(new TVexParsedSQLSelect(this, list, from, to));
        break;
    case csOrderBy:
        orderBy_ = new TVexParsedSQLOrderBy(this, list, from, to);
        break;
    case csRows:
        rows_ = new TVexParsedSQLRows(this, list, from, to);
        break;
    }
}

void TVexParsedSQLSelect::Analyze() {
    Trace(tlTrace, "TVexParsedSQLSelect.Analyze...");
    ClearClauses();
    const int start = SkipUnionKeywords(TokenFrom());
    TVexTokenSearchList searches;
    AddClauseSearches(searches);
    // The token list covers the whole statement, so the search is bounded by TokenTo(); a member
    // would otherwise run on into the clauses after it.
    TokenList()->FindTokens(searches, TopLevel(), taReservedWord, start, false, TokenTo());

    // Hits come in the order of the text: a hit drops every search before it.
    std::vector<std::pair<int, int>> hits; // token index, search
    for (int s = 0; s < searches.Count(); ++s)
        for (const TVexToken* token : searches.GetSearch(s).TokensFound())
            hits.emplace_back(token->Index(), s);
    // The hits were collected search by search. They must be in token order, because each slice
    // ends just before the next hit.
    std::stable_sort(hits.begin(), hits.end());
    for (size_t k = 0; k < hits.size(); ++k) {
        // Counting words from 0, SELECT A FROM B UNION SELECT C FROM D ORDER BY A has hits at 0,
        // 2, 4 and 9, which gives the slices 0-1, 2-3, 4-8 and 9 to the end.
        const int to = k + 1 < hits.size() ? hits[k + 1].first - 1 : TokenTo();
        MakeClause(hits[k].second, hits[k].first, to);
    }
    // In a member that starts with UNION ALL SELECT the first hit lies two tokens after
    // TokenFrom(), so leadTo_ becomes TokenFrom() + 1 and ModSql can put UNION ALL back.
    if (!hits.empty() && hits.front().first > TokenFrom())
        leadTo_ = hits.front().first - 1;

    if (!select_)
        throw EVexParser(
            QStringLiteral("TVexParsedSQLSelect.Analyze error: No select fields found in \"") +
            Sql() + QLatin1Char('"'));
    if (!from_)
        throw EVexParser(
            QStringLiteral("TVexParsedSQLSelect.Analyze error: No select tables found in \"") +
            Sql() + QLatin1Char('"'));
    Trace(tlTrace, "...TVexSQLSelect.Analyze");
}

bool TVexParsedSQLSelect::SetPartValue(int index, const QString& name, const QString& value,
                                       bool replace, QString* old) {
    if (index == 0) {
        // The new part has no text, so it adds nothing to the statement until it holds a value
        // that isn't blank. In a statement with UNION this is the WHERE of the first SELECT; the
        // members have their own.
        if (!where_)
            where_ = new TVexParsedSQLWhere(this);
        return where_->SetPartValue(index, name, value, replace, old);
    }
    if (index == 1) {
        if (!orderBy_)
            orderBy_ = new TVexParsedSQLOrderBy(this);
        return orderBy_->SetPartValue(index, name, value, replace, old);
    }
    if (old)
        old->clear();
    return false;
}

QString TVexParsedSQLSelect::ModSql() const {
    QStringList texts;
    if (leadTo_ >= TokenFrom())
        texts << TokenList()->SubString(TokenFrom(), leadTo_);
    // The order is spelled out here because a part made by SetPartValue is the last child. In
    // child order, a WHERE added to a statement with an ORDER BY would land behind it.
    const TVexParsedSQLBase* heads[] = {cte_, select_, from_, where_, groupBy_, having_, plan_};
    const TVexParsedSQLBase* tails[] = {orderBy_, rows_};
    for (const TVexParsedSQLBase* part : heads)
        if (part)
            texts << part->ModSql();
    for (const TVexParsedSQLSelect* member : unions_)
        texts << member->ModSql();
    for (const TVexParsedSQLBase* part : tails)
        if (part)
            texts << part->ModSql();
    return JoinTexts(texts);
}

// --- TVexParsedSQL ----------------------------------------------------------------------

TVexParsedSQL::TVexParsedSQL(QObject* owner, const QString& text) : TVexParsedSQLBase(owner, text) {
    Analyze();
}

void TVexParsedSQL::Analyze() {
    FreeChildParts();
    selectSql_ = nullptr;
    const TVexTokenList* list = TokenList();
    int first = 0;
    while (first < list->Count() && IsSQLComment(list->Tokens(first)))
        ++first;
    if (!IsWordAt(list, first, list->Count() - 1, "WITH") &&
        !IsWordAt(list, first, list->Count() - 1, "SELECT"))
        return; // not a SELECT: nothing to rewrite
    // Leading comments were passed over only to find the first word. The range still starts at
    // token 0, so the select part keeps them as its lead text and rebuilds them.
    selectSql_ = new TVexParsedSQLSelect(this, TokenList(), 0, list->Count() - 1);
}

bool TVexParsedSQL::SetPartValue(int index, const QString& name, const QString& value, bool replace,
                                 QString* old) {
    if (selectSql_)
        return selectSql_->SetPartValue(index, name, value, replace, old);
    if (old)
        old->clear();
    return false;
}

QString TVexParsedSQL::ModSql() const {
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("TVexParsedSQL(TVexParsedSQLBase).GetModSql..."));
    // The select part is the only child made here, so the base version returns its text, or the
    // original text when there is none.
    const QString text = TVexParsedSQLBase::ModSql();
    // The level is checked first so that the message, which holds the whole statement, is not
    // built while tracing is off.
    if (TraceEnabled(tlTrace))
        Trace(tlTrace, QStringLiteral("...TVexParsedSQL(TVexParsedSQLBase).GetModSql: ") + text);
    return text;
}
