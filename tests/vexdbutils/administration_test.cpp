/*
 * Runs the administration routines against a database on the embedded engine: security databases,
 * connected users, size and forced writes. The engine tests share a fixture that supplies the test
 * database and new connections to it, while the file name and parameter buffer tests need no
 * engine. Forced writes are switched by one routine and read back by another over a new
 * connection, so those two check each other. Error texts are mostly compared in full, so rewording
 * a message breaks a test here.
 */
#include "data/vexdbutils/administration.h"

#include "base/stringlist.h"
#include "data/vexdbutils/serverprobes.h"
#include "fbaccess/IB.h"
#include "tests/support/errors.h"
#include "tests/vexdbutils/dbutilstest.h"

#include <QFile>

namespace {

class Administration : public DbUtilsTest {};

// The name changes with the major version, but Firebird 4 still gives the name used for 3. An
// unknown server gives an empty string, not an error.
TEST(SecurityFileName, ByServerTypeAndMajorVersion) {
    EXPECT_EQ(SecurityFileName(stInterBase, 6), "isc4.gdb");
    EXPECT_EQ(SecurityFileName(stInterBase, 7), "admin.ib");
    EXPECT_EQ(SecurityFileName(stFirebird, 1), "security.fdb");
    EXPECT_EQ(SecurityFileName(stFirebird, 2), "security2.fdb");
    EXPECT_EQ(SecurityFileName(stFirebird, 3), "security3.fdb");
    EXPECT_EQ(SecurityFileName(stFirebird, 4), "security3.fdb");
    EXPECT_EQ(SecurityFileName(stUnknown, 3), "");
}

TEST_F(Administration, SecurityDatabasesOfTheEmbeddedEngine) {
    TServerTypeVersion server;
    ASSERT_TRUE(GetServerTypeVersion(testDb.Path(), "SYSDBA", "masterkey", server));
    ASSERT_FALSE(server.SecurityDatabase.isEmpty());
    QString securityDB, vexorSecDB;
    // Starts as true so that the false expected below must have been written by the call.
    bool usesUserPw = true;
    EXPECT_TRUE(GetSecurityDatabases(testDb.Path(), "SYSDBA", "masterkey", securityDB, vexorSecDB,
                                     usesUserPw, true));
    EXPECT_EQ(securityDB, server.SecurityDatabase);
    EXPECT_EQ(vexorSecDB, ""); // no vexorsec.fdb in the root
    EXPECT_FALSE(usesUserPw);

    // A copy of the test database serves as the second file, since its presence in the root folder
    // is what makes its path appear in the result.
    const QString vexorSec = EmbeddedFirebird::Instance().RunFolder() + "/vexorsec.fdb";
    ASSERT_TRUE(QFile::copy(testDb.Path(), vexorSec));
    EXPECT_TRUE(GetSecurityDatabases(testDb.Path(), "SYSDBA", "masterkey", securityDB, vexorSecDB,
                                     usesUserPw, true));
    // Removed before the result is checked, so the file does not stay in the run folder, where the
    // first half of this test expects none.
    QFile::remove(vexorSec);
    EXPECT_EQ(vexorSecDB, QDir(EmbeddedFirebird::Instance().RunFolder()).path() + "/vexorsec.fdb");

    // Another user still gets true, but both names come back empty. The variables hold paths from
    // the call before, so this also shows that old values are cleared.
    EXPECT_TRUE(GetSecurityDatabases(testDb.Path(), "OTRO", "masterkey", securityDB, vexorSecDB,
                                     usesUserPw, true));
    EXPECT_EQ(securityDB, "");
    EXPECT_EQ(vexorSecDB, "");
}

TEST_F(Administration, ConnectedUsersAreTheUserAttachments) {
    EXPECT_EQ(ErrorOf([] { GetConnectedUsers(nullptr, nullptr); }),
              "GetConnectedUsers: userList not assigned");
    auto first = NewDatabase();
    auto second = NewDatabase();
    first->Open();
    second->Open();
    const int transactions = first->GetTransactionCount();
    TStringList users;
    // A leftover entry, which must be gone after the call: the list is replaced, not extended.
    users.Add("viejo=");
    // Attachments are counted, not distinct names, so two connections of SYSDBA give two equal
    // lines.
    EXPECT_EQ(GetConnectedUsers(first.get(), &users), 2);
    EXPECT_EQ(users.Text(), "SYSDBA=\r\nSYSDBA=\r\n");
    EXPECT_EQ(first->GetTransactionCount(), transactions); // the probe's is gone
    second->Close();
    EXPECT_EQ(GetConnectedUsers(first.get(), &users), 1);
}

TEST_F(Administration, DatabaseSizeFromTheMonitoringTable) {
    auto db = NewDatabase();
    db->Open();
    int pageSize = 0;
    int pages = 0;
    EXPECT_TRUE(GetDatabaseSize(db.get(), pageSize, pages));
    EXPECT_EQ(pageSize, 8192);
    // The page count depends on what the database holds, so it is only required to be positive.
    EXPECT_GT(pages, 0);
}

TEST_F(Administration, ForcedWritesNeedAConnectedTransactionDatabase) {
    // The three refusals are tried in turn: no transaction, a transaction without a database, and
    // a database that is not open.
    EXPECT_EQ(ErrorOf([] { GetForcedWrites(nullptr); }),
              "Transacción no asigndada o no tiene base de datos asignada.");
    TIBTransaction alone;
    EXPECT_EQ(ErrorOf([&] { GetForcedWrites(&alone); }),
              "Transacción no asigndada o no tiene base de datos asignada.");
    auto db = NewDatabase();
    EXPECT_EQ(ErrorOf([&] { GetForcedWrites(db->DefaultTransaction()); }),
              "Base de datos cerrada.");
}

TEST_F(Administration, StartDatabaseSwitchesForcedWrites) {
    auto db = NewDatabase();
    // Each reading opens the database and closes it again, so the value comes from a new
    // attachment and none is left open when StartDatabase runs next.
    auto forcedWrites = [&] {
        db->Open();
        const bool on = GetForcedWrites(db->DefaultTransaction());
        EXPECT_FALSE(db->DefaultTransaction()->InTransaction()); // the one it started is ended
        db->Close();
        return on;
    };
    // Off comes before on, so the second call has to change the setting whatever the database
    // started with.
    StartDatabase(testDb.Path(), "SYSDBA", "masterkey", false);
    EXPECT_FALSE(forcedWrites());
    StartDatabase(testDb.Path(), "SYSDBA", "masterkey", true);
    EXPECT_TRUE(forcedWrites());
}

TEST_F(Administration, StartDatabaseRefusesOtherUsersAndReportsAttachErrors) {
    // The file does not exist, yet the message is about the user, so the user is checked before
    // any attach is tried.
    EXPECT_EQ(ErrorOf([] { StartDatabase("/no/existe.fdb", "ANA", "x", true); }),
              "Solo el usuario SYSDBA puede cambiar esta opción.");
    // The text after the prefix comes from the engine, so only the start is compared.
    const QString error = ErrorOf<EIBError>(
        [&] { StartDatabase(testDb.Path() + ".missing", "SYSDBA", "masterkey", true); });
    EXPECT_TRUE(error.startsWith("StartDatabase attach : \r\n -")) << error.toStdString();
}

TEST(StartDatabaseDPB, BuiltByHand) {
    // The size is passed explicitly because the buffer can hold a zero byte, as the next one does,
    // and a plain C string would end there. Each text is preceded by its length in one byte: 6 for
    // SYSDBA, 2 for pw.
    EXPECT_EQ(StartDatabaseDPB("SYSDBA", "pw", true),
              QByteArray("\x01\x1c\x06SYSDBA\x1d\x02pw\x18\x01\x01", 16));
    // An empty user and password are left out altogether, not written with length zero.
    EXPECT_EQ(StartDatabaseDPB("", "", false), QByteArray("\x01\x18\x01\x00", 4));
    // The length has to fit in one byte, so 255 is the most it can express and 256 characters are
    // refused.
    EXPECT_THROW(StartDatabaseDPB(QString(256, 'u'), "pw", true), EIBError);
    EXPECT_THROW(StartDatabaseDPB("SYSDBA", QString(256, 'p'), true), EIBError);
}

} // namespace
