#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class TVexRegMatch;

// Hand-written matchers for the expressions a tokenizing run uses at nearly every place:
// the plain patterns of the SQL configuration and any operator pattern made of a
// white-space set and literal operators. Each gives what the engine gives for its
// expression (the match and the starts of its groups) at a small part of the cost: the
// engine's call alone costs more than scanning a whole token by hand. It is asked only
// where the engine would match at all (see TVexRegText::ValidFrom). Expressions are
// recognised by their text; any other expression has no scanner and is left to the engine.
// Tests hold every scanner against the engine.
class TVexScanner {
public:
    virtual ~TVexScanner() = default;

    // The scanner for the expression, or none. Shared by every expression of that text in
    // this thread.
    static std::shared_ptr<const TVexScanner> For(const QString& expression);

    // The match that starts exactly at the offset.
    virtual bool MatchAt(QStringView text, qsizetype offset, TVexRegMatch* match) const = 0;
    // The first match that starts at the offset or after it.
    bool Search(QStringView text, qsizetype offset, TVexRegMatch* match) const;
    // Whether a match may start with the character; Search passes over the others.
    virtual bool MayStartWith(QChar c) const = 0;
    // A text that every match holds (a line comment's line feed), or none: where the rest of
    // the text lacks it, there is no match (TVexRegText::IndexOf tells without scanning).
    virtual const QString* Required() const { return nullptr; }

protected:
    // Whether a match may be empty: then it may start anywhere, even at the end, and
    // MayStartWith answers true for every character.
    virtual bool MayBeEmpty() const { return false; }

    // Records a match from start to end; groups 1 and 2 start at the given places (-1:
    // not part of the match). No scanned expression has more groups.
    static void Found(TVexRegMatch* match, qsizetype start, qsizetype end, qsizetype group1 = -1,
                      qsizetype group2 = -1);
};

// The text an expression stands for when it holds no operator (every character ordinary,
// or a backslash before one that is not a letter or digit); none otherwise.
std::optional<QString> LiteralOf(const QString& expression);

// The value kept for an expression in a table of this thread, made when missing. A full
// table starts afresh, so that it stays small whatever expressions a program makes.
template <class T, class Make>
T KeptForExpression(QHash<QString, T>& table, const QString& expression, Make make) {
    constexpr qsizetype kMaxKept = 256;
    auto found = table.constFind(expression);
    if (found != table.constEnd())
        return *found;
    if (table.size() >= kMaxKept)
        table.clear();
    return *table.insert(expression, make());
}
