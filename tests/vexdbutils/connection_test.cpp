/*
 * Covers the route from a database name to a working connection: splitting the name, choosing
 * connection and transaction parameters, creating and freeing the components, and probing server
 * and client. The first part checks pure functions with tables of literals. The rest runs on the
 * embedded engine, where CreateDBComponents fills in whichever of database, transaction and query
 * the caller left null. Much of it is about ownership: the call must free what it made when it
 * fails, and leave the caller's objects as they were.
 */
#include "data/vexdbutils/connection.h"

#include "data/vexdbutils/administration.h"
#include "data/vexdbutils/serverprobes.h"
#include "fbaccess/IB.h"
#include "fbaccess/IBClient.h"
#include "fbaccess/IBQuery.h"
#include "fbaccess/IBServices.h"
#include "platform/dataset/TFields.h"
#include "tests/base/utils_support.h"
#include "tests/support/errors.h"
#include "tests/vexdbutils/dbutilstest.h"

#include <QPointer>

namespace {

// --- Pure choices --------------------------------------------------------------------

struct SplitCase {
    // Both the input and the label printed when the case fails.
    const char* name;
    const char* host;
    const char* service;
    const char* folder;
    const char* fileName;
    const char* path;
    // The expected return value: true when the name gives no host.
    bool local;
};

// Without this, GoogleTest would print the raw bytes of the struct, which here are mostly pointers
// and tell the reader nothing.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitDatabaseNameCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDatabaseNameCases, GivesEveryPart) {
    const SplitCase& c = GetParam();
    QString host, service, folder, fileName, path;
    // The five parts are output arguments and have to be filled even when the name lacks them,
    // since the defaults are checked as well.
    EXPECT_EQ(SplitDatabaseName(QString::fromUtf8(c.name), host, service, folder, fileName, path),
              c.local);
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(service, c.service);
    EXPECT_EQ(folder, c.folder);
    EXPECT_EQ(fileName, c.fileName);
    EXPECT_EQ(path, c.path);
}

// A single letter before the colon is a drive, not a host, so C:\db\a.fdb is local while
// srv:C:\db\a.fdb splits at its first colon. The service follows a slash after the host and
// defaults to gds_db. A bare a.fdb gets the folder "." but its path stays a.fdb.
INSTANTIATE_TEST_SUITE_P(
    Names, SplitDatabaseNameCases,
    ::testing::Values(
        SplitCase{"srv:C:\\db\\a.fdb", "srv", "gds_db", "C:\\db", "a.fdb", "C:\\db\\a.fdb", false},
        SplitCase{"srv/3051:/data/a.fdb", "srv", "3051", "/data", "a.fdb", "/data/a.fdb", false},
        SplitCase{"C:\\db\\a.fdb", "localhost", "gds_db", "C:\\db", "a.fdb", "C:\\db\\a.fdb", true},
        SplitCase{"a.fdb", "localhost", "gds_db", ".", "a.fdb", "a.fdb", true},
        SplitCase{"/data/a.fdb", "localhost", "gds_db", "/data", "a.fdb", "/data/a.fdb", true},
        SplitCase{"srv:/data/a.fdb", "srv", "gds_db", "/data", "a.fdb", "/data/a.fdb", false}));

TEST(DBConnectionString, KeepsALocalNameBareOnlyForAnEmbeddedClient) {
    // The flag matters for local names alone. Without an embedded client they are given localhost
    // and the default service; a name with a host comes out as host/service:path either way.
    EXPECT_EQ(DBConnectionString("C:\\db\\a.fdb", false), "localhost/gds_db:C:\\db\\a.fdb");
    EXPECT_EQ(DBConnectionString("C:\\db\\a.fdb", true), "C:\\db\\a.fdb");
    EXPECT_EQ(DBConnectionString("/data/a.fdb", true), "/data/a.fdb");
    EXPECT_EQ(DBConnectionString("/data/a.fdb", false), "localhost/gds_db:/data/a.fdb");
    EXPECT_EQ(DBConnectionString("srv:/data/a.fdb", true), "srv/gds_db:/data/a.fdb");
    EXPECT_EQ(DBConnectionString("srv/3051:/data/a.fdb", false), "srv/3051:/data/a.fdb");
}

TEST(DBConnectionParams, RoleOnlyWhenGivenAndCharacterSetFromFirebird25) {
    const QStringList base{"user_name=SYSDBA", "password=pw"};
    // The minor version counts only within major version 2: 2.1 is too old and 2.5 is enough, but
    // 3.0 qualifies although its minor version is 0. InterBase 7.5 gets no character set, however
    // high its number. The role, when given, goes before the character set, and the order matters
    // as lists are compared.
    EXPECT_EQ(DBConnectionParams("SYSDBA", "pw", "", stFirebird, 2, 1), base);
    EXPECT_EQ(DBConnectionParams("SYSDBA", "pw", "", stFirebird, 2, 5),
              base + QStringList({"lc_ctype=WIN1252"}));
    EXPECT_EQ(DBConnectionParams("SYSDBA", "pw", "VENTAS", stFirebird, 3, 0),
              base + QStringList({"sql_role_name=VENTAS", "lc_ctype=WIN1252"}));
    EXPECT_EQ(DBConnectionParams("SYSDBA", "pw", "", stInterBase, 7, 5), base);
    EXPECT_EQ(DBConnectionParams("SYSDBA", "pw", "", stUnknown, 3, 0), base);
}

TEST(DBTransactionParams, ReadOnlySnapshotAndReadWriteReadCommitted) {
    // The first argument asks for write access and removes "read"; the second chooses a snapshot,
    // "concurrency", over read committed.
    EXPECT_EQ(DBTransactionParams(false, true), QStringList({"read", "nowait", "concurrency"}));
    EXPECT_EQ(DBTransactionParams(true, false),
              QStringList({"nowait", "rec_version", "read_committed"}));
    EXPECT_EQ(DBTransactionParams(false, false),
              QStringList({"read", "nowait", "rec_version", "read_committed"}));
}

struct VersionCase {
    const char* version;
    const char* system;
    int major;
    int minor;
};

// Names a failing case by its version text in place of the raw bytes of the struct.
void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.version;
}

class ParseServerVersionCases : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ParseServerVersionCases, ReadsPlatformMajorAndMinor) {
    const VersionCase& c = GetParam();
    const TServerVersionParts parts = ParseServerVersion(QString::fromLatin1(c.version));
    EXPECT_EQ(parts.SystemName, c.system);
    EXPECT_EQ(parts.Major, c.major);
    EXPECT_EQ(parts.Minor, c.minor);
}

// Parts after the minor version are ignored, so 2.5.9.27139 gives 2 and 5. Known platform prefixes
// become a name, and another one, such as UX, is passed on as it is. Without a prefix nothing is
// read, and V3.0 gives an empty name and two zeros.
INSTANTIATE_TEST_SUITE_P(Versions, ParseServerVersionCases,
                         ::testing::Values(VersionCase{"WI-V2.5.9.27139", "Windows", 2, 5},
                                           VersionCase{"V3.0", "", 0, 0},
                                           VersionCase{"LI-V3.0.11.33637", "Linux", 3, 0},
                                           VersionCase{"UX-V4.0", "UX", 4, 0},
                                           // What was read before the bad part stays.
                                           VersionCase{"LI-V3.x.1", "Linux", 3, 0},
                                           VersionCase{"LI-Vx.5", "Linux", 0, 0}));

TEST(ServerTypeFromImplementation, InterBaseFirebirdOrUnknown) {
    // The texts carry more than the product name, so the match cannot be on the whole string; a
    // text with neither product gives stUnknown.
    EXPECT_EQ(ServerTypeFromImplementation("Firebird/Linux/AMD/Intel/x64"), stFirebird);
    EXPECT_EQ(ServerTypeFromImplementation("InterBase/Windows"), stInterBase);
    EXPECT_EQ(ServerTypeFromImplementation("Other"), stUnknown);
}

// --- On the embedded engine ----------------------------------------------------------

class CreateDBComponentsTest : public DbUtilsTest {
protected:
    // Reads the tag stored for the connection the query runs on, since CURRENT_CONNECTION is
    // evaluated by the server for that attachment. The marker "<no row>" keeps a missing row apart
    // from a row with an empty tag. The query's SQL is replaced, and the query is closed again
    // before returning.
    QString TagOfConnection(TIBQuery* query) const {
        query->SQL()->SetText(
            "select COD_APLICACION from Z_CONEXION where ID_CONEXION = CURRENT_CONNECTION");
        query->Open();
        const QString tag =
            query->Eof() ? QStringLiteral("<no row>") : query->Fields()[0]->AsString();
        query->Close();
        return tag;
    }
};

TEST_F(CreateDBComponentsTest, CreatesConnectsAndStartsWhatIsMissing) {
    TraceCapture trace;
    DBComponentsScope scope;
    // Returns false because the call had to connect; with a database that is already connected it
    // returns true, as a later test shows. The three flags ask for a started, read-only snapshot
    // transaction, so its parameters equal those of DBTransactionParams(false, true).
    EXPECT_FALSE(CreateDBComponents(testDb.Path(), "SYSDBA", "", "masterkey", scope.Database,
                                    scope.Transaction, scope.Query, true, false, true));
    ASSERT_TRUE(scope.Database && scope.Transaction && scope.Query);
    EXPECT_TRUE(scope.Database->Connected());
    // The bare path is kept because the client is embedded and the name is local.
    EXPECT_EQ(scope.Database->DatabaseName(), testDb.Path());
    EXPECT_EQ(scope.Database->Params()->Values("lc_ctype"), "WIN1252");
    EXPECT_FALSE(scope.Database->LoginPrompt);
    EXPECT_EQ(scope.Database->DefaultTransaction(), scope.Transaction);
    EXPECT_TRUE(scope.Transaction->InTransaction());
    EXPECT_EQ(scope.Transaction->Params()->Text(), "read\r\nnowait\r\nconcurrency\r\n");
    EXPECT_EQ(scope.Query->Database(), scope.Database);
    EXPECT_EQ(scope.Query->Transaction(), scope.Transaction);
    EXPECT_TRUE(trace.Messages().contains("CreateDBComponents new.DB(" + testDb.Path() + ")"));
    EXPECT_EQ(TagOfConnection(scope.Query), "<no row>"); // no tag, no procedure run
}

TEST_F(CreateDBComponentsTest, LeavesTheTransactionIdleWithoutStart) {
    DBComponentsScope scope;
    EXPECT_FALSE(CreateDBComponents(testDb.Path(), "SYSDBA", "", "masterkey", scope.Database,
                                    scope.Transaction, scope.Query, false, true, false));
    // The database is connected even so: the first flag governs the transaction alone.
    EXPECT_TRUE(scope.Database->Connected());
    EXPECT_FALSE(scope.Transaction->InTransaction());
}

TEST_F(CreateDBComponentsTest, ATagIsRecordedForTheConnectionItMade) {
    DBComponentsScope scope;
    CreateDBComponents(testDb.Path(), "SYSDBA", "", "masterkey", scope.Database, scope.Transaction,
                       scope.Query, true, false, false, "FACTURAS");
    // Read over the same connection, so the row found belongs to the attachment that the call has
    // just made.
    EXPECT_EQ(TagOfConnection(scope.Query), "FACTURAS");
}

TEST_F(CreateDBComponentsTest, AProcedureThatCannotTakeTheTagFailsTheCallAndFreesAll) {
    // SET TERM changes the statement terminator, so that the semicolons inside the procedure body
    // do not end the statement early. The replaced procedure takes other parameters than the call
    // passes.
    testDb.Isql("SET TERM ^ ;\n"
                "ALTER PROCEDURE Z_SET_CONEXION (A VARCHAR(30), B INTEGER, C INTEGER, "
                "D INTEGER, E INTEGER) RETURNS (ID_CONEXION BIGINT) AS BEGIN ID_CONEXION = 0; "
                "END^\nSET TERM ; ^\nCOMMIT;\n");
    // Plain pointers will do here, since the failing call has to free what it made and set all
    // three back to null.
    TIBDatabase* database = nullptr;
    TIBTransaction* transaction = nullptr;
    TIBQuery* query = nullptr;
    EXPECT_EQ(ErrorOf([&] {
                  CreateDBComponents(testDb.Path(), "SYSDBA", "", "masterkey", database,
                                     transaction, query, true, false, false, "FACTURAS");
              }),
              "Número de parámetros de entrada está mal");
    EXPECT_TRUE(!database && !transaction && !query);
}

TEST_F(CreateDBComponentsTest, AGivenConnectedDatabaseOnlyGetsAQuery) {
    auto db = NewDatabase();
    db->Open();
    TIBTransaction* tr = db->DefaultTransaction();
    // Started by the caller beforehand, so the call, although asked to start, has to accept a
    // transaction that is already active.
    tr->StartTransaction();
    TIBDatabase* database = db.get();
    TIBTransaction* transaction = tr;
    TIBQuery* query = nullptr;
    // The file name, user and password are nonsense on purpose: with a connected database they
    // must not be used.
    EXPECT_TRUE(CreateDBComponents("ignored.fdb", "X", "", "Y", database, transaction, query, true,
                                   false, false, "FACTURAS"));
    EXPECT_EQ(database, db.get());
    EXPECT_EQ(transaction, tr);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->Transaction(), tr);
    EXPECT_EQ(TagOfConnection(query), "<no row>"); // nothing was connected here
    // Only the query was made by the call, so it alone is freed here. The database and its
    // transaction still belong to the holder returned by NewDatabase, and the transaction must
    // survive.
    FreeDBComponent(query);
    EXPECT_TRUE(tr->InTransaction());
}

TEST_F(CreateDBComponentsTest, AGivenQueryKeepsItsLinksAndGetsMissingOnes) {
    auto db = NewDatabase();
    TIBDatabase* database = db.get();
    TIBTransaction* transaction = db->DefaultTransaction();
    // A query on the stack, without links at first. The call must use it and not replace it, and
    // must link it to the given database and transaction.
    TIBQuery own;
    TIBQuery* query = &own;
    CreateDBComponents("", "", "", "", database, transaction, query, false, false, false);
    EXPECT_EQ(query, &own);
    EXPECT_EQ(own.Database(), db.get());
    EXPECT_EQ(own.Transaction(), db->DefaultTransaction());
}

// Builds the test database from a script of its own choice, which leaves out the procedure that
// records tags.
class WithoutProcedure : public DbUtilsTest {
protected:
    WithoutProcedure() : DbUtilsTest({QStringLiteral("fbaccess_test.sql")}) {}
};

TEST_F(WithoutProcedure, ATagOnADatabaseWithoutTheProcedureIsIgnored) {
    DBComponentsScope scope;
    EXPECT_NO_THROW(CreateDBComponents(testDb.Path(), "SYSDBA", "", "masterkey", scope.Database,
                                       scope.Transaction, scope.Query, true, true, false,
                                       "FACTURAS"));
    EXPECT_TRUE(scope.Database->Connected());
    // Checks the premise: if the script did define the procedure, the call above would succeed
    // without showing anything. A missing procedure is tolerated, whereas one that rejects the
    // call is an error, as tested above.
    EXPECT_FALSE(ProcedureExists(scope.Database, "Z_SET_CONEXION"));
}

TEST_F(CreateDBComponentsTest, AFailureFreesWhatItMadeAndLeavesTheCallersObjects) {
    // The caller's transaction lives on the stack, so a call that freed it while cleaning up would
    // break the test.
    TIBTransaction callers;
    callers.Params()->Add("concurrency");
    TIBDatabase* database = nullptr;
    TIBTransaction* transaction = &callers;
    TIBQuery* query = nullptr;
    const QString missing = testDb.Path() + ".missing";
    EXPECT_THROW(CreateDBComponents(missing, "SYSDBA", "", "masterkey", database, transaction,
                                    query, true, true, false),
                 EIBError);
    EXPECT_EQ(database, nullptr);
    EXPECT_EQ(query, nullptr);
    EXPECT_EQ(transaction, &callers);
    EXPECT_EQ(callers.Params()->Text(), "concurrency\r\n");
    // The link to the database made by the call has to be undone, because that database is freed
    // and the transaction would keep pointing at it.
    EXPECT_EQ(callers.DefaultDatabase(), nullptr);

    // The same failure with no transaction given: now the call makes one itself, so it has to free
    // it and reset the pointer.
    transaction = nullptr;
    EXPECT_THROW(CreateDBComponents(missing, "SYSDBA", "", "masterkey", database, transaction,
                                    query, true, true, false),
                 EIBError);
    EXPECT_EQ(database, nullptr);
    EXPECT_EQ(transaction, nullptr);
    EXPECT_EQ(query, nullptr);
}

TEST_F(CreateDBComponentsTest, FreeDBComponentClosesFreesAndNullsEachKind) {
    DBComponentsScope scope;
    CreateDBComponents(testDb.Path(), "SYSDBA", "", "masterkey", scope.Database, scope.Transaction,
                       scope.Query, true, true, false);
    // The query is left open and its database connected, so each object is freed while still in
    // use.
    scope.Query->SQL()->SetText("select 1 from RDB$DATABASE");
    scope.Query->Open();
    // A QPointer turns null when its object is destroyed. The variables in the scope show that the
    // pointers were reset, and these show that the objects are really gone.
    QPointer<TIBQuery> query = scope.Query;
    QPointer<TIBTransaction> transaction = scope.Transaction;
    QPointer<TIBDatabase> database = scope.Database;
    // Freed from the dependent object to the one it depends on: the query uses the transaction,
    // and both use the database.
    FreeDBComponent(scope.Query);
    FreeDBComponent(scope.Transaction);
    FreeDBComponent(scope.Database);
    EXPECT_TRUE(!scope.Query && !scope.Transaction && !scope.Database);
    EXPECT_TRUE(!query && !transaction && !database);

    // A service is also activated first, so that it is freed while attached.
    auto* service = new TIBServerProperties();
    service->LoginPrompt = false;
    service->Params()->AddStrings(TestDatabase::ConnectParams());
    service->SetActive(true);
    FreeDBComponent(service);
    EXPECT_EQ(service, nullptr);

    auto* other = new QObject();
    FreeDBComponent(other);
    EXPECT_EQ(other, nullptr);
    // A null pointer is accepted and stays null, so callers need not test for it first.
    TIBQuery* none = nullptr;
    FreeDBComponent(none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(CreateDBComponentsTest, ProcedureExistsComparesAsTheCatalogueStores) {
    // Sets up a procedure that exists only inside a package and one whose quoted name keeps its
    // mixed case.
    testDb.Isql("SET TERM ^ ;\n"
                "CREATE PACKAGE PKG_SOLO AS BEGIN PROCEDURE SOLO_EN_PAQUETE; END^\n"
                "CREATE PACKAGE BODY PKG_SOLO AS BEGIN PROCEDURE SOLO_EN_PAQUETE AS BEGIN END "
                "END^\n"
                "CREATE PROCEDURE \"Mixto\" AS BEGIN END^\n"
                "SET TERM ; ^\nCOMMIT;\n");
    auto db = NewDatabase();
    db->Open();
    // An unquoted name is folded to upper case, as the engine stores it: z_set_conexion is found,
    // but Mixto becomes MIXTO and is not. In double quotes the name is compared as written. A
    // packaged procedure does not count, since it cannot be called by its bare name.
    EXPECT_TRUE(ProcedureExists(db.get(), "z_set_conexion"));
    EXPECT_TRUE(ProcedureExists(db.get(), "\"Mixto\""));
    EXPECT_FALSE(ProcedureExists(db.get(), "Mixto"));
    EXPECT_FALSE(ProcedureExists(db.get(), "SOLO_EN_PAQUETE"));
    // The default transaction was idle before: the probe leaves it idle.
    EXPECT_FALSE(db->DefaultTransaction()->InTransaction());
    // With a transaction already active, the probe must neither end it nor fail because of it.
    db->DefaultTransaction()->StartTransaction();
    EXPECT_TRUE(ProcedureExists(db.get(), "Z_SET_CONEXION"));
    EXPECT_TRUE(db->DefaultTransaction()->InTransaction());
    EXPECT_EQ(ErrorOf([] { ProcedureExists(nullptr, "X"); }), "WRONG_PARAMETER");
}

TEST_F(CreateDBComponentsTest, ProcedureExistsFreesTheTransactionItHadToMake) {
    auto db = NewDatabase();
    db->Open();
    // Without a default transaction the probe must create its own. The count is taken after this
    // deletion, so one left behind would make it one higher.
    delete db->DefaultTransaction();
    ASSERT_EQ(db->DefaultTransaction(), nullptr);
    const int transactions = db->GetTransactionCount();
    EXPECT_TRUE(ProcedureExists(db.get(), "Z_SET_CONEXION"));
    EXPECT_EQ(db->GetTransactionCount(), transactions);
}

TEST_F(CreateDBComponentsTest, RaiseStatusErrorGivesTheLinesAndCodes) {
    // The client library has to be loaded before its functions are called directly through
    // IBClient below.
    CheckIBLoaded();
    ISC_STATUS_ARRAY status = {};
    RaiseStatusError("sin error", status); // an empty vector returns
    const QByteArray name = QFile::encodeName(testDb.Path() + ".missing");
    // The client expects a zero handle when it attaches; another value would be refused as already
    // in use.
    isc_db_handle handle = 0;
    const QByteArray dpb = StartDatabaseDPB("SYSDBA", "masterkey", true);
    // The attach must fail for the rest to mean anything, because RaiseStatusError simply returns
    // when the vector holds no error. Lengths are passed with the name and the parameter buffer,
    // so neither has to end in a zero byte.
    ASSERT_NE(IBClient().isc_attach_database(status, short(name.size()), name.constData(), &handle,
                                             short(dpb.size()), dpb.constData()),
              0);
    try {
        RaiseStatusError("Abrir", status);
        // Reached when the call returns without raising; otherwise the test would pass with
        // nothing checked.
        FAIL() << "no error raised";
    } catch (const EIBError& e) {
        EXPECT_TRUE(e.Message().startsWith("Abrir : \r\n -I/O error")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(testDb.Path() + ".missing"));
        EXPECT_EQ(e.SQLCode(), -902);
        EXPECT_EQ(e.IBErrorCode(), isc_io_error);
    }
}

// --- Client and server probes --------------------------------------------------------

TEST_F(CreateDBComponentsTest, TheEmbeddedEngineReportsItsTypeVersionAndBase) {
    TServerTypeVersion info;
    ASSERT_TRUE(GetServerTypeVersion(testDb.Path(), "SYSDBA", "masterkey", info));
    EXPECT_EQ(info.ServerType, stFirebird);
    EXPECT_EQ(info.SystemName, "Linux");
    EXPECT_EQ(info.Major, 3);
    EXPECT_TRUE(info.Version.startsWith("LI-V3.")) << info.Version.toStdString();
    // The two folders may be spelled differently or go through links, so their canonical forms are
    // compared.
    EXPECT_EQ(QDir(info.BaseLocation).canonicalPath(),
              QDir(EmbeddedFirebird::Instance().RunFolder()).canonicalPath());

    // Another user can still read the version, but gets no base folder. This is not treated as a
    // failure of the probe.
    TServerTypeVersion user;
    ASSERT_TRUE(GetServerTypeVersion(testDb.Path(), "OTRO", "masterkey", user));
    EXPECT_EQ(user.Major, 3);
    EXPECT_EQ(user.BaseLocation, "");
}

TEST_F(CreateDBComponentsTest, AProbeThatFailsIsTracedAndReportedNotRaised) {
    TraceCapture trace;
    TServerTypeVersion info;
    // Starts as true, so the false below has to come from the call.
    bool result = true;
    // The host and service in the name force a network attach, which fails at the probe's own
    // connection. The caller sees false and an unknown type, and the reason goes to the trace.
    EXPECT_NO_THROW(result = GetServerTypeVersion("127.0.0.1/1:/nada.fdb", "SYSDBA", "x", info));
    EXPECT_FALSE(result);
    EXPECT_EQ(info.ServerType, stUnknown);
    bool traced = false;
    for (const QString& line : trace.Messages())
        traced |= line.startsWith("Could not read server information: ");
    EXPECT_TRUE(traced) << trace.Text().toStdString();
}

TEST_F(CreateDBComponentsTest, TheClientIsEmbeddedBySettingOrByItsEngine) {
    EXPECT_TRUE(IsEmbeddedClient()); // the test run's root holds the engine
    {
        // An explicit setting wins over the engine being there: "0" says no although the root
        // holds it, and below "1" says yes although the folder does not exist.
        EnvironmentScope off("VEXOR_FB_EMBEDDED", "0");
        EXPECT_FALSE(IsEmbeddedClient());
    }
    {
        EnvironmentScope on("VEXOR_FB_EMBEDDED", "1");
        EnvironmentScope elsewhere("FIREBIRD", "/nonexistent");
        EXPECT_TRUE(IsEmbeddedClient());
    }
    // Without the setting, the folder decides. This relies on the "1" above having been undone at
    // the end of its block.
    EnvironmentScope elsewhere("FIREBIRD", "/nonexistent");
    EXPECT_FALSE(IsEmbeddedClient());
}

TEST_F(CreateDBComponentsTest, ClientFactsAreReadOnceWithLinksResolved) {
    // An earlier test in the same process may already have read these facts, and then no trace
    // line would appear below.
    ResetIBClientInfo();
    TraceCapture trace;
    // Called twice on purpose: the second call must find the facts already read, so the trace
    // holds one line, not two.
    ReadIBClientInfo();
    ReadIBClientInfo();
    const TIBClientInfo& info = IBClientInfo();
    EXPECT_TRUE(info.LibraryName.contains("libfbclient.so")) << info.LibraryName.toStdString();
    EXPECT_FALSE(QFileInfo(info.LibraryName).isSymLink());
    EXPECT_EQ(info.Size, QFileInfo(info.LibraryName).size());
    EXPECT_TRUE(info.Version.startsWith("3.")) << info.Version.toStdString();
    EXPECT_EQ(trace.Messages().filter("ReadIBClientInfo libraryname: ").size(), 1);
}

} // namespace
