/*
 * Runs the UDP listener against real sockets on the local machine. The listener receives, parses
 * and queues on its own thread, while the command handler and the end notice run on the main
 * thread, and only when its event loop is processed. The tests therefore choose, with WaitFor or
 * WaitOnListener, whether the owner takes part while they wait. Refusals, errors and the
 * listener's start and end are checked in the trace file, which the fixture sets up for each test.
 */
#include "base/vexutils/udplistener.h"

#include "base/exception.h"
#include "base/trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct TraceLine {
    QString level; // as the trace names it, padded ("error  ")
    QString text;
};

// Waits until the condition holds or five seconds pass. With ownerEvents the owner's event
// loop runs meanwhile; without, only the listener works.
bool WaitFor(const std::function<bool()>& condition, bool ownerEvents = true) {
    // Polls instead of blocking, so a condition that never comes true fails the test after five
    // seconds rather than hanging it.
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        if (ownerEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// What the listener does on its own, without the owner's events.
bool WaitOnListener(const std::function<bool()>& condition) {
    return WaitFor(condition, false);
}

// Gives each test its own trace file, a sending socket and a count of end notices. Listeners are
// local to the tests, so they are gone before TearDown switches the trace off.
class UdpListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ConfigureTrace(tlAll, dir.filePath(QStringLiteral("udp.log")), QStringLiteral(".old%"), 0,
                       false, false);
    }
    void TearDown() override {
        ConfigureTrace(tlNone, QStringLiteral("."), QString(), -1, false, false);
    }

    // Port 0 lets the system choose a free port, so tests do not collide. Binding happens on the
    // listener's thread, so the port is awaited before a datagram can be addressed to it. The
    // owner's events stay unprocessed during that wait, so no callback runs before the caller has
    // the pointer.
    std::unique_ptr<TVexorUDPListener> Listen(TNotifyEvent onCommand) {
        auto listener = std::make_unique<TVexorUDPListener>(
            0, [this](QObject*) { ++ended; }, std::move(onCommand));
        EXPECT_TRUE(WaitOnListener([&] { return listener->BoundPort() > 0; }));
        return listener;
    }
    // This constructor takes a queue limit in place of a handler. Nothing is handed to the owner,
    // so the test reads the queue itself.
    std::unique_ptr<TVexorUDPListener> ListenQueued(int queueLimit) {
        auto listener = std::make_unique<TVexorUDPListener>(
            0, [this](QObject*) { ++ended; }, queueLimit);
        EXPECT_TRUE(WaitOnListener([&] { return listener->BoundPort() > 0; }));
        return listener;
    }

    void Send(const TVexorUDPListener& listener, const QByteArray& datagram) {
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress::LocalHost,
                                       static_cast<quint16>(listener.BoundPort())),
                  datagram.size());
    }

    // Splits a line at the first bracket and at the end of the code page: from "(error  , 65001):
    // text" it takes the seven characters of the level and the text behind the colon. The header
    // has neither mark and is skipped. The file is read afresh at each call, as the listener may
    // still be writing.
    std::vector<TraceLine> Lines() const {
        QFile file(dir.filePath(QStringLiteral("udp.log")));
        std::vector<TraceLine> lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            const qsizetype open = line.indexOf(QLatin1String(" ("));
            const qsizetype close = line.indexOf(QLatin1String("): "));
            if (open < 0 || close < 0)
                continue;
            lines.push_back({line.mid(open + 2, 7), line.mid(close + 3)});
        }
        return lines;
    }
    // The position of the first line at or after from whose text contains part; -1 if none.
    int Find(const QString& part, const QString& level = QString(), int from = 0) const {
        const auto lines = Lines();
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].text.contains(part) && (level.isEmpty() || lines[i].level == level))
                return i;
        return -1;
    }

    QTemporaryDir dir;
    QUdpSocket sender;
    // Raised by the end notice, which arrives through the event loop, so it stays 0 until the
    // owner's events are processed.
    int ended = 0;
};

TEST_F(UdpListenerTest, DatagramsReachTheHandlerOnTheMainThreadOneAtATime) {
    QStringList seen;
    bool allOnMainThread = true;
    // The handler needs the listener that Listen has yet to return. The pointer is set before the
    // first datagram is sent, so it is not null when the handler runs.
    TVexorUDPListener* self = nullptr;
    auto listener = Listen([&](QObject*) {
        allOnMainThread &= QThread::currentThread() == qApp->thread();
        const TVexorCommand& command = self->LastCommand();
        seen << command.Command + QLatin1Char('|') + command.Params.ToQStringList().join('|');
        // The listener waits for us: nothing newer can have been queued meanwhile.
        EXPECT_EQ(self->QueuedTexts(), QStringList{command.Text});
    });
    self = listener.get();
    // With a handler the queue holds one command, as the listener waits for each to be handled
    // before it takes the next.
    EXPECT_EQ(listener->QueueLimit(), 1);

    Send(*listener, "ra:TPV_TICKETS;ART");
    Send(*listener, "hola");
    // The single byte E9 is not valid UTF-8 here, yet the handler must see the accented letter.
    // The space after the colon stays part of the parameter.
    Send(*listener, "Aviso: caf\xE9"); // Windows-1252 text
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, QStringList(
                        {"RA|TPV_TICKETS|ART", "HOLA|", QString::fromUtf8("AVISO| caf\xC3\xA9")}));
    EXPECT_TRUE(allOnMainThread);
    EXPECT_GE(Find(QStringLiteral("UDP/127.0.0.1: mensaje recibido \"ra:TPV_TICKETS;ART\""),
                   QStringLiteral("trace  ")),
              0);
}

// RA needs a parameter. RA:@5 is refused as well, because the parser takes @5 as the number and
// leaves the list empty. Refused commands never reach the handler, so it sees two of the four
// datagrams. An exception from the handler is traced with the sender's address, and the next
// datagram is still served.
TEST_F(UdpListenerTest, RefusedDatagramsAndHandlerErrorsAreTracedAndTheListenerGoesOn) {
    QStringList seen;
    TVexorUDPListener* self = nullptr;
    auto listener = Listen([&](QObject*) {
        seen << self->LastCommand().Text;
        if (self->LastCommand().Command == QLatin1String("FALLA"))
            throw Exception(QStringLiteral("el manejador ha fallado"));
    });
    self = listener.get();

    Send(*listener, "RA");
    Send(*listener, "RA:@5");
    Send(*listener, "falla");
    Send(*listener, "RA:TPV_TICKETS");
    ASSERT_TRUE(WaitFor([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, QStringList({"falla", "RA:TPV_TICKETS"}));
    EXPECT_GE(Find(QString::fromUtf8("UDP/127.0.0.1: Recibido RA - N\xC2\xBA de par\xC3\xA1metros "
                                     "err\xC3\xB3neo."),
                   QStringLiteral("error  ")),
              0);
    EXPECT_GE(Find(QString::fromUtf8("UDP/127.0.0.1: Recibido RA:@5 - N\xC2\xBA"),
                   QStringLiteral("error  ")),
              0);
    EXPECT_GE(
        Find(QStringLiteral("UDP/127.0.0.1: el manejador ha fallado"), QStringLiteral("error  ")),
        0);
    // A refused command is not queued: the queue still holds the last accepted one.
    EXPECT_EQ(listener->QueuedTexts(), QStringList{"RA:TPV_TICKETS"});
    EXPECT_FALSE(listener->Finished());
}

// Five commands for three places: the two oldest, a:1 and b:2, are dropped. Before the first
// datagram, LastCommand gives an empty command with the number -1.
TEST_F(UdpListenerTest, QueueKeepsTheNewestCommandsUpToItsLimit) {
    auto listener = ListenQueued(3);
    EXPECT_EQ(listener->LastCommand().Text, QString());
    EXPECT_EQ(listener->LastCommand().Number, -1);

    for (const char* text : {"a:1", "b:2", "c:3", "d:4", "e:5;@8"})
        Send(*listener, text);
    // Waiting for the last command sent ensures that the other four have been through the queue.
    ASSERT_TRUE(WaitOnListener([&] { return listener->LastCommand().Command == "E"; }));
    EXPECT_EQ(listener->QueuedTexts(), QStringList({"c:3", "d:4", "e:5;@8"}));
    EXPECT_EQ(listener->LastCommand().Number, 8);
    // Reading does not consume.
    EXPECT_EQ(listener->QueuedTexts().size(), 3);
}

TEST_F(UdpListenerTest, QueueLimitZeroMeansTenThousandAndNegativeKeepsAll) {
    // This listener is a temporary: it starts, is asked for its limit and is destroyed within the
    // statement.
    EXPECT_EQ(ListenQueued(0)->QueueLimit(), 10000);
    auto unlimited = ListenQueued(-1);
    for (int i = 0; i < 20; ++i)
        Send(*unlimited, QByteArray("n:") + QByteArray::number(i));
    ASSERT_TRUE(WaitOnListener([&] { return unlimited->QueuedTexts().size() == 20; }));
}

// Tries a port that another socket holds and one above 65535, the highest possible. Both times the
// listener must end by itself, report -1 as its port and notify the owner exactly once.
TEST_F(UdpListenerTest, BindFailureEndsTheListenerAndTellsTheOwner) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    for (const int port : {int(holder.localPort()), 70000}) {
        SCOPED_TRACE(port);
        ended = 0;
        TVexorUDPListener listener(
            port, [this](QObject*) { ++ended; }, TNotifyEvent());
        ASSERT_TRUE(WaitFor([&] { return ended == 1; }));
        EXPECT_TRUE(listener.Finished());
        EXPECT_EQ(listener.BoundPort(), -1);
    }
    const int taken =
        Find(QStringLiteral(": Exception: Bind error (98): "), QStringLiteral("error  "));
    // Must stop the test on failure, because the position is used as an index and as the start of
    // the next searches.
    ASSERT_GE(taken, 0);
    EXPECT_TRUE(Lines()[taken].text.startsWith(QLatin1String("UDP/")));
    EXPECT_GE(
        Find(QStringLiteral("***** Listener finished *****"), QStringLiteral("warning"), taken),
        taken);
    // The search starts at the first error, since the ports are tried in order. Error 98 belongs
    // to the port in use, 22 to 70000.
    EXPECT_GT(
        Find(QStringLiteral(": Exception: Bind error (22): "), QStringLiteral("error  "), taken),
        taken);
}

TEST_F(UdpListenerTest, StopWhileIdleIsPromptAndTracesTheWholeLife) {
    auto listener = Listen(TNotifyEvent());
    QElapsedTimer timer;
    timer.start();
    listener.reset();
    // Destruction waits for the thread to end, so a listener that slept through the stop request
    // would exceed the limit.
    EXPECT_LT(timer.elapsed(), 500);

    const int started = Find(QStringLiteral("***** Listener started *****"));
    const int finished = Find(QStringLiteral("***** Listener finished *****"));
    const int destroying = Find(QStringLiteral("Destroying listener..."));
    const int destroyed = Find(QStringLiteral("...Listener destroyed"));
    // The start needs its own check: a missing line gives -1, which would still be smaller than
    // the position of the finish.
    EXPECT_GE(started, 0);
    EXPECT_LT(started, finished);
    EXPECT_LT(finished, destroying);
    EXPECT_LT(destroying, destroyed);
    // The end notice was still queued; it went with the listener.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
}

// The listener's thread is waiting for the owner, while the owner is busy destroying the listener.
// Destruction must end that wait, or both would block each other. Events are processed afterwards
// to show that the pending call went with the listener.
TEST_F(UdpListenerTest, StopWhileADatagramWaitsForTheOwnerNeverCallsTheOwner) {
    int handled = 0;
    auto listener = Listen([&](QObject*) { ++handled; });
    Send(*listener, "RA:TPV_TICKETS");
    // Queued and handed over, but the owner's loop has not run yet.
    ASSERT_TRUE(WaitOnListener([&] { return listener->QueuedTexts().size() == 1; }));

    QElapsedTimer timer;
    timer.start();
    listener.reset();
    EXPECT_LT(timer.elapsed(), 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(ended, 0);
}

// Unlike destruction, Terminate leaves the object alive, so the end notice still arrives. The
// command handed over earlier is dropped, although the owner's loop runs before the notice is
// seen.
TEST_F(UdpListenerTest, TerminateWhileADatagramWaitsEndsWithTheNoticeOnly) {
    int handled = 0;
    auto listener = Listen([&](QObject*) { ++handled; });
    Send(*listener, "RA:TPV_TICKETS");
    ASSERT_TRUE(WaitOnListener([&] { return listener->QueuedTexts().size() == 1; }));

    listener->Terminate();
    ASSERT_TRUE(WaitFor([&] { return ended == 1; }));
    EXPECT_TRUE(listener->Finished());
    EXPECT_EQ(handled, 0);
}

TEST_F(UdpListenerTest, HandlerMayDestroyItsListener) {
    // Declared before the handler so that the handler can capture it and reset it from inside its
    // own call.
    std::unique_ptr<TVexorUDPListener> listener;
    bool handled = false;
    listener = Listen([&](QObject*) {
        // Set before the reset, so the handler touches nothing more once the listener is gone.
        handled = true;
        listener.reset();
    });
    Send(*listener, "RA:TPV_TICKETS");
    ASSERT_TRUE(WaitFor([&] { return handled; }));
    EXPECT_EQ(listener, nullptr);
    EXPECT_GE(Find(QStringLiteral("...Listener destroyed")), 0);
    // Gives a leftover end notice the chance to arrive; the count must stay 0, as the listener was
    // destroyed and did not end by itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 0);
}

} // namespace
