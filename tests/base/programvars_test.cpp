/*
 * Checks a process-wide list of named variables and the replacement of @NAME placeholders in text,
 * including the date expressions of @FECHA_ACTUAL. Values go in through SetVariable and come out
 * through GetVariable or ReplaceVariables, and a provider function, when set, is asked before the
 * list. Because list, provider and clock are shared by the whole program, the fixture empties or
 * resets them around each test. It also fixes today at 15 March 2026, from which the expected
 * dates are worked out.
 */
#include "base/clock.h"
#include "base/exception.h"
#include "base/vexutils.h"

#include "utils_support.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

class ProgramVarsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearVariables();
        Today(QDate(2026, 3, 15));
    }
    // The provider must go because the one set in a test refers to that test's local variables,
    // which no longer exist by now.
    void TearDown() override {
        ClearVariables();
        SetVariableProvider({});
        SetClock({});
    }
    // The date is captured by value because the clock is called after this function has returned.
    // A test can call it again to move today.
    static void Today(QDate date) {
        SetClock([date] { return QDateTime(date, QTime(18, 30), Qt::UTC); });
    }
};

TEST_F(ProgramVarsTest, NamesInAnyCaseValuesTrimmed) {
    SetVariable(QStringLiteral("empresa"), QStringLiteral(" 1 "));
    EXPECT_EQ(GetVariable(QStringLiteral("EMPRESA")), QStringLiteral("1"));
    EXPECT_EQ(GetVariable(QStringLiteral("Empresa")), QStringLiteral("1"));
    SetVariable(QStringLiteral("EMPRESA"), QStringLiteral("\t2\r\n"));
    EXPECT_EQ(GetVariable(QStringLiteral("empresa")), QStringLiteral("2"));
    // An unknown name reads as empty text, the same as a variable whose value is empty.
    EXPECT_EQ(GetVariable(QStringLiteral("NADA")), QString());
    EXPECT_EQ(GetVariable(QString()), QString());
}

// A name ends at the first character that can't belong to it, and that character stays in the
// text: "@EMPRESA(" gives "1(". An @ with no name after it just disappears.
TEST_F(ProgramVarsTest, ReplaceVariablesSubstitutesPlaceholders) {
    SetVariable(QStringLiteral("EMPRESA"), QStringLiteral("1"));
    SetVariable(QStringLiteral("SERIE"), QStringLiteral("A"));
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"@EMPRESA", "1"},
        {"EMPRESA=@EMPRESA", "EMPRESA=1"},
        {"@EMPRESA AND X=2", "1 AND X=2"},
        {"@empresa", "1"},
        {"SERIE = '@SERIE'", "SERIE = 'A'"},
        {"@EMPRESA(", "1("},
        {"@FOO", ""},
        {"X=@FOO;", "X=;"},
        {"a@", "a"},
        {"@ x", " x"},
        {"a@ñ", "añ"},
        {"@FECHA_ACTUAL", ""},        // without parentheses: an ordinary variable
        {"x @FECHA_ACTUAL(-1", "x "}, // an unfinished date gives nothing
        {"sin variables", "sin variables"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceVariables(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

// A placeholder must be separated from the next @ by some other character. The error quotes the
// whole text, not the position.
TEST_F(ProgramVarsTest, TouchingPlaceholdersAreASyntaxError) {
    SetVariable(QStringLiteral("EMPRESA"), QStringLiteral("1"));
    for (const char* text : {"@@", "mail@@x", "@EMPRESA@SERIE", "x = @A@"})
        EXPECT_EQ(ErrorOf([&] { ReplaceVariables(QString::fromUtf8(text)); }),
                  QStringLiteral("Error de sintaxis en el variable ") + QString::fromUtf8(text));
}

// The expression reads day/month/year. A signed number is an offset, a plain one replaces that
// part, and an empty part or 0 keeps today's. So "+10/-1" goes ten days on and one month back,
// from 15 March to 25 February.
TEST_F(ProgramVarsTest, FechaActualComputesDatesFromToday) {
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"", "2026-03-15"},           {"-1", "2026-03-14"},     {"1", "2026-03-01"},
        {"1/1", "2026-01-01"},        {"/+1", "2026-04-15"},    {"//-1", "2025-03-15"},
        {"31/12/2025", "2025-12-31"}, {"+10/-1", "2026-02-25"}, {" +1 / ", "2026-03-16"},
        {"0/0/0", "2026-03-15"},      {"//+1", "2027-03-15"},   {"-15", "2026-02-28"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(%1)").arg(c.expression)),
                  QString::fromUtf8(c.expected))
            << c.expression;
    EXPECT_EQ(ReplaceVariables(QStringLiteral("FECHA >= '@FECHA_ACTUAL(-7)'")),
              QStringLiteral("FECHA >= '2026-03-08'"));
    // EMPRESA isn't set in this test, so its placeholder adds nothing. The closing bracket keeps
    // the two placeholders from touching.
    EXPECT_EQ(ReplaceVariables(QStringLiteral("@fecha_actual(-1)@EMPRESA")),
              QStringLiteral("2026-03-14"));
}

TEST_F(ProgramVarsTest, FechaActualMonthsAndImpossibleDates) {
    Today(QDate(2026, 1, 31));
    EXPECT_EQ(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(/+1)")), QStringLiteral("2026-02-28"));
    // An offset settles for the last day of a shorter month, as 31 January did above, but a month
    // given outright must contain the day: 31 February is refused.
    Today(QDate(2026, 3, 31));
    EXPECT_THROW(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(/2)")), EConvertError);
    EXPECT_THROW(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(x)")), EConvertError);
}

// Offsets at the integers' ends leave the calendar: refused, never wrapped.
TEST_F(ProgramVarsTest, FechaActualOffsetsOutsideTheCalendarAreRefused) {
    // The last accepted year is 9999. From 2026, "//+7974" reaches 10000, and "/+95689" is 7974
    // years and one month, so both are one step too far or more.
    for (const char* expression :
         {"/+2147483647", "/-2147483648", "//+2147483647", "//-2147483648", "+2147483647",
          "-2147483648", "//+7974", "/+95689", "+2147483647/-2147483648/+2147483647"}) {
        EXPECT_THROW(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(%1)").arg(expression)),
                     EConvertError)
            << expression;
    }
    // This number doesn't fit in 32 bits, so it is refused as a number, before any date is
    // computed.
    EXPECT_THROW(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(9999999999)")), EConvertError);
    EXPECT_EQ(ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(//+7973)")),
              QStringLiteral("9999-03-15"));
}

TEST_F(ProgramVarsTest, FechaActualTracesItsSteps) {
    TraceCapture trace(tlTrace);
    ReplaceVariables(QStringLiteral("@FECHA_ACTUAL(-1/+1)"));
    EXPECT_EQ(trace.Messages(),
              (QStringList{"ParseFecha(2026-03-15, FE(-1/+1))...", "...ParseFecha: 2026-04-14"}));
}

// A QPointer turns null when its object is deleted, which lets the test see when the list frees
// something. Callers hand over ownership with SetVariable and must not delete the object
// themselves.
TEST_F(ProgramVarsTest, TheListOwnsTheObjects) {
    QPointer<QObject> first = new QObject;
    QPointer<QObject> second = new QObject;
    SetVariable(QStringLiteral("OBJ"), QStringLiteral("x"), first);
    SetVariable(QStringLiteral("OBJ"), QStringLiteral("y"), first); // the same: kept
    EXPECT_FALSE(first.isNull());
    SetVariable(QStringLiteral("OBJ"), QStringLiteral("z"), second); // replaced: freed
    EXPECT_TRUE(first.isNull());
    SetVariable(QStringLiteral("OBJ"), QStringLiteral("w")); // no object: keeps its own
    EXPECT_FALSE(second.isNull());
    ClearVariables();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(GetVariable(QStringLiteral("OBJ")), QString());
}

TEST_F(ProgramVarsTest, ProviderIsAskedFirst) {
    SetVariable(QStringLiteral("SIMULACION"), QStringLiteral("N"));
    SetVariable(QStringLiteral("EMPRESA"), QStringLiteral("1"));
    QStringList asked;
    // Returning false passes the question on to the list. The provider receives names in upper
    // case, even when the caller wrote them in lower case.
    SetVariableProvider([&](const QString& name, QString& value) {
        asked << name;
        if (name != QLatin1String("SIMULACION"))
            return false;
        value = QStringLiteral("S");
        return true;
    });
    EXPECT_EQ(GetVariable(QStringLiteral("simulacion")), QStringLiteral("S"));
    EXPECT_EQ(ReplaceVariables(QStringLiteral("@EMPRESA/@SIMULACION")), QStringLiteral("1/S"));
    // SIMULACION appears twice because the answer isn't remembered: each lookup asks the provider
    // again, in the order of the placeholders.
    EXPECT_EQ(asked, (QStringList{"SIMULACION", "EMPRESA", "SIMULACION"}));
}

} // namespace
