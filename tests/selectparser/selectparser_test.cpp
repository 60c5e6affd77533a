/*
 * Feeds SELECT text to one lexer and parser and compares the dumped tree, or the message raised,
 * with the expected text. The database is shared by a suite, while each test has its own
 * connection, transaction, lexer and parser. A corpus case goes from parse to resolution of
 * fields, tables and parameters and, if it asks for that, to a comparison with what the server
 * prepares. The remaining tests cover keywords as aliases, the limits of the parser stacks, reuse
 * of a parser after failures and a parse without a transaction.
 */
#include "data/parserselect.h"

#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBSQL.h"
#include "tests/base/printers.h"
#include "tests/selectparser/selectcorpus.h"
#include "tests/selectparser/treedump.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include <memory>

namespace {

// One lexer and one parser over the statements, as the dataset utilities keep them, on a
// database holding the objects the statements name.
class SelectParserTest : public ::testing::Test {
protected:
    // The derived suites inherit this pair and the one static pointer. Suites run one after
    // another, so each creates its database here and deletes it before the next begins.
    static void SetUpTestSuite() {
        EmbeddedFirebird::Instance();
        CheckIBLoaded();
        database = new TestDatabase(
            {QStringLiteral("selectparser_test.sql"), QStringLiteral("sqlparser_bench.sql")});
    }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }

    SelectParserTest() {
        // An unattended run has nobody to answer a login dialog.
        db.LoginPrompt = false;
        db.SetDatabaseName(database->Path());
        db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
        tr.SetDefaultDatabase(&db);
        db.Open();
        // Needed before the first parse, because a FROM entry binds to this query while the tree
        // is being built.
        userData.Query()->SetTransaction(&tr);
    }

    // The root of the statement; raises what the parse raises.
    TSelectExpr* Parse(const QString& sql) {
        // Reset drops the nodes and the result of the previous statement, so a root returned
        // earlier must not be used after the next call.
        if (parser)
            parser->Reset(&userData, sql, &lexer);
        else
            parser = std::make_unique<TSelectParser>(&userData, sql, &lexer, SelectKeywordTable());
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(parser->yyparse(), 0);
        return parser->Result();
    }

    // The tree's dump, or "!! " and the message of what the parse raised.
    QString Outcome(const QString& sql) {
        QString tree;
        // The dump runs inside the guarded call too, so an error raised while dumping is reported
        // the same way as one from the parse.
        const QString error = ErrorOf([&] { tree = treedump::Tree(Parse(sql)); });
        return error == QLatin1String("<no error>") ? tree : "!! " + error;
    }

    // The server prepares the statement with as many output columns as the descriptors;
    // plain columns of tables, views and procedures name the same relation and column.
    void ExpectServerAgrees(const QString& sql, TSelectExpr* root) {
        // Work done earlier in the test may have left the transaction active, so it is started
        // only if needed.
        if (!tr.InTransaction())
            tr.StartTransaction();
        TIBSQL statement;
        statement.SetDatabase(&db);
        statement.SetTransaction(&tr);
        statement.GenerateParamNames = true;
        statement.SQL()->SetText(sql);
        statement.Prepare();
        // Fatal, because the loop below indexes the statement's columns by the tree's count. It
        // leaves only this helper, not the calling test.
        ASSERT_EQ(statement.GetFieldCount(), root->SelectedFieldCount());
        const QSet<QString> catalogue = CatalogueNames();
        for (int i = 0; i < root->SelectedFieldCount(); ++i) {
            const TVexorFieldDesc* field = root->GetSelectedField(i);
            const XSQLVAR* var = statement.Fields(i)->GetXSQLVAR();
            // An expression has no relation, even when the tree passes its column on.
            if (!catalogue.contains(field->TableName) || var->relname_length == 0)
                continue;
            // The names in an XSQLVAR are counted, not terminated, so the length must go with the
            // pointer.
            EXPECT_EQ(QString::fromLatin1(var->relname, var->relname_length), field->TableName)
                << "column " << i;
            EXPECT_EQ(QString::fromLatin1(var->sqlname, var->sqlname_length), field->ColumnName)
                << "column " << i;
        }
    }

    QSet<QString> CatalogueNames() {
        TIBSQL names;
        names.SetDatabase(&db);
        names.SetTransaction(&tr);
        // System name columns are padded with blanks, which TRIM removes so that lookups match.
        // Procedures inside packages are left out, as a standalone one may have the same name.
        names.SQL()->SetText(QStringLiteral(
            "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS UNION ALL "
            "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE RDB$PACKAGE_NAME IS NULL"));
        names.ExecQuery();
        QSet<QString> out;
        for (; !names.Eof(); names.Next())
            out.insert(names.Fields(0)->AsString());
        names.Close();
        return out;
    }

    static TestDatabase* database;
    // Members are destroyed in reverse order: the parser goes before the lexer and user data it
    // points to, and those go before the transaction and the connection.
    TIBDatabase db;
    TIBTransaction tr;
    TSelectParserUserData userData;
    TSelectLexer lexer;
    std::unique_ptr<TSelectParser> parser;
};

TestDatabase* SelectParserTest::database = nullptr;

// Each corpus entry is a test with a fixture of its own, so no parser state passes from one entry
// to another.
class CorpusTest : public SelectParserTest,
                   public ::testing::WithParamInterface<selectcorpus::Case> {};

TEST_P(CorpusTest, GivesItsTreeDescriptorsOrError) {
    const selectcorpus::Case& c = GetParam();
    ASSERT_TRUE(c.fault.isEmpty()) << c.fault.toStdString();
    // A null tree marks a statement whose parse must raise c.error. With a tree present, a
    // non-empty c.error belongs to the later resolution instead.
    if (c.tree.isNull()) {
        EXPECT_EQ(Outcome(c.statement), "!! " + c.error);
        return;
    }
    ASSERT_EQ(Outcome(c.statement), c.tree);
    // Outcome has just parsed this statement, so its root is still in the parser and no second
    // parse is needed.
    TSelectExpr* root = parser->Result();
    if (!c.error.isEmpty()) { // the resolution raises
        EXPECT_EQ(ErrorOf([&] { treedump::Fields(root); }), c.error);
        return;
    }
    // Null means that the corpus states no expectation; an empty but non-null text is still
    // compared and demands an empty list. Tables and parameters follow the same rule.
    if (!c.fields.isNull()) {
        EXPECT_EQ(treedump::Fields(root), c.fields);
    }
    if (!c.tables.isNull()) {
        EXPECT_EQ(treedump::Tables(root), c.tables);
    }
    if (!c.params.isNull()) {
        EXPECT_EQ(treedump::Params(root), c.params);
    }
    if (c.server)
        ExpectServerAgrees(c.statement, root);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(selectcorpus::Load()),
                         [](const auto& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, which a statement's text would not satisfy.
                             return "line_" + std::to_string(info.param.line);
                         });

// Every keyword is reserved: as an alias it must be quoted, and then keeps its text.
class KeywordAliasTest : public SelectParserTest, public ::testing::WithParamInterface<int> {};

// The dump prints an alias without quotes, so the bare keyword is expected. The second parse also
// reuses the parser that has just met a syntax error.
TEST_P(KeywordAliasTest, OnlyQuotedAfterAs) {
    const QString keyword = SelectKeywordTable().at(GetParam());
    EXPECT_EQ(Outcome("SELECT A AS " + keyword + " FROM T"), QStringLiteral("!! syntax error"));
    EXPECT_EQ(Outcome("SELECT A AS \"" + keyword + "\" FROM T"),
              "select A as " + keyword + " from T");
}

// The range excludes its end, so the parameter is a valid index into the keyword table.
INSTANTIATE_TEST_SUITE_P(Keywords, KeywordAliasTest,
                         ::testing::Range(0, int(SelectKeywordTable().size())),
                         [](const auto& info) {
                             return SelectKeywordTable().at(info.param).toStdString();
                         });

// Nested(2) gives "SELECT ((A)) FROM T".
QString Nested(int depth) {
    return "SELECT " + QString(depth, u'(') + "A" + QString(depth, u')') + " FROM T";
}

TEST_F(SelectParserTest, DeepNestingRaisesWideStatementsParse) {
    EXPECT_EQ(Outcome(Nested(100)), QStringLiteral("select A from T"));
    EXPECT_EQ(Outcome(Nested(1100)), QStringLiteral("!! yyparse stack overflow"));
    EXPECT_EQ(Outcome("SELECT (SELECT " + QString(1100, u'(') + "A" + QString(1100, u')') +
                      " FROM T) FROM T"),
              QStringLiteral("!! yyparse stack overflow"));

    // With 2000 columns and 5000 values or predicates, these lists are longer than the 1024-entry
    // stacks. They parse only as long as the stacks do not grow with each item.
    QStringList columns, values, predicates, members;
    for (int i = 0; i < 2000; ++i)
        columns << "C" + QString::number(i);
    for (int i = 0; i < 5000; ++i) {
        values << QString::number(i);
        predicates << "A = " + QString::number(i);
    }
    for (int i = 0; i < 500; ++i)
        members << "SELECT A FROM T";
    TSelectExpr* wide = Parse("SELECT " + columns.join(QStringLiteral(",\n")) + " FROM T");
    EXPECT_EQ(wide->QuerySpec()->SelectList()->Count(), 2000);
    EXPECT_EQ(Outcome("SELECT A FROM T WHERE A IN (" + values.join(QStringLiteral(",\n")) + ")"),
              QStringLiteral("select A from T"));
    // WHERE conditions do not appear in the dump, so the short text only shows that the whole
    // statement was accepted.
    EXPECT_EQ(Outcome("SELECT A FROM T WHERE " + predicates.join(QStringLiteral("\nAND "))),
              QStringLiteral("select A from T"));
    EXPECT_EQ(Outcome(members.join(QStringLiteral("\nUNION ALL "))),
              QStringLiteral("select A from T"));
}

// Where the 1024-entry stacks end for nested parentheses around a select item.
TEST_F(SelectParserTest, StackLimitFallsWellBetweenTheMeasuredDepths) {
    // Counts up until the next depth no longer parses: at a limit of 1017, Nested(1018) ends the
    // loop. Another kind of failure would end it as well, hence the check of the message at the
    // end.
    int deepest = 0;
    while (Outcome(Nested(deepest + 1)) == QLatin1String("select A from T"))
        ++deepest;
    EXPECT_GT(deepest, 900); // 1017 when measured
    EXPECT_LT(deepest, 1024);
    EXPECT_EQ(Outcome(Nested(deepest + 1)), QStringLiteral("!! yyparse stack overflow"));
}

TEST_F(SelectParserTest, OneParserOverASequenceOfStatements) {
    EXPECT_EQ(Outcome(QStringLiteral("SELECT A FROM T")), QStringLiteral("select A from T"));
    // Kept for the end of the sequence: the same statement must then give the same number of
    // nodes, so leftovers of the failed parses would show as a higher count.
    const int firstTree = parser->NodeList().Count();
    EXPECT_GT(firstTree, 0);
    EXPECT_EQ(Outcome(QStringLiteral("SELECT A FROM")), QStringLiteral("!! syntax error"));
    EXPECT_EQ(Outcome(QStringLiteral("SELECT A FROM T WHERE B = 'x")),
              QStringLiteral("!! syntax error"));
    // An identifier of 301 letters, too long for the lexer's text buffer.
    EXPECT_EQ(Outcome("SELECT A" + QString(300, u'A') + " FROM T"),
              QStringLiteral("!! LexLib: yytext overflow"));
    // A comment left open at the end of the input is accepted, and this parse follows directly on
    // the lexer's overflow.
    EXPECT_EQ(Outcome(QStringLiteral("SELECT B AS X FROM U /* open")),
              QStringLiteral("select B as X from U"));
    EXPECT_EQ(Outcome(QStringLiteral("select a from t")), QStringLiteral("select A from T"));
    EXPECT_EQ(parser->NodeList().Count(), firstTree);

    // Reset without yyparse shows that the old tree goes at once and not only when the next parse
    // starts.
    parser->Reset(&userData, QStringLiteral("SELECT A FROM T"), &lexer);
    EXPECT_EQ(parser->NodeList().Count(), 0);
    EXPECT_EQ(parser->Result(), nullptr);
}

// A FROM entry binds to the user data's query: without a transaction the parse fails.
TEST_F(SelectParserTest, ATableWithoutTransactionEndsTheParse) {
    // The user data's query is left without database and transaction, and a separate parser keeps
    // the fixture's own binding out of the test.
    TSelectParserUserData unbound;
    TSelectParser own(&unbound, QStringLiteral("SELECT A FROM T"), &lexer, SelectKeywordTable());
    const QString error = ErrorOf([&] { own.yyparse(); });
    EXPECT_NE(error, QStringLiteral("<no error>"));
    // Rules out the grammar as the cause: the statement is valid, so the error has to come from
    // building the table entry.
    EXPECT_NE(error, QStringLiteral("syntax error"));
}

} // namespace
