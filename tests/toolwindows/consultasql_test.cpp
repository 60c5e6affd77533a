#include "controls/vexbuttons/TVexBitBtn.h"
#include "platform/dataset/TDataSet.h"
#include "platform/forms/TPageControl.h"
#include "platform/forms/TPanel.h"
#include "shell/unitformconsultasql.h"
#include "shell/vexappmenus/command.h"
#include "tests/toolwindows/tooldbtest.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// The console with stand-ins for the windows it opens: each keeps the command it got.
class Consola : public ToolDbTest {
protected:
    void SetUp() override {
        ToolDbTest::SetUp();
        RegistrarRejillaPrueba();
        consola = Abrir<TFormConsultaSQL>();
        ASSERT_TRUE(consola);
    }

    // Types the text into the memo and clicks Aceptar.
    void Aceptar(const QString& texto) {
        consola->MemoSql->setPlainText(texto);
        QTest::mouseClick(consola->BtnAceptar, Qt::LeftButton);
    }
    // The same, answering the confirmation; what was asked, empty when nothing was.
    QString AceptarRespondiendo(const QString& texto, bool si) {
        QString preguntado;
        {
            const ModalWatch watch = AnswerBox(si, preguntado);
            Aceptar(texto);
        }
        return preguntado;
    }
    QList<TVexFormBase*> Abiertas() const { return AbiertasPor(consola); }
    int Registros() const { return Fuera(QStringLiteral("select count(*) from KUZ_LOG")).toInt(); }

    TFormConsultaSQL* consola = nullptr;
};

const QString kPregunta = QString::fromUtf8("¿Quiere ejecutar la instrucción?");

// Each text opens one window, of the class given, with the command read back as given.
TEST_F(Consola, TextsOpenTheirWindowWithTheCommandComposedWhole) {
    const struct {
        const char* texto;
        const char* clase;
        const char* sql;
        const char* tabla;
        bool mostrarTodo;
        const char* tipoForm;
    } cases[] = {
        {"select * from KUZ_X", "TRejillaPrueba", "select * from KUZ_X", "", true, "REJILLA"},
        {"SELECT *\n  FROM KUZ_X\twhere ID = :ID", "TConsultaPrueba",
         "SELECT *\n  FROM KUZ_X\twhere ID = :ID", "", true, "REJILLA"},
        {"execute procedure KUZ_P_I :P_TEXTO", "TConsultaPrueba",
         "execute procedure KUZ_P_I :P_TEXTO", "", true, "REJILLA"},
        {"g:  x y", "TConsultaPrueba", "", "  x y", false, ""},
        {"t:KUZ_X", "TRejillaPrueba", "", "KUZ_X", false, "REJILLA"},
        {"KUZ_X", "TRejillaPrueba", "", "KUZ_X", true, "REJILLA"},
        {"KUZ_V", "TRejillaPrueba", "", "KUZ_V", true, "REJILLA"},
        {"KUZ_P_IO", "TConsultaPrueba", "", "KUZ_P_IO", true, ""},
        {"KUZ_P_O", "TRejillaPrueba", "", "KUZ_P_O", true, ""},
        {"KUZ_P_I", "TConsultaPrueba", "execute procedure KUZ_P_I :P_TEXTO", "", false, ""},
        // A quoted identifier and a ";" inside the statement reach the window whole.
        {"select \"id\" from \"hd_lower\"", "TRejillaPrueba", "select \"id\" from \"hd_lower\"", "",
         true, "REJILLA"},
        {"select NOMBRE from KUZ_X where NOMBRE <> 'a;b=c'", "TRejillaPrueba",
         "select NOMBRE from KUZ_X where NOMBRE <> 'a;b=c'", "", true, "REJILLA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texto);
        Aceptar(QString::fromUtf8(c.texto));
        const QList<TVexFormBase*> abiertas = Abiertas();
        ASSERT_EQ(abiertas.size(), 1) << caught.Errors().join('\n').toStdString();
        TVexFormBase* abierta = abiertas[0];
        EXPECT_EQ(QLatin1String(abierta->metaObject()->className()), QLatin1String(c.clase));
        const TVexComando comando(nullptr, abierta->Code());
        EXPECT_EQ(comando.SQL(), QString::fromUtf8(c.sql));
        EXPECT_EQ(comando.NombreTabla(), QString::fromUtf8(c.tabla));
        EXPECT_EQ(comando.MostrarTodo(), c.mostrarTodo);
        EXPECT_EQ(comando.OtrosPares().Values(QStringLiteral("TIPO_FORM")),
                  QLatin1String(c.tipoForm));
        delete abierta;
    }
    EXPECT_EQ(caught.Errors(), QStringList());
}

// The generic window the console opens shows what the text named.
TEST_F(Consola, OpenedGridShowsTheRowsOfTheStatement) {
    RegisterFormClass<TFormCabLinDet>();
    Aceptar(QStringLiteral("select ID from KUZ_X where ID > 1"));
    auto* rejilla = Ultima<TFormCabLinDet>();
    ASSERT_TRUE(rejilla);
    SettleLevels(rejilla);
    TDataSet* cab = rejilla->GetCab();
    ASSERT_TRUE(cab && cab->Active());
    EXPECT_EQ(Columna(cab, QStringLiteral("ID")), QStringList({"2", "3"}));
}

// Statements that are run: asked first, run in the window's transaction and committed (a
// second attachment sees the effect); without a yes nothing runs.
TEST_F(Consola, StatementsRunAfterConfirmationAndAreCommitted) {
    const struct {
        const char* texto;
        bool si;
        int nuevos;
    } cases[] = {
        {"execute procedure KUZ_P_N", true, 1},
        {"KUZ_P_N", true, 1},
        {"insert into KUZ_LOG (TEXTO) values ('a;b')", true, 1},
        {"execute procedure KUZ_P_N", false, 0},
        {"delete from KUZ_LOG", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texto);
        const int antes = Registros();
        EXPECT_EQ(AceptarRespondiendo(QString::fromUtf8(c.texto), c.si), kPregunta);
        EXPECT_EQ(Registros(), antes + c.nuevos);
        EXPECT_TRUE(Abiertas().isEmpty());
    }
    EXPECT_EQ(caught.Errors(), QStringList());
}

// Only SELECT and EXECUTE are prepared before asking: any other statement is the user's and
// is asked about as it is, so one that would not even prepare is still only asked about.
TEST_F(Consola, OtherStatementsAreAskedAboutWithoutBeingPrepared) {
    EXPECT_EQ(AceptarRespondiendo(QStringLiteral("update NO_EXISTE set X = :X"), false), kPregunta);
    EXPECT_EQ(caught.Errors(), QStringList());
    EXPECT_TRUE(Abiertas().isEmpty());
}

// A word naming nothing, and a statement the database refuses, reach the application's
// handler; nothing is opened and the console's query goes back every time.
TEST_F(Consola, FailuresReachTheHandlerAndGiveTheQueryBack) {
    TIBDatabase* db = modulo->IBDBProd;
    const int consultas = db->GetDataSetCount();
    Aceptar(QStringLiteral("NO_EXISTE"));
    AceptarRespondiendo(QStringLiteral("update NO_EXISTE set X = 1"), true);
    Aceptar(QStringLiteral("select * from NO_EXISTE"));
    ASSERT_EQ(caught.Errors().size(), 3);
    EXPECT_EQ(caught.Errors()[0],
              QStringLiteral("No se reconoce el tipo (tabla o proc.) de NO_EXISTE"));
    EXPECT_TRUE(Abiertas().isEmpty());
    EXPECT_EQ(db->GetDataSetCount(), consultas);
    erroresVistos = 3;
}

TEST_F(Consola, IsTheWindowTheStoredFormDescribes) {
    EXPECT_EQ(consola->Caption(), QStringLiteral("Consultas SQL"));
    EXPECT_FALSE(consola->ListaPermitida);
    EXPECT_FALSE(consola->PanelBottom->isHidden());
    EXPECT_EQ(consola->MemoSql->parentWidget(), static_cast<QWidget*>(consola->TSCabGeneral));
}

} // namespace
