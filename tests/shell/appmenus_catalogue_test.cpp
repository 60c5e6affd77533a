/*
 * Loads the command and menu catalogue of an application from a test database built from two
 * scripts, and checks the commands, windows and items that TVexAppMenus then answers with. The
 * suite creates the database once and shares it through a static pointer. Each test opens its own
 * connection with Connect, which registers an application code, and builds the catalogue on that
 * connection afterwards. The expected ids, texts and counts come from rows in the scripts, so
 * scripts and assertions have to change together.
 */
#include "data/vexdb.h"
#include "fbaccess/IBQuery.h"
#include "shell/vexappmenus.h"
#include "tests/support/firebird_fixture.h"

#include <gtest/gtest.h>

namespace {

class AppMenusCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EmbeddedFirebird::Instance();
        // The variable belongs to the whole process, so TearDownTestSuite unsets it again; suites
        // run later would otherwise inherit it.
        qputenv("VEXOR_FB_EMBEDDED", "1");
        db_ = new TestDatabase({"framework.sql", "appmenus_test.sql"});
    }
    static void TearDownTestSuite() {
        // By now the connections are closed, since each test holds its own in a local unique_ptr.
        delete db_;
        db_ = nullptr;
        qunsetenv("VEXOR_FB_EMBEDDED");
    }

    // A connection registered for the application, as the start-up does.
    std::unique_ptr<TVexDB> Connect(const QString& app) {
        auto vex = std::make_unique<TVexDB>(db_->Path(), TestDatabase::kUser, QString(),
                                            TestDatabase::kPassword, QString(), true);
        TIBTransaction* tr = nullptr;
        TIBQuery* q = vex->GetRWQueryTr(tr);
        q->SQL()->SetText("execute procedure Z_SET_CONEXION '" + app +
                          "', null, 0, 'pc', 'usuario', null");
        q->ExecSQL();
        vex->FreeRWQueryTr(q);
        return vex;
    }

    static TestDatabase* db_;
};

TestDatabase* AppMenusCatalogue::db_ = nullptr;

} // namespace

TEST_F(AppMenusCatalogue, LoadsTheApplicationsCommandsAndMenus) {
    auto vex = Connect("KUZ");
    // Taken before the first load, so that the pool check below can tell how many queries the load
    // added.
    const int freeQueries = vex->ROQueryCount();
    TVexAppMenus cat(vex.get(), "ignorado");
    QStringList ids;
    for (int i = 0; i < cat.Comandos().Count(); ++i)
        ids << cat.Comandos()[i];
    // Id 3 is missing because it belongs to OTRA, while 2 and 7 show up for both applications.
    EXPECT_EQ(ids, QStringList({"1", "2", "4", "7"}));
    EXPECT_EQ(cat.GetComando(3), nullptr);

    const TVexComando* informe = cat.GetComando(1);
    EXPECT_EQ(informe->FormTipo(), 1);
    EXPECT_EQ(informe->App(), "KUZ");
    EXPECT_EQ(informe->Form(), "FormConsulta");
    EXPECT_EQ(informe->Comp(), "BtnVer");
    EXPECT_EQ(informe->SQL(), "select * from KUZ_MEDIO_PAGO");
    EXPECT_TRUE(informe->SoloLectura());
    EXPECT_EQ(informe->OtrosPares().Count(), 2);
    // The value contains a semicolon and still counts as one pair, which is why the count above is
    // 2 and not 3.
    EXPECT_EQ(informe->OtrosPares()[1], "TITULO=a;b");
    EXPECT_EQ(cat.GetComando(2)->FormTipo(), 2);
    EXPECT_TRUE(cat.GetComando(2)->MostrarTodo());
    EXPECT_EQ(cat.GetComando(4)->FormTipo(), 0);
    EXPECT_EQ(cat.GetComando(4)->NombreTabla(), "");
    // A pair named like a field stays a pair when it comes from the catalogue: NombreTabla() is
    // empty although NOMBRE_TABLA=X is present.
    EXPECT_EQ(cat.GetComando(4)->OtrosPares()[0], "NOMBRE_TABLA=X");
    EXPECT_FALSE(cat.GetComando(7)->SoloLectura());
    EXPECT_EQ(informe->GetTextoLargo(), "ID_COMANDO=1");

    EXPECT_EQ(cat.ClasesPorCodigo().Count(), 2);
    EXPECT_EQ(cat.ClasesPorCodigo()[0], "PRUEBA=TTestHija");
    EXPECT_EQ(cat.ClasesPorCodigo()[1], "[TFORMPRINCIPAL]=TFormPrincipal");
    EXPECT_EQ(cat.GetFormMenu("otraventana"), nullptr);
    const TVexFormMenu* principal = cat.GetFormMenu("[TFormPrincipal]");
    ASSERT_NE(principal, nullptr);
    EXPECT_EQ(principal->Count(), 4);
    const TVexFormMenuItem* medio = principal->GetItemPorCodigo("mediopago");
    ASSERT_NE(medio, nullptr);
    EXPECT_EQ(medio->PerteneceA, "ARCHIVO");
    EXPECT_EQ(medio->Raiz, "MAINMENU");
    EXPECT_EQ(medio->Tipo, "MENU_ITEM");
    EXPECT_EQ(medio->Orden, 2);
    EXPECT_EQ(medio->Etiqueta, "Medios de pago");
    EXPECT_EQ(medio->ShortCut, scCtrl | 'E');
    EXPECT_FALSE(medio->AtajoPropio);
    // Compares pointers: the item refers to the catalogue's own command object, not to a copy of
    // it.
    EXPECT_EQ(medio->Comando, cat.GetComando(2));
    EXPECT_FALSE(medio->EsFijo);
    EXPECT_TRUE(medio->Visible);
    const TVexFormMenuItem* informeItem = principal->GetItemPorCodigo("INFORME");
    // Function key codes are consecutive, so VK_F1 + 2 is F3.
    EXPECT_EQ(informeItem->ShortCut, scShift | (VK_F1 + 2));
    EXPECT_FALSE(informeItem->Visible);
    const TVexFormMenuItem* archivo = principal->GetItemPorCodigo("ARCHIVO");
    EXPECT_TRUE(archivo->EsFijo);
    EXPECT_EQ(archivo->Comando, nullptr);
    EXPECT_TRUE(archivo->AtajoPropio);
    // A short-cut text that names no key gives none and keeps the item's own.
    const TVexFormMenuItem* boton = cat.GetFormMenu("PRUEBA")->GetItemPorCodigo("BTNCONSULTAS");
    EXPECT_EQ(boton->ShortCut, 0);
    EXPECT_TRUE(boton->AtajoPropio);

    // The query went back to the pool: loading again takes no other.
    const int afterFirst = vex->ROQueryCount();
    EXPECT_LE(afterFirst, freeQueries + 1);
    TVexAppMenus again(vex.get(), QString());
    EXPECT_EQ(vex->ROQueryCount(), afterFirst);
    EXPECT_EQ(again.Comandos().Count(), 4);
}

TEST_F(AppMenusCatalogue, AnotherApplicationSeesOnlyItsOwn) {
    auto vex = Connect("OTRA");
    TVexAppMenus cat(vex.get(), QString());
    QStringList ids;
    for (int i = 0; i < cat.Comandos().Count(); ++i)
        ids << cat.Comandos()[i];
    EXPECT_EQ(ids, QStringList({"2", "3", "7"}));
    EXPECT_EQ(cat.MenusPorCodigo().Count(), 1);
    EXPECT_NE(cat.GetFormMenu("OTRAVENTANA"), nullptr);
}
