#pragma once

#include "data/parserobjects.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <vector>

// The tokens of the SELECT analyser. The keyword table's order fixes the keyword codes:
// the keyword at position i has the code 257 + i, named KW_ and the keyword. R renames the
// two keywords whose name the token kinds KW_INTEGER and KW_DECIMAL already take.
// clang-format off
#define VEX_SELECT_KEYWORDS(X, R) \
    X(ABS) X(ACOS) X(ALL) X(ALTER) X(AND) X(AS) X(ASC) X(ASCII_CHAR) X(ASCII_VAL) X(ASIN) \
    X(ATAN) X(ATAN2) X(AVG) X(BETWEEN) X(BIGINT) X(BIN_AND) X(BIN_OR) X(BIN_SHL) X(BIN_SHR) \
    X(BIN_XOR) X(BIT_LENGTH) X(BLOB) X(BOTH) X(BY) X(CASE) X(CAST) X(CEIL) X(CHAR) \
    X(CHAR_LENGTH) X(CHARACTER) X(CHARACTER_LENGTH) X(COALESCE) X(COLLATE) X(COLUMN) \
    X(CONCATENATE) X(CONTAINING) X(COS) X(COSH) X(COT) X(COUNT) X(CROSS) \
    X(CURRENT_CONNECTION) X(CURRENT_DATE) X(CURRENT_ROLE) X(CURRENT_TIME) \
    X(CURRENT_TIMESTAMP) X(CURRENT_TRANSACTION) X(CURRENT_USER) X(DATE) X(DATEADD) \
    X(DATEDIFF) X(DAY) X(DB_KEY) X(DEC) R(DECIMAL, KW_DECIMAL_TYPE) X(DECODE) X(DELETING) \
    X(DESC) X(DISTINCT) X(DOUBLE) X(ELSE) X(END) X(ESCAPE) X(EXISTS) X(EXP) X(EXTRACT) \
    X(FIRST) X(FLOAT) X(FLOOR) X(FOR) X(FROM) X(FULL) X(GDSCODE) X(GEN_ID) X(GEN_UUID) \
    X(GROUP) X(HASH) X(HAVING) X(HOUR) X(IIF) X(IN) X(INDEX) X(INNER) X(INSERTING) X(INT) \
    R(INTEGER, KW_INTEGER_TYPE) X(IS) X(JOIN) X(LAST) X(LEADING) X(LEFT) X(LIKE) X(LIST) \
    X(LN) X(LOCK) X(LOG) X(LOG10) X(LONG) X(LOWER) X(LPAD) X(MAX) X(MAXVALUE) X(MERGE) \
    X(MILLISECOND) X(MIN) X(MINUTE) X(MINVALUE) X(MOD) X(MONTH) X(NATIONAL) X(NATURAL) \
    X(NCHAR) X(NEXT) X(NOT) X(NULL) X(NULLIF) X(NULLS) X(NUMERIC) X(OCTET_LENGTH) X(OF) \
    X(ON) X(OR) X(ORDER) X(OUTER) X(OVERLAY) X(PI) X(PLACING) X(PLAN) X(POSITION) X(POWER) \
    X(PRECISION) X(RAND) X(REAL) X(RECURSIVE) X(REPLACE) X(REVERSE) X(RIGHT) X(ROUND) \
    X(ROW_COUNT) X(ROWS) X(RPAD) X(SECOND) X(SEGMENT) X(SELECT) X(SET) X(SIGN) X(SIN) \
    X(SINGULAR) X(SINH) X(SIZE) X(SKIP) X(SMALLINT) X(SORT) X(SQLCODE) X(SQRT) X(STARTING) \
    X(SUB_TYPE) X(SUBSTRING) X(SUM) X(TAN) X(TANH) X(THEN) X(TIME) X(TIMESTAMP) X(TO) \
    X(TRAILING) X(TRIM) X(TRUNC) X(TYPE) X(UNION) X(UPDATING) X(UPPER) X(USER) X(USING) \
    X(UPDATE) X(VALUE) X(VARCHAR) X(VARYING) X(WEEK) X(WEEKDAY) X(WHEN) X(WHERE) X(WITH) \
    X(YEAR) X(YEARDAY)
// clang-format on

// Token codes: 0 is the end of input, 1 to 255 a single character (its Latin-1 code),
// then the keywords in table order and the token kinds.
enum TSelectToken : int {
    KW_BEFORE_KEYWORDS = 256,
// clang-format off
#define VEX_SELECT_KEYWORD_CODE(name) KW_##name,
#define VEX_SELECT_KEYWORD_RENAMED(name, code) code,
    VEX_SELECT_KEYWORDS(VEX_SELECT_KEYWORD_CODE, VEX_SELECT_KEYWORD_RENAMED)
#undef VEX_SELECT_KEYWORD_CODE
#undef VEX_SELECT_KEYWORD_RENAMED
    // clang-format on
    KW_AFTER_KEYWORDS,
    KW_EQL = KW_AFTER_KEYWORDS, // =
    KW_NEQ,                     // <>
    KW_GTR,                     // >
    KW_LSS,                     // <
    KW_GEQ,                     // >=
    KW_LEQ,                     // <=
    KW_NOT_GTR,                 // !>
    KW_NOT_LSS,                 // !<
    KW_IDENTIFIER,
    KW_INTEGER,
    KW_DECIMAL,
    KW_INTRODUCER,
    KW_STRING,
    KW_VARIABLE,
};

static_assert(KW_ABS == 257 && KW_CONCATENATE == 291 && KW_SELECT == 400 && KW_YEARDAY == 441);
static_assert(KW_INTEGER_TYPE == 342 && KW_DECIMAL_TYPE == 311);
static_assert(KW_EQL == 442 && KW_VARIABLE == 455);

// The keyword table in code order (the parser receives it).
const QStringList& SelectKeywordTable();

// Keyword positions by name, without regard to ASCII case: an open-addressing hash table
// that looks a word up without making a string of it.
class TSelectKeywords {
public:
    explicit TSelectKeywords(const QStringList& keywords);
    // The position of the keyword (the first one of duplicates); -1 for any other word.
    int IndexOf(QStringView word) const;

private:
    static quint32 Hash(QStringView word);
    static bool SameWord(QStringView word, const QString& upperKeyword);

    QStringList keywords_;   // upper-cased
    std::vector<int> slots_; // keyword position + 1; 0 for a free slot
};

// What the lexer writes to: the parser's node list, its current token value and its
// keyword look-up.
class TSelectLexerHost {
public:
    // The list that owns the token values the lexer makes.
    virtual TParserOwnerList& NodeList() = 0;
    // The current token's value; null for tokens without one.
    virtual void SetCurrentValue(TParserBaseObject* value) = 0;
    // The keyword position of an upper-case word; -1 when it is no keyword.
    virtual int KeywordIndex(QStringView upperWord) const = 0;

protected:
    ~TSelectLexerHost() = default;
};

class TSelectParserUserData;

// The common base of the lexer and the parser: the user data (none for the lexer) and the
// one operation that runs them (the next token, or the whole parse).
class TLexerParserBase {
public:
    explicit TLexerParserBase(TSelectParserUserData* userData) : userData_(userData) {}
    virtual ~TLexerParserBase() = default;
    TLexerParserBase(const TLexerParserBase&) = delete;
    TLexerParserBase& operator=(const TLexerParserBase&) = delete;

    TSelectParserUserData* UserData() const { return userData_; }
    virtual int Execute() = 0;

protected:
    void SetUserData(TSelectParserUserData* userData) { userData_ = userData; }

private:
    TSelectParserUserData* userData_;
};

// The SELECT scanner. Lines are read up to a line feed (carriage returns dropped) and each
// is followed by one newline; the longest match wins, the rule listed first on equal
// lengths. Limits: a line holds fewer than 8192 characters and a match reads at most 255
// (the token and the character that ends it); past them it raises "LexLib: ...".
//
//   TSelectLexer lexer;
//   lexer.Attach(&host, sql);
//   while (int token = lexer.yylex()) ...
class TSelectLexer : public TLexerParserBase {
public:
    static constexpr int kMaxChars = 8192; // line buffer
    static constexpr int kMaxText = 255;   // yytext

    explicit TSelectLexer(TSelectParserUserData* userData = nullptr);

    // Takes the statement and starts it from the beginning in the normal start condition.
    void Attach(TSelectLexerHost* host, const QString& sql);
    // The next token code; 0 at the end of input, again on every later call.
    int yylex();
    int Execute() override { return yylex(); }

    // The characters read for the last match, the one that ended it included.
    QString yytext() const {
        return QString(reinterpret_cast<const QChar*>(text_.data()), length_);
    }

private:
    void Reset();
    char16_t NextChar();
    void ReadLine();
    void GiveBack(int matchLength);

    int ScanNormal(char16_t c);
    int ScanComment(char16_t c);
    int ScanNumber();
    int ScanString();
    int ScanQuoted(int token, char16_t fallback);
    int ScanWord(int token);
    int ScanIdentifier();
    int ScanFollower(char16_t next, int withNext, int alone);
    int ScanLess();
    int ScanBang();
    int ScanSlash();
    int ScanColon();
    int ScanUnderscore();

    int NoValue(int token);
    int WithValue(int token, const QString& value);
    QString TextBetween(int from, int to) const;

    TSelectLexerHost* host_ = nullptr;
    QString input_;
    qsizetype position_ = 0;
    std::vector<char16_t> lineBuffer_; // unread characters, the next one at the back
    std::array<char16_t, kMaxText> text_{};
    int length_ = 0;
    bool comment_ = false;
};
