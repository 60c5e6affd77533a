/*
 * Checks the child window's menu, tool bar, close paths and status bar without a database. The
 * application module only logs which action ran and who sent it, so most menu tests click an item
 * or button and then compare that log. Datasets, where a test needs one, are memory tables on the
 * test's stack, while the window lives until TearDown; controls bound to such a table are
 * therefore deleted inside the test. The last tests make their own windows, to try a handled
 * record item and a main window whose menu items join the child's.
 */
#include "base/exception.h"
#include "controls/vexdbedit/TVexDBEdit.h"
#include "data/vexmemorytable.h"
#include "platform/dataset/TFields.h"
#include "platform/forms/TActionList.h"
#include "platform/forms/TAlignLayout.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TStatusBar.h"
#include "platform/forms/keycodes.h"
#include "tests/formchild/fixture.h"
#include "tests/support/widgets/modal.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QTest>
#include <QToolBar>

#include <algorithm>

namespace {

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    // The count belongs to the caller and is held by reference, so it can be read or set back to
    // zero while the filter is installed. Both the count and the target must outlive this object,
    // as the destructor still uses the target.
    EventCounter(QObject* target, QEvent::Type type, int& count)
        : target_(target), type_(type), count_(count) {
        target->installEventFilter(this);
    }
    ~EventCounter() override { target_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            ++count_;
        // False lets the event go on to the target, so counting a paint does not stop it.
        return false;
    }

private:
    QObject* target_;
    QEvent::Type type_;
    int& count_;
};

// A text field whose text raises while it is broken.
class TCampoRoto : public TStringField {
public:
    using TStringField::TStringField;
    // Switched on just around the read under test; while it is set, setting up or posting the
    // field could raise as well.
    bool Roto = false;

protected:
    QString GetAsString() const override {
        if (Roto)
            throw Exception(QStringLiteral("texto ilegible"));
        return TStringField::GetAsString();
    }
};

// A child window without database, its actions counted.
class MenusTest : public ::testing::Test {
protected:
    // The window is created without an application module and gets it afterwards, so the tests can
    // swap it or set it to null through the same member.
    void SetUp() override {
        form = CreateForm<TFormChild>(nullptr);
        form->DMPrincipal = &principal;
    }
    void TearDown() override {
        FreeWindows();
        EXPECT_TRUE(caught.Errors().isEmpty()) << caught.Errors().join('\n').toStdString();
    }
    // Returns null when the window has no item of that name; callers that go through a table of
    // names check for it first.
    TMenuItem* Item(const char* name) const {
        return form->findChild<TMenuItem*>(QLatin1String(name));
    }

    TestApplicationModule principal{ChildActionNames()};
    CaughtErrors caught;
    // Turns null by itself when the window is destroyed, which the modal test uses to know that it
    // needs a new one.
    QPointer<TFormChild> form;
};

// Walks a table of the items' expected properties and clicks those that have an action. The
// shortcuts are written as an offset from F1, so VK_F1 + 2 is F3 and scShift | (VK_F1 + 5) is
// Shift+F6.
TEST_F(MenusTest, EachItemHasItsTextsAndRunsItsActionWithItselfAsSender) {
    const struct {
        const char* item;
        const char* caption;
        int shortCut;
        const char* hint; // the caption when null
        bool visible;
        const char* action; // none when null
    } cases[] = {
        {"Nuevo1", "Insertar", VK_F1 + 2, nullptr, true, "DBInsertar"},
        {"Nuevohijo1", "Insertar hijo", scShift | (VK_F1 + 2), nullptr, true, "DBInsertarHijo"},
        {"Lista1", "Lista", VK_F1 + 4, nullptr, true, "DBLista"},
        {"Borrar2", "Borrar", VK_F1 + 3, nullptr, true, "DBBorrar"},
        {"Abrir1", "Abrir", 0, nullptr, false, "Abrir"},
        {"Guardar1", "Guardar", 0, nullptr, false, "Guardar"},
        {"Guardarcomo1", "Guardar como", 0, nullptr, false, "GuardarComo"},
        {"Exportar1", "Exportar", 0, nullptr, true, "Exportar"},
        {"Importar1", "Importar", 0, nullptr, true, "Importar"},
        {"Archivo1N2", "-", 0, nullptr, false, nullptr},
        {"Opciones1", "&Opciones", 0, nullptr, false, nullptr},
        {"Preliminar1", "&Preliminar", 0, nullptr, true, "Preliminar"},
        {"Imprimir1", "&Imprimir", 0, nullptr, true, "Imprimir"},
        {"Copiar1", "Copiar", scCtrl | 'C', nullptr, true, "Copiar"},
        {"Cortar1", "Cortar", scCtrl | 'X', nullptr, true, "Cortar"},
        {"Pegar1", "Pegar", scCtrl | 'V', nullptr, true, "Pegar"},
        {"RelacionCampo", "Ojear", VK_F1 + 5, nullptr, true, "DBOjear"},
        {"Ficha1", "Ficha", scShift | (VK_F1 + 5), nullptr, true, "DBFicha"},
        {"Buscar1", "Buscar", 0, "Buscar en rejilla", true, "GridBuscar"},
        {"Filtrar1", "Filtrar", VK_F1 + 6, nullptr, true, "DBFiltrar"},
        {"Filtrorapido1", "Filtro rápido", 0, nullptr, true, "GridFiltrarRapido"},
        {"Mostrartodo1", "Mostrar todo", scCtrl | scShift | (VK_F1 + 6), "Restablecer filtros",
         true, "DBMostrarTodo"},
        {"Ordenarasc1", "Ordenar asc.", scShift | (VK_F1 + 7), nullptr, true, "DBOrdenarASC"},
        {"Ordenardesc1", "Ordenar desc.", scCtrl | scShift | (VK_F1 + 7), nullptr, true,
         "DBOrdenarDESC"},
        {"Restablecerorden1", "Restablecer orden", 0, nullptr, true, "DBOrdenarCLEAR"},
        {"Columnas1", "Columnas", 0, "Mover u ocultar columnas", true, "GridColumnas"},
        {"Copiaranterior1", "Copiar anterior", VK_F1 + 7, nullptr, true, "DBCopiarAnterior"},
        {"Zoom1", "Info. registro", scCtrl | (VK_F1 + 7), "Información del registro", true,
         "DBInfoRegistro"},
        {"Totales1", "Totales", 0, nullptr, true, "DBTotales"},
        {"Calcular1", "Calcular", VK_F1 + 9, nullptr, false, nullptr},
        {"Confirmar1", "Confirmar", VK_F1 + 10, nullptr, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        TMenuItem* item = Item(c.item);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), QString::fromUtf8(c.caption));
        EXPECT_EQ(item->ShortCut(), c.shortCut);
        // Separators are left out of the hint check; their caption is just the dash.
        if (!item->isSeparator()) {
            EXPECT_EQ(item->toolTip(), QString::fromUtf8(c.hint ? c.hint : c.caption));
        }
        EXPECT_EQ(item->Visible(), c.visible);
        if (!c.action)
            continue;
        // Emptied before each click, so the log must hold exactly this item's action and nothing
        // from the row before. Hidden items are clicked as well: Abrir1 is not visible, yet its
        // row expects Abrir to run.
        principal.ClearLog();
        item->Click();
        EXPECT_EQ(principal.Log(), QStringList({QLatin1String(c.action)}));
        EXPECT_EQ(principal.LastSender(QLatin1String(c.action)), item);
    }
    EXPECT_EQ(Item("Editar1")->GroupIndex(), 1);
    EXPECT_EQ(Item("Registro1")->GroupIndex(), 1);
    EXPECT_FALSE(Item("Registro1")->Visible()); // neither of its items has a handler
    // The search goes down through the submenus, so the eight separators are those of the whole
    // window, hidden ones included.
    const QList<TMenuItem*> items = form->findChildren<TMenuItem*>();
    EXPECT_EQ(
        std::count_if(items.begin(), items.end(), [](TMenuItem* i) { return i->isSeparator(); }),
        8);
}

TEST_F(MenusTest, ToolBarButtonsFireTheirItemsAndShowIcons) {
    // The names stand in the order of the bar, so a button that is added, removed or moved needs
    // the same change here. Each name is that of the menu item the button stands for.
    const QStringList expected = {
        "Nuevo1",      "Borrar2",      "", "RelacionCampo", "Ficha1",
        "Filtrar1",    "Mostrartodo1", "", "Ordenarasc1",   "Ordenardesc1",
        "Preliminar1", "Imprimir1",    "", "Lista1"};
    const QList<QAction*> buttons = form->ToolBarChild->actions();
    // Stops the test on a different count, since the loop uses the same index for both lists.
    ASSERT_EQ(buttons.size(), expected.size());
    QList<QImage> pictures;
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        QAction* button = buttons[i];
        EXPECT_EQ(button->isSeparator(), expected[i].isEmpty());
        if (button->isSeparator())
            continue;
        TMenuItem* item = form->findChild<TMenuItem*>(expected[i]);
        EXPECT_EQ(button->toolTip(), item->toolTip());
        const QImage picture = button->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(picture.size(), QSize(16, 16));
        // The menu item shows the button's picture, and no other command shares it.
        EXPECT_EQ(item->icon().pixmap(16, 16).toImage(), picture);
        // The list holds the pictures of the buttons already passed, so each new one is compared
        // with those before it and a repeated icon fails at its second use.
        EXPECT_FALSE(pictures.contains(picture));
        pictures << picture;
        principal.ClearLog();
        button->trigger();
        // Must hold before the next line reads the first entry of the log. The sender expected
        // there is the menu item and not the tool bar's button, so an action sees the same sender
        // from either place.
        ASSERT_EQ(principal.Log().size(), 1);
        EXPECT_EQ(principal.LastSender(principal.Log()[0]), item);
    }
    EXPECT_EQ(form->ToolBarChild->iconSize(), QSize(16, 16));
}

// Takes the ways an item can have nothing to run one after the other: an action that the list
// lacks, one that is disabled, and no module. The close item must still work in the last state, as
// it needs no action.
TEST_F(MenusTest, MissingOrDisabledActionsDoNothingAndCloseAccepts) {
    TestApplicationModule sinAcciones({QStringLiteral("DBLista")});
    form->DMPrincipal = &sinAcciones;
    Item("Borrar2")->Click(); // the list lacks it
    sinAcciones.VexActions->FindAction(QStringLiteral("DBLista"))->Enabled = false;
    Item("Lista1")->Click();
    EXPECT_TRUE(sinAcciones.Log().isEmpty());
    // This also drops the pointer to sinAcciones, which is destroyed at the end of the test while
    // the window lives on until TearDown.
    form->DMPrincipal = nullptr;
    Item("Nuevo1")->Click(); // no application module at all
    ASSERT_TRUE(ShowActive(form));
    Item("Cerrar1")->Click();
    EXPECT_EQ(form->ModalResult(), mrOk);
}

// Runs the window modally once for each control that can end it and compares the result of
// ShowModal.
TEST_F(MenusTest, ShownModallyTheWindowEndsThroughItsCloseItemAndItsButtons) {
    const struct {
        const char* control; // a button of the bottom bar, or the menu item
        TModalResult result;
    } cases[] = {{"Cerrar1", mrOk}, {"BtnAceptar", mrOk}, {"BtnCancelar", mrCancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        if (!form) // a closed window is freed
            form = CreateForm<TFormChild>(nullptr);
        form->PanelBottom->show();
        bool answered = false;
        // Set up before ShowModal, because that call does not return until the window ends; the
        // callback is what ends it from inside.
        auto watch = WhenModal<TFormChild>([&](TFormChild* window) {
            answered = true;
            // A menu item is not a QAbstractButton, so the search gives null for Cerrar1 and the
            // item is triggered instead. The two buttons are found and get a real mouse click.
            if (auto* button = window->findChild<QAbstractButton*>(QLatin1String(c.control)))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                window->findChild<TMenuItem*>(QLatin1String(c.control))->trigger();
        });
        ASSERT_EQ(form->ShowModal(), c.result);
        EXPECT_TRUE(answered);
        // Destroys the closed window now, which sets the form pointer to null, so the next pass
        // makes a new window instead of reusing one that has already ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sends a real key press to the focused grid, to prove that the grid lets F3 through to the menu
// item's shortcut rather than keeping it.
TEST_F(MenusTest, F3TypedInTheGridInsertsThroughTheItemsShortCut) {
    TVexMemoryTable table;
    table.FieldDefs().Add(QStringLiteral("NOMBRE"), ftString, 20);
    table.Open();
    TDataSource source;
    source.SetDataSet(&table);
    auto* grid = new TVexDBGrid(form->PanelCenter);
    SetAlign(grid, alClient);
    grid->SetDataSource(&source);
    ASSERT_TRUE(ShowActive(form));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F3);
    EXPECT_EQ(principal.Runs(QStringLiteral("DBInsertar")), 1);
    EXPECT_EQ(principal.LastSender(QStringLiteral("DBInsertar")), Item("Nuevo1"));
    // The grid belongs to a panel of the window, which outlives the table and the source on this
    // stack, so it has to go before them.
    delete grid;
}

// Calls PonerTitulo after each change and reads the panels: 0 for the focused field, 1 for the
// test mode, 2 for the free text. The last part counts paint events to see when the free text
// repaints.
TEST_F(MenusTest, StatusBarShowsTheFocusedFieldTheTestModeAndTheFreeText) {
    TVexMemoryTable table;
    auto* texto = new TCampoRoto(&table);
    texto->SetFieldName(QStringLiteral("TEXTO"));
    texto->SetSize(200);
    texto->SetDisplayLabel(QStringLiteral("Nota"));
    texto->SetDataSet(&table);
    table.Open();
    // Posts one empty row, which the cases below edit again and again.
    table.Append();
    table.Post();
    TDataSource source;
    source.SetDataSet(&table);
    auto* edit = new TVexDBEdit(form->PanelCenter);
    edit->SetDataSource(&source);
    edit->SetDataField(QStringLiteral("TEXTO"));
    ASSERT_TRUE(ShowActive(form));
    edit->setFocus();
    // The first panel follows the active control, so the focus must have reached the edit before
    // any text is compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ActiveControl() == edit; }));
    // With 80 characters the text is shown whole. The second case adds one more, 81 in all, and
    // expects the first 80 followed by the mark [...].
    const QString seventySix(74, u'x'); // "Nota: " + 74 = 80 characters
    const struct {
        QString value; // null: a null field
        bool broken;   // reading the text raises
        QString shown;
    } cases[] = {
        {seventySix, false, QStringLiteral("Nota: ") + seventySix},
        {seventySix + u'y', false, QStringLiteral("Nota: ") + seventySix + QStringLiteral("[...]")},
        {QString(), false, QStringLiteral("Nota: <nulo>")},
        {QStringLiteral("ilegible"), true, QStringLiteral("Nota: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        table.Edit();
        if (c.value.isNull())
            texto->Clear();
        else
            texto->SetAsString(c.value);
        table.Post();
        // Raised only after the post, so that the exception can come from PonerTitulo's read
        // alone. The window must swallow it and show the label with no value; one that escaped
        // would end the test here.
        texto->Roto = c.broken;
        form->PonerTitulo();
        texto->Roto = false;
        EXPECT_EQ(form->StatusBar->Panels(0)->Text(), c.shown);
    }
    EXPECT_EQ(form->StatusBar->Panels(1)->Text(), QString());
    principal.ModoPrueba = true;
    form->PonerTitulo();
    EXPECT_EQ(form->StatusBar->Panels(1)->Text(), QStringLiteral("PRUEBAS"));
    // Leaves the window without a focused field, and also removes the control before its table and
    // source go out of scope.
    delete edit; // no focused field
    form->PonerTitulo();
    EXPECT_EQ(form->StatusBar->Panels(0)->Text(), QString());

    // The free text repaints the status bar only when it changes. It is set while datasets
    // reopen with their controls disabled: nothing of the window that waits for a paint (a
    // grid whose rows changed) is painted then.
    QCoreApplication::processEvents();
    int paints = 0;
    int others = 0;
    EventCounter counter(form->StatusBar, QEvent::Paint, paints);
    const EventCounter center(form->PanelCenter, QEvent::Paint, others);
    // Only queues a paint of the centre panel. It is still waiting when the status text is set, so
    // a count above zero right after that call would mean the call had handled pending paints of
    // the window too.
    form->PanelCenter->update();
    form->SetStatusText(QStringLiteral("Simulación"));
    EXPECT_EQ(others, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->StatusBar->Panels(2)->Text(), QStringLiteral("Simulación"));
    // Forgets the paints of the first text, so what is counted from here comes from setting the
    // same text again.
    paints = 0;
    form->SetStatusText(QStringLiteral("Simulación"));
    QCoreApplication::processEvents();
    EXPECT_EQ(paints, 0);
}

// A window that handles one of its record items.
class TFormConCalculo : public TFormChild {
    Q_OBJECT

public:
    explicit TFormConCalculo(QWidget* owner) : TFormChild(owner) {
        // An empty handler will do, as the test depends on whether the item has one and not on
        // what it does.
        Calcular1->OnClick = [](QObject*) {};
    }
};

// The counterpart of the plain window, where Registro1 is hidden because neither item is handled:
// one handled item is enough to keep the menu, while the other still hides.
TEST(ChildWindowRecordMenu, OnlyUnhandledItemsHideAndTheMenuStaysWithAHandledOne) {
    CaughtErrors caught;
    auto* form = CreateForm<TFormConCalculo>(nullptr);
    EXPECT_TRUE(form->Registro1->Visible());
    EXPECT_TRUE(form->Calcular1->Visible());
    EXPECT_FALSE(form->Confirmar1->Visible());
    FreeWindows();
}

// A child window of a company module without database.
class TFormConModulo : public TFormChild {
    Q_OBJECT

public:
    TFormConModulo(QWidget* owner, TDM* modulo) : TFormChild(owner) { DataModule = modulo; }
};

// Gives the main window one item of group 4 and one of group 2, and expects the child's menu to
// take the first and leave the second.
TEST(ChildWindowMainMenu, GroupFourItemsOfTheMainWindowJoinTheMenu) {
    CaughtErrors caught;
    TForm principal;
    auto* menu = new TMainMenu(&principal);
    auto* ventanas = new TMenuItem(&principal);
    ventanas->setObjectName(QStringLiteral("Ventanas"));
    ventanas->SetCaption(QStringLiteral("&Ventanas"));
    ventanas->SetGroupIndex(4);
    menu->Add(ventanas);
    auto* otro = new TMenuItem(&principal);
    otro->setObjectName(QStringLiteral("Otro"));
    otro->SetCaption(QStringLiteral("Otro"));
    otro->SetGroupIndex(2);
    menu->Add(otro);
    // The main form and its menu must be in place before the child window is created, since the
    // captions are read right after that.
    Application()->SetMainForm(&principal);
    TDM modulo;
    auto* form = CreateForm<TFormConModulo>(nullptr, &modulo);
    QStringList captions;
    for (TMenuItem* item : form->ChildMenu->ItemList())
        captions << item->Caption();
    EXPECT_TRUE(captions.contains(QStringLiteral("&Ventanas"))) << captions.join(',').toStdString();
    EXPECT_FALSE(captions.contains(otro->Caption()));
    // The child goes first, while the module and the main window it works with still exist. The
    // application then drops its pointer to the main form, which is a local of this test.
    delete form;
    Application()->SetMainForm(nullptr);
}

} // namespace

#include "menus_test.moc"
