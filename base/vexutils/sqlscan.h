#pragma once

#include <QString>

class TStringList;

// Quoted sections of SQL-like texts: the kind numbers that the scanners return and the flag
// bits that select kinds in their masks.
enum TSQLSectionKind {
    skNone = 0,
    skString = 1,       // 'literal', a doubled ' inside stands for one
    skQuotedIdent = 2,  // "identifier"
    skBlockComment = 3, // /* comment */, opaque up to the first */
    skLineComment = 4   // -- comment, up to and including the line feed, or the end
};
constexpr int sfString = 1 << skString;
constexpr int sfQuotedIdent = 1 << skQuotedIdent;
constexpr int sfBlockComment = 1 << skBlockComment;
constexpr int sfLineComment = 1 << skLineComment;
constexpr int sfAll = sfString | sfQuotedIdent | sfBlockComment | sfLineComment;

// When a section of a kind in the flags opens at the 1-based position, moves the position
// past it and returns its kind; otherwise returns skNone and leaves the position. A section
// that never closes raises ("String abierto en '...'", ...); a line comment may end the text.
int SkipSQLQuoted(const QString& text, int& pos, int flags);

// The 1-based position of the ")" closing the "(" at the start position (after blanks and
// line breaks when skipBlanks); 0 when no "(" stands there. Sections of the kinds in the
// flags are skipped. Raises "Paréntesis sin cerrar en '...'" when it never closes.
int FindMatchingBracket(const QString& text, int startPos, bool skipBlanks, int flags);

// Splits the text into tokens by the delimiter classes that spec describes (see
// docs/text-helpers.md). Each token's 1-based start position is kept as the item's object
// (read it with TokenPosition); the list is cleared first and never owns its objects.
// maxTokens -1 means no limit; an empty stopToken none. rest receives the text after the
// place where tokenizing stopped.
void TokenizeStr(const QString& text, const QString& spec, bool upperCaseTokens, bool trimTokens,
                 int maxTokens, TStringList& tokens, int keepKinds, int skipKinds,
                 const QString& stopToken, bool keepEmpty, QString& rest);
// The 1-based start position of the token in the scanned text.
int TokenPosition(const TStringList& tokens, int index);

// The scanned text from the start of token fromIdx to the start of token toIdx (to the end
// when toIdx is the count), trimmed when asked; empty when the two are equal.
QString GetOriginalString(const TStringList& tokens, const QString& text, int fromIdx, int toIdx,
                          bool trim);
// The first index from startIdx on whose token equals the text exactly; -1 when none.
int FindToken(const TStringList& tokens, const QString& token, int startIdx);
