/*
 * Runs a database tree view against real tables and checks three things together: the shape of the
 * tree, the dataset's current record and the rows stored. The tables are reset before each fixture
 * connects; a test then adds rows if it needs them, calls Open to build the SQL and bind the tree,
 * and shows the form before it works with points, focus or keys. Trees come in two kinds, codes
 * whose path names the parent (01|02 lies under 01) and rows with a PADRE reference. Dump writes a
 * tree as text, so one comparison covers nesting and order.
 */
#include "controls/vexdbtreeview.h"

#include "base/variants.h"
#include "controls/vexdbgrid.h"
#include "controls/vexmessages.h"
#include "data/vexdbutils/defaultvalues.h"
#include "fbaccess/IBSQL.h"
#include "platform/dataset/DBError.h"
#include "platform/forms/TForm.h"
#include "tests/controls/ctltest.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/treenodes.h"
#include "tests/support/widgets/widgettest.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Describes a table well enough for Open to write its five SQL statements. The key serves for
// ordering and for finding a row, and it must also be among the columns, since the where clauses
// take its value from a parameter of the same name.
struct TreeTable {
    QString name;
    QString key;
    QStringList columns;
};

const TreeTable kCodigos{
    QStringLiteral("TV_CODIGOS"),
    QStringLiteral("CODIGO"),
    {QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"), QStringLiteral("ESTADO")}};
const TreeTable kPadres{QStringLiteral("TV_PADRES"),
                        QStringLiteral("ID"),
                        {QStringLiteral("ID"), QStringLiteral("PADRE"), QStringLiteral("NOMBRE"),
                         QStringLiteral("ESTADO")}};
const TreeTable kLineas{
    QStringLiteral("TV_LINEAS"),
    QStringLiteral("NRO_LINEA"),
    {QStringLiteral("NRO_LINEA"), QStringLiteral("PADRE"), QStringLiteral("NOMBRE")}};

// The tree's tables with their rows as the script leaves them, kept in copies so that each
// test starts from them even after a move committed its changes.
const TestDatabase& TreeDatabase() {
    // A function-local static is built on the first call only, so the scripts run once per process
    // and the tests share one database.
    static TestDatabase database(
        {QStringLiteral("framework.sql"), QStringLiteral("controls_test.sql")});
    // The initialiser of this second static is used to run the copying once. It stands after the
    // database because the lambda needs it, and the value true has no use beyond that. The script
    // commits after the CREATE statements so that the new tables are there for the INSERTs, and
    // SELECT * relies on the copies having their columns in the order of the source tables.
    static const bool copied = [] {
        database.Isql(QStringLiteral(
            "CREATE TABLE TV_CODIGOS_COPIA (CODIGO VARCHAR(40), NOMBRE VARCHAR(60), ESTADO "
            "CHAR(1));\n"
            "CREATE TABLE TV_PADRES_COPIA (ID INTEGER, PADRE INTEGER, NOMBRE VARCHAR(60), "
            "ESTADO CHAR(1));\n"
            "CREATE TABLE TV_LINEAS_COPIA (NRO_LINEA INTEGER, PADRE INTEGER, NOMBRE "
            "VARCHAR(60));\nCOMMIT;\n"
            "INSERT INTO TV_CODIGOS_COPIA SELECT * FROM TV_CODIGOS;\n"
            "INSERT INTO TV_PADRES_COPIA SELECT * FROM TV_PADRES;\n"
            "INSERT INTO TV_LINEAS_COPIA SELECT * FROM TV_LINEAS;\nCOMMIT;\n"));
        return true;
    }();
    Q_UNUSED(copied);
    return database;
}

// Empties the three tables and fills them from the copies, then commits, so that other connections
// see the restored rows. Restoring by rows is needed because a move may have committed, which a
// rollback at the end of a test could not undo.
const TestDatabase& ResetTreeDatabase() {
    const TestDatabase& database = TreeDatabase();
    database.Isql(QStringLiteral("DELETE FROM TV_CODIGOS;\nDELETE FROM TV_PADRES;\n"
                                 "DELETE FROM TV_LINEAS;\n"
                                 "INSERT INTO TV_CODIGOS SELECT * FROM TV_CODIGOS_COPIA;\n"
                                 "INSERT INTO TV_PADRES SELECT * FROM TV_PADRES_COPIA;\n"
                                 "INSERT INTO TV_LINEAS SELECT * FROM TV_LINEAS_COPIA;\n"
                                 "COMMIT;\n"));
    return database;
}

// A framework window that counts its acceptances.
class AcceptingForm : public TForm, public TVexFrameworkWindow {
public:
    void Aceptar() override { ++accepted; }
    int accepted = 0;
};

class TreeViewTest : public CtlDbTest {
protected:
    // The reset is an argument to the base constructor, so it has finished before the base is set
    // up with the database. The line edit lies under the tree, at y 420 against the tree's bottom
    // at 400, and is the target of Ctrl+Down in the Keys test.
    TreeViewTest() : CtlDbTest(ResetTreeDatabase()) {
        form.resize(420, 520);
        tree = new TVexDBTreeView(&form);
        tree->setGeometry(0, 0, 300, 400);
        below = new QLineEdit(&form);
        below->setGeometry(0, 420, 300, 24);
    }

    // Puts the dataset on the table and opens it with the tree bound.
    void Open(const TreeTable& table, bool withRef = false, bool build = true) {
        // The column list gives the parts of the statements. For kCodigos cols is "CODIGO, NOMBRE,
        // ESTADO", params holds ":CODIGO" and so on, and sets holds "CODIGO = :CODIGO" and so on.
        const QString cols = table.columns.join(QStringLiteral(", "));
        QStringList params, sets;
        for (const QString& c : table.columns) {
            params.append(u':' + c);
            sets.append(c + QStringLiteral(" = :") + c);
        }
        ds.TableName = table.name;
        ds.SelectSQL()->SetText(
            QStringLiteral("select %1 from %2 order by %3").arg(cols, table.name, table.key));
        ds.InsertSQL()->SetText(QStringLiteral("insert into %1 (%2) values (%3)")
                                    .arg(table.name, cols, params.join(QStringLiteral(", "))));
        // The key is in the set list too, so the row must be found by the value it had before the
        // edit. When 01|02 becomes 03|02, :CODIGO carries the new code and :OLD_CODIGO the one
        // still stored.
        ds.ModifySQL()->SetText(QStringLiteral("update %1 set %2 where %3 = :OLD_%3")
                                    .arg(table.name, sets.join(QStringLiteral(", ")), table.key));
        ds.DeleteSQL()->SetText(
            QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(table.name, table.key));
        ds.RefreshSQL()->SetText(
            QStringLiteral("select %1 from %2 where %3 = :%3").arg(cols, table.name, table.key));
        tree->SetKeyFieldName(table.key);
        // With build false the label field stays empty. The test then names it and calls
        // RecargarArbol itself, so that an error in the structure comes out of that call, where it
        // can be caught, and not out of opening the dataset.
        tree->SetLabelFieldName(build ? QStringLiteral("NOMBRE") : QString());
        if (withRef)
            tree->SetRefFieldName(QStringLiteral("PADRE"));
        // Bound after the field names and before the dataset opens, so that the tree already knows
        // its fields when the open reaches it.
        tree->SetDataSource(&source);
        ds.Open();
    }

    bool Show() { return ShowActive(&form); }
    // Whether a caption editor of the tree has the focus.
    bool EditorOpen() const {
        QWidget* focused = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(focused) && tree->isAncestorOf(focused);
    }

    // The first column of the first row as the test's transaction sees it.
    QString Seen(const QString& select) {
        // The statement borrows the test's own connection and transaction, so it also sees changes
        // not yet committed. A query without rows gives an empty string.
        TIBSQL statement;
        statement.SetDatabase(db.get());
        statement.SetTransaction(tr.get());
        statement.SQL()->SetText(select);
        statement.ExecQuery();
        return statement.Eof() ? QString() : statement.Fields(0)->AsString();
    }
    // Runs a statement in the test's transaction.
    void Exec(const QString& sql) {
        TIBSQL statement;
        statement.SetDatabase(db.get());
        statement.SetTransaction(tr.get());
        statement.SQL()->SetText(sql);
        statement.ExecQuery();
    }

    // The tree as identifiers, children in braces.
    static QString Dump(const QTreeWidgetItem* node) {
        // Recurses depth first and keeps the children's order. A node 1 with children 2 and 3,
        // where 2 has the child 4, comes out as 1{2{4} 3}; a leaf has no braces.
        QString text = VarToStr(TVexDBTreeView::NodeData(node)->Id);
        if (node->childCount() == 0)
            return text;
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children.append(Dump(node->child(i)));
        return text + u'{' + children.join(u' ') + u'}';
    }
    QString Dump() const {
        QStringList roots;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            roots.append(Dump(tree->topLevelItem(i)));
        return roots.join(u' ');
    }

    QTreeWidgetItem* Node(const QString& id) const { return TreeNode(tree, id); }
    QPoint At(const QString& id) const { return TreeNodePoint(tree, id); }
    QString Current() const {
        const TVexDBTVNodeData* data = TVexDBTreeView::NodeData(tree->currentItem());
        return data ? VarToStr(data->Id) : QString();
    }
    QString Key() const { return ds.FieldByName(tree->KeyFieldName())->AsString(); }
    // Walks from the first record and stops on the first match, leaving the dataset there. FAIL
    // returns from this helper only: the test is marked as failed but goes on, with the dataset at
    // its end.
    void GoTo(const QString& key) {
        for (ds.First(); !ds.Eof(); ds.Next())
            if (Key() == key)
                return;
        FAIL() << "no record " << key.toStdString();
    }
    // The codes of TV_CODIGOS that start with the text, in order, joined by blanks.
    QString Codes(const QString& start) const {
        return Stored(QStringLiteral("select cast(list(CODIGO, ' ') as varchar(4000)) from "
                                     "(select CODIGO from TV_CODIGOS where CODIGO starting "
                                     "with '%1' order by CODIGO)")
                          .arg(QString(start).replace(u'\'', QStringLiteral("''"))));
    }

    TForm form;
    TVexDBTreeView* tree;
    QLineEdit* below;
};

TEST_F(TreeViewTest, CodesBuildTheirPathsAndAnOrphanStaysAtTopLevel) {
    Open(kCodigos);
    // The parent is the path without its last part: 01|02|05 goes under 01|02. There is no row 07,
    // so 07|01 has nothing to hang from and becomes a top-level node.
    EXPECT_EQ(Dump(), QStringLiteral("01{01|02{01|02|05}} 03 04{04|01} 07|01 AB1{AB1|01} "
                                     "A_1{A_1|01} O'B{O'B|01} P%{P%|01} PX{PX|01}"));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Activos"));
    EXPECT_EQ(Current(), QStringLiteral("01")); // the dataset's record
    EXPECT_EQ(Key(), QStringLiteral("01"));

    tree->SetJoinIdAndLabel(true);
    tree->RecargarArbol();
    // The joined caption takes only the last part of the code, so 01|02 shows as "02 - Ventas";
    // the place in the tree already tells the rest.
    EXPECT_EQ(Node(QStringLiteral("01|02"))->text(0), QStringLiteral("02 - Ventas"));
    EXPECT_EQ(Node(QStringLiteral("07|01"))->text(0), QStringLiteral("01 - Huérfano"));
    EXPECT_EQ(Node(QStringLiteral("01"))->text(0), QStringLiteral("01 - Activos"));
}

TEST_F(TreeViewTest, ACycleRaisesItsCodesAndTheTreeShowsTheNodesReached) {
    // 10 and 11 name each other as parent, so neither can be reached from a top-level node. 20
    // names the parent 99, which has no row; it is an orphan and is still shown at top level.
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (10, 11, 'A')");
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (11, 10, 'B')");
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (20, 99, 'Sin padre')");
    Open(kPadres, true, false);
    tree->SetLabelFieldName(QStringLiteral("NOMBRE"));
    const QString prefix = QStringLiteral("Error en la estructura de los datos, posiblemente "
                                          "existe una dependencia cíclica.\r\nCódigos afectados: ");
    try {
        tree->RecargarArbol();
        FAIL() << "no error";
    } catch (const Exception& e) {
        ASSERT_TRUE(e.Message().startsWith(prefix)) << e.what();
        const QStringList codes = e.Message().mid(prefix.size()).split(u';');
        // The missing parent of the orphan is listed too, as there is an error.
        EXPECT_EQ(
            QSet<QString>(codes.begin(), codes.end()),
            (QSet<QString>{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("99")}));
    }
    EXPECT_EQ(Dump(), QStringLiteral("1{2{4} 3} 20"));
    // The build ended in an exception, and the tree must still have left its busy state.
    EXPECT_FALSE(tree->Busy());
}

TEST_F(TreeViewTest, ChildrenReadBeforeTheirParentGoUnderIt) {
    // In identifier order 30 and 31 come before their parent 40; 32 comes after its parent.
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (30, 40, 'Hija')");
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (31, 40, 'Otra hija')");
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (32, 31, 'Nieta')");
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (40, 1, 'Madre')");
    // A null parent makes a top-level node, so 50 stands beside 1 in the expected tree.
    Exec("insert into TV_PADRES (ID, PADRE, NOMBRE) values (50, NULL, 'Otra raíz')");
    Open(kPadres, true, false);
    tree->SetLabelFieldName(QStringLiteral("NOMBRE"));
    tree->RecargarArbol();
    EXPECT_EQ(Dump(), QStringLiteral("1{2{4} 3 40{30 31{32}}} 50"));
    tree->RecargarArbol(); // a second build over the reused room gives the same tree
    EXPECT_EQ(Dump(), QStringLiteral("1{2{4} 3 40{30 31{32}}} 50"));
}

TEST_F(TreeViewTest, TheTreeFollowsTheDatasetAndTheDatasetTheTree) {
    Open(kPadres, true);
    ASSERT_TRUE(Show());
    GoTo(QStringLiteral("4"));
    EXPECT_EQ(Current(), QStringLiteral("4"));
    // The other direction: choosing a node must move the dataset to that node's record.
    tree->setCurrentItem(Node(QStringLiteral("3")));
    EXPECT_EQ(Key(), QStringLiteral("3"));
    // A label follows at once; a parent reference rebuilds, keeping the record.
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString(QStringLiteral("Rama tres"));
    EXPECT_EQ(Node(QStringLiteral("3"))->text(0), QStringLiteral("Rama tres"));
    ds.Post();
    GoTo(QStringLiteral("4"));
    ds.Edit();
    // Node 4 goes from parent 2 to parent 3, so 1{2{4} 3} turns into 1{2 3{4}}. The rebuild must
    // bring back both the current record and the label changed earlier.
    ds.FieldByName("PADRE")->SetAsInteger(3);
    ds.Post();
    EXPECT_EQ(Dump(), QStringLiteral("1{2 3{4}}"));
    EXPECT_EQ(Key(), QStringLiteral("4"));
    EXPECT_EQ(Current(), QStringLiteral("4"));
    EXPECT_EQ(Node(QStringLiteral("3"))->text(0), QStringLiteral("Rama tres"));
}

TEST_F(TreeViewTest, ADataSetReopenedWithoutTheParentFieldLeavesTheTreeEmpty) {
    CaughtErrors errors;
    Open(kPadres, true);
    ASSERT_TRUE(Show());
    ds.Close();
    // The new select drops PADRE while the tree still names it as its parent field. Opening and
    // moving must then not throw; the tree just stays empty until the field names fit the dataset
    // again.
    ds.SelectSQL()->SetText(QStringLiteral("select ID, NOMBRE from TV_PADRES order by ID"));
    EXPECT_NO_THROW(ds.Open());
    EXPECT_NO_THROW(ds.Next());
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    // Its owner names the fields again and rebuilds.
    tree->SetRefFieldName(QString());
    tree->RecargarArbol();
    EXPECT_EQ(Dump(), QStringLiteral("1 2 3 4"));
    EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join(u'\n').toStdString();
}

TEST_F(TreeViewTest, MovingACodeRenamesItsSubtreeUnderOrBeside) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    tree->setCurrentItem(Node(QStringLiteral("01|02")));
    QPoint at = At(QStringLiteral("03"));
    // MoveNode moves the current node to the node at the point. With false it goes under that
    // node: 01|02 becomes 03|02, and its child 01|02|05 must follow as 03|02|05.
    ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), false));
    EXPECT_EQ(Codes(QStringLiteral("0")), QStringLiteral("01 03 03|02 03|02|05 04 04|01 07|01"));
    tree->setCurrentItem(Node(QStringLiteral("03|02")));
    // The first move changed the codes, so node and point are looked up again. With true the node
    // goes beside the target and so under the target's parent: next to 04|01 it becomes 04|02.
    at = At(QStringLiteral("04|01"));
    ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), true));
    EXPECT_EQ(Codes(QStringLiteral("0")), QStringLiteral("01 03 04 04|01 04|02 04|02|05 07|01"));
    EXPECT_TRUE(Dump().startsWith(QStringLiteral("01 03 04{04|01 04|02{04|02|05}} 07|01 AB1")));
}

TEST_F(TreeViewTest, AReadOnlyTreeOnlyChoosesRecords) {
    Open(kCodigos);
    tree->SetReadOnly(true);
    ASSERT_TRUE(Show());
    const QString before = Dump();
    tree->setCurrentItem(Node(QStringLiteral("01|02")));
    EXPECT_EQ(Key(), QStringLiteral("01|02")); // choosing still moves the dataset
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_FALSE(EditorOpen());
    // F2 is one way into the caption editor and editItem another; a read-only tree has to refuse
    // both.
    tree->editItem(tree->currentItem(), 0);
    EXPECT_FALSE(EditorOpen());
    EXPECT_FALSE(tree->InsertarNodo(-2, 0, true, QVariant(), QString()));
    const QPoint at = At(QStringLiteral("03"));
    EXPECT_FALSE(tree->MoveNode(at.x(), at.y(), false));
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Codes(QStringLiteral("0")), QStringLiteral("01 01|02 01|02|05 03 04 04|01 07|01"));
}

TEST_F(TreeViewTest, CodesWithPatternCharactersOrQuotesMoveExactlyTheirOwnSubtree) {
    struct Case {
        QString moved;
        QString look_alike; // a branch that LIKE would have matched too
    };
    // As a LIKE pattern, A_1 would also match AB1 and P% would also match PX, because _ stands for
    // one character and % for any run of them. O'B is there for its quote; it has no look-alike
    // branch and names itself.
    const Case cases[] = {{QStringLiteral("A_1"), QStringLiteral("AB1")},
                          {QStringLiteral("P%"), QStringLiteral("PX")},
                          {QStringLiteral("O'B"), QStringLiteral("O'B")}};
    Open(kCodigos);
    ASSERT_TRUE(Show());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved.toStdString());
        const QString before = Codes(c.look_alike);
        tree->setCurrentItem(Node(c.moved));
        const QPoint at = At(QStringLiteral("03"));
        ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), false));
        EXPECT_EQ(Codes(QStringLiteral("03|") + c.moved),
                  QStringLiteral("03|%1 03|%1|01").arg(c.moved));
        // No row may keep the old prefix. For A_1 the search is for codes that start with "A_1|",
        // and its child must now be 03|A_1|01.
        EXPECT_EQ(Codes(c.moved + u'|'), QStringLiteral("<null>"));
        // O'B stands as its own look-alike and has just moved, so comparing it with its earlier
        // codes would fail.
        if (c.look_alike != c.moved) {
            EXPECT_EQ(Codes(c.look_alike), before);
        }
    }
    // Moving renames rows and neither adds nor drops any; the count is that of the 17 codes in the
    // first test's tree.
    EXPECT_EQ(Stored("select count(*) from TV_CODIGOS"), QStringLiteral("17"));
}

TEST_F(TreeViewTest, ADropOnItselfOrADescendantChangesNothing) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    tree->setCurrentItem(Node(QStringLiteral("01")));
    for (const QString& target :
         {QStringLiteral("01"), QStringLiteral("01|02"), QStringLiteral("01|02|05")})
        for (const bool beside : {false, true}) {
            const QPoint at = At(target);
            EXPECT_FALSE(tree->MoveNode(at.x(), at.y(), beside)) << target.toStdString();
        }
    EXPECT_EQ(Codes(QStringLiteral("01")), QStringLiteral("01 01|02 01|02|05"));
}

TEST_F(TreeViewTest, ADropOnADescendantStoresNoCycle) {
    Open(kPadres, true);
    ASSERT_TRUE(Show());
    tree->setCurrentItem(Node(QStringLiteral("1")));
    const QPoint at = At(QStringLiteral("4"));
    // 4 lies under 2 and 2 under 1. Giving 1 the parent 4 would close the ring 1, 4, 2, 1 and cut
    // the whole branch off from the top level.
    EXPECT_FALSE(tree->MoveNode(at.x(), at.y(), false));
    // The row of 1 has a null parent, which coalesce turns into 0, so "0" means that the stored
    // reference has not changed.
    EXPECT_EQ(Stored("select coalesce(PADRE, 0) from TV_PADRES where ID = 1"), QStringLiteral("0"));
    EXPECT_EQ(Dump(), QStringLiteral("1{2{4} 3}"));
}

TEST_F(TreeViewTest, MovingByParentReference) {
    Open(kPadres, true);
    ASSERT_TRUE(Show());
    tree->setCurrentItem(Node(QStringLiteral("4")));
    QPoint at = At(QStringLiteral("3"));
    ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), false));
    EXPECT_EQ(Stored("select PADRE from TV_PADRES where ID = 4"), QStringLiteral("3"));
    at = At(QStringLiteral("1"));
    tree->setCurrentItem(Node(QStringLiteral("4")));
    // Beside a top-level node there is no parent to take over, so PADRE is stored as null and 4
    // becomes a root.
    ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), true));
    EXPECT_EQ(Stored("select PADRE from TV_PADRES where ID = 4"), QStringLiteral("<null>"));
    EXPECT_EQ(Dump(), QStringLiteral("1{2 3} 4"));
}

class NumberedTreeTest : public TreeViewTest {
protected:
    // The numbering settings go onto the dataset in the constructor, so they are in place before a
    // test calls Open with the line table.
    NumberedTreeTest() {
        ds.CampoInc = QStringLiteral("NRO_LINEA");
        ds.IncGenerador = 0;
    }
};

TEST_F(NumberedTreeTest, AMovedLineTakesAFreeNumberAndKeepsItsChildren) {
    Open(kLineas, true);
    ASSERT_TRUE(Show());
    TraceCapture trace;
    tree->setCurrentItem(Node(QStringLiteral("10")));
    QPoint at = At(QStringLiteral("100"));
    // The tree starts as 10{20} 30 100. Under 100, the last node, the line needs a number above
    // 100: the range runs from 100 to 20100 and its middle is (100 + 20100) / 2 = 10100.
    ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), false));
    EXPECT_TRUE(trace.Text().contains(QStringLiteral(
        "TVexDBTreeView.MoveNode: nroLinMin=100, nroLinMax=20100, Id. nuevo=10100")));
    EXPECT_EQ(Stored("select PADRE from TV_LINEAS where NRO_LINEA = 10100"), QStringLiteral("100"));
    // The key of the moved line has changed, so its child must have its reference changed from 10
    // to 10100, or it would be left as an orphan.
    EXPECT_EQ(Stored("select PADRE from TV_LINEAS where NRO_LINEA = 20"), QStringLiteral("10100"));
    EXPECT_EQ(Dump(), QStringLiteral("30 100{10100{20}}"));
}

TEST_F(NumberedTreeTest, ATakenNumberGivesTheNearestFreeOne) {
    Exec("insert into TV_LINEAS (NRO_LINEA, PADRE, NOMBRE) values (10100, 30, 'Ocupa')");
    Open(kLineas, true);
    ASSERT_TRUE(Show());
    // The middle of the range is tried first. Here 10100 is taken by the inserted row, so the
    // result is its free neighbour 10099; the two other ranges have free middles, 25 and 11.
    EXPECT_EQ(tree->NumeroLibre(100, 20100), 10099);
    EXPECT_EQ(tree->NumeroLibre(20, 30), 25);
    EXPECT_EQ(tree->NumeroLibre(10, 12), 11);
    TraceCapture trace;
    tree->setCurrentItem(Node(QStringLiteral("20")));
    const QPoint at = At(QStringLiteral("100"));
    ASSERT_TRUE(tree->MoveNode(at.x(), at.y(), false));
    EXPECT_TRUE(trace.Text().contains(
        QStringLiteral("TVexDBTreeView.MoveNode: nroLinMin=100, nroLinMax=20100, Id. nuevo=10099")))
        << trace.Text().toStdString();
    EXPECT_EQ(Dump(), QStringLiteral("10 30{10100} 100{10099}"));
}

class MultiSelectTreeTest : public TreeViewTest {
protected:
    // Puts a grid on the same form and data source as the tree, with multiple selection added to
    // the options it already has. This is done before Open, after which the tree is expected to
    // have found the grid and to have taken over its selection mode.
    MultiSelectTreeTest() {
        grid = new TVexDBGrid(&form);
        grid->setGeometry(305, 0, 110, 400);
        grid->SetDataSource(&source);
        grid->SetOptions(grid->Options() | dgMultiSelect);
    }
    QSet<QString> Selected() const {
        QSet<QString> ids;
        for (QTreeWidgetItem* node : tree->selectedItems())
            ids.insert(VarToStr(TVexDBTreeView::NodeData(node)->Id));
        return ids;
    }
    // The identifiers of the grid's marked rows, read without moving the dataset (a jump
    // to a bookmark is a dataset change, which rebuilds the tree).
    QSet<QString> GridRows() const {
        QSet<QString> keys;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const TVexDBTVNodeData* data = TVexDBTreeView::NodeData(*it);
            // A node keeps the bookmark of its record, and the grid holds its marked rows as
            // bookmarks. Looking the one up in the other gives the marked identifiers with the
            // dataset left where it is.
            if (grid->SelectedRows().Contains(data->Bookmark))
                keys.insert(VarToStr(data->Id));
        }
        return keys;
    }
    TVexDBGrid* grid;
};

TEST_F(MultiSelectTreeTest, AClickTogglesANodeAndTheGridsRowsFollow) {
    Open(kPadres, true);
    ASSERT_EQ(tree->GridAsociado(), grid);
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::MultiSelection);
    ASSERT_TRUE(Show());
    tree->expandAll();
    const auto click = [&](const char* id) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          At(QString::fromLatin1(id)));
    };
    click("2");
    click("4");
    EXPECT_EQ(Selected(), (QSet<QString>{QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_EQ(GridRows(), (QSet<QString>{QStringLiteral("2"), QStringLiteral("4")}));
    // A second click on a marked node takes the mark away and leaves the other one: {2, 4} becomes
    // {4}, in the tree and in the grid.
    click("2");
    EXPECT_EQ(Selected(), QSet<QString>{QStringLiteral("4")});
    EXPECT_EQ(GridRows(), QSet<QString>{QStringLiteral("4")});
}

TEST_F(MultiSelectTreeTest, SyncFromTheGridSelectsItsRowsAndLeavesNoCurrentNode) {
    Open(kPadres, true);
    ASSERT_TRUE(Show());
    for (const char* id : {"1", "3"}) {
        GoTo(QString::fromLatin1(id));
        // Marks the row the dataset stands on, which is why GoTo comes first in each round.
        grid->SelectedRows().SetCurrentRowSelected(true);
    }
    TraceCapture trace;
    tree->SincronizarDesdeGrid();
    EXPECT_EQ(Selected(), (QSet<QString>{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(tree->currentItem(), nullptr);
    // One trace entry for each node that becomes selected. Rows are counted from 0, so
    // SelectedRows[1] is the second marked row.
    EXPECT_EQ(trace.Text().count(QStringLiteral("SELECCIONADO")), 2);
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("DBGrid.SelectedRows[1]: ")));
    // Selecting nodes in the tree must not flow back into the grid, whose marks have to be the
    // same as before.
    EXPECT_EQ(GridRows(), (QSet<QString>{QStringLiteral("1"), QStringLiteral("3")}));
    // The same selection again traces nothing new.
    TraceCapture again;
    tree->SincronizarDesdeGrid();
    EXPECT_FALSE(again.Text().contains(QStringLiteral("SELECCIONADO")));
}

class InsertTreeTest : public TreeViewTest {
protected:
    // Types the caption into the node's open editor and ends with the key.
    void Type(const QString& text, int endKey = Qt::Key_Return) {
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key(endKey));
    }
    CaughtErrors errors;
};

TEST_F(InsertTreeTest, ATypedCodeAndLabelBecomeARecordWithTheDefaultValues) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    tree->SetJoinIdAndLabel(true);
    // A default value names a field and its content; it fills ESTADO, which the caption cannot
    // supply.
    TIBFBDefaultValue* value = tree->DefaultValues()->Add();
    value->SetFieldName(QStringLiteral("ESTADO"));
    value->SetFieldValue(QStringLiteral("N"));
    tree->setCurrentItem(Node(QStringLiteral("01")));
    // A null identifier asks for one to be typed: the node appears with a provisional caption and
    // an open editor. True makes it a child of the current node, so the typed 05 becomes 01|05,
    // and the text after the separator becomes NOMBRE.
    ASSERT_TRUE(tree->InsertarNodo(-2, -2, true, Null(), QString()));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Cambiar"));
    EXPECT_TRUE(EditorOpen());
    Type(QStringLiteral("05 - Nuevo"));
    EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join(u'\n').toStdString();
    EXPECT_EQ(Seen("select NOMBRE || ':' || ESTADO from TV_CODIGOS where CODIGO = '01|05'"),
              QStringLiteral("Nuevo:N"));
    EXPECT_EQ(Node(QStringLiteral("01|05"))->text(0), QStringLiteral("05 - Nuevo"));
    EXPECT_EQ(Key(), QStringLiteral("01|05"));
}

TEST_F(InsertTreeTest, AGivenIdentifierIsInsertedAtOnce) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    tree->setCurrentItem(Node(QStringLiteral("04|01")));
    ASSERT_TRUE(
        tree->InsertarNodo(-2, -2, false, QStringLiteral("09"), QStringLiteral("Reservas")));
    QTreeWidgetItem* node = Node(QStringLiteral("04|09"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->parent(), Node(QStringLiteral("04")));
    EXPECT_EQ(node->text(0), QStringLiteral("Reservas"));
    EXPECT_EQ(tree->currentItem(), node);
    EXPECT_FALSE(EditorOpen());
}

TEST_F(InsertTreeTest, AnEmptyIdAndLabelSeparatorIsRefused) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    tree->SetJoinIdAndLabel(true);
    tree->SetIdAndLabelSeparator(QString());
    // The node is accepted at this point. The refusal comes only when the caption is entered,
    // because without a separator it cannot be split into code and label.
    ASSERT_TRUE(tree->InsertarNodo(-2, -2, false, Null(), QString()));
    Type(QStringLiteral("08 - Otro"));
    ASSERT_EQ(errors.Errors().size(), 1);
    EXPECT_EQ(errors.Errors().first(),
              QStringLiteral("If you set JoinIdAndLable to True you have to give a string for "
                             "field IdAndLabelSeparator"));
    EXPECT_EQ(Node(QString()), nullptr); // rebuilt from the database
}

TEST_F(InsertTreeTest, AFailedInsertLeavesNoRecord) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    const QString count = QStringLiteral("select count(*) from TV_CODIGOS");
    const QString records = Seen(count);
    // The first post fails: the insert is cancelled.
    ds.FailPostWith = QStringLiteral("sin permiso");
    QVariant id = QStringLiteral("90");
    TBookmark bookmark;
    EXPECT_THROW(tree->InsertarRegistro(id, Null(), QStringLiteral("X"), bookmark), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    // The second post fails: the record inserted by the first goes again.
    ds.FailPostWith.clear();
    int posts = 0;
    // Inserting a record takes two posts. The counter lets the first through and throws on the
    // second, at a point where the row already exists and has to be removed again.
    ds.SetBeforePost([&](TDataSet*) {
        if (++posts == 2)
            throw EDatabaseError(QStringLiteral("segundo"));
    });
    EXPECT_THROW(tree->InsertarRegistro(id, Null(), QStringLiteral("X"), bookmark), EDatabaseError);
    // The handler refers to the local counter, while the dataset belongs to the fixture and
    // outlives it, so the handler is taken off before the test returns.
    ds.SetBeforePost({});
    EXPECT_EQ(ds.State(), dsBrowse);
    // Counted in the test's own transaction, so that a row left behind without a commit would show
    // up.
    EXPECT_EQ(Seen(count), records);
}

TEST_F(InsertTreeTest, ACancelledNewNodeLeavesTheTreeAsItWas) {
    Open(kCodigos);
    ASSERT_TRUE(Show());
    tree->setCurrentItem(Node(QStringLiteral("03")));
    const QString before = Dump();
    ASSERT_TRUE(tree->InsertarNodo(-2, -2, true, Null(), QString()));
    // The new node is in the tree while its caption is being typed, before there is a record for
    // it. Escape then has only the node to remove, and the table keeps its 17 rows.
    EXPECT_EQ(Node(QStringLiteral("03"))->childCount(), 1);
    Type(QStringLiteral("x"), Qt::Key_Escape);
    EXPECT_TRUE(errors.Errors().isEmpty());
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(Stored("select count(*) from TV_CODIGOS"), QStringLiteral("17"));
}

TEST_F(NumberedTreeTest, ANewLineStartsOnItsAnchorOrOnTheLastSibling) {
    CaughtErrors errors;
    Open(kLineas, true);
    ASSERT_TRUE(Show());
    QString startedOn;
    bool manual = false;
    // Records where the dataset stands and whether the insert is marked as manual at the moment
    // the insert begins; after it both may have changed.
    ds.SetBeforeInsert([&](TDataSet*) {
        startedOn = Key();
        manual = ds.InsercionManual;
    });
    // Gives the new line the number 25, between its sibling 20 and the anchor 30, so it lands as
    // the last child of 10.
    ds.SetOnNewRecord([&](TDataSet*) { ds.FieldByName("NRO_LINEA")->SetAsInteger(25); });
    // A child of 10 goes before 30, the node after 10's subtree.
    tree->setCurrentItem(Node(QStringLiteral("10")));
    ASSERT_TRUE(tree->InsertarNodo(-2, -2, true, Null(), QString()));
    EXPECT_EQ(Key(), QStringLiteral("30"));
    EXPECT_TRUE(ds.InsercionManual);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("Nueva"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join(u'\n').toStdString();
    EXPECT_EQ(startedOn, QStringLiteral("30"));
    EXPECT_TRUE(manual);
    EXPECT_EQ(Dump(), QStringLiteral("10{20 25} 30 100"));
    EXPECT_EQ(Current(), QStringLiteral("25"));

    // A sibling of a top-level node has no anchor: the last sibling's record.
    ds.InsercionManual = false;
    tree->setCurrentItem(Node(QStringLiteral("30")));
    ASSERT_TRUE(tree->InsertarNodo(-2, -2, false, Null(), QString()));
    EXPECT_EQ(Key(), QStringLiteral("100"));
    EXPECT_FALSE(ds.InsercionManual);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(Dump(), QStringLiteral("10{20 25} 30 100"));
    // The first handler writes to locals of this test, so both are removed while those locals
    // still exist.
    ds.SetBeforeInsert({});
    ds.SetOnNewRecord({});
}

TEST_F(TreeViewTest, Keys) {
    CaughtErrors errors;
    Open(kPadres, true);
    ASSERT_TRUE(Show());
    tree->setFocus();
    tree->expandAll();
    tree->setCurrentItem(Node(QStringLiteral("3")));
    // Ctrl+Home and Ctrl+End go to the first and last node among the siblings, not of the whole
    // tree: from 3 to 2 and back. Node 1 is alone on its level, so there the key changes nothing.
    QTest::keyClick(tree, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Current(), QStringLiteral("2"));
    QTest::keyClick(tree, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), QStringLiteral("3"));
    tree->setCurrentItem(Node(QStringLiteral("1")));
    QTest::keyClick(tree, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Current(), QStringLiteral("1"));

    // Esc cancels an edit first; Enter posts one.
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString(QStringLiteral("Cambiada"));
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), QStringLiteral("Raíz"));
    // The first Escape is used up by the edit, so the form must still be showing.
    EXPECT_TRUE(form.isVisible());

    // Ctrl+Down posts and moves the focus to the control below.
    tree->setFocus();
    ds.Edit();
    ds.FieldByName("NOMBRE")->SetAsString(QStringLiteral("Raíz nueva"));
    QTest::keyClick(tree, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.FieldByName("NOMBRE")->AsString(), QStringLiteral("Raíz nueva"));
    EXPECT_EQ(QApplication::focusWidget(), below);

    // Without an edit, Esc and Enter hide a plain owner form.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    // The form was hidden by Escape and has to be shown and active again before the tree can take
    // the key.
    ASSERT_TRUE(Show());
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(errors.Errors().isEmpty()) << errors.Errors().join(u'\n').toStdString();
}

// Needs no database, as the tree has no data source here. Return calls the window's Aceptar once;
// this one only counts, so the window stays visible where a plain form would have been hidden.
TEST(TreeViewWindow, EnterAcceptsAFrameworkWindow) {
    AcceptingForm window;
    auto* tree = new TVexDBTreeView(&window);
    tree->resize(200, 200);
    ASSERT_TRUE(ShowActive(&window));
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(window.accepted, 1);
    EXPECT_TRUE(window.isVisible());
}

} // namespace
