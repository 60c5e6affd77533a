/*
 * Checks the article window's additional menus, category trees and filter panels against a test
 * database. Tests open windows with Abrir, some with another select so that the main dataset calls
 * for a tree. They then work the window as a user would or call its methods directly, and compare
 * what the widgets, the message boxes, the database and the ini file hold afterwards. The database
 * outlives a single test, so whatever a test stores there has to be cleared or put back, or the
 * next window opens in a different state.
 */
#include "base/exception.h"
#include "controls/vexbuttons/TVexBitBtn.h"
#include "controls/vexdbtreeview.h"
#include "data/vexdbutils/registry.h"
#include "data/vexibdataset/fields.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "shell/unitdlgmsg.h"
#include "shell/unitformchild/menuadicional.h"
#include "tests/formchild/fixture.h"
#include "tests/support/rewritecounter.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/treenodes.h"

#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>

#include <optional>

namespace {

const QString kRegistryKey = QStringLiteral("KUZ\\Formularios\\FormArticulos");

class WindowDbTest : public FormChildDbTest {
protected:
    void SetUp() override {
        FormChildDbTest::SetUp();
        // The windows keep their stored choices in this table. An "N" left behind by one test
        // would stop the windows of the following tests from making their filter panel.
        testDb->Isql(QStringLiteral("DELETE FROM Z_REG_VALORES;\nCOMMIT;\n"));
    }
    TMenuItem* Item(TFormChild* form, const QString& caption) {
        // The search goes through the whole object tree of the window, so entries inside submenus
        // are found as well as top ones. The caption must match exactly and the first match wins.
        for (TMenuItem* item : form->findChildren<TMenuItem*>())
            if (item->Caption() == caption)
                return item;
        return nullptr;
    }
    // Answers the next message box with its first button (Si, Aceptar) or its second
    // (No); the box's text.
    static ModalWatch Answer(bool first, QString& text) {
        // The string is held by reference and filled only when the box appears, so it must outlive
        // the returned watch. The caller keeps the watch in a variable across the action that
        // opens the box. The text is read before the click because the click ends the box.
        return WhenModal<TDlgMsg>([first, &text](TDlgMsg* box) {
            text = box->LblMsg->text();
            QTest::mouseClick(first ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
        });
    }
    // Only direct children count, so a widget of the same name deeper down cannot stand in for one
    // missing at this level. A list is returned, not a pointer, so that a test can see duplicates.
    template <class T> QList<T*> Named(QWidget* parent, const QString& name) {
        return parent->findChildren<T*>(name, Qt::FindDirectChildrenOnly);
    }
};

// ---- additional menus

TEST_F(WindowDbTest, AdditionalMenusRunTheirStatementsOnTheCurrentRecord) {
    TFormArticulos* form = Abrir();
    form->Todos();
    TMenuItem* acciones = Item(form, QStringLiteral("Acciones"));
    ASSERT_NE(acciones, nullptr);
    EXPECT_EQ(acciones->Count(), 2);               // Precio and Marcar
    EXPECT_EQ(form->MenusAdicionales().size(), 3); // the lines without "=" or a side: none
    TMenuItem* precio = Item(form, QStringLiteral("Precio"));
    // Each row gives an article, the answer to the question and the notice expected after it. A
    // refusal must show no notice at all. Article 1 gives one line for each of two columns,
    // article 2 a line for the price alone, and article 3 the plain "Listo".
    const struct {
        int id;
        bool yes;
        const char* shown; // nothing shown when null
    } cases[] = {
        {1, false, nullptr},
        {1, true, "PRECIO: 12,5\nNOTA: oferta"},
        {2, true, "PRECIO: 3"},
        {3, true, "Listo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(form->Articulos->Locate(QStringLiteral("ID"), c.id));
        QString asked, shown;
        // The watch for the notice is made inside the handler of the question, just before the
        // click that confirms, so that it waits for the second box and not for the first. It is
        // declared out here because it must still exist when the notice opens, after that handler
        // has clicked. A refusal leaves it empty.
        std::optional<ModalWatch> notice;
        {
            auto confirm = WhenModal<TDlgMsg>([&](TDlgMsg* box) {
                asked = box->LblMsg->text();
                if (c.yes)
                    notice.emplace(Answer(true, shown));
                QTest::mouseClick(c.yes ? box->BtnAceptar : box->BtnCancelar, Qt::LeftButton);
            });
            precio->Click();
        }
        notice.reset();
        EXPECT_EQ(asked, QString::fromUtf8("¿Ejecutar Precio?"));
        // Line ends are brought to a single form before comparing. After a refusal the string was
        // never filled, and it equals the empty QString expected for a null entry.
        EXPECT_EQ(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  c.shown ? QString::fromUtf8(c.shown) : QString());
    }
}

TEST_F(WindowDbTest, AFailingStatementReachesTheHandlerAndLeavesNoQuery) {
    TFormArticulos* form = Abrir();
    // The number of objects below the window is the baseline: a query made with the window as its
    // owner and not freed when the statement fails would raise it. It is compared again after the
    // direct call and after the menu's call.
    const int queries = form->findChildren<QObject*>().size();
    QString result;
    EXPECT_THROW(form->DoMenusAdicionales(form->Articulos,
                                          QStringLiteral("UPDATE CH_NO_EXISTE SET X = 1"), result),
                 Exception);
    EXPECT_EQ(form->findChildren<QObject*>().size(), queries);
    {
        // Chosen from the menu, the error reaches the application's handler.
        CaughtErrors handler;
        QString asked;
        auto yes = Answer(true, asked);
        // The question comes first and the statement fails after it, so when the call returns both
        // the question's text and the single error can be checked.
        Item(form, QStringLiteral("Fallar"))->trigger();
        EXPECT_EQ(asked, QString::fromUtf8("¿Ejecutar Fallar?"));
        ASSERT_EQ(handler.Errors().size(), 1);
        EXPECT_TRUE(handler.Errors()[0].contains(QStringLiteral("CH_NO_EXISTE")))
            << handler.Errors()[0].toStdString();
    }
    EXPECT_EQ(form->findChildren<QObject*>().size(), queries);
    // The starting "x" shows that a call without a dataset empties the result instead of leaving
    // the caller's old text in it.
    QString nothing = QStringLiteral("x");
    form->DoMenusAdicionales(nullptr, QStringLiteral("select 1 from RDB$DATABASE"), nothing);
    EXPECT_EQ(nothing, QString());
    // An update returns no row to show, so the result is "Listo". Setting NOMBRE to itself leaves
    // the article as the other tests expect it.
    form->DoMenusAdicionales(
        form->Articulos, QStringLiteral("UPDATE CH_ARTICULO SET NOMBRE = NOMBRE WHERE ID = :ID"),
        result);
    EXPECT_EQ(result, QStringLiteral("Listo"));
}

TEST_F(WindowDbTest, EntriesAreServedOnceAndAFreedDatasetLeavesAnInertEntry) {
    TFormArticulos* form = Abrir();
    // The window has built its menus by the time Abrir returns. This second call must recognise
    // the three entries already served and add none.
    form->BuildAdditionalMenus();
    EXPECT_EQ(form->MenusAdicionales().size(), 3);
    const TMenuAdicional::TEjecutar run = [](TDataSet*, const QString&, QString& r) { r = "x"; };
    TMenuItem* item = Item(form, QStringLiteral("Precio"));
    // Each pass leaves out one argument: 0 the menu item, 1 the statement, 2 the callback, 3 the
    // dataset. The other three stay valid, so the exception can only be due to the one left out.
    for (int missing = 0; missing < 4; ++missing) {
        SCOPED_TRACE(missing);
        try {
            TMenuAdicional entry(missing == 0 ? nullptr : item,
                                 missing == 1 ? QString() : QStringLiteral("select 1"),
                                 missing == 2 ? TMenuAdicional::TEjecutar() : run,
                                 missing == 3 ? nullptr : form->Articulos);
            FAIL() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8("TMenuAdicional.Create error interno: uno de "
                                                     "los parámetros es vacío o nulo."));
        }
    }
    // The dataset dies before the entry that was made for it. Ejecutar has to notice, skip the
    // callback and still empty the result: "x" would mean that the callback ran, "antes" that the
    // result was not touched.
    auto* gone = new TVexIBDataSet(form);
    auto* entry = new TMenuAdicional(item, QStringLiteral("select 1"), run, gone);
    delete gone;
    QString result = QStringLiteral("antes");
    entry->Ejecutar(result);
    EXPECT_EQ(result, QString());
    delete entry;
}

// ---- category trees

TEST_F(WindowDbTest, ATreeStandsBesideTheGridOnceHoweverOftenItReopens) {
    TFormArticulos* form = Abrir(QStringLiteral("select * from CH_CATEGORIA order by CODIGO"));
    QWidget* parent = form->Grid->parentWidget();
    // Each round goes through the whole opening again. With the tree and splitter of the first
    // opening, a part made anew every time would be there six times after the five rounds.
    for (int i = 0; i < 5; ++i) {
        form->Articulos->Close();
        form->Articulos->Open();
        form->AbrirDataset(form->Articulos);
    }
    // Mended: every reopening added a splitter.
    ASSERT_EQ(Named<TVexDBTreeView>(parent, QStringLiteral("TVGrid")).size(), 1);
    EXPECT_EQ(Named<TSplitter>(parent, QStringLiteral("SplitterTVGrid")).size(), 1);
    TVexDBTreeView* tree = Named<TVexDBTreeView>(parent, QStringLiteral("TVGrid"))[0];
    EXPECT_FALSE(tree->isHidden());
    EXPECT_FALSE(form->Grid->isHidden()); // plain form: beside
    // The tree is built from three columns: PADRE holds the CODIGO of the parent row, and NOMBRE
    // is the text of the node.
    EXPECT_EQ(tree->RefFieldName(), QStringLiteral("PADRE"));
    EXPECT_EQ(tree->LabelFieldName(), QStringLiteral("NOMBRE"));
    EXPECT_EQ(tree->KeyFieldName(), QStringLiteral("CODIGO"));

    // Mended: a second grid under the same parent took the first one's tree.
    auto* second = new TVexDBGrid(parent);
    // The name of a tree comes from the object name of its grid, "Segunda" giving "TVSegunda", so
    // the grid must be named before CrearArbolCategorias is called. Both grids use the same data
    // source here, which leaves the name as what tells their trees apart.
    second->setObjectName(QStringLiteral("Segunda"));
    second->SetDataSource(form->Fuente);
    EXPECT_NE(form->CrearArbolCategorias(second), tree);
    EXPECT_EQ(Named<TVexDBTreeView>(parent, QStringLiteral("TVSegunda")).size(), 1);
    EXPECT_EQ(tree->DataSource(), form->Fuente);

    // Entering the tree shows "Insertar hijo", leaving hides it.
    ASSERT_TRUE(ShowActive(form));
    // A widget gets the keyboard focus only in an active window, hence the ShowActive before this.
    // The menu item is waited for, not read at once, because it may follow the focus only after
    // further events.
    tree->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Nuevohijo1->Visible(); }));
    form->Grid->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Nuevohijo1->Visible(); }));
}

// An open looks for grids only where a tree can show or was made: the reopened dataset no
// longer sets one, and the tree it showed goes.
TEST_F(WindowDbTest, AReopenWithoutATreeSettingHidesTheTreeItShowed) {
    TFormArticulos* form = Abrir(QStringLiteral("select * from CH_GRUPO order by CODIGO"));
    // Asking for value(0) gives null when the list is empty, so a missing tree fails the assertion
    // below instead of an index check inside Qt.
    TVexDBTreeView* tree =
        Named<TVexDBTreeView>(form->Grid->parentWidget(), QStringLiteral("TVGrid")).value(0);
    ASSERT_NE(tree, nullptr);
    ASSERT_FALSE(tree->isHidden());
    form->Articulos->Close();
    // Dataset, data source and grid stay the same objects and only the select changes. The need
    // for a tree therefore has to be judged again at every opening, not once for each grid.
    form->Articulos->SelectSQL()->SetText(QStringLiteral("select * from CH_ARTICULO"));
    form->Articulos->Open();
    form->AbrirDataset(form->Articulos);
    EXPECT_TRUE(tree->isHidden());
    // The tree over CH_GRUPO takes the place of the grid, so hiding the tree is not enough: unless
    // the grid comes back, the window shows neither.
    EXPECT_FALSE(form->Grid->isHidden());
    EXPECT_EQ(tree->DataSource(), nullptr);
}

TEST_F(WindowDbTest, ABracketSettingReplacesTheGridAndNoSettingHidesTheTree) {
    TFormArticulos* form = Abrir(QStringLiteral("select * from CH_GRUPO order by CODIGO"));
    QWidget* parent = form->Grid->parentWidget();
    TVexDBTreeView* tree = Named<TVexDBTreeView>(parent, QStringLiteral("TVGrid")).value(0);
    ASSERT_NE(tree, nullptr);
    // This select makes the tree stand in for the grid: the grid is hidden and the tree fills the
    // client area. With CH_CATEGORIA both stay visible side by side.
    EXPECT_TRUE(form->Grid->isHidden());
    EXPECT_EQ(tree->NodeSeparator(), QStringLiteral("|"));
    EXPECT_EQ(Align(tree), alClient);

    // A second dataset and source over the articles, which call for no tree. Both are locals and
    // die before the window does, so the grid is handed back to form->Fuente before the test ends.
    TVexIBDataSet articulos;
    articulos.SetDatabase(modulo->IBDBProd);
    articulos.SetTransaction(form->IBT);
    articulos.SelectSQL()->SetText(QStringLiteral("select * from CH_ARTICULO"));
    articulos.Open();
    TVexDataSource fuente;
    fuente.SetDataSet(&articulos);
    form->Grid->SetDataSource(&fuente);
    // Without a tree setting the call returns null and also undoes what an earlier call arranged:
    // the grid is shown, the tree and splitter are hidden and the tree loses its source. The
    // widgets themselves stay, as the lookup of the splitter shows.
    EXPECT_EQ(form->CrearArbolCategorias(form->Grid), nullptr);
    EXPECT_FALSE(form->Grid->isHidden());
    EXPECT_TRUE(tree->isHidden());
    EXPECT_EQ(tree->DataSource(), nullptr);
    EXPECT_TRUE(Named<TSplitter>(parent, QStringLiteral("SplitterTVGrid"))[0]->isHidden());

    // A grid whose parent is neither a panel nor a tab sheet gets none.
    form->Grid->SetDataSource(form->Fuente);
    // The grid is a child of this local widget and is freed with it. Its data source is the one
    // that gave the window's own grid a tree, so the null result can only come from the kind of
    // parent.
    QWidget loose;
    auto* alone = new TVexDBGrid(&loose);
    alone->SetDataSource(form->Fuente);
    EXPECT_EQ(form->CrearArbolCategorias(alone), nullptr);
}

// The child window's tree over the categories, its nodes found by their codes.
class TreeDbTest : public WindowDbTest {
protected:
    void SetUp() override {
        WindowDbTest::SetUp();
        form = Abrir(QStringLiteral("select * from CH_CATEGORIA order by CODIGO"));
        // If the assertion below fails, googletest does not run the test body, so the tests of
        // this class can use the tree without checking it.
        tree = form->findChild<TVexDBTreeView*>(QStringLiteral("TVGrid"));
        ASSERT_NE(tree, nullptr);
    }
    void TearDown() override {
        WindowDbTest::TearDown();
        // A drop changes the row of X in the database, which the next test shares. Without this
        // the next test would begin with X wherever the last drop left it.
        testDb->Isql(
            QStringLiteral("UPDATE CH_CATEGORIA SET PADRE = NULL WHERE CODIGO = 'X';\nCOMMIT;\n"));
    }
    QTreeWidgetItem* Node(const QString& code) const { return TreeNode(tree, code); }
    QPoint At(const QString& code) const { return TreeNodePoint(tree, code); }
    // Holds the modifier keys as the keyboard does, for code that asks the application.
    void Hold(Qt::KeyboardModifiers held) {
        // Qt remembers the modifiers passed with a simulated key event, and that is what
        // QGuiApplication::keyboardModifiers returns afterwards. One press is therefore enough for
        // Control and Shift together: Key_Control is sent carrying both flags. Likewise a single
        // release carrying no modifier clears them all. The window must have been shown, since
        // windowHandle is null until the native window exists.
        if (held == Qt::NoModifier)
            QTest::keyRelease(form->windowHandle(), Qt::Key_Shift, Qt::NoModifier);
        else
            QTest::keyPress(form->windowHandle(),
                            held & Qt::ControlModifier ? Qt::Key_Control : Qt::Key_Shift, held);
    }

    // A drag that enters the tree and is dropped at the point.
    void Drop(const QPoint& at, Qt::KeyboardModifiers held) {
        // The mime data stays empty and the events name no source, so the handlers can only learn
        // which node moves from the tree's current item. The enter event has to come first,
        // because QApplication passes a drop on to the widget that took the drag in. Events go to
        // the viewport, where a scroll area receives its drags.
        QMimeData data;
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, held);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, held);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
    }

    QPointer<TFormArticulos> form;
    // Belongs to the window and is valid only while form is.
    TVexDBTreeView* tree = nullptr;
};

TEST_F(TreeDbTest, ADropMovesTheNodeUnderOrBesideTheTargetByTheModifiersHeld) {
    // A drop is saved through this statement. The OLD_ parameter is the key as it was before the
    // edit, so the row is found by its stored code.
    form->Articulos->ModifySQL()->SetText(
        QStringLiteral("update CH_CATEGORIA set PADRE = :PADRE where CODIGO = :OLD_CODIGO"));
    form->Articulos->Open(); // the new statement closed it
    form->AbrirDataset(form->Articulos);
    ASSERT_TRUE(ShowActive(form));
    // Before each of the two calls the flag holds the opposite of what is expected, so a handler
    // that left it alone would fail both checks.
    bool accept = true;
    tree->OnDragOver(tree, form->Grid, 0, 0, accept);
    EXPECT_FALSE(accept); // only drags from the tree itself
    tree->OnDragOver(tree, tree, 0, 0, accept);
    EXPECT_TRUE(accept);
    // In this order each move leaves a parent the next one changes.
    const struct {
        Qt::KeyboardModifiers held;
        const char* parent; // of the dropped node afterwards
    } cases[] = {
        {Qt::ShiftModifier, "<null>"},
        {Qt::ControlModifier | Qt::ShiftModifier, "<null>"},
        {Qt::ControlModifier, "MUEBLES"}, // beside the target, a child of MUEBLES
        {Qt::NoModifier, "SILLAS"},       // under the target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held.toInt());
        ASSERT_NE(Node(QStringLiteral("X")), nullptr);
        // The node and the target point are looked up again in every pass, because the drop before
        // may have moved the items. The current node is the one that gets dropped.
        tree->setCurrentItem(Node(QStringLiteral("X")));
        const QPoint at = At(QStringLiteral("SILLAS"));
        Hold(c.held);
        ASSERT_EQ(QGuiApplication::keyboardModifiers(), c.held);
        Drop(at, c.held);
        Hold(Qt::NoModifier);
        // Null is turned into a text of its own, so that a node without a parent cannot be
        // mistaken for one whose parent reads as empty.
        EXPECT_EQ(Elsewhere(QStringLiteral("select coalesce(PADRE, '<null>') from CH_CATEGORIA "
                                           "where CODIGO = 'X'")),
                  QLatin1String(c.parent));
    }
}

TEST_F(WindowDbTest, AnErrorBuildingTheTreeIsShownAndHidesTheTree) {
    // Two categories that are each other's parent: the tree cannot place them.
    testDb->Isql(QStringLiteral("UPDATE CH_CATEGORIA SET PADRE = '6' WHERE CODIGO = '1';\n"
                                "UPDATE CH_CATEGORIA SET PADRE = '1' WHERE CODIGO = '6';\n"
                                "COMMIT;\n"));
    // Made before the window is opened, because a failing ASSERT returns from the test at once.
    // The guard still runs then and breaks the cycle between 1 and 6, which would otherwise spoil
    // each later tree over the categories.
    const auto restore = qScopeGuard([] {
        testDb->Isql(QStringLiteral(
            "UPDATE CH_CATEGORIA SET PADRE = NULL WHERE CODIGO IN ('1', '6');\nCOMMIT;\n"));
    });
    TFormArticulos* form = Abrir(QStringLiteral("select * from CH_CATEGORIA order by CODIGO"));
    // Abrir returns normally and the error arrives as exactly one message. The window stays usable
    // with its plain grid.
    ASSERT_EQ(caught.Messages().size(), 1);
    EXPECT_TRUE(caught.Messages()[0].contains(QString::fromUtf8("dependencia cíclica")))
        << caught.Messages()[0].toStdString();
    auto* tree = form->findChild<TVexDBTreeView*>(QStringLiteral("TVGrid"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isHidden());
    EXPECT_EQ(tree->DataSource(), nullptr);
    EXPECT_TRUE(form->findChild<TSplitter*>(QStringLiteral("SplitterTVGrid"))->isHidden());
    EXPECT_FALSE(form->Grid->isHidden());
}

// ---- filter panels

TEST_F(WindowDbTest, TheFilterPanelFiltersExactlyTheChosenCategorysRows) {
    TFormArticulos* form = Abrir();
    QWidget* parent = form->Grid->parentWidget();
    // Names are again built from the grid's: for "Grid" the panel is "PanelFiltroGrid", the grid
    // inside it "GridFiltroGrid" and the tree of that grid "TVGridFiltroGrid".
    auto* panel = parent->findChild<TPanel*>(QStringLiteral("PanelFiltroGrid"));
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(parent->findChild<TSplitter*>(QStringLiteral("SplitterFiltroGrid"))->isHidden());
    EXPECT_TRUE(form->Opciones1->Visible());
    EXPECT_TRUE(form->Archivo1N2->Visible());
    EXPECT_TRUE(form->Arboldecategorias1->Checked()); // no stored value
    auto* filterGrid = panel->findChild<TVexDBGrid*>(QStringLiteral("GridFiltroGrid"));
    ASSERT_NE(filterGrid, nullptr);
    EXPECT_TRUE(filterGrid->ReadOnly());
    // The filter grid has a dataset of its own. Moving through it is what sets the filter on the
    // articles.
    TDataSet* categorias = filterGrid->DataSource()->DataSet();

    // Mended: a code was written into the filter notation, so these filtered lists,
    // ranges, patterns and comparisons.
    for (const char* code : {"A,B", "X*", "10..20", "?x", "<5", ">5", "=x", "O'B", "A"}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(categorias->Locate(QStringLiteral("CODIGO"), QString::fromUtf8(code)));
        // The filter follows the move after a pause; a loaded machine may need longer.
        const QStringList expected({QString::fromUtf8(code)});
        QStringList shown;
        // Each round reads the articles again from the first row, since the filter may have
        // reopened them in the meantime, and empties the list so that rounds do not add up.
        // Exactly one row with exactly this code must remain: for "A,B" an article of category A
        // would be wrong. The result of the wait is dropped because the comparison below reports a
        // failure with the values.
        static_cast<void>(QTest::qWaitFor(
            [&] {
                shown.clear();
                for (form->Articulos->First(); !form->Articulos->Eof(); form->Articulos->Next())
                    shown << form->Articulos->FieldByName(QStringLiteral("CATEGORIA"))->AsString();
                return shown == expected;
            },
            5000));
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(WindowDbTest, MovingQuicklyThroughTheFilterFiltersOnceAfterTheLastMove) {
    TFormArticulos* form = Abrir();
    TDataSet* categorias =
        form->findChild<TVexDBGrid*>(QStringLiteral("GridFiltroGrid"))->DataSource()->DataSet();
    // A filter still pending from the opening runs out here. It would otherwise be counted among
    // the openings caused by the moves.
    QTest::qWait(350);
    form->Aperturas = 0;
    categorias->First();
    for (int i = 0; i < 10; ++i)
        categorias->Next();
    // The eleven moves, First and ten times Next, must not reopen anything while they run, nor in
    // the 150 ms after them. Then the first opening is awaited for up to a second, and another 350
    // ms are left for a second one that must not come.
    EXPECT_EQ(form->Aperturas, 0);
    QTest::qWait(150);
    EXPECT_EQ(form->Aperturas, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->Aperturas > 0; }, 1000));
    QTest::qWait(350);
    EXPECT_EQ(form->Aperturas, 1);
}

TEST_F(WindowDbTest, DifferentWordCountsShowThePanelButNeverFilter) {
    TFormArticulos* form = Abrir();
    form->Todos();
    auto* categoria =
        qobject_cast<TVexIBStringField*>(form->Articulos->FieldByName(QStringLiteral("CATEGORIA")));
    ASSERT_NE(categoria, nullptr);
    categoria->SetOjearDatos(QStringLiteral("NOMBRE;ID"));
    categoria->SetOjearExcluir(QStringLiteral("NOMBRE"));
    // The field's settings were changed after the window had set up its panel on opening, so the
    // panel is configured again by hand to take them in.
    form->ConfigurarPanelFiltro(form->Grid);
    EXPECT_FALSE(form->findChild<TPanel*>(QStringLiteral("PanelFiltroGrid"))->isHidden());
    TDataSet* categorias =
        form->findChild<TVexDBGrid*>(QStringLiteral("GridFiltroGrid"))->DataSource()->DataSet();
    form->Aperturas = 0;
    categorias->Next();
    // Leaves a pending filter time to run, so that zero openings mean it was refused and not
    // merely late. The empty filter list below shows that no condition was stored either.
    QTest::qWait(400);
    EXPECT_EQ(form->Aperturas, 0);
    EXPECT_EQ(form->Fuente->FiltroList()->Count(), 0);
}

// Mended: the registry value was read and stored on the window's transaction, whose
// commit made the user's posted but unaccepted edits final.
TEST_F(WindowDbTest, TheStoredChoiceTogglesThePanelAndLeavesTheUsersEditUncommitted) {
    const QString before = Elsewhere(QStringLiteral("select NOMBRE from CH_ARTICULO where ID = 1"));
    TFormArticulos* form = Abrir();
    form->Articulos->SetCommitOnPost(false); // posted, but only Aceptar commits
    ASSERT_TRUE(form->Articulos->Locate(QStringLiteral("ID"), 1));
    form->Articulos->Edit();
    form->Articulos->FieldByName(QStringLiteral("NOMBRE"))
        ->SetAsString(QStringLiteral("Sin aceptar"));
    form->Articulos->Post();
    auto* panel = form->findChild<TPanel*>(QStringLiteral("PanelFiltroGrid"));
    // The toggle comes while an edit is posted but not committed. The choice must be readable from
    // outside the window at once, yet the edit must still be open to Cancelar.
    form->Arboldecategorias1->Click();
    EXPECT_FALSE(form->Arboldecategorias1->Checked());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Elsewhere(QStringLiteral("select VAL_STRING from Z_REG_VALORES")),
              QStringLiteral("N"));
    form->Arboldecategorias1->Click();
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(Elsewhere(QStringLiteral("select VAL_STRING from Z_REG_VALORES")),
              QStringLiteral("S"));
    // Configuring the panel reads the stored choice again, so the reading is covered as well as
    // the writing before Cancelar undoes the edit.
    form->ConfigurarPanelFiltro(form->Grid);
    form->Cancelar();
    EXPECT_EQ(Elsewhere(QStringLiteral("select NOMBRE from CH_ARTICULO where ID = 1")), before);

    // A stored "N" leaves the panel of a new window hidden.
    form->Arboldecategorias1->Click();
    TFormArticulos* next = Abrir();
    EXPECT_FALSE(next->Arboldecategorias1->Checked());
    // With "N" already stored the panel is not even made, whereas the window that toggled it
    // merely hides its own.
    EXPECT_EQ(next->findChild<TPanel*>(QStringLiteral("PanelFiltroGrid")), nullptr);
}

TEST_F(WindowDbTest, TreeWidthsAndPanelHeightsSurviveACloseInOneRewrite) {
    // Begins with a complete options file on disk, so that the search for BASE_DE_DATOS below can
    // show that the rewrites kept the rest of it.
    startUp.App()->PrgOpt()->SaveToFile(startUp.IniFileName());
    TFormArticulos* form = Abrir();
    auto* panel = form->findChild<TPanel*>(QStringLiteral("PanelFiltroGrid"));
    auto* tree = form->findChild<TVexDBTreeView*>(QStringLiteral("TVGridFiltroGrid"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(tree, nullptr);
    panel->resize(panel->width(), 123);
    tree->resize(77, tree->height());
    RewriteCounter rewrites(startUp.IniFileName());
    form->Close();
    // Carries out deletions that are still queued, so that anything a window writes while it is
    // destroyed is counted and on disk before the file is read. The window and its widgets must
    // not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rewrites.Count(), 2) << "the window's element, then the named values at once";
    const QByteArray ini = startUp.ReadIni();
    EXPECT_TRUE(ini.contains("PanelFiltroGrid.Height=\"123\"")) << ini.constData();
    EXPECT_TRUE(ini.contains("TVGridFiltroGrid.Width=\"77\"")) << ini.constData();
    EXPECT_TRUE(ini.contains("<BASE_DE_DATOS")) << ini.constData();

    TFormArticulos* again = Abrir();
    EXPECT_EQ(again->findChild<TPanel*>(QStringLiteral("PanelFiltroGrid"))->height(), 123);
    EXPECT_EQ(again->findChild<TVexDBTreeView*>(QStringLiteral("TVGridFiltroGrid"))->width(), 77);
}

} // namespace
