/*
 * Sends key presses to a window with one control of each kind and checks which actions of the
 * application module they ask for. Press sends a key to the focused control, the window's
 * FormKeyDown may turn it into an action, and the recording actions of AccionesPrueba add their
 * names to asked. KeysTest::Open joins window and module and activates the window, which has to
 * happen before a control can take the focus. The two window classes differ only in the main menu,
 * which decides whether the short-cuts of actions run. The list asked keeps growing, so tests
 * clear it between steps.
 */
#include "base/asciicase.h"
#include "controls/vexbuttons/TVexSpeedButton.h"
#include "controls/vexdbedit.h"
#include "controls/vexdbgrid.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/keycodes.h"
#include "shell/vexappmenus.h"
#include "tests/frameworkform/fixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>

// A window with one control of every kind the keys treat apart, and no main menu.
class TFormTeclas : public TFormBase {
    Q_OBJECT

public:
    explicit TFormTeclas(QWidget* owner = nullptr) : TFormBase(owner) {
        // The module is bound only when a test has named one; the window that becomes the main
        // form can do without it.
        if (NextModule())
            DataModule = NextModule();
        resize(500, 400);
        // Qt's tab order follows the order of creation, so the data edit made next is where Enter
        // leads from this edit. Inserting a control between them changes that test.
        edit = Place(new QLineEdit(this), 10);
        dbEdit = Place(new TVexDBEdit(this), 40);
        button = Place(new QPushButton(QStringLiteral("Botón"), this), 70);
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonClicks; });
        memo = Place(new QPlainTextEdit(this), 100);
        tree = Place(new QTreeWidget(this), 160, 80);
        auto* item = new QTreeWidgetItem(tree, QStringList{QStringLiteral("nodo")});
        // Tree items are not editable by default, and without this flag editItem would open no
        // editor.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        grid = Place(new TVexDBGrid(this), 250);
        speed = new TVexSpeedButton(this);
        speed->setObjectName(QStringLiteral("BtnSpeed"));
        // A group of its own that allows all buttons up makes this button a toggle: one click puts
        // it down and the next puts it up. The short-cut test relies on that to notice a double
        // run.
        speed->SetGroupIndex(1);
        speed->SetAllowAllUp(true);
        speed->setGeometry(300, 10, 80, 24);
        QObject::connect(speed, &QAbstractButton::clicked, [this] { ++speedClicks; });
    }

    // Puts a control in the left column and returns it with its own type, so that creation,
    // placing and assignment fit in one statement.
    template <class W> W* Place(W* widget, int top, int height = 24) {
        widget->setGeometry(10, top, 200, height);
        return widget;
    }

    QLineEdit* edit;
    TVexDBEdit* dbEdit;
    QPushButton* button;
    QPlainTextEdit* memo;
    QTreeWidget* tree;
    TVexDBGrid* grid;
    TVexSpeedButton* speed;
    int buttonClicks = 0;
    int speedClicks = 0;
};

// The same window with a main menu.
class TFormConMenu : public TFormTeclas {
    Q_OBJECT

public:
    explicit TFormConMenu(QWidget* owner = nullptr) : TFormTeclas(owner) {
        auto* bar = new TMainMenu(this);
        // This name and the next one match, once in capitals, the codes MAINMENU and ARCHIVO of
        // the catalogue rows in the database short-cut test.
        bar->setObjectName(QStringLiteral("MainMenu"));
        auto* archivo = new TMenuItem(this);
        archivo->setObjectName(QStringLiteral("Archivo"));
        archivo->SetCaption(QStringLiteral("&Archivo"));
        bar->Add(archivo);
    }
};

namespace {

// The codes of the function keys are consecutive, so F6 lies five after F1.
constexpr int VK_F6 = VK_F1 + 5;
constexpr int VK_F7 = VK_F1 + 6;
constexpr int VK_F8 = VK_F1 + 7;

// The actions that the window asks for by name. They are added with short-cut 0, so a recorded
// name cannot have come from an action's short-cut; only F2Prueba and F6Prueba have one.
const QStringList kActions = {"DBOjear",       "DBEscape",    "NavCtrlPgUp",  "DBAnterior",
                              "NavCtrlPgDown", "DBSiguiente", "NavIzquierda", "NavArriba",
                              "NavDerecha",    "NavAbajo"};

// An application module whose actions record that they were asked and say they acted.
class AccionesPrueba {
public:
    AccionesPrueba() {
        for (const QString& name : kActions)
            Add(name, 0);
        Add(QStringLiteral("F2Prueba"), VK_F2);
        Add(QStringLiteral("F6Prueba"), VK_F6);
    }
    void Add(const QString& name, TShortCut shortCut) {
        // The module's own action of that name gives way to the recording one.
        if (TAction* real = module.VexActions->FindAction(name))
            real->SetActionList(nullptr);
        // The module owns the action, while its handler points back to this object, so an
        // AccionesPrueba must stay where it was built.
        auto* action = new TAction(&module);
        action->SetName(name);
        action->ShortCut = shortCut;
        action->OnExecute = [this, name](QObject*) {
            asked << name;
            // This flag is how a handler reports that it acted. It is set before the possible
            // throw, so a raising action has been recorded and flagged too.
            module.AccionEjecutada = true;
            if (raise)
                throw Exception(QStringLiteral("Fallo en ") + name);
        };
        action->SetActionList(module.VexActions);
    }

    TDMPrincipal module;
    QStringList asked;
    bool raise = false;
};

// The target is whatever has the focus at the time of the call, so a test must focus a control
// first.
void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
}

class KeysTest : public FrameworkFormTest {
protected:
    template <class F> F* Open() {
        F* form = CreateForm<F>(nullptr);
        form->SetDMPrincipal(&acciones.module);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(ShowActive(form));
        return form;
    }
    // Built anew for each test and destroyed after TearDown, so a window still open at that point
    // has its application module.
    AccionesPrueba acciones;
};

TEST_F(KeysTest, KeysBecomeActionsUnlessTheFocusedControlKeepsThem) {
    TFormTeclas* form = Open<TFormTeclas>();
    struct Case {
        const char* name;
        QWidget* control;
        QString text;
        int key;
        Qt::KeyboardModifiers modifiers;
        // The names expected, in order; an empty list means that the control keeps the key.
        QStringList asked;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // PgUp shows the division: the plain edit asks for DBAnterior, the data edit keeps the key,
    // and with Ctrl the data edit lets it through as NavCtrlPgUp. F2 is kept by the data edit but
    // reaches F2Prueba from the grid.
    const Case cases[] = {
        {"Esc", form->edit, "", Qt::Key_Escape, none, {"DBEscape"}},
        {"Ctrl+Enter", form->edit, "", Qt::Key_Return, ctrl, {"DBOjear"}},
        {"PgUp", form->edit, "", Qt::Key_PageUp, none, {"DBAnterior"}},
        {"PgDn", form->edit, "", Qt::Key_PageDown, none, {"DBSiguiente"}},
        {"Ctrl+PgUp", form->edit, "", Qt::Key_PageUp, ctrl, {"NavCtrlPgUp"}},
        {"Ctrl+PgDn", form->edit, "", Qt::Key_PageDown, ctrl, {"NavCtrlPgDown"}},
        {"Up", form->edit, "", Qt::Key_Up, none, {"NavArriba"}},
        {"Down", form->edit, "", Qt::Key_Down, none, {"NavAbajo"}},
        {"Right in an empty edit", form->edit, "", Qt::Key_Right, none, {"NavDerecha"}},
        {"Left in an empty edit", form->edit, "", Qt::Key_Left, none, {"NavIzquierda"}},
        {"PgUp in a data edit", form->dbEdit, "", Qt::Key_PageUp, none, {}},
        {"Ctrl+PgUp in a data edit", form->dbEdit, "", Qt::Key_PageUp, ctrl, {"NavCtrlPgUp"}},
        {"F2 in a data edit", form->dbEdit, "", Qt::Key_F2, none, {}},
        {"F2 in a data grid", form->grid, "", Qt::Key_F2, none, {"F2Prueba"}},
        {"Down in a data grid", form->grid, "", Qt::Key_Down, none, {}},
        {"F6 (an action's short-cut)", form->edit, "", Qt::Key_F6, none, {"F6Prueba"}},
        {"Enter in a memo", form->memo, "", Qt::Key_Return, none, {}},
        {"Esc in a memo", form->memo, "", Qt::Key_Escape, none, {"DBEscape"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        acciones.asked.clear();
        c.control->setFocus();
        // The text matters for the arrow rows, which need an empty edit. The memo is not a
        // QLineEdit, so the cast gives null and its text is left alone.
        if (auto* edit = qobject_cast<QLineEdit*>(c.control))
            edit->setText(c.text);
        Press(c.key, c.modifiers);
        EXPECT_EQ(acciones.asked, c.asked);
    }
}

TEST_F(KeysTest, ArrowsLeaveAnEditOnlyWhenTheCaretHasNowhereToGo) {
    TFormTeclas* form = Open<TFormTeclas>();
    form->edit->setFocus();
    form->edit->setText(QStringLiteral("abc"));
    form->edit->setCursorPosition(0);
    Press(Qt::Key_Right);
    EXPECT_TRUE(acciones.asked.isEmpty());
    EXPECT_EQ(form->edit->cursorPosition(), 1);
    // Being at the end is not enough: Right after "abc" asks for nothing, and Left then moves the
    // caret from 3 to 2. An arrow leaves the edit when the text is empty or wholly selected.
    form->edit->setCursorPosition(3);
    Press(Qt::Key_Right);
    EXPECT_TRUE(acciones.asked.isEmpty());
    Press(Qt::Key_Left);
    EXPECT_TRUE(acciones.asked.isEmpty());
    EXPECT_EQ(form->edit->cursorPosition(), 2);
    form->edit->selectAll();
    Press(Qt::Key_Left);
    EXPECT_EQ(acciones.asked, QStringList{"NavIzquierda"});
    acciones.asked.clear();
    // Selects "bc" only, and with part of the text selected the arrow stays in the edit.
    form->edit->setSelection(1, 2);
    Press(Qt::Key_Left);
    EXPECT_TRUE(acciones.asked.isEmpty());
}

TEST_F(KeysTest, EnterBecomesTabOnlyOutsideButtonsTreesAndDataControls) {
    TFormTeclas* form = Open<TFormTeclas>();
    QTreeWidgetItem* item = form->tree->topLevelItem(0);
    struct Case {
        const char* name;
        // A function and not a control, because the editor of the tree does not exist until
        // editItem opens it.
        std::function<void()> focus;
        int key;
    };
    const Case cases[] = {
        {"plain edit", [&] { form->edit->setFocus(); }, VK_TAB},
        {"data edit", [&] { form->dbEdit->setFocus(); }, VK_RETURN},
        {"push button", [&] { form->button->setFocus(); }, VK_RETURN},
        {"memo", [&] { form->memo->setFocus(); }, VK_RETURN},
        {"tree view editor", [&] { form->tree->editItem(item); }, VK_RETURN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.focus();
        int key = VK_RETURN;
        // The key goes in by reference and may come back changed. Calling the handler directly
        // shows the translation alone: VK_RETURN becomes VK_TAB in the plain edit and stays as it
        // was in the other controls.
        form->FormKeyDown(form, key, Qt::NoModifier);
        EXPECT_EQ(key, c.key);
    }
    EXPECT_TRUE(acciones.asked.isEmpty());
}

TEST_F(KeysTest, EnterMovesOnFromAPlainEditClicksAButtonAndEndsATreeEdit) {
    TFormTeclas* form = Open<TFormTeclas>();
    form->edit->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), form->dbEdit);

    form->button->setFocus();
    Press(Qt::Key_Return);
    // Exactly one click, so Enter is not handled both by the window and by the button, and the
    // focus does not move on.
    EXPECT_EQ(form->buttonClicks, 1);
    EXPECT_EQ(QApplication::focusWidget(), form->button);

    QTreeWidgetItem* item = form->tree->topLevelItem(0);
    form->tree->setFocus();
    form->tree->editItem(item);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("cambiado"));
    Press(Qt::Key_Return);
    // Qt's item delegate commits and closes its editor through a queued call after Enter, so the
    // new text is in the item only once events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(item->text(0), QStringLiteral("cambiado"));
    EXPECT_EQ(QApplication::focusWidget(), form->tree);
    EXPECT_TRUE(acciones.asked.isEmpty());
}

TEST_F(KeysTest, ActionShortCutsRunOnlyOnWindowsWithoutAMainMenu) {
    TFormConMenu* form = Open<TFormConMenu>();
    form->edit->setFocus();
    // On the window without a menu the same key asks for F6Prueba. Escape still works below
    // because it is translated by key and not through an action's short-cut.
    Press(Qt::Key_F6);
    EXPECT_TRUE(acciones.asked.isEmpty());
    Press(Qt::Key_Escape);
    EXPECT_EQ(acciones.asked, QStringList{"DBEscape"});
}

TEST_F(KeysTest, DatabaseShortCutsRunTheirControlOnce) {
    // The module owns its catalogue.
    auto* ownedCatalogue = new TVexAppMenus;
    // The module takes the pointer further down; this reference serves to fill the catalogue until
    // then.
    TVexAppMenus& catalogue = *ownedCatalogue;
    catalogue.UsarAtajos = true;
    auto* command = new TVexComando(&catalogue);
    command->SetId(1);
    command->SetNombreTabla(QStringLiteral("FB_PRUEBA"));
    catalogue.AddComando(command);
    auto* menu = new TVexFormMenu(&catalogue);
    struct Row {
        const char* code;
        const char* parent;
        const char* label;
        TShortCut shortCut;
        bool fixed;
    };
    // The second column names the parent, so Guardar hangs from Archivo and Archivo from MainMenu,
    // while BtnSpeed has none because it is a control of the window. The fixed rows name things
    // the window class creates itself; Guardar exists only in this catalogue.
    for (const Row& r :
         {Row{"MainMenu", "", "", 0, true}, Row{"Archivo", "MainMenu", "&Archivo", 0, true},
          Row{"Guardar", "Archivo", "Guardar", VK_F8, false},
          Row{"BtnSpeed", "", "Speed", VK_F7, true}}) {
        TVexFormMenuItem* item = menu->Add();
        item->Codigo = UpperCaseAscii(QString::fromLatin1(r.code));
        item->PerteneceA = UpperCaseAscii(QString::fromLatin1(r.parent));
        item->Etiqueta = QString::fromUtf8(r.label);
        item->EsFijo = r.fixed;
        item->Visible = true;
        item->IdComando = 1;
        item->Comando = command;
        // Only Guardar (F8) and BtnSpeed (F7) have a short-cut; the other two rows keep the item's
        // initial values.
        if (r.shortCut) {
            item->ShortCut = r.shortCut;
            item->AtajoPropio = false;
        }
    }
    // The key is the window's class name in capitals between brackets, and it has to change with
    // the class.
    catalogue.AddFormMenu(QStringLiteral("[TFORMCONMENU]"), menu);
    QStringList commands;
    // The handler writes to the local list, which is declared before the module and so outlives
    // the catalogue that the module owns.
    catalogue.OnComando = [&commands](QObject*, const QString& text) { commands << text; };
    TDM module;
    module.Menus = ownedCatalogue;
    // Set before Open, since the window reads it in its constructor.
    NextModule() = &module;

    TFormConMenu* form = Open<TFormConMenu>();
    ASSERT_NE(form->FormMenu, nullptr);
    form->edit->setFocus();
    Press(Qt::Key_F7);
    EXPECT_EQ(form->speedClicks, 1);
    // Count and state together prove a single run: a second click for the same key would have put
    // the button up again.
    EXPECT_TRUE(form->speed->Down());
    Press(Qt::Key_F7);
    EXPECT_EQ(form->speedClicks, 2);
    EXPECT_FALSE(form->speed->Down());
    Press(Qt::Key_F8);
    EXPECT_EQ(commands.size(), 1);
    EXPECT_TRUE(acciones.asked.isEmpty());
    // The window uses the module and its catalogue, so it is freed while both still exist.
    delete form;
}

TEST_F(KeysTest, ARaisingHandlerClearsTheKeyAndReachesTheHookOnce) {
    TFormTeclas* form = Open<TFormTeclas>();
    acciones.raise = true;
    int key = VK_ESCAPE;
    // In a direct call the exception reaches the caller, and the key is set to 0 all the same, so
    // that it is not handled further.
    EXPECT_THROW(form->FormKeyDown(form, key, Qt::NoModifier), Exception);
    EXPECT_EQ(key, 0);
    form->memo->setFocus();
    Press(Qt::Key_Escape);
    // Here the key came through Qt's events, so the error goes to the hook and not out of Press. A
    // single entry also shows that the direct call above did not report there.
    EXPECT_EQ(caught.Errors(), QStringList{"Fallo en DBEscape"});
}

} // namespace

#include "keys_test.moc"
