/*
 * Turns the text of a SELECT statement into token codes, one for each call of yylex, and looks
 * words up in a hashed keyword table. ReadLine stores a line reversed in lineBuffer_, NextChar
 * pops characters from its back into text_, the Scan methods read on until the match is decided,
 * and GiveBack returns the surplus. A scan result of -1 makes yylex go on with the next character.
 * Token values and keyword look-ups go through the host, so Attach must come before the first
 * yylex.
 */
#include "data/parserselect/selectlexer.h"

#include "base/asciicase.h"
#include "base/exception.h"

namespace {

[[noreturn]] void LexError(const QString& condition) {
    throw Exception(QStringLiteral("LexLib: ") + condition);
}

constexpr char16_t kNewline = u'\n';
constexpr char16_t kEndOfInput = 0;

constexpr bool IsLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
constexpr bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
constexpr bool IsWordChar(char16_t c) {
    return IsLetter(c) || IsDigit(c) || c == u'_' || c == u'$';
}

} // namespace

const QStringList& SelectKeywordTable() {
    // Both macros take the keyword's own name, so a renamed entry such as DECIMAL keeps its text
    // here while its code is KW_DECIMAL_TYPE. The order must stay that of the enum, since
    // ScanIdentifier computes codes from positions.
    static const QStringList table = {
#define VEX_SELECT_KEYWORD_TEXT(name) QStringLiteral(#name),
#define VEX_SELECT_KEYWORD_RENAMED_TEXT(name, code) QStringLiteral(#name),
        VEX_SELECT_KEYWORDS(VEX_SELECT_KEYWORD_TEXT, VEX_SELECT_KEYWORD_RENAMED_TEXT)
#undef VEX_SELECT_KEYWORD_TEXT
#undef VEX_SELECT_KEYWORD_RENAMED_TEXT
    };
    return table;
}

TSelectKeywords::TSelectKeywords(const QStringList& keywords) {
    // A power of two lets a mask stand in for the modulo, and at least three slots a keyword leave
    // free ones that end every probe. The 185 keywords of the table need 555 slots and get 1024.
    size_t size = 16;
    while (size < static_cast<size_t>(keywords.size()) * 3)
        size *= 2;
    slots_.assign(size, 0);
    for (const QString& keyword : keywords) {
        const QString upper = UpperCaseAscii(keyword);
        if (IndexOf(upper) >= 0)
            continue;
        size_t slot = Hash(upper) & (size - 1);
        while (slots_[slot] != 0)
            slot = (slot + 1) & (size - 1);
        keywords_.append(upper);
        slots_[slot] = static_cast<int>(keywords_.size());
    }
}

// FNV-1a over the upper-cased characters.
quint32 TSelectKeywords::Hash(QStringView word) {
    quint32 hash = 2166136261u;
    for (const QChar c : word) {
        hash ^= UpperAscii(c.unicode());
        hash *= 16777619u;
    }
    return hash;
}

bool TSelectKeywords::SameWord(QStringView word, const QString& upperKeyword) {
    if (word.size() != upperKeyword.size())
        return false;
    for (qsizetype i = 0; i < word.size(); ++i)
        if (UpperAscii(word[i].unicode()) != upperKeyword[i].unicode())
            return false;
    return true;
}

int TSelectKeywords::IndexOf(QStringView word) const {
    if (slots_.empty())
        return -1;
    const size_t mask = slots_.size() - 1;
    // A word sits at its hash slot or in the run of used slots after it, so the first free slot
    // proves it absent.
    for (size_t slot = Hash(word) & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
        const int position = slots_[slot] - 1;
        if (SameWord(word, keywords_[position]))
            return position;
    }
    return -1;
}

TSelectLexer::TSelectLexer(TSelectParserUserData* userData) : TLexerParserBase(userData) {
    lineBuffer_.reserve(kMaxChars);
}

void TSelectLexer::Attach(TSelectLexerHost* host, const QString& sql) {
    host_ = host;
    input_ = sql;
    position_ = 0;
    Reset();
}

// Leaves position_ alone: after the end of input it still points past the text, so yylex keeps
// returning 0.
void TSelectLexer::Reset() {
    lineBuffer_.clear();
    length_ = 0;
    comment_ = false;
}

// One line of the input into the buffer, followed by a newline; at the end of the input
// (or at a NUL character, which ends it) nothing is left to read.
void TSelectLexer::ReadLine() {
    const qsizetype size = input_.size();
    if (position_ >= size)
        return;
    qsizetype end = input_.indexOf(QChar(kNewline), position_);
    if (end < 0)
        end = size;
    const QStringView line = QStringView(input_).mid(position_, end - position_);
    const qsizetype kept = line.size() - line.count(QChar(u'\r'));
    if (kept >= kMaxChars)
        LexError(QStringLiteral("input string exceeds max_chars (%1)").arg(kMaxChars));
    const qsizetype nul = line.indexOf(QChar(kEndOfInput));
    position_ = nul >= 0 ? size : end + 1;
    // Pushed first because the buffer is read from its back: the line "AB" is stored as newline,
    // B, A.
    if (nul < 0)
        lineBuffer_.push_back(kNewline);
    for (qsizetype i = (nul >= 0 ? nul : line.size() - 1); i >= 0; --i)
        if (line[i] != u'\r')
            lineBuffer_.push_back(line[i].unicode());
}

char16_t TSelectLexer::NextChar() {
    if (lineBuffer_.empty())
        ReadLine();
    char16_t c = kEndOfInput;
    if (!lineBuffer_.empty()) {
        c = lineBuffer_.back();
        lineBuffer_.pop_back();
    }
    if (length_ >= kMaxText)
        LexError(QStringLiteral("yytext overflow"));
    // The end-of-input zero is stored too, so it counts in length_ and GiveBack can return it like
    // other characters.
    text_[static_cast<size_t>(length_++)] = c;
    return c;
}

// What was read beyond the match goes back to the front of the line buffer.
void TSelectLexer::GiveBack(int matchLength) {
    while (length_ > matchLength) {
        if (lineBuffer_.size() >= static_cast<size_t>(kMaxChars))
            LexError(QStringLiteral("input buffer overflow"));
        lineBuffer_.push_back(text_[static_cast<size_t>(--length_)]);
    }
}

int TSelectLexer::yylex() {
    for (;;) {
        length_ = 0;
        const char16_t c = NextChar();
        if (c == kEndOfInput) {
            // Also leaves comment mode, so an unclosed comment simply ends the input.
            Reset();
            return 0;
        }
        const int token = comment_ ? ScanComment(c) : ScanNormal(c);
        if (token >= 0)
            return token;
    }
}

// Returns the token code, or -1 for what is skipped.
int TSelectLexer::ScanNormal(char16_t c) {
    if (IsDigit(c))
        return ScanNumber();
    if (IsLetter(c))
        return ScanIdentifier();
    switch (c) {
    case u'\'':
        return ScanString();
    case u'"':
        return ScanQuoted(KW_IDENTIFIER, c);
    case u':':
        return ScanColon();
    case u'_':
        return ScanUnderscore();
    case u'=':
        return NoValue(KW_EQL);
    case u'>':
        return ScanFollower(u'=', KW_GEQ, KW_GTR);
    case u'<':
        return ScanLess();
    case u'!':
        return ScanBang();
    case u'|':
        return ScanFollower(u'|', KW_CONCATENATE, u'|');
    case u'/':
        return ScanSlash();
    case u' ':
    case u'\t':
    case u'\r':
    case kNewline:
        return -1;
    default:
        // Codes from 256 up belong to the named tokens, so characters beyond Latin-1 share 255.
        return c <= 255 ? c : 255;
    }
}

// Handles one step of the comment a call, and yylex restarts text_ each time, so a long comment
// does not fill it.
int TSelectLexer::ScanComment(char16_t c) {
    if (c == u'*') {
        if (NextChar() == u'/') {
            comment_ = false;
            return -1;
        }
        GiveBack(1);
    }
    return -1;
}

// Digits, then an optional fraction and an optional exponent: the longest form read.
int TSelectLexer::ScanNumber() {
    // token and matched hold the longest complete number so far. "1.5E3" ends as KW_DECIMAL with 5
    // characters; "12E+" gets no digit after the sign, so it falls back to KW_INTEGER with 2, and
    // E and + are scanned again.
    int token = KW_INTEGER;
    int matched = length_;
    char16_t c = NextChar();
    const auto digits = [&](int kind) {
        while (IsDigit(c)) {
            token = kind;
            matched = length_;
            c = NextChar();
        }
    };
    digits(KW_INTEGER);
    if (c == u'.') {
        c = NextChar();
        // The point needs a digit after it; returning here also keeps "1.E5" from being read as an
        // exponent form.
        if (!IsDigit(c)) {
            GiveBack(matched);
            return NoValue(token);
        }
        digits(KW_DECIMAL);
    }
    if (c == u'E' || c == u'e') {
        c = NextChar();
        if (c == u'+' || c == u'-')
            c = NextChar();
        digits(KW_DECIMAL);
    }
    GiveBack(matched);
    return NoValue(token);
}

// A quoted string, two quotes standing for one. Without its closing quote the quote is
// a character of its own and the scan goes on after it.
int TSelectLexer::ScanString() {
    for (;;) {
        const char16_t c = NextChar();
        if (c == kEndOfInput) {
            GiveBack(1);
            return u'\'';
        }
        if (c == u'\'') {
            const int matched = length_;
            // Only the character after a quote tells whether it closes: in 'it''s' the second and
            // third quotes continue the string and the fourth ends it.
            if (NextChar() != u'\'') {
                GiveBack(matched);
                return NoValue(KW_STRING);
            }
        }
    }
}

// A double-quoted name, case kept. Unclosed, the opening character stands alone.
int TSelectLexer::ScanQuoted(int token, char16_t fallback) {
    // 1 after a plain quote and 2 after a colon and quote, so the value leaves out the prefix and
    // the closing quote: "Ab" gives TextBetween(1, 3).
    const int start = length_;
    for (;;) {
        const char16_t c = NextChar();
        if (c == kEndOfInput) {
            GiveBack(1);
            return fallback;
        }
        if (c == u'"')
            return WithValue(token, TextBetween(start, length_ - 1));
    }
}

// Word characters after the first one or two; returns with the match in yytext.
int TSelectLexer::ScanWord(int token) {
    while (IsWordChar(NextChar())) {
    }
    GiveBack(length_ - 1);
    return token;
}

int TSelectLexer::ScanIdentifier() {
    ScanWord(KW_IDENTIFIER);
    std::array<char16_t, kMaxText> upper;
    for (int i = 0; i < length_; ++i)
        upper[static_cast<size_t>(i)] = UpperAscii(text_[static_cast<size_t>(i)]);
    const QStringView word(upper.data(), length_);
    const int keyword = host_->KeywordIndex(word);
    // ABS at position 0 gives 257, SELECT at position 143 gives 400.
    if (keyword >= 0)
        return NoValue(KW_BEFORE_KEYWORDS + 1 + keyword);
    return WithValue(KW_IDENTIFIER, word.toString());
}

// A character that forms an operator with the one after it, or stands alone.
int TSelectLexer::ScanFollower(char16_t next, int withNext, int alone) {
    if (NextChar() == next)
        return NoValue(withNext);
    GiveBack(1);
    return alone > 255 ? NoValue(alone) : alone;
}

int TSelectLexer::ScanLess() {
    const char16_t c = NextChar();
    if (c == u'>')
        return NoValue(KW_NEQ);
    if (c == u'=')
        return NoValue(KW_LEQ);
    GiveBack(1);
    return NoValue(KW_LSS);
}

int TSelectLexer::ScanBang() {
    const char16_t c = NextChar();
    if (c == u'>')
        return NoValue(KW_NOT_GTR);
    if (c == u'<')
        return NoValue(KW_NOT_LSS);
    GiveBack(1);
    return u'!';
}

int TSelectLexer::ScanSlash() {
    if (NextChar() == u'*') {
        comment_ = true;
        return -1;
    }
    GiveBack(1);
    return u'/';
}

int TSelectLexer::ScanColon() {
    const char16_t c = NextChar();
    if (IsLetter(c)) {
        ScanWord(KW_VARIABLE);
        // The name without its colon is upper-cased, so :abc gives ABC, whereas the quoted form
        // below keeps its case.
        return WithValue(KW_VARIABLE, UpperCaseAscii(TextBetween(1, length_)));
    }
    if (c == u'"')
        return ScanQuoted(KW_VARIABLE, u':');
    GiveBack(1);
    return u':';
}

int TSelectLexer::ScanUnderscore() {
    if (IsLetter(NextChar()))
        return NoValue(ScanWord(KW_INTRODUCER));
    GiveBack(1);
    return u'_';
}

int TSelectLexer::NoValue(int token) {
    host_->SetCurrentValue(nullptr);
    return token;
}

// The host's node list owns the value; the host receives a plain pointer, valid while that list
// keeps the node.
int TSelectLexer::WithValue(int token, const QString& value) {
    host_->SetCurrentValue(NewParserObject<TParserVar>(host_->NodeList(), value));
    return token;
}

QString TSelectLexer::TextBetween(int from, int to) const {
    // QChar is a single UTF-16 unit like char16_t, and the string copies the characters, so text_
    // may be overwritten afterwards.
    return QString(reinterpret_cast<const QChar*>(text_.data() + from), to - from);
}
