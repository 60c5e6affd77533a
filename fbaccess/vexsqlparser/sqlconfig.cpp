/*
 * Sets up the tokenizer for Firebird SQL: which words are reserved, which are keywords, and which
 * token types a text is split into. The two word sets are built from comma-separated literals on
 * first use and then shared by all callers, while each request for a token list builds a new one
 * that the caller owns. The token types carry names, and the comment test at the end relies on one
 * of them, so the two must stay in step. The word sets and the token list do not depend on each
 * other and may be asked for in any order.
 */
#include "fbaccess/vexsqlparser/sqlconfig.h"

#include "fbaccess/vexsqlparser/tokenlist.h"

namespace {

// Firebird's reserved words, in the order the tokenizer has always been given them.
const char* const kReservedWords =
    "ADD,ADMIN,ALL,ALTER,AND,ANY,AS,AT,AVG,BEGIN,BETWEEN,BIGINT,BIT_LENGTH,BLOB,BOTH,BY,CASE,"
    "CAST,CHAR,CHAR_LENGTH,CHARACTER,CHARACTER_LENGTH,CHECK,CLOSE,COLLATE,COLUMN,COMMIT,CONNECT,"
    "CONSTRAINT,COUNT,CREATE,CROSS,CURRENT,CURRENT_CONNECTION,CURRENT_DATE,CURRENT_ROLE,"
    "CURRENT_TIME,CURRENT_TIMESTAMP,CURRENT_TRANSACTION,CURRENT_USER,CURSOR,DATE,DAY,DEC,"
    "DECIMAL,DECLARE,DEFAULT,DELETE,DELETING,DISCONNECT,DISTINCT,DOUBLE,DROP,ELSE,END,ESCAPE,"
    "EXECUTE,EXISTS,EXTERNAL,EXTRACT,FETCH,FILTER,FLOAT,FOR,FOREIGN,FROM,FULL,FUNCTION,GDSCODE,"
    "GLOBAL,GRANT,GROUP,HAVING,HOUR,IN,INDEX,INNER,INSENSITIVE,INSERT,INSERTING,INT,INTEGER,"
    "INTO,IS,JOIN,LEADING,LEFT,LIKE,LONG,LOWER,MAX,MAXIMUM_SEGMENT,MERGE,MIN,MINUTE,MONTH,"
    "NATIONAL,NATURAL,NCHAR,NO,NOT,NULL,NUMERIC,OCTET_LENGTH,OF,ON,ONLY,OPEN,OR,ORDER,OUTER,"
    "PARAMETER,PLAN,POSITION,POST_EVENT,PRECISION,PRIMARY,PROCEDURE,RDB$DB_KEY,REAL,"
    "RECORD_VERSION,RECREATE,RECURSIVE,REFERENCES,RELEASE,RETURNING_VALUES,RETURNS,REVOKE,RIGHT,"
    "ROLLBACK,ROW_COUNT,ROWS,SAVEPOINT,SECOND,SELECT,SENSITIVE,SET,SIMILAR,SMALLINT,SOME,"
    "SQLCODE,SQLSTATE,START,SUM,TABLE,THEN,TIME,TIMESTAMP,TO,TRAILING,TRIGGER,TRIM,UNION,UNIQUE,"
    "UPDATE,UPDATING,UPPER,USER,USING,VALUE,VALUES,VARCHAR,VARIABLE,VARYING,VIEW,WHEN,WHERE,"
    "WHILE,WITH,YEAR";

// Firebird's keywords (reserved or not).
const char* const kKeywords =
    "ACCENT,ACOS,ACTION,ACTIVE,ADD,ADMIN,AFTER,ALL,ALTER,ALWAYS,AND,ANY,AS,ASC,ASCENDING,"
    "ASCII_CHAR,ASCII_VAL,ASIN,AT,ATAN,ATAN2,AUTO,AUTONOMOUS,AVG,BACKUP,BEFORE,BEGIN,BETWEEN,"
    "BIGINT,BIN_AND,BIN_NOT,BIN_OR,BIN_SHL,BIN_SHR,BIN_XOR,BIT_LENGTH,BLOB,BLOCK,BOTH,BREAK,BY,"
    "CALLER,CASCADE,CASE,CAST,CEIL,CEILING,CHAR,CHAR_LENGTH,CHAR_TO_UUID,CHARACTER,"
    "CHARACTER_LENGTH,CHECK,CLOSE,COALESCE,COLLATE,COLLATION,COLUMN,COMMENT,COMMIT,COMMITTED,"
    "COMMON,COMPUTED,CONDITIONAL,CONNECT,CONSTRAINT,CONTAINING,COS,COSH,COT,COUNT,CREATE,CROSS,"
    "CSTRING,CURRENT,CURRENT_CONNECTION,CURRENT_DATE,CURRENT_ROLE,CURRENT_TIME,"
    "CURRENT_TIMESTAMP,CURRENT_TRANSACTION,CURRENT_USER,CURSOR,DATA,DATABASE,DATE,DATEADD,"
    "DATEDIFF,DAY,DEC,DECIMAL,DECLARE,DECODE,DEFAULT,DELETE,DELETING,DESC,DESCENDING,DESCRIPTOR,"
    "DIFFERENCE,DISCONNECT,DISTINCT,DO,DOMAIN,DOUBLE,DROP,ELSE,END,ENTRY_POINT,ESCAPE,EXCEPTION,"
    "EXECUTE,EXISTS,EXIT,EXP,EXTERNAL,EXTRACT,FETCH,FILE,FILTER,FIRST,FIRSTNAME,FLOAT,FLOOR,FOR,"
    "FOREIGN,FREE_IT,FROM,FULL,FUNCTION,GDSCODE,GEN_ID,GEN_UUID,GENERATED,GENERATOR,GLOBAL,"
    "GRANT,GRANTED,GROUP,HASH,HAVING,HOUR,IF,IGNORE,IIF,IN,INACTIVE,INDEX,INNER,INPUT_TYPE,"
    "INSENSITIVE,INSERT,INSERTING,INT,INTEGER,INTO,IS,ISOLATION,JOIN,KEY,LAST,LASTNAME,LEADING,"
    "LEAVE,LEFT,LENGTH,LEVEL,LIKE,LIMBO,LIST,LN,LOCK,LOG,LOG10,LONG,LOWER,LPAD,MANUAL,MAPPING,"
    "MATCHED,MATCHING,MAX,MAXIMUM_SEGMENT,MAXVALUE,MERGE,MIDDLENAME,MILLISECOND,MIN,MINUTE,"
    "MINVALUE,MOD,MODULE_NAME,MONTH,NAMES,NATIONAL,NATURAL,NCHAR,NEXT,NO,NOT,NULL,NULLIF,NULLS,"
    "NUMERIC,OCTET_LENGTH,OF,ON,ONLY,OPEN,OPTION,OR,ORDER,OS_NAME,OUTER,OUTPUT_TYPE,OVER,"
    "OVERFLOW,OVERLAY,PAD,PAGE,PAGE_SIZE,PAGES,PARAMETER,PASSWORD,PI,PLACING,PLAN,POSITION,"
    "POST_EVENT,POWER,PRECISION,PRESERVE,PRIMARY,PRIVILEGES,PROCEDURE,PROTECTED,RAND,RDB$DB_KEY,"
    "READ,REAL,RECORD_VERSION,RECREATE,RECURSIVE,REFERENCES,RELEASE,REPLACE,REQUESTS,RESERV,"
    "RESERVING,RESTART,RESTRICT,RETAIN,RETURNING,RETURNING_VALUES,RETURNS,REVERSE,REVOKE,RIGHT,"
    "ROLE,ROLLBACK,ROUND,ROW_COUNT,ROW_NUMBER,ROWS,RPAD,SAVEPOINT,SCALAR_ARRAY,SCHEMA,SECOND,"
    "SEGMENT,SELECT,SENSITIVE,SEQUENCE,SET,SHADOW,SHARED,SIGN,SIMILAR,SIN,SINGULAR,SINH,SIZE,"
    "SKIP,SMALLINT,SNAPSHOT,SOME,SORT,SOURCE,SPACE,SQLCODE,SQLSTATE,SQRT,STABILITY,START,"
    "STARTING,STARTS,STATEMENT,STATISTICS,SUB_TYPE,SUBSTRING,SUM,SUSPEND,TABLE,TAN,TANH,"
    "TEMPORARY,THEN,TIME,TIMEOUT,TIMESTAMP,TO,TRAILING,TRANSACTION,TRIGGER,TRIM,TRUNC,TWO_PHASE,"
    "TYPE,UNCOMMITTED,UNDO,UNION,UNIQUE,UPDATE,UPDATING,UPPER,USER,USING,UUID_TO_CHAR,VALUE,"
    "VALUES,VARCHAR,VARIABLE,VARYING,VIEW,WAIT,WEEK,WEEKDAY,WHEN,WHERE,WHILE,WITH,WORK,WRITE,"
    "YEAR,YEARDAY";

// Splits at every comma and trims nothing, so a space typed into a list would become part of a
// word. The lists are adjacent string literals that the compiler joins, so a line that lost its
// final comma would fuse two words: CASE and CAST would become CASECAST. Order and duplicates do
// not survive in the set.
QSet<QString> WordSet(const char* commaText) {
    const QStringList words = QString::fromLatin1(commaText).split(QLatin1Char(','));
    // Both iterators must come from the same list, hence the named variable instead of two calls
    // to split.
    return QSet<QString>(words.begin(), words.end());
}

} // namespace

// The set is built once, on the first call, and initialisation of a local static is thread-safe.
// Lookups are case-sensitive and the words are in upper case, so "select" is not found but
// "SELECT" is.
const QSet<QString>& SQLReservedWords() {
    static const QSet<QString> words = WordSet(kReservedWords);
    return words;
}

const QSet<QString>& SQLKeywords() {
    static const QSet<QString> words = WordSet(kKeywords);
    return words;
}

// TVexScanner::For recognises expressions by their exact text, and the five patterns below are
// spelled as in its table. A respelled but equivalent pattern would be left to the slower
// regular-expression engine.
std::unique_ptr<TVexTokenList> CreateSQLTokenList() {
    // The operators are separated by commas, so the comma operator itself has to stand in double
    // quotes.
    auto list = std::make_unique<TVexTokenList>(
        QStringLiteral("OP"),
        QStringLiteral("%,&,(,),*,+,\",\",-,.,:,;,<,=,>,?,[,],^,{,},||,<>,!=,~=,^=,>=,<=,!>,~>,"
                       "^>,!<,~<,^<"),
        QStringLiteral(" \t\n\r"), 0);
    // The token types take a plain pointer to their list. It stays good after the return, because
    // moving the unique_ptr does not move the list itself.
    TVexTokenList* l = list.get();
    // One type covers both comment forms: the delimiters for block comments and the pattern for
    // line comments. The line feed belongs to the match, so in "--a" followed by a line feed it is
    // four characters long.
    l->AddTokenType(std::make_unique<TVexTokenType>(l, QStringLiteral("COMMENT"),
                                                    QStringLiteral("/*"), QStringLiteral("*/"),
                                                    QString(), QStringLiteral("(?-g)--.*\\n"), 0));
    auto ident = std::make_unique<TVexSQLTokenType>(l);
    ident->SetName(QStringLiteral("IDENT"));
    ident->SetStartPattern(QStringLiteral("\""));
    ident->SetEndPattern(QStringLiteral("\""));
    // The outer quotes enclose the entry and each doubled quote inside stands for one, so nine
    // characters yield an entry of four.
    ident->SetEscapes(QStringLiteral("\"\"\"\"\"=\"\"\"")); // the one entry ""="
    // A digit, "_" or "$" is accepted only after the first letter, so RDB$DB_KEY is matched whole.
    ident->SetPattern(QStringLiteral("[a-zA-Z][a-zA-Z0-9_$]*"));
    ident->SetCharCase(1);
    // Ownership passes to the list here, so every setting has to be made before this line; ident
    // is null afterwards.
    l->AddTokenType(std::move(ident));
    // On 0x1F this pattern takes all four characters, where the NUMBER pattern would take only the
    // 0.
    l->AddTokenType(std::make_unique<TVexTokenType>(l, QStringLiteral("HNUMBER"), QString(),
                                                    QString(), QString(),
                                                    QStringLiteral("0[xX][0-9a-fA-F]+"), 1));
    // A sign directly before the number is part of the match: "-12.5" is matched as five
    // characters. "12." and ".5" match too, but a lone "." does not.
    l->AddTokenType(std::make_unique<TVexTokenType>(
        l, QStringLiteral("NUMBER"), QString(), QString(), QString(),
        QStringLiteral("[-+]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)"), 0));
    l->AddTokenType(std::make_unique<TVexTokenType>(l, QStringLiteral("STRING"),
                                                    QStringLiteral("'"), QStringLiteral("'"),
                                                    QStringLiteral("''='"), QString(), 0));
    // At least one hex digit is needed between the quotes. On x'4A' this takes five characters,
    // where the IDENT pattern would take only the x.
    l->AddTokenType(std::make_unique<TVexTokenType>(l, QStringLiteral("HSTRING"), QString(),
                                                    QString(), QString(),
                                                    QStringLiteral("[xX]'[0-9a-fA-F]+'"), 1));
    l->LevelTokens().Add(QStringLiteral("(=)"));
    return list;
}

// The token must not be null, but it may lack a type, which gives false. The name is compared
// exactly with the one given in CreateSQLTokenList, so renaming that type means changing it here
// as well.
bool IsSQLComment(const TVexToken* token) {
    return token->TokenType && token->TokenType->Name() == QLatin1String("COMMENT");
}
