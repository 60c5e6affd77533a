#include "platform/singleinstance/uniqueinstance.h"

#include "base/trace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kPrefijo = QStringLiteral("tuniqueinstance_");
// How long a start waits for a socket that exists to answer, and for another start.
constexpr int kEsperaConexionMs = 1000;
constexpr int kEsperaBloqueoMs = 10000;

// The longest socket path: sun_path less its terminating zero.
constexpr qsizetype kMaxRuta = qsizetype(sizeof(sockaddr_un::sun_path)) - 1;

QString Resumen(const QString& texto) {
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha1).toHex().left(10));
}

// The identifier cut to at most n bytes of UTF-8, never inside a character.
QString Recortado(const QString& texto, qsizetype n) {
    QString result = texto;
    while (result.toUtf8().size() > n)
        result.chop(1);
    return result;
}

bool Responde(const QString& name) {
    QLocalSocket sonda;
    sonda.connectToServer(name);
    const bool responde = sonda.waitForConnected(kEsperaConexionMs);
    sonda.abort();
    return responde;
}

} // namespace

TUniqueInstance::TUniqueInstance() : server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Connections are only probes: each is closed as it comes.
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            socket->abort();
            socket->deleteLater();
        }
    });
}

TUniqueInstance::~TUniqueInstance() = default;

QString TUniqueInstance::ServerName(const QString& Identifier, const QString& ScopeFolder) {
    const QString sufijo = QLatin1Char('_') + QString::number(::getuid()) + QLatin1Char('_') +
                           Resumen(Identifier + QLatin1Char('\n') + ScopeFolder);
    QString carpeta = QDir::tempPath();
    const auto resto = [&] {
        return kMaxRuta - (carpeta.toUtf8().size() + 1 + kPrefijo.size() + sufijo.size());
    };
    if (resto() < 0)
        carpeta = QStringLiteral("/tmp");
    return carpeta + QLatin1Char('/') + kPrefijo + Recortado(Identifier, resto()) + sufijo;
}

std::unique_ptr<TUniqueInstance> TUniqueInstance::Start(const QString& Identifier,
                                                        const QString& ScopeFolder) {
    const QString name = ServerName(Identifier, ScopeFolder);
    QLockFile bloqueo(name + QStringLiteral(".lock"));
    if (!bloqueo.tryLock(kEsperaBloqueoMs))
        Trace(tlWarning, QStringLiteral("No se puede bloquear ") + name + QStringLiteral(".lock"));
    if (Responde(name))
        return nullptr;
    std::unique_ptr<TUniqueInstance> instancia(new TUniqueInstance());
    instancia->Listen(name);
    return instancia;
}

void TUniqueInstance::Listen(const QString& name) {
    // Nobody answered: what is left under the name is a crashed run's socket.
    QLocalServer::removeServer(name);
    if (!server_->listen(name))
        Trace(tlWarning, QStringLiteral("No se puede escuchar en ") + name + QStringLiteral(": ") +
                             server_->errorString());
}

bool TUniqueInstance::Listening() const {
    return server_->isListening();
}

QString TUniqueInstance::FullServerName() const {
    return server_->fullServerName();
}
