#pragma once

#include "base/exception.h"
#include "fbaccess/vexsqlparser/scanners.h"

#include <QRegularExpression>
#include <QString>

#include <array>
#include <memory>
#include <optional>

// The regular-expression engine of the tokenizer: QRegularExpression (PCRE2) behind the few
// operations the token types need, with the dialect the token types are written in:
// - "^" stands for the point where matching starts (the start of the rest of the text that
//   is being tokenized), so it is matched as PCRE's \G;
// - "(?-g)" makes the following quantifiers non-greedy and "(?g)" greedy again (PCRE's
//   "(?U)" and "(?-U)");
// - "." matches line breaks too.
// Matching takes the whole text and an offset: nothing copies the rest of the text, and a
// text is checked for valid UTF-16 once, not at every match (TVexRegText). A
// pattern that is plain text after unescaping (delimiters such as "/*" or "'") is matched
// by comparison, and one that a hand-written scanner knows (scanners.h) by that scanner,
// both without the engine. Patterns compile at their first use; one that does not
// compile raises ERegExpr then. Compiled patterns are shared: every expression of the same
// text in a thread uses one compiled form (a per-thread cache of a bounded size).

// The engine's error.
class ERegExpr : public Exception {
public:
    using Exception::Exception;
};

// Where a match lies in the text (0-based offsets). Groups are read from the engine only
// when asked for; a group that did not take part in the match has start -1.
class TVexRegMatch {
public:
    qsizetype Start() const { return start_; }
    qsizetype Length() const { return length_; }
    qsizetype End() const { return start_ + length_; }
    qsizetype GroupStart(int group) const;
    bool HasGroup(int group) const { return GroupStart(group) >= 0; }

private:
    friend class TVexRegExpr;
    friend class TVexScanner;
    qsizetype start_ = -1;
    qsizetype length_ = 0;
    std::optional<QRegularExpressionMatch> match_;      // the engine's match, when it made it
    std::array<qsizetype, 2> scannedGroups_ = {-1, -1}; // groups 1 and 2 of a scanner's match
};

// A text to match in. Its UTF-16 is checked once, here, so that the many matches of one
// tokenizing run do not each check the whole text again (which would make tokenizing cost
// grow with the square of the length).
class TVexRegText {
public:
    TVexRegText(const QString& text); // implicit: any text can be matched in
    const QString& Text() const { return text_; }
    bool Valid() const { return validFrom_ == 0; }
    // Whether the engine takes a match at the offset: in a text that is not valid UTF-16 it
    // checks the part from the offset on, and refuses to match when that part is invalid.
    bool ValidFrom(qsizetype offset) const {
        return offset >= validFrom_ &&
               (validFrom_ == 0 || offset >= text_.size() || !text_[offset].isLowSurrogate());
    }
    qsizetype Size() const { return text_.size(); }
    // The first occurrence of the literal at or after the offset, or -1. The last answer for
    // each of a few literals is kept: openings whose close never comes (each "/*" of a text
    // without "*/") do not each scan the rest of the text again.
    qsizetype IndexOf(const QString& literal, qsizetype offset) const;

private:
    struct Found {
        QString literal;
        qsizetype from = 0; // searched from here
        qsizetype at = -1;  // and found here (-1: nowhere after from)
    };

    QString text_;
    qsizetype validFrom_ = 0; // the text is valid UTF-16 from here on
    mutable std::array<Found, 4> found_;
    mutable size_t nextFound_ = 0;
};

class TVexRegExpr {
public:
    TVexRegExpr() = default;
    explicit TVexRegExpr(const QString& expression);

    const QString& Expression() const { return expression_; }
    bool IsEmpty() const { return expression_.isEmpty(); }

    // False when no match can start at the offset or after it (known without the engine
    // for a literal; true otherwise).
    bool MayMatchFrom(const TVexRegText& text, qsizetype offset) const {
        return !literal_ || literal_->isEmpty() || text.IndexOf(*literal_, offset) >= 0;
    }
    // A match that starts exactly at offset.
    bool MatchAt(const TVexRegText& text, qsizetype offset, TVexRegMatch* match) const;
    // The first match that starts at offset or after it.
    bool Search(const TVexRegText& text, qsizetype offset, TVexRegMatch* match) const;

    // Whether the expression compiles (compiling it when needed), and its number of groups.
    bool Compiles() const;
    int CaptureCount() const; // raises when it does not compile

    // Whether matching goes without the engine (a literal or a scanned expression).
    bool Scanned() const { return literal_ || scanner_; }
    // False when no match can start with the character (known without the engine).
    bool MayStartWith(QChar c) const {
        if (literal_)
            return literal_->isEmpty() || literal_->front() == c;
        return !scanner_ || scanner_->MayStartWith(c);
    }

    // The expression that matches the text literally.
    static QString QuoteMetaChars(const QString& text);

private:
    const QRegularExpression& Compiled(bool anchored) const;
    bool Run(const TVexRegText& text, qsizetype offset, bool anchored, TVexRegMatch* match) const;
    void SetLiteralMatch(qsizetype at, TVexRegMatch* match) const;

    QString expression_;
    std::optional<QString> literal_; // set when the pattern is plain text
    // Set when a scanner knows the expression. It matches only where the engine would
    // (TVexRegText::ValidFrom).
    std::shared_ptr<const TVexScanner> scanner_;
    // Compiled at first use: as written, and anchored where the match attempt starts.
    mutable std::optional<QRegularExpression> searching_;
    mutable std::optional<QRegularExpression> anchored_;
};
