#include "platform/forms/TDataModule.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdm.h"
#include "shell/unitdmprincipal.h"
#include "shell/unitformprincipal.h"
#include "shell/unitvexformbase.h"
#include "shell/vexappmenus.h"
#include "shell/vexoption.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/widgets/widgettest.h"

#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QString kVarias =
    QStringLiteral("Error interno - varias instalaciones. Avise a Vexor. Puede seguir trabajando.");

// A framework window of the tests, bound to whichever company it is given.
class TVentanaPrueba : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

// A stand-in for a tool window: it records the company modules of the main window and of
// itself when it is made, and raises from its creation when asked to.
class THerramientaPrueba : public TFormBase {
    Q_OBJECT

public:
    THerramientaPrueba(QWidget* owner, const QString& clase) : TFormBase(owner), Clase(clase) {}
    struct Creacion {
        QString clase;
        QObject* principal;
        QObject* propio;
    };
    static inline std::vector<Creacion> Creadas;
    static inline bool Falla = false;
    void FormCreate() override {
        TFormBase::FormCreate();
        auto* principal = qobject_cast<TVexFormBase*>(Application()->MainForm());
        Creadas.push_back({Clase, principal ? principal->DataModule.data() : nullptr, DataModule});
        if (Falla)
            throw Exception(QStringLiteral("La herramienta no abre."));
    }
    const QString Clase;
};

void RegistrarHerramienta(const QString& clase) {
    RegisterFormClass(TFormClass{clase, [clase](QWidget* owner) -> TForm* {
                                     return CreateForm<THerramientaPrueba>(owner, clase);
                                 }});
}

// The main window and the application module on copies of the demo database, one company
// module for each, each copy with a company name of its own; the options name them all, the
// first taken as opened by the start-up. The main window handles its after-creation message
// with the module in place, as the program's body does it.
class Companies : public ::testing::Test {
protected:
    void Abrir(const QStringList& empresas) {
        QStringList rutas;
        for (const QString& empresa : empresas) {
            bases.push_back(std::make_unique<TestDatabase>(
                QStringList{QStringLiteral("framework.sql"), QStringLiteral("einvoice.sql"),
                            QStringLiteral("demo.sql")}));
            bases.back()->Isql(
                QStringLiteral("UPDATE EMPRESA SET NOMBRE = '%1';\nCOMMIT;").arg(empresa));
            if (rutas.size() < comandos.size())
                bases.back()->Isql(
                    QStringLiteral("UPDATE Z_COMANDO SET COD_FORM_TIPO = '%1', "
                                   "NOMBRE_TABLA = '%2' WHERE ID = 1;\nCOMMIT;")
                        .arg(comandos[rutas.size()].tipo, comandos[rutas.size()].tabla));
            rutas << bases.back()->Path();
        }
        TVexAppOptBaseDeDatos* bd = startUp.App()->PrgOpt()->BaseDeDatos;
        bd->Conexion = rutas.join(QLatin1Char(';'));
        bd->Usuario = QStringLiteral("SYSDBA");
        bd->Contrasena = QStringLiteral("masterkey");
        startUp.App()->SetDBConnected(true);
        ventana = CreateForm<TFormPrincipal>(nullptr);
        Application()->SetMainForm(ventana);
        modulo = CreateDataModule<TDMPrincipal>(nullptr, [](TDMPrincipal* m) {
            m->CodAplicacion = QStringLiteral("KUZ");
            m->EsperaAlLiberar = 0;
        });
        // The module put its dialogs in place: collect instead.
        modulo->SetOnExcepcion(
            [this](QObject*, const std::exception& e) { errores << QString::fromUtf8(e.what()); });
        Application()->OnShowMessage = [this](const QString& texto) { avisos << texto; };
        ASSERT_TRUE(ShowActive(ventana));
        ASSERT_TRUE(QTest::qWaitFor([this] { return ventana->Creado; }, 5000));
    }

    void TearDown() override {
        QList<QPointer<TForm>> otras;
        for (TForm* form : Screen()->Forms())
            if (form != ventana)
                otras.prepend(form);
        for (const QPointer<TForm>& form : otras)
            delete form.data();
        delete ventana.data();
        Application()->SetMainForm(nullptr);
        Liberar(modulo);
    }

    TDM* Empresa(int i) const { return qobject_cast<TDM*>(modulo->ListaDM->Objects(i)); }
    TMenuItem* Item(int i) const {
        return ventana->findChild<TMenuItem*>(QStringLiteral("EMPRESA_") + QString::number(i));
    }
    // The title the idle handler gives the main window next: an event loop that waits, so
    // the loop goes idle.
    QString Titulo(const QString& esperado) const {
        QEventLoop loop;
        QTimer mirar;
        QObject::connect(&mirar, &QTimer::timeout, &loop, [&] {
            if (ventana->Caption() == esperado)
                loop.quit();
        });
        mirar.start(20);
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        return ventana->Caption();
    }

    TestStartUp startUp;
    CaughtErrors caught;
    // Per company, the kind of window and the table of the command behind Configuración >
    // Empresas.
    struct Comando {
        QString tipo, tabla;
    };
    QList<Comando> comandos;
    std::vector<std::unique_ptr<TestDatabase>> bases;
    QPointer<TFormPrincipal> ventana;
    TDMPrincipal* modulo = nullptr;
    QStringList avisos;
    QStringList errores;
};

// The visible entries of Archivo by name.
QStringList Nombres(TMenuItem* menu) {
    QStringList nombres;
    for (TMenuItem* item : menu->ItemList())
        if (item->Visible())
            nombres << item->objectName();
    return nombres;
}

TEST_F(Companies, ThreeCompaniesGetRadioItemsInReverseOrderAndSwitchTheWindow) {
    const QStringList empresas = {QStringLiteral("Cañas y Tapas"),
                                  QStringLiteral("Distribuciones Andinas"),
                                  QStringLiteral("Panadería La Candelaria")};
    Abrir(empresas);
    EXPECT_EQ(caught.Messages(), QStringList{kVarias});
    ASSERT_EQ(modulo->ListaDM->Count(), 3);
    EXPECT_EQ(Nombres(ventana->Archivo),
              QStringList({"Opciones", "ArchivoN1", "EMPRESA_2", "EMPRESA_1", "EMPRESA_0",
                           "ArchivoN2", "Salir"}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        TMenuItem* item = Item(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Caption(), empresas[i]);
        EXPECT_EQ(item->Tag(), i);
        EXPECT_EQ(item->GroupIndex(), 9);
        EXPECT_TRUE(item->RadioItem());
        EXPECT_TRUE(item->Enabled());
        EXPECT_EQ(item->Checked(), i == 0);
    }
    EXPECT_EQ(modulo->IdxDMActual, 0);
    EXPECT_EQ(ventana->GetDM(), Empresa(0));
    EXPECT_EQ(Titulo("VexorKuz - " + empresas[0]), "VexorKuz - " + empresas[0]);

    Item(2)->trigger();
    EXPECT_EQ(errores, QStringList());
    EXPECT_TRUE(Item(2)->Checked());
    EXPECT_FALSE(Item(0)->Checked());
    EXPECT_FALSE(Item(1)->Checked());
    EXPECT_EQ(modulo->IdxDMActual, 2);
    EXPECT_EQ(ventana->GetDM(), Empresa(2));
    EXPECT_EQ(Titulo("VexorKuz - " + empresas[2]), "VexorKuz - " + empresas[2]);

    Item(1)->trigger();
    EXPECT_TRUE(Item(1)->Checked());
    EXPECT_FALSE(Item(2)->Checked());
    EXPECT_EQ(ventana->GetDM(), Empresa(1));
    EXPECT_EQ(Titulo("VexorKuz - " + empresas[1]), "VexorKuz - " + empresas[1]);
    // Each company's menus reach the main window once.
    QStringList configuracion;
    for (TMenuItem* item : ventana->Configuracion->ItemList())
        if (item->Visible())
            configuracion << item->Caption();
    EXPECT_EQ(configuracion, QStringList({"Empresas", "Usuarios"}));
    EXPECT_EQ(errores, QStringList());
}

// The windows a database menu item opens: stand-ins for the grid and the query window.
class TRejillaPrueba : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};
class TConsultaPrueba : public TFormBase {
    Q_OBJECT

public:
    using TFormBase::TFormBase;
};

template <class T> void RegistrarComo(const QString& clase) {
    RegisterFormClass(
        TFormClass{clase, [](QWidget* owner) -> TForm* { return CreateForm<T>(owner); }});
}

QList<TFormBase*> Abiertas() {
    QList<TFormBase*> abiertas;
    for (TForm* form : Screen()->Forms())
        if (qobject_cast<TRejillaPrueba*>(form) || qobject_cast<TConsultaPrueba*>(form))
            abiertas << static_cast<TFormBase*>(form);
    return abiertas;
}

// Every company database has a command of its own behind the same item: after a switch
// the item runs the chosen company's, on that company's database.
TEST_F(Companies, DatabaseMenusFollowTheChosenCompany) {
    const auto restore = qScopeGuard([] { RegisterShellForms(); });
    RegistrarComo<TRejillaPrueba>(QStringLiteral("TFormCabLinDet"));
    RegistrarComo<TConsultaPrueba>(QStringLiteral("TFormConsulta"));
    comandos = {{"CABLINDET", "EMPRESA"}, {"INFORME", "USUARIO"}, {"CABLINDET", "Z_FORM"}};
    Abrir({QStringLiteral("Cañas y Tapas"), QStringLiteral("Distribuciones Andinas"),
           QStringLiteral("Panadería La Candelaria")});
    for (int i : {1, 2, 0, 1}) {
        SCOPED_TRACE(i);
        Item(i)->trigger();
        QList<TMenuItem*> items;
        for (TMenuItem* item : ventana->Configuracion->ItemList())
            if (item->Caption() == QLatin1String("Empresas"))
                items << item;
        ASSERT_EQ(items.size(), 1);
        items[0]->trigger();
        const QList<TFormBase*> abiertas = Abiertas();
        ASSERT_EQ(abiertas.size(), 1) << errores.join(' ').toStdString();
        TFormBase* abierta = abiertas[0];
        EXPECT_EQ(QString::fromLatin1(abierta->metaObject()->className()),
                  comandos[i].tipo == "INFORME" ? "TConsultaPrueba" : "TRejillaPrueba");
        EXPECT_EQ(abierta->DataModule, Empresa(i));
        EXPECT_EQ(TVexComando(Empresa(i)->Menus, abierta->Code()).NombreTabla(), comandos[i].tabla);
        delete abierta;
    }
    EXPECT_EQ(errores, QStringList());
    EXPECT_EQ(caught.Errors(), QStringList());
}

TEST_F(Companies, OneCompanyGetsNoItem) {
    Abrir({QStringLiteral("Cañas y Tapas")});
    EXPECT_EQ(caught.Messages(), QStringList());
    EXPECT_EQ(Item(0), nullptr);
    EXPECT_FALSE(ventana->ArchivoN2->Visible());
    EXPECT_EQ(Nombres(ventana->Archivo), QStringList({"Opciones", "ArchivoN1", "Salir"}));
    EXPECT_EQ(ventana->GetDM(), Empresa(0));
}

// A button, pop-up item or label of a window bound to the second company opens the tool
// window there: the main window is bound to that company for the call and to its own
// afterwards, also when the window raises from its creation.
TEST_F(Companies, PrefixedComponentsOpenToolWindowsBoundToTheirWindowsCompany) {
    Abrir({QStringLiteral("Cañas y Tapas"), QStringLiteral("Distribuciones Andinas")});
    // The real classes come back at the end.
    const auto restore = qScopeGuard([] { RegisterShellForms(); });
    RegistrarHerramienta(QStringLiteral("TFormConsultaSQL"));
    RegistrarHerramienta(QStringLiteral("TFormDicInterno"));
    auto* otra = CreateForm<TVentanaPrueba>(nullptr);
    otra->SetDataModule(Empresa(1));
    auto* boton = new QPushButton(otra);
    boton->setObjectName(QStringLiteral("BTNConsultas"));
    auto* popup = new TPopupMenu(otra);
    auto* pm = new TMenuItem(otra);
    pm->setObjectName(QStringLiteral("PMDiccionario"));
    popup->Add(pm);
    auto* etiqueta = new QLabel(otra);
    etiqueta->setObjectName(QStringLiteral("LBLDiccionario"));

    const struct {
        QObject* componente;
        const char* clase;
    } cases[] = {{boton, "TFormConsultaSQL"},
                 {pm, "TFormDicInterno"},
                 {etiqueta, "TFormDicInterno"},
                 {ventana->Consultas, "TFormConsultaSQL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.componente->objectName().toStdString());
        THerramientaPrueba::Creadas.clear();
        ventana->MenuClick(c.componente);
        ASSERT_EQ(THerramientaPrueba::Creadas.size(), 1u);
        const auto& creada = THerramientaPrueba::Creadas[0];
        EXPECT_EQ(creada.clase, QLatin1String(c.clase));
        // The main window's own item opens in the main window's company.
        QObject* esperada = c.componente == ventana->Consultas ? Empresa(0) : Empresa(1);
        EXPECT_EQ(creada.principal, esperada);
        EXPECT_EQ(creada.propio, esperada);
        EXPECT_EQ(ventana->DataModule, Empresa(0));
        EXPECT_TRUE(Item(0)->Checked());
    }

    // Chosen from the pop-up, the error reaches the handler and the binding comes back.
    THerramientaPrueba::Creadas.clear();
    THerramientaPrueba::Falla = true;
    pm->OnClick = [this](QObject* s) { ventana->MenuClick(s); };
    pm->trigger();
    THerramientaPrueba::Falla = false;
    ASSERT_EQ(THerramientaPrueba::Creadas.size(), 1u);
    EXPECT_EQ(THerramientaPrueba::Creadas[0].principal, Empresa(1));
    EXPECT_EQ(errores, QStringList{"La herramienta no abre."});
    EXPECT_EQ(ventana->DataModule, Empresa(0));
    EXPECT_EQ(modulo->IdxDMActual, 0);
    EXPECT_TRUE(Item(0)->Checked());
}

// Chosen from the menu, a radio item without a handler of its own still leaves one item of
// its group checked, and choosing the checked one again keeps it.
TEST(MenuItems, ChoosingARadioItemKeepsOneOfItsGroupChecked) {
    TMainMenu bar;
    TMenuItem menu(&bar), a(&bar), b(&bar), otro(&bar);
    bar.Add(&menu);
    for (TMenuItem* item : {&a, &b, &otro}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(item == &otro ? 1 : 9);
        menu.Add(item);
    }
    otro.SetChecked(true);
    a.SetChecked(true);
    b.trigger();
    EXPECT_FALSE(a.Checked());
    EXPECT_TRUE(b.Checked());
    b.trigger();
    EXPECT_TRUE(b.Checked());
    EXPECT_TRUE(otro.Checked());
}

// Herramientas follows the options' user exactly (the demo shows it for SYSDBA, not sysdba).
TEST(MainWindowTools, HerramientasForVexor) {
    TestStartUp startUp;
    CaughtErrors caught;
    const struct {
        const char* usuario;
        bool visible;
    } cases[] = {{"VEXOR", true}, {"vexor", false}};
    for (const auto& c : cases) {
        startUp.App()->PrgOpt()->BaseDeDatos->Usuario = QLatin1String(c.usuario);
        std::unique_ptr<TFormPrincipal> ventana(CreateForm<TFormPrincipal>(nullptr));
        ventana->show();
        EXPECT_EQ(ventana->Herramientas->Visible(), c.visible) << c.usuario;
    }
}

} // namespace

#include "companies_test.moc"
