/*
 * Checks the functions that turn column descriptions, filters and sort orders into SQL or display
 * text, by comparing the returned strings with expected ones. No database is opened: the inputs
 * are literals, and the column-name test alone builds objects, through a helper that fills a
 * descriptor list. The larger tests walk a table of cases and stream the input into the failure
 * message, so a broken row can be told from its neighbours.
 */
#include "data/vexdatasourcetext.h"
#include "data/vexibdataset/lookup.h"
#include "tests/base/printers.h"

#include <gtest/gtest.h>

namespace {

// An empty string stands for a part the column lacks; the expected names below depend on which of
// these parts are empty.
void AddColumn(TVexorFieldDescList& list, const char* output, const char* table,
               const char* correlation, const char* column) {
    auto* desc = new TVexorFieldDesc;
    desc->OutputName = QString::fromLatin1(output);
    desc->TableName = QString::fromLatin1(table);
    desc->CorrelationName = QString::fromLatin1(correlation);
    desc->ColumnName = QString::fromLatin1(column);
    list.Add(desc);
}

TEST(DataSourceTexts, InternalColumnNameIsTheColumnWhoseOutputIsTheField) {
    TVexorFieldDescList columns;
    // CODIGO comes first so that a search returning the first entry would fail. PAIS has an output
    // name unlike its column NOMBRE, which shows that the output name is the one searched, and its
    // correlation P wins over the table PAISES.
    AddColumn(columns, "CODIGO", "CLIENTES", "C", "CODIGO");
    AddColumn(columns, "PAIS", "PAISES", "P", "NOMBRE");
    AddColumn(columns, "CIUDAD", "CLIENTES", "", "CIUDAD");
    AddColumn(columns, "TOTAL", "", "", "");
    AddColumn(columns, "SUELTO", "", "", "SUELTO");
    const struct {
        const char* field;
        const char* internal;
    } cases[] = {
        {"PAIS", "P.NOMBRE"},          // found by its output name, wherever it stands
        {"pais", "P.NOMBRE"},          // field names match without regard to case
        {"CIUDAD", "CLIENTES.CIUDAD"}, // no correlation name: the table
        {"SUELTO", "SUELTO"},          // neither: the column alone
        {"TOTAL", "TOTAL"},            // an expression: the field name
        {"OTRO", "OTRO"},              // no such column
    };
    for (const auto& c : cases)
        EXPECT_EQ(InternalColumnName(columns, QString::fromLatin1(c.field)),
                  QString::fromLatin1(c.internal))
            << c.field;
}

// The operator is matched in any letter case. The percent sign becomes an asterisk whatever the
// operator is, so '50%' after a plain equals sign changes too.
TEST(DataSourceTexts, PlainFilterTextRewritesLikeAndPercent) {
    const struct {
        const char* sql;
        const char* plain;
    } cases[] = {
        {"[NOMBRE] NOT LIKE 'AB%'", "[NOMBRE] <> 'AB*'"},
        {"[NOMBRE] not like '%AB%'", "[NOMBRE] <> '*AB*'"},
        {"[NOMBRE] Like 'AB%' AND [C] LIKE 'X'", "[NOMBRE] = 'AB*' AND [C] = 'X'"},
        {"[PCT] = '50%'", "[PCT] = '50*'"},
        {"[N] = 5", "[N] = 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainFilterText(QString::fromLatin1(c.sql)), QString::fromLatin1(c.plain))
            << c.sql;
}

// One leading equals sign is dropped, and what remains must hold no operator, or the result is
// empty: "=co" gives "co", while "=a=b" gives nothing. The flag asks for upper case, which turns
// "co" into "CO".
TEST(DataSourceTexts, FilterDefaultValueTakesOnlyPlainValues) {
    const struct {
        const char* condition;
        bool codigo;
        const char* value;
    } cases[] = {
        {"=Bogota", false, "Bogota"},
        {"Bogota", false, "Bogota"},
        {"=co", true, "CO"},
        {"co", true, "CO"},
        {"A..M", false, ""},
        {"<M", false, ""},
        {">M", false, ""},
        {"<>M", false, ""},
        {"a&b", false, ""},
        {"a|b", false, ""},
        {"''", false, ""},
        {"=''", false, ""},
        {"=a=b", false, ""},
        {"?ana", false, ""}, // contains
        {"\xc2\xbf"
         "ana",
         false, ""},        // does not contain
        {"a,b", false, ""}, // alternatives
        {"a*b", false, ""}, // conjunction
        {" ana", false, ""},
        {"=A:DEF_NOTA", false, ""}, // would run as a procedure
        {"p:proc", false, ""},
    };
    // The conditions are read as UTF-8 because one starts with a two-byte character. Its literal
    // is split in two, since the "a" that follows is a hexadecimal digit and would otherwise be
    // taken into the escape.
    for (const auto& c : cases)
        EXPECT_EQ(FilterDefaultValue(QString::fromUtf8(c.condition), c.codigo),
                  QString::fromUtf8(c.value))
            << c.condition;
}

TEST(DataSourceTexts, UserOrderByJoinsColumnsWithTheirDirection) {
    EXPECT_EQ(UserOrderBy({}), QString());
    EXPECT_EQ(UserOrderBy({{QStringLiteral("NOMBRE"), false}}), QStringLiteral("NOMBRE DESC"));
    // True means ascending and adds no word. The comma has no space after it.
    EXPECT_EQ(
        UserOrderBy({{QStringLiteral("C.CODIGO"), true}, {QStringLiteral("P.NOMBRE"), false}}),
        QStringLiteral("C.CODIGO,P.NOMBRE DESC"));
}

TEST(LookupTexts, ComponentNameAndOptionsStatement) {
    EXPECT_EQ(OjearComponentName(QStringLiteral("TIPO$DOC$X")), QStringLiteral("TIPO_DOC_X"));
    // The quote is doubled because the text ends up inside an SQL string literal; the semicolon
    // passes through unchanged.
    EXPECT_EQ(OjearOptionsSelect(QStringLiteral("a;O'Brien")),
              QStringLiteral("SELECT S_SUBCADENA AS \"Opciones\" FROM "
                             "DIVIDE_CADENA_LARGA('a;O''Brien')"));
}

} // namespace
