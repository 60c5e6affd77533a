/*
 * Checks the life of a company module, TDM: its creation connects, registers the connection in the
 * database, reads the company data into Variables and the options, builds the menus and starts a
 * UDP listener; its release or disconnection removes the connection's row again. Creation reads
 * the options, the ports and the user rows, so each test prepares them before CrearPrincipal. The
 * results are read back through Scalar, and StatementLog counts the statements where the number of
 * writes matters.
 */
#include "base/datetime.h"
#include "base/exception.h"
#include "base/vexutilsbase/system.h"
#include "data/vexdb.h"
#include "fbaccess/IBSQLMonitor.h"
#include "shell/vexappmenus.h"
#include "shell/vexoption.h"
#include "tests/datamodules/fixture.h"
#include "tests/support/errors.h"
#include "tests/support/tracecapture.h"

#include <QDateTime>
#include <QTemporaryFile>
#include <QUdpSocket>

namespace {

class CompanyModule : public DataModuleTest {};

// The statements that a connection executes while the log lives.
class StatementLog {
public:
    explicit StatementLog(TIBDatabase* database) {
        database->SetTraceFlags(AllTraceFlags);
        // The monitor hook is shared and has one writer, which captures this object: only one log
        // can be active at a time, and it must stay where it was built until its destructor has
        // run.
        GetMonitorHook()->SetWriter([this](TTraceFlag flag, const QString& text) {
            // Only executions are kept; the other trace events would make the counts larger than
            // the number of statements run.
            if (flag == tfQExecute)
                Statements << text;
        });
        GetMonitorHook()->SetEnabled(true);
    }
    ~StatementLog() {
        // Monitoring stops before the writer is removed, as the writer refers to the list that is
        // about to be destroyed.
        GetMonitorHook()->SetEnabled(false);
        GetMonitorHook()->SetWriter({});
    }
    int Count(const QString& part) const { return int(Statements.filter(part).size()); }
    QStringList Statements;
};

TEST_F(CompanyModule, CreationRegistersTheConnectionAndReadsTheCompany) {
    const int libre = FreeUdpPort();
    // The port is listed twice because the first row is never tried; the second row is the one
    // that gets used.
    SetPuertos({libre, libre});
    Opciones()->EMail->From.clear();
    TraceCapture trace;
    CrearPrincipal();
    TDM* dm = Modulo();
    ASSERT_NE(dm, nullptr);

    EXPECT_EQ(dm->PuertoUDP, libre);
    EXPECT_EQ(Scalar("select COD_APLICACION from Z_CONEXION"), "KUZ");
    EXPECT_EQ(Scalar("select PUERTO_MENSAJES from Z_CONEXION"), QString::number(libre));
    EXPECT_EQ(Scalar("select VERSION_PROGRAMA from Z_CONEXION"), InitApp->AppVersion());
    EXPECT_EQ(QString::number(dm->IdConexion), Scalar("select ID_CONEXION from Z_CONEXION"));
    EXPECT_EQ(Scalar("select SIMULACION from TPV_DATOS_CONEXION"), "1");
    EXPECT_EQ(Scalar("select NOMBRE_MAQUINA from TPV_DATOS_CONEXION"), GetComputerNameStr());

    // A null value stands for the path of the test database, which is known only at run time; the
    // loop below replaces it.
    const QList<std::pair<const char*, const char*>> variables = {
        {"DBConnectionString", nullptr},
        {"DBUserName", "SYSDBA"},
        {"DBRoleName", ""},
        {"DBPassword", "masterkey"},
        {"CodAplicacion", "KUZ"},
        {"EmpresaNombre", "Cañas y Tapas de Málaga, S.L."},
        {"EmpresaNombreCorto", "CYT"},
        {"EmpresaCifNif", "B29000000"},
        {"EmpresaTel", "952000000"},
        {"EmpresaEmail", "info@cyt.test"},
        {"ClaveInstalacion", "CLAVE1"},
        {"ClaveInstalacionGrupo", "GRUPO1"},
        {"EmpresaCodDivisa", "EUR"},
        {"FAccesoExcel", ""}};
    for (const auto& [nombre, valor] : variables)
        EXPECT_EQ(dm->Variables->Values(QString::fromLatin1(nombre)),
                  valor ? QString::fromUtf8(valor) : db_.Path())
            << nombre;
    EXPECT_EQ(dm->EmpresaNombreCorto, "CYT");
    // The line starts as the path and gets the short company name after an equals sign once the
    // company data has been read.
    EXPECT_EQ(principal_->ListaDM->Strings(0), db_.Path() + "=CYT");
    EXPECT_EQ(Opciones()->EMail->ServidorSmtp, "smtp.cyt.test");
    EXPECT_EQ(Opciones()->EMail->From, "info@cyt.test");
    EXPECT_EQ(dm->VersionBD, 123);
    const TDateTime ahora = DateTimeFromQDateTime(QDateTime::currentDateTime());
    // A TDateTime counts days, so 1.0 / 24 / 60 is one minute, about 0.0007. The margin absorbs
    // the time that passes between reading the server's date and this check.
    EXPECT_NEAR(dm->FechaServidor, ahora, 1.0 / 24 / 60); // within a minute
    ASSERT_NE(dm->Menus, nullptr);
    EXPECT_TRUE(dm->Menus->UsarAtajos);
    EXPECT_TRUE(trace.Text().contains("TDM.DataModulCreate(" + db_.Path() + ")..."));
    EXPECT_TRUE(trace.Text().contains("...empezar a escuchar por mensajes UDP en el puerto " +
                                      QString::number(libre) + "..."));
    EXPECT_TRUE(trace.Text().contains("...TDM.DataModulCreate(" + db_.Path() + ")"));

    // Released inside the test so that the trace, still alive, also receives the messages of the
    // destruction.
    Liberar(principal_);
    principal_ = nullptr;
    EXPECT_EQ(Scalar("select count(*) from TPV_DATOS_CONEXION"), "0");
    EXPECT_TRUE(trace.Text().contains("TDM.DataModulDestroy(" + db_.Path() + ")..."));
    EXPECT_TRUE(trace.Text().contains("...TDM.DataModulDestroy(" + db_.Path() + ")"));
}

// The steps a benchmark times: each told once, in order, once what it makes is there.
TEST_F(CompanyModule, EachCreationStepIsToldAsItEnds) {
    QStringList steps;
    const std::function<void(TDM*)> setUp = [&steps](TDM* dm) {
        dm->OnStepDone = [&steps, dm](const char* step) {
            const QString name = QString::fromLatin1(step);
            // Only four steps have a result that can be checked here; "company data" and "menus
            // applied" count as ready, and for them just the name and the order are verified.
            const bool ready = name == "connection"     ? dm->VexDB && dm->VexDB->IsConnected()
                               : name == "registration" ? dm->IdConexion > 0
                               : name == "catalogue"    ? dm->Menus != nullptr
                               : name == "listener"     ? !dm->ListenerUDP.isNull()
                                                        : true;
            // A step told too early is recorded with a suffix, so the comparison of the whole list
            // fails and shows which one it was.
            steps << (ready ? name : name + " (not ready)");
        };
    };
    // The steps are told during the creation itself, so the callback must be set before it begins.
    // Replacing the class by a factory gives access to the TDM at that moment.
    CrearPrincipal([&setUp](TDMPrincipal* principal) {
        principal->ClaseDM = TDMClass{QStringLiteral("TDM"), [&setUp](QObject* owner) {
                                          return CreateDataModule<TDM>(owner, setUp);
                                      }};
    });
    EXPECT_EQ(steps, QStringList({"connection", "registration", "company data", "catalogue",
                                  "menus applied", "listener"}));
}

TEST_F(CompanyModule, ASenderAddressIsKeptWhenSet) {
    Opciones()->EMail->From = QStringLiteral("yo@cyt.test");
    CrearPrincipal();
    EXPECT_EQ(Opciones()->EMail->From, "yo@cyt.test");
}

TEST_F(CompanyModule, TheSpreadsheetPathIsKeptInTheDatabase) {
    QTemporaryFile excel;
    ASSERT_TRUE(excel.open());
    CrearPrincipal();
    Modulo()->SetExcelPath(excel.fileName());
    EXPECT_EQ(Modulo()->ExcelPath, excel.fileName());
    EXPECT_EQ(Modulo()->Variables->Values("FAccesoExcel"), ""); // as read at creation
    // A second module is created over the same database: the path can only come from what the
    // first one stored, and Variables now shows it because it is filled at creation.
    Liberar(principal_);
    principal_ = nullptr;
    CrearPrincipal();
    EXPECT_EQ(Modulo()->ExcelPath, excel.fileName());
    EXPECT_EQ(Modulo()->Variables->Values("FAccesoExcel"), excel.fileName());
}

TEST_F(CompanyModule, TheFirstPortRowIsNeverTried) {
    const int libre = FreeUdpPort();
    SetPuertos({libre});
    CrearPrincipal();
    // The only row is a free port and it is still not used; -1 means that the module found no
    // port.
    EXPECT_EQ(Modulo()->PuertoUDP, -1);
}

TEST_F(CompanyModule, ATakenPortIsPassedOver) {
    QUdpSocket ocupado;
    // Port 0 lets the system choose a free port, which stays taken for as long as the socket
    // lives.
    ASSERT_TRUE(ocupado.bind(QHostAddress::Any, 0));
    const int libre = FreeUdpPort();
    // The first row is skipped, the second cannot be bound because the socket above holds it, and
    // the third is chosen.
    SetPuertos({1, ocupado.localPort(), libre});
    CrearPrincipal();
    EXPECT_EQ(Modulo()->PuertoUDP, libre);
}

// The user of the options against the rows of USUARIO.
struct UserCase {
    const char* usuario;
    // When true, the test empties the whole USUARIO table before the module is created.
    bool borrarSysdba;
    const char* error;     // expected creation error, or null
    const char* insertado; // the row expected afterwards, or null
};

// Googletest calls this to describe the parameter when a case fails; without it the struct would
// be printed as raw bytes.
void PrintTo(const UserCase& c, std::ostream* os) {
    *os << c.usuario << (c.borrarSysdba ? " without SYSDBA row" : "");
}

class CompanyModuleUsers : public CompanyModule, public ::testing::WithParamInterface<UserCase> {};

TEST_P(CompanyModuleUsers, TheServerSpellingIsLookedUpAndInserted) {
    const UserCase& c = GetParam();
    if (c.borrarSysdba)
        db_.Isql(QStringLiteral("DELETE FROM USUARIO; COMMIT;"));
    Opciones()->BaseDeDatos->Usuario = QString::fromLatin1(c.usuario);
    const QString error = ErrorOf([&] { CrearPrincipal(); });
    EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("<no error>"));
    // A count of exactly 1 covers both outcomes: a missing row was inserted, and an existing one
    // was not duplicated under another spelling.
    if (c.insertado) {
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from USUARIO where CODIGO = '%1'")
                             .arg(QString::fromLatin1(c.insertado))),
                  "1");
    }
    // Whatever the spelling in the options, no row may be stored with lower-case letters.
    EXPECT_EQ(Scalar("select count(*) from USUARIO where CODIGO <> upper(CODIGO)"), "0");
}

// The spelling decides what happens when the row is missing. With the table emptied, "sysdba" ends
// with a new SYSDBA row, while "SYSDBA" raises the error. With the rows in place, "sysdba" and
// "Sysdba" both find the existing row, and "ana" ends as ANA.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompanyModuleUsers,
    ::testing::Values(UserCase{"sysdba", true, nullptr, "SYSDBA"},
                      UserCase{"sysdba", false, nullptr, "SYSDBA"},
                      UserCase{"Sysdba", false, nullptr, "SYSDBA"},
                      UserCase{"SYSDBA", true,
                               "No existe el usuario SYSDBA en la tabla de los usuarios.", nullptr},
                      UserCase{"ana", false, nullptr, "ANA"}));

TEST_F(CompanyModule, NoCommunicationRowIsAConfigurationError) {
    db_.Isql(QStringLiteral("DELETE FROM EMPRESA_COMUNICACION; COMMIT;"));
    EXPECT_EQ(ErrorOf([&] { CrearPrincipal(); }),
              "No existen los datos de empresa - error de configuración de la base de datos.");
}

TEST_F(CompanyModule, TheOwnerMustBeTheApplicationModule) {
    // Two different errors are expected: one for no owner at all, and one for an owner that is a
    // data module but not a TDMPrincipal.
    EXPECT_EQ(ErrorOf([] { Liberar(CreateDataModule<TDM>(nullptr)); }),
              "TDM.DataModuleCreate error interno: No se ha asignado FDMPrincipal.");
    TDataModule otro;
    EXPECT_EQ(ErrorOf([&] { Liberar(CreateDataModule<TDM>(&otro)); }),
              "TDM.DataModuleCreate error interno: El owner no es de tipo TDMPrincipal.");
}

TEST_F(CompanyModule, WithoutApplicationCodeNoneCanBeFound) {
    // The code is cleared after the object is made but before its creation runs, and with the
    // standard scripts the connection row offers none in its place.
    EXPECT_EQ(ErrorOf([&] { CrearPrincipal([](TDMPrincipal* p) { p->CodAplicacion.clear(); }); }),
              "No se puede averiguar el código de la aplicación.");
}

class CompanyModuleOnConnect : public DataModuleTest {
protected:
    // The additional script makes the database supply the application code in the connection row,
    // the source that is missing in the test above.
    CompanyModuleOnConnect() : DataModuleTest({QStringLiteral("dm_test_conexion.sql")}) {}
};

TEST_F(CompanyModuleOnConnect, AnEmptyApplicationCodeIsReadFromTheConnectionRow) {
    CrearPrincipal([](TDMPrincipal* p) { p->CodAplicacion.clear(); });
    EXPECT_EQ(Modulo()->CodAplicacion, "KUZ");
    EXPECT_EQ(Modulo()->Variables->Values("CodAplicacion"), "KUZ");
}

TEST_F(CompanyModule, TheSameSimulationLevelWritesNothing) {
    CrearPrincipal();
    TDM* dm = Modulo();
    // Opened after the creation, so that only the statements of SetSimulacion are counted. The
    // level is already 1, so setting 1 writes nothing and setting 3 writes one update.
    StatementLog log(dm->IBDBProd);
    dm->SetSimulacion(1);
    EXPECT_TRUE(log.Statements.isEmpty()) << log.Statements.join('\n').toStdString();
    dm->SetSimulacion(3);
    EXPECT_EQ(log.Count("update TPV_DATOS_CONEXION set SIMULACION"), 1);
    EXPECT_EQ(Scalar("select SIMULACION from TPV_DATOS_CONEXION"), "3");
}

TEST_F(CompanyModule, DisconnectingKeepsAModuleThatAWindowUses) {
    CrearPrincipal();
    TDM* dm = Modulo();
    {
        std::unique_ptr<TFormDMX> ventana(CreateForm<TFormDMX>(nullptr));
        ventana->SetDataModule(dm);
        ventana->show();
        // The request is refused without an exception: as long as a window uses the module, it
        // simply stays connected.
        dm->SetConectado(false);
        EXPECT_TRUE(dm->GetConectado());
    }
    // The window was destroyed with its block, so the same call now disconnects and the row of the
    // connection disappears.
    dm->SetConectado(false);
    EXPECT_FALSE(dm->GetConectado());
    EXPECT_EQ(Scalar("select count(*) from TPV_DATOS_CONEXION"), "0");
    StatementLog log(dm->IBDBProd);
    dm->SetConectado(true);
    EXPECT_TRUE(dm->GetConectado());
    // Built after reconnecting, because the row is looked up by the identifier that the module
    // holds now.
    const QString fila =
        QStringLiteral(" from Z_CONEXION where ID_CONEXION = %1").arg(dm->IdConexion);
    EXPECT_EQ(Scalar("select COD_APLICACION" + fila), "KUZ");
    // Six inputs: the program version keeps the procedure's default.
    EXPECT_EQ(Scalar("select coalesce(VERSION_PROGRAMA, '-')" + fila), "-");
    // Reconnecting creates a new row, so the simulation level has to be written again, once.
    EXPECT_EQ(log.Count("update TPV_DATOS_CONEXION set SIMULACION"), 1);
}

} // namespace
