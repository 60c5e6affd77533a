/*
 * Checks the options window from the rebuilding of its connection list to what ends up stored.
 * ReconstruirConexiones is tried alone on plain values. The window tests then create the
 * application module over one or more copies of the database, edit the window's tables and accept
 * or cancel. Results are read from the options object, the options file or, for the trace, the
 * database. CrearPrincipal comes before Ventana, since the window shows the modules it made.
 */
#include "controls/vexbuttons.h"
#include "data/vexmemorytable.h"
#include "einvoice/unitformopciones.h"
#include "platform/forms/TPageControl.h"
#include "shell/unitdlgabrirbd.h"
#include "tests/einvoice/windowfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Connections and codes are lists joined by ';' and paired by position, except that a bracketed
// entry takes no code: in db1;[db2];db3 with A;B, the B belongs to db3. An unbracketed entry that
// did not open still has its code, so with A;B;C the row of db3 changes the third code and B
// stays.
TEST(KuzOptionsList, TheRowsTakeThePlacesOfTheEntriesThatHadAModule) {
    // A module pairs the stored text of its entry with the text the window shows. Here db2 has
    // none, so the second row stands for the third entry.
    const QList<TModuloBD> db1db3{{"db1", "db1"}, {"db3", "db3"}};
    // The first rows correspond to modulos in order and any beyond them are new. An empty code
    // keeps its place, so adding db4 with D after an uncoded db1 gives ";D".
    const struct {
        const char* caso;
        QString conexion, codigos;
        QList<TModuloBD> modulos;
        QList<TFilaBD> filas;
        TListaConexiones esperado;
    } casos[] = {
        {"unchanged rows give the stored texts back",
         "db1;[db2];db3",
         "A;B",
         db1db3,
         {{"db1", "A"}, {"db3", "B"}},
         {"db1;[db2];db3", "A;B"}},
        {"a changed code lands on its own entry",
         "db1;[db2];db3",
         "A;B",
         db1db3,
         {{"db1", "A"}, {"db3", "C"}},
         {"db1;[db2];db3", "A;C"}},
        {"an entry that did not open keeps its place and code",
         "db1;db2;db3",
         "A;B;C",
         db1db3,
         {{"db1", "A"}, {"db3", "Z"}},
         {"db1;db2;db3", "A;B;Z"}},
        {"the shown text stands for the stored one",
         "localhost:/x.fdb",
         "A",
         {{"localhost:/x.fdb", "localhost/3050:/x.fdb"}},
         {{"localhost/3050:/x.fdb", "A"}},
         {"localhost:/x.fdb", "A"}},
        {"an edited database replaces the entry",
         "db1",
         "A",
         {{"db1", "db1"}},
         {{"otra", "A"}},
         {"otra", "A"}},
        {"a row without database is dropped with its code",
         "db1;db3",
         "A;B",
         db1db3,
         {{"", "A"}, {"db3", "B"}},
         {"db3", "B"}},
        {"further rows are appended",
         "db1",
         "",
         {{"db1", "db1"}},
         {{"db1", ""}, {"db4", "D"}},
         {"db1;db4", ";D"}},
        {"three new rows, the second without database",
         "",
         "",
         {},
         {{"x", "A"}, {"", "B"}, {"z", "C"}},
         {"x;z", "A;C"}},
    };
    for (const auto& c : casos) {
        const TListaConexiones r = ReconstruirConexiones(c.conexion, c.codigos, c.modulos, c.filas);
        EXPECT_EQ(r.conexion, c.esperado.conexion) << c.caso;
        EXPECT_EQ(r.codigos, c.esperado.codigos) << c.caso;
    }
}

// Three copies of the demo database; the options window over the application module.
class KuzOptionsWindow : public KuzWindowTest {
protected:
    // No module is created here: the tests call CrearPrincipal themselves with the connections
    // they need, and by then the copies must exist.
    void SetUp() override {
        RegisterShellForms();
        RegisterEinvoiceForms();
        for (const char* nombre : {"db2.fdb", "db3.fdb"})
            ASSERT_TRUE(QFile::copy(db_.Path(), startUp_->Path(QLatin1String(nombre))));
    }
    // Number 1 is the test database itself, 2 and 3 are the copies made in SetUp.
    QString Db(int i) const {
        return i == 1 ? db_.Path() : startUp_->Path(QStringLiteral("db%1.fdb").arg(i));
    }
    TVexAppOptBDKuz* Bd() const { return startUp_->Opciones()->BaseDeDatosKuz(); }
    // The options file is removed first: whether the window stores the options in it shows
    // (the window's state goes there too).
    TFormOpciones* Ventana() {
        QFile::remove(startUp_->App()->IniFileName());
        return Abrir<TFormOpciones>();
    }
    bool Escrito() const {
        QFile file(startUp_->App()->IniFileName());
        // The file alone proves nothing, because the window's state is written there as well; only
        // the database section shows that the options were stored.
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("BASE_DE_DATOS");
    }
    // Accepts the window; the messages it showed.
    QStringList Aceptar(TFormOpciones* form) {
        QStringList vistos;
        const ModalWatch watch = WhenModal<TDlgMsg>([&vistos](TDlgMsg* box) {
            vistos << box->LblMsg->text();
            QTest::mouseClick(box->BtnAceptar, Qt::LeftButton);
        });
        // Aceptar does not return while a message box is open, so the watch that answers it has to
        // be set beforehand.
        form->Aceptar();
        return vistos;
    }
    // fila counts from zero, as First goes to the top and MoveBy steps down from there. Post ends
    // the edit, so the code is already in the table before the window is accepted.
    static void PonerCodigo(TVexMemoryTable* tabla, int fila, const QString& codigo) {
        tabla->First();
        tabla->MoveBy(fila);
        tabla->Edit();
        tabla->FieldByName("COD_DATOS_ACCESO")->SetAsString(codigo);
        tabla->Post();
    }
    const QString kReiniciar =
        QString::fromUtf8("Tiene que reiniciar la aplicación para que sus cambios tengan efecto.");
};

TEST_F(KuzOptionsWindow, TheWindowShowsTheOptionsAndTheCompanies) {
    Bd()->MostrarLogin = true;
    // The codes "DEMO;" leave the second database without one, which its row must show as an empty
    // text.
    CrearPrincipal(Db(1) + ";" + Db(2), "DEMO;");
    auto* form = Ventana();
    EXPECT_EQ(form->PCCab->ActivePage(), form->TSCabDbs);
    EXPECT_EQ(form->TSCabDbs->Caption(), "Bases de datos");
    EXPECT_FALSE(form->ListaPermitida);
    EXPECT_EQ(form->MTCab->FieldByName("FICHERO_CONFIG")->AsString(),
              startUp_->App()->IniFileName());
    EXPECT_TRUE(form->MTCab->FieldByName("MOSTRAR_LOGIN")->AsBoolean());
    EXPECT_EQ(form->Cab->FieldByName("TRACE")->DisplayLabel(), QString::fromUtf8("Depuración"));
    ASSERT_EQ(form->MTCabDbs->RecordCount(), 2);
    form->MTCabDbs->First();
    EXPECT_EQ(form->MTCabDbs->FieldByName("ACCESO_DB")->AsString(), Modulo(0)->VexDB->DBFullName());
    EXPECT_EQ(form->MTCabDbs->FieldByName("COD_DATOS_ACCESO")->AsString(), "DEMO");
    // The first module's path and key are the pattern from which the next test derives the path of
    // a new row.
    EXPECT_EQ(form->PrimeraBD, Modulo(0)->VexDB->DBFullName());
    EXPECT_EQ(form->PrimeraClave, Modulo(0)->ClaveInstalacion);
    form->MTCabDbs->Next();
    EXPECT_EQ(form->MTCabDbs->FieldByName("COD_DATOS_ACCESO")->AsString(), "");
}

TEST_F(KuzOptionsWindow, ANewRowWithOnlyAKeyLiesBesideTheFirstDatabase) {
    CrearPrincipal();
    auto* form = Ventana();
    // The first "qdz" plus old key in the path, in any case, is replaced by "qdz" plus the new key
    // in lower case: QDZdemo.fdb with Nueva becomes qdznueva.fdb. In the second case only the
    // folder changes, as it holds the first match. Without a match the path stays the same.
    const struct {
        QString primeraBD, primeraClave, clave, esperado;
    } casos[] = {
        {"srv:/datos/QDZdemo.fdb", "DEMO", "Nueva", "srv:/datos/qdznueva.fdb"},
        {"/d/qdzdemo/qdzdemo.fdb", "demo", "X1", "/d/qdzx1/qdzdemo.fdb"},
        {"/datos/empresa.fdb", "DEMO", "OTRA", "/datos/empresa.fdb"},
    };
    for (const auto& c : casos) {
        // Replaces what the window took from the real first module, so the paths need not exist.
        form->PrimeraBD = c.primeraBD;
        form->PrimeraClave = c.primeraClave;
        form->MTCabDbs->Append();
        form->MTCabDbs->FieldByName("CLAVE_INSTALACION")->SetAsString(c.clave);
        form->MTCabDbs->Post();
        // Read after the Post, when a row with a key but no database must have received its path.
        EXPECT_EQ(form->MTCabDbs->FieldByName("ACCESO_DB")->AsString(), c.esperado)
            << c.primeraBD.toStdString();
    }
    // A database given by hand is kept.
    form->MTCabDbs->Append();
    form->MTCabDbs->FieldByName("CLAVE_INSTALACION")->SetAsString("K");
    form->MTCabDbs->FieldByName("ACCESO_DB")->SetAsString("/propia.fdb");
    form->MTCabDbs->Post();
    EXPECT_EQ(form->MTCabDbs->FieldByName("ACCESO_DB")->AsString(), "/propia.fdb");
}

TEST_F(KuzOptionsWindow, WhatTheAcceptStoresAndWhetherItAsksForARestart) {
    CrearPrincipal(Db(1) + ";" + Db(2), "DEMO;B");
    // Kept to show later that changing a code leaves the connections as they were.
    const QString conexion = Bd()->Conexion;

    // Unchanged: no file, no message.
    auto* form = Ventana();
    EXPECT_EQ(Aceptar(form), QStringList());
    EXPECT_FALSE(Escrito());

    // Only the credentials dialog: the file, no message.
    form = Ventana();
    form->MTCab->Edit();
    form->MTCab->FieldByName("MOSTRAR_LOGIN")->SetAsBoolean(true);
    EXPECT_EQ(Aceptar(form), QStringList());
    EXPECT_TRUE(Escrito());
    EXPECT_TRUE(Bd()->MostrarLogin);

    // A code: the file and the message.
    form = Ventana();
    // Row 1 is the second company, so DEMO;B must become DEMO;C.
    PonerCodigo(form->MTCabDbs, 1, "C");
    EXPECT_EQ(Aceptar(form), QStringList{kReiniciar});
    EXPECT_TRUE(Escrito());
    EXPECT_EQ(Bd()->CodDatosAcceso, "DEMO;C");
    EXPECT_EQ(Bd()->Conexion, conexion);

    // Cancelled: nothing changes.
    form = Ventana();
    PonerCodigo(form->MTCabDbs, 0, "X");
    // X has already been posted to the window's table, so this shows that a posted row reaches the
    // options only through Aceptar.
    form->Cancelar();
    EXPECT_FALSE(Escrito());
    EXPECT_EQ(Bd()->CodDatosAcceso, "DEMO;C");
}

// An entry without module (bracketed) is neither lost nor shifts the codes of the later ones.
TEST_F(KuzOptionsWindow, AnEntryWithoutModuleSurvivesTheAccept) {
    // Cancels a credentials dialog that comes up while the modules are created, so that the call
    // cannot block.
    const ModalWatch cancelar =
        WhenModal<TDlgAbrirBD>([](TDlgAbrirBD* dlg) { dlg->BtnCancelar->click(); });
    CrearPrincipal(Db(1) + ";[" + Db(2) + "];" + Db(3), "DEMO;B");
    const QString conexion = Bd()->Conexion;
    // Three entries give two modules, so row 1 of the window below is the third database, whose
    // code is B.
    ASSERT_EQ(principal_->ListaDM->Count(), 2);
    auto* form = Ventana();
    EXPECT_EQ(Aceptar(form), QStringList());
    EXPECT_FALSE(Escrito());
    EXPECT_EQ(Bd()->Conexion, conexion);

    form = Ventana();
    PonerCodigo(form->MTCabDbs, 1, "C");
    EXPECT_EQ(Aceptar(form), QStringList{kReiniciar});
    EXPECT_EQ(Bd()->Conexion, conexion);
    EXPECT_EQ(Bd()->CodDatosAcceso, "DEMO;C");
}

// The options file cannot be written (a folder stands in its place): the save's error
// reaches the caller, the rows are posted and the window stays open.
TEST_F(KuzOptionsWindow, AFailingSaveReportsItsError) {
    CrearPrincipal();
    auto* form = Ventana();
    // The folder is made only after Ventana, which removes the file of that name and opens the
    // window.
    ASSERT_TRUE(QDir().mkpath(startUp_->App()->IniFileName()));
    form->MTCab->Edit();
    form->MTCab->FieldByName("MOSTRAR_LOGIN")->SetAsBoolean(true);
    EXPECT_ANY_THROW(form->Aceptar());
    // Back in browse state, the table shows that the edit was posted although the save then
    // failed.
    EXPECT_EQ(form->MTCab->State(), dsBrowse);
    EXPECT_TRUE(form->MTCab->FieldByName("MOSTRAR_LOGIN")->AsBoolean());
    // Frees the path again for an ordinary file.
    QDir(startUp_->App()->IniFileName()).removeRecursively();
}

TEST_F(KuzOptionsWindow, TheTraceGoesToThisConnectionsRow) {
    CrearPrincipal();
    auto* form = Ventana();
    ASSERT_FALSE(form->Cab->IsEmpty());
    // Taken before the accept, so that the stored row can be found afterwards by its own ID.
    const QString id = form->Cab->FieldByName("ID_CONEXION")->AsString();
    form->Cab->Edit();
    form->Cab->FieldByName("TRACE")->SetAsString("S");
    // No restart message is expected: the trace is kept in the connection's row in the database.
    EXPECT_EQ(Aceptar(form), QStringList());
    EXPECT_EQ(db_.Scalar("select TRACE from Z_CONEXION where ID_CONEXION = " + id), "S");
}

} // namespace
