#include "controls/vexbuttons.h"
#include "controls/vexdbedit.h"
#include "shell/unitdlgabrirbd.h"
#include "tests/einvoice/fixture.h"
#include "tests/support/errors.h"
#include "tests/support/widgets/modal.h"
#include "tests/support/widgets/widgettest.h"

#include <QFile>

namespace {

// The application module that makes framework company modules: the distribution must
// refuse them.
class TDMPrincipalOtraClase : public TDMPrincipalKuz {
public:
    using TDMPrincipalKuz::TDMPrincipalKuz;
    void DataModuleCreate() override {
        OpcionesKuz = ::OpcionesKuz(InitApp->PrgOpt());
        TDMPrincipal::DataModuleCreate();
        RepartirDatosAcceso();
    }
};

// Three copies of the demo database, db1 to db3, the last two made from the first.
class KuzDistribution : public KuzModuleTest {
protected:
    void SetUp() override {
        for (const char* nombre : {"db2.fdb", "db3.fdb"})
            ASSERT_TRUE(QFile::copy(db_.Path(), startUp_->Path(QLatin1String(nombre))));
    }
    QString Db(int i) const {
        return i == 1 ? db_.Path() : startUp_->Path(QStringLiteral("db%1.fdb").arg(i));
    }
    // The credentials dialog is cancelled each time it shows.
    static ModalWatch Cancelar(int& veces) {
        return WhenModal<TDlgAbrirBD>([&veces](TDlgAbrirBD* dlg) {
            ++veces;
            dlg->BtnCancelar->click();
        });
    }
    QStringList Codigos() const {
        QStringList codigos;
        for (int k = 0; k < principal_->ListaDM->Count(); ++k)
            codigos << Modulo(k)->CodDatosAcceso;
        return codigos;
    }
};

TEST_F(KuzDistribution, EachUnbracketedEntryTakesItsCode) {
    db_.Isql(QStringLiteral("INSERT INTO KUZ_DATOS_ACCESO (CODIGO, CTO_USUARIO) VALUES ('A', "
                            "'usuario A');\nCOMMIT;"));
    int dialogos = 0;
    const ModalWatch watch = Cancelar(dialogos);
    CrearPrincipal(Db(1) + QStringLiteral(";[") + Db(2) + QStringLiteral("];") + Db(3),
                   QStringLiteral("A;B"));
    EXPECT_EQ(dialogos, 1); // "[db2]" cannot be opened
    ASSERT_EQ(principal_->ListaDM->Count(), 2);
    EXPECT_EQ(Codigos(), QStringList({"A", "B"}));
    EXPECT_EQ(Modulo(0)->CtoUsuario, "usuario A");
    EXPECT_EQ(Modulo(1)->CtoUsuario, ""); // no row B
    EXPECT_EQ(principal_->OpcionesKuz, startUp_->Opciones());
}

TEST_F(KuzDistribution, AMissingCodeIsEmpty) {
    CrearPrincipal(Db(1) + QLatin1Char(';') + Db(2), QStringLiteral("DEMO"));
    EXPECT_EQ(Codigos(), QStringList({"DEMO", ""}));
    EXPECT_TRUE(Modulo(0)->EsPrueba);
    EXPECT_EQ(Modulo(1)->CtoUsuario, "");
}

// A database that does not open has no module: the later modules keep their own entries'
// codes, and the start goes on.
TEST_F(KuzDistribution, AnEntryThatDoesNotOpenKeepsTheOthersCodes) {
    const QString no = startUp_->Path(QStringLiteral("no.fdb"));
    const struct {
        QString conexion;
        QStringList codigos;
    } cases[] = {
        {Db(1) + u';' + no + u';' + Db(3), {"A", "C"}},
        {Db(1) + u';' + no, {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conexion.toStdString());
        Liberar(principal_);
        principal_ = nullptr;
        int dialogos = 0;
        const ModalWatch watch = Cancelar(dialogos);
        CrearPrincipal(c.conexion, QStringLiteral("A;B;C"));
        EXPECT_EQ(dialogos, 1);
        EXPECT_EQ(Codigos(), c.codigos);
    }
}

TEST_F(KuzDistribution, InternalErrors) {
    CrearPrincipal(Db(1)); // a start's credentials and open database
    Liberar(principal_);
    principal_ = nullptr;
    TVexAppOptBDKuz* bd = startUp_->Opciones()->BaseDeDatosKuz();
    bd->Conexion = Db(1);
    const QString otraClase = ErrorOf([] {
        Liberar(CreateDataModule<TDMPrincipalOtraClase>(
            nullptr, std::function<void(TDMPrincipalOtraClase*)>([](TDMPrincipalOtraClase* m) {
                m->CodAplicacion = QStringLiteral("KUZ");
                m->EsperaAlLiberar = 0;
            })));
    });
    EXPECT_EQ(otraClase, "TDMPrincipalKuz.DataModuleCreate error interno: el datamodule en la "
                         "posición 0 no es de tipo TDMKuz.");
}

} // namespace
