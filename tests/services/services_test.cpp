/*
 * Checks the Firebird service components at three levels: the byte blocks they build, the parsing
 * of answers, and real attachments to an embedded server. The first two levels compare
 * hand-written bytes and need no attachment, while the ServicesTest cases set up credentials,
 * attach, call and detach. Refusals are compared by message text through ErrorOf, and client
 * failures by the name of the failing call. The embedded server has to be prepared before the
 * client library is first loaded, which the fixture takes care of.
 */
#include "fbaccess/IBServices.h"

#include "fbaccess/IB.h"
#include "tests/support/bytes.h"
#include "tests/support/errors.h"
#include "tests/support/firebird_fixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Takes a C string, so the text ends at the first zero byte.
QByteArray Text(const char* text) {
    return QByteArray(text);
}

// A string item of a service's answer: code, 2-byte little-endian length, bytes.
QByteArray StringItem(int code, const QByteArray& text) {
    // The low byte of the length goes first: 300 bytes of text give 44, 1. The length must fit in
    // two bytes.
    return Bytes({code, int(text.size() & 0xFF), int(text.size() >> 8)}) + text;
}

QByteArray IntegerItem(int code, qint32 value) {
    // Four bytes, lowest first, in two's complement: 16 becomes 16, 0, 0, 0 and -1 becomes four
    // 0xFF bytes.
    return Bytes(
        {code, value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF, (value >> 24) & 0xFF});
}

// The messages are compared in full, so rewording one in the component means changing it here too.
const QString kAttached = QStringLiteral("Cannot perform operation -- service is attached");
const QString kNotAttached = QStringLiteral("Cannot perform operation -- service is not attached");
const QString kOutput = QStringLiteral("Unexpected Output buffer value");
const QString kStart = QStringLiteral("start Parameters missing or incorrect");

// Every test runs in the embedded run folder: the client is loaded after it is set up.
class ServicesTest : public ::testing::Test {
protected:
    // Runs once per suite, before its first test; SecurityStartParams inherits it.
    static void SetUpTestSuite() { EmbeddedFirebird::Instance(); }

    // A local attachment as the administrator, without a login handler.
    static void Administrator(TIBCustomService& service) {
        // With the prompt left on and no handler assigned, Attach is refused, as the login test
        // below shows.
        service.LoginPrompt = false;
        service.Params()->SetText(QStringLiteral("user_name=SYSDBA\npassword=masterkey"));
    }
};

// --- Parameter blocks ----------------------------------------------------------------

TEST(ServiceParameterBlock, UserAndPasswordWithOrWithoutPrefix) {
    // An item here is code, one-byte length, text. Start parameters and answers use two-byte
    // lengths instead.
    const QByteArray user = Bytes({28, 6}) + Text("SYSDBA");
    const QByteArray password = Bytes({29, 9}) + Text("masterkey");
    // The two leading bytes are there even when no parameter follows.
    EXPECT_EQ(BuildSPB({}), Bytes({2, 2}));
    EXPECT_EQ(BuildSPB({"user_name=SYSDBA"}), Bytes({2, 2}) + user);
    EXPECT_EQ(BuildSPB({"isc_spb_user_name=SYSDBA"}), Bytes({2, 2}) + user);
    // Names match in any case, and empty or blank lines are skipped without leaving a trace in the
    // block.
    EXPECT_EQ(BuildSPB({"ISC_SPB_User_Name=SYSDBA", "", "  ", "password=masterkey"}),
              Bytes({2, 2}) + user + password);
    // Only the first "=" separates name and value, so the password keeps its own one: "clave=1" is
    // 7 bytes.
    EXPECT_EQ(BuildSPB({"password=clave=1"}), Bytes({2, 2, 29, 7}) + Text("clave=1"));
    // An empty value still produces its item, with length 0.
    EXPECT_EQ(BuildSPB({"user_name="}), Bytes({2, 2, 28, 0}));
    // The length counts encoded bytes. The ñ takes two bytes in UTF-8 but one, 0xF1, in the block,
    // which makes 4 and not 5.
    EXPECT_EQ(BuildSPB({QString::fromUtf8("user_name=ni\xC3\xB1o")}),
              Bytes({2, 2, 28, 4, 'n', 'i', 0xF1, 'o'}));
}

TEST(ServiceParameterBlock, NamesOutsideTheTableOrNotSupportedAreRefused) {
    // Two kinds of refusal: a name that is known but cannot be used, and a name that is not in the
    // table at all.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {{"sql_role_name=RDB$ADMIN", "SPB Constant Not supported"},
                 {"isc_spb_verbose", "SPB Constant Not supported"},
                 {"sys_user_name=x", "SPB Constant Not supported"},
                 {"lc_ctype=WIN1252", "SPB Constant Unknown"},
                 {"isc_spb_user=x", "SPB Constant Unknown"}};
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { BuildSPB({QString::fromLatin1(c.line)}); }),
                  QString::fromLatin1(c.message))
            << c.line;
    // One character more than a one-byte length can express, 255 being the largest.
    EXPECT_THROW(BuildSPB({QStringLiteral("password=") + QString(256, QLatin1Char('x'))}),
                 EIBClientError);
}

// --- Output parsing ------------------------------------------------------------------

TEST(ServiceOutput, VersionInfoTakesTheThreeItemsInAnyOrder) {
    // The text comes before the number here, so a parser that relied on a fixed order would fail.
    // The 1 ends the answer and the zeros after it are ignored.
    const QByteArray output = StringItem(55, "LI-V3.0.11.33703 Firebird 3.0") + IntegerItem(54, 2) +
                              StringItem(56, "Firebird/Linux/AMD/Intel/x64") + Bytes({1, 0, 0});
    const TVersionInfo info = TIBServerProperties::ParseVersionInfo(output);
    EXPECT_EQ(info.ServiceManagerVersion, 2);
    EXPECT_EQ(info.VersionText, QStringLiteral("LI-V3.0.11.33703 Firebird 3.0"));
    EXPECT_EQ(info.ImplementationText, QStringLiteral("Firebird/Linux/AMD/Intel/x64"));
}

TEST(ServiceOutput, ServerConfigReadsUntilTheEndByte) {
    // Item 53 holds pairs of a one-byte key and a four-byte value until the flag 127. Key 3
    // carries 0x10, which is 16, and key 7 carries four 0xFF bytes, which is -1. The folder after
    // the end byte must not replace the first one.
    const QByteArray output = Bytes({53, 3, 0x10, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF, 127}) +
                              StringItem(59, "/opt/fb/") + StringItem(60, "/tmp/lock/") +
                              StringItem(61, "/opt/fb/") + StringItem(58, "/opt/fb/security3.fdb") +
                              Bytes({1}) + StringItem(59, "ignored after the end");
    const TConfigParams config = TIBServerProperties::ParseServerConfig(output);
    EXPECT_EQ(config.ConfigFileData.ConfigKeys, QList<int>({3, 7}));
    EXPECT_EQ(config.ConfigFileData.ConfigValues, QList<int>({16, -1}));
    EXPECT_EQ(config.InstallFolder, QStringLiteral("/opt/fb/"));
    EXPECT_EQ(config.LockFolder, QStringLiteral("/tmp/lock/"));
    EXPECT_EQ(config.MessageFolder, QStringLiteral("/opt/fb/"));
    EXPECT_EQ(config.SecurityDatabase, QStringLiteral("/opt/fb/security3.fdb"));
}

TEST(ServiceOutput, ParsingNeverRunsPastTheBuffer) {
    // The well-formed answers that the cases cut up. The version items take 5, 10 and 17 bytes, so
    // dropping 17 removes exactly the last item, dropping 3 cuts its text, and keeping 3 leaves a
    // broken integer. The config loses its end byte when one byte is dropped.
    const QByteArray version =
        IntegerItem(54, 2) + StringItem(55, "LI-V3.0") + StringItem(56, "Firebird/Linux");
    const QByteArray config = StringItem(59, "/opt/fb/") + Bytes({1});
    // The flag isConfig picks which parser receives the bytes. The overlong string claims 0x7FFF
    // bytes, that is 32767, and has two.
    const struct {
        const char* name;
        QByteArray output;
        bool isConfig;
    } cases[] = {
        {"version cut inside a string", version.left(version.size() - 3), false},
        {"version cut inside an integer", version.left(3), false},
        {"version string longer than the buffer", Bytes({55, 0xFF, 0x7F}) + Text("LI"), false},
        {"version with only two items", version.left(version.size() - 17), false},
        {"version answer truncated by the server", Bytes({2, 1}), false},
        {"version with a foreign item", IntegerItem(54, 2) + IntegerItem(57, 1), false},
        {"config without its end byte", config.left(config.size() - 1), true},
        {"config pairs without their end flag", Bytes({53, 3, 1, 0, 0, 0}), true},
        {"config answer truncated by the server", Bytes({2, 1}), true},
        {"empty answer", QByteArray(), true},
    };
    // However the answer is broken, the same error is expected; the name tells which case failed.
    for (const auto& c : cases) {
        const QString error = ErrorOf([&] {
            if (c.isConfig)
                TIBServerProperties::ParseServerConfig(c.output);
            else
                TIBServerProperties::ParseVersionInfo(c.output);
        });
        EXPECT_EQ(error, kOutput) << c.name;
    }
}

// --- Security start parameters ---------------------------------------------------------

class SecurityStartParams : public ServicesTest {
protected:
    // Builds the block without starting anything, so these tests work on a detached service. A
    // successful build also clears the assigned fields, so each call needs them set again.
    QByteArray Build() {
        service.BuildStartParams();
        return service.StartParams();
    }
    TIBSecurityService service;
};

TEST_F(SecurityStartParams, AddUserSendsEveryFieldInItsOrder) {
    // The block has its own field order, whatever the order of the setters: the role goes right
    // after the action byte, then the name. Texts carry a two-byte length, the numeric IDs are
    // four bytes. The group ID is sent as 0 although it was not assigned, while the unassigned
    // middle name is left out.
    service.SetSecurityAction(TSecurityAction::ActionAddUser);
    service.SetSQlRole(QStringLiteral("ADMIN"));
    service.SetUserName(QStringLiteral("ANA"));
    service.SetUserID(7);
    service.SetPassword(QStringLiteral("pw"));
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // escape before it. In the block the í is one byte, so the length is 9.
    service.SetFirstName(QString::fromUtf8("Ana Mar\xC3\xAD"
                                           "a"));
    service.SetLastName(QStringLiteral("Ruiz"));
    EXPECT_EQ(Build(), Bytes({4, 60, 5, 0}) + Text("ADMIN") + Bytes({7, 3, 0}) + Text("ANA") +
                           Bytes({5, 7, 0, 0, 0, 6, 0, 0, 0, 0}) + Bytes({8, 2, 0}) + Text("pw") +
                           Bytes({10, 9, 0}) +
                           Text("Ana Mar\xED"
                                "a") +
                           Bytes({12, 4, 0}) + Text("Ruiz"));
    // Built once: the fields are spent.
    EXPECT_TRUE(service.UserName().isEmpty());
    EXPECT_TRUE(service.Password().isEmpty());
    EXPECT_EQ(service.UserID(), 0);
    EXPECT_EQ(service.ModifyFlags(), 0);
}

TEST_F(SecurityStartParams, ModifyUserSendsOnlyWhatWasAssigned) {
    // Unlike adding, modifying leaves out the IDs that were not assigned, so the server is not
    // told to set them to 0.
    service.SetSecurityAction(TSecurityAction::ActionModifyUser);
    service.SetUserName(QStringLiteral("ANA"));
    service.SetPassword(QStringLiteral("nueva"));
    EXPECT_EQ(Build(), Bytes({6, 7, 3, 0}) + Text("ANA") + Bytes({8, 5, 0}) + Text("nueva"));

    // The second round starts from spent fields: the password of the first block must not turn up
    // here. The action is kept, so the block begins with 6 again.
    service.SetSQlRole(QStringLiteral("R"));
    service.SetUserName(QStringLiteral("ANA"));
    service.SetGroupID(3);
    service.SetMiddleName(QStringLiteral("M"));
    EXPECT_EQ(Build(), Bytes({6, 60, 1, 0, 'R', 7, 3, 0}) + Text("ANA") +
                           Bytes({6, 3, 0, 0, 0, 11, 1, 0, 'M'}));
}

TEST_F(SecurityStartParams, DeleteUserAndTheRefusals) {
    // The order matters: the fields are set first so that choosing the delete action has something
    // to clear. Deleting without a name is then refused.
    service.SetUserName(QStringLiteral("ANA"));
    service.SetPassword(QStringLiteral("pw"));
    service.SetSecurityAction(TSecurityAction::ActionDeleteUser); // clears the fields
    EXPECT_TRUE(service.UserName().isEmpty());
    EXPECT_EQ(service.ModifyFlags(), 0);
    EXPECT_EQ(ErrorOf([&] { Build(); }), kStart);

    service.SetUserName(QStringLiteral("ANA"));
    EXPECT_EQ(Build(), Bytes({5, 7, 3, 0}) + Text("ANA"));

    service.SetSecurityAction(TSecurityAction::ActionAddUser);
    service.SetUserName(QStringLiteral("ANA LUISA"));
    EXPECT_EQ(ErrorOf([&] { Build(); }), kStart);
    service.SetSecurityAction(TSecurityAction::ActionModifyUser);
    EXPECT_EQ(ErrorOf([&] { Build(); }), QStringLiteral("<no error>")); // only adding minds a blank

    // Displaying has no start block in this builder, so the result is empty rather than an error.
    service.SetSecurityAction(TSecurityAction::ActionDisplayUser);
    EXPECT_TRUE(Build().isEmpty());
    // Nothing to start: refused before the client is called.
    EXPECT_EQ(ErrorOf([&] { service.StartService(); }), kNotAttached);
}

// --- Attach and detach -----------------------------------------------------------------

TEST_F(ServicesTest, LocalServerReportsVersionAndConfiguration) {
    TIBServerProperties server;
    Administrator(server);
    server.SetActive(true);
    ASSERT_TRUE(server.Active());
    // The block sent on attaching is kept and can be read afterwards; it follows the order of the
    // parameter lines.
    EXPECT_EQ(server.SPB(),
              Bytes({2, 2, 28, 6}) + Text("SYSDBA") + Bytes({29, 9}) + Text("masterkey"));

    // Options decides what Fetch asks for; the configuration is read by a separate call below.
    server.Options = TPropertyOption::Version;
    server.Fetch();
    // The expected prefix ties this test to a version 3 server on Linux.
    EXPECT_EQ(server.VersionInfo().ServiceManagerVersion, 2);
    EXPECT_TRUE(server.VersionInfo().VersionText.startsWith(QLatin1String("LI-V3.")))
        << server.VersionInfo().VersionText.toStdString();
    EXPECT_TRUE(server.VersionInfo().ImplementationText.contains(QLatin1String("Firebird")))
        << server.VersionInfo().ImplementationText.toStdString();

    server.FetchServerConfig();
    const TConfigParams& config = server.ConfigParams();
    const QString run = EmbeddedFirebird::Instance().RunFolder();
    // Comparing as QDir ignores a trailing slash, which the server may add to its folders.
    EXPECT_EQ(QDir(config.InstallFolder), QDir(run)) << config.InstallFolder.toStdString();
    EXPECT_EQ(QDir(config.LockFolder), QDir(run + QStringLiteral("/lock")))
        << config.LockFolder.toStdString();
    EXPECT_FALSE(config.MessageFolder.isEmpty());
    EXPECT_TRUE(config.SecurityDatabase.endsWith(QLatin1String("security3.fdb")))
        << config.SecurityDatabase.toStdString();

    server.SetActive(false);
    EXPECT_FALSE(server.Active());
}

TEST_F(ServicesTest, ChangesWhileAttachedAndCallsWhileDetachedAreRefused) {
    TIBServerProperties server;
    Administrator(server);
    // A new service is detached, so both detaching and fetching are refused.
    EXPECT_EQ(ErrorOf([&] { server.Detach(); }), kNotAttached);
    EXPECT_EQ(ErrorOf([&] { server.FetchVersionInfo(); }), kNotAttached);

    server.Attach();
    EXPECT_EQ(ErrorOf([&] { server.Attach(); }), kAttached);
    // The parameter list itself refuses edits while attached. The count of 2 below proves that the
    // refused line did not stay in the list.
    EXPECT_EQ(ErrorOf([&] { server.Params()->Add(QStringLiteral("password=x")); }), kAttached);
    EXPECT_EQ(ErrorOf([&] { server.SetServerName(QStringLiteral("otro")); }), kAttached);
    EXPECT_EQ(ErrorOf([&] { server.SetProtocol(TProtocol::TCP); }), kAttached);
    EXPECT_EQ(server.Params()->Count(), 2);
    EXPECT_EQ(server.Protocol(), TProtocol::Local);
    EXPECT_TRUE(server.Active());
    server.Detach();
    EXPECT_EQ(ErrorOf([&] { server.Detach(); }), kNotAttached);
}

TEST_F(ServicesTest, ServiceNamesByProtocol) {
    TIBServerProperties server;
    EXPECT_EQ(server.ServiceName(), QStringLiteral("service_mgr"));
    server.SetServerName(QStringLiteral("db1"));
    // The protocol decides how server and service are joined. No attachment is made, so the server
    // need not exist.
    for (const auto& [protocol, name] : {std::pair{TProtocol::TCP, "db1:service_mgr"},
                                         std::pair{TProtocol::SPX, "db1@service_mgr"},
                                         std::pair{TProtocol::NamedPipe, "\\\\db1\\service_mgr"}}) {
        server.SetProtocol(protocol);
        EXPECT_EQ(server.ServiceName(), QString::fromLatin1(name));
    }
    // Going back to Local clears the server name. Choosing TCP afterwards does not restore it,
    // which is why the attach that follows finds no name.
    server.SetProtocol(TProtocol::Local);
    EXPECT_TRUE(server.ServerName().isEmpty());
    server.SetProtocol(TProtocol::TCP);
    Administrator(server);
    EXPECT_EQ(ErrorOf([&] { server.Attach(); }), QStringLiteral("Server Name Missing"));
}

TEST_F(ServicesTest, LoginHandlerEditsTheParametersOrTheAttachIsRefused) {
    TIBServerProperties server;
    // LoginPrompt keeps its default here, so attaching depends on a handler, and none is assigned
    // yet.
    server.Params()->SetText(QStringLiteral("user_name=SYSDBA"));
    EXPECT_EQ(ErrorOf([&] { server.Attach(); }),
              QString::fromUtf8("El dialogo de login de ibexpress est\xC3\xA1 desactivado."));
    EXPECT_FALSE(server.Active());

    int calls = 0;
    // The handler edits the service's own parameter list before the block is built: the password
    // it adds appears both in Params and in the SPB below.
    server.OnLogin = [&](TIBCustomService* service, TStringList* params) {
        ++calls;
        EXPECT_EQ(service, &server);
        params->Add(QStringLiteral("password=masterkey"));
    };
    bool attachedNotice = false;
    server.OnAttach = [&](QObject*) { attachedNotice = true; };
    server.Attach();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(attachedNotice);
    EXPECT_EQ(server.Params()->Values(QStringLiteral("password")), QStringLiteral("masterkey"));
    EXPECT_EQ(server.SPB(),
              Bytes({2, 2, 28, 6}) + Text("SYSDBA") + Bytes({29, 9}) + Text("masterkey"));
}

TEST_F(ServicesTest, FailedAttachRaisesTheClientErrorAndStaysDetached) {
    TIBServerProperties server;
    Administrator(server);
    server.SetProtocol(TProtocol::TCP);
    // The form is host/port, so the connection is refused quickly instead of reaching a real
    // server.
    server.SetServerName(QStringLiteral("127.0.0.1/1")); // nothing listens on port 1
    // Caught by hand, because the test needs the name of the failed call and not only the message.
    try {
        server.Attach();
        FAIL() << "attached";
    } catch (const EIBInterBaseError& e) {
        EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_service_attach"));
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(server.Active());
    // The list accepts edits again after the failed attach. SetText replaces the credentials, so
    // the next attach fails while building the block, with a message of the component.
    server.Params()->SetText(QStringLiteral("sql_role_name=X"));
    EXPECT_EQ(ErrorOf([&] { server.Attach(); }), QStringLiteral("SPB Constant Not supported"));
}

TEST_F(ServicesTest, StreamedActiveAttachesWhenLoadingEnds) {
    TIBServerProperties server;
    Administrator(server);
    // Between BeginLoading and Loaded, SetActive only records the wish; the attachment is made
    // once loading ends, when the other properties are set.
    server.BeginLoading();
    server.SetActive(true);
    EXPECT_FALSE(server.Active());
    server.Loaded();
    EXPECT_TRUE(server.Active());
}

TEST_F(ServicesTest, FailedStartRaisesAndLeavesTheServiceDetached) {
    TIBSecurityService security;
    Administrator(security);
    security.Attach();
    // Harmless wherever it runs: no such user, or no security database to open.
    security.SetSecurityAction(TSecurityAction::ActionModifyUser);
    security.SetUserName(QStringLiteral("VEX_NO_SUCH_USER_7F3A"));
    security.SetPassword(QStringLiteral("x"));
    try {
        security.StartService();
        FAIL() << "started";
    } catch (const EIBInterBaseError& e) {
        EXPECT_EQ(e.FailedCall(), QStringLiteral("isc_service_start"));
    }
    // A failed start drops the attachment and also the built block and the user fields, so nothing
    // of the failed request can leak into the next one.
    EXPECT_FALSE(security.Active());
    EXPECT_TRUE(security.StartParams().isEmpty());
    EXPECT_TRUE(security.UserName().isEmpty());
    // The connection parameters survive the failure, so attaching needs no new setup.
    security.Attach(); // the component is usable again
    EXPECT_TRUE(security.Active());
}

// Server properties keep the output size of the base; a test may shrink it.
class SmallAnswerServer : public TIBServerProperties {
public:
    using TIBServerProperties::SetOutputBufferSize;
};

TEST_F(ServicesTest, AnAnswerCutByTheBufferIsRefusedNotReadPast) {
    SmallAnswerServer server;
    Administrator(server);
    server.Attach();
    // Twelve bytes cannot hold the version texts. The error is the parser's own and the attachment
    // survives it, so a larger buffer is enough to repeat the call.
    server.SetOutputBufferSize(12);
    EXPECT_EQ(ErrorOf([&] { server.FetchVersionInfo(); }), kOutput);
    EXPECT_TRUE(server.Active());
    server.SetOutputBufferSize(2000);
    server.FetchVersionInfo();
    EXPECT_EQ(server.VersionInfo().ServiceManagerVersion, 2);

    TIBSecurityService security;
    // The accepted sizes end at 65535, the largest two-byte number; 0 and 65536 are refused.
    EXPECT_EQ(security.BufferSize(), 32000);
    EXPECT_THROW(security.SetBufferSize(0), EIBClientError);
    EXPECT_THROW(security.SetBufferSize(65536), EIBClientError);
    security.SetBufferSize(65535);
    EXPECT_EQ(security.BufferSize(), 65535);
}

} // namespace
