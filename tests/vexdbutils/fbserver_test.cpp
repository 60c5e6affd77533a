/*
 * Starts a local Firebird server, probes it under its remote name, then opens a database
 * connection with the same name and credentials and reads a row through it.
 */
#include "data/vexdbutils/connection.h"
#include "data/vexdbutils/serverprobes.h"
#include "fbaccess/IBQuery.h"
#include "platform/dataset/TFields.h"
#include "tests/support/firebird_server.h"
#include "tests/vexdbutils/dbutilstest.h"

namespace {

// Through a real server over TCP: the probes and the connection it leads to.
TEST_F(DbUtilsTest, ARemoteServerIsProbedAndConnectedInWin1252) {
    LocalFirebirdServer server;
    if (!server.Started())
        GTEST_SKIP() << "No Firebird server for this test: " << server.Problem().toStdString();
    const QString name = server.RemoteName(testDb.Path());

    TServerTypeVersion info;
    // An assertion, because the checks below read info, which means something only after a
    // successful probe.
    ASSERT_TRUE(GetServerTypeVersion(name, "SYSDBA", "masterkey", info));
    EXPECT_EQ(info.ServerType, stFirebird);
    EXPECT_EQ(info.SystemName, "Linux");
    EXPECT_EQ(info.Major, 3);
    EXPECT_EQ(info.Minor, 0);

    DBComponentsScope scope;
    EXPECT_FALSE(CreateDBComponents(name, "SYSDBA", "", "masterkey", scope.Database,
                                    scope.Transaction, scope.Query, true, false, false));
    EXPECT_EQ(scope.Database->DatabaseName(), name);
    EXPECT_TRUE(scope.Database->Params()->Text().contains("lc_ctype=WIN1252"));
    EXPECT_EQ(scope.Database->ClientCodePage(), 1252);
    // The accented company name checks that text is decoded with the connection's character set,
    // and NETWORK_PROTOCOL, which is null for an embedded connection, proves that the row came
    // over TCP.
    scope.Query->SQL()->SetText("select NOMBRE, RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') "
                                "from EMPRESA where CODIGO = 1");
    scope.Query->Open();
    EXPECT_EQ(scope.Query->Fields()[0]->AsString(), "Cañas y Tapas de Málaga, S.L.");
    EXPECT_EQ(scope.Query->Fields()[1]->AsString(), "TCPv4");
}

} // namespace
