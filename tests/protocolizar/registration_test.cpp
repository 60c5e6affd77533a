/*
 * Registers windows in the database catalogue and checks both the rows left behind and the
 * statements that led to them. A first registration writes the window, its menus and its buttons
 * and then stores the program's version; later calls compare that version first and do the work
 * again only when it differs. Rows marked ES_FIJO 'S' follow the window and are removed once their
 * component is gone, while rows marked 'N' belong to the database and stay. The tests make a
 * change, raise the version, register again and look at the difference.
 */
#include "base/exception.h"
#include "controls/vexbuttons.h"
#include "data/vexdb.h"
#include "data/vexdbutils/proccalls.h"
#include "platform/forms/TApplication.h"
#include "shell/unitdlginput.h"
#include "shell/unitprotocolizar.h"
#include "shell/vexappmenus/applying.h"
#include "tests/protocolizar/fixture.h"
#include "tests/support/tracecapture.h"

#include <QMap>
#include <QPushButton>
#include <QToolBar>

// Windows whose class names are as long as the catalogue's column takes, and one longer.
class TClaseDe60Caracteresxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

// A name this long is not stored: the type test expects null as the class of such a window, and
// the window is registered all the same.
class TClaseDe61Caracteresxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

namespace {

// Used both to pick out reports and as a key of the counts, so it has to match the executed text
// letter by letter, the space at the end included.
const QString kUpdateOrInsertComponent = QStringLiteral(
    "update or insert into Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, "
    "PERTENECE_A, COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA ) values ( :COD_APLICACION, "
    ":COD_FORM, :CODIGO, :NOMBRE, :PERTENECE_A, :COD_FORM_COD_TIPO, 'S', :ETIQUETA) ");
// The list of codes to keep takes the place of %1. The condition on ES_FIJO is what spares the
// rows that the database added under the same parent.
const QString kDeleteChildren = QStringLiteral(
    "delete from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = "
    ":COD_FORM and PERTENECE_A = :PERTENECE_A and ES_FIJO = 'S' and CODIGO not in (%1) ");

// Removes stale components that have no parent. SYS_FORMABRIR stands for no component of the
// window, so it has to be in the list or its row would go too.
const QString kDeleteRootsFormX = QStringLiteral(
    "delete from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = "
    ":COD_FORM and PERTENECE_A is null and ES_FIJO = 'S' and CODIGO not in "
    "('SYS_FORMABRIR','MAINMENU1','BTNACEPTAR','BTNCANCELAR','BTNRAPIDO','CHKACTIVO',"
    "'BTNDENTRO','POPUPMENU1') ");

// How often each statement on the catalogue's tables ran.
QMap<QString, int> CatalogueStatements(const QStringList& reports) {
    QMap<QString, int> counts;
    for (const QString& report : reports) {
        const QString sql = Sentencia(report);
        // The repair procedure's name also contains Z_FORM, so calls to it are left out by the
        // second condition.
        if (sql.contains(QLatin1String("Z_FORM")) && !sql.contains(QLatin1String("ARREGLAR")))
            ++counts[sql];
    }
    return counts;
}

// The value of the parameter in a monitor report ("  NAME = value" lines).
QString Param(const QString& report, const QString& name) {
    // With the spaces and the equals sign in the prefix, asking for CODIGO cannot hit a parameter
    // whose name merely begins that way.
    const QString prefix = QStringLiteral("  ") + name + QStringLiteral(" = ");
    for (const QString& line : report.split(QStringLiteral("\r\n")))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    // Kept apart from an empty value, so a parameter that was not passed shows up in a comparison.
    return QStringLiteral("<absent>");
}

// The codes the component writes of the reports wrote.
QStringList WrittenCodes(const QStringList& reports) {
    QStringList codes;
    for (const QString& report : reports)
        if (Sentencia(report) == kUpdateOrInsertComponent)
            codes << Param(report, QStringLiteral("CODIGO"));
    // Sorted, so that the tests depend on which codes were written and not on the order of
    // writing.
    codes.sort();
    return codes;
}

// Sorted by code, as Componentes returns the rows; one test replaces the row at index 1 and counts
// on that order. Two rows show what was there before: btnaceptar keeps its stored lower case, and
// BTNCLIENTE, marked N, has no button in the window and survives.
const QStringList kRegisteredFormX = {
    "BTNACEPTAR|btnaceptar|<null>|BOTON|S|&Aceptar",
    "BTNCANCELAR|BtnCancelar|<null>|BOTON|S|&Cancelar",
    "BTNCLIENTE|BtnCliente|<null>|BOTON|N|Del cliente",
    "BTNDENTRO|BtnDentro|<null>|BOTON|S|&Dentro",
    "BTNRAPIDO|BtnRapido|<null>|BOTON|S|&Rápido",
    "CHKACTIVO|ChkActivo|<null>|BOTON|S|&Activo",
    "MAINMENU1|MainMenu1|<null>|MAIN_MENU|S|<null>",
    "MNUABRIR|MnuAbrir|MNUARCHIVO|MENU_ITEM|S|&Abrir...",
    "MNUARCHIVO|MnuArchivo|MAINMENU1|MENU_ITEM|S|&Archivo",
    "MNUAYUDA|MnuAyuda|MAINMENU1|MENU_ITEM|S|A&yuda",
    "MNUCOPIAR|MnuCopiar|POPUPMENU1|MENU_ITEM|S|&Copiar",
    "MNUPEGAR|MnuPegar|POPUPMENU1|MENU_ITEM|S|&Pegar",
    "MNUSALIR|MnuSalir|MNUARCHIVO|MENU_ITEM|S|&Salir",
    "POPUPMENU1|PopupMenu1|<null>|POPUP_MENU|S|<null>",
    "SYS_FORMABRIR|ABRIR|<null>|<null>|S|<null>",
};

TEST_F(ProtocolizarTest, TheFirstRegistrationWritesTheWindowItsMenusAndButtons) {
    TFormX window;
    const QStringList reports = Ejecutadas([&] { Registrar(&window); });

    // One row is expected: the seeded row of FormX, with its older class name, is updated in
    // place.
    EXPECT_EQ(Filas("select COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, NOMBRE_CLASE "
                    "from Z_FORM"),
              QStringList{"KUZ|FORMX|FormX|FORMULARIO|S|TFormX"});
    EXPECT_EQ(Componentes(), kRegisteredFormX);
    EXPECT_EQ(VersionRegistrada(), "1.0");
    EXPECT_TRUE(caught.Errors().isEmpty());

    // Every statement as the catalogue's owners wrote it, each component type looked up once.
    const QMap<QString, int> expected = {
        {"select CODIGO from Z_FORM_TIPO where CODIGO = 'FORMULARIO' ", 1},
        {"select * from Z_FORM where COD_APLICACION = :COD_APLICACION and CODIGO = :CODIGO ", 1},
        {"update or insert into Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, "
         "NOMBRE_CLASE ) values ( :COD_APLICACION, :CODIGO, :NOMBRE, :COD_FORM_TIPO, 'S', "
         ":NOMBRE_CLASE) ",
         1},
        {"select * from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and COD_FORM = "
         ":COD_FORM and CODIGO = :CODIGO ",
         14},
        {kUpdateOrInsertComponent, 14},
        {"select CODIGO from Z_FORM_COMPONENT_TIPO where ES_MAIN_MENU = 'S' ", 1},
        {"select CODIGO from Z_FORM_COMPONENT_TIPO where ES_POPUP_MENU = 'S' ", 1},
        {"select CODIGO from Z_FORM_COMPONENT_TIPO where ES_MENU_ITEM = 'S' ", 1},
        {"select CODIGO from Z_FORM_COMPONENT_TIPO where ES_BOTON = 'S' ", 1},
        {kDeleteChildren.arg("'MNUARCHIVO','MNUAYUDA'"), 1},
        {kDeleteChildren.arg("'MNUABRIR','MNUSALIR'"), 1},
        {kDeleteChildren.arg("'MNUCOPIAR','MNUPEGAR'"), 1},
        {kDeleteRootsFormX, 1},
    };
    // Thirteen components and SYS_FORMABRIR make fourteen look-ups and fourteen writes. The three
    // removals of children belong to MainMenu1, MnuArchivo and PopupMenu1; MnuAyuda has no items
    // and causes none. Comparing whole maps also catches a statement nobody expected.
    EXPECT_EQ(CatalogueStatements(reports), expected);
}

TEST_F(ProtocolizarTest, TheSameVersionReadsOnlyTheRegistry) {
    TFormX window;
    Registrar(&window);
    const QStringList reports = Ejecutadas([&] { Registrar(&window); });
    // Without this the loop would pass on an empty list, having checked nothing.
    ASSERT_FALSE(reports.isEmpty());
    for (const QString& report : reports)
        EXPECT_TRUE(Sentencia(report).contains("Z_REG_GET_VALOR")) << report.toStdString();
}

TEST_F(ProtocolizarTest, ANewVersionDropsARenamedButtonAndRewritesOnlyWhatChanged) {
    TFormX window;
    Registrar(&window);
    // To the catalogue a new name is a new component: BTNCERRAR is inserted, and the row
    // BTNCANCELAR goes because its code is no longer among those to keep.
    window.cancelar->setObjectName("BtnCerrar");
    Version("1.1");
    const QStringList reports = Ejecutadas([&] { Registrar(&window); });

    // The stored name that differs in case is written back as it was, at every version.
    EXPECT_EQ(WrittenCodes(reports), (QStringList{"BTNACEPTAR", "BTNCERRAR"}));
    // The window's own row has not changed, so a new version alone does not write it again.
    EXPECT_FALSE(CatalogueStatements(reports).contains(
        "update or insert into Z_FORM (COD_APLICACION, CODIGO, NOMBRE, COD_FORM_TIPO, ES_FIJO, "
        "NOMBRE_CLASE ) values ( :COD_APLICACION, :CODIGO, :NOMBRE, :COD_FORM_TIPO, 'S', "
        ":NOMBRE_CLASE) "));
    QStringList expected = kRegisteredFormX;
    // BTNCERRAR takes the same place, as it too sorts between BTNACEPTAR and BTNCLIENTE.
    expected.replace(1, "BTNCERRAR|BtnCerrar|<null>|BOTON|S|&Cancelar");
    EXPECT_EQ(Componentes(), expected);
    EXPECT_EQ(VersionRegistrada(), "1.1");
}

TEST_F(ProtocolizarTest, AMenuOfDatabaseItemsOnlyLosesItsFixedChildren) {
    TFormX window;
    // Gives MnuAyuda a child marked 'S' at the first registration, so that there is a row to lose
    // later.
    window.AddItem(window.ayuda, "MnuAcerca", "&Acerca de");
    Registrar(&window);
    // A row that the database owns, marked 'N' under the same parent. It must outlast the removal
    // that takes MNUACERCA away.
    testDb->Isql("insert into Z_FORM_COMPONENT (COD_APLICACION, COD_FORM, CODIGO, NOMBRE, "
                 "PERTENECE_A, COD_FORM_COMP_TIPO, ES_FIJO, ETIQUETA) values ('KUZ', 'FORMX', "
                 "'MNUWEB', 'MnuWeb', 'MNUAYUDA', 'MENU_ITEM', 'N', 'Web'); commit;");
    delete window.findChild<TMenuItem*>("MnuAcerca");
    for (const char* name : {"MnuWeb", "MnuCorreo"}) {
        // Items of this class are reported as dynamic and not registered. MnuWeb has a row in the
        // catalogue and MnuCorreo has none, and both are passed over alike.
        auto* item = new TVexDBMenuItem(&window, QString::fromLatin1(name).toUpper());
        item->setObjectName(name);
        item->SetCaption(QStringLiteral("&") + name);
        window.ayuda->Add(item);
    }
    Version("1.1");
    TraceCapture trace;
    const QStringList reports = Ejecutadas([&] { Registrar(&window); });

    const QString text = trace.Text();
    EXPECT_TRUE(text.contains("No protocolizamos el menú MnuWeb(&MnuWeb) porque es dinámico."));
    EXPECT_TRUE(
        text.contains("No protocolizamos el menú MnuCorreo(&MnuCorreo) porque es dinámico."));
    // No code is left to keep, and SQL does not allow an empty list, so two empty codes fill it.
    // They equal no component's code, so the removal takes all the children marked 'S'.
    EXPECT_EQ(CatalogueStatements(reports).value(kDeleteChildren.arg("'',''")), 1);
    EXPECT_EQ(Filas("select CODIGO from Z_FORM_COMPONENT where PERTENECE_A = 'MNUAYUDA'"),
              QStringList{"MNUWEB"});
}

// Qt makes the buttons of a tool bar's actions without names.
TEST_F(ProtocolizarTest, AButtonWithoutNameIsLookedUpByLabelAndNeverWritten) {
    TFormX window;
    auto* bar = new QToolBar(&window);
    bar->addAction("&Imprimir");
    const QStringList reports = Ejecutadas([&] { Registrar(&window); });
    EXPECT_EQ(Componentes(), kRegisteredFormX);
    const QMap<QString, int> statements = CatalogueStatements(reports);
    // Without a name there is no code to search by, so label, parent and type are used instead.
    EXPECT_EQ(statements.value(
                  "select * from Z_FORM_COMPONENT where COD_APLICACION = :COD_APLICACION and "
                  "COD_FORM = :COD_FORM and ETIQUETA = :ETIQUETA and PERTENECE_A = :PERTENECE_A "
                  "and COD_FORM_COMP_TIPO = :COD_FORM_COMP_TIPO "),
              1);
    // The list of codes to keep is the same as without the tool bar, so the nameless button adds
    // nothing to it.
    EXPECT_EQ(statements.value(kDeleteRootsFormX), 1);
}

struct WindowTypeCase {
    const char* name;
    // A function and not a window, so that a window is made only when its turn comes.
    std::function<TForm*()> make;
    bool main;
    const char* row; // code, type, class
};

TEST_F(ProtocolizarTest, TheWindowTypeAndClassNameComeFromTheClass) {
    const WindowTypeCase cases[] = {
        {"FormP", [] { return new TFormX; }, true, "FORMP|PRINCIPAL|TFormX"},
        {"DlgInput", [] { return new TDlgInput; }, false, "DLGINPUT|DIALOGO|TDlgInput"},
        {"FormX", [] { return new TFormX; }, false, "FORMX|FORMULARIO|TFormX"},
        {"Clase60", [] { return new TClaseDe60Caracteresxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx; },
         false, "CLASE60|FORMULARIO|TClaseDe60Caracteresxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"Clase61",
         [] { return new TClaseDe61Caracteresxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx; }, false,
         "CLASE61|FORMULARIO|<null>"},
    };
    for (const WindowTypeCase& c : cases) {
        TForm* window = c.make();
        window->setObjectName(c.name);
        // Passing null also takes the part of main window away from the one of the case before.
        // The first and third cases share the class TFormX and differ in this alone, which gives
        // PRINCIPAL and FORMULARIO.
        Application()->SetMainForm(c.main ? window : nullptr);
        Registrar(window);
        const QString code = QString::fromLatin1(c.name).toUpper();
        EXPECT_EQ(Filas("select CODIGO, COD_FORM_TIPO, NOMBRE_CLASE from Z_FORM where CODIGO = '" +
                        code + "'"),
                  QStringList{c.row})
            << c.name;
    }
}

// A name holding an apostrophe made the removal of stale rows fail, so the window was never
// registered. BtnAceptar renamed leaves its old row stale.
TEST_F(ProtocolizarTest, AnApostropheInANameIsQuotedInTheRemoval) {
    TFormX window;
    window.aceptar->setObjectName("Btn'X");
    Registrar(&window);
    EXPECT_EQ(VersionRegistrada(), "1.0");
    // BTNACEPTAR being gone shows that the removal ran, with the new code written in it as
    // 'BTN''X'. BTNCLIENTE is kept out of the result by the condition on ES_FIJO.
    EXPECT_EQ(Filas("select CODIGO, NOMBRE from Z_FORM_COMPONENT where CODIGO like 'BTN%' and "
                    "ES_FIJO = 'S' order by CODIGO"),
              (QStringList{"BTN'X|Btn'X", "BTNCANCELAR|BtnCancelar", "BTNDENTRO|BtnDentro",
                           "BTNRAPIDO|BtnRapido"}));
}

TEST_F(ProtocolizarTest, ALongMenuSplitsItsListAndLosesExactlyTheItemRemoved) {
    TFormX window;
    QList<TMenuItem*> items;
    // 1600 items are more than the 1500 that one list takes, so the removal needs two. Four digits
    // with zeros in front give names from Mnu0000 to Mnu1599.
    for (int i = 0; i < 1600; ++i)
        items << window.AddItem(window.ayuda,
                                QStringLiteral("Mnu%1").arg(i, 4, 10, QLatin1Char('0')),
                                QStringLiteral("Entrada %1").arg(i));
    Registrar(&window);
    const QString count =
        "select count(*) from Z_FORM_COMPONENT where PERTENECE_A = 'MNUAYUDA' and ES_FIJO = 'S'";
    EXPECT_EQ(Filas(count), QStringList{"1600"});

    delete items[777];
    Version("1.1");
    Registrar(&window);
    EXPECT_EQ(VersionRegistrada(), "1.1");
    // Just the deleted item's row may go. Were the two lists applied separately, each would remove
    // the rows named in the other.
    EXPECT_EQ(Filas(count), QStringList{"1599"});
    EXPECT_TRUE(Filas("select CODIGO from Z_FORM_COMPONENT where CODIGO = 'MNU0777'").isEmpty());
}

TEST_F(ProtocolizarTest, AFailureIsTracedLeavesNoVersionAndTheNextCallTriesAgain) {
    // While this row exists the repair procedure raises an error, which makes the registration
    // fail.
    testDb->Isql("insert into PRUEBA_FALLO_ARREGLAR values ('S'); commit;");
    QString message;
    // The procedure is called directly first, to get the exact text of the error that the trace is
    // compared with further down.
    try {
        ExecuteProcedure(module->VexDB->RWTransaction(), "Z_FORM_COMP_ARREGLAR",
                         QVariantList{"KUZ", "FORMX"}, false);
    } catch (const Exception& e) {
        message = e.Message();
    }
    // Shows that the failure really is switched on. With an empty message the check of the trace
    // would prove much less.
    ASSERT_TRUE(message.contains("El arreglo del catálogo ha fallado.")) << message.toStdString();

    TFormX window;
    {
        TraceCapture trace(tlError);
        // The error does not reach the caller: it goes to the trace, with the window's name, and
        // the test simply carries on.
        Registrar(&window);
        EXPECT_TRUE(trace.Text().contains("Exception en ProtocolizarFormulario(FormX): " + message))
            << trace.Text().toStdString();
    }
    // With no version stored, the next call cannot take the window for registered and does the
    // whole work again.
    EXPECT_EQ(VersionRegistrada(), "<none>");

    testDb->Isql("delete from PRUEBA_FALLO_ARREGLAR; commit;");
    Registrar(&window);
    EXPECT_EQ(VersionRegistrada(), "1.0");
    EXPECT_EQ(Componentes(), kRegisteredFormX);
}

TEST_F(ProtocolizarTest, WindowsAreRegisteredAtCreationOnlyUnderTheDeveloperSwitch) {
    // Registration at creation takes place while CreateForm runs or not at all, so the window can
    // be deleted at once.
    delete CreateForm<TFormX>(nullptr, module.get());
    EXPECT_EQ(VersionRegistrada(), "<none>");
    // The seeded row still has its older class name, so nothing was written to it.
    EXPECT_EQ(Filas("select NOMBRE_CLASE from Z_FORM"), QStringList{"TFormAntigua"});

    // The switch is read when a window is made, so turning it on here affects the next one without
    // a new start of the program.
    start->App()->PrgOpt()->Debug->ProtocolarComponentes = true;
    delete CreateForm<TFormX>(nullptr, module.get());
    EXPECT_EQ(VersionRegistrada(), "1.0");
    EXPECT_EQ(Componentes(), kRegisteredFormX);
}

} // namespace

#include "registration_test.moc"
