#pragma once

#include "fbaccess/vexsqlparser/tokens.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// The token list: tokenizes a text with its token types, records the nesting levels and
// the partners of level tokens, and finds token sequences at a nesting level. A list is
// filled once and then only read; it belongs to one thread.

// One search for a sequence of token texts (for example GROUP followed by BY).
class TVexTokenSearch {
public:
    TVexTokenSearch(const QString& tokensCommaText, bool searchAll);

    const QStringList& Tokens() const { return tokens_; }
    void SetTokens(const QString& commaText);
    bool SearchAll() const { return searchAll_; }
    void SetSearchAll(bool on) { searchAll_ = on; }

    // The first tokens of the places found, in the order found (not owned).
    const std::vector<TVexToken*>& TokensFound() const { return found_; }
    int FoundCount() const { return int(found_.size()); }
    TVexToken* GetTokenFound(int index) const; // raises out of range
    void AddFound(TVexToken* token) { found_.push_back(token); }

    // The sequence and SearchAll; nothing found.
    void Assign(const TVexTokenSearch& source);
    QString TraceString() const;

private:
    QStringList tokens_;
    bool searchAll_ = false;
    std::vector<TVexToken*> found_;
};

// The searches of one run of FindTokens. Sorted: the searches are expected in the order of
// the list (the clauses of a statement), so a hit drops the searches listed before it.
class TVexTokenSearchList {
public:
    TVexTokenSearchList() = default;
    ~TVexTokenSearchList();
    TVexTokenSearchList(const TVexTokenSearchList&) = delete;
    TVexTokenSearchList& operator=(const TVexTokenSearchList&) = delete;

    bool Sorted = false;

    int Count() const { return int(searches_.size()); }
    TVexTokenSearch& GetSearch(int index) const; // raises out of range
    void SetSearch(int index, std::unique_ptr<TVexTokenSearch> search);
    int Add(const QString& tokensCommaText, bool searchAll); // returns the index

    QString TraceString() const;

private:
    void CheckIndex(int index) const;

    std::vector<std::unique_ptr<TVexTokenSearch>> searches_;
};

class TVexTokenList {
public:
    // Default operator type "TTOPS" without operators or white space.
    TVexTokenList();
    TVexTokenList(const QString& opsName, const QString& opsCommaText,
                  const QString& whitespacePattern, int charCase);
    ~TVexTokenList();
    TVexTokenList(const TVexTokenList&) = delete;
    TVexTokenList& operator=(const TVexTokenList&) = delete;

    const QString& InputString() const { return input_; }
    const TVexSourcePos& CurrentPosition() const { return position_; }
    bool ReturnWhitespaceTokens = false;

    // Tokens.
    int Count() const { return int(tokens_.size()); }
    TVexToken* Tokens(int index) const; // raises out of range
    TVexToken* operator[](int index) const { return Tokens(index); }
    TVexToken* Add(); // a new empty token at the end, at the current position
    TVexToken* Append(std::unique_ptr<TVexToken> token);

    // Token types, owned by the list, in their order of trial.
    int TokenTypeCount() const { return int(types_.size()); }
    TVexTokenType* GetTokenType(int index) const; // raises out of range
    template <class T> T* AddTokenType(std::unique_ptr<T> type) {
        T* added = type.get();
        AdoptTokenType(std::move(type));
        return added;
    }
    TVexTokenTypeOps* TokenTypeOps() const { return ops_.get(); }
    void SetTokenTypeOps(std::unique_ptr<TVexTokenTypeOps> ops);
    TVexTokenType* TokenTypeUnknown() const { return unknown_.get(); }

    // open text=close text pairs.
    TStringList& LevelTokens() { return levelTokens_; }
    const TStringList& LevelTokens() const { return levelTokens_; }

    // Appends the tokens of the text (or of InputString again when the text is empty or
    // the same), then sets the levels. Raises EVexParser at the place where no type fits;
    // the tokens made before stay.
    void Tokenize(const QString& text);
    // Levels and partners of every token from the level pairs.
    void LevelAdjust();

    // The first token of the first place found, or none. levels: the depths a token must be
    // at (none: every token); mask: attribute bits every token of a sequence must carry.
    // Forwards the walk stops after limit (-1: the last token). It always moves on: over a
    // parenthesised group at the asked level it jumps to the partner, never back.
    TVexToken* FindTokens(TVexTokenSearchList& searches, const TVexLevels& levels, int mask,
                          int start, bool backwards, int limit = -1);
    TVexToken* FindTokenSeq(const QString& tokensCommaText, const TVexLevels& levels, int mask,
                            int start, bool backwards, int limit = -1);

    // The input from the first character of token from through the last of token to.
    QString SubString(int from, int to) const;

    QString TraceString() const;
    // The input, a copy of each token type and of the operator type, the level pairs, the
    // position and the tokens with their partners.
    void Assign(const TVexTokenList& source);

private:
    class Trial;
    class Starts;

    void AdoptTokenType(std::unique_ptr<TVexTokenType> type);
    bool AllPatternsScanned() const; // no pattern needs the engine
    // The place of the next token in the list's own storage, blank until it is filled;
    // Keep adds it to the list.
    TVexToken& Blank();
    TVexToken* Keep(TVexToken& blank);
    TVexToken* Place(TVexToken& token); // at the end of the list
    void ClearTokens();
    TVexToken* AddToken(TVexToken& blank); // at the current position, which it advances
    bool MatchEachType(Starts& starts, const TVexRegText& subject, qsizetype& offset);
    bool MatchType(const TVexTokenType& type, const TVexRegText& subject, qsizetype& offset);
    bool MatchJointly(const Trial& trial, const TVexRegText& subject, qsizetype& offset);
    void AddMatched(const TVexTokenType& type, TVexToken& token, qsizetype& offset);
    bool MatchOperator(const TVexRegText& subject, qsizetype& offset);
    bool AddOperator(const TVexRegMatch& match, int whitespaceGroup, qsizetype& offset);
    void AddUnknown(qsizetype from, qsizetype to);
    bool SequenceFollows(const QStringList& sequence, int at, int last, int mask) const;

    // The tokens the list makes live in blocks, so that a token costs no allocation of its
    // own; tokens given to Append are kept apart.
    static constexpr int kBlockSize = 128;

    QString input_;
    TVexSourcePos position_;
    std::vector<TVexToken*> tokens_;
    std::vector<std::unique_ptr<TVexToken[]>> blocks_;
    int blockUsed_ = kBlockSize;
    std::vector<std::unique_ptr<TVexToken>> appended_;
    std::vector<std::unique_ptr<TVexTokenType>> types_;
    std::unique_ptr<TVexTokenTypeOps> ops_;
    std::unique_ptr<TVexTokenType> unknown_;
    TStringList levelTokens_;
};
