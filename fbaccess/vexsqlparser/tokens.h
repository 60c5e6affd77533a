#pragma once

#include "base/vexclassesbase.h"
#include "fbaccess/vexsqlparser/regexpr.h"

#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>
#include <vector>

// Tokens and token types of the SQL tokenizer. A token type recognises one kind of token at
// a place in the text, either delimited (a start and an end pattern, with escapes inside)
// or plain (one pattern); the token list tries its types in order (tokenlist.h).

class TVexTokenList;
class TVexTokenType;

// Where a token starts: row and column, and the position of its first character in the
// text; all 1-based.
struct TVexSourcePos {
    int Row = 1;
    int Col = 1;
    int Pos = 1;

    // One character passed over: a line feed starts a new row.
    void Advance(QChar c) {
        ++Pos;
        if (c == QLatin1Char('\n')) {
            ++Row;
            Col = 1;
        } else {
            ++Col;
        }
    }
    void Advance(QStringView text) {
        for (QChar c : text)
            Advance(c);
    }
    bool operator==(const TVexSourcePos&) const = default;
};

// Every failure of the tokenizer and of the statement analysis, with the place in the text
// where it happened ((1, 1, 1) when there is none).
class EVexParser : public ERegExpr {
public:
    explicit EVexParser(const QString& message, const TVexSourcePos& pos = {})
        : ERegExpr(message), pos_(pos) {}
    const TVexSourcePos& SourcePos() const { return pos_; }

private:
    TVexSourcePos pos_;
};

// The nesting depth of one level pair (named by its open text) in force at a token.
struct TVexLevel {
    QString Name;
    int Depth = 0;
};
using TVexLevels = QVarLengthArray<TVexLevel, 1>;

// Whether two texts are equal, compared in place: token texts are short, and the library's
// comparison is a call that costs more than the loop.
inline bool SameText(const QString& a, const QString& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Token attribute bits.
enum : int { taReservedWord = 1, taKeyword = 2 };

class TVexToken {
public:
    TVexToken() = default;
    ~TVexToken(); // releases its partners
    TVexToken(const TVexToken&) = delete;
    TVexToken& operator=(const TVexToken&) = delete;

    TVexTokenType* TokenType = nullptr; // not owned
    QString Value;                      // the raw text, delimiters included
    QString Token;                      // the processed text
    QString Prefix;                     // what the start pattern matched
    QString Postfix;                    // what the end pattern matched
    TVexSourcePos Position;
    bool IsWhitespace = false;
    int Attributes = 0;
    // Made by a delimited form: a string literal, a quoted identifier or a block comment.
    // Such a token never opens or closes a nesting level, whatever its text.
    bool Delimited = false;

    // Levels are kept compact (a TVexVarSL per token would cost several objects for every
    // token); LevelsTo gives them in that form.
    const TVexLevels& Levels() const { return levels_; }
    void SetLevels(const TVexLevels& levels) { levels_ = levels; }
    // True when every pair is among the levels with the same depth (no pairs: true).
    bool HoldsLevels(const TVexLevels& pairs) const;
    void LevelsTo(TVexVarSL& list) const;
    QString LevelsText() const; // name:[depth],...

    // The partner of an open or a close level token; setting one side sets the other and
    // releases the previous partners of both.
    TVexToken* OpenToken() const { return open_; }
    TVexToken* CloseToken() const { return close_; }
    void SetOpenToken(TVexToken* open);
    void SetCloseToken(TVexToken* close);

    // Free for the caller's use: sorted, duplicates ignored, owning its objects. Created at
    // first use.
    TVexStringList& Info();
    bool HasInfo() const { return info_ != nullptr; }

    TVexTokenList* List() const { return list_; }
    int Index() const { return index_; } // -1 outside a list

    QString TraceString() const;
    // Everything but the partners and the place in a list.
    void Assign(const TVexToken& source);

private:
    friend class TVexTokenList;

    void Clear(); // back to a blank token: texts, flags, place and levels (not the partners)

    TVexTokenList* list_ = nullptr;
    int index_ = -1;
    TVexLevels levels_;
    TVexToken* open_ = nullptr;
    TVexToken* close_ = nullptr;
    std::unique_ptr<TVexStringList> info_;
};

// One kind of token.
class TVexTokenType {
public:
    explicit TVexTokenType(TVexTokenList* list = nullptr);
    TVexTokenType(TVexTokenList* list, const QString& name, const QString& startPattern,
                  const QString& endPattern, const QString& escapesCommaText,
                  const QString& pattern, int charCase);
    virtual ~TVexTokenType() = default;
    TVexTokenType(const TVexTokenType&) = delete;
    TVexTokenType& operator=(const TVexTokenType&) = delete;

    virtual QString ClassName() const { return QStringLiteral("TVexTokenType"); }
    // An empty type of the same class for the list, with this one's settings and name.
    std::unique_ptr<TVexTokenType> Clone(TVexTokenList* list) const;

    TVexTokenList* TokenList() const { return list_; }
    void SetTokenList(TVexTokenList* list) { list_ = list; }
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    // A value of more than one character in parentheses is an expression (taken without
    // them); any other value is literal text.
    const QString& StartPattern() const { return start_.Expression(); }
    void SetStartPattern(const QString& value);
    const QString& EndPattern() const { return end_.Expression(); }
    void SetEndPattern(const QString& value);
    const QString& Pattern() const { return pattern_.Expression(); }
    void SetPattern(const QString& pattern);
    const TVexRegExpr& PatternRegExpr() const { return pattern_; }

    // name=value entries: inside a token an occurrence of a name stands for its value (an
    // empty value keeps the character after the name). Entries without a name are left
    // out: an empty name would match everywhere.
    QStringList Escapes() const;
    void SetEscapes(const QString& commaText);
    void SetEscapeList(const QStringList& entries);

    int CharCase() const { return charCase_; } // 0 keep, 1 upper, 2 lower
    void SetCharCase(int charCase) { charCase_ = charCase; }

    QString TraceString() const;
    virtual void Clear();
    bool IsEmpty() const; // neither both delimiters nor a pattern

    // The token at the start of the text (with whole, only one that covers all of it), or
    // none: the delimited form first, then the plain one. The token belongs to the caller;
    // in a list it takes the list's current position.
    std::unique_ptr<TVexToken> Match(const QString& text, bool whole) const {
        return MatchAt(text, 0, whole);
    }
    // The same at an offset of the text, reading nothing before it.
    std::unique_ptr<TVexToken> MatchAt(const TVexRegText& text, qsizetype offset, bool whole) const;
    // Escapes replaced, then the char case applied.
    QString ApplyEscapes(const QString& text) const;

    // The delimiters, escapes, pattern and char case (not the name).
    virtual void Assign(const TVexTokenType& source);

protected:
    virtual std::unique_ptr<TVexTokenType> NewInstance(TVexTokenList* list) const;
    // Called for every token the type makes, whichever way it was found.
    virtual void Completed(TVexToken& /*token*/) const {}

private:
    friend class TVexTokenList; // tries the plain patterns of all its types at once

    struct Escape {
        QString Name;
        QString Value;
    };
    bool HasDelimiters() const { return !start_.IsEmpty() && !end_.IsEmpty(); }
    // False when no token of the type can start with the character.
    bool MayStartWith(QChar c) const {
        return (HasDelimiters() && start_.MayStartWith(c)) ||
               (!pattern_.IsEmpty() && pattern_.MayStartWith(c));
    }

    // Fill a blank token with the token found at the offset, or leave it blank and answer
    // false.
    bool MatchInto(const TVexRegText& text, qsizetype offset, bool whole, TVexToken& token) const;
    bool MatchDelimited(const TVexRegText& text, qsizetype offset, bool whole,
                        TVexToken& token) const;
    bool MatchPlain(const TVexRegText& text, qsizetype offset, bool whole, TVexToken& token) const;
    void FillPlain(QStringView value, TVexToken& token) const;
    void FillDelimited(QStringView value, QStringView prefix, QStringView postfix,
                       QStringView content, TVexToken& token) const;
    std::unique_ptr<TVexToken> NewToken() const;

    // The escape whose name starts at the offset, or none; AppendEscape consumes it into out
    // and returns the characters read.
    const Escape* EscapeAt(QStringView text, qsizetype offset) const;
    bool HoldsEscape(QStringView text) const;
    qsizetype AppendEscape(const Escape& escape, QStringView text, qsizetype offset,
                           QString& out) const;

    TVexTokenList* list_ = nullptr;
    QString name_;
    TVexRegExpr start_;
    TVexRegExpr end_;
    TVexRegExpr pattern_;
    QStringList escapeEntries_;
    std::vector<Escape> escapes_;
    int charCase_ = 0;
};

// Operators and white space: one alternation searched anywhere in the rest of the text,
// white space as group 1.
class TVexTokenTypeOps : public TVexTokenType {
public:
    explicit TVexTokenTypeOps(TVexTokenList* list = nullptr);
    TVexTokenTypeOps(TVexTokenList* list, const QString& name, const QString& opsCommaText,
                     const QString& whitespacePattern, int charCase);

    QString ClassName() const override { return QStringLiteral("TVexTokenTypeOps"); }

    // Sorted descending (by character codes), duplicates ignored: an operator comes before
    // its own prefixes, so the longer one wins.
    const QStringList& Ops() const { return ops_; }
    void SetOps(const QString& commaText);
    void SetOps(const QStringList& ops);
    // The operators escaped, in the order of Ops.
    const QStringList& OpsPattern() const { return opsPattern_; }
    void SetOpsPattern(const QStringList& patterns);
    // A value of more than one character in parentheses is an expression; any other
    // non-empty value is a set of characters, one or more of them.
    const QString& WhitespacePattern() const { return whitespace_; }
    void SetWhitespacePattern(const QString& value);

    // The first white space or operator at the offset or after it.
    bool SearchAt(const TVexRegText& text, qsizetype offset, TVexRegMatch* match) const {
        return PatternRegExpr().Search(text, offset, match);
    }

    void Clear() override;
    void Assign(const TVexTokenType& source) override;

protected:
    std::unique_ptr<TVexTokenType> NewInstance(TVexTokenList* list) const override;

private:
    void RebuildOpsPattern();
    void RebuildPattern();

    QStringList ops_;
    QStringList opsPattern_;
    QString whitespace_;
};

// Identifiers: an unquoted identifier that is a Firebird reserved word or keyword gets the
// attribute bits taReservedWord and taKeyword. A quoted identifier is a name, never a word
// of the language, so it gets neither.
class TVexSQLTokenType : public TVexTokenType {
public:
    explicit TVexSQLTokenType(TVexTokenList* list = nullptr);

    QString ClassName() const override { return QStringLiteral("TVexSQLTokenType"); }

    // Both sorted; compared without regard to case.
    QStringList ReservedWords() const;
    QStringList Keywords() const;
    bool IsReservedWord(const QString& word) const;
    bool IsKeyword(const QString& word) const;

protected:
    std::unique_ptr<TVexTokenType> NewInstance(TVexTokenList* list) const override;
    void Completed(TVexToken& token) const override; // the attribute bits

private:
    int AttributesOf(const QString& word) const;
};
