/*
 * Talks to the lock service over a blocking TCP socket, one connection per question. TestDB and
 * GetLockServiceSecDB split the database name, connect to its host, send one line in code page
 * 1252 and read the reply up to the semicolon. The connection object lives for a single request
 * and closes the socket when it goes. Port and waiting time are read from the shared
 * LockServiceSettings at each step, so a change there applies to the next wait.
 */
#include "data/vexdbutils/lockservice.h"

#include "base/asciicase.h"
#include "base/codepages.h"
#include "base/exception.h"
#include "base/trace.h"
#include "base/vexcrypt.h"
#include "data/vexdbutils/connection.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QTcpSocket>

namespace {

const QByteArray kLineEnd("\r\n");

// One request's connection, used blocking: every wait is bounded by the setting.
class LockServiceConnection {
public:
    bool Connect(const QString& host) {
        socket_.connectToHost(host, LockServiceSettings().Port);
        return socket_.waitForConnected(LockServiceSettings().WaitMs);
    }

    // A peer that goes away while we write simply gives no reply, as a silent one does.
    void Send(const QByteArray& bytes) {
        if (socket_.write(bytes) != bytes.size())
            return;
        // The time limit applies to each wait, not to the whole send, so a slow peer that keeps
        // accepting bytes may take longer than WaitMs in total.
        while (socket_.bytesToWrite() > 0)
            if (!socket_.waitForBytesWritten(LockServiceSettings().WaitMs))
                return;
    }

    // The text before the first ";"; what arrived by the deadline when none comes.
    QString ReceiveReply() {
        // One deadline covers the whole reply: a peer that sends a byte now and then cannot
        // stretch the wait, because each turn waits only for the time that remains.
        QDeadlineTimer deadline(LockServiceSettings().WaitMs);
        QByteArray reply;
        while (!reply.contains(';')) {
            reply += socket_.readAll();
            // The state is checked after readAll, so bytes delivered just before the peer closed
            // are kept, and no time is spent waiting on a closed connection.
            if (reply.contains(';') || deadline.hasExpired() ||
                socket_.state() != QAbstractSocket::ConnectedState)
                break;
            socket_.waitForReadyRead(int(deadline.remainingTime()));
        }
        reply += socket_.readAll();
        const qsizetype end = reply.indexOf(';');
        return DecodeText(end < 0 ? reply : reply.left(end), 1252);
    }

    ~LockServiceConnection() { socket_.abort(); }

private:
    QTcpSocket socket_;
};

// The comparison is exact and case counts: "mto" or an empty reply gives 0, the same as not
// locked.
int LockStateReply(const QString& reply) {
    if (reply == QLatin1String("MTO"))
        return -2;
    if (reply == QLatin1String("MAL"))
        return -1;
    return 0;
}

// Sends the request and reads the state; the result when nothing could be asked.
int AskLockState(const QString& host, const QString& request, const QByteArray& cipher,
                 int result) {
    LockServiceConnection connection;
    if (!connection.Connect(host))
        return result;
    Trace(tlTrace, QStringLiteral("TestDB enviar string '") + request + QLatin1Char('\''));
    // The line end closes the request only. The cipher follows as raw bytes with no terminator,
    // which is why its length is announced in the request.
    connection.Send(EncodeText(request, 1252) + kLineEnd);
    if (!cipher.isEmpty()) {
        // The enciphered password stays out of the trace: only its length.
        Trace(tlTrace, QStringLiteral("Enviar cryptPasswd '*** (%1 bytes)'").arg(cipher.size()));
        connection.Send(cipher);
    }
    const QString reply = connection.ReceiveReply();
    Trace(tlTrace, QStringLiteral("Recibido '") + reply + QLatin1Char('\''));
    return LockStateReply(reply);
}

} // namespace

TLockServiceSettings& LockServiceSettings() {
    static TLockServiceSettings settings;
    return settings;
}

QString LockKey(const QString& fileName) {
    // Only the last extension goes: for ABCVENTAS.2.FDB the base name is ABCVENTAS.2 and the key
    // VENTAS.2. A base name of three characters or fewer gives an empty key.
    return QFileInfo(fileName).completeBaseName().mid(3);
}

QString LockStateRequest(const QString& key, const QString& service, const QString& argument2,
                         int cipherLength) {
    QString request = QStringLiteral("LOCK:") + key;
    if (service != QLatin1String("gds_db"))
        request += QLatin1Char(';') + service;
    if (!argument2.isEmpty())
        request += QLatin1Char(';') + argument2;
    // Zero is a real length and is written; only a negative one is left out. Key VENTAS, service
    // gds_db, no second argument and length 16 give "LOCK:VENTAS;16".
    if (cipherLength >= 0)
        request += QLatin1Char(';') + QString::number(cipherLength);
    return request;
}

int TestDB(const QString& DBName, const QString& Argument2, const QString& Argument3) {
    int result = 1;
    try {
        QString host, service, folder, fileName, path;
        SplitDatabaseName(DBName, host, service, folder, fileName, path);
        // Set before the key test and the connection, so that for localhost both a short key and a
        // failed connect give 0. An Exception still gives 1, whatever the host.
        if (LowerCaseAscii(host) == QLatin1String("localhost"))
            result = 0;
        const QString key = LockKey(fileName);
        // A key under three characters, from a base name under six, is not asked about at all.
        if (key.size() < 3)
            return result;
        const QByteArray cipher =
            Argument3.isEmpty() ? QByteArray() : CryptPw(EncodeText(Argument3, 1252));
        const QString request = LockStateRequest(key, service, Argument2,
                                                 Argument3.isEmpty() ? -1 : int(cipher.size()));
        return AskLockState(host, request, cipher, result);
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("TestDB Exception: ") + e.Message());
        return 1;
    }
}

bool GetLockServiceSecDB(const QString& DBName, QString& Path) {
    Path.clear();
    try {
        QString host, service, folder, fileName, path;
        SplitDatabaseName(DBName, host, service, folder, fileName, path);
        LockServiceConnection connection;
        if (!connection.Connect(host))
            return false;
        connection.Send(EncodeText(QStringLiteral("VEXOR_SEC:") + service, 1252) + kLineEnd);
        const QString reply = connection.ReceiveReply();
        // The function returns true even when Path stays empty, so callers must look at Path as
        // well to know whether a location was given.
        if (!reply.isEmpty() && reply != QLatin1String("ERROR"))
            Path = host + QLatin1Char('/') + service + QLatin1Char(':') + reply;
        return true;
    } catch (const Exception& e) {
        Trace(tlError, QStringLiteral("GetLockServiceSecDB: ") + e.Message());
        return false;
    }
}
