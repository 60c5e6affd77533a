/*
 * Applies a catalogue of menu definitions to small test windows and checks what happens to their
 * menus, buttons and shortcuts. AddCommand and AddMenu fill the catalogue, AplicarMenus combines
 * the definitions that match a window's name and classes, and the returned menu links its entries
 * to the window's controls. The tests then look at the controls, the combined menu or both. The
 * object names given to the test controls matter, since they are what the catalogue codes are
 * matched against.
 */
#include "base/asciicase.h"
#include "base/exception.h"
#include "controls/vexbuttons.h"
#include "platform/forms/TForm.h"
#include "platform/forms/TMenus.h"
#include "shell/vexappmenus.h"
#include "tests/support/tracecapture.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The test windows: a menu bar with two fixed items, a speed-style button and a pop-up.
class TTestBase : public TForm {
    Q_OBJECT

public:
    // "MnuConsultas" is named differently from the catalogue's entry "Consultas" on purpose: the
    // shared cases can pair them only by caption, while the own-shortcut test pairs them by name.
    explicit TTestBase(QWidget* parent = nullptr) : TForm(parent) {
        mainMenu = new TMainMenu(this);
        mainMenu->setObjectName("MainMenu");
        archivo = AddItem(mainMenu, "Archivo", "&Archivo");
        configuracion = AddItem(mainMenu, "Configuracion", "&Configuración");
        consultas = AddItem(archivo, "MnuConsultas", "&Consultas");
        btnConsultas = new TVexSpeedButton(this);
        btnConsultas->setObjectName("BtnConsultas");
        btnConsultas->SetCaption("Consultas");
        popup = new TPopupMenu(this);
        popup->setObjectName("Popup");
        AddItem(popup, "PopCopiar", "Copiar");
    }
    // The window owns the item as QObject parent, while the list passed as parent only decides
    // where it is shown.
    TMenuItem* AddItem(TMenuItemList* parent, const QString& name, const QString& caption) {
        auto* item = new TMenuItem(this);
        item->setObjectName(name);
        item->SetCaption(caption);
        parent->Add(item);
        return item;
    }

    TMainMenu* mainMenu;
    TMenuItem* archivo;
    TMenuItem* configuracion;
    TMenuItem* consultas;
    TVexSpeedButton* btnConsultas;
    TPopupMenu* popup;
};

// Adds nothing but a class level, so that definitions for a class and for its ancestor can
// compete.
class TTestHija : public TTestBase {
    Q_OBJECT

public:
    using TTestBase::TTestBase;
};

// One catalogue entry in short form. The defaults mean no shortcut, no command, not fixed and
// visible.
struct Row {
    const char* code;
    const char* parent;
    int orden;
    const char* label;
    TShortCut shortCut = 0;
    int command = -1;
    bool fijo = false;
    bool visible = true;
};

// Codes and parents are stored in upper case, which is why a created item is later found under the
// name "MEDIOPAGO".
void AddMenu(TVexAppMenus& cat, const QString& code, std::initializer_list<Row> rows) {
    auto* menu = new TVexFormMenu(&cat);
    for (const Row& r : rows) {
        TVexFormMenuItem* item = menu->Add();
        item->Codigo = UpperCaseAscii(r.code);
        item->PerteneceA = UpperCaseAscii(r.parent);
        item->Orden = qint16(r.orden);
        item->Etiqueta = r.label;
        item->IdComando = r.command;
        // Looked up at once, so the command must have been added to the catalogue before the menu.
        item->Comando = cat.GetComando(r.command);
        item->EsFijo = r.fijo;
        item->Visible = r.visible;
        // Marks the shortcut as coming from the catalogue and not from the control; BuscarPorAtajo
        // tells the two apart.
        if (r.shortCut) {
            item->ShortCut = r.shortCut;
            item->AtajoPropio = false;
        }
    }
    cat.AddFormMenu(code, menu);
}

void AddCommand(TVexAppMenus& cat, int id, const QString& table) {
    auto* c = new TVexComando(&cat);
    c->SetId(id);
    c->SetNombreTabla(table);
    cat.AddComando(c);
}

QStringList Captions(const TMenuItemList* list) {
    QStringList out;
    for (TMenuItem* item : list->ItemList())
        out << item->Caption();
    return out;
}

// The fixed text for "nothing was raised" makes a missing error fail the comparison with a
// readable value.
QString ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

constexpr TShortCut kCtrlE = scCtrl | 'E';

// The catalogue most cases share: the class's bar with database entries under Archivo,
// and the button.
class AppMenusApply : public ::testing::Test {
protected:
    // The command comes first because AddMenu resolves it. Among the rows, Vacio has only an
    // invisible child, FijoVacio is just as empty but fixed, and HijoDeOculto is visible under an
    // invisible parent. MedioPago and BtnConsultas share Ctrl+E.
    AppMenusApply() {
        cat.UsarAtajos = true;
        AddCommand(cat, 1, "KUZ_MEDIO_PAGO");
        AddMenu(cat, "[TTESTHIJA]",
                {{"MainMenu", "", 0, "", 0, -1, true},
                 {"Archivo", "MainMenu", 1, "&Archivo", 0, -1, true},
                 {"MedioPago", "Archivo", 5, "Medios de pago", kCtrlE, 1},
                 {"Consultas", "Archivo", 6, "Consultas", 0, 1},
                 {"Vacio", "Archivo", 7, "Vacío"},
                 {"VacioHijo", "Vacio", 1, "Oculto", 0, 1, false, false},
                 {"FijoVacio", "Archivo", 8, "Fijo", 0, -1, true},
                 {"Oculto", "MainMenu", 9, "Oculto", 0, 1, false, false},
                 {"HijoDeOculto", "Oculto", 1, "Hijo", 0, 1},
                 {"BtnConsultas", "", 0, "Consultas", kCtrlE, 1, true},
                 {"Popup", "", 0, "", 0, -1, true},
                 {"PopPegar", "Popup", 2, "Pegar", 0, 1}});
    }
    // Outlives the windows, which are locals of the tests or deleted in them.
    TVexAppMenus cat;
};

} // namespace

TEST(AppMenusCodes, NameThenClassesDownToTForm) {
    TTestHija window;
    window.setObjectName("Prueba");
    // From the most specific code to the most general; class names are in brackets, so a window
    // name cannot be confused with one.
    EXPECT_EQ(GetCodigosVentana(&window), "Prueba;[TTestHija];[TTestBase];[TForm]");
}

TEST_F(AppMenusApply, HidesEmptyEntriesAndBindsMenusAndButtons) {
    TTestHija window;
    window.setObjectName("Prueba");
    TVexFormMenu* menu = AplicarMenus(&cat, &window);
    ASSERT_NE(menu, nullptr);
    // An entry without visible children or a command is hidden unless it is fixed, and hiding a
    // parent hides its children too.
    EXPECT_FALSE(menu->GetItemPorCodigo("Vacio")->Visible);
    EXPECT_TRUE(menu->GetItemPorCodigo("FijoVacio")->Visible);
    EXPECT_FALSE(menu->GetItemPorCodigo("HijoDeOculto")->Visible);

    // The existing "&Consultas" serves the entry "Consultas"; only MedioPago is made.
    EXPECT_EQ(Captions(window.archivo), QStringList({"&Consultas", "Medios de pago"}));
    TMenuItem* made = window.archivo->Items(1);
    EXPECT_EQ(made->objectName(), "MEDIOPAGO");
    EXPECT_EQ(made->parent(), &window);
    // Tells items made from the catalogue from those the window already had, even when the latter
    // serve an entry.
    EXPECT_TRUE(EsMenuItemDeBaseDatos(made));
    EXPECT_FALSE(EsMenuItemDeBaseDatos(window.consultas));
    EXPECT_EQ(made->ShortCut(), kCtrlE);
    EXPECT_EQ(made->Caption(), "Medios de pago");
    // A button shows its shortcut in the caption; the menu item keeps its caption and carries the
    // shortcut as a property.
    EXPECT_EQ(window.btnConsultas->Caption(), "Consultas (Ctrl+E)");
    EXPECT_EQ(menu->GetItemPorCodigo("BtnConsultas")->ControlesCount(), 1);
    EXPECT_EQ(menu->GetItemPorCodigo("MedioPago")->GetControl(0), made);
    EXPECT_EQ(Captions(window.popup), QStringList({"Copiar", "Pegar"}));

    // Another window of that name: the same combined menu, its controls bound anew.
    TTestHija second;
    second.setObjectName("Prueba");
    EXPECT_EQ(AplicarMenus(&cat, &second), menu);
    EXPECT_EQ(cat.MenusPorVentana().Count(), 1);
    // One control and not two: applying to the second window replaces the links to the first.
    ASSERT_EQ(menu->GetItemPorCodigo("BtnConsultas")->ControlesCount(), 1);
    EXPECT_EQ(menu->GetItemPorCodigo("BtnConsultas")->GetControl(0), second.btnConsultas);
    EXPECT_EQ(Captions(second.archivo), QStringList({"&Consultas", "Medios de pago"}));

    // Without an object name no menu is applied, although the class has a definition.
    TTestHija nameless;
    EXPECT_EQ(AplicarMenus(&cat, &nameless), nullptr);
}

TEST_F(AppMenusApply, WithoutShortCutsNothingIsBoundOrRetitled) {
    cat.UsarAtajos = false;
    TTestHija window;
    window.setObjectName("Prueba");
    TVexFormMenu* menu = AplicarMenus(&cat, &window);
    EXPECT_EQ(window.btnConsultas->Caption(), "Consultas");
    // The entry is still created, but without its shortcut.
    EXPECT_EQ(window.archivo->Items(1)->ShortCut(), 0);
    for (int i = 0; i < menu->Count(); ++i)
        EXPECT_EQ(menu->GetItem(i)->ControlesCount(), 0);
}

TEST_F(AppMenusApply, NameBeatsClassAndClassBeatsAncestor) {
    // The merge works entry by entry: MedioPago exists at three levels and the window name wins,
    // while Solo exists only for the base class and is still added.
    AddMenu(cat, "PRUEBA", {{"MedioPago", "Archivo", 5, "Por nombre", 0, 1}});
    AddMenu(cat, "[TTESTBASE]",
            {{"MedioPago", "Archivo", 5, "Por base", 0, 1},
             {"Solo", "Archivo", 9, "Solo de la base", 0, 1}});
    TTestHija window;
    window.setObjectName("Prueba");
    TVexFormMenu* menu = AplicarMenus(&cat, &window);
    EXPECT_EQ(menu->GetItemPorCodigo("MedioPago")->Etiqueta, "Por nombre");
    EXPECT_EQ(Captions(window.archivo),
              QStringList({"&Consultas", "Por nombre", "Solo de la base"}));
}

TEST_F(AppMenusApply, ClickHandsTheLongCommandToTheHandler) {
    TTestHija window;
    window.setObjectName("Prueba");
    AplicarMenus(&cat, &window);
    QObject* sender = nullptr;
    QString texto;
    cat.OnComando = [&](QObject* s, const QString& t) {
        sender = s;
        texto = t;
    };
    // Index 1 is the created item; index 0 is the window's own "&Consultas".
    TMenuItem* made = window.archivo->Items(1);
    made->trigger();
    EXPECT_EQ(sender, made);
    EXPECT_EQ(texto, "ID_COMANDO=1");

    TraceCapture trace;
    // This button belongs to no applied menu, so the click has no entry to run and leaves a trace
    // with the object's type.
    TVexBitBtn button;
    cat.MenuItemClick(&button);
    EXPECT_TRUE(trace.Text().contains("Tipo del objeto: TVexBitBtn"));
}

TEST_F(AppMenusApply, ShortCutLookUpAnswersLiveVisibleControls) {
    // Created on the heap because the test deletes it halfway, and shown because the look-up skips
    // controls that are not visible.
    auto* window = new TTestHija;
    window->setObjectName("Prueba");
    window->show();
    TVexFormMenu* menu = AplicarMenus(&cat, window);
    // Both the menu item and the button carry Ctrl+E from the database; the last wins.
    EXPECT_EQ(menu->BuscarPorAtajo(kCtrlE, false), window->btnConsultas);
    // The flag asks for shortcuts the controls brought themselves; both of these come from the
    // catalogue.
    EXPECT_EQ(menu->BuscarPorAtajo(kCtrlE, true), nullptr);
    // With the button hidden the answer is null: the look-up does not fall back to the menu item
    // with the same shortcut.
    window->btnConsultas->hide();
    EXPECT_EQ(menu->BuscarPorAtajo(kCtrlE, false), nullptr);
    window->btnConsultas->show();
    delete window->btnConsultas;
    EXPECT_EQ(menu->BuscarPorAtajo(kCtrlE, false), nullptr);
    // A destroyed control removes itself from its entry, so the look-up cannot return a dangling
    // pointer.
    EXPECT_EQ(menu->GetItemPorCodigo("BtnConsultas")->ControlesCount(), 0);
    delete window;
    EXPECT_EQ(menu->GetItemPorCodigo("MedioPago")->ControlesCount(), 0);
}

TEST(AppMenusItems, OwnShortCutOfAControlIsTakenAndKept) {
    TVexAppMenus cat;
    cat.UsarAtajos = true;
    AddMenu(cat, "[TTESTHIJA]",
            {{"MainMenu", "", 0, "", 0, -1, true},
             {"Archivo", "MainMenu", 1, "&Archivo", 0, -1, true},
             {"MnuConsultas", "Archivo", 1, "Consultas", 0, -1, true}});
    TTestHija window;
    window.setObjectName("Prueba");
    // Has to be set before applying, since that is when the entry takes over the control's
    // shortcut. The catalogue row has none of its own.
    window.consultas->SetShortCut(VK_F1 + 5);
    TVexFormMenu* menu = AplicarMenus(&cat, &window);
    TVexFormMenuItem* item = menu->GetItemPorCodigo("MnuConsultas");
    EXPECT_EQ(item->ShortCut, VK_F1 + 5);
    EXPECT_TRUE(item->AtajoPropio);
    EXPECT_EQ(menu->BuscarPorAtajo(VK_F1 + 5, true), window.consultas);
    EXPECT_EQ(window.consultas->Caption(), "&Consultas");
}

TEST(AppMenusItems, ParentCycleRaisesWhileApplying) {
    TVexAppMenus cat;
    // A is inside B and B inside A, so following the parents would not end.
    AddMenu(
        cat, "[TTESTHIJA]",
        {{"MainMenu", "", 0, "", 0, -1, true}, {"A", "B", 1, "A", 0, 1}, {"B", "A", 1, "B", 0, 1}});
    TTestHija window;
    window.setObjectName("Prueba");
    EXPECT_EQ(ErrorOf([&] { AplicarMenus(&cat, &window); }),
              "Posiblemente hay un búcle en la definición de los menús");
    // The failed menu is not kept for the window, so a later attempt starts afresh.
    EXPECT_EQ(cat.MenusPorVentana().Count(), 0);
}

TEST(AppMenusItems, ChildrenByOrderIndexErrorsAndCodes) {
    TVexFormMenu menu(nullptr);
    TVexFormMenuItem* parent = menu.Add();
    parent->Codigo = "P";
    // Children are sorted by Orden, and equal values keep the order of insertion: 5, 1, 5, 3 gives
    // kids 1, 3, 0, 2.
    const int orders[] = {5, 1, 5, 3};
    QList<TVexFormMenuItem*> kids;
    for (int order : orders) {
        kids << menu.Add();
        kids.last()->Orden = qint16(order);
        parent->AddHijo(kids.last());
    }
    ASSERT_EQ(parent->HijosCount(), 4);
    EXPECT_EQ(parent->GetHijo(0), kids[1]);
    EXPECT_EQ(parent->GetHijo(1), kids[3]);
    EXPECT_EQ(parent->GetHijo(2), kids[0]);
    EXPECT_EQ(parent->GetHijo(3), kids[2]);
    EXPECT_EQ(ErrorOf([&] { parent->GetHijo(5); }), "GetHijos index fuera del rango (5)");
    EXPECT_EQ(ErrorOf([&] { parent->GetControl(0); }), "GetControls index fuera del rango (0)");
    // Unlike GetHijo and GetControl, an index out of range gives null here and raises nothing.
    EXPECT_EQ(menu.GetItem(9), nullptr);

    TVexFormMenu other(nullptr);
    TVexFormMenuItem* x = other.Add();
    x->Codigo = "X";
    x->Etiqueta = "Equis";
    // The given code must match the element's own, ignoring case: "p" is refused for X, "x" is
    // accepted.
    EXPECT_EQ(ErrorOf([&] { menu.SetItemPorCodigo("p", x); }),
              "Error interno en SetItemByCode: No coincide el código dado (p) con el código "
              "del elemento (X)");
    menu.SetItemPorCodigo("x", x);
    EXPECT_EQ(menu.GetItemPorCodigo("x")->Etiqueta, "Equis");
    x->Etiqueta = "Otra";
    menu.SetItemPorCodigo("X", x);
    // One parent, four children and X make 6: setting X a second time replaced the entry instead
    // of adding another.
    EXPECT_EQ(menu.Count(), 6);
    EXPECT_EQ(menu.GetItemPorCodigo("X")->Etiqueta, "Otra");
}

TEST(AppMenusItems, FindsItemsByNameDeepAndByCaptionOnlyDirect) {
    TTestHija window;
    // Placed two levels below archivo, so only a deep search can reach it.
    TMenuItem* grand = window.AddItem(window.consultas, "Profundo", "&Profundo");
    EXPECT_EQ(BuscarItemMenu("[PROFUNDO]", window.mainMenu), grand);
    EXPECT_EQ(BuscarItemMenu("[profundo]", window.archivo), grand);
    // Without brackets the text is compared with captions, ignoring the "&", and only among the
    // direct children of the given object.
    EXPECT_EQ(BuscarItemMenu("Profundo", window.mainMenu), nullptr);
    EXPECT_EQ(BuscarItemMenu("Consultas", window.archivo), window.consultas);
    EXPECT_EQ(BuscarItemMenu("Archivo", window.mainMenu), window.archivo);
    EXPECT_EQ(BuscarItemMenu("Archivo", &window), nullptr);
}

#include "appmenus_apply_test.moc"
