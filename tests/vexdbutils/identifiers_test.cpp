/*
 * Checks, without a database, the conversion of names between their SQL and catalogue forms and
 * the column definitions that FieldTypeDDL writes. QuoteName and UnquoteName are tested apart and
 * then as a pair. For FieldTypeDDL, Column supplies a plain INTEGER and the cases override just
 * the members they are about. Errors and trace messages are caught as text and compared whole.
 */
#include "data/vexdbutils.h"
#include "tests/base/printers.h"
#include "tests/base/utils_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct QuoteCase {
    const char* name;
    // When true, a name with lower-case letters is quoted to keep its case: Cliente becomes
    // "Cliente". When false it is upper-cased: cliente becomes CLIENTE.
    bool upperCaseOnly;
    const char* expected;
};

TEST(QuoteName, WritesPlainNamesUpperCasedAndQuotesTheRest) {
    // Surrounding blanks are dropped, and a blank name gives an empty result. A name already in
    // quotes passes unchanged if it is one identifier; "x", "y" has single quotes marks inside, so
    // it is wrapped again with its quotes doubled. A digit may not start a plain name, but $ and _
    // may. The escape \xB1 ends before the o because o is no hex digit; a letter from a to f would
    // join it.
    const QuoteCase cases[] = {
        {"CLIENTE", true, "CLIENTE"},
        {"Cliente", true, "\"Cliente\""},
        {"cliente", false, "CLIENTE"},
        {"1ABC", false, "\"1ABC\""},
        {"Mi Tabla", false, "\"Mi Tabla\""},
        {"A\xC3\xB1o", false, "\"A\xC3\xB1o\""}, // only ASCII letters are letters
        {"  $X_1 ", true, "$X_1"},
        {" _A", true, "_A"},
        {"\"Mi Tabla\"", true, "\"Mi Tabla\""},
        {"a\"b", false, "\"a\"\"b\""},
        {"\"x\", \"y\"", false, "\"\"\"x\"\", \"\"y\"\"\""}, // never a list of names
        {"T;drop", false, "\"T;drop\""},
        {"", false, ""},
        {"   ", true, ""},
    };
    for (const QuoteCase& c : cases)
        EXPECT_EQ(QuoteName(QString::fromUtf8(c.name), c.upperCaseOnly),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST(UnquoteName, GivesTheNameAsTheCatalogueStoresIt) {
    // A quoted name loses its outer quotes, has doubled quotes halved and keeps its case; other
    // text is trimmed and upper-cased.
    const std::pair<const char*, const char*> cases[] = {
        {"\"a\"\"b\"", "a\"b"},
        {" cliente ", "CLIENTE"},
        {"\"Mi Tabla\"", "Mi Tabla"},
        {"\"a\"b\"", "\"A\"B\""}, // not a quoted identifier: a name to upper-case
        {"", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(UnquoteName(QString::fromUtf8(name)), QString::fromUtf8(expected)) << name;
}

TEST(QuoteName, UnquoteGivesBackWhatQuoteWrapped) {
    // These names need quotes, so the pair restores them exactly. A name already quoted would not
    // come back: QuoteName leaves "Mi Tabla" alone and UnquoteName then strips its quotes.
    for (const char* name : {"Mi Tabla", "a\"b", "\"x\", \"y\"", "A\xC3\xB1o"}) {
        const QString text = QString::fromUtf8(name);
        EXPECT_EQ(UnquoteName(QuoteName(text, true)), text) << name;
    }
}

// The catalogue's description of a column, with the defaults of a plain one.
struct Column {
    // The cases use designated initializers, which must follow the declaration order of these
    // members.
    int type = 8;
    int subType = 0;
    int length = 4;
    int precision = 0;
    int scale = 0;
    QList<int> dimensions{};
    int segmentLength = 0;
    QString characterSet{};
    QString collation{};
    QString validation{};
    QString computed{};
    QString defaultSource{};
    bool notNull = false;

    QString DDL() const {
        return FieldTypeDDL(type, subType, length, precision, scale, dimensions, segmentLength,
                            characterSet, collation, validation, computed, defaultSource, notNull);
    }
};

TEST(FieldTypeDDL, WritesEachTypeWithItsClauses) {
    struct Case {
        const char* label;
        Column column;
        const char* expected;
    };
    // The clauses come in a fixed order: type, dimensions, character set, default, not null,
    // check, collation. Scale is stored negative, so -2 is written as 2 in NUMERIC(9,2). A
    // computed source replaces the type and drops default and not null, and gets COMPUTED BY only
    // when it lacks those words.
    const Case cases[] = {
        {"smallint", {.type = 7}, "SMALLINT"},
        {"integer", {}, "INTEGER"},
        {"bigint", {.type = 16}, "BIGINT"},
        {"numeric", {.subType = 1, .precision = 9, .scale = -2}, "NUMERIC(9,2)"},
        {"decimal", {.subType = 2, .precision = 9, .scale = -2}, "DECIMAL(9,2)"},
        {"numeric on bigint",
         {.type = 16, .subType = 1, .precision = 18, .scale = -4},
         "NUMERIC(18,4)"},
        {"float", {.type = 10}, "FLOAT"},
        {"double", {.type = 27}, "DOUBLE PRECISION"},
        {"date", {.type = 12}, "DATE"},
        {"time", {.type = 13}, "TIME"},
        {"timestamp", {.type = 35}, "TIMESTAMP"},
        {"boolean", {.type = 23}, "BOOLEAN"},
        {"varchar with set, not null and collation",
         {.type = 37,
          .length = 20,
          .characterSet = "ISO8859_1",
          .collation = "ES_ES_CI_AI",
          .notNull = true},
         "VARCHAR(20) CHARACTER SET ISO8859_1 NOT NULL COLLATE ES_ES_CI_AI"},
        {"default before not null, check and collation",
         {.type = 37,
          .length = 20,
          .characterSet = "ISO8859_1",
          .collation = "ES_ES_CI_AI",
          .validation = "CHECK (VALUE <> '')",
          .defaultSource = "DEFAULT 'a'",
          .notNull = true},
         "VARCHAR(20) CHARACTER SET ISO8859_1 DEFAULT 'a' NOT NULL CHECK (VALUE <> '') "
         "COLLATE ES_ES_CI_AI"},
        {"char keeps the set's case",
         {.type = 14, .length = 10, .characterSet = " utf8 "},
         "CHAR(10) CHARACTER SET utf8"},
        {"none in any case is no set",
         {.type = 37, .length = 5, .characterSet = "none", .collation = "None"},
         "VARCHAR(5)"},
        {"empty collation adds nothing",
         {.type = 14, .length = 3, .characterSet = "WIN1252"},
         "CHAR(3) CHARACTER SET WIN1252"},
        {"text blob",
         {.type = 261, .subType = 1, .segmentLength = 80, .characterSet = "NONE"},
         "BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {"user blob sub-type", {.type = 261, .subType = -3}, "BLOB SUB_TYPE -3"},
        {"blob never takes dimensions", {.type = 261, .dimensions = {1, 10}}, "BLOB SUB_TYPE 0"},
        {"one dimension", {.dimensions = {1, 10}}, "INTEGER [1:10]"},
        {"odd last bound ignored", {.dimensions = {1, 10, 7}}, "INTEGER [1:10]"},
        {"two dimensions before the set",
         {.type = 14, .length = 5, .dimensions = {0, 3, 1, 2}, .characterSet = "WIN1252"},
         "CHAR(5) [0:3,1:2] CHARACTER SET WIN1252"},
        {"computed source alone",
         {.computed = "(ENTERO * 2)", .defaultSource = "DEFAULT 1", .notNull = true},
         "COMPUTED BY (ENTERO * 2)"},
        {"computed source with its keywords", {.computed = "computed by (A)"}, "computed by (A)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.column.DDL(), QString::fromUtf8(c.expected)) << c.label;
}

TEST(FieldTypeDDL, RefusesTypesWithoutADefinition) {
    struct Case {
        int type;
        int subType;
        const char* message;
    };
    // The numbers in a message are type, sub-type, length, precision and scale; 4 is the default
    // length of Column, and 9 and -2 are set in the loop.
    const Case cases[] = {
        {8, 3, "UNKNOWN_FIELD_TYPE (8,3,4,9,-2)"},
        {7, -1, "UNKNOWN_FIELD_TYPE (7,-1,4,9,-2)"},
        {9, 0, "QUAD_NOT_SUPPORTED"},
        {11, 0, "DFLOAT_NOT_SUPPORTED"},
        {40, 0, "CSTRING_NOT_SUPPORTED"},
        {15, 0, "Tipo de campo desconocido (15,0,4,9,-2)"},
        {5, 2, "Tipo de campo desconocido (5,2,4,9,-2)"},
        {24, 0, "Tipo de campo desconocido (24,0,4,9,-2)"},
    };
    TraceCapture trace;
    for (const Case& c : cases) {
        const Column column{.type = c.type, .subType = c.subType, .precision = 9, .scale = -2};
        EXPECT_EQ(ErrorOf([&] { column.DDL(); }), QString::fromUtf8(c.message)) << c.type;
    }
    // A crafted catalogue row: a scale no exact numeric can have.
    for (const int scale : {INT_MIN, -19, 19}) {
        // INT_MIN cannot be negated in an int, so it must be refused before the sign is turned;
        // -19 exceeds the precision of 18, and 19 is positive.
        const Column column{.type = 16, .subType = 1, .precision = 18, .scale = scale};
        EXPECT_EQ(ErrorOf([&] { column.DDL(); }),
                  QString::fromUtf8("Escala de campo no válida (16,1,4,18,%1)").arg(scale));
    }
    // A scale as deep as the precision is still accepted.
    EXPECT_EQ((Column{.type = 16, .subType = 2, .precision = 18, .scale = -18}.DDL()),
              QStringLiteral("DECIMAL(18,18)"));
    EXPECT_EQ(trace.Messages(), QStringList());
}

TEST(FieldTypeDDL, BlobSubTypeAboveOneBecomesZeroWithOneWarning) {
    // Capture has to start before DDL is called. Sub-types 1 and -3 keep their number in the table
    // above; 5 does not.
    TraceCapture trace(tlWarning);
    const Column column{.type = 261, .subType = 5, .segmentLength = 80};
    EXPECT_EQ(column.DDL(), QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 80"));
    EXPECT_EQ(trace.Messages(),
              QStringList{QStringLiteral("Changed subtype for blob from 5 to 0.")});
}

} // namespace
