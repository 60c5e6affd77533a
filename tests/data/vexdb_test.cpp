/*
 * Exercises a Firebird connection object, from splitting database names to reconnecting. The name
 * and character set tests need no server, while the fixture's tests share one database built from
 * SQL scripts and open their own connection to it. Tests that change the schema build a private
 * database instead. Results are often read back through the test database helper, so that
 * committed data is told apart from what a transaction still holds. Trace captures check the
 * messages that go with the state changes.
 */
#include "base/exception.h"
#include "base/variants.h"
#include "data/vexdb.h"
#include "data/vexdbutils/serverprobes.h"
#include "tests/support/firebird_fixture.h"
#include "tests/support/tracecapture.h"

#include <gtest/gtest.h>

namespace {

// The embedded setting for the life of a test.
class EmbeddedSetting {
public:
    // The variable is removed at the end, not put back to an earlier value, so two of these must
    // not overlap: the end of the inner one would also cancel the outer one.
    explicit EmbeddedSetting(bool on) { qputenv("VEXOR_FB_EMBEDDED", on ? "1" : "0"); }
    ~EmbeddedSetting() { qunsetenv("VEXOR_FB_EMBEDDED"); }
};

// Returns the message of an Exception thrown by the call. A call that throws nothing yields the
// marker text, so comparing with an expected message then fails. Exceptions of other types pass
// through to the test framework.
template <class F> QString ErrorOf(F&& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

// With open set to false the object is built but not connected, which lets a test watch it open by
// itself.
std::unique_ptr<TVexDB> OpenVexDB(const TestDatabase& db, bool open = true) {
    return std::make_unique<TVexDB>(db.Path(), TestDatabase::kUser, QString(),
                                    TestDatabase::kPassword, QString(), open);
}

class VexDBTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The embedded server is set up before the
    // database that needs it. Rows committed by one test stay in this shared database for the
    // tests that follow.
    static void SetUpTestSuite() {
        EmbeddedFirebird::Instance();
        db_ = new TestDatabase({QStringLiteral("framework.sql"), QStringLiteral("vexdb_test.sql")});
    }
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }
    // A member, so it is set before the test body and removed after the body's locals, connections
    // included, are destroyed.
    EmbeddedSetting embedded_{true};
    static TestDatabase* db_;
};

TestDatabase* VexDBTest::db_ = nullptr;

} // namespace

TEST(VexDBNames, SplitsTheNameAndBuildsTheConnectionString) {
    struct Case {
        QString name;
        bool embedded;
        QString full, host, service;
        bool preferLocal;
    };
    // The first colon ends the host, so the one in "C:" stays in the path. A service may follow
    // the host after a slash, as in srv/3051, and is gds_db otherwise. A bare path means localhost
    // and prefers the local protocol; in embedded mode its full name is the path alone.
    const Case cases[] = {
        {"srv:C:\\Datos\\EMP.FDB", false, "srv/gds_db:C:\\Datos\\EMP.FDB", "srv", "gds_db", false},
        {"srv/3051:/db/emp.fdb", false, "srv/3051:/db/emp.fdb", "srv", "3051", false},
        {"/db/emp.fdb", false, "localhost/gds_db:/db/emp.fdb", "localhost", "gds_db", true},
        {"/db/emp.fdb", true, "/db/emp.fdb", "localhost", "gds_db", true},
    };
    for (const Case& c : cases) {
        // Set before the connection object is built, and removed after it is destroyed, as locals
        // go in reverse order.
        EmbeddedSetting embedded(c.embedded);
        TVexDB db(c.name, "SYSDBA", "", "x", "", false);
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(db.DBFullName(), c.full);
        EXPECT_EQ(db.ServerName(), c.host);
        EXPECT_EQ(db.ServiceName(), c.service);
        EXPECT_EQ(db.ProtocolPreferLocal(), c.preferLocal);
        EXPECT_EQ(db.ProtocolUseLocal(), c.preferLocal && c.embedded);
        // -1 stands for no connection, as none was opened here.
        EXPECT_EQ(db.ConnectionID(), -1);
    }
    EmbeddedSetting embedded(false);
    EXPECT_TRUE(TVexDB("localhost:/db/a.fdb", "", "", "", "", false).DBIsLocal());
    EXPECT_TRUE(TVexDB("127.0.0.1:/db/a.fdb", "", "", "", "", false).DBIsLocal());
}

TEST(VexDBNames, ChoosesTheClientCharacterSetByServerVersion) {
    struct Case {
        int type, major, minor;
        QString version;
        QString lcCtype; // after the choice; "<none>" when the line is gone
        bool warned;
    };
    // Firebird 2.5 and 3.0 turn NONE into WIN1252, while 2.1 loses the line. InterBase 9.0 loses
    // it too despite the higher number, so the server type counts as well as the version. An
    // unknown server keeps NONE but still warns.
    const Case cases[] = {
        {stFirebird, 3, 0, "WI-V3.0.11", "WIN1252", false},
        {stFirebird, 2, 5, "WI-V2.5.9", "WIN1252", false},
        {stFirebird, 2, 1, "WI-V2.1.7", "<none>", true},
        {stInterBase, 9, 0, "WI-V9.0", "<none>", true},
        {stUnknown, 0, 0, "undefined", "NONE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        // A new capture for each case keeps a warning from one case out of the next.
        TraceCapture trace(tlWarning);
        TStringList params;
        params.Add("user_name=SYSDBA");
        params.Add("lc_ctype=NONE");
        ChooseClientCharset(&params, c.type, c.major, c.minor, c.version);
        const int index = params.IndexOfName("lc_ctype");
        // The index tells a removed line from one whose value is the text NONE.
        EXPECT_EQ(index < 0 ? QStringLiteral("<none>") : params.ValueFromIndex(index), c.lcCtype);
        EXPECT_EQ(trace.Text().contains("TVexDB.Create: quitar lc_ctype!"), c.warned);
    }
}

TEST_F(VexDBTest, OpensAndClosesWithItsDefaultQueries) {
    auto vex = OpenVexDB(*db_);
    ASSERT_TRUE(vex->IsConnected());
    TVexQuery* ro = vex->DefaultROQuery();
    ro->SQL()->SetText("select CURRENT_CONNECTION from RDB$DATABASE");
    ro->Open();
    EXPECT_EQ(vex->ConnectionID(), ro->Fields()[0]->AsLargeInt());
    ro->Close();
    // The default read-only query itself takes one slot of the pool.
    EXPECT_EQ(vex->ROQueryCount(), 1);
    {
        TraceCapture trace(tlTrace);
        // Asking for the default read-write query is what starts its transaction. The insert below
        // is left uncommitted on purpose, so that closing has something to roll back.
        TVexQuery* rw = vex->DefaultRWQuery();
        EXPECT_TRUE(vex->RWTransaction()->InTransaction());
        EXPECT_TRUE(trace.Text().contains("Start RWTransaction"));
        rw->SQL()->SetText("insert into Z_CONTROL_VERSION (NOMBRE) values ('9999_perdido.sql')");
        rw->ExecSQL();
    }
    TStringList* users = vex->DBConnectedUsers();
    EXPECT_GE(users->Count(), 1);
    // Read before closing, to compare with the values read after the connection is opened again.
    const int revision = vex->DatabaseRevision();
    const QString company = vex->EmpNombre();
    {
        TraceCapture trace(tlWarning);
        // Makes sure a transaction is open, since the warning checked below depends on CloseDB
        // finding one.
        if (!vex->RWTransaction()->InTransaction())
            vex->DefaultRWQuery();
        vex->CloseDB();
        EXPECT_TRUE(trace.Text().contains(
            "Rollback of RWTransaction. Probably you are using AUTOCOMMIT OFF and has forgotten "
            "to put a COMMIT at the end."));
    }
    EXPECT_EQ(db_->Scalar("select count(*) from Z_CONTROL_VERSION where NOMBRE starting '9999'"),
              "0");
    EXPECT_EQ(vex->ConnectionID(), -1);
    EXPECT_FALSE(vex->IsConnected());
    // The list obtained earlier is still valid after closing, but it has been emptied.
    EXPECT_EQ(users->Count(), 0);
    // False means the connection was found closed, but the call also opens it again: the next
    // lines see a positive ID, and a second check returns true.
    EXPECT_FALSE(vex->CheckConnection());
    EXPECT_GT(vex->ConnectionID(), 0);
    EXPECT_EQ(vex->DatabaseRevision(), revision);
    EXPECT_EQ(vex->EmpNombre(), company);
    EXPECT_TRUE(vex->CheckConnection());
}

TEST_F(VexDBTest, PoolsHandOutReuseAndRefuseQueries) {
    auto vex = OpenVexDB(*db_);
    // Slot 0 holds the default query, so the first one handed out goes to slot 1 and the count
    // becomes 2. Freeing it keeps the slot, and the next request takes slot 1 again instead of
    // growing the pool.
    TVexQuery* first = vex->GetFreeROQuery();
    EXPECT_EQ(vex->ROQueryCount(), 2);
    EXPECT_EQ(vex->GetROQuery(1), first);
    EXPECT_EQ(first->VexDB(), vex.get());
    vex->FreeROQuery(first);
    EXPECT_EQ(vex->ROQueryCount(), 2);
    TVexQuery* again = vex->GetFreeROQuery();
    EXPECT_EQ(vex->ROQueryCount(), 2);
    EXPECT_EQ(vex->GetROQuery(1), again);

    const QString fkError = "FreeROQuery: The query seems not to belong to the array";
    // Uses the same connection but was not handed out by a pool, so the freeing methods must
    // refuse it. Declared after vex, it is destroyed before the connection object.
    TVexQuery stranger(vex.get());
    // The read-only pool has slots 0 and 1 here. Setting slot 0 is refused because it belongs to
    // the default query, and 3 is out of range. Index 2, one past the last slot, passes the range
    // check and is then refused for its null query.
    const std::pair<std::function<void()>, QString> errors[] = {
        {[&] { vex->GetROQuery(-1); }, "Index out of bounds in TVexDB.GetROQuery"},
        {[&] { vex->GetROQuery(3); }, "Index out of bounds in TVexDB.GetROQuery"},
        {[&] { vex->GetRWQuery(2); }, "Index out of bounds in TVexDB.GetRWQuery"},
        {[&] { vex->SetROQuery(0, again); }, "Index out of bounds in TVexDB.SetROQuery"},
        {[&] { vex->SetROQuery(3, again); }, "Index out of bounds in TVexDB.SetROQuery"},
        {[&] { vex->SetROQuery(2, nullptr); }, "Cannot add an empty query"},
        {[&] { vex->FreeROQuery(&stranger); }, fkError},
        {[&] { vex->FreeRWQueryTr(&stranger); },
         "FreeRWQueryTr: The query seems not to belong to the array"},
        {[&] { vex->FreeROQueryTr(&stranger); },
         "FreeROQueryTr: The query seems not to belong to the array"},
        {[&] { vex->DefaultROQuery()->Free(); },
         "You are not allowed to free the default ro query"},
        {[&] { vex->DefaultRWQuery()->Free(); },
         "You are not allowed to free the default rw query"},
        {[&] {
             TIBTransaction* none = nullptr;
             TVexQueryObj obj(nullptr, none, false);
         },
         "TVexQueryObj.Create: aCon not assigned"},
    };
    for (const auto& [call, message] : errors)
        EXPECT_EQ(ErrorOf(call), message);
    // None of the refused calls has added or removed a slot.
    EXPECT_EQ(vex->ROQueryCount(), 2);
    vex->CloseDB();
}

TEST_F(VexDBTest, QueryDestroyedOutsideTheCheckedPathOnlyEmptiesItsSlot) {
    auto vex = OpenVexDB(*db_);
    // A plain delete goes around Free, which refuses the default query. The slot must not keep a
    // dangling pointer: the next request reports an error instead of returning the deleted object.
    delete vex->DefaultROQuery();
    EXPECT_EQ(ErrorOf([&] { vex->DefaultROQuery(); }), "Internal error");
    vex->OpenDB(); // puts a new default query in place
    EXPECT_NE(vex->DefaultROQuery(), nullptr);
}

TEST_F(VexDBTest, QueriesWithTheirOwnTransactionCommitOnlyWhatTheyStarted) {
    auto vex = OpenVexDB(*db_);
    TIBTransaction* transaction = nullptr;
    // The argument is in and out: passed as null, it comes back pointing to a new transaction that
    // is already started. Freeing the query then commits it, so the inserted row can be read from
    // outside.
    TIBQuery* query = vex->GetRWQueryTr(transaction);
    ASSERT_NE(transaction, nullptr);
    EXPECT_TRUE(transaction->InTransaction());
    query->SQL()->SetText("insert into Z_CONTROL_VERSION (NOMBRE) values ('0050_propio.sql')");
    query->ExecSQL();
    {
        TraceCapture trace(tlTrace);
        vex->FreeRWQueryTr(query);
        EXPECT_TRUE(trace.Text().contains("Commit RWTransaction"));
    }
    EXPECT_EQ(
        db_->Scalar("select count(*) from Z_CONTROL_VERSION where NOMBRE = '0050_propio.sql'"),
        "1");

    TIBTransaction* given = vex->RWTransaction();
    vex->DefaultRWQuery(); // starts it
    // This transaction was already active when it was passed in, so freeing the query leaves it
    // open. The row still counts as 1 outside because the delete is not committed, and the
    // rollback at the end keeps it.
    TIBQuery* borrowed = vex->GetRWQueryTr(given);
    EXPECT_EQ(given, vex->RWTransaction());
    borrowed->SQL()->SetText("delete from Z_CONTROL_VERSION where NOMBRE = '0050_propio.sql'");
    borrowed->ExecSQL();
    vex->FreeRWQueryTr(borrowed);
    EXPECT_TRUE(vex->RWTransaction()->InTransaction());
    EXPECT_EQ(
        db_->Scalar("select count(*) from Z_CONTROL_VERSION where NOMBRE = '0050_propio.sql'"),
        "1");
    vex->RWTransaction()->Rollback();
}

TEST_F(VexDBTest, ReadsTheCachedFacts) {
    auto vex = OpenVexDB(*db_);
    EXPECT_EQ(vex->DatabaseRevision(), 123);
    EXPECT_EQ(vex->InstalationName(), "INST01");
    EXPECT_EQ(vex->InstalationGroup(), "GRP01");
    EXPECT_EQ(vex->EmpNombre(), "Cañas y Tapas de Málaga, S.L.");
    EXPECT_EQ(vex->EmpNombreCorto(), "Cañas");
    EXPECT_EQ(vex->GrantStrategy(), 2);
    // Several spellings lead to the same four facts: installation name, installation group,
    // company name and short company name.
    const std::pair<QString, QString> aliases[] = {
        {"CLAVE_INST", "INST01"},
        {"CLAVE_INSTAL", "INST01"},
        {"CLAVE_INSTALACION", "INST01"},
        {"CLAVE_INST_GRUPO", "GRP01"},
        {"CLAVE_INSTAL_GRUPO", "GRP01"},
        {"CLAVE_INSTALACION_GRUPO", "GRP01"},
        {"CLAVE_GRUPO", "GRP01"},
        {"NOMBRE_EMPRESA", "Cañas y Tapas de Málaga, S.L."},
        {"NOMBRE_EMP", "Cañas y Tapas de Málaga, S.L."},
        {"NOM_EMPRESA", "Cañas y Tapas de Málaga, S.L."},
        {"NOM_EMP", "Cañas y Tapas de Málaga, S.L."},
        {"NOMBRE_EMPRESA_CORTO", "Cañas"},
        {"NOMBRE_EMP_CORTO", "Cañas"},
        {"NOM_EMPRESA_CORTO", "Cañas"},
        {"NOM_EMP_CORTO", "Cañas"},
    };
    QVariant value;
    for (const auto& [alias, expected] : aliases) {
        vex->GetEmpresaValue(alias, value);
        EXPECT_EQ(VarToStr(value), expected) << alias.toStdString();
    }
    // Aliases are matched by case. The variable still holds the short name from the last pass of
    // the loop, so an empty result also shows that an unknown alias clears it.
    vex->GetEmpresaValue("nombre_empresa", value);
    EXPECT_TRUE(VarIsEmpty(value));
    EXPECT_TRUE(vex->DBIsSyncClient());
    EXPECT_FALSE(vex->DBIsSyncServer());
    EXPECT_TRUE(vex->DBIsTPV());
    EXPECT_EQ(vex->DBType(), stFirebird);
    EXPECT_EQ(vex->DBMayorVer(), 3);
    EXPECT_EQ(vex->DBSize() % 8192, 0);
    EXPECT_GT(vex->DBSize(), 0);
    EXPECT_EQ(vex->DBForcedWrites(),
              db_->Scalar("select MON$FORCED_WRITES from MON$DATABASE") == "1");
}

TEST_F(VexDBTest, MissingCatalogueTablesGiveTheDocumentedDefaults) {
    // A private database, because dropping tables in the shared one would break the other tests.
    TestDatabase bare({QStringLiteral("framework.sql")});
    bare.Isql("drop table TPV_DATOS_EMPRESA; delete from EMPRESA; commit;");
    auto empty = OpenVexDB(bare);
    // The revision, names and grant strategy fall back to default values, while the three
    // yes-or-no questions below raise an error, so a caller cannot take a missing answer for
    // false.
    EXPECT_EQ(empty->DatabaseRevision(), -1);
    EXPECT_EQ(empty->EmpNombre(), "");
    EXPECT_EQ(empty->GrantStrategy(), 0);
    EXPECT_EQ(ErrorOf([&] { empty->DBIsSyncClient(); }),
              "No se puede averiguar si se trata de una instalación de cliente de sincronización.");
    EXPECT_EQ(
        ErrorOf([&] { empty->DBIsSyncServer(); }),
        "No se puede averiguar si se trata de una instalación de servidor de sincronización.");
    EXPECT_EQ(ErrorOf([&] { empty->DBIsTPV(); }),
              "No se puede averiguar si se trata de una instalación de TPV.");
    // Closes the connection before the tables are dropped, as Firebird can refuse to drop a table
    // that is in use.
    empty.reset();
    bare.Isql("drop table Z_CONTROL_VERSION; drop table Z_DATABASE; commit;");
    // A missing revision has two codes: -1 while both tables exist, and -2 once they are gone.
    EXPECT_EQ(OpenVexDB(bare)->DatabaseRevision(), -2);
}

TEST_F(VexDBTest, TranslatesForeignKeyViolations) {
    TestDatabase fk({QStringLiteral("vexdb_fk_test.sql")});
    auto vex = OpenVexDB(fk);
    // Provokes a violation through the given column and returns the raw server message. The
    // rollback ends the failed transaction, so the next call starts with a new one.
    auto violation = [&](const QString& column) {
        TVexQuery* rw = vex->DefaultRWQuery();
        rw->SQL()->SetText("insert into CLIENTES (CODIGO, " + column + ") values (1, 'XX')");
        const QString error = ErrorOf([&] { rw->ExecSQL(); });
        vex->RWTransaction()->Rollback();
        return error;
    };
    // Opened beforehand so that the check further down can tell whether translating a message
    // ended a transaction the caller was using.
    vex->DefaultROQuery(); // an active read-only transaction stays active
    QString message;
    vex->TranslateFKViolation(violation("PAIS"), message);
    EXPECT_EQ(message, "No existe el código en la tabla 'Países'");
    vex->TranslateFKViolation(violation("BANCO"), message);
    EXPECT_EQ(message, "No existe el código en la tabla 'BANCOS'");
    EXPECT_TRUE(vex->ROTransaction()->InTransaction());
    // A message that is not about a foreign key comes back unchanged.
    vex->TranslateFKViolation("lock conflict on no wait transaction", message);
    EXPECT_EQ(message, "lock conflict on no wait transaction");
}

TEST_F(VexDBTest, ReadsTheSchemaListsOpeningAClosedDatabase) {
    // Starts closed: a list request opens the database for its own reading and closes it again, so
    // the connection state is the same before and after.
    auto vex = OpenVexDB(*db_, false);
    TraceCapture trace(tlInfo);
    TStringList* tables = vex->TableList();
    EXPECT_FALSE(vex->IsConnected());
    // The full list is the four partial lists joined, with the system tables at the front.
    EXPECT_EQ(tables->Count(), vex->SysTableList()->Count() + vex->UserTableList()->Count() +
                                   vex->SysViewList()->Count() + vex->UserViewList()->Count());
    EXPECT_EQ(tables->Strings(0), vex->SysTableList()->Strings(0));
    EXPECT_GE(tables->IndexOf("z_control_version"), 0);
    EXPECT_GE(vex->ProcedureList()->IndexOf("z_set_conexion"), 0);
    EXPECT_GE(vex->ConstraintList()->Count(), 1);
    // The two results are not used; the calls are there for the trace lines checked below.
    vex->TriggerList();
    vex->IndexList();
    EXPECT_FALSE(vex->IsConnected());
    const QString text = trace.Text();
    for (const char* line :
         {" tablas (incluido las del sistema) en la base de datos.",
          " procedimientos en la base de datos.", " triggeres en la base de datos.",
          " indices en la base de datos.", " constraints en la base de datos."})
        EXPECT_TRUE(text.contains(line)) << line;
}

TEST_F(VexDBTest, DescribesAPreparedAndAnOpenQuery) {
    auto vex = OpenVexDB(*db_);
    TVexQuery* query = vex->GetFreeROQuery();
    query->SQL()->SetText("select NOMBRE from EMPRESA where CODIGO = :A or CODIGO = :B");
    // After Prepare the parameters can be set and described although no row has been read. The
    // Fields part, with the current row's values, appears once the query is open, between the
    // parameters and the SQL text.
    query->Prepare();
    query->ParamByName("A")->SetAsInteger(1);
    query->ParamByName("B")->SetAsInteger(2);
    EXPECT_EQ(query->Description(), "Parameters:\r\n  A=1\r\n  B=2\r\n" + query->SQL()->Text());
    query->Open();
    EXPECT_EQ(query->Description(), "Parameters:\r\n  A=1\r\n  B=2\r\nFields:\r\n"
                                    "  NOMBRE=Cañas y Tapas de Málaga, S.L.\r\n" +
                                        query->SQL()->Text());
    query->Close();
}

TEST_F(VexDBTest, ReconnectCarriesTheConnectionRowOver) {
    // The second pass drops three columns, to show that the copy works on a table that lacks them.
    // Each pass has its own database, as both alter the schema.
    for (const bool optionalColumns : {true, false}) {
        SCOPED_TRACE(optionalColumns);
        TestDatabase db({QStringLiteral("framework.sql")});
        // The trigger gives a new connection its own row, which Reconnect can then fill. The
        // terminator is changed for a while because the trigger body contains semicolons.
        db.Isql("set term ^ ; create trigger TPV_CONEXION_NUEVA on connect as begin "
                "insert into TPV_DATOS_CONEXION (ID_CONEXION) values (CURRENT_CONNECTION); "
                "end ^ set term ; ^ commit;");
        if (!optionalColumns)
            db.Isql("alter table TPV_DATOS_CONEXION drop FECHA_AGENDA_MAX, drop COD_CALENDARIO, "
                    "drop COD_DEPARTAMENTO; commit;");
        // Opened after the trigger exists, otherwise this connection would have no row to update.
        auto vex = OpenVexDB(db);
        const qint64 before = vex->ConnectionID();
        TVexQuery* rw = vex->DefaultRWQuery();
        rw->SQL()->SetText(QString("update TPV_DATOS_CONEXION set COD_EMPLEADO = 'E1', "
                                   "SIMULACION = 3") +
                           (optionalColumns ? ", COD_CALENDARIO = 'CAL'" : "") +
                           " where ID_CONEXION = CURRENT_CONNECTION");
        rw->ExecSQL();
        // Committed first, so the values are stored before the old connection goes away.
        vex->RWTransaction()->Commit();
        vex->Reconnect();
        const qint64 after = vex->ConnectionID();
        EXPECT_NE(after, before);
        // Looks up the row by the new ID, since values left under the old one would not show that
        // they were carried over.
        const QString row =
            " from TPV_DATOS_CONEXION where ID_CONEXION = " + QString::number(after);
        EXPECT_EQ(db.Scalar("select COD_EMPLEADO" + row), "E1");
        EXPECT_EQ(db.Scalar("select SIMULACION" + row), "3");
        // A column that was not set stays null and is not turned into an empty text or a zero.
        EXPECT_EQ(db.Scalar("select ID_TERMINAL" + row), "<null>");
        if (optionalColumns) {
            EXPECT_EQ(db.Scalar("select COD_CALENDARIO" + row), "CAL");
        }
    }
}
