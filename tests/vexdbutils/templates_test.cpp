/*
 * Checks the expansion of text templates and the conversion of a text to a variant by field type.
 * ExpandTemplate takes values from a record, from other datasets of the same form and from a list
 * of variables. It resolves IFDEF blocks, references in braces or after #, escapes and hex codes,
 * and applies width, alignment and format; a value of several lines continues in the lines below.
 * Most tests expand a short template through Expand or ExpandData and compare the whole text, with
 * decimal commas and dates that begin with the day.
 */
#include "base/datetime.h"
#include "base/stringlist.h"
#include "base/variants.h"
#include "data/vexdbutils.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// A record of the dataset PRINCIPAL beside the dataset OTRA, both owned by one form, and a
// variable list.
class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = new TRxMemoryData(&form);
        data->setObjectName(QStringLiteral("PRINCIPAL"));
        data->FieldDefs().Add(QStringLiteral("TOTAL"), ftInteger);
        data->FieldDefs().Add(QStringLiteral("IMPORTE"), ftFloat);
        data->FieldDefs().Add(QStringLiteral("CLIENTE"), ftString, 40);
        data->FieldDefs().Add(QStringLiteral("OBS"), ftMemo);
        data->FieldDefs().Add(QStringLiteral("FECHA"), ftDateTime);
        data->Open();
        data->FieldByName(QStringLiteral("CLIENTE"))->SetDisplayLabel(QStringLiteral("Cliente"));
        data->AppendRecord({150, 1234.5, QStringLiteral("ACME"),
                            QStringLiteral("alfa beta gamma delta epsilons"),
                            VarFromDateTime(EncodeDate(2026, 3, 5) + EncodeTime(9, 41, 7, 0))});

        // This dataset is not passed to ExpandTemplate. A reference such as {OTRA.NOMBRE} reaches
        // it by its object name, through the owner it shares with the main one.
        other = new TRxMemoryData(&form);
        other->setObjectName(QStringLiteral("OTRA"));
        other->FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
        other->Open();
        other->AppendRecord({QStringLiteral("Lucía")});
    }

    // Changes one field of the current record. A field accepts a value just while the dataset is
    // in an editing state, hence Edit before and Post after.
    void Set(const QString& field, const QVariant& value) {
        data->Edit();
        data->FieldByName(field)->SetValue(value);
        data->Post();
    }

    // Without a dataset the names are looked up in the variables alone; ExpandData adds the
    // record.
    QString Expand(const QString& templ, TDataSet* ds = nullptr) {
        QString out;
        ExpandTemplate(templ, ds, &variables, out);
        return out;
    }
    QString ExpandData(const QString& templ) { return Expand(templ, data); }

    QObject form;
    TRxMemoryData* data = nullptr;
    TRxMemoryData* other = nullptr;
    TStringList variables;
};

TEST_F(TemplateTest, ConditionsOnFieldsAndVariables) {
    const QString big = QStringLiteral("{IFDEF TOTAL>100}big{ELSE}small{ENDIF}");
    EXPECT_EQ(ExpandData(big), QStringLiteral("big"));
    Set(QStringLiteral("TOTAL"), 99);
    EXPECT_EQ(ExpandData(big), QStringLiteral("small"));
    // A null fails the comparison, so the ELSE part is taken just as it is for 99.
    Set(QStringLiteral("TOTAL"), Null());
    EXPECT_EQ(ExpandData(big), QStringLiteral("small"));

    const QString client = QStringLiteral("<{IFDEF CLIENTE}x{ENDIF}>");
    EXPECT_EQ(ExpandData(client), QStringLiteral("<x>"));
    Set(QStringLiteral("CLIENTE"), Null());
    EXPECT_EQ(ExpandData(client), QStringLiteral("<>"));

    // The name is now unknown, as there is neither a dataset nor a variable. That counts as false
    // and is no error.
    EXPECT_EQ(Expand(client), QStringLiteral("<>"));
    variables.SetValues(QStringLiteral("CLIENTE"), QStringLiteral("ACME"));
    EXPECT_EQ(Expand(client), QStringLiteral("<x>"));
    // The quotes mark a text and are not part of it, so this variable exists but is empty, and the
    // condition fails.
    variables.SetValues(QStringLiteral("CLIENTE"), QStringLiteral("''"));
    EXPECT_EQ(Expand(client), QStringLiteral("<>"));
}

TEST_F(TemplateTest, OperatorsAreTriedInTheirOrder) {
    // The longer operators have to be recognised before their parts: "TOTAL<>150" split at "<"
    // would compare TOTAL with ">150". Two edge cases are kept as well: "TOTAL=" with nothing on
    // its right holds for 150, and a condition on an unknown name does not.
    struct Case {
        const char* condition;
        bool holds;
    };
    // TOTAL is 150.
    const Case cases[] = {{"TOTAL<>150", false}, {"TOTAL <> 151", true}, {"total>=150", true},
                          {"TOTAL<=149", false}, {"TOTAL>150", false},   {"TOTAL<151", true},
                          {"TOTAL=150", true},   {"TOTAL=", true},       {"NADA=1", false}};
    for (const Case& c : cases) {
        // The keywords are in lower case here and in capitals elsewhere; both must work, as must
        // "total" for TOTAL.
        const QString templ = QStringLiteral("{ifdef %1}T{else}F{endif}").arg(c.condition);
        EXPECT_EQ(ExpandData(templ), c.holds ? QStringLiteral("T") : QStringLiteral("F"))
            << c.condition;
    }
    // The quotes are taken off before comparing, so 'B' equals the bare B of the condition.
    variables.SetValues(QStringLiteral("SERIE"), QStringLiteral("'B'"));
    EXPECT_EQ(Expand(QStringLiteral("{IFDEF SERIE=B}b{ELSE}?{ENDIF}")), QStringLiteral("b"));
}

TEST_F(TemplateTest, BlocksNestAndAMissingEndifEmptiesTheRest) {
    const QString nested = QStringLiteral("{IFDEF A}1{IFDEF B}2{ELSE}3{ENDIF}4{ENDIF}5");
    variables.SetValues(QStringLiteral("A"), QStringLiteral("1"));
    // B is not set, so the inner block gives 3, and its ELSE does not end the outer one: 1, 3, 4
    // and then 5.
    EXPECT_EQ(Expand(nested), QStringLiteral("1345"));
    variables.SetValues(QStringLiteral("B"), QStringLiteral("1"));
    EXPECT_EQ(Expand(nested), QStringLiteral("1245"));
    EXPECT_EQ(Expand(QStringLiteral("a{IFDEF A}b{ENDIF}c{IFDEF Z}d{ELSE}e{ENDIF}f")),
              QStringLiteral("abcef"));
    // An open block runs to the end of the template without an error. With A set, the part after
    // ELSE is dropped and "ab" remains; with Z unset, that part is used and gives "ac".
    EXPECT_EQ(Expand(QStringLiteral("a{IFDEF A}b{ELSE}c")), QStringLiteral("ab"));
    EXPECT_EQ(Expand(QStringLiteral("a{IFDEF Z}b{ELSE}c")), QStringLiteral("ac"));
}

TEST_F(TemplateTest, ReferencesEscapesAndHexCodes) {
    EXPECT_EQ(ExpandData(QStringLiteral("\\{CLIENTE} \\#TOTAL")),
              QStringLiteral("{CLIENTE} #TOTAL"));
    // A # with no name behind it disappears, while the blank after it stays.
    EXPECT_EQ(ExpandData(QStringLiteral("a# b")), QStringLiteral("a b"));
    // Each pair of digits is one byte of the Windows-1252 code page, where 80 is the euro sign;
    // one pair of braces may hold several bytes.
    EXPECT_EQ(ExpandData(QStringLiteral("{$41}{$0D0A}{$80}")), QString::fromUtf8("A\r\n€"));
    EXPECT_EQ(ExpandData(QStringLiteral("[{cliente}|{Cliente}|#CLIENTE {OTRA.NOMBRE}]")),
              QString::fromUtf8("[ACME|ACME|ACME Lucía]"));
    // An unknown dataset or name is an empty value and no error, but it still fills its width: |3
    // adds three blanks to the 150. Without a width it leaves nothing.
    EXPECT_EQ(ExpandData(QStringLiteral("[{PRINCIPAL.TOTAL}{NINGUNA.NOMBRE|3}]")),
              QStringLiteral("[150   ]"));
    EXPECT_EQ(ExpandData(QStringLiteral("[{NADA|5}][#NADA|S3][{NADA}]")),
              QStringLiteral("[     ][   ][]"));
}

TEST_F(TemplateTest, AlignmentWidthAndFormats) {
    struct Case {
        const char* templ;
        const char* expected;
    };
    // In braces the parts are name, alignment with width, and format. A width also cuts, so |2
    // leaves "AC" of ACME. The comma and the point of a format stand for the thousands and decimal
    // signs, so #,##0.00 prints 1.234,50.
    const Case cases[] = {
        {"[#IMPORTE|D10]", "[   1234,50]"},
        {"[#IMPORTE|E10]", "[  1234,500]"},
        {"[#TOTAL|I5]", "[  150]"},
        {"[#IMPORTE|D]", "[1234,50]"},
        {"[{IMPORTE|R10|#,##0.00}]", "[  1.234,50]"},
        {"[{CLIENTE|L6}][{CLIENTE|R6}][{CLIENTE|2}]", "[ACME  ][  ACME][AC]"},
        {"[{CLIENTE||<%s>}]", "[<ACME>]"},
        {"[{FECHA||hh:mm}][#FECHA|T16][#FECHA|T]", "[09:41][05/03/2026 09:41][05/03/2026]"},
        {"[{FECHA|L12|dd/mm/yy}]", "[05/03/26    ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandData(QString::fromUtf8(c.templ)), QString::fromUtf8(c.expected)) << c.templ;
    // An empty value is padded like any other, so the columns of a layout hold.
    Set(QStringLiteral("CLIENTE"), Null());
    EXPECT_EQ(ExpandData(QStringLiteral("[{CLIENTE|R4}]")), QStringLiteral("[    ]"));
}

TEST_F(TemplateTest, VariablesKeepTheirText) {
    // The commas and points of a company name must not lead to its being read as a number, unlike
    // the 1234.5 of the next variable, which is printed with a decimal comma and accepts a numeric
    // format. Quotes keep 0042 a text with its leading zeros.
    variables.SetValues(QStringLiteral("EMPRESA"),
                        QString::fromUtf8("Cañas y Tapas de Málaga, S.L."));
    variables.SetValues(QStringLiteral("PRECIO"), QStringLiteral("1234.5"));
    variables.SetValues(QStringLiteral("CANTIDAD"), QStringLiteral("42"));
    variables.SetValues(QStringLiteral("CODIGO"), QStringLiteral("'0042'"));
    EXPECT_EQ(Expand(QStringLiteral("{empresa} - #EMPRESA")),
              QString::fromUtf8("Cañas y Tapas de Málaga, S.L. - Cañas y Tapas de Málaga, S.L."));
    EXPECT_EQ(Expand(QStringLiteral("{PRECIO} {PRECIO||0.00} #CANTIDAD|I4 {CODIGO}")),
              QStringLiteral("1234,5 1234,50   42 0042"));
}

TEST_F(TemplateTest, WrappedValuesContinueAtTheirColumn) {
    // At width 10 the text splits after "beta", and "gamma delta" with its 11 characters does not
    // fit either. The carried lines start at column 5, under the value, and are padded to 10. What
    // follows the value, here "!", stays on the first line, and "Fin" comes after the last carried
    // one.
    EXPECT_EQ(ExpandData(QStringLiteral("Obs: {OBS|<10}!\r\nFin")),
              QStringLiteral("Obs: alfa beta !\r\n"
                             "     gamma     \r\n"
                             "     delta     \r\n"
                             "     epsilons  \r\n"
                             "Fin"));
    // The column is counted from the start of its own line, so the two lines above have no effect
    // and the indent is 2.
    EXPECT_EQ(ExpandData(QStringLiteral("a\r\nb\r\nxx{OBS|<10}")),
              QStringLiteral("a\r\nb\r\nxxalfa beta \r\n"
                             "  gamma     \r\n"
                             "  delta     \r\n"
                             "  epsilons  "));
    // A written continuation line leads the first carried line.
    EXPECT_EQ(ExpandData(QStringLiteral("Cab\\\r\n>>\r\nObs: {OBS|<10}\r\nFin")),
              QStringLiteral("Cab\r\nObs: alfa beta \r\n"
                             ">>   gamma     \r\n"
                             "     delta     \r\n"
                             "     epsilons  \r\n"
                             "Fin"));
    // A value with line breaks of its own carries over in the same way without a wrap width, here
    // under column 2.
    Set(QStringLiteral("OBS"), QStringLiteral("linea uno\r\nlinea dos"));
    EXPECT_EQ(ExpandData(QStringLiteral("- #OBS\r\n")),
              QStringLiteral("- linea uno\r\n  linea dos\r\n"));
}

TEST_F(TemplateTest, WrapCutsAtABlankFromHalfTheWidth) {
    const struct {
        const char* text;
        // Every piece is padded to 10. "cinco seis" fills the width exactly and stays whole, while
        // the hard cut takes the first ten characters, "abc defghi", and leaves "jkl".
        const char* expected;
    } cases[] = {
        // The blank at position 5 of 10 is a cut point.
        {"tres cuatro", "tres      \r\ncuatro    "},
        {"uno dos tres cuatro cinco seis", "uno dos   \r\ntres      \r\ncuatro    \r\ncinco seis"},
        // At position 4 it lies before half the width: a hard cut.
        {"abc defghijkl", "abc defghi\r\njkl       "},
    };
    for (const auto& c : cases) {
        Set(QStringLiteral("OBS"), QString::fromUtf8(c.text));
        EXPECT_EQ(ExpandData(QStringLiteral("{OBS|<10}")), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST_F(TemplateTest, ALongTextAtWidthOneNeedsNoDeepStack) {
    // One character per line makes 100000 lines, so a wrap that called itself for each line would
    // need a stack that deep.
    const int length = 100000;
    Set(QStringLiteral("OBS"), QString(length, QLatin1Char('x')));
    const QString out = ExpandData(QStringLiteral("{OBS|<1}"));
    // The characters plus a CR LF between neighbours: 100000 + 2 * 99999 = 299998. There is no
    // indent, because the value starts at column 0.
    EXPECT_EQ(out.size(), length + 2 * (length - 1));
    EXPECT_EQ(out.count(QStringLiteral("x\r\n")), length - 1);
    EXPECT_TRUE(out.endsWith(QStringLiteral("\r\nx")));
}

TEST_F(TemplateTest, Errors) {
    const QString hex = QString::fromUtf8("La cadena HEX \"%1\" está mal formada.");
    // Digits go in pairs, so a single one is as wrong as a letter beyond F. The message quotes
    // them without the $.
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("{$4}")); }), hex.arg(QStringLiteral("4")));
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("{$G1}")); }), hex.arg(QStringLiteral("G1")));
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("{IFDEF TOTAL")); }),
              QStringLiteral("Falta '}' en un IFDEF de la plantilla"));
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("a {TOTAL")); }),
              QString::fromUtf8("Falta '}' en la definición de una variable de la plantilla."));
    // The message shows the whole reference, width included, so that it can be found in the
    // template.
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("{TOTAL|L1a}")); }),
              QString::fromUtf8("La longitud no es numérica en la variable TOTAL|L1a."));
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("#TOTAL|Dx")); }),
              QString::fromUtf8("La longitud no es numérica en la variable TOTAL|Dx."));
    // Such a width would pad or build a format of gigabytes.
    const struct {
        const char* templ;
        const char* error;
    } huge[] = {
        {"{CLIENTE|L2000000000}",
         "La longitud 2000000000 de la variable CLIENTE|L2000000000 supera el máximo de 10000."},
        {"{IMPORTE|R1166666666|0_.00}", "La longitud 1166666666 de la variable "
                                        "IMPORTE|R1166666666|0_.00 supera el máximo de 10000."},
        {"#TOTAL|I2000000000",
         "La longitud 2000000000 de la variable TOTAL|I2000000000 supera el máximo de 10000."},
    };
    for (const auto& c : huge)
        EXPECT_EQ(ErrorOf([&] { ExpandData(QString::fromUtf8(c.templ)); }),
                  QString::fromUtf8(c.error));
    // The limit itself is accepted: 10000 works, and the ACME in it is padded to the full width.
    EXPECT_EQ(ExpandData(QStringLiteral("{CLIENTE|L10000}")).size(), 10000);
    // %d wants an integer and CLIENTE holds a text. The message shows the format in capitals.
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("{CLIENTE||%d}")); }),
              QStringLiteral("Error al aplicar el formato '%D'."));
    // The written line's reference takes the one carried value; the wrapped one finds none.
    EXPECT_EQ(ErrorOf([&] { ExpandData(QStringLiteral("Cab\\\r\n{OTRO}\r\n{OBS|<10}\r\n")); }),
              QString::fromUtf8("No existe ningún valor para el parámetro OBS de la línea de "
                                "continuación \"{OTRO}{OBS|<10}\"."));
    QString out = QStringLiteral("antes");
    EXPECT_NE(ErrorOf([&] { ExpandTemplate(QStringLiteral("{$4}"), data, nullptr, out); }),
              QStringLiteral("<no error>"));
    // An error leaves the caller's text as it was, with no half expanded result in it.
    EXPECT_EQ(out, QStringLiteral("antes"));
}

TEST(FieldTextToVariant, ConvertsByFieldType) {
    struct Case {
        const char* text;
        TFieldType type;
        // The 64-bit types get a qint64, as 9000000000 would not fit an int. Decimals are read
        // with a point or a comma, and dates begin with the day, so 05/03/2026 is the fifth of
        // March.
        QVariant expected;
    };
    const Case cases[] = {
        {"abc", ftString, QStringLiteral("abc")},
        {"  x ", ftFixedChar, QStringLiteral("  x ")},
        {"texto", ftMemo, QStringLiteral("texto")},
        {"-12", ftSmallint, -12},
        {"7", ftInteger, 7},
        {"1", ftBoolean, 1},
        {"9000000000", ftLargeint, qint64(9000000000)},
        {"15", ftAutoInc, qint64(15)},
        {"1.5", ftFloat, 1.5},
        {"2,25", ftBCD, 2.25},
        {"05/03/2026", ftDate, VarFromDateTime(EncodeDate(2026, 3, 5))},
        {"05/03/2026 09:41", ftDateTime,
         VarFromDateTime(EncodeDate(2026, 3, 5) + EncodeTime(9, 41, 0, 0))},
    };
    for (const Case& c : cases) {
        const QVariant v = FieldTextToVariant(QString::fromUtf8(c.text), c.type);
        EXPECT_TRUE(VarSameValue(v, c.expected)) << c.text;
        // A comparison by value could let the text "7" pass for the number 7, so it is checked
        // separately whether the result is a string.
        EXPECT_EQ(VarIsStr(v), VarIsStr(c.expected)) << c.text;
    }
    // A type with no conversion raises an error that names it. A text that does not suit a
    // supported type fails with the message of the number conversion instead.
    EXPECT_EQ(ErrorOf([] { FieldTextToVariant(QStringLiteral("x"), ftADT); }),
              QStringLiteral("No se puede convertir el tipo ftADT"));
    EXPECT_EQ(ErrorOf([] { FieldTextToVariant(QStringLiteral("x"), ftUnknown); }),
              QStringLiteral("No se puede convertir el tipo ftUnknown"));
    EXPECT_EQ(ErrorOf([] { FieldTextToVariant(QStringLiteral("abc"), ftInteger); }),
              QStringLiteral("'abc' is not a valid integer value"));
}

} // namespace
