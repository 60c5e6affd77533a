/*
 * Builds the real main window for most of its tests and drives it as a user or other code would:
 * through its menus, its keys, the messages it is given and the look-up services. The fixture
 * makes the window the application's main form, and afterwards frees the windows a test opened
 * before the main one. Tests that open windows register small counting classes under the real
 * class names, so the main window's own code runs while the test counts what it makes. Those
 * registrations outlast a test, so scope guards put the real classes back. The filter pairs and
 * the radio items are tested without a main window.
 */
#include "base/stringlist.h"
#include "base/vexutilsbase/texthelpers.h"
#include "data/vexdatasourcetext.h"
#include "platform/forms/TActionList.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TScreen.h"
#include "platform/forms/TStatusBar.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformprincipal.h"
#include "tests/support/tracecapture.h"
#include "tests/support/widgets/widgettest.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A stand-in for the messages window: it keeps what it is given.
class TMensajesPrueba : public TVexFormBase, public TVexMessagesWindow {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
    // Static, because the window is made deep inside the code under test and the count is needed
    // before anyone holds a pointer to it. It outlasts a test, so a test sets it to 0 before
    // counting.
    static inline int Creados = 0;
    QStringList Textos;
    void AnadirMensaje(const QString& Texto) override { Textos << Texto; }
    void FormCreate() override {
        // The base class goes first, so a window whose creation throws there is not counted.
        TVexFormBase::FormCreate();
        ++Creados;
    }
};

// A stand-in for the SQL console: counts the windows made.
class TConsultaPrueba : public TVexFormBase {
    Q_OBJECT

public:
    using TVexFormBase::TVexFormBase;
    static inline int Creados = 0;
    void FormCreate() override {
        TVexFormBase::FormCreate();
        ++Creados;
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Made without an owner, so the fixture itself has to delete it in TearDown.
        ventana = CreateForm<TFormPrincipal>(nullptr);
        Application()->SetMainForm(ventana);
    }
    void TearDown() override {
        // The order matters: the windows opened by the test go while the main window still exists,
        // then the application drops its pointer, and the window is deleted last, when nothing
        // here refers to it any more.
        FreeFormsBut(ventana);
        Application()->SetMainForm(nullptr);
        delete ventana.data();
    }
    // Looks through all levels below the window by object name and gives null when there is no
    // such item, so a caller has to check before using it.
    TMenuItem* Item(const QString& name) const { return ventana->findChild<TMenuItem*>(name); }

    // As a member it exists before SetUp makes the window and outlives TearDown, so errors raised
    // while a window is made or freed fall within its life too.
    CaughtErrors caught;
    // Turns null by itself when the window is deleted. The Escape test relies on this to tell a
    // closed window from a living one, and deleting the null pointer in TearDown does no harm.
    QPointer<TFormPrincipal> ventana;
};

TEST_F(MainWindow, MenuOfTheStoredForm) {
    struct Row {
        const char* name;
        const char* parent; // "" for the bar
        const char* caption;
        bool visible;
        int group;
    };
    const Row rows[] = {
        {"Archivo", "", "&Archivo", true, 0},
        {"Opciones", "Archivo", "&Opciones", true, 0},
        {"ArchivoN1", "Archivo", "-", true, 0},
        {"ArchivoN2", "Archivo", "-", false, 0},
        {"Salir", "Archivo", "Salir", true, 0},
        {"Configuracion", "", "&Configuración", true, 3},
        {"Formularios", "", "F&ormularios", true, 3},
        {"Herramientas", "", "&Herramientas", true, 3},
        {"Consultas", "Herramientas", "Consultas", true, 0},
        {"Diccionario", "Herramientas", "Diccionario", true, 0},
        {"Disenadorformularios", "Herramientas", "Diseñador de formularios", true, 0},
        {"Ayuda", "", "A&yuda", true, 5},
        {"AcercaDe", "Ayuda", "&Acerca de", true, 0},
        {"AyudaN1", "Ayuda", "-", true, 0},
        {"Listadeventanas", "Ayuda", "Lista de ventanas", true, 0},
        {"Mensajes", "Ayuda", "Mensajes", true, 0},
        {"Prueba", "Ayuda", "Prueba", false, 0},
    };
    for (const Row& row : rows) {
        // Puts the item's name in the failure text; without it a failed check in the loop would
        // not say which row it was about.
        SCOPED_TRACE(row.name);
        TMenuItem* item = Item(QLatin1String(row.name));
        // Ends the test here, since the checks below go through the pointer.
        ASSERT_NE(item, nullptr);
        // Captions hold letters such as the ó of Configuración and are read as UTF-8; the names
        // are plain ASCII, so Latin-1 is enough for them.
        EXPECT_EQ(item->Caption(), QString::fromUtf8(row.caption));
        // A caption of "-" is what makes a separator: ArchivoN1, ArchivoN2 and AyudaN1 must be
        // separators and the other rows must not, visible or hidden.
        EXPECT_EQ(item->isSeparator(), QByteArray(row.caption) == "-");
        EXPECT_EQ(item->Visible(), row.visible);
        EXPECT_EQ(item->GroupIndex(), row.group);
        // An empty parent name starts with the zero character, which counts as false and selects
        // the main menu itself. Both branches are cast to QObject* so that the conditional has one
        // type.
        const QObject* parent = *row.parent ? static_cast<QObject*>(Item(QLatin1String(row.parent)))
                                            : static_cast<QObject*>(ventana->MainMenu);
        EXPECT_EQ(item->Parent(), parent);
    }
    EXPECT_EQ(ventana->Caption(), "VexorApp");
    EXPECT_EQ(ventana->Salir->statusTip(), "Salir");
    EXPECT_EQ(ventana->Listadeventanas->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    // Stops the test when the number differs, because the loop below reads panels 0 to 2.
    ASSERT_EQ(ventana->StatusBar->PanelCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ventana->StatusBar->Panels(i)->Width(), QList<int>({100, 100, 50})[i]);
}

// The prefixes BTN, PM and LBL are accepted in front of the item's name, and case is ignored. The
// refused names each break one rule: a prefix cut short (BT), a prefix at the end, something
// before the prefix, and an item name lacking its last letter.
TEST_F(MainWindow, EsComponenteAcceptsTheItemNameWithItsPrefixes) {
    const struct {
        const char* name;
        bool expected;
    } cases[] = {{"Consultas", true},    {"CONSULTAS", true},     {"BTNConsultas", true},
                 {"btnconsultas", true}, {"PMConsultas", true},   {"LBLConsultas", true},
                 {"BTConsultas", false}, {"ConsultasBTN", false}, {"XBTNConsultas", false},
                 {"Consulta", false}};
    // A bare QObject will do, since the test gives it nothing but a name.
    QObject componente;
    for (const auto& c : cases) {
        componente.setObjectName(QLatin1String(c.name));
        EXPECT_EQ(ventana->EsComponente(&componente, ventana->Consultas), c.expected) << c.name;
    }
    // Null on either side means no match, so callers may pass a sender they have not checked.
    EXPECT_FALSE(ventana->EsComponente(nullptr, ventana->Consultas));
    EXPECT_FALSE(ventana->EsComponente(ventana->Consultas, nullptr));
}

// What the opened window reads back from a filter written by the look-up.
QString ReadBack(const QString& filtro, const QString& nombre) {
    TStringList pares;
    // Pairs are split at semicolons outside quotes, and the first equals sign ends the name. So
    // "EMPRESA==1" gives the value "=1" and "CODIGO===C1" gives "==C1", the mark of a literal
    // still in front.
    StringToList(filtro, &pares, true, true, TCharSet(";"), TCharSet("\"'"), QLatin1Char('='));
    return pares.Values(nombre);
}

// Each value reads back as one pair in the literal form, whatever notation it holds.
TEST(ParCodigo, EveryValueReadsBackAsOneLiteralPair) {
    const struct {
        const char* value;
        // The value follows the name's equals sign with "==" before it. A semicolon, a quote or a
        // leading space in the value puts mark and value together inside double quotes, with inner
        // double quotes doubled; a comma or a "<" needs no quotes.
        const char* written;
    } cases[] = {
        {"C1", "CODIGO===C1"},
        {"", "CODIGO==="},
        {"A,B", "CODIGO===A,B"},
        {"<5", "CODIGO===<5"},
        {"A;B", "CODIGO=\"==A;B\""},
        {"1;SQL=x", "CODIGO=\"==1;SQL=x\""},
        {"\"q\"", "CODIGO=\"==\"\"q\"\"\""},
        {"'q", "CODIGO=\"=='q\""},
        {" lead", "CODIGO=\"== lead\""},
    };
    for (const auto& c : cases) {
        const QString value = QString::fromUtf8(c.value);
        const QString filtro = ParCodigo(QStringLiteral("CODIGO"), value);
        EXPECT_EQ(filtro, QString::fromUtf8(c.written));
        // Another pair goes in front, as in a filter of several conditions, to show that the
        // written pair neither disturbs its neighbour nor is disturbed by it.
        const QString joined = QStringLiteral("EMPRESA==1;") + filtro;
        QString read;
        // True means that the value carried the literal mark; what follows the mark lands in read.
        // For the empty value the text is just "==", which must still count as a literal and give
        // an empty string.
        EXPECT_TRUE(ReadLiteralPairValue(ReadBack(joined, QStringLiteral("CODIGO")), read));
        EXPECT_EQ(read, value) << c.value;
        // The value "1;SQL=x" is the case that counts here: unquoted, its semicolon would start a
        // second pair named SQL. An absent name reads as an empty string.
        EXPECT_EQ(ReadBack(joined, QStringLiteral("SQL")), QString()) << c.value;
        EXPECT_EQ(ReadBack(joined, QStringLiteral("EMPRESA")), "=1");
    }
}

// The tool windows are all registered now: a class never registered stands for a window
// this program lacks.
TEST_F(MainWindow, AMissingWindowSaysSoInTheUsersTerms) {
    // Made before the look-up, so that it is listening when the error is traced.
    const TraceCapture trace(tlError);
    try {
        FindFormClass(QStringLiteral("TFormInexistente"));
        // Reached only if the look-up returns instead of throwing.
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        // The user sees the name without its leading T, while the trace checked below keeps the
        // full class name.
        EXPECT_EQ(e.Message(), "La ventana «FormInexistente» no está disponible en este programa.");
    }
    EXPECT_TRUE(trace.Text().contains(QStringLiteral("TFormInexistente")))
        << trace.Text().toStdString();
}

TEST_F(MainWindow, MensajesOpensTheMessagesWindowOnceAndGivesTheFocusBack) {
    // The stand-in takes the name of the real class, which comes back at the end.
    RegisterShellForms();
    const TFormClass real = FindFormClass(QStringLiteral("TDlgMensajes"));
    // The class is copied into the guard, which also runs when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([real] { RegisterFormClass(real); });
    RegisterFormClass(TFormClass{QStringLiteral("TDlgMensajes"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<TMensajesPrueba>(owner);
                                 }});
    // The main window has to be active at the start, or the last check could not speak of focus
    // given back.
    ASSERT_TRUE(ShowActive(ventana));
    TMensajesPrueba::Creados = 0;
    // The first message makes the window; the menu click and the second message must find that
    // same one. Hence one window made and both texts, in order, in it.
    ventana->MostrarMensajes(QStringLiteral("primero"));
    ventana->Mensajes->Click();
    ventana->MostrarMensajes(QStringLiteral("segundo"));
    EXPECT_EQ(TMensajesPrueba::Creados, 1);
    TMensajesPrueba* mensajes = nullptr;
    // MostrarMensajes hands back no window, so it is picked out of the open forms by its class.
    for (TForm* form : Screen()->Forms())
        if (auto* found = qobject_cast<TMensajesPrueba*>(form))
            mensajes = found;
    ASSERT_NE(mensajes, nullptr);
    EXPECT_TRUE(mensajes->isVisible());
    EXPECT_EQ(mensajes->Textos, QStringList({"primero", "segundo"}));
    // Activation is reported by the window system some time later, so the check waits up to two
    // seconds instead of looking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == ventana; }, 2000));
}

TEST_F(MainWindow, LookUpServicesRunTheActionsWithTheControl) {
    TDMPrincipal modulo;
    ventana->DMPrincipal = &modulo;
    QList<QObject*> ojear, filtrar;
    // Recording actions in place of the module's own.
    for (const char* name : {"DBOjear", "DBOjearFiltrar"})
        modulo.VexActions->FindAction(QString::fromLatin1(name))->SetActionList(nullptr);
    // The module's own two actions have just left the list, so a search by name finds these
    // recorders, which take their names and belong to the module.
    auto* accion = new TAction(&modulo);
    accion->SetName(QStringLiteral("DBOjear"));
    accion->OnExecute = [&](QObject* s) { ojear << s; };
    accion->SetActionList(modulo.VexActions);
    auto* accionFiltrar = new TAction(&modulo);
    accionFiltrar->SetName(QStringLiteral("DBOjearFiltrar"));
    accionFiltrar->OnExecute = [&](QObject* s) { filtrar << s; };
    accionFiltrar->SetActionList(modulo.VexActions);
    QLineEdit edit;
    // The second argument picks the action: false runs DBOjear, true runs DBOjearFiltrar. The
    // control arrives as the sender, and one entry in each list shows that neither call ran both.
    EXPECT_EQ(SendOjear(&edit, false), 1);
    EXPECT_EQ(SendOjear(&edit, true), 1);
    EXPECT_EQ(ojear, QList<QObject*>({&edit}));
    EXPECT_EQ(filtrar, QList<QObject*>({&edit}));
    // Mended: the handler was called directly, so a disabled action still ran.
    accion->Enabled = false;
    // The service still answers 1 for a disabled action, but the handler is not run: the list
    // stays at the one entry from before.
    EXPECT_EQ(SendOjear(&edit, false), 1);
    EXPECT_EQ(ojear.size(), 1);
    EXPECT_EQ(SendTieneOjear(&edit), 0);
    EXPECT_EQ(SendControlCreado(&edit), 0);
    // modulo dies at the end of this function, before TearDown deletes the window, so the window
    // must not keep its address.
    ventana->DMPrincipal = nullptr;
}

TEST_F(MainWindow, EscapeNeverClosesTheMainWindow) {
    ASSERT_TRUE(ShowActive(ventana));
    // Two routes are tried, the key as a user presses it and then Cancelar called directly.
    QTest::keyClick(ventana, Qt::Key_Escape);
    ventana->Cancelar();
    // Lets a close that was put off to the event loop happen before the checks.
    QCoreApplication::processEvents();
    ASSERT_FALSE(ventana.isNull());
    EXPECT_TRUE(ventana->isVisible());
}

TEST_F(MainWindow, ToolItemsOpenTheirWindowsByClassAlsoFromPrefixedButtons) {
    // Stand-ins take the names of the real classes, which come back at the end.
    const auto restore = qScopeGuard([] { RegisterShellForms(); });
    RegisterFormClass(TFormClass{QStringLiteral("TFormConsultaSQL"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<TConsultaPrueba>(owner);
                                 }});
    TConsultaPrueba::Creados = 0;
    ventana->Consultas->Click();
    EXPECT_EQ(TConsultaPrueba::Creados, 1);
    // This window counts as well, since it is made through CreateForm. It owns the button, and
    // TearDown frees it with the other windows.
    auto* otra = CreateForm<TConsultaPrueba>(nullptr);
    auto* boton = new QPushButton(otra);
    boton->setObjectName(QStringLiteral("BTNConsultas"));
    ventana->MenuItemClick(boton);
    // One from the menu, one for otra itself and one opened by the button, whose BTN prefix leads
    // to the same item.
    EXPECT_EQ(TConsultaPrueba::Creados, 3);
    // The dictionary editor is registered with the shell's windows: its item opens it.
    RegisterShellForms();
    RegisterFormClass(TFormClass{QStringLiteral("TFormDicInterno"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<TConsultaPrueba>(owner);
                                 }});
    // Goes in through the action's trigger where Consultas was clicked, so both ways of setting
    // off an item are covered.
    ventana->Diccionario->trigger();
    EXPECT_EQ(TConsultaPrueba::Creados, 4);
    EXPECT_EQ(caught.Errors(), QStringList());
}

TEST(MenuItems, RadioItemsOfOneGroupAreCheckedOneAtATime) {
    TMainMenu bar;
    // Declared after the bar that is their parent, so they are destroyed first and take themselves
    // off it. In the other order the bar would delete objects that live on the stack.
    TMenuItem menu(&bar), a(&bar), b(&bar), c(&bar), otro(&bar);
    bar.Add(&menu);
    for (TMenuItem* item : {&a, &b, &c, &otro}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(item == &otro ? 1 : 9);
        menu.Add(item);
    }
    // otro is alone in group 1 and the rest share group 9. Checking b therefore clears a, while
    // otro, checked first of all, keeps its mark.
    otro.SetChecked(true);
    a.SetChecked(true);
    b.SetChecked(true);
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(b.Checked());
    EXPECT_FALSE(c.Checked());
    EXPECT_TRUE(otro.Checked());
    c.SetTag(7);
    // The tag can also be read as a Qt property, by code that knows the item only as a QObject.
    EXPECT_EQ(c.property("Tag").toInt(), 7);
}

} // namespace

#include "mainwindow_test.moc"
