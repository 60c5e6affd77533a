/*
 * Checks that one name and one configuration folder together admit a single running instance,
 * marked by a Unix socket file. ServerName gives the path of that file; Start returns an object
 * that listens on it, or null while another instance holds it. Each test has its own temporary
 * folder, so its names don't meet those of another test.
 */
#include "platform/singleinstance/uniqueinstance.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket file that nobody listens on, as a crashed run leaves it.
void SocketAbandonado(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    // Strictly less, so the zeroed array keeps a terminating zero after the copied path.
    ASSERT_LT(size_t(bytes.size()), sizeof(address.sun_path));
    std::copy(bytes.begin(), bytes.end(), address.sun_path);
    // bind() creates the file and close() doesn't remove it; without listen(), connections to it
    // are refused. A failed assertion leaves only this helper, so the caller checks for the file
    // itself.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

class SingleInstanceName : public ::testing::Test {
protected:
    QTemporaryDir carpeta_; // the configuration folder that scopes the name
};

TEST_F(SingleInstanceName, OneInstancePerNameAndFolderReachableByItsUserOnly) {
    const std::unique_ptr<TUniqueInstance> primera =
        TUniqueInstance::Start(QStringLiteral("Prueba"), carpeta_.path());
    ASSERT_NE(primera, nullptr);
    ASSERT_TRUE(primera->Listening());
    EXPECT_EQ(primera->FullServerName(),
              TUniqueInstance::ServerName(QStringLiteral("Prueba"), carpeta_.path()));
    EXPECT_TRUE(QFileInfo(primera->FullServerName())
                    .fileName()
                    .startsWith(QStringLiteral("tuniqueinstance_Prueba_%1_").arg(::getuid())));
    EXPECT_EQ(QFileInfo(primera->FullServerName()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());

    // primera still holds the name here, so the same pair is refused; a change of folder or name
    // alone is enough to start.
    EXPECT_EQ(TUniqueInstance::Start(QStringLiteral("Prueba"), carpeta_.path()), nullptr);
    const QTemporaryDir otra;
    EXPECT_NE(TUniqueInstance::Start(QStringLiteral("Prueba"), otra.path()), nullptr);
    EXPECT_NE(TUniqueInstance::Start(QStringLiteral("Otra"), carpeta_.path()), nullptr);
}

TEST_F(SingleInstanceName, AnAbandonedSocketIsTakenOver) {
    const QString nombre = TUniqueInstance::ServerName(QStringLiteral("Prueba"), carpeta_.path());
    SocketAbandonado(nombre);
    ASSERT_TRUE(QFileInfo::exists(nombre));
    const std::unique_ptr<TUniqueInstance> instancia =
        TUniqueInstance::Start(QStringLiteral("Prueba"), carpeta_.path());
    ASSERT_NE(instancia, nullptr);
    EXPECT_TRUE(instancia->Listening());
    EXPECT_EQ(TUniqueInstance::Start(QStringLiteral("Prueba"), carpeta_.path()), nullptr);
}

TEST_F(SingleInstanceName, ALongNameStaysWithinTheSocketPathLimit) {
    // Each ñ takes two bytes in UTF-8, so the name alone is 600 bytes, far over the 108 of
    // sun_path on Linux.
    const QString largo(300, QChar(u'ñ'));
    const QString nombre = TUniqueInstance::ServerName(largo, carpeta_.path());
    EXPECT_LT(QFile::encodeName(nombre).size(), qsizetype(sizeof(sockaddr_un::sun_path)));
    // The names differ only in their last character, so merely cutting them to fit would make both
    // paths equal.
    EXPECT_NE(nombre, TUniqueInstance::ServerName(largo + QLatin1Char('x'), carpeta_.path()));
    const std::unique_ptr<TUniqueInstance> instancia =
        TUniqueInstance::Start(largo, carpeta_.path());
    ASSERT_NE(instancia, nullptr);
    EXPECT_TRUE(instancia->Listening());
}

} // namespace
