/*
 * Sets up the world the data module tests run in: a scratch database, start-up options that point
 * at it, and window classes registered by name. The DataModuleTest constructor does this wiring
 * before any module exists. A test may then fill the port table with SetPuertos and build the
 * application module with CrearPrincipal, which Modulo reads from.
 */
#include "tests/datamodules/fixture.h"

#include "shell/vexoption.h"

#include <QUdpSocket>

TFormDMPrincipal::TFormDMPrincipal(QWidget* owner)
    : TFormBase(owner), Boton(new TBotonPrueba(this)), MainMenu(new TMainMenu(this)) {
    Boton->setObjectName(QStringLiteral("Boton"));
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
}

TFormDMX::TFormDMX(QWidget* owner) : TFormBase(owner), BtnHola(new TBotonPrueba(this)) {
    BtnHola->setObjectName(QStringLiteral("BtnHola"));
    BtnHola->OnClick = [this](QObject*) { ++Clicks; };
}

DataModuleTest::DataModuleTest(const QStringList& extra)
    : db_(QStringList{QStringLiteral("framework.sql"), QStringLiteral("dm_test.sql")} + extra) {
    TVexAppOptBaseDeDatos* bd = Opciones()->BaseDeDatos;
    bd->Conexion = db_.Path();
    bd->Usuario = QStringLiteral("SYSDBA");
    bd->Contrasena = QStringLiteral("masterkey");
    startUp_.App()->SetDBConnected(true);
    RegisterFormClass<TFormDMX>();
    RegisterFormClass<TFormCabLinDet>();
    // Registered under a literal name, so a request for TFormConsulta builds a TConsultaPrueba.
    RegisterFormClass(TFormClass{QStringLiteral("TFormConsulta"), [](QWidget* owner) -> TForm* {
                                     return CreateForm<TConsultaPrueba>(owner);
                                 }});
}

DataModuleTest::~DataModuleTest() {
    // Runs before the members are destroyed, so the module goes while the database and start-up
    // object still exist.
    Liberar(principal_);
}

void DataModuleTest::SetPuertos(const QList<int>& puertos) {
    QString sql = QStringLiteral("DELETE FROM UT_PUERTOS_ESCUCHA;\n");
    // ORDEN counts from 1: ports {5000, 5001} become rows (1, 5000) and (2, 5001), and an empty
    // list just empties the table.
    for (int i = 0; i < puertos.size(); ++i)
        sql += QStringLiteral("INSERT INTO UT_PUERTOS_ESCUCHA (ORDEN, PUERTO) VALUES (%1, %2);\n")
                   .arg(i + 1)
                   .arg(puertos[i]);
    db_.Isql(sql + QStringLiteral("COMMIT;"));
}

TDMPrincipal* DataModuleTest::CrearPrincipal(const std::function<void(TDMPrincipal*)>& setUp) {
    // principal_ is assigned only after this call returns, so setUp must use its argument; running
    // last, it can override both defaults.
    principal_ = CreateDataModule<TDMPrincipal>(nullptr, [&](TDMPrincipal* module) {
        module->CodAplicacion = QStringLiteral("KUZ");
        module->EsperaAlLiberar = 0;
        if (setUp)
            setUp(module);
    });
    return principal_;
}

TDM* DataModuleTest::Modulo() const {
    return principal_ ? qobject_cast<TDM*>(principal_->ListaDM->Objects(0)) : nullptr;
}

int FreeUdpPort() {
    QUdpSocket socket;
    // Port 0 lets the system pick a free port, which the socket gives up on return.
    socket.bind(QHostAddress::Any, 0);
    return socket.localPort();
}
