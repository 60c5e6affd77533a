/*
 * Resolves SELECT trees put together by hand, without lexer or grammar, into fields, tables and
 * procedure parameters, and compares their dumps with expected text. Small builders in the fixture
 * create the nodes against one list and one query binding, Select joins them into a root, and the
 * dump functions set off the resolution, which reads the database catalogue. The connection must
 * be open before a table node is built, since its constructor checks the query. Further tests
 * cover stored results, a retry after a failed resolution, the messages of wrongly built trees and
 * the trace lines.
 */
#include "data/parserselect.h"

#include "base/trace.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBDatabase.h"
#include "fbaccess/IBQuery.h"
#include "tests/base/printers.h"
#include "tests/selectparser/treedump.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>
#include <memory>

namespace {

using treedump::Fields;
using treedump::Params;
using treedump::Tables;

// Builds trees as the parser does, on a database holding the objects the statements name.
class ResolutionTest : public ::testing::Test {
protected:
    // One database serves all tests of the suite, so a test that alters a table has to put it back
    // for the others.
    static void SetUpTestSuite() {
        EmbeddedFirebird::Instance();
        CheckIBLoaded();
        database = new TestDatabase({QStringLiteral("selectparser_test.sql")});
    }
    static void TearDownTestSuite() {
        delete database;
        database = nullptr;
    }

    ResolutionTest() {
        db.LoginPrompt = false;
        db.SetDatabaseName(database->Path());
        db.Params()->AddStrings(TestDatabase::ConnectParams(QStringLiteral("WIN1252")));
        tr.SetDefaultDatabase(&db);
        db.Open();
        // Table and derived table nodes take userData on construction and raise if its query has
        // no connected database or no transaction.
        userData.Query()->SetTransaction(&tr);
    }

    // An empty name becomes a null pointer, which the node constructors take as absent: no alias,
    // no correlation, no qualifier.
    TParserVar* Name(const QString& name) {
        return name.isEmpty() ? nullptr : NewParserObject<TParserVar>(nodes, name);
    }
    // Null items are added as they are, so a test can place a gap in a list, as in
    // List({nullptr}).
    TParserObjectList* List(std::initializer_list<TParserBaseObject*> items) {
        auto* list = NewParserObject<TParserObjectList>(nodes);
        for (TParserBaseObject* item : items)
            list->Add(item);
        return list;
    }
    // A column reference "A", "T.A" or "T.*".
    TSelectItem* Col(const QString& ref, const QString& alias = {}) {
        // For "T.A" the dot is at 1, giving qualifier "T" and column "A". For "A" the dot is at
        // -1, so mid(0) keeps the whole text and there is no qualifier. For "T.*" the column name
        // is null, and that is how the tree marks a qualified star.
        const qsizetype dot = ref.indexOf(u'.');
        const QString column = ref.mid(dot + 1);
        auto* name =
            NewParserObject<TColumnName>(nodes, dot < 0 ? nullptr : Name(ref.left(dot)),
                                         Name(column == QStringLiteral("*") ? QString() : column));
        return NewParserObject<TSelectItem>(nodes, name, Name(alias));
    }
    // Any item that is no column reference: an expression, a variable, a constant.
    TSelectItem* Other(const QString& alias = {}) {
        // The item holds a variable where a column reference would be, so the resolution finds
        // neither table nor column in it.
        return NewParserObject<TSelectItem>(nodes, Var(QStringLiteral("V")), Name(alias));
    }
    // The column list of a derived table or WITH item.
    TParserObjectList* Columns(const QStringList& names) {
        // The name goes into the alias position and the expression stays null, so the alias is all
        // that the resolution can take the column name from.
        auto* list = List({});
        for (const QString& name : names)
            list->Add(NewParserObject<TSelectItem>(nodes, nullptr, Name(name)));
        return list;
    }
    TVariable* Var(const QString& name) { return NewParserObject<TVariable>(nodes, Name(name)); }
    // Without args the procedure parameters are not read, and an empty list has the same effect.
    // An empty name gives an entry with neither name nor select expression, which the resolution
    // rejects.
    TTablePrimary* Table(const QString& name, const QString& correlation = {},
                         TParserObjectList* args = nullptr) {
        return NewParserObject<TTablePrimary>(nodes, &userData, nullptr, Name(name),
                                              Name(correlation), nullptr, args);
    }
    // The select expression takes the place of the table name, so such an entry is known only by
    // its correlation and its dumps begin with an empty table part.
    TTablePrimary* Derived(TSelectExpr* expr, const QString& correlation,
                           TParserObjectList* columns = nullptr) {
        return NewParserObject<TTablePrimary>(nodes, &userData, expr, nullptr, Name(correlation),
                                              columns, nullptr);
    }
    // A null selectList stands for SELECT *. A null fromList can be built, but raises once the
    // fields are resolved.
    TSelectExpr* Select(TParserObjectList* selectList, TParserObjectList* fromList,
                        TParserObjectList* withList = nullptr) {
        return NewParserObject<TSelectExpr>(
            nodes, withList, NewParserObject<TQuerySpec>(nodes, selectList, fromList));
    }
    // A null columns list leaves the column names to those of expr.
    TWithItem* With(const QString& name, TParserObjectList* columns, TSelectExpr* expr) {
        return NewParserObject<TWithItem>(nodes, Name(name), columns, expr);
    }

    static TestDatabase* database;
    TIBDatabase db;
    TIBTransaction tr;
    TSelectParserUserData userData;
    // Declared last and so destroyed first, while the user data and the connection the table nodes
    // were built on still exist.
    TParserOwnerList nodes;
};

TestDatabase* ResolutionTest::database = nullptr;

const QString kT = QStringLiteral("T");

// A dumped field reads table|correlation|column|alias: "T||B|X" is column B of T, without
// correlation, under the alias X. A fifth part "*" marks a field that came from expanding a star
// over a table, view or procedure.
TEST_F(ResolutionTest, ColumnsOfASelectList) {
    // SELECT A, B AS X FROM T: one FROM entry, the column is not checked.
    EXPECT_EQ(Fields(Select(List({Col("A"), Col("B", "X")}), List({Table(kT)}))),
              QStringLiteral("T||A|; T||B|X"));
    // SELECT A, Q FROM T1, T2: A only in T2, Q nowhere.
    EXPECT_EQ(Fields(Select(List({Col("A"), Col("Q")}), List({Table("T1"), Table("T2")}))),
              QStringLiteral("T2||A|; ||Q|"));
    // SELECT T.A FROM TABLA T, SELECT TABLA.A FROM TABLA T
    EXPECT_EQ(Fields(Select(List({Col("T.A")}), List({Table("TABLA", "T")}))),
              QStringLiteral("TABLA|T|A|"));
    // The table's own name still matches when a correlation is given, and both spellings produce
    // the same descriptor.
    EXPECT_EQ(Fields(Select(List({Col("TABLA.A")}), List({Table("TABLA", "T")}))),
              QStringLiteral("TABLA|T|A|"));
    // SELECT T1.X FROM T1 A, T2 T1: the first entry whose name or correlation matches.
    EXPECT_EQ(Fields(Select(List({Col("T1.X")}), List({Table("T1", "A"), Table("T2", "T1")}))),
              QStringLiteral("T1|A|X|"));
    // SELECT Z.A FROM T: an unknown qualifier finds nothing and raises nothing.
    EXPECT_EQ(Fields(Select(List({Col("Z.A")}), List({Table(kT)}))), QStringLiteral("||A|"));
    // SELECT A + B AS TOTAL, :V FROM T: no table or column, only an alias names them.
    EXPECT_EQ(Fields(Select(List({Other("TOTAL"), Other()}), List({Table(kT)}))),
              QStringLiteral("|||TOTAL; |||"));
    // SELECT D.A, ID FROM (SELECT A FROM T) D, T1
    TSelectExpr* inner = Select(List({Col("A")}), List({Table(kT)}));
    // ID has no qualifier and there are two FROM entries, so they are searched in turn: D offers
    // only A, and T1 has the column. D has no table name, which leaves the first part of its field
    // empty.
    EXPECT_EQ(
        Fields(Select(List({Col("D.A"), Col("ID")}), List({Derived(inner, "D"), Table("T1")}))),
        QStringLiteral("|D|A|; T1||ID|"));
}

// The null select list makes each of these a SELECT *. The columns of T are expected as C, A, B,
// so sorting them by name would break the test.
TEST_F(ResolutionTest, StarExpandsTablesViewsAndProcedures) {
    EXPECT_EQ(Fields(Select(nullptr, List({Table(kT)}))),
              QStringLiteral("T||C||*; T||A||*; T||B||*"));
    EXPECT_EQ(Fields(Select(nullptr, List({Table("V", "W")}))),
              QStringLiteral("V|W|VA||*; V|W|VB||*"));
    // A name that the catalogue does not hold expands to no fields and raises nothing.
    EXPECT_EQ(Fields(Select(nullptr, List({Table("NOPE")}))), QString());
    // Blanks and mixed case have to reach the catalogue query unchanged for this table to be
    // found.
    EXPECT_EQ(Fields(Select(nullptr, List({Table("Mi Tabla", "M")}))),
              QStringLiteral("Mi Tabla|M|Col||*; Mi Tabla|M|otra||*"));
    // Every FROM entry adds its columns, in the order of the list.
    EXPECT_EQ(Fields(Select(nullptr, List({Table("T1"), Table("U")}))),
              QStringLiteral("T1||ID||*; T1||X||*; U||C||*"));
    // SELECT X.*, Y.C FROM P(1) X, U Y: the procedure's outputs, not the package's.
    EXPECT_EQ(Fields(Select(List({Col("X.*"), Col("Y.C")}),
                            List({Table("P", "X", List({Other()})), Table("U", "Y")}))),
              QStringLiteral("P|X|O1||*; P|X|O2||*; P|X|O3||*; U|Y|C|"));
}

// A dumped parameter reads variable|procedure|correlation|input, so "COD|P||I2" passes :COD to
// input I2 of P.
TEST_F(ResolutionTest, ProcedureArgumentsNameTheirVariables) {
    // SELECT * FROM P(1)
    TSelectExpr* constant = Select(nullptr, List({Table("P", {}, List({Other()}))}));
    // Arguments have no influence on the output columns, which come from the procedure itself.
    EXPECT_EQ(Fields(constant), QStringLiteral("P||O1||*; P||O2||*; P||O3||*"));
    // One argument is given but both inputs are listed, the second without a variable. The first
    // has none either, because Other() is a select item wrapped around a variable and not a
    // variable itself.
    EXPECT_EQ(Params(constant), QStringLiteral("|P||I1; |P||I2"));
    // SELECT * FROM P(:EMP, :COD)
    EXPECT_EQ(Params(Select(nullptr, List({Table("P", {}, List({Var("EMP"), Var("COD")}))}))),
              QStringLiteral("EMP|P||I1; COD|P||I2"));
    // SELECT * FROM T1, P_TABLA(:EMP, 1, :S, :MORE) Q: arguments past the inputs ignored.
    EXPECT_EQ(Params(Select(nullptr, List({Table("T1"), Table("P_TABLA", "Q",
                                                              List({Var("EMP"), nullptr, Var("S"),
                                                                    Var("MORE")}))}))),
              QStringLiteral("EMP|P_TABLA|Q|EMPRESA; |P_TABLA|Q|N; S|P_TABLA|Q|S"));
    // Without arguments, or with an empty list, nothing is read.
    EXPECT_EQ(Params(Select(nullptr, List({Table("P"), Table("P", "Z", List({}))}))), QString());
}

TEST_F(ResolutionTest, DerivedTablesAndWithItems) {
    // SELECT * FROM (SELECT A, B FROM T) D, and with the column list (X, Y)
    const auto inner = [&] { return Select(List({Col("A"), Col("B", "BB")}), List({Table(kT)})); };
    // The lambda builds a new subtree on each call, so the two cases share no lists that were
    // already computed.
    EXPECT_EQ(Fields(Select(nullptr, List({Derived(inner(), "D")}))),
              QStringLiteral("|D|A|; |D|B|"));
    // The column list renames by position: X stands for the first inner column and Y for the
    // second.
    EXPECT_EQ(Fields(Select(nullptr, List({Derived(inner(), "D", Columns({"X", "Y"}))}))),
              QStringLiteral("|D|X|; |D|Y|"));
    // SELECT * FROM (SELECT * FROM (SELECT A FROM T) E) D
    TSelectExpr* innermost = Select(List({Col("A")}), List({Table(kT)}));
    // The name A passes up through both levels, while the correlation is that of the outermost
    // entry, D and not E.
    EXPECT_EQ(Fields(Select(
                  nullptr, List({Derived(Select(nullptr, List({Derived(innermost, "E")})), "D")}))),
              QStringLiteral("|D|A|"));

    // WITH C (X) AS (SELECT A FROM T) SELECT * FROM C, and without the column list
    const auto cte = [&](TParserObjectList* columns) {
        // Builds a new WITH list on each call, for the same reason as the inner select above.
        return List({With("C", columns, Select(List({Col("A")}), List({Table(kT)})))});
    };
    // A field of a WITH item carries the item's name as its table name, unlike one of a derived
    // table, where that part is empty.
    EXPECT_EQ(Fields(Select(nullptr, List({Table("C")}), cte(Columns({"X"})))),
              QStringLiteral("C||X|"));
    // Without a column list the name A comes from the item's own select, and the correlation K is
    // kept beside the item's name.
    EXPECT_EQ(Fields(Select(nullptr, List({Table("C", "K")}), cte(nullptr))),
              QStringLiteral("C|K|A|"));
    // SELECT X, O1 FROM C, P: unqualified columns found in the WITH item and the procedure.
    EXPECT_EQ(Fields(Select(List({Col("X"), Col("O1")}), List({Table("C"), Table("P")}),
                            cte(Columns({"X"})))),
              QStringLiteral("C||X|; P||O1|"));

    // A WITH item is seen only by its own select expression: a derived table does not see
    // it, nor does the item itself (WITH C AS (SELECT * FROM C) SELECT * FROM C).
    EXPECT_EQ(Fields(Select(nullptr, List({Derived(Select(nullptr, List({Table("C")})), "D")}),
                            cte(nullptr))),
              QString());
    // The inner C is not taken for the item being defined, so it is looked up in the catalogue,
    // which has no C, and the list stays empty. If the item saw itself, its columns would depend
    // on themselves without end.
    TParserObjectList* self = List({With("C", nullptr, Select(nullptr, List({Table("C")})))});
    EXPECT_EQ(Fields(Select(nullptr, List({Table("C")}), self)), QString());
}

TEST_F(ResolutionTest, TablesOfTheFromList) {
    // The null entry is skipped and takes no index, so four FROM entries give three tables. T2
    // belongs to the derived table's own select and is not listed here.
    TSelectExpr* expr =
        Select(List({Col("A")}),
               List({Table("T1", "A"), nullptr, Derived(Select(nullptr, List({Table("T2")})), "D"),
                     Table("P", {}, List({Var("X")}))}));
    EXPECT_EQ(Tables(expr), QStringLiteral("T1|A; |D; P|"));
    // An index outside the list, negative or too large, returns null instead of raising. The lists
    // here hold three tables, one field and two parameters.
    EXPECT_EQ(expr->GetSelectedTable(-1), nullptr);
    EXPECT_EQ(expr->GetSelectedTable(3), nullptr);
    EXPECT_EQ(expr->GetSelectedField(1), nullptr);
    EXPECT_EQ(expr->GetProcParam(2), nullptr);
    ASSERT_NE(expr->GetProcParam(1), nullptr);
    // Only one argument was passed, yet the second input of P has its descriptor.
    EXPECT_EQ(expr->GetProcParam(1)->ColumnName, QStringLiteral("I2"));
    // Without a SELECT block every list is empty.
    TSelectExpr* empty = NewParserObject<TSelectExpr>(nodes, nullptr, nullptr);
    // Counts cannot be negative, so a sum of zero means that each of them is zero.
    EXPECT_EQ(empty->SelectedFieldCount() + empty->SelectedTableCount() + empty->ProcParamCount(),
              0);
}

TEST_F(ResolutionTest, ListsAreComputedOnceEvenWhenTheCatalogueChanges) {
    TSelectExpr* expr = Select(nullptr, List({Table("U")}));
    // This first dump computes the list and stores it in the tree, which is what the check after
    // the ALTER relies on.
    EXPECT_EQ(Fields(expr), QStringLiteral("U||C||*"));
    // The resolution's catalogue reads may have left a transaction open. Ending it keeps the table
    // change from meeting an open reader, and lets the new tree below read in a transaction begun
    // after the change.
    if (tr.InTransaction())
        tr.Commit();
    database->Isql(QStringLiteral("ALTER TABLE U ADD D INTEGER;"));
    // D exists by now, but the tree answers from its stored list.
    EXPECT_EQ(Fields(expr), QStringLiteral("U||C||*"));
    // A new tree reads the catalogue again.
    EXPECT_EQ(Fields(Select(nullptr, List({Table("U")}))), QStringLiteral("U||C||*; U||D||*"));
    // Other tests of this suite expect U to have the single column C, and they share this
    // database.
    database->Isql(QStringLiteral("ALTER TABLE U DROP D;"));
}

TEST_F(ResolutionTest, AFailedComputationLeavesNothingBehind) {
    // SELECT A, X.* FROM T1: X is missing until the FROM list gets it.
    TParserObjectList* from = List({Table("T1")});
    // The query keeps the list object itself, so the entry added to it further down is seen by
    // this same tree.
    TSelectExpr* expr = Select(List({Col("A"), Col("X.*")}), from);
    // A is handled before X.* raises, so the attempt stops with one descriptor already made.
    EXPECT_EQ(ErrorOf([&] { expr->SelectedFieldCount(); }),
              QStringLiteral("TQuerySpec.AddSelectedFields: selectItem of type a.* but without "
                             "corresponding entry in fromList"));
    from->Add(Table("U", "X"));
    const QString clean =
        Fields(Select(List({Col("A"), Col("X.*")}), List({Table("T1"), Table("U", "X")})));
    // Neither T1 nor U has a column A, so its table stays empty. With T1 as the only entry A would
    // have been given to T1 unchecked, so a leftover of the first attempt would show as "T1||A|"
    // in the comparison below.
    EXPECT_EQ(clean, QStringLiteral("||A|; U|X|C||*"));
    EXPECT_EQ(Fields(expr), clean);
}

TEST_F(ResolutionTest, TablePrimaryNeedsAUsableQuery) {
    const QString prefix = QStringLiteral("TParserIBDBObject.Create: aIBDBObject ");
    // Only the user data varies between the calls; the other arguments are valid, so the message
    // depends on the state of the query alone.
    const auto make = [&](TSelectParserUserData* data) {
        return ErrorOf([&] {
            NewParserObject<TTablePrimary>(nodes, data, nullptr, Name("T"), nullptr, nullptr,
                                           nullptr);
        });
    };
    EXPECT_EQ(make(nullptr), QStringLiteral("TTablePrimary.Create: aIBDBObject is not assigned or "
                                            "is of wrong type"));
    TSelectParserUserData fresh;
    EXPECT_EQ(make(&fresh), prefix + QStringLiteral("(IBQuery) has no database assigned"));
    // Each step supplies what the one before lacked: first a database without a transaction, then
    // both on a connection that was never opened.
    TIBDatabase withoutTransaction;
    fresh.Query()->SetDatabase(&withoutTransaction);
    EXPECT_EQ(make(&fresh), prefix + QStringLiteral("(IBQuery) has no transaction assigned"));
    TIBDatabase idle;
    TIBTransaction idleTr;
    idleTr.SetDefaultDatabase(&idle);
    TSelectParserUserData disconnected;
    // Setting the transaction is enough to give the query a database as well, through the
    // transaction's default. The message therefore moves on to the missing connection, and the
    // fixture's constructor relies on the same step.
    disconnected.Query()->SetTransaction(&idleTr);
    EXPECT_EQ(make(&disconnected),
              prefix + QStringLiteral("(IBQuery), the database is not connected"));
    // The same call succeeds with the fixture's query, which shows that the arguments were not the
    // cause of the errors above.
    EXPECT_EQ(make(&userData), QStringLiteral("<no error>"));
}

// Each construction or resolution and the message it raises.
TEST_F(ResolutionTest, MisbuiltTreesRaiseTheirMessages) {
    // Two valid nodes that serve as the wrong type: v where a list or an expression is wanted, l
    // where a name is wanted.
    TParserVar* v = Name("V");
    TParserObjectList* l = List({});
    const auto items = [&](TParserObjectList* from) { return Select(nullptr, from); };
    // Returns a callable for later. The tree passed in is already built when the table of cases is
    // set up, so only the resolution runs under ErrorOf.
    const auto fields = [](TSelectExpr* e) { return [e] { e->SelectedFieldCount(); }; };
    // Selecting from C makes the resolution walk the WITH list, which is where these cases place
    // their wrong entries.
    const auto fromCte = [&](TParserObjectList* with) {
        return fields(Select(nullptr, List({Table("C")}), with));
    };
    const struct {
        // A constructor case builds its node in here, while a resolution case only resolves a tree
        // that already exists. A constructor raising outside of run would end the whole test.
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {[&] { NewParserObject<TSelectExpr>(nodes, v, nullptr); },
         "TSelectExpr.Create: aWithList wrong type"},
        {[&] { NewParserObject<TSelectExpr>(nodes, nullptr, v); },
         "TSelectExpr.Create: aQuerySpec wrong type"},
        {[&] { NewParserObject<TWithItem>(nodes, l, nullptr, nullptr); },
         "TWithItem.Create: aAliasName is of wrong type"},
        {[&] { NewParserObject<TWithItem>(nodes, nullptr, v, nullptr); },
         "TWithItem.Create: aDerivedColumnList is of wrong type"},
        {[&] { NewParserObject<TWithItem>(nodes, nullptr, nullptr, l); },
         "TWithItem.Create: aSelectExpr is of wrong type"},
        {[&] { NewParserObject<TQuerySpec>(nodes, v, nullptr); },
         "TQuerySpec.Create: aSelectList is of wrong type"},
        {[&] { NewParserObject<TQuerySpec>(nodes, nullptr, v); },
         "TQuerySpec.Create: aFromList is of wrong type"},
        {[&] { NewParserObject<TSelectItem>(nodes, nullptr, l); },
         "TSelectItem.Create: aAliasName is of wrong type"},
        {[&] { NewParserObject<TColumnName>(nodes, l, nullptr); },
         "TColumnName.Create: aAliasTableName is of wrong type"},
        {[&] { NewParserObject<TColumnName>(nodes, nullptr, l); },
         "TColumnName.Create: aColumnName is of wrong type"},
        {[&] { NewParserObject<TVariable>(nodes, l); },
         "TVariable.Create: aVariableName is of wrong type"},
        {[&] { NewParserObject<TTablePrimary>(nodes, &userData, v, v, v, l, l); },
         "TTablePrimary.Create: aSelectExpr is of wrong type"},
        {[&] { NewParserObject<TTablePrimary>(nodes, &userData, nullptr, l, v, l, l); },
         "TTablePrimary.Create: aTableName is of wrong type"},
        {[&] { NewParserObject<TTablePrimary>(nodes, &userData, nullptr, v, l, l, l); },
         "TTablePrimary.Create: aCorrelationName is of wrong type"},
        {[&] { NewParserObject<TTablePrimary>(nodes, &userData, nullptr, v, v, v, l); },
         "TTablePrimary.Create: aColumnList is of wrong type"},
        {[&] { NewParserObject<TTablePrimary>(nodes, &userData, nullptr, v, v, l, v); },
         "TTablePrimary.Create: aProcParamList is of wrong type"},
        {fields(Select(List({Col("X.*")}), List({Table(kT)}))),
         "TQuerySpec.AddSelectedFields: selectItem of type a.* but without corresponding entry "
         "in fromList"},
        {fields(Select(List({Col("A"), nullptr}), List({Table(kT)}))),
         "TQuerySpec.AddSelectedFields: item 1 of selectList is not assigned"},
        {fields(Select(List({v}), List({Table(kT)}))),
         "TQuerySpec.AddSelectedFields: selectList item is of type TParserVar"},
        {fields(items(List({v}))), "TQuerySpec.AddSelectedFields: fromList item is of type "
                                   "TParserVar"},
        {fields(Select(List({Col("X.*")}), List({v}))),
         "TQuerySpec.AddSelectedFields: fromList item is of type TParserVar"},
        {fields(Select(List({NewParserObject<TSelectItem>(
                           nodes, NewParserObject<TColumnName>(nodes, nullptr, nullptr), nullptr)}),
                       List({Table(kT)}))),
         "TQuerySpec.AddSelectedFields: selectItem of type a.* but without aliasTableName "
         "given"},
        {fields(items(List({nullptr}))), "TQuerySpec.AddSelectedFields: fromList item is empty"},
        {fields(items(nullptr)), "TQuerySpec.AddSelectedFields: fromList is empty"},
        {fields(Select(List({Col("A")}), nullptr)),
         "TQuerySpec.GetTableForField: fromList is empty"},
        {fields(Select(List({Col("T.A")}), List({Table("T1"), v}))),
         "TQuerySpec.GetTableForField: fromList item 1 is of type TParserVar"},
        {fields(Select(List({Col("A")}), List({Table("T1"), l}))),
         "TQuerySpec.GetTableForField: fromList item 1 is of type TParserObjectList"},
        {fields(items(List({Table({})}))),
         "TTablePrimary.GetFullSelectFields: tableName AND selectExpr are empty"},
        {fields(items(List({Derived(items(List({Table(kT)})), "D", List({v}))}))),
         "TTablePrimary.GetFullSelectFields: item 0 of columnList is of type TParserVar"},
        {fields(items(List({Derived(items(List({Table(kT)})), "D", List({nullptr}))}))),
         "TTablePrimary.GetFullSelectFields: item 0 of columnList is empty"},
        {fromCte(List({v})),
         "TTablePrimary.GetFullSelectFields: item 0 of withList is of type TParserVar"},
        {fromCte(List({nullptr, With("C", List({Columns({"X"})->Items(0), v}), nullptr)})),
         "TTablePrimary.GetFullSelectFields: item 1 of derivedColumnList of withList item 1 is "
         "of type TParserVar"},
        {fromCte(List({With("C", List({nullptr}), nullptr)})),
         "TTablePrimary.GetFullSelectFields: item 0 of columnList of withList item 0 is empty"},
        {fromCte(List({With("C", nullptr, nullptr)})),
         "TTablePrimary.GetFullSelectFields: item 0 of withList has no selectExpr assigned"},
        {[&] { items(List({v}))->SelectedTableCount(); },
         "TSelectExpr.ComputeSelectedTables: fromList item 0 is of type TParserVar"},
        {[&] {
             // The first entry is valid, so the message has to name index 1. Asking for the
             // parameters raises the message of the table computation, so both counts depend on
             // the same walk through the FROM list.
             items(List({Table(kT), v}))->ProcParamCount();
         },
         "TSelectExpr.ComputeSelectedTables: fromList item 1 is of type TParserVar"},
    };
    for (const auto& c : cases) {
        // Taken after the whole table of cases was built, so the nodes of the prepared trees do
        // not count as growth.
        const int before = nodes.Count();
        EXPECT_EQ(ErrorOf(c.run), QString::fromLatin1(c.message));
        // A constructor that raises must leave no entry in the node list, or the list would hold
        // an object that was never completed. Resolution cases are exempt from this check.
        if (QString::fromLatin1(c.message).contains(QStringLiteral(".Create:"))) {
            EXPECT_EQ(nodes.Count(), before) << c.message;
        }
    }
}

// Cuts each log line down to the message, so that the varying text in front of it does not enter
// the comparison. A log that cannot be opened counts as one without lines.
QStringList ResolutionLines(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The offset of 3 skips the "): " and keeps the T: in "x): TQuerySpec.A" the match is at 1
        // and the text is taken from 4.
        const qsizetype at = line.indexOf("): T");
        if (at >= 0 && (line.contains("TQuerySpec.") || line.contains("TTablePrimary.")))
            lines << QString::fromUtf8(line.mid(at + 3)).trimmed();
    }
    // The lines keep their order in the log, which the comparison in the test depends on.
    return lines;
}

TEST_F(ResolutionTest, TraceSwitchGovernsTheResolutionLines) {
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace.log"));
    // General tracing is switched on at trace level first, so the absence of lines below can be
    // due only to the parser's own switch.
    ConfigureTrace(tlTrace, log, QStringLiteral(".old%"), 0, false, false);
    EXPECT_FALSE(SelectParserTrace());
    Fields(Select(nullptr, List({Table(kT)})));
    EXPECT_EQ(ResolutionLines(log), QStringList());

    SetSelectParserTrace(true);
    // A new tree is needed, since one that has been resolved answers from its stored lists and
    // would trace nothing.
    Fields(Select(nullptr, List({Table(kT)})));
    // Neither setting belongs to the fixture, so both are put back here or later tests would go on
    // tracing into a directory that is removed when this test ends.
    SetSelectParserTrace(false);
    ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    // The lines follow the path of a SELECT *: the query finds no select list and asks its one
    // FROM entry for all its fields, which come from the catalogue by name. Each line appears
    // once, so computing the list a second time would also fail here.
    EXPECT_EQ(ResolutionLines(log),
              QStringList({
                  QStringLiteral("TQuerySpec.AddSelectedFields: Start..."),
                  QStringLiteral("TQuerySpec.AddSelectedFields: ...no selectList (select * from "
                                 "...)..."),
                  QStringLiteral("TTablePrimary.GetFullSelectFields: Start..."),
                  QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal case: select ... "
                                 "from tableName as correlationName..."),
                  QStringLiteral("TTablePrimary.GetFullSelectFields: ...normal case: add fields "
                                 "from table or procedure name..."),
              }));
}

} // namespace
