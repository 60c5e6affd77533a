/*
 * Prepares small reports and compares what their bracketed expressions print, errors included.
 * Evaluate builds a report over one row, prepares it and gives back the first page's text or the
 * reason for the failure, so a table of cases needs just the expression and one expected string.
 * The tests cover arithmetic, field names, functions, nesting limits and a function library of the
 * test's own. The clock and the library registration reach beyond a single report, while the
 * report itself is new in each call.
 */
#include "base/clock.h"
#include "platform/reports/functions.h"
#include "tests/base/printers.h"
#include "tests/reports/reportfixture.h"
#include "tests/support/tracecapture.h"

#include <gtest/gtest.h>

namespace {

// A one-band report whose text is the expression, prepared over a table of one row.
QString Evaluate(const QString& expression) {
    ReportFixture fixture;
    // The expected values further down come from this row: CODIGO 41, IMPORTE 1234.5, and a null
    // VACIO that prints as nothing, even in VACIO + 1.
    fixture.AddTable("frDatos", {"NOMBRE:s", "IMPORTE:f", "CODIGO:i", "VACIO:f"},
                     {{"Piña", 1234.5, 41, QVariant::fromValue(nullptr)}});
    TReportBand* band = fixture.Report().Page().AddBand(TBandKind::MasterData, "Datos", 500);
    band->DataSet = "frDatos";
    AddText(band, expression, 19000);
    if (!fixture.Report().PrepareReport())
        return "error: " + fixture.Report().LastError();
    return PageTexts(fixture.Report(), 0).join('|');
}

TEST(ReportExpressions, ValuesAsPrinted) {
    // DATE and TIME print from this fixed clock. It outlives the report: the loop uses EXPECT,
    // which carries on after a mismatch, so the reset at the end is reached.
    SetClock([] { return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)); });
    struct Case {
        const char* Text;
        const char* Printed;
    };
    // (1 + 2) * 3 - 10 / 4 is 9 - 2.5, printed 6,5. With CODIGO 41, IF takes its second argument
    // and leaves 1 / 0 unevaluated. An unclosed bracket stays as plain text, and position 4 is one
    // past the three characters of «1 +».
    const Case cases[] = {
        {"Total: [1 + 2 * 3]", "Total: 7"},
        {"[(1 + 2) * 3 - 10 / 4]", "6,5"},
        {"['Tía ''Ana''' + 1]", "Tía 'Ana'1"},
        {"[frDatos.NOMBRE] y [\"frdatos\".\"nombre\"] y [nombre]", "Piña y Piña y Piña"},
        {"[IMPORTE * 2]", "2469"},
        {"[IMPORTE > 1000 and not (CODIGO = 41)]", "False"},
        {"[IF(CODIGO >= 41, 'sí', 1 / 0)]", "sí"},
        {"[UPPERCASE(NOMBRE)][LOWERCASE('ÑU')][COPY('abcdef', 2, 3)][LENGTH(' ab ')]",
         "PIÑAñubcd4"},
        {"[TRIM('  x  ')]|[STR(2.5)]", "x|2,5"},
        {"[FORMATFLOAT('#,##0.00', IMPORTE)]", "1.234,50"},
        {"[DATE] [TIME] [FORMATDATETIME('yyyy-mm-dd', DATE)]", "13/12/2026 09:05:07 2026-12-13"},
        {"[VACIO]<[VACIO + 1]>", "<>"},
        {"[[frDatos.CODIGO] + 1] [ninguno", "42 [ninguno"},
        {"[1 / 0]", "error: División por cero."},
        {"[NADA]", "error: Nombre desconocido en el informe: «NADA»."},
        {"[FOO(1)]", "error: Función desconocida en el informe: FOO."},
        {"[1 +]", "error: Error de sintaxis en la expresión «1 +» (posición 4)."},
        {"[SUM(IMPORTE)]", "error: La función SUM sólo puede usarse en un pie de grupo, de "
                           "banda o de página o en el resumen."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Evaluate(c.Text), QString::fromUtf8(c.Printed)) << c.Text;
    SetClock(nullptr);
}

// Found by fuzzing: thousands of nested parentheses overflowed the stack and a huge COPY
// count became an integer it has no room for. Nesting is refused one level past the limit,
// whatever makes it; COPY brings its start and count within the text.
TEST(ReportExpressions, DeepNestingIsRefusedAndCopyTakesAnyNumber) {
    const auto nested = [](int levels, const char* open, const char* inner, const char* close) {
        return QStringLiteral("[") + QString::fromLatin1(open).repeated(levels) +
               QLatin1String(inner) + QString::fromLatin1(close).repeated(levels) +
               QStringLiteral("]");
    };
    const QString tooDeep = QStringLiteral("error: Expresión demasiado anidada.");
    // 1 followed by 308 zeros still fits a double; times 10 it overflows to infinity. Infinity
    // less infinity is not a number, and COPY with that count gives an empty text.
    const QString huge = QStringLiteral("1") + QString(308, QLatin1Char('0')) + "* 10"; // inf
    // 256 levels pass and 257 fail, for parentheses, signs, calls and chained sums alike.
    // COPY('abc', 2.9, 1) starts at 2 and gives b; a negative count or a start past the end gives
    // nothing.
    const struct {
        QString Text;
        QString Printed;
    } cases[] = {
        {nested(256, "(", "7", ")"), "7"},
        {nested(257, "(", "7", ")"), tooDeep},
        {nested(2600, "(", "7", ")"), tooDeep},
        {nested(256, "-", "1", ""), "1"},
        {nested(257, "-", "1", ""), tooDeep},
        {nested(128, "not ", "0", ""), "False"},
        {nested(256, "TRIM(", "'x'", ")"), "x"},
        {nested(257, "TRIM(", "'x'", ")"), tooDeep},
        {nested(256, "1 + ", "1", ""), "257"},
        {nested(257, "1 + ", "1", ""), tooDeep},
        {"[COPY('abc', 1, 100000000000000000000)]", "abc"},
        {"[COPY('abc', 100000000000000000000, 2)]", ""},
        {"[COPY('abc', 0 - 100000000000000000000, 2)]", "ab"},
        {"[COPY('abc', 2, " + huge + ")]", "bc"},
        {"[COPY('abc', 2, " + huge + " - " + huge + ")]", ""},
        {"[COPY('abc', 2.9, 1)][COPY('abc', 3, -5)][COPY('abc', 4, 1)]", "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Evaluate(c.Text), c.Printed) << c.Text.left(80).toStdString();
}

// Two functions, numbered by the order of their names, described by category; the
// argument texts arrive as written and are evaluated through the report's parser.
class TestLibrary : public TfrFunctionLibrary {
public:
    TestLibrary() {
        AddFunction("DOBLE");
        AddFunction("PRIMERO");
        Describe("DOBLE", "Pruebas", "DOBLE(<Número>)/Devuelve el doble.");
        Describe("PRIMERO", "String", "PRIMERO(<Texto>)/Devuelve el primer carácter.");
    }
    // The number is the function's place in name order, 0 for DOBLE and 1 for PRIMERO. The raw
    // text is recorded before EvaluateArgument turns it into a value.
    void Evaluate(int number, const QString& p1, const QString&, const QString&,
                  QVariant& value) override {
        Arguments << p1;
        const QVariant v = EvaluateArgument(p1);
        value = number == 0 ? QVariant(v.toDouble() * 2) : QVariant(v.toString().left(1));
    }
    // Static because reports call the instance made by the registration, not the object the test
    // creates for itself.
    static inline QStringList Arguments;
};

TEST(ReportFunctions, RegisteredLibraryIsKnownInEveryReport) {
    frRegisterFunctionLibrary<TestLibrary>();
    frRegisterFunctionLibrary<TestLibrary>();
    int found = 0;
    for (TfrFunctionLibrary* library : RegisteredFunctionLibraries())
        found += dynamic_cast<TestLibrary*>(library) ? 1 : 0;
    EXPECT_EQ(found, 1);
    const auto library = TestLibrary();
    EXPECT_EQ(library.IndexOf("doble"), 0);
    EXPECT_EQ(library.IndexOf("PRIMERO"), 1);

    const auto categories = ReportFunctionsByCategory();
    ASSERT_EQ(categories.value("Pruebas").size(), 1);
    EXPECT_EQ(categories.value("Pruebas")[0].Description, "DOBLE(<Número>)/Devuelve el doble.");
    bool listed = false;
    for (const TFunctionDescription& d : categories.value("String"))
        listed = listed || d.Name == "PRIMERO";
    EXPECT_TRUE(listed);

    TestLibrary::Arguments.clear();
    // CODIGO + 1 is 42, doubled to 84; the first character of Piña is P. One recorded entry per
    // function also shows that neither was called twice.
    EXPECT_EQ(Evaluate("[DOBLE([frDatos.CODIGO] + 1)] [PRIMERO(NOMBRE)]"), "84 P");
    EXPECT_EQ(TestLibrary::Arguments, QStringList({"[frDatos.CODIGO] + 1", "NOMBRE"}));
}

} // namespace
