/*
 * Checks the functions that build SQL text, display formats and names from plain strings, lists
 * and one in-memory record, with no database connection. Most tests run a table of cases through a
 * loop. FindRelation works on a list that FillRels loads, and the key condition reads a
 * TRxMemoryData record that its test builds field by field. Functions that answer through output
 * arguments get the same variables again or a variable already filled, so a value left from before
 * would show as a failure.
 */
#include "base/exception.h"
#include "data/vexdbdic.h"
#include "data/vexibdataset/dictionary.h"
#include "data/vexibdataset/linecounter.h"
#include "platform/dataset/TFields.h"
#include "platform/dataset/TRxMemoryData.h"
#include "tests/support/tracecapture.h"

#include <gtest/gtest.h>

namespace {

// The bool and the rewritten text are separate answers. True with an empty text means that no
// default is left to place: a value such as "A:PROC", a column already given the constant 'K', or
// a blank statement. False leaves the default to the record, as when "b" matches column B, whose
// value is the parameter :B.
TEST(InsertDefault, RewritesOrKeepsTheStatement) {
    const QString insert = QStringLiteral("INSERT INTO T (A, B) VALUES (:A, :B)");
    const struct {
        const char* statement;
        const char* field;
        const char* value;
        bool result;
        const char* rewritten;
    } cases[] = {
        {"INSERT INTO T (A, B) VALUES (:A, :B)", "C", "X", true,
         "INSERT INTO T(A, B, C) VALUES (:A, :B, 'X')"},
        {"INSERT INTO T (A, B) VALUES (:A, :B)", "b", "X", false, ""},
        {"INSERT INTO T (A, B) VALUES (:A, :B)", "C", "A:PROC", true, ""},
        {"INSERT INTO T (A, B) VALUES (:A, 'K')", "B", "X", true, ""},
        {"insert into t\n(a,b)\nvalues\n(:a,:b)", "C", "O'Brien", true,
         "INSERT INTO t(a, b, C) VALUES (:a, :b, 'O''Brien')"},
        {"INSERT INTO T (A, B) VALUES (:A, 'x, (y)')", "C", "Z", true,
         "INSERT INTO T(A, B, C) VALUES (:A, 'x, (y)', 'Z')"},
        // Forms the walk does not know keep the default on the record.
        {"INSERT INTO T (A, B) VALUES (:A, :B) RETURNING C", "C", "X", false, ""},
        {"INSERT INTO T (A, B) VALUES (:A, :B + 1)", "C", "X", false, ""},
        {"UPDATE T SET A = :A WHERE B = :B", "C", "X", false, ""},
        {"INSERT INTO T", "C", "X", false, ""},
        {"   ", "C", "X", true, ""},
    };
    for (const auto& c : cases) {
        // Starts with a text that no case expects, so the check below also proves that the output
        // is emptied when no statement is produced.
        QString rewritten = QStringLiteral("stale");
        EXPECT_EQ(InsertDefaultIntoStatement(QString::fromUtf8(c.statement),
                                             QString::fromLatin1(c.field),
                                             QString::fromUtf8(c.value), rewritten),
                  c.result)
            << c.statement << " / " << c.field;
        EXPECT_EQ(rewritten, QString::fromUtf8(c.rewritten)) << c.statement;
    }
    // Declared before the one call whose trace is read below; the loop's calls came earlier.
    TraceCapture trace;
    QString rewritten;
    InsertDefaultIntoStatement(insert, QStringLiteral("C"), QStringLiteral("X"), rewritten);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("InsertaValDef(") + insert + u')'));
    // The tokens are joined with commas and the brackets are gone: "(A, B)" in the statement is
    // traced as "A,B".
    EXPECT_TRUE(
        trace.Text().contains(QStringLiteral("  TokenizeStr: INSERT,INTO,T,A,B,VALUES,:A,:B")));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("-> ") + rewritten));
}

// The insert a generated statement runs when the record leaves defaulted columns empty.
TEST(InsertDefault, ColumnsLeftOutOfTheInsert) {
    // Removing a column also removes the value at the same place in the VALUES list: without
    // ESTADO, third of three, :ESTADO goes too. A rewritten statement comes out with upper-case
    // keywords and "T(" closed up, whereas one with nothing to remove, or with a RETURNING clause,
    // must come back letter for letter.
    const struct {
        const char* statement;
        QStringList columns;
        const char* result;
    } cases[] = {
        {"insert into T (ID, NOTA, ESTADO) values (:ID, :NOTA, :ESTADO)",
         {"ESTADO"},
         "INSERT INTO T(ID, NOTA) VALUES (:ID, :NOTA)"},
        {"insert into T (ID, ESTADO, NOTA) values (:ID, :ESTADO, :NOTA)",
         {"ESTADO", "NOTA"},
         "INSERT INTO T(ID) VALUES (:ID)"},
        // A quoted column is named as the catalogue stores it; a constant stays.
        {"INSERT INTO \"t\"(ID, \"Fecha\", X) VALUES (:ID, :\"Fecha\", 'k')",
         {"Fecha", "FECHA"},
         "INSERT INTO \"t\"(ID, X) VALUES (:ID, 'k')"},
        {"insert into T (ID, NOTA) values (:ID, :NOTA)",
         {},
         "insert into T (ID, NOTA) values (:ID, :NOTA)"},
        {"insert into T (ID, NOTA) values (:ID, :NOTA) returning ID",
         {"NOTA"},
         "insert into T (ID, NOTA) values (:ID, :NOTA) returning ID"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InsertWithoutColumns(QString::fromUtf8(c.statement), c.columns),
                  QString::fromUtf8(c.result))
            << c.statement;
}

// A two-column foreign key (K1, K2) to (C1, C2) and a one-column key X to Y, as
// LeeRelaciones fills them.
void FillRels(TRels& rels) {
    // Posicion counts from 0 inside each key, and Muestra is true just on the last column of a
    // key: K2 for FK_A, X for FK_B.
    const struct {
        const char* index;
        const char* campo;
        int pos;
        const char* rel;
        const char* campoRel;
        bool muestra;
    } rows[] = {{"FK_A", "K1", 0, "CAB", "C1", false},
                {"FK_A", "K2", 1, "CAB", "C2", true},
                {"FK_B", "X", 0, "OTRA", "Y", true}};
    for (const auto& r : rows) {
        // Add returns the new entry, which is filled in place; the list keeps it, so nothing is
        // deleted here.
        TRel* rel = rels.Add();
        rel->NomIndex = QString::fromLatin1(r.index);
        rel->Campo = QString::fromLatin1(r.campo);
        rel->Posicion = r.pos;
        rel->TablaRel = QString::fromLatin1(r.rel);
        rel->CampoRel = QString::fromLatin1(r.campoRel);
        rel->Muestra = r.muestra;
    }
}

// A key is found through its last column, in any letter case. For "k2" the outputs are the
// referenced table and column, CAB and C2, then the remaining columns of the key on each side: K1
// in datos and C1 in excluir.
TEST(FindRelation, LastColumnOfAKeyCarriesTheOthers) {
    TRels rels;
    FillRels(rels);
    QString tabla, campo, datos, excluir;
    ASSERT_TRUE(FindRelation(rels, QStringLiteral("k2"), tabla, campo, datos, excluir));
    EXPECT_EQ(tabla, QStringLiteral("CAB"));
    EXPECT_EQ(campo, QStringLiteral("C2"));
    EXPECT_EQ(datos, QStringLiteral("K1"));
    EXPECT_EQ(excluir, QStringLiteral("C1"));
    // The strings still hold the CAB answer here, so a one-column key has to empty datos and
    // excluir itself.
    EXPECT_TRUE(FindRelation(rels, QStringLiteral("X"), tabla, campo, datos, excluir));
    EXPECT_EQ(tabla, QStringLiteral("OTRA"));
    EXPECT_TRUE(datos.isEmpty() && excluir.isEmpty());
    // K1 belongs to FK_A but is not its last column, so it finds nothing, and tabla and campo lose
    // the OTRA and Y of the previous call.
    EXPECT_FALSE(FindRelation(rels, QStringLiteral("K1"), tabla, campo, datos, excluir));
    EXPECT_TRUE(tabla.isEmpty() && campo.isEmpty());
}

TEST(ScaleDisplayFormat, MinimumDecimalsThenOptionalOnes) {
    // Zeros are the decimals always shown and # the optional ones up to scale. A minScale of 0 or
    // more wins over the text; with -1 the text decides, and an empty or non-numeric text gives
    // two. So 4, -1, "3" yields three zeros and one #, while 2, 3 yields three zeros, the minimum
    // passing the scale.
    const struct {
        int scale;
        int minScale;
        const char* minEscala;
        const char* format;
    } cases[] = {{4, -1, "3", "#0.000#"},
                 {2, 0, "3", "#0.##"},
                 {2, -1, "", "#0.00"},
                 {4, -1, "x", "#0.00##"},
                 {2, 3, "", "#0.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(ScaleDisplayFormat(c.scale, c.minScale, QString::fromLatin1(c.minEscala)),
                  QString::fromLatin1(c.format));
}

// A position of -1 asks for no place: B takes 0, A takes 2, and C fills the gap between them.
// Names match in any letter case, so "a" with 9 moves A to index 2, the last of three.
TEST(OrderedFieldNames, PositionedFieldsMoveToTheirPlaces) {
    const QStringList fields = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    EXPECT_EQ(OrderedFieldNames(
                  fields,
                  {{QStringLiteral("A"), 2}, {QStringLiteral("B"), 0}, {QStringLiteral("C"), -1}}),
              QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    // Past the end clamps to the last place; unknown names are ignored.
    EXPECT_EQ(OrderedFieldNames(fields, {{QStringLiteral("a"), 9}, {QStringLiteral("Z"), 0}}),
              QStringList({QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
}

TEST(LineCounter, CandidatesAndMidpoints) {
    // The order of the candidates is part of the result, from the most specific name to the bare
    // table. The view mark VW is dropped as a prefix or a suffix, and lower-case input gives
    // upper-case names.
    EXPECT_EQ(GeneratorCandidates(QStringLiteral("VW_LINEAS"), QStringLiteral("LINEA")),
              QStringList({QStringLiteral("GEN_LINEAS_LINEA"), QStringLiteral("LINEAS_LINEA"),
                           QStringLiteral("GEN_LINEAS"), QStringLiteral("LINEAS")}));
    EXPECT_EQ(GeneratorCandidates(QStringLiteral("lineas_vw"), QStringLiteral("linea")).first(),
              QStringLiteral("GEN_LINEAS_LINEA"));
    EXPECT_EQ(ProcedureCandidates(QStringLiteral("T"), QStringLiteral("C")).size(), 3);
    const struct {
        // Halves go to the even number: 3 and 2 give 2.5, hence 2, while 5 and 2 give 3.5, hence
        // 4. Both rows with a current of 0 fit 20000 taking its place: (20000 + 0) / 2 = 10000 and
        // (20000 + 30000) / 2 = 25000.
        qint64 current, previous, expected;
    } cases[] = {{30000, 20000, 25000}, {3, 2, 2}, {5, 2, 4}, {0, 0, 10000}, {0, 30000, 25000}};
    for (const auto& c : cases)
        EXPECT_EQ(CounterMidpoint(c.current, c.previous), c.expected)
            << c.current << " " << c.previous;
}

TEST(LineCounter, KeyConditionQuotesAndRequiresKeys) {
    TRxMemoryData table;
    // Each field gets its name before it joins the table, and all of them join before Open, while
    // the table is still closed.
    auto add = [&](TField* f, const char* name) {
        f->SetFieldName(QString::fromLatin1(name));
        f->SetDataSet(&table);
    };
    add(new TIntegerField(&table), "EMPRESA");
    add(new TDateField(&table), "FECHA");
    auto* code = new TStringField(&table);
    code->SetSize(10);
    add(code, "CODIGO");
    add(new TFloatField(&table), "IMPORTE");
    add(new TIntegerField(&table), "LINEA");
    table.Open();
    // The record is not posted, so the condition is read from a row still being inserted.
    table.Append();
    table.FieldByName(QStringLiteral("EMPRESA"))->SetAsInteger(1);
    // Date values count days from 1899-12-30.
    table.FieldByName(QStringLiteral("FECHA"))->SetAsDateTime(45356); // 2024-03-05
    code->SetAsString(QStringLiteral("O'B"));
    table.FieldByName(QStringLiteral("IMPORTE"))->SetAsFloat(2.5);
    const QStringList keys = {QStringLiteral("EMPRESA"), QStringLiteral("FECHA"),
                              QStringLiteral("CODIGO"), QStringLiteral("LINEA")};
    // Numbers go in bare, dates as quoted ISO text, and a quote inside a string is doubled. LINEA,
    // last in the list and still null, is left out instead of raising.
    EXPECT_EQ(LineCounterKeyCondition(&table, keys),
              QStringLiteral("EMPRESA=1 and FECHA='2024-03-05' and CODIGO='O''B'"));
    // The fraction is written with a point, as SQL needs.
    EXPECT_EQ(LineCounterKeyCondition(&table, {QStringLiteral("IMPORTE"), QStringLiteral("LINEA")}),
              QStringLiteral("IMPORTE=2.5"));
    table.FieldByName(QStringLiteral("FECHA"))->Clear();
    // A try block rather than EXPECT_THROW, because the message must name the empty key. FAIL
    // returns from the test without throwing, so the handler cannot swallow it.
    try {
        LineCounterKeyCondition(&table, keys);
        FAIL() << "a null key must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se ha inicializado la clave FECHA"));
    }
}

} // namespace
