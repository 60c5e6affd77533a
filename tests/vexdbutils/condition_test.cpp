/*
 * Evaluates condition texts on a single in-memory record and checks either the resulting value
 * with its type or the exact error message. A table of cases drives the main test: for each row
 * the fixture empties its dataset, appends the row's record and hands the dataset to
 * EvaluateCondition. A second test covers errors with other wording, the nesting limit and a
 * failed conversion. The rows pin down operator grouping, null handling and message texts, so a
 * change to any of these shows up as a failing row.
 */
#include "base/exception.h"
#include "base/variants.h"
#include "data/vexdbutils.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"

#include <gtest/gtest.h>

namespace {

// Ends with the opening quote, so the expected text of a case starts with the condition itself,
// then the closing quote and the detail.
const QString kSyntax = QString::fromUtf8("Error de sintaxis para la condición '");

// The record a condition is evaluated on.
struct Record {
    // A case names just the fields it changes, and {} keeps these defaults.
    QVariant estado = QStringLiteral("A");
    QVariant total = 150.0;
    QVariant codigo = 5;
    QVariant fecha = QDateTime(QDate(2024, 3, 5), QTime(), Qt::UTC);
    QVariant activo = true;
};

class Conditions : public ::testing::Test {
protected:
    // The fields are defined in the order in which On passes the values to AppendRecord; the two
    // lists must stay in step.
    Conditions() {
        table.FieldDefs().Add(QStringLiteral("ESTADO"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("TOTAL"), ftFloat);
        table.FieldDefs().Add(QStringLiteral("CODIGO"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("FECHA"), ftDateTime);
        table.FieldDefs().Add(QStringLiteral("ACTIVO"), ftBoolean);
        table.Open();
    }

    // Empties the table first, so the appended record is the only one and the one the condition
    // reads. The pointer refers to the fixture's own table, whose content is replaced by the next
    // call.
    TDataSet* On(const Record& r) {
        table.EmptyTable();
        table.AppendRecord({r.estado, r.total, r.codigo, r.fecha, r.activo});
        return &table;
    }

    TRxMemoryData table;
};

struct Case {
    QString condition;
    Record record;
    // Left as an empty variant in rows that expect an error, where it is not looked at.
    QVariant result;    // when no error is expected
    QString error = {}; // the message after its common start
};

// Both are variants and not plain booleans, so that their type can be compared with that of the
// result.
const QVariant T = true;
const QVariant F = false;

// NULL equals NULL, and an empty field counts as <= 5 but not as < 5. An unquoted word that is no
// field is taken as text, so ESTADO = A is true, whereas a name in double quotes must be a field.
// Field names and operators ignore case, but text values do not. A bare 5 gives the floating-point
// value 5.0. The number in parentheses is a position counted from 1: in "ESTADO ! 'A'" the
// exclamation mark is character 8, and in the trimmed group "TOTAL ! 5" it is character 7.
TEST_F(Conditions, ValueOrExactMessage) {
    const Case cases[] = {
        {"ESTADO = 'A'", {}, T},
        {"ESTADO = 'A'", {.estado = Null()}, F},
        {"ESTADO = NULL", {}, F},
        {"ESTADO = NULL", {.estado = Null()}, T},
        {"ESTADO <> NULL", {}, T},
        {"ESTADO <> NULL", {.estado = Null()}, F},
        {"ESTADO <> 'B'", {.estado = Null()}, T},
        {"TOTAL < 5", {.total = Null()}, F},
        {"TOTAL <= 5", {.total = Null()}, T},
        {"TOTAL >= 5", {.total = Null()}, F},
        {"TOTAL > 5", {.total = Null()}, F},
        {"NULL <= 5", {}, T},
        {"5 > NULL", {}, T},
        {"NULL >= 5", {}, F},
        {"NULL > NULL", {}, F},
        {"NULL >= NULL", {}, T},
        {"null = 'NULL'", {}, T},
        {"ESTADO IN ('A', 'B')", {.estado = "B"}, T},
        {"ESTADO IN ('A', 'B')", {.estado = "C"}, F},
        {"CODIGO in (1,\t5\n7)", {}, T},
        {"ESTADO IN ('A', CODIGO)", {.estado = "C"}, {}, "ESTADO IN ('A', CODIGO)' ('A', CODIGO)."},
        {"ESTADO IN 'A'", {}, {}, "ESTADO IN 'A'' (lista de valores del operador IN)."},
        {"TOTAL > 100 AND ESTADO = 'A'", {}, T},
        {"TOTAL > 100 AND ESTADO = 'A'", {.estado = "B"}, F},
        {"(TOTAL > 100) AND ESTADO = 'A'", {}, T},
        {"(TOTAL > 100) or ESTADO = 'B'", {}, T},
        {"estado = 'A' and total > 100", {}, T},
        {"ESTADO IN ('A', 'B') AND TOTAL > 100", {}, T},
        // a AND b OR c is a AND (b OR c): false here, where (a AND b) OR c would be true
        {"CODIGO = 1 AND CODIGO = 2 OR CODIGO = 5", {}, F},
        {"NOT (TOTAL > 100)", {}, F},
        {"NOT TOTAL > 1000", {}, T},
        {"TOTAL > 100 NOT (ESTADO = 'A')",
         {},
         {},
         "TOTAL > 100 NOT (ESTADO = 'A')' (NOT mal colocado)."},
        {"(TOTAL > 100) NOT (ESTADO = 'A')",
         {},
         {},
         "(TOTAL > 100) NOT (ESTADO = 'A')' (NOT mal colocado)."},
        {"5 AND ESTADO = 'A'", {}, {}, "5 AND ESTADO = 'A'' (izquierdo de AND no es boolean)."},
        {"TOTAL > 5 AND  5 ", {}, {}, "TOTAL > 5 AND  5 ' (parte '5' no es boolean)."},
        {"TOTAL > 5 AND", {}, {}, "TOTAL > 5 AND' (parte '' no es boolean)."},
        {"TOTAL = AND TOTAL > 5", {}, {}, "TOTAL = AND TOTAL > 5' (operador AND mal colocado)."},
        {"ESTADO = A", {}, T},
        {"ESTADO = a", {}, F},
        {"TOTAL == 5", {}, {}, "TOTAL == 5' (operador == desconocido)."},
        {"ESTADO == 5", {}, {}, "ESTADO == 5' (operador == desconocido)."},
        {"ESTADO = = 'A'", {}, {}, "ESTADO = = 'A'' (operador = mal colocado)."},
        {"TOTAL > 1 2 = 3", {}, {}, "TOTAL > 1 2 = 3' (operador = mal colocado)."},
        {"TOTAL > 1 = 2", {}, {}, "TOTAL > 1 = 2'."},
        {"5", {}, 5.0},
        {"5 6", {}, {}, "5 6'."},
        {"5 6 7", {}, {}, "5 6 7' (valor sin operador 7)."},
        {"ESTADO 'x' 'y'", {}, {}, "ESTADO 'x' 'y'' (valor sin operador (String) y)."},
        {"TOTAL >", {}, {}, "TOTAL >'."},
        {"\"ESTADO\" = 'A'", {}, T},
        {"\"X\" = 1", {}, {}, "\"X\" = 1' (no existe el campo X)."},
        {"ESTADO ! 'A'", {}, {}, "ESTADO ! 'A'' (8)."},
        {"TOTAL > -", {}, {}, "TOTAL > -' (9)."},
        {"TOTAL > .", {}, {}, "TOTAL > .' (9)."},
        {"TOTAL > -.", {}, {}, "TOTAL > -.' (9)."},
        // failures inside a group or a rest name that part, trimmed, and count in it
        {"ESTADO = 'A' AND ( TOTAL ! 5 )", {}, {}, "TOTAL ! 5' (7)."},
        {"ESTADO = 'A' AND  TOTAL ! 5 ", {}, {}, "TOTAL ! 5' (7)."},
        {"ESTADO = 'It''s'", {.estado = "It's"}, T},
        {"TOTAL > 100.5", {}, T},
        {"TOTAL = 100.5", {.total = 100.5}, T},
        {"TOTAL > -200", {}, T},
        {"CODIGO = 5.0", {}, T},
        {"CODIGO = '5'", {}, T},
        {"FECHA > '01/03/2024'", {}, T},
        {"FECHA < '01/03/2024'", {}, F},
        {"ACTIVO = (TOTAL > 100)", {}, T},
        {"ACTIVO > (TOTAL > 1000)", {}, T},
        {"ESTADO < 'B'", {}, T},
        {"ESTADO < 'a'", {}, T}, // code units: upper case first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        TDataSet* data = On(c.record);
        // An empty error text marks a row that expects a value, so a row must fill in one or the
        // other.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(ErrorOf([&] { EvaluateCondition(data, c.condition); }), kSyntax + c.error);
            continue;
        }
        const QVariant result = EvaluateCondition(data, c.condition);
        // The type is checked separately, so a numeric 1 cannot pass for true, however
        // VarSameValue treats the two.
        EXPECT_EQ(result.typeId(), c.result.typeId()) << ::testing::PrintToString(result);
        EXPECT_TRUE(VarSameValue(result, c.result)) << ::testing::PrintToString(result);
    }
}

TEST_F(Conditions, OtherErrorsComeFromTheirOwnRoutines) {
    TDataSet* data = On({});
    // Unclosed strings and parentheses are reported without the common start in kSyntax, which is
    // why they are not rows of the table above.
    EXPECT_EQ(ErrorOf([&] { EvaluateCondition(data, QStringLiteral("ESTADO = 'A")); }),
              QStringLiteral("String abierto en 'ESTADO = 'A'"));
    EXPECT_EQ(ErrorOf([&] { EvaluateCondition(data, QStringLiteral("(ESTADO = 'A'")); }),
              QString::fromUtf8("Paréntesis sin cerrar en '(ESTADO = 'A''"));
    // Deep nesting is refused before it can exhaust the stack; 200 levels still evaluate.
    const QString deep = QString::fromUtf8(" (más de 200 niveles de paréntesis, AND, OR o NOT).");
    // Both texts go far past the limit, one through 1216 nested NOTs and the other through 1500
    // parentheses, so each way of nesting has to be counted.
    for (const QString& text : {QStringLiteral("NOT ").repeated(1216) + "CODIGO = 5",
                                QString(1500, u'(') + "CODIGO = 5" + QString(1500, u')')}) {
        // The message is checked at both ends, because it may quote thousands of characters in
        // between; a failure prints just the first 80.
        const QString error = ErrorOf([&] { EvaluateCondition(data, text); });
        EXPECT_TRUE(error.startsWith(kSyntax) && error.endsWith(deep))
            << error.left(80).toStdString();
    }
    // An even number of NOTs cancels out, so 200 of them leave CODIGO = 5 true.
    EXPECT_EQ(EvaluateCondition(data, QStringLiteral("NOT ").repeated(200) + "CODIGO = 5"), true);
    EXPECT_EQ(EvaluateCondition(data, QString(200, u'(') + "CODIGO = 5" + QString(200, u')')),
              true);
    // A text that is no number against a number: the variant error, for the caller to trace.
    EXPECT_THROW(EvaluateCondition(data, QStringLiteral("ESTADO < 5")), EVariantError);
}

} // namespace
