/*
 * Runs the lock service client against loopback peers: the two functions that build request text
 * are checked directly, then TestDB and GetLockServiceSecDB over real sockets. A network test
 * scripts a FakeLockService with replies, points the client at its port through a LockServiceAt
 * held for the scope of the test, makes its calls and then reads back what the peer received. The
 * peer is built first because its port is needed by the LockServiceAt. Ports that are closed or
 * never accept stand for absent and unreachable servers.
 */
#include "data/vexdbutils/lockservice.h"

#include "base/vexcrypt.h"
#include "tests/base/utils_support.h"
#include "tests/support/lockservice_at.h"
#include "tests/support/lockservice_peer.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// The key drops the first three characters and the extension, so ABCDE.FDB leaves DE. The service
// name goes into the line when it is not gds_db. With a user, the user and the length of the
// password that follows are appended: ANA and 16 give LOCK:EMPRESA;ANA;16.
TEST(LockRequest, KeyAndLineFromTheName) {
    EXPECT_EQ(LockKey("ABCEMPRESA.FDB"), "EMPRESA");
    EXPECT_EQ(LockKey("XYZCLIENTES.FDB"), "CLIENTES");
    EXPECT_EQ(LockKey("ABCDE.FDB"), "DE");
    EXPECT_EQ(LockStateRequest("EMPRESA", "gds_db", "", -1), "LOCK:EMPRESA");
    EXPECT_EQ(LockStateRequest("CLIENTES", "gds_alt", "", -1), "LOCK:CLIENTES;gds_alt");
    EXPECT_EQ(LockStateRequest("EMPRESA", "gds_db", "ANA", 16), "LOCK:EMPRESA;ANA;16");
}

// One scripted reply is used up by each call. The service is the part of the server name after the
// slash; the first path has none, so its line ends at the key, while gds_alt is carried in the
// second. Both backslash and slash paths must give the bare file name.
TEST(TestDB, SendsTheRequestLineByteForByte) {
    FakeLockService peer({FakeLockService::Reply("OK;"), FakeLockService::Reply("OK;")});
    LockServiceAt at(peer.Port());
    EXPECT_EQ(TestDB("127.0.0.1:C:\\Datos\\ABCEMPRESA.FDB"), 0);
    EXPECT_EQ(TestDB("127.0.0.1/gds_alt:/db/XYZCLIENTES.FDB"), 0);
    const QList<FakeLockService::Request> requests = peer.Requests();
    // An assertion, not an expectation: the indexing below would run past the list if a request
    // were missing.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].line, "LOCK:EMPRESA");
    EXPECT_EQ(requests[0].payload, "");
    EXPECT_EQ(requests[1].line, "LOCK:CLIENTES;gds_alt");
}

TEST(TestDB, SendsTheEncipheredPasswordAfterTheLineAndNeverTracesIt) {
    FakeLockService peer({FakeLockService::Reply("OK;")});
    LockServiceAt at(peer.Port());
    TraceCapture trace;
    const QString password = QStringLiteral("Contraseña9");
    EXPECT_EQ(TestDB("127.0.0.1:/datos/ABCEMPRESA.FDB", "ANA", password), 0);
    // The password is expected in a single-byte encoding, where ñ is F1. The literal is split
    // because a hex escape takes as many hex digits as follow it, and would swallow the a and the
    // 9.
    const QByteArray cipher = CryptPw(QByteArray("Contrase\xF1"
                                                 "a9"));
    const QList<FakeLockService::Request> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].line, "LOCK:EMPRESA;ANA;" + QByteArray::number(cipher.size()));
    EXPECT_EQ(requests[0].payload, cipher);
    // The 11 bytes of the password are filled with 5 zeros up to 16, the length announced in the
    // line. The explicit 16 is needed so that the expected array keeps those trailing zeros.
    EXPECT_EQ(LockServiceDecipher(requests[0].payload), QByteArray("Contrase\xF1"
                                                                   "a9\0\0\0\0\0",
                                                                   16));
    const QStringList messages = trace.Messages();
    EXPECT_TRUE(messages.contains("TestDB enviar string 'LOCK:EMPRESA;ANA;16'"));
    EXPECT_TRUE(messages.contains("Enviar cryptPasswd '*** (16 bytes)'"));
    EXPECT_TRUE(messages.contains("Recibido 'OK'"));
    // The trace may give the length of the password but neither its enciphered bytes nor its text.
    // The trace goes through Latin-1 so that the raw cipher bytes can be searched for in it.
    EXPECT_FALSE(trace.Text().toLatin1().contains(cipher));
    EXPECT_FALSE(trace.Text().contains(password));
}

struct ReplyCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ between cases.
    const char* name;
    FakeLockService::Step step;
    int expected;
};

// Lets gtest show a failing parameter by its name instead of its raw bytes. It has to stay in the
// namespace of ReplyCase to be found.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class TestDBReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(TestDBReplies, GiveTheLockState) {
    FakeLockService peer({GetParam().step});
    LockServiceAt at(peer.Port(), 500);
    EXPECT_EQ(TestDB("127.0.0.1:/datos/ABCEMPRESA.FDB"), GetParam().expected);
}

// MTO gives -2, MAL -1 and OK 0, and the closing semicolon may be missing. A peer that accepts the
// connection but says nothing or hangs up also gives 0; the result 1 belongs to a connection that
// could not be made.
INSTANTIATE_TEST_SUITE_P(
    Replies, TestDBReplies,
    ::testing::Values(ReplyCase{"Maintenance", FakeLockService::Reply("MTO;"), -2},
                      ReplyCase{"Locked", FakeLockService::Reply("MAL;"), -1},
                      ReplyCase{"Free", FakeLockService::Reply("OK;"), 0},
                      ReplyCase{"LockedWithoutTerminator", FakeLockService::Reply("MAL"), -1},
                      ReplyCase{"Silence", FakeLockService::Silence(), 0},
                      ReplyCase{"ClosedAtOnce", FakeLockService::CloseAtOnce(), 0}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST(TestDB, ASilentPeerIsWaitedForNoLongerThanTheSetting) {
    FakeLockService peer({FakeLockService::Silence()});
    LockServiceAt at(peer.Port(), 300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(TestDB("127.0.0.1:/datos/ABCEMPRESA.FDB"), 0);
    // Ten times the setting of 300: enough room for a slow machine, yet it fails if the client
    // falls back to a much longer wait.
    EXPECT_LT(clock.elapsed(), 3000);
}

TEST(TestDB, WithoutPeerRemoteIsOneAndLocalhostZero) {
    LockServiceAt at(ClosedPort());
    EXPECT_EQ(TestDB("127.0.0.1:/datos/ABCEMPRESA.FDB"), 1);
    EXPECT_EQ(TestDB("/datos/ABCEMPRESA.FDB"), 0);
    EXPECT_EQ(TestDB("LocalHost:/datos/ABCEMPRESA.FDB"), 0);
}

// A listener whose accept queue is full and never served: the kernel drops further
// connection requests, so a connect to it hangs as one to an unreachable host does.
class FullListener {
public:
    FullListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the kernel picks a free one at bind; getsockname then reads
        // back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 0);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Even a backlog of 0 admits a connection, so several sockets are used to fill the queue.
        // The later ones are expected to time out, which is why the result of the wait is ignored.
        // They are members so that they hold their places for as long as the listener lives.
        for (auto& filler : fillers_) {
            filler.connectToHost(QHostAddress::LocalHost, port_);
            filler.waitForConnected(200);
        }
    }
    ~FullListener() { ::close(fd_); }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    QTcpSocket fillers_[3];
};

// A connect that times out must give the same 1 as a refused one, and within the wait set here.
TEST(TestDB, AConnectThatHangsIsGivenUpAfterTheWait) {
    FullListener listener;
    LockServiceAt at(listener.Port(), 300);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(TestDB("127.0.0.1:/datos/ABCEMPRESA.FDB"), 1);
    EXPECT_LT(clock.elapsed(), 2500);
}

// DE is too short a key to ask about, so the results are those of an absent peer: 1 for remote, 0
// for local. The scripted MAL would turn them into -1 if a request did go out.
TEST(TestDB, AShortKeySendsNothing) {
    FakeLockService peer({FakeLockService::Reply("MAL;")});
    LockServiceAt at(peer.Port(), 300);
    EXPECT_EQ(TestDB("127.0.0.1:/datos/ABCDE.FDB"), 1);
    EXPECT_EQ(TestDB("/datos/ABCDE.FDB"), 0);
    EXPECT_TRUE(peer.Requests().isEmpty());
}

// The path is the server part of the database name, up to its colon, plus the reply without its
// semicolon. ERROR and an empty reply still return true, since the service did answer, but leave
// the path empty. Unlike the lock request, this one names gds_db when no service is given.
TEST(GetLockServiceSecDB, AsksForTheServiceAndBuildsThePath) {
    FakeLockService peer({FakeLockService::Reply("/srv/fb/vexorsec.fdb;"),
                          FakeLockService::Reply("ERROR;"), FakeLockService::Reply(";")});
    LockServiceAt at(peer.Port(), 500);
    QString path;
    EXPECT_TRUE(GetLockServiceSecDB("127.0.0.1/3051:/datos/ABCEMPRESA.FDB", path));
    EXPECT_EQ(path, "127.0.0.1/3051:/srv/fb/vexorsec.fdb");
    EXPECT_TRUE(GetLockServiceSecDB("127.0.0.1:/datos/ABCEMPRESA.FDB", path));
    EXPECT_EQ(path, "");
    EXPECT_TRUE(GetLockServiceSecDB("127.0.0.1:/datos/ABCEMPRESA.FDB", path));
    EXPECT_EQ(path, "");
    const QList<FakeLockService::Request> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].line, "VEXOR_SEC:3051");
    EXPECT_EQ(requests[1].line, "VEXOR_SEC:gds_db");
}

TEST(GetLockServiceSecDB, WithoutPeerIsFalse) {
    LockServiceAt at(ClosedPort());
    // Filled beforehand to show that a failed call clears the path instead of leaving the old
    // value.
    QString path = "old";
    EXPECT_FALSE(GetLockServiceSecDB("127.0.0.1:/datos/ABCEMPRESA.FDB", path));
    EXPECT_EQ(path, "");
}

} // namespace
