/*
 * Checks how ParseSelect breaks a select into lists of output fields, tables and parameters, with
 * the origin of each one. A test sets a text, usually through Parse, which also sees to the
 * transaction, and then compares the lists in the compact form that Describe gives them. The lists
 * belong to the fixture and are reused from call to call, so the tests also rely on ParseSelect
 * replacing their former content. Problems are reported in three ways, each tested here: an
 * exception for a missing or inactive transaction, a false result for a text that is not a valid
 * select, and a trace alone for a field without an entry.
 */
#include "base/stringlist.h"
#include "data/parserselect.h"
#include "data/vexdbdic.h"
#include "data/vexdbutils.h"
#include "data/vexibdataset.h"
#include "fbaccess/IBSQL.h"
#include "tests/base/printers.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"
#include "tests/vexdbutils/dsutilsdb.h"

#include <gtest/gtest.h>

namespace {

// Writes a field as output name=table correlation.column as alias, with a final * if it came from
// a star. Empty parts keep their separators, so an expression with the alias S reads "S= . as S".
QString Describe(const TVexorFieldDescList& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        const TVexorFieldDesc& d = *list[i];
        out << QStringLiteral("%1=%2 %3.%4 as %5%6")
                   .arg(d.OutputName, d.TableName, d.CorrelationName, d.ColumnName, d.ColumnAlias,
                        d.Star ? QStringLiteral(" *") : QString());
    }
    return out.join(QStringLiteral("; "));
}

// Writes a table as resolved name|table|correlation; an empty first part leaves the leading bar,
// as in "|CLIENTES|C".
QString Describe(const TVexorTableDescList& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i)
        out << QStringLiteral("%1|%2|%3")
                   .arg(list[i]->ResolvedName, list[i]->TableName, list[i]->CorrelationName);
    return out.join(QStringLiteral("; "));
}

class ParseSelectTest : public DsUtilsDbTest {
protected:
    // ParseSelect raises an error unless the transaction is active, so one is started if needed
    // and then kept for later calls in the same test. Tests that check the entries against the
    // dataset's own fields pass open as true.
    bool Parse(const QString& sql, bool open = false) {
        ds.SetTransaction(tr);
        ds.SelectSQL()->SetText(sql);
        if (!tr->InTransaction())
            tr->StartTransaction();
        if (open)
            ds.Open();
        return ParseSelect(&ds, &fields, &tables, &params);
    }

    TVexIBDataSet ds;
    TVexorFieldDescList fields;
    TVexorTableDescList tables;
    TVexorFieldDescList params;
};

TEST_F(ParseSelectTest, AJoinGivesEveryColumnWithItsOrigin) {
    EXPECT_TRUE(Parse("select c.CODIGO, c.NOMBRE, p.NOMBRE as NOMBRE_P from CLIENTES c "
                      "join PAISES p on p.PAIS = c.PAIS"));
    EXPECT_EQ(Describe(fields), "CODIGO=CLIENTES C.CODIGO as ; NOMBRE=CLIENTES C.NOMBRE as ; "
                                "NOMBRE_P=PAISES P.NOMBRE as NOMBRE_P");
    EXPECT_EQ(Describe(tables), "|CLIENTES|C; |PAISES|P");
    EXPECT_EQ(params.Count(), 0);

    // A star over a procedure is expanded into its output columns, and the parameter is traced
    // back to the input DESDE of P_LISTA.
    EXPECT_TRUE(Parse("select * from P_LISTA(:DESDE)"));
    EXPECT_EQ(Describe(fields), "CODIGO=P_LISTA .CODIGO as  *; NOMBRE=P_LISTA .NOMBRE as  *");
    EXPECT_EQ(Describe(params), "DESDE=P_LISTA .DESDE as ");
}

TEST_F(ParseSelectTest, OutputNamesAreUniqueWhateverTheOrder) {
    // A repeated name gets the first number that is free. In the second case the last A cannot be
    // A1, an alias already in use, and becomes A2. In the third, nombre1 clashes with the
    // generated NOMBRE1 regardless of case and becomes NOMBRE11.
    const struct {
        const char* sql;
        const char* names;
    } cases[] = {
        {"select NOMBRE as A, PAIS as A from CLIENTES", "A A1"},
        {"select NOMBRE as A, PAIS as A1, CODIGO as A from CLIENTES", "A A1 A2"},
        {"select c.NOMBRE, p.NOMBRE, p.NOMBRE as nombre1 from CLIENTES c join PAISES p on "
         "p.PAIS = c.PAIS",
         "NOMBRE NOMBRE1 NOMBRE11"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Parse(c.sql)) << c.sql;
        QStringList names;
        for (int i = 0; i < fields.Count(); ++i)
            names << fields[i]->OutputName;
        EXPECT_EQ(names.join(' '), c.names) << c.sql;
    }
}

TEST_F(ParseSelectTest, OnlySelectsAreAnalysed) {
    // One entry in each list beforehand, so that the zero count below proves that a refused text
    // still empties them.
    fields.Add(new TVexorFieldDesc);
    tables.Add(new TVexorTableDesc);
    params.Add(new TVexorFieldDesc);
    TraceCapture trace;
    ds.SelectSQL()->SetText("execute procedure P_CALC"); // no transaction needed
    EXPECT_FALSE(ParseSelect(&ds, &fields, &tables, &params));
    EXPECT_EQ(fields.Count() + tables.Count() + params.Count(), 0);
    TStringList other;
    // An object that is neither a dataset nor a statement is refused with false, and the parameter
    // list may be null.
    EXPECT_FALSE(ParseSelect(&other, &fields, &tables, nullptr));
    EXPECT_FALSE(trace.Text().contains("ParseSelect("));
}

TEST_F(ParseSelectTest, TheTransactionMustBeActive) {
    // One message covers both cases: first no transaction is assigned, then tr is assigned but not
    // started.
    const QString message = QString::fromUtf8(
        "ParseSelect: La transacción de aIBCustomDataset no está asignada o no está abierta");
    ds.SelectSQL()->SetText("select * from CLIENTES");
    EXPECT_EQ(ErrorOf([&] { ParseSelect(&ds, &fields, &tables, &params); }), message);
    ds.SetTransaction(tr);
    EXPECT_EQ(ErrorOf([&] { ParseSelect(&ds, &fields, &tables, &params); }), message);
}

TEST_F(ParseSelectTest, ARefusedTextIsTracedAndRecordedInTheTransaction) {
    QStringList columns;
    // Thirty names make a text of 366 characters, more than one piece of 255 and less than two, so
    // it must be recorded in exactly two rows. The word where in place of a table name is what
    // makes it invalid.
    for (int i = 0; i < 30; ++i)
        columns << QStringLiteral("COLUMNA_%1").arg(i);
    const QString sql = "select " + columns.join(", ") + " from where";
    TraceCapture trace;
    EXPECT_FALSE(Parse(sql));
    EXPECT_EQ(fields.Count() + tables.Count() + params.Count(), 0);
    EXPECT_TRUE(trace.Text().contains("(error  , 65001): syntax error"));
    EXPECT_TRUE(trace.Text().contains("(info   , 65001): " + sql));
    EXPECT_TRUE(tr->InTransaction());

    const QString text = GetSelectSQL(&ds);
    ASSERT_GT(text.size(), 255);
    ASSERT_LE(text.size(), 510);
    // Reads through tr itself, because the rows are written in that transaction and are not yet
    // committed.
    const auto noted = [&](const QString& object) {
        return session->Scalar(tr, "select TEXTO from Z_DEPURACION where OBJETO = '" + object + "'")
            .toString();
    };
    EXPECT_EQ(noted("EXCEPCION ParseSelect mensaje"), "syntax error");
    EXPECT_EQ(noted("EXCEPCION ParseSelect sql (1)"), text.left(255));
    // The number in the label counts from 1 and mid counts from 0, so the piece labelled 256
    // starts at index 255.
    EXPECT_EQ(noted("EXCEPCION ParseSelect sql (256)"), text.mid(255));
    // Another transaction sees no rows: they last only if the caller commits.
    EXPECT_EQ(session->ScalarElsewhere("select count(*) from Z_DEPURACION").toInt(), 0);
}

TEST_F(ParseSelectTest, AFieldWithoutEntryIsTracedNotRefused) {
    TraceCapture trace;
    // The unnamed constant appears in the open dataset as CONSTANT, a name that no parsed entry
    // has. That is traced as an error, yet the result is still true.
    EXPECT_TRUE(Parse("select CODIGO, 1 from CLIENTES", true));
    const QString text = trace.Text();
    EXPECT_TRUE(text.contains("(error  , 65001): ParseSelect: Falta la entrada correspondiente "
                              "para el campo CONSTANT en el sql 'select CODIGO, 1 from CLIENTES"));
    EXPECT_FALSE(text.contains("el campo CODIGO"));
    EXPECT_TRUE(text.contains("SelectParser success: select CODIGO"));
}

TEST_F(ParseSelectTest, AnExpressionIsDescribedByItsAlias) {
    // With an alias, the entry and the dataset field share a name, so nothing is reported as
    // missing. The last case gives an expression the name of a real column, without the word as;
    // it must still have no table or column of origin.
    const struct {
        const char* sql;
        const char* fields;
    } cases[] = {
        {"select 1 as UNO from RDB$DATABASE", "UNO= . as UNO"},
        {"select CODIGO + 1 as S, CODIGO from CLIENTES", "S= . as S; CODIGO=CLIENTES .CODIGO as "},
        {"select CODIGO || NOMBRE CODIGO from CLIENTES", "CODIGO= . as CODIGO"},
    };
    for (const auto& c : cases) {
        TraceCapture trace;
        EXPECT_TRUE(Parse(c.sql, true)) << c.sql;
        EXPECT_EQ(Describe(fields), c.fields) << c.sql;
        EXPECT_FALSE(trace.Text().contains("Falta la entrada")) << c.sql;
        // The next round sets another text and opens the dataset again, so this one is closed
        // first.
        ds.Close();
    }
}

TEST_F(ParseSelectTest, AStatementIsCheckedAgainstItsOutputColumns) {
    // A TIBSQL has no dataset fields, so its entries are checked against the output columns that
    // Prepare obtains. It is prepared but never executed, and it needs the active transaction for
    // that.
    TIBSQL statement;
    statement.SetTransaction(tr);
    statement.SQL()->SetText("select CODIGO as C, NOMBRE, 2 as DOS from CLIENTES");
    tr->StartTransaction();
    statement.Prepare();
    TraceCapture trace;
    EXPECT_TRUE(ParseSelect(&statement, &fields, &tables, nullptr));
    EXPECT_EQ(Describe(fields),
              "C=CLIENTES .CODIGO as C; NOMBRE=CLIENTES .NOMBRE as ; DOS= . as DOS");
    EXPECT_FALSE(trace.Text().contains("Falta la entrada"));
}

TEST_F(ParseSelectTest, OneLexerAndParserServeEveryCall) {
    EXPECT_TRUE(Parse("select * from CLIENTES"));
    // Taken after a first call and compared by address after a second one, to show that both
    // objects are reused. The final comparison shows that nothing of the first select remains in
    // the result.
    const TSelectParser* parser = ParseSelectParser();
    const TSelectLexer* lexer = ParseSelectLexer();
    ASSERT_NE(parser, nullptr);
    ASSERT_NE(lexer, nullptr);
    EXPECT_TRUE(Parse("select NOMBRE from PAISES"));
    EXPECT_EQ(ParseSelectParser(), parser);
    EXPECT_EQ(ParseSelectLexer(), lexer);
    EXPECT_EQ(Describe(fields), "NOMBRE=PAISES .NOMBRE as ");
}

} // namespace
