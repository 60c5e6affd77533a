#include "base/vexutilsbase/files.h"
#include "controls/vexdbedit/TVexDBEdit.h"
#include "controls/vexmessages.h"
#include "data/vexdb.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TDataSource.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TScreen.h"
#include "shell/unitdm.h"
#include "shell/unitformprincipal.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/shell/startup.h"
#include "tests/support/widgets/widgettest.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What a look-up asked the application's window opener for.
struct Apertura {
    QPointer<TForm> Ventana;
    QString Tabla, Campos, Valores;
    int Id;
    QString Filtro;
};

// The main window as the application's would be, recording the look-ups that reach it.
class TFormPrincipalPrueba : public TFormPrincipal {
    Q_OBJECT

public:
    using TFormPrincipal::TFormPrincipal;

    bool OjearCampo(TForm* Ventana, TField* Campo, int Id, const QString& Filtro) override {
        Ojeados << Campo;
        return TFormPrincipal::OjearCampo(Ventana, Campo, Id, Filtro);
    }
    bool AbrirFormularioTabla(TForm* Ventana, const QString& Tabla, const QString& Campos,
                              const QString& Valores, int Id, const QString& Filtro) override {
        Aperturas.append({Ventana, Tabla, Campos, Valores, Id, Filtro});
        return true;
    }
    QString TextoAcercaDe() override { return Extra; }

    QList<QPointer<TField>> Ojeados;
    QList<Apertura> Aperturas;
    QString Extra;
};

// A framework window over MW_PEDIDOS with a data-aware edit on its customer code.
class TFormPedidos : public TFormBase {
    Q_OBJECT

public:
    TFormPedidos(QWidget* owner, TDM* modulo) : TFormBase(owner) {
        DataModule = modulo;
        resize(400, 200);
        Pedidos = new TVexIBDataSet(this);
        Pedidos->setObjectName(QStringLiteral("Pedidos"));
        Pedidos->SetTransaction(IBT);
        Pedidos->SelectSQL()->SetText(QStringLiteral("select * from MW_PEDIDOS order by ID"));
        Pedidos->ModifySQL()->SetText(QStringLiteral(
            "update MW_PEDIDOS set CLIENTE = :CLIENTE, NOTA = :NOTA where ID = :OLD_ID"));
        auto* fuente = new TDataSource(this);
        fuente->SetDataSet(Pedidos);
        Cliente = new TVexDBEdit(this);
        Cliente->setObjectName(QStringLiteral("Cliente"));
        Cliente->SetDataSource(fuente);
        Cliente->SetDataField(QStringLiteral("CLIENTE"));
        Cliente->setGeometry(10, 10, 200, 24);
    }
    void DoAbrirDatasets() override {
        if (!Pedidos->Active())
            Pedidos->Open();
    }

    TVexIBDataSet* Pedidos;
    TVexDBEdit* Cliente;
};

// A connection object that never asks the server what it is.
class TVexDBSinServidor : public TVexDB {
public:
    using TVexDB::TVexDB;
    void ReadServerInfo() override {}
};

// The main window bound to a company module on the test database, with the start-up object
// that names the program.
class MainWindowOnDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!testDb)
            testDb = new TestDatabase(
                {QStringLiteral("framework.sql"), QStringLiteral("mainwindow_test.sql")});
    }
    void SetUp() override {
        modulo = std::make_unique<TDM>();
        modulo->IBDBProd->SetDatabaseName(testDb->Path());
        modulo->IBDBProd->Params()->AddStrings(TestDatabase::ConnectParams());
        modulo->IBDBProd->Open();
        ventana = CreateForm<TFormPrincipalPrueba>(nullptr);
        Application()->SetMainForm(ventana);
        ventana->SetDataModule(modulo.get());
    }
    void TearDown() override {
        FreeForms();
        modulo.reset();
        testDb->Isql(QStringLiteral("update MW_PEDIDOS set NOTA = 'uno' where ID = 1;"));
    }

    // An orders window, open on the order with the given ID.
    TFormPedidos* AbrirPedidos(int id) {
        auto* pedidos = CreateForm<TFormPedidos>(nullptr, modulo.get());
        pedidos->DoAbrirDatasets();
        EXPECT_TRUE(pedidos->Pedidos->Locate(QStringLiteral("ID"), id));
        return pedidos;
    }
    TField* Campo(TFormPedidos* pedidos, const char* nombre) {
        return pedidos->Pedidos->FieldByName(QLatin1String(nombre));
    }
    // A text field of the order with a look-up into CLIENTES by CODIGO that filters on the
    // fields named by datos, each into the column of its own name.
    TField* ConOjear(TFormPedidos* pedidos, const char* nombre, const QString& datos) {
        auto* campo = qobject_cast<TVexIBStringField*>(Campo(pedidos, nombre));
        EXPECT_NE(campo, nullptr);
        if (campo) {
            campo->SetOjearTabla(QStringLiteral("CLIENTES"));
            campo->SetOjearCampo(QStringLiteral("CODIGO"));
            campo->SetOjearDatos(datos);
            campo->SetOjearExcluir(datos);
        }
        return campo;
    }
    // The customer code, looked up among the customers of the row's company.
    TField* ClienteConOjear(TFormPedidos* pedidos) {
        return ConOjear(pedidos, "CLIENTE", QStringLiteral("EMPRESA"));
    }

    static inline TestDatabase* testDb = nullptr;
    TestStartUp startUp;
    CaughtErrors caught;
    std::unique_ptr<TDM> modulo;
    QPointer<TFormPrincipalPrueba> ventana;
};

// The NAME=value pairs a window reads from the code it is opened with.
QStringList CodigoLeido(const QString& codigo) {
    auto* leida = CreateForm<TVexFormBase>(nullptr);
    leida->SetCode(codigo);
    QStringList pares;
    for (int i = 0; i < leida->ParesCodigo.Count(); ++i)
        pares << leida->ParesCodigo.Strings(i);
    delete leida;
    return pares;
}

TEST_F(MainWindowOnDatabase, LookUpOfAStringFieldOpensItsTableFilteredByTheRowsCompany) {
    TFormPedidos* pedidos = AbrirPedidos(1);
    TField* cliente = ClienteConOjear(pedidos);
    EXPECT_TRUE(ventana->OjearCampo(pedidos, cliente, 0, QString()));
    ASSERT_EQ(ventana->Aperturas.size(), 1);
    const Apertura& a = ventana->Aperturas[0];
    EXPECT_EQ(a.Ventana, pedidos);
    EXPECT_EQ(a.Tabla, "CLIENTES");
    EXPECT_EQ(a.Campos, "EMPRESA");
    EXPECT_EQ(a.Valores, "1");
    EXPECT_EQ(a.Id, 0);
    EXPECT_EQ(a.Filtro, "EMPRESA===1;CODIGO===C1");

    // The caller's own filter comes first; Id passes through.
    EXPECT_TRUE(ventana->OjearCampo(pedidos, cliente, 7, QStringLiteral("X==9")));
    ASSERT_EQ(ventana->Aperturas.size(), 2);
    EXPECT_EQ(ventana->Aperturas[1].Id, 7);
    EXPECT_EQ(ventana->Aperturas[1].Filtro, "X==9;EMPRESA===1;CODIGO===C1");

    // An integer field looks up the same way.
    auto* empresa = qobject_cast<TVexIntegerField*>(Campo(pedidos, "EMPRESA"));
    ASSERT_NE(empresa, nullptr);
    empresa->SetOjearTabla(QStringLiteral("EMPRESA"));
    empresa->SetOjearCampo(QStringLiteral("CODIGO"));
    EXPECT_TRUE(ventana->OjearCampo(pedidos, empresa, 0, QString()));
    ASSERT_EQ(ventana->Aperturas.size(), 3);
    EXPECT_EQ(ventana->Aperturas[2].Tabla, "EMPRESA");
    EXPECT_EQ(ventana->Aperturas[2].Filtro, "CODIGO===1");
}

TEST_F(MainWindowOnDatabase, LookUpOfANullOrMissingFieldOpensNothing) {
    TFormPedidos* pedidos = AbrirPedidos(4);
    TField* cliente = ClienteConOjear(pedidos);
    ASSERT_TRUE(cliente->IsNull());
    EXPECT_FALSE(ventana->OjearCampo(pedidos, cliente, 0, QString()));
    EXPECT_FALSE(ventana->OjearCampo(pedidos, nullptr, 0, QString()));
    EXPECT_TRUE(ventana->Aperturas.isEmpty());
}

TEST_F(MainWindowOnDatabase, LookUpOfTheOwnKeyOpensTheOwnTableOnThisRecord) {
    TFormPedidos* pedidos = AbrirPedidos(3);
    ASSERT_EQ(pedidos->Pedidos->PrimaryKeyFields()->Count(), 1);
    EXPECT_TRUE(ventana->OjearCampo(pedidos, Campo(pedidos, "ID"), 0, QStringLiteral("X==9")));
    ASSERT_EQ(ventana->Aperturas.size(), 1);
    EXPECT_EQ(ventana->Aperturas[0].Tabla, "MW_PEDIDOS");
    EXPECT_EQ(ventana->Aperturas[0].Filtro, "ID===3");
}

// Mended: a value holding ";" used to split into several pairs of the opened window's code,
// and one such as "1;SQL=x" became a statement of that window.
TEST_F(MainWindowOnDatabase, LookUpValuesReadBackAsOnePairInTheOpenedWindowsCode) {
    const struct {
        int id;
        const char* valor;
    } casos[] = {{1, "C1"}, {2, "A;B"}, {3, "1;SQL=x"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        TFormPedidos* pedidos = AbrirPedidos(c.id);
        ventana->Aperturas.clear();
        ASSERT_TRUE(ventana->OjearCampo(pedidos, ClienteConOjear(pedidos), 0, QString()));
        ASSERT_EQ(ventana->Aperturas.size(), 1);
        EXPECT_EQ(CodigoLeido(ventana->Aperturas[0].Filtro),
                  QStringList({"EMPRESA===1", "CODIGO===" + QString::fromUtf8(c.valor)}));
        delete pedidos;
    }
}

// Mended: the filter took the i-th value out of the joined values text, so an empty value
// before another, or a value holding ";", filtered a column by another field's value.
TEST_F(MainWindowOnDatabase, LookUpFiltersEachColumnByItsOwnFieldsValue) {
    const struct {
        int id;
        const char* datos;
        const char* valores;
        QStringList pares;
    } casos[] = {
        {1, "EMPRESA;CLIENTE", "1;C1", {"EMPRESA===1", "CLIENTE===C1", "CODIGO===uno"}},
        {2, "EMPRESA;CLIENTE", "1;A;B", {"EMPRESA===1", "CLIENTE===A;B", "CODIGO===dos"}},
        {4, "CLIENTE;EMPRESA", "1", {"EMPRESA===1", "CODIGO===cuatro"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        TFormPedidos* pedidos = AbrirPedidos(c.id);
        ventana->Aperturas.clear();
        TField* nota = ConOjear(pedidos, "NOTA", QLatin1String(c.datos));
        ASSERT_TRUE(ventana->OjearCampo(pedidos, nota, 0, QString()));
        ASSERT_EQ(ventana->Aperturas.size(), 1);
        EXPECT_EQ(ventana->Aperturas[0].Valores, c.valores); // as the application's hook had it
        EXPECT_EQ(CodigoLeido(ventana->Aperturas[0].Filtro).join(" | ").toStdString(),
                  c.pares.join(" | ").toStdString());
        delete pedidos;
    }
}

TEST_F(MainWindowOnDatabase, FieldCardRequestLooksUpTheFocusedFieldOfTheActiveWindow) {
    ASSERT_TRUE(ShowActive(ventana));
    TFormPedidos* pedidos = AbrirPedidos(1);
    TField* cliente = ClienteConOjear(pedidos);
    ASSERT_TRUE(ShowActive(pedidos));
    pedidos->Cliente->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pedidos->ActiveControl() == pedidos->Cliente; }));
    PostVexMessage(ventana, new TVexMessageEvent(vmFieldCard));
    QCoreApplication::sendPostedEvents(ventana);
    ASSERT_EQ(ventana->Ojeados.size(), 1);
    EXPECT_EQ(ventana->Ojeados[0], cliente);
    ASSERT_EQ(ventana->Aperturas.size(), 1);
    EXPECT_EQ(ventana->Aperturas[0].Ventana, pedidos);
    EXPECT_EQ(ventana->Aperturas[0].Filtro, "EMPRESA===1;CODIGO===C1");
    EXPECT_EQ(caught.Errors(), QStringList());
}

TEST_F(MainWindowOnDatabase, AboutTextNamesTheServerTheDatabaseAndTheLockService) {
    const QString inicio = "VexorKuz versión " + ProgramVersion() + "\r\n\r\n";
    const QString sinControl = QStringLiteral("\r\n(VexorControl NO está funcionando)");
    const QString nombre = testDb->Path();
    auto conexion = [&](bool conServidor) -> TVexDB* {
        if (conServidor)
            return new TVexDB(modulo->IBDBProd, modulo->IBTrProdRO, modulo->IBTrProdRW, QString());
        return new TVexDBSinServidor(modulo->IBDBProd, modulo->IBTrProdRO, modulo->IBTrProdRW,
                                     QString());
    };
    const struct {
        bool conServidor;
        const char* extra;
        bool control;
        const char* tipo;
    } casos[] = {
        {true, "", false, "Firebird ("},
        {false, "", false, "desconocido ("},
        {false, "Licencia 7", true, "desconocido ("},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.extra);
        delete modulo->VexDB; // closes the connection it was given
        if (!modulo->IBDBProd->Connected())
            modulo->IBDBProd->Open();
        modulo->VexDB = conexion(c.conServidor);
        modulo->VexDB->VexorControlIsActive = c.control;
        ventana->Extra = QString::fromUtf8(c.extra);
        const QString extra = ventana->Extra.isEmpty() ? QString() : ventana->Extra + "\r\n";
        const QString version = c.conServidor ? modulo->VexDB->DBVersion() : QString();
        EXPECT_EQ(version.isEmpty(), !c.conServidor);
        const QString esperado = inicio + extra + "Base de datos " + QLatin1String(c.tipo) +
                                 nombre + ") versión " + version +
                                 (c.control ? QString("\r\n") : sinControl);
        EXPECT_EQ(ventana->TextoAcercaDeCompleto().toStdString(), esperado.toStdString());
    }

    // The menu item shows the same text in an information box.
    ventana->AcercaDe->Click();
    EXPECT_EQ(caught.Messages(), QStringList({ventana->TextoAcercaDeCompleto()}));

    // Without a connection object nothing is known, and the extra lines are not asked for.
    delete modulo->VexDB;
    modulo->VexDB = nullptr;
    EXPECT_EQ(ventana->TextoAcercaDeCompleto().toStdString(),
              (inicio + "Base de datos desconocido versión desconocido\r\n").toStdString());
}

// Mended: closing the main window freed the other windows, and an edit that could not be
// posted was lost without a word.
TEST_F(MainWindowOnDatabase, ClosingTheMainWindowWaitsForTheOtherWindowsEdits) {
    ASSERT_TRUE(ShowActive(ventana));
    QPointer<TFormPedidos> pedidos = AbrirPedidos(1);
    pedidos->show();
    pedidos->Pedidos->Edit();
    Campo(pedidos, "NOTA")->Clear();
    ventana->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(caught.Errors().size(), 1);
    EXPECT_TRUE(caught.Errors()[0].contains("NOTA")) << caught.Errors()[0].toStdString();
    ASSERT_FALSE(pedidos.isNull());
    EXPECT_TRUE(pedidos->isVisible());
    EXPECT_EQ(pedidos->Pedidos->State(), dsEdit);
    ASSERT_FALSE(ventana.isNull());
    EXPECT_TRUE(ventana->isVisible());

    Campo(pedidos, "NOTA")->SetAsString(QStringLiteral("corregida"));
    ventana->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(caught.Errors().size(), 1);
    EXPECT_TRUE(pedidos.isNull());
    EXPECT_TRUE(ventana.isNull());
    EXPECT_EQ(testDb->Scalar(QStringLiteral("select NOTA from MW_PEDIDOS where ID = 1")),
              "corregida");
}

} // namespace

#include "lookup_about_test.moc"
