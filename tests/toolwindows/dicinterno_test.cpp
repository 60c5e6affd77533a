#include "controls/vexdbgrid.h"
#include "data/vexdatasource.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TField.h"
#include "platform/forms/TMenus.h"
#include "platform/forms/TPanel.h"
#include "platform/forms/TSplitter.h"
#include "shell/unitformdicinterno.h"
#include "shell/unitformnumeracion.h"
#include "shell/vexappmenus/command.h"
#include "tests/toolwindows/tooldbtest.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

namespace {

class Diccionario : public ToolDbTest {
protected:
    void SetUp() override {
        ToolDbTest::SetUp();
        RegistrarRejillaPrueba();
        dic = Abrir<TFormDicInterno>();
        ASSERT_TRUE(dic);
    }

    QList<TVexFormBase*> Abiertas() const { return AbiertasPor(dic); }

    TFormDicInterno* dic = nullptr;
};

QString Golden() {
    QFile file(QStringLiteral(VEX_SOURCE_DIR "/tests/toolwindows/dicscript.sql"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Apostrophes doubled in every value, the tables' statements on Z_DIC_TABLAS, nothing for a
// field without label or flags; the script goes to the clipboard and both lists end at
// their end.
TEST_F(Diccionario, ScriptOfTheDictionaryEqualsTheGoldenFile) {
    dic->Calcular1->Click();
    const QString script = QGuiApplication::clipboard()->text();
    EXPECT_EQ(script.toStdString(), Golden().toStdString());
    EXPECT_TRUE(dic->Cab->Eof());
    EXPECT_TRUE(dic->Lin->Eof());
    EXPECT_TRUE(dic->AutoRefreshDatasets());
}

// Run on a database whose dictionary rows lost their texts, the script gives them back.
TEST_F(Diccionario, ScriptRestoresTheTextsOfAnotherDatabase) {
    const QString script = dic->GenerarScript();
    TestDatabase otra({QStringLiteral("framework.sql"), QStringLiteral("toolwindows_test.sql")});
    const QString campos = QStringLiteral(
        "select NOMBRE_TABLA, NOMBRE_CAMPO, ETIQUETA, POSICION, VISIBLE, SOLO_LECTURA, "
        "OJEAR_TABLA, OJEAR_SQL_SELECT, AYUDA, OJEAR_DESC, DESCRIPCION from Z_DIC_CAMPOS "
        "order by 1, 2;");
    const QString tablas = QStringLiteral(
        "select NOMBRE, DESCRIPCION, TREE_VIEW, SEPARAR_PROC, CAMPO_FILTRAR from Z_DIC_TABLAS "
        "order by 1;");
    const QString antes = testDb->Isql(campos + tablas);
    otra.Isql(QStringLiteral(
        "update Z_DIC_CAMPOS set ETIQUETA = null, POSICION = null, OJEAR_TABLA = null, "
        "OJEAR_SQL_SELECT = null, AYUDA = null, OJEAR_DESC = null, DESCRIPCION = null;"
        "update Z_DIC_CAMPOS set VISIBLE = null, SOLO_LECTURA = null "
        "where VISIBLE = 'S' or SOLO_LECTURA = 'S';"
        "update Z_DIC_TABLAS set DESCRIPCION = null, TREE_VIEW = null, SEPARAR_PROC = null, "
        "CAMPO_FILTRAR = null; commit;"));
    ASSERT_NE(otra.Isql(campos + tablas), antes);
    otra.Isql(script);
    EXPECT_EQ(otra.Isql(campos + tablas), antes);
}

TEST_F(Diccionario, AutomaticRefreshComesBackAfterAFailingWalk) {
    dic->Lin->SelectSQL()->SetText(QStringLiteral("select * from NO_EXISTE where X = :NOMBRE"));
    EXPECT_ANY_THROW(dic->Calcular1->Click());
    EXPECT_TRUE(dic->AutoRefreshDatasets());
}

// "Abrir" acts on the row the user sees, the first one too (at the beginning-of-file mark, as
// after going to the first row; that row used to open nothing): a table opens read-only as a
// grid, a procedure with outputs in the query window; the others say why not.
TEST_F(Diccionario, AbrirOpensTheCurrentRowsTableOrProcedure) {
    const struct {
        const char* nombre;
        const char* clase;
        const char* comando;
        const char* error;
    } cases[] = {
        {"KUZ_X", "TRejillaPrueba", "NOMBRE_TABLA=KUZ_X;SOLO_LECTURA=S;TIPO_FORM=REJILLA", ""},
        {"KUZ_P_IO", "TConsultaPrueba", "NOMBRE_TABLA=KUZ_P_IO", ""},
        {"KUZ_P_N", "", "", "El procedimiento KUZ_P_N no devuelve campos"},
        {"KUZ_NADA", "", "", "No se reconoce el tipo (tabla o proc.) de KUZ_NADA"},
    };
    // The first case on the first row, at the beginning-of-file mark.
    dic->Cab->First();
    ASSERT_TRUE(dic->Cab->Bof());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nombre);
        if (&c != &cases[0]) {
            ASSERT_TRUE(dic->Cab->Locate(QStringLiteral("NOMBRE"), QLatin1String(c.nombre)));
        }
        ASSERT_EQ(dic->Cab->FieldByName(QStringLiteral("NOMBRE"))->AsString(), c.nombre);
        dic->Confirmar1->trigger();
        const QList<TVexFormBase*> abiertas = Abiertas();
        if (*c.error) {
            EXPECT_TRUE(abiertas.isEmpty());
            ASSERT_EQ(caught.Errors().size(), erroresVistos + 1);
            EXPECT_EQ(caught.Errors().last(), QString::fromUtf8(c.error));
            ++erroresVistos;
            continue;
        }
        ASSERT_EQ(abiertas.size(), 1);
        EXPECT_EQ(QLatin1String(abiertas[0]->metaObject()->className()), QLatin1String(c.clase));
        const TVexComando esperado(nullptr, QLatin1String(c.comando));
        const TVexComando abierto(nullptr, abiertas[0]->Code());
        EXPECT_EQ(abierto.NombreTabla(), esperado.NombreTabla());
        EXPECT_EQ(abierto.SoloLectura(), esperado.SoloLectura());
        EXPECT_EQ(abierto.OtrosPares().Values(QStringLiteral("TIPO_FORM")),
                  esperado.OtrosPares().Values(QStringLiteral("TIPO_FORM")));
        delete abiertas[0];
    }
    // An empty header opens nothing and says nothing.
    dic->DSCab->AddFiltroLiteral(QStringLiteral("NOMBRE"), QStringLiteral("NINGUNA"));
    ASSERT_TRUE(dic->Cab->IsEmpty());
    dic->Confirmar1->trigger();
    EXPECT_TRUE(Abiertas().isEmpty());
}

// The numbering window opens on the header's table exactly: FACTURA_PROV is not listed with
// FACTURA.
TEST_F(Diccionario, NumeracionesShowsOnlyTheHeadersTable) {
    ASSERT_TRUE(dic->Cab->Locate(QStringLiteral("NOMBRE"), QStringLiteral("FACTURA")));
    dic->Numeraciones1->trigger();
    auto* numeracion = Ultima<TFormNumeracion>();
    ASSERT_TRUE(numeracion);
    EXPECT_EQ(numeracion->parent(), nullptr); // the main window's, not the editor's
    SettleLevels(numeracion);
    EXPECT_EQ(Columna(numeracion->Cab, QStringLiteral("TABLA")), QStringList{"FACTURA"});
    EXPECT_EQ(Columna(numeracion->Lin, QStringLiteral("TABLA")),
              QStringList({"FACTURA", "FACTURA"}));
}

TEST_F(Diccionario, HeaderHeightIsStoredWithTheWindowsStateAndReadBackAtLeastTen) {
    dic->XMLPropStorage->Active = true;
    dic->XMLPropStorage->WriteValues({{QStringLiteral("PanelCab.Height"), QStringLiteral("5")}});
    delete dic;
    dic = Abrir<TFormDicInterno>();
    EXPECT_EQ(dic->PanelCab->height(), 10);
    dic->PanelCab->resize(dic->PanelCab->width(), 180);
    dic->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dic = Abrir<TFormDicInterno>();
    EXPECT_EQ(dic->PanelCab->height(), 180);
}

TEST_F(Diccionario, IsTheWindowTheStoredFormDescribes) {
    EXPECT_EQ(dic->Caption(), QStringLiteral("Diccionario interno"));
    EXPECT_EQ(dic->GridCabGeneral->DataSource(), dic->DSCab);
    EXPECT_FALSE(dic->GridCabGeneral->HasOptionRx(rdgTitleButtons));
    EXPECT_TRUE(dic->GridCabGeneral->HasOptionRx(rdgAutoSort));
    EXPECT_TRUE(dic->GridCabGeneral->CommandEnabled(gcFind));
    EXPECT_EQ(dic->Calcular1->Caption(), QStringLiteral("Generar script"));
    EXPECT_EQ(dic->Confirmar1->Caption(), QStringLiteral("Abrir"));
    EXPECT_EQ(dic->Numeraciones1->Caption(), QStringLiteral("Numeraciones"));
    EXPECT_EQ(Filas(dic->Cab), 5);
    EXPECT_FALSE(dic->PanelLin->isHidden());
    // The header's grid keeps its room above the splitter.
    EXPECT_GT(dic->GridCabGeneral->height(), 100);
    EXPECT_EQ(dic->Splitter1->y(), dic->PanelCab->geometry().bottom() + 1);
    // The lines follow the header's row.
    ASSERT_TRUE(dic->Cab->Locate(QStringLiteral("NOMBRE"), QStringLiteral("FACTURA")));
    SettleLevels(dic);
    EXPECT_EQ(Columna(dic->Lin, QStringLiteral("NOMBRE_CAMPO")), QStringList{"NUMERO"});
}

} // namespace
